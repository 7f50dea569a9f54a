/*
 * Answers the run's fetches, extractions and shortcuts from the test's script while recording each
 * request, body limit, proxy, extraction and shortcut. Fetch looks the URL up in answers.
 * ExtractArchive looks the archive's file name up in extractions and writes real member files.
 * CreateShortcuts throws while shortcuts_fail is set.
 */
#include "tests/installation_run/recording_wizard.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/memory_stream.h"
#include "platform/file_stream.h"
#include "platform/shell_link.h"
#include "transfer/http/net_exceptions.h"
#include "transfer/http/net_http.h"
#include "transfer/zip/arc_exceptions.h"

namespace hv::testing {

// The code, one space, then the text; for example, Shown(80, "x") gives "80 x".
std::string Shown(std::int32_t code, const std::string& text) {
  return std::to_string(code) + " " + text;
}

void RecordingWizard::Fetch(const std::string& url, const TNetProxyConnectionInfo& proxy,
                            std::int64_t max_body_size, MemoryStream& body) {
  requests.push_back(url);
  // A repeated URL overwrites its entry, so the map keeps the last limit.
  body_limits[url] = max_body_size;
  proxies.push_back(
      proxy.ProxyServer.empty() ? "" : proxy.ProxyServer + ":" + std::to_string(proxy.ProxyPort));
  const auto answer = answers.find(url);
  if (answer == answers.end()) throw ENetHTTPProtocolException("HTTP/1.1 404 Not Found", 404, "");
  // Thrown before anything is written to body.
  if (static_cast<std::int64_t>(answer->second.bytes.size()) > max_body_size)
    throw ENetHTTPProtocolException("HTTP/1.1 200 OK", 200, "");
  body.Write(answer->second.bytes.data(), answer->second.bytes.size());
  // The bytes are already in body when the connection drops, so the run receives a partial
  // transfer.
  if (answer->second.breaks_off) throw ENetConnectionClosed();
}

int RecordingWizard::ExtractArchive(const std::string& archive, const std::string& folder) {
  extracted.emplace_back(archive, folder);
  // The run names the archive as Windows does, whatever the system.
  const std::string name = archive.substr(archive.find_last_of('\\') + 1);
  const auto extraction = extractions.find(name);
  if (extraction == extractions.end()) {
    ADD_FAILURE() << "no extraction scripted for " << archive;
    // ADD_FAILURE marks the test, and the throw lets the run go on as it does for an archive that
    // is not found.
    throw EArcFileNotFound();
  }
  if (!extraction->second.opens) throw EArcZipInvalid();
  for (const auto& [member, content] : extraction->second.members) {
    FileStream file((std::filesystem::path(folder) / member).string(), FileStream::Mode::kCreate);
    file.WriteBuffer(content.data(), content.size());
  }
  // Members are written even when some are scripted to fail, and the failing count is returned.
  return extraction->second.failing_members;
}

void RecordingWizard::CreateShortcuts(const std::string& target, const std::string& description) {
  // The shell's answer when its link object is not registered.
  if (shortcuts_fail)
    throw EOleSysError("Classe non enregistrée", static_cast<std::int32_t>(0x80040154));
  shortcuts.emplace_back(target, description);
}

}  // namespace hv::testing
