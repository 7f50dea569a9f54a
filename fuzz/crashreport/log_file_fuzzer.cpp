// Log files come from anywhere (support staff receive them by mail): the
// reader, the item lookup and the XML export must survive any bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "crashreport/log/log_file.h"
#include "crashreport/log/log_xml.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto reports = hv::ParseLogText(text);
  for (const auto& report : reports) {
    hv::ReportItem(report, "2.5");
    hv::ReportItemEquals(report, "2.5", "a\r\nb: c");
  }
  hv::LogXmlText(reports);
  // The XML reader also meets texts that were never cut from a log.
  hv::ReportXml(std::string(text));
  return 0;
}
