// Runs one report delivery as the crash reporter does, with the system's
// ways of sending, for the tests with real peers (delivery_peers_test.py):
//
//   delivery_probe OPTIONS_FILE LOG_FILE TEMP_FOLDER [--dns A.B.C.D:PORT]...
//                  [--screenshot] [--report FILE] [--print-clipboard]
//                  [--smtp-timeouts MS]
//   delivery_probe --trust-authority PEM_FILE
//
// OPTIONS_FILE holds the module options as the build's options file does;
// the temporary files go to TEMP_FOLDER; --dns replaces the system's DNS
// servers (the peers listen on loopback ports of their own); --smtp-timeouts
// gives every wait of the SMTP client MS milliseconds, and the whole
// conversation ten times that, so that a stuck server fails a test in
// seconds. It prints the
// events, the progress texts and the warnings, one a line, and "delivered"
// or "not delivered" (exit code 0 or 1; 2 for a usage error). The second
// form adds a test authority to the current user's trusted roots: in the
// tests' own Wine prefix only.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

#include "base/memory_stream.h"
#include "crashreport/delivery/report_delivery.h"
#include "crashreport/delivery/screenshot.h"
#include "crashreport/delivery/smtp_delivery.h"
#include "crashreport/delivery/system_delivery_platform.h"
#include "crashreport/options/options_file.h"
#include "crashreport/options/options_storage.h"
#include "platform/windows/clipboard.h"
#include "tests/support/trusted_test_authority.h"

