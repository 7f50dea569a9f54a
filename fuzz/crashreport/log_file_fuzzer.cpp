// Log files come from anywhere (support staff receive them by mail): the
// reader and the item lookup must survive any bytes (log_xml_fuzzer takes
// the export).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "crashreport/log/log_file.h"
#include "crashreport/report/report_layout.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const auto& report : hv::ParseLogText(text)) {
    hv::ReportItem(report, "2.5");
    hv::ReportItemEquals(report, "2.5", "a\r\nb: c");
  }
  return 0;
}
