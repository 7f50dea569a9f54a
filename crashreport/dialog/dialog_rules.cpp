/*
 * Turns the options and the report request into the dialog's fixed choices: the bottom area's
 * boxes, link and height, the check boxes' start state, the terminate button, the tabs and the
 * first page, the compact width and the button width. Each function reads only its arguments, so
 * they can be called in any order. The window measures the texts from CompactWidthLines and
 * ButtonMeasureTexts and feeds the results into CompactWidthOf and ButtonWidthOf.
 */
#include "crashreport/dialog/dialog_rules.h"

#include <algorithm>

#include "base/ansi_string.h"
#include "crashreport/delivery/report_delivery.h"

namespace hv {

BottomArea BottomAreaOf(const ErrorDialogRequest& request) {
  const TCrashModuleOptions& options = *request.Options;
  BottomArea area;
  // The screenshot box depends on the send box, so a duplicate error or unconfigured delivery
  // hides both.
  area.SendBox = DeliveryConfigured(options) && !request.Duplicate;
  area.ScreenshotBox = area.SendBox && options.SendFlags().Has(SendFlag::kAttachScreenshot);
  area.CopyBox = options.DialogFlags().Has(DialogFlag::kShowCopyOption);
  area.SupportLink = !Trim(options.SupportLink()).empty();
  // Two rows when the screenshot box sits under the send box or when both copy box and link are
  // shown: copy with link gives 34, while send with link alone gives 20.
  if ((area.SendBox && area.ScreenshotBox) || (area.CopyBox && area.SupportLink)) {
    area.Height = 34;
  } else if (area.SendBox || area.ScreenshotBox || area.CopyBox || area.SupportLink) {
    area.Height = 20;
  }
  return area;
}

CheckBoxStart CheckBoxStartOf(const TCrashModuleOptions& options) {
  CheckBoxStart start;
  start.SendTicked =
      DeliveryConfigured(options) && options.DialogFlags().Has(DialogFlag::kSendChecked);
  // The screenshot tick does not depend on delivery being configured, unlike the send tick.
  start.ScreenshotTicked = options.SendFlags().Has(SendFlag::kAttachScreenshot) &&
                           options.DialogFlags().Has(DialogFlag::kScreenshotChecked);
  return start;
}

bool TerminateButtonShown(const ErrorDialogRequest& request) {
  const TCrashModuleOptions& options = *request.Options;
  // Strictly greater: with a threshold of 2 the button first shows on the third report of the run.
  return options.TerminateButton() && request.ErrorCount > options.TerminateButtonThreshold();
}

const std::string& TerminateButtonText(const TCrashModuleOptions& options) {
  return options.Text(options.AfterErrorAction() != 0 ? CrashText::kRestart
                                                      : CrashText::kTerminate);
}

std::string DetailsButtonText(const TCrashModuleOptions& options, bool detailed) {
  const std::string& details = options.Text(CrashText::kDetails);
  return detailed ? "<< " + details : details + " >>";
}

TabMapping::TabMapping(const ErrorDialogRequest& request) {
  const TCrashModuleOptions& options = *request.Options;
  tabs_ = {TabPage::kGeneral, TabPage::kCallStack};
  if (options.LogFlags().Has(LogFlag::kModulesSection)) tabs_.push_back(TabPage::kModules);
  if (options.LogFlags().Has(LogFlag::kCpuSection)) tabs_.push_back(TabPage::kCpu);
  if (!request.OtherText.empty()) tabs_.push_back(TabPage::kOther);
  // Only the low seven bits choose the page; a value past the last page, or one naming a page left
  // out (3 without the CPU section), keeps General.
  const int wanted = options.FirstTab() & 0x7F;
  if (wanted < kTabPageCount && TabOf(static_cast<TabPage>(wanted)) >= 0) {
    first_ = static_cast<TabPage>(wanted);
  }
}

int TabMapping::TabOf(TabPage page) const {
  const auto found = std::find(tabs_.begin(), tabs_.end(), page);
  // The position in tabs_, which differs from the enum value once a page is left out: with no
  // Modules or CPU page, Other is tab 2.
  return found == tabs_.end() ? -1 : static_cast<int>(found - tabs_.begin());
}

TabPage TabMapping::PageOf(int tab) const {
  // Indices out of range fall back to General instead of failing.
  if (tab < 0 || tab >= static_cast<int>(tabs_.size())) return TabPage::kGeneral;
  return tabs_[static_cast<std::size_t>(tab)];
}

CompactWidth CompactWidthOf(int widest_line, int frame_width) {
  // Example with a 4-pixel frame: chrome is 66; a 300-pixel line gives text 316 and window 382; a
  // 700-pixel line is capped at text 574, window 640; a 100-pixel line gives text 116 and the
  // window is raised to 250.
  const int chrome = 2 * frame_width + 58;
  CompactWidth width;
  width.TextWidth = std::min(widest_line + 16, 640 - chrome);
  width.WindowWidth = std::max(250, width.TextWidth + chrome);
  return width;
}

std::vector<std::string> CompactWidthLines(const ErrorDialogRequest& request) {
  const TCrashModuleOptions& options = *request.Options;
  std::vector<std::string> lines;
  std::size_t start = 0;
  const std::string& message = request.DialogMessage;
  // Breaks at CR, LF or CR LF, the pair counting once; the <= keeps an empty message as one empty
  // line and turns a trailing break into a trailing empty line.
  while (start <= message.size()) {
    std::size_t end = message.find_first_of("\r\n", start);
    if (end == std::string::npos) end = message.size();
    lines.push_back(message.substr(start, end - start));
    if (end < message.size() && message[end] == '\r' && end + 1 < message.size() &&
        message[end + 1] == '\n') {
      ++end;
    }
    start = end + 1;
  }
  // The send and copy texts are measured side by side whether or not the bottom area shows those
  // boxes.
  lines.push_back(options.Text(CrashText::kSendReport) + "    " +
                  options.Text(CrashText::kCopyToClipboard));
  return lines;
}

std::array<std::string, 4> ButtonMeasureTexts(const TCrashModuleOptions& options) {
  // Both terminate and restart are measured, so the button width does not change with
  // AfterErrorAction.
  return {options.Text(CrashText::kOk) + "O", options.Text(CrashText::kTerminate) + "O",
          options.Text(CrashText::kRestart) + "O", options.Text(CrashText::kDetails) + "O"};
}

int ButtonWidthOf(int widest_measured) {
  return std::max(kMinimumButtonWidth, widest_measured);
}

PixelRect BroughtOntoScreen(PixelRect window, const PixelRect& screen) {
  const int width = std::min(window.Width(), screen.Width());
  const int height = std::min(window.Height(), screen.Height());
  // Width is at most the screen's width, so the clamp's upper bound never falls below its lower
  // one. Example: on a screen 0 to 1920, a 400-wide window at left 1800 moves to 1520.
  int left = std::clamp(window.Left, screen.Left, screen.Right - width);
  int top = std::clamp(window.Top, screen.Top, screen.Bottom - height);
  return {left, top, left + width, top + height};
}

}  // namespace hv
