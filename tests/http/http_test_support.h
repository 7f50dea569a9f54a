#pragma once
// Shared pieces of the download client's tests: a record of the progress
// events, the installer's request as it must go out, a stand-in for the
// window layer.
#include <cstdint>
#include <string>
#include <vector>

#include "transfer/http/net_http.h"
#include "transfer/http/net_message_pump.h"

namespace hv::test {

// "begin N", "work N", "end" for each event, in order.
struct WorkEvents {
  std::vector<std::string> lines;

  void Attach(TNetTCPConnection& connection) {
    connection.OnWorkBegin = [this](TNetBaseComponent*, TWorkMode mode, std::int64_t maximum) {
      lines.push_back(Prefix(mode) + "begin " + std::to_string(maximum));
    };
    connection.OnWork = [this](TNetBaseComponent*, TWorkMode mode, std::int64_t count) {
      lines.push_back(Prefix(mode) + "work " + std::to_string(count));
    };
    connection.OnWorkEnd = [this](TNetBaseComponent*, TWorkMode mode) {
      lines.push_back(Prefix(mode) + "end");
    };
  }

 private:
  static std::string Prefix(TWorkMode mode) { return mode == wmRead ? "" : "write "; }
};

// The request the installer sends for a target to a host value.
inline std::string InstallerRequest(const std::string& target, const std::string& host,
                                    const std::string& cookie = "") {
  std::string request = "GET " + target + " HTTP/1.1\r\n" +
                        "Content-Type: text/html\r\n"
                        "Host: " +
                        host +
                        "\r\n"
                        "Accept: text/html, */*\r\n"
                        "User-Agent: Mozilla/3.0 (compatible; Quorvane Installer)\r\n";
  if (!cookie.empty()) request += "Cookie: " + cookie + "\r\n";
  return request + "\r\n";
}

// The control characters of a request's header block, apart from the CR LF
// that end its lines: none may ever leave, whatever servers sent before.
inline std::string ControlCharactersIn(const std::string& request) {
  std::string found;
  for (std::size_t i = 0; i < request.size(); ++i) {
    const auto byte = static_cast<unsigned char>(request[i]);
    const bool line_end =
        request.compare(i, 2, "\r\n") == 0 || (i > 0 && request.compare(i - 1, 2, "\r\n") == 0);
    if ((byte < 0x20 || byte == 0x7F) && !line_end) found += request[i];
  }
  return found;
}

// Stands for the window layer: counts its calls while it lives.
class CountingProcessor final : public hv::WindowMessageProcessor {
 public:
  CountingProcessor() { hv::SetWindowMessageProcessor(this); }
  ~CountingProcessor() override { hv::SetWindowMessageProcessor(nullptr); }
  void ProcessPendingMessages() override { ++all; }
  void HandleOneMessage() override { ++one; }
  int all = 0;
  int one = 0;
};

}  // namespace hv::test
