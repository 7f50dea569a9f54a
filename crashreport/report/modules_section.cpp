#include <cstdio>

#include "base/path_text.h"
#include "crashreport/report/report_table.h"
#include "crashreport/report/report_text.h"

namespace hv {
namespace {

std::string ModifiedText(const DateTime& time) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", time.year, time.month, time.day,
                time.hour, time.minute, time.second);
  return text;
}

// The folder without its final backslash, but a drive root keeps it ("C:\").
std::string FolderText(const std::string& path) {
  const auto slash = path.find_last_of("\\/");
  if (slash == std::string::npos) return {};
  if (slash == 2 && path[1] == ':') return path.substr(0, 3);
  return path.substr(0, slash);
}

}  // namespace

std::string ModulesSectionText(const ReportInput& input) {
  const TCrashModuleOptions& options = *input.Options;
  if ((options.LogFlags() & ModulesSection) == 0) {
    return HeaderOnlySection(options.Text(crash_text::kModulesInformation));
  }
  const int digits = AddressDigits(input.Architecture);
  std::vector<std::string> headers;
  for (int i = 0; i < 7; ++i) headers.push_back(options.Text(crash_text::kColumnHandle + i));
  ReportTable table(std::move(headers), {static_cast<std::size_t>(digits)});
  if (input.Modules != nullptr) {
    for (const auto& module : *input.Modules) {
      table.AddRow({HexText(module->Handle, digits), FileNamePart(module->FileName),
                    module->Description, module->Version, std::to_string(module->FileSize),
                    ModifiedText(module->LastWriteTime), FolderText(module->FileName)});
    }
  }
  return options.Text(crash_text::kModulesInformation) + ":\r\n" + table.Text();
}

}  // namespace hv
