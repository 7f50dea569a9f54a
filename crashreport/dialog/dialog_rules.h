#pragma once
// The error dialog's decisions that depend on the options and the report
// alone: what the bottom area shows, which tabs exist and which page opens
// first, the terminate/restart button, the width of the compact form.
#include <array>
#include <string>
#include <vector>

#include "crashreport/dialog/error_dialog_request.h"

namespace hv {

struct BottomArea {
  bool SendBox = false;
  bool ScreenshotBox = false;
  bool CopyBox = false;
  bool SupportLink = false;
  int Height = 0;  // pixels: 34 for two rows, 20 for one, 0 for none
};
BottomArea BottomAreaOf(const ErrorDialogRequest& request);

struct CheckBoxStart {
  bool SendTicked = false;
  bool ScreenshotTicked = false;
};
CheckBoxStart CheckBoxStartOf(const TCrashModuleOptions& options);

bool TerminateButtonShown(const ErrorDialogRequest& request);
// "&Restart" or "&Terminate", by AfterErrorAction.
const std::string& TerminateButtonText(const TCrashModuleOptions& options);
// "&Details >>" in the compact form, "<< &Details" in the detailed one.
std::string DetailsButtonText(const TCrashModuleOptions& options, bool detailed);

// The tab pages, in their order; General and Call Stack always exist.
enum class TabPage { kGeneral = 0, kCallStack = 1, kModules = 2, kCpu = 3, kOther = 4 };
inline constexpr int kTabPageCount = 5;

class TabMapping {
 public:
  explicit TabMapping(const ErrorDialogRequest& request);
  const std::vector<TabPage>& Tabs() const { return tabs_; }
  // The page FirstTab opens. A page the options leave out (Modules, CPU,
  // Other) opens General instead.
  TabPage FirstPage() const { return first_; }
  int TabOf(TabPage page) const;  // -1 when absent
  TabPage PageOf(int tab) const;

 private:
  std::vector<TabPage> tabs_;
  TabPage first_ = TabPage::kGeneral;
};

// The compact form's sizes, in pixels: the widest text line decides the
// width, within limits; longer lines wrap.
struct CompactWidth {
  int TextWidth = 0;    // width the message is wrapped at
  int WindowWidth = 0;  // the whole window, frame included
};
CompactWidth CompactWidthOf(int widest_line, int frame_width);
// The lines whose widest one sets the compact width: the message's lines,
// and the send text, four blanks and the copy text on one line.
std::vector<std::string> CompactWidthLines(const ErrorDialogRequest& request);

// Buttons are as wide as the widest of the OK, terminate, restart and
// details texts each measured with an "O" added, at least 75 pixels.
inline constexpr int kButtonHeight = 25;
inline constexpr int kMinimumButtonWidth = 75;
std::array<std::string, 4> ButtonMeasureTexts(const TCrashModuleOptions& options);
int ButtonWidthOf(int widest_measured);

// A rectangle in pixels, on the screen or in a client area.
struct PixelRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  bool operator==(const PixelRect&) const = default;
};
// The window moved (and, when larger than the screen, shrunk) so that it
// lies wholly on the screen.
PixelRect BroughtOntoScreen(PixelRect window, const PixelRect& screen);

}  // namespace hv
