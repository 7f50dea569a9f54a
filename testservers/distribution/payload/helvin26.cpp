// Sample program served as the main program of the demo distribution: shows
// the client configuration that the installer wrote beside it.
#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string ProgramFolder() {
  char path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder(path, length);
  return folder.substr(0, folder.find_last_of('\\') + 1);
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  const std::string config = ProgramFolder() + "ravel.ini";
  std::ifstream in(config, std::ios::binary);
  std::ostringstream text;
  if (in) {
    text << "Configuration de " << config << " :\r\n\r\n" << in.rdbuf();
  } else {
    text << "Fichier de configuration introuvable : " << config;
  }
  MessageBoxA(nullptr, text.str().c_str(), "Helvin (exemple)", MB_OK | MB_ICONINFORMATION);
  return 0;
}
