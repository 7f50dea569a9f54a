#pragma once
// The tab pages of the detailed dialog, one child window at a time: General
// and CPU as rich text, Call Stack and Modules as owner-drawn lists, Other
// as a plain edit box.
#include <windows.h>

#include <memory>

#include "crashreport/dialog/dialog_rules.h"
#include "crashreport/dialog/dialog_settings.h"
#include "crashreport/dialog/error_dialog_request.h"
#include "crashreport/dialog/win32/dialog_fonts.h"
#include "crashreport/dialog/win32/report_list_view.h"

namespace hv {

class ReportPage {
 public:
  // Creates the page's window inside parent. Column widths come from the
  // coordinates and go back there (and to the settings file) when the page
  // closes.
  ReportPage(HWND parent, TabPage page, const ErrorDialogRequest& request, const DialogFonts& fonts,
             DialogCoordinates& coordinates, const std::string& settings_file);
  ReportPage(const ReportPage&) = delete;
  ReportPage& operator=(const ReportPage&) = delete;
  ~ReportPage();

  HWND Window() const { return window_; }
  void Place(const RECT& bounds);

 private:
  static INT_PTR CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  INT_PTR Handle(UINT message, WPARAM wparam, LPARAM lparam);
  void Fill();
  void SaveColumns();

  TabPage page_;
  const ErrorDialogRequest& request_;
  const DialogFonts& fonts_;
  DialogCoordinates& coordinates_;
  const std::string& settings_file_;
  std::unique_ptr<TListViewItems> list_;
  HWND window_ = nullptr;
};

// Fills a rich-edit control with rich text.
void SetRichText(HWND rich_edit, const std::string& rtf);

}  // namespace hv
