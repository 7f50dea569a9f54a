#pragma once
// The error dialog window itself: its start, compact and detailed forms,
// button layout, tab pages, timers and support link.
#include <windows.h>

#include <memory>
#include <optional>

#include "crashreport/dialog/dialog_layout.h"
#include "crashreport/dialog/dialog_rules.h"
#include "crashreport/dialog/dialog_settings.h"
#include "crashreport/dialog/error_dialog_request.h"
#include "crashreport/dialog/win32/dialog_fonts.h"
#include "crashreport/dialog/win32/report_pages.h"
#include "crashreport/dialog/win32/window_behaviour.h"

namespace hv {

class ErrorDialogWindow {
 public:
  explicit ErrorDialogWindow(const ErrorDialogRequest& request);
  ErrorDialogWindow(const ErrorDialogWindow&) = delete;
  ErrorDialogWindow& operator=(const ErrorDialogWindow&) = delete;

  // Runs the dialog modally; the choice holds the check boxes as they were
  // when the window went.
  ErrorDialogChoice Run();

 private:
  static INT_PTR CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  INT_PTR Handle(UINT message, WPARAM wparam, LPARAM lparam);

  void Start();
  void ApplyForm(bool detailed);
  void SaveWindowCoordinates();
  void Layout();
  DialogLayout CurrentLayout() const;
  // Where the support link is drawn and answers the mouse.
  RECT LinkArea() const;
  // The frame's share of the window's size in the current styles.
  PixelSize FrameSize() const;
  void ShowPage(TabPage page);
  void Paint();
  void Close();
  void ReadCheckBoxes();
  HWND Item(int id) const { return ::GetDlgItem(window_, id); }

  const ErrorDialogRequest& request_;
  const TCrashModuleOptions& options_;
  DialogFonts fonts_;
  BottomArea bottom_;
  TabMapping tabs_;
  // The texts' sizes in the fonts the window shows them in; the message's
  // height is the current form's text's.
  DialogMeasures measures_;
  CompactWidth compact_;
  std::string settings_file_;
  DialogCoordinates coordinates_;
  win32::ScopedImageList error_sign_;
  win32::ScopedBrush background_;
  AutoCloseCounter auto_close_;
  ForegroundKeeper foreground_;
  std::unique_ptr<ReportPage> page_;

  HWND window_ = nullptr;
  bool detailed_ = false;
  bool link_hover_ = false;
  ErrorDialogChoice choice_;
};

}  // namespace hv
