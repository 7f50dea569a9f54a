/*
 * Writes the report's opening: a banner, the numbered general sections, then the optional
 * other-information and request sections. GeneralValues yields one value per non-header text from
 * kApplication to kDhcp. GeneralSectionText walks those texts in order, turning header texts into
 * headers and pairing every other text with the next value. The value list and the text range must
 * therefore keep the same count and order. Option bits decide which items are written, but skipped
 * items keep their numbers.
 */
#include <string>

#include "base/ansi_string.h"
#include "base/date_time.h"
#include "base/path_text.h"
#include "crashreport/report/report_layout.h"
#include "crashreport/report/report_text.h"
#include "crashreport/report/report_values.h"

namespace hv {
namespace {

// Window texts may hold line breaks and tabs: each run of control
// characters becomes one blank.
std::string OneLine(const std::string& text) {
  std::string line;
  bool in_run = false;
  for (const char c : text) {
    if (static_cast<unsigned char>(c) < 32) {
      // A run such as "\r\n\t" yields a single blank, and a text made only of control characters
      // yields one blank.
      if (!in_run) line += ' ';
      in_run = true;
    } else {
      line += c;
      in_run = false;
    }
  }
  return line;
}

std::string QuotedParameters(const std::vector<std::string>& parameters) {
  std::string text;
  for (const auto& parameter : parameters) {
    if (!text.empty()) text += ' ';
    text += '"' + parameter + '"';
  }
  return text;
}

// The header and label texts run from "Application" to "DHCP"; headers are
// the entries listed here.
bool IsHeaderText(CrashText text) {
  return text == CrashText::kApplication || text == CrashText::kException ||
         text == CrashText::kActiveControls || text == CrashText::kComputer ||
         text == CrashText::kOperatingSystem || text == CrashText::kNetwork;
}

std::vector<std::string> GeneralValues(const ReportInput& input) {
  const SystemFacts& system = input.System;
  const ApplicationFacts& application = input.Application;
  const int offset = system.UtcOffsetMinutes;
  const auto network = NetworkValues(system.Adapters);
  const char decimal = ProcessFormats().decimal_separator;
  return {
      ReportDate(input.StartTime, offset),
      application.Description.empty() ? FileNamePart(application.FileName)
                                      : application.Description,
      application.Version,
      QuotedParameters(application.Parameters),
      input.BuildDate ? ReportDate(AddMinutes(*input.BuildDate, offset), offset) : std::string(),
      ReportDate(input.ReportTime, offset),
      input.Exception.Address == 0
          ? std::string()
          : HexText(input.Exception.Address, AddressDigits(input.Architecture)),
      input.Exception.ModuleName,
      ExceptionTypeText(input.Exception),
      ExceptionMessageText(input.Exception, input.Architecture),
      input.Controls.FormClass,
      OneLine(input.Controls.FormText),
      input.Controls.ControlClass,
      OneLine(input.Controls.ControlText),
      system.ComputerName.substr(0, 15),
      system.UserName,
      MegabytesText(system.TotalMemory),
      MegabytesText(system.FreeMemory),
      GigabytesText(system.TotalDisk, decimal),
      GigabytesText(system.FreeDisk, decimal),
      UpTimeText(system.UpTimeMs),
      ProcessorText(system),
      DisplayModeText(system),
      OperatingSystemText(system),
      std::to_string(BuildNumberOf(system)),
      Trim(system.ServicePack),
      system.LanguageName,
      network[0],
      network[1],
      network[2],
      network[3],
      network[4],
      network[5],
  };
}

// Items 3.1 to 3.4: the foreground window and its focused control.
bool IsActiveControlItem(int field) {
  // Field indexes 10 to 13 are the form class, form text, control class and control text in
  // GeneralValues' order.
  return field >= 10 && field <= 13;
}

std::string SingleItemSection(const TCrashModuleOptions& options, int start_number,
                              CrashText header_text, const std::string& value) {
  TLogItem section(start_number);
  section.AddHeader(options.Text(header_text));
  section.AddItem("", value);
  return "\r\n" + section.Text();
}

}  // namespace

std::string GeneralSectionText(const ReportInput& input) {
  const TCrashModuleOptions& options = *input.Options;
  const auto values = GeneralValues(input);
  TLogItem general(0);
  int field = 0;
  for (CrashText text = CrashText::kApplication; text <= CrashText::kDhcp; text = text + 1) {
    if (IsHeaderText(text)) {
      general.AddHeader(options.Text(text));
      continue;
    }
    const bool written = options.GeneralFields().test(static_cast<std::size_t>(field)) &&
                         (!IsActiveControlItem(field) || input.Application.Windowed);
    general.AddItem(options.Text(text), values[static_cast<std::size_t>(field)], written);
    ++field;
  }
  std::string text = std::string(kReportBanner) + "\r\n\r\n" + general.Text();
  if (!input.OtherText.empty()) {
    // Start numbers 6 and 7 continue after the six general headers, so the other-information
    // header becomes 7 and the request header 8.
    text += SingleItemSection(options, 6, CrashText::kOtherInformation, input.OtherText);
  }
  // A request made only of blanks adds no section.
  if (const std::string request = Trim(input.RequestText); !request.empty()) {
    text += SingleItemSection(options, 7, CrashText::kRequest, request);
  }
  return text;
}

}  // namespace hv
