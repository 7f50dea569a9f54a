/*
 * Writes the modules section as a seven-column table with one row per listed module: handle, file
 * name, description, version, size, modification date and folder. When the section option is off,
 * only the heading and its dashes are written. A null module list gives a table with headers only.
 */
#include "base/path_text.h"
#include "crashreport/report/report_table.h"
#include "crashreport/report/report_text.h"
#include "crashreport/report/report_values.h"

namespace hv {

std::string ModulesSectionText(const ReportInput& input) {
  const TCrashModuleOptions& options = *input.Options;
  if (!options.LogFlags().Has(LogFlag::kModulesSection)) {
    return HeaderOnlySection(options.Text(CrashText::kModulesInformation));
  }
  const int digits = AddressDigits(input.Architecture);
  std::vector<std::string> headers;
  // The column titles are the seven consecutive CrashText values from kModuleHandle, and the
  // handle column is at least one address wide.
  for (int i = 0; i < 7; ++i) headers.push_back(options.Text(CrashText::kModuleHandle + i));
  ReportTable table(std::move(headers), {static_cast<std::size_t>(digits)});
  if (input.Modules != nullptr) {
    for (const auto& module : *input.Modules) {
      table.AddRow({HexText(module->Handle, digits), FileNamePart(module->FileName),
                    module->Description, module->Version, std::to_string(module->FileSize),
                    ModifiedDateText(module->LastWriteTime), ModuleFolderText(module->FileName)});
    }
  }
  return options.Text(CrashText::kModulesInformation) + ":\r\n" + table.Text();
}

}  // namespace hv
