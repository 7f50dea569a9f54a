/*
 * Talks to a separate switchboard process through files in a state folder. A request is written to
 * a file there, and the switchboard answers by writing the same text to an answer file. Restore
 * copies original files back over the served ones, and the log and port readers return whole
 * files.
 */
#include "tests/e2e/switchboard_client.h"

#include <windows.h>

#include <fstream>
#include <sstream>
#include <utility>

#include "tests/wizard/window_driver.h"

namespace hv::testing {

// A file that cannot be opened reads as an empty string.
std::string ReadWholeFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

Switchboard::Switchboard(std::string state, std::string original)
    : state_(std::move(state)), original_(std::move(original)) {}

bool Switchboard::Serve(const std::string& request) {
  // The previous answer is deleted first, so a leftover answer equal to this request cannot count
  // as a reply.
  const std::string answer = state_ + "\\answer";
  ::DeleteFileA(answer.c_str());
  {
    // Written aside and renamed, so the switchboard never reads half of it.
    std::ofstream(state_ + "\\request.tmp", std::ios::binary) << request;
  }
  // An existing request file is replaced; a failed rename returns false without waiting.
  if (!::MoveFileExA((state_ + "\\request.tmp").c_str(), (state_ + "\\request").c_str(),
                     MOVEFILE_REPLACE_EXISTING))
    return false;
  // Success means the switchboard echoed the request exactly before WaitUntil gave up.
  return WaitUntil([&] { return ReadWholeFile(answer) == request; });
}

void Switchboard::Restore() const {
  // Each copy overwrites the served file, and a failed copy is ignored.
  for (const char* path :
       {"ravel\\install\\GDS32.DLL", "ravel\\update\\helvin26.zip", "ravel\\update\\maj_ravel.zip",
        "ravel\\manifest.txt", "ravel\\manifest.sig"})
    ::CopyFileA(Original(path).c_str(), Served(path).c_str(), FALSE);
}

std::string Switchboard::ProxyPort() const {
  return ReadWholeFile(state_ + "\\proxy.port");
}
std::string Switchboard::ProxyLog() const {
  return ReadWholeFile(state_ + "\\tinyproxy.log");
}
std::string Switchboard::ServersLog() const {
  // The primary log comes first, followed by the fallback log.
  return ReadWholeFile(state_ + "\\nginx\\logs\\primary.access.log") +
         ReadWholeFile(state_ + "\\nginx\\logs\\fallback.access.log");
}

}  // namespace hv::testing
