// netget: fetches URLs with the installer's HTTP client, one client for all
// of them (so the connection and the cookies carry over), and writes each
// body to its file. Prints the progress events and the outcome of each URL.
//
//   netget [--proxy HOST:PORT] [--read-timeout MS] URL OUTFILE [URL OUTFILE ...]
#include <cstdio>
#include <exception>
#include <limits>
#include <string>
#include <vector>

#include "base/decimal_text.h"
#include "base/exception.h"
#include "base/memory_stream.h"
#include "base/stream_errors.h"
#include "installer/download_client.h"
#include "platform/file_stream.h"
#include "platform/file_system.h"
#include "platform/replacement_file.h"
#include "transfer/http/net_exceptions.h"
#include "transfer/http/net_http.h"
#include "transfer/http/net_message_pump.h"

namespace {

struct Options {
  std::string proxy_host;
  int proxy_port = 0;
  int read_timeout = 0;
  std::vector<std::pair<std::string, std::string>> downloads;
};

bool ParseNumber(const std::string& text, int maximum, int& value) {
  const auto number = hv::ParseDecimal(text, 0, maximum);
  if (number) value = static_cast<int>(*number);
  return number.has_value();
}

bool ParseOptions(int argc, char** argv, Options& options) {
  int i = 1;
  for (; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    const std::string value = argv[i + 1];
    if (name == "--proxy") {
      const auto colon = value.rfind(':');
      if (colon == std::string::npos ||
          !ParseNumber(value.substr(colon + 1), 65535, options.proxy_port))
        return false;
      options.proxy_host = value.substr(0, colon);
    } else if (name == "--read-timeout") {
      if (!ParseNumber(value, std::numeric_limits<int>::max(), options.read_timeout)) return false;
    } else {
      break;
    }
  }
  if (i >= argc || (argc - i) % 2 != 0) return false;
  for (; i < argc; i += 2) options.downloads.emplace_back(argv[i], argv[i + 1]);
  return true;
}

void ConfigureClient(TNetHTTP& http, const Options& options) {
  hv::ApplyInstallerClientSettings(http);
  http.ReadTimeout = options.read_timeout;
  http.ProxyParams.ProxyServer = options.proxy_host;
  http.ProxyParams.ProxyPort = options.proxy_port;
  http.OnWorkBegin = [](TNetBaseComponent*, TWorkMode, std::int64_t maximum) {
    std::printf("begin %lld\n", static_cast<long long>(maximum));
  };
  http.OnWork = [](TNetBaseComponent*, TWorkMode, std::int64_t count) {
    std::printf("work %lld\n", static_cast<long long>(count));
  };
  http.OnWorkEnd = [](TNetBaseComponent*, TWorkMode) { std::printf("end\n"); };
}

// The output file changes only once the body is whole on the disk: it is
// written beside it and renamed over it, so that a failure (a full disk, a
// folder that refuses files) leaves the former file as it was.
void SaveBody(const hv::MemoryStream& body, const std::string& path) {
  hv::ReplacementFile written(path, "netget");
  // A file replaced is replaced only by content that is on the disk: a crash
  // after the rename must not leave the name without either.
  const bool replacing = hv::FileExists(path);
  {
    hv::FileStream file(written.Path(), hv::FileStream::Mode::kOpenReadWrite);
    file.WriteBuffer(body.Data(), static_cast<std::size_t>(body.Size()));
    if (replacing) file.Flush();
  }
  if (!written.Replace()) throw hv::EFCreateError("Cannot create file \"" + path + "\".");
}

int Run(const Options& options) {
  // As on the installer's window thread: waits go through the pump.
  TNetMessagePump pump;
  TNetHTTP http;
  ConfigureClient(http, options);
  for (const auto& [url, path] : options.downloads) {
    hv::MemoryStream body;
    http.Get(url, body);
    SaveBody(body, path);
    std::printf("done %s %lld\n", url.c_str(), static_cast<long long>(body.Size()));
    std::fflush(stdout);
  }
  return 0;
}

}  // namespace

constexpr char kUsage[] =
    "usage: netget [--proxy HOST:PORT] [--read-timeout MS] URL OUTFILE [URL OUTFILE ...]\n";

constexpr char kHelp[] =
    "\n"
    "Fetches each URL with the installer's HTTP client, one after the other on the\n"
    "same client (kept-alive connections and cookies carry over), and writes each\n"
    "body to its OUTFILE once it has arrived whole.\n"
    "\n"
    "  --proxy HOST:PORT   go through this web proxy\n"
    "  --read-timeout MS   give up a wait for data after MS milliseconds (default: none)\n"
    "\n"
    "Prints begin N / work N / end for the progress events and done URL BYTES per\n"
    "file. On a failure nothing is written for that URL, the error's class and\n"
    "message go to standard error, and the exit code is 1 (2 for a usage error).\n";

bool WantsHelp(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") return true;
  }
  return false;
}

int main(int argc, char** argv) {
  // The C runtime of Windows leaves stdout unbuffered on a character device
  // (a console, or NUL), so every progress line would be a system call of its
  // own: under Wine, printing the thousands of lines of a large download then
  // took longer than the download. Lines are flushed after each file.
  std::setvbuf(stdout, nullptr, _IOFBF, std::size_t{64} << 10);
  if (WantsHelp(argc, argv)) {
    std::printf("%s%s", kUsage, kHelp);
    return 0;
  }
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  try {
    return Run(options);
  } catch (const std::exception& error) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s\n", hv::ExceptionClassName(error), error.what());
    if (const auto* protocol = dynamic_cast<const ENetHTTPProtocolException*>(&error)) {
      std::fprintf(stderr, "status %d body %zu\n", protocol->ErrorCode(),
                   protocol->ErrorMessage().size());
    }
    return 1;
  }
}
