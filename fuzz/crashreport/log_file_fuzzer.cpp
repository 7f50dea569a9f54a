// Log files come from anywhere (support staff receive them by mail): the
// reader, the item lookup and the XML export must survive any bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "crashreport/log/log_file.h"
#include "crashreport/log/log_xml.h"
#include "crashreport/report/report_layout.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto reports = hv::ParseLogText(text);
  for (const auto& report : reports) {
    hv::ReportItem(report, "2.5");
    hv::ReportItemEquals(report, "2.5", "a\r\nb: c");
  }
  // The export is plain ASCII that XML 1.0 can carry: no control character
  // but the line ends it writes itself.
  const auto check_xml = [](const std::string& xml) {
    for (const char c : xml) {
      const auto code = static_cast<unsigned char>(c);
      if (code >= 127 || (code < 32 && c != '\r' && c != '\n')) __builtin_trap();
    }
  };
  check_xml(hv::LogXmlText(reports));
  // The XML reader also meets texts that were never cut from a log.
  check_xml(hv::ReportXml(std::string(text))->Text());
  return 0;
}