namespace {

std::string ReadText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// One line per event: line breaks shown as "\r\n".
void PrintLine(const std::string& text) {
  std::string line;
  for (const char c : text) {
    if (c == '\r') {
      line += "\\r";
    } else if (c == '\n') {
      line += "\\n";
    } else {
      line += c;
    }
  }
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

class PrintedProgress final : public hv::DeliveryProgress {
 public:
  explicit PrintedProgress(const TCrashModuleOptions& options) : options_(options) {}
  void SetStatus(int recipient, int recipients, hv::DeliveryStep step) override {
    PrintLine("progress: " + hv::ProgressStatusText(options_, recipient, recipients, step));
  }
  void SetPercent(int percent) override {
    if (percent == 100) PrintLine("progress: 100 %");
  }

 private:
  const TCrashModuleOptions& options_;
};

std::string WayName(hv::DeliveryWay way) {
  return way == hv::DeliveryWay::kEmail ? "email" : "upload";
}

class PrintedEvents final : public hv::DeliveryEvents, public hv::DeliveryWarnings {
 public:
  bool BeforeSending(hv::DeliveryWay way) override {
    PrintLine("before " + WayName(way));
    return true;
  }
  bool RetryAfterFailure(hv::DeliveryWay way) override {
    PrintLine("failed " + WayName(way));
    return false;
  }
  void AfterSending(hv::DeliveryWay way) override { PrintLine("after " + WayName(way)); }
  void Attachments(std::vector<std::string>& files) override {
    for (const std::string& file : files) PrintLine("attachment " + file);
  }
  void WebFields(std::vector<std::string>& names, std::vector<std::string>& values) override {
    names.push_back("clinic");
    values.push_back("Cabinet \xE9t\xE9");
  }
  void Warn(hv::DeliveryFailure failure, const std::string& message, bool progress_open) override {
    PrintLine(std::string("warning ") + hv::DeliveryFailureCodeName(failure) +
              (progress_open ? " (box)" : "") + ": " + message);
  }
};

// The system's ways, with the peers' DNS servers when given.
class ProbePlatform final : public hv::DeliveryPlatform {
 public:
  ProbePlatform(std::unique_ptr<hv::DeliveryPlatform> system, std::vector<hv::DnsServer> dns,
                std::optional<hv::SmtpTimings> timings)
      : system_(std::move(system)), dns_(std::move(dns)), timings_(timings) {}
  hv::SendOutcome SendThroughMailClient(const hv::MailClientMessage& message) override {
    return system_->SendThroughMailClient(message);
  }
  hv::SendOutcome OpenMailtoLink(const std::string& url) override {
    return system_->OpenMailtoLink(url);
  }
  hv::SendOutcome SendBySmtp(const hv::SmtpJob& job, hv::SmtpProgress& progress) override {
    if (timings_ || (job.DirectToExchanger && !dns_.empty()))
      return hv::SendSmtpMessage(job, dns_, progress, timings_.value_or(hv::SmtpTimings{}));
    return system_->SendBySmtp(job, progress);
  }
  hv::SendOutcome Upload(const hv::UploadJob& job, hv::DeliveryProgress* progress) override {
    return system_->Upload(job, progress);
  }
  std::string LocalHostName() override { return system_->LocalHostName(); }
  std::uint32_t TickCount() override { return system_->TickCount(); }
  std::uint16_t RandomBelow65535() override { return system_->RandomBelow65535(); }
  void PutOnClipboard(const std::string& text) override { system_->PutOnClipboard(text); }
  void ShowSendResult(const std::string& caption, const std::string& text, bool success) override {
    PrintLine("result " + caption + " " + text + (success ? " (ok)" : " (failed)"));
  }
  std::unique_ptr<hv::DeliveryProgress> OpenProgress(const TCrashModuleOptions& options) override {
    return system_->OpenProgress(options);
  }

 private:
  std::unique_ptr<hv::DeliveryPlatform> system_;
  std::vector<hv::DnsServer> dns_;
  std::optional<hv::SmtpTimings> timings_;
};

// A window with a focused edit on the screen, as a program would show when
// its error happens; prints where the focus frame belongs.
HWND ShowProgramWindow() {
  const HWND window =
      CreateWindowExA(0, "STATIC", "Helvin", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 60, 50, 420, 220,
                      nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  const HWND edit =
      CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", "Dossier patient", WS_CHILD | WS_VISIBLE, 40, 60,
                      300, 28, window, nullptr, GetModuleHandleA(nullptr), nullptr);
  SetForegroundWindow(window);
  SetFocus(edit);
  UpdateWindow(window);
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
  RECT frame{};
  GetWindowRect(edit, &frame);
  std::printf("focus frame %ld %ld %ld %ld\n", frame.left, frame.top, frame.right, frame.bottom);
  return window;
}

// What the clipboard holds as text after the delivery.
void PrintClipboard() {
  const hv::win32::OpenedClipboard clipboard;
  if (!clipboard) return;
  if (const HANDLE data = GetClipboardData(CF_TEXT)) {
    const hv::win32::LockedGlobalMemory text(data);
    if (text.get() != nullptr)
      PrintLine(std::string("clipboard: ") + static_cast<const char*>(text.get()));
  }
}

bool ParseServer(const std::string& text, hv::DnsServer& server) {
  unsigned a = 0, b = 0, c = 0, d = 0;
  int port = 0;
  if (std::sscanf(text.c_str(), "%u.%u.%u.%u:%d", &a, &b, &c, &d, &port) != 5) return false;
  server.Address = {{static_cast<unsigned char>(a), static_cast<unsigned char>(b),
                     static_cast<unsigned char>(c), static_cast<unsigned char>(d)}};
  server.Port = port;
  return true;
}

int TrustAuthority(const std::string& pem_file) {
  hv::testing::TrustedTestAuthority authority(pem_file);
  if (!authority.Trusted()) {
    std::fprintf(stderr, "cannot trust %s: error %lu\n", pem_file.c_str(), authority.Error());
    return 1;
  }
  authority.Keep();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--trust-authority") return TrustAuthority(argv[2]);
  if (argc < 4) {
    std::fprintf(stderr,
                 "usage: delivery_probe OPTIONS_FILE LOG_FILE TEMP_FOLDER [--dns A.B.C.D:PORT]... "
                 "[--screenshot] [--report FILE]\n");
    return 2;
  }
  SetEnvironmentVariableA("TMP", argv[3]);
  TCrashModuleOptions options("delivery_probe.exe", false);
  hv::MemoryStream stored;
  const std::string bytes = hv::StoreCrashOptions(hv::ParseOptionsFile(ReadText(argv[1])));
  stored.WriteBuffer(bytes.data(), bytes.size());
  stored.SetPosition(0);
  options.LoadFromStream(stored);

  hv::DeliveryReport report;
  report.ReportText = "Rapport d'erreur: \xE9\xE8\xE0\r\nLine two.\r\n";
  report.LogFileName = argv[2];
  report.ReportTime = {2026, 12, 13, 6, 5, 9, 0};
  report.DateText = "Sun, 13 Dec 2026 06:05:09 +0000";
  std::vector<hv::DnsServer> dns;
  bool print_clipboard = false;
  std::optional<hv::SmtpTimings> smtp_timings;
  for (int i = 4; i < argc; ++i) {
    const std::string flag = argv[i];
    hv::DnsServer server;
    if (flag == "--dns" && i + 1 < argc && ParseServer(argv[i + 1], server)) {
      dns.push_back(server);
      ++i;
    } else if (flag == "--report" && i + 1 < argc) {
      report.ReportText = ReadText(argv[++i]);
    } else if (flag == "--smtp-timeouts" && i + 1 < argc) {
      const int ms = std::atoi(argv[++i]);
      smtp_timings = hv::SmtpTimings{ms, ms, ms, ms, 10 * ms};
    } else if (flag == "--print-clipboard") {
      print_clipboard = true;
    } else if (flag == "--screenshot") {
      ShowProgramWindow();
      const auto picture =
          hv::TakeScreenshot(options.SendFlags().Has(hv::SendFlag::kScreenshotActiveWindow));
      if (!picture || !hv::WriteScreenshotPng(*picture, hv::ScreenshotFilePath()))
        PrintLine("no screenshot");
    } else {
      std::fprintf(stderr, "unknown argument %s\n", flag.c_str());
      return 2;
    }
  }
  report.TextToSend = report.ReportText;

  PrintedEvents events;
  ProbePlatform platform(hv::MakeSystemDeliveryPlatform([](const TCrashModuleOptions& shown) {
                           return std::make_unique<PrintedProgress>(shown);
                         }),
                         dns, smtp_timings);
  hv::TReportDelivery delivery(options, report, platform, events, events);
  const bool delivered = delivery.Deliver();
  if (print_clipboard) PrintClipboard();
  PrintLine(delivered ? "delivered" : "not delivered");
  return delivered ? 0 : 1;
}
