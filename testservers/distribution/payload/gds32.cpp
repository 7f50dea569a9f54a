// Sample stand-in for the database engine's client library served by the
// demo distribution: a real DLL, so the copies into the system folders hold a
// loadable module.
#include <windows.h>

extern "C" __declspec(dllexport) const char* SampleEngineVersion() {
  return "Helvin sample engine 1.0";
}

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) {
  return TRUE;
}
