/*
 * Creates each tab page as a modeless child dialog from a resource template and fills its content
 * control according to the page. General and CPU get rich text streamed into a rich-edit, Other
 * gets plain CR LF text, and Call Stack and Modules get a TListViewItems list. Procedure binds the
 * window to its ReportPage through DWLP_USER on WM_INITDIALOG and forwards later messages to
 * Handle. Handle lays out the header and content, passes owner-draw and notify messages to the
 * list, and on WM_DESTROY writes the list's column widths back to the shared coordinates and the
 * settings file.
 */
#include "crashreport/dialog/win32/report_pages.h"

#include <richedit.h>

#include <algorithm>

#include "crashreport/dialog/win32/dialog_resources.h"
#include "crashreport/dialog/win32/ini_settings_file.h"

namespace hv {
namespace {

// Template names; a value outside the switch falls back to the General template.
const char* TemplateOf(TabPage page) {
  switch (page) {
    case TabPage::kGeneral: return "CL_TAB_GENERAL";
    case TabPage::kCallStack: return "CL_TAB_CALLSTACK";
    case TabPage::kModules: return "CL_TAB_MODULESLIST";
    case TabPage::kCpu: return "CL_TAB_CPU";
    case TabPage::kOther: return "CL_TAB_CUSTOMDATA";
  }
  return "CL_TAB_GENERAL";
}

// The tab's text; its header is the text after it.
CrashText TabTextOf(TabPage page) {
  // Tab texts sit two apart in CrashText, each followed by its header: a page with value 2 uses
  // kGeneral + 4, and its header uses kGeneral + 5.
  return CrashText::kGeneral + 2 * static_cast<int>(page);
}

struct RichTextReader {
  const std::string* text;
  std::size_t position;
};

// EM_STREAMIN calls this repeatedly. Each call copies up to wanted bytes from the current position
// and advances it; once all the text is read, *given is 0, which ends the stream.
DWORD CALLBACK ReadRichText(DWORD_PTR cookie, LPBYTE buffer, LONG wanted, LONG* given) {
  auto* reader = reinterpret_cast<RichTextReader*>(cookie);
  const std::size_t left = reader->text->size() - reader->position;
  const std::size_t count =
      std::min<std::size_t>(left, static_cast<std::size_t>(std::max<LONG>(wanted, 0)));
  std::copy_n(reader->text->data() + reader->position, count, buffer);
  reader->position += count;
  *given = static_cast<LONG>(count);
  return 0;
}

// Plain edit boxes break lines only at CR LF.
std::string WithCrLf(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A lone LF gets a CR before it, and an existing CR LF is left alone: "a\nb\r\nc" becomes
    // "a\r\nb\r\nc".
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}

// Read-only text boxes keep Tab, Enter and Esc for the dialog: Tab moves on,
// Enter is OK, Esc closes. Nor does the dialog select all their text when
// they get the focus: the caret would go to the end, and the view with it.
LRESULT CALLBACK DialogKeysProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                                     UINT_PTR, DWORD_PTR) {
  if (message == WM_GETDLGCODE) {
    const LRESULT code = ::DefSubclassProc(window, message, wparam, lparam);
    // Strips the key-wanting and select-on-focus flags from what the control reports, so the
    // dialog manager keeps those keys.
    return code & ~static_cast<LRESULT>(DLGC_WANTALLKEYS | DLGC_WANTTAB | DLGC_WANTMESSAGE |
                                        DLGC_HASSETSEL);
  }
  return ::DefSubclassProc(window, message, wparam, lparam);
}

std::vector<ListColumn> StackColumns(const TCrashModuleOptions& options,
                                     const DialogCoordinates& coordinates) {
  std::vector<ListColumn> columns;
  // Six stack columns titled by the texts that follow kColumnAddress, in order; only the last is
  // right-aligned.
  for (int i = 0; i < 6; ++i) {
    columns.push_back({options.Text(CrashText::kColumnAddress + i),
                       coordinates.StackColumns[static_cast<std::size_t>(i)], i == 5});
  }
  return columns;
}

std::vector<ListColumn> ModuleColumns(const TCrashModuleOptions& options,
                                      const DialogCoordinates& coordinates) {
  std::vector<ListColumn> columns;
  for (int i = 0; i < 7; ++i) {
    // List position i reads its width from the slot kModuleColumnKeyOfList gives, so stored widths
    // are indexed by key, not by list order; SaveColumns writes back through the same mapping.
    const int key = kModuleColumnKeyOfList[static_cast<std::size_t>(i)];
    columns.push_back({options.Text(CrashText::kModuleHandle + i),
                       coordinates.ModuleColumns[static_cast<std::size_t>(key)], i == 3 || i == 4});
  }
  return columns;
}

}  // namespace

void SetRichText(HWND rich_edit, const std::string& rtf) {
  // reader lives on the stack only for this call, which is enough because the callback runs during
  // the EM_STREAMIN send.
  RichTextReader reader{&rtf, 0};
  EDITSTREAM stream{};
  stream.dwCookie = reinterpret_cast<DWORD_PTR>(&reader);
  stream.pfnCallback = &ReadRichText;
  ::SendMessageA(rich_edit, EM_STREAMIN, SF_RTF, reinterpret_cast<LPARAM>(&stream));
}

// CreateDialogParamA sends WM_INITDIALOG before it returns, so window_ is set and the page filled
// by the end of the constructor. If creation fails, window_ stays null, and Place and the
// destructor do nothing.
ReportPage::ReportPage(HWND parent, TabPage page, const ErrorDialogRequest& request,
                       const DialogFonts& fonts, DialogCoordinates& coordinates,
                       const std::string& settings_file)
    : page_(page),
      request_(request),
      fonts_(fonts),
      coordinates_(coordinates),
      settings_file_(settings_file) {
  ::CreateDialogParamA(DialogModule(), TemplateOf(page), parent, &Procedure,
                       reinterpret_cast<LPARAM>(this));
}

ReportPage::~ReportPage() {
  // Destroying the window sends WM_DESTROY, which saves the column widths and frees the list while
  // this object still exists.
  if (window_ != nullptr) ::DestroyWindow(window_);
}

void ReportPage::Place(const RECT& bounds) {
  if (window_ == nullptr) return;
  ::SetWindowPos(window_, nullptr, bounds.left, bounds.top, bounds.right - bounds.left,
                 bounds.bottom - bounds.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR CALLBACK ReportPage::Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    auto* page = reinterpret_cast<ReportPage*>(lparam);
    ::SetWindowLongPtrA(window, DWLP_USER, lparam);
    page->window_ = window;
    page->Fill();
    // Returning FALSE keeps the dialog manager from setting the default focus.
    return FALSE;
  }
  auto* page = reinterpret_cast<ReportPage*>(::GetWindowLongPtrA(window, DWLP_USER));
  if (message == WM_MEASUREITEM && page == nullptr) {
    // The list asks while it is being created, before the page knows itself.
    reinterpret_cast<MEASUREITEMSTRUCT*>(lparam)->itemHeight = 18;
    return TRUE;
  }
  return page != nullptr ? page->Handle(message, wparam, lparam) : FALSE;
}

void ReportPage::Fill() {
  // The request's Options must be non-null here.
  const TCrashModuleOptions& options = *request_.Options;
  HWND header = ::GetDlgItem(window_, IDC_CL_PAGE_HEADER);
  HWND content = ::GetDlgItem(window_, IDC_CL_PAGE_CONTENT);
  ::SendMessageA(header, WM_SETFONT, reinterpret_cast<WPARAM>(fonts_.Message()), FALSE);
  ::SetWindowTextA(header, options.Text(TabTextOf(page_) + 1).c_str());
  switch (page_) {
    case TabPage::kGeneral:
    case TabPage::kCpu: {
      ::SendMessageA(content, EM_SETBKGNDCOLOR, 0, RGB(255, 255, 255));
      const RichTextFont& font = fonts_.ReportRichText();
      SetRichText(content, page_ == TabPage::kGeneral ? GeneralRichText(font, request_.Text.General)
                                                      : CpuRichText(font, request_.Text.Cpu));
      ::SetWindowSubclass(content, &DialogKeysProcedure, 1, 0);
      break;
    }
    case TabPage::kOther:
      ::SendMessageA(content, WM_SETFONT, reinterpret_cast<WPARAM>(fonts_.Report()), FALSE);
      ::SetWindowTextA(content, WithCrLf(request_.OtherText).c_str());
      ::SetWindowSubclass(content, &DialogKeysProcedure, 1, 0);
      break;
    case TabPage::kCallStack: {
      // Empty lists go to the row builders when the request has no call stack, and likewise for
      // modules below.
      static const TCrashStackList kNoEntries;
      list_ = std::make_unique<TListViewItems>(
          content, fonts_, StackColumns(options, coordinates_),
          CallStackRows(options, request_.CallStack != nullptr ? *request_.CallStack : kNoEntries,
                        request_.Threads));
      break;
    }
    case TabPage::kModules: {
      static const TCrashModulesList kNoModules;
      list_ = std::make_unique<TListViewItems>(
          content, fonts_, ModuleColumns(options, coordinates_),
          ModuleRows(request_.Modules != nullptr ? *request_.Modules : kNoModules));
      break;
    }
  }
}

// Widths are copied only when their count matches the page's columns (6 or 7), then written
// through a settings file opened by name at this point.
void ReportPage::SaveColumns() {
  if (list_ == nullptr) return;
  const std::vector<int> widths = list_->ColumnWidths();
  IniSettingsFile file(settings_file_);
  if (page_ == TabPage::kCallStack && widths.size() == 6) {
    std::copy(widths.begin(), widths.end(), coordinates_.StackColumns.begin());
    WriteStackColumns(file, coordinates_.StackColumns);
  } else if (page_ == TabPage::kModules && widths.size() == 7) {
    for (std::size_t i = 0; i < 7; ++i)
      coordinates_.ModuleColumns[kModuleColumnKeyOfList[i]] = widths[i];
    WriteModuleColumns(file, coordinates_.ModuleColumns);
  }
}

INT_PTR ReportPage::Handle(UINT message, WPARAM, LPARAM lparam) {
  switch (message) {
    case WM_SIZE: {
      const int width = LOWORD(lparam);
      const int height = HIWORD(lparam);
      HWND header = ::GetDlgItem(window_, IDC_CL_PAGE_HEADER);
      const SIZE text = TextSize(fonts_.Message(), "Ag");
      ::MoveWindow(header, 4, 3, std::max(0, width - 8), text.cy, TRUE);
      // The header sits at 4,3, spans the width less 4 pixels on each side and is one text line
      // high. The content starts 4 pixels below it and keeps a 4-pixel bottom margin: 16-pixel
      // text on a page 300 high puts the content at 23, 273 high.
      const int top = text.cy + 7;
      ::MoveWindow(::GetDlgItem(window_, IDC_CL_PAGE_CONTENT), 4, top, std::max(0, width - 8),
                   std::max(0, height - top - 4), TRUE);
      return TRUE;
    }
    case WM_MEASUREITEM:
      reinterpret_cast<MEASUREITEMSTRUCT*>(lparam)->itemHeight =
          static_cast<UINT>(TListViewItems::RowHeight(fonts_));
      return TRUE;
    case WM_DRAWITEM:
      if (list_ == nullptr) return FALSE;
      list_->Draw(*reinterpret_cast<const DRAWITEMSTRUCT*>(lparam));
      return TRUE;
    case WM_NOTIFY:
      if (list_ != nullptr &&
          reinterpret_cast<const NMHDR*>(lparam)->idFrom == IDC_CL_PAGE_CONTENT) {
        // Only notifications from the content control go to the list.
        return list_->Notify(*reinterpret_cast<const NMHDR*>(lparam)) ? TRUE : FALSE;
      }
      return FALSE;
    case WM_DESTROY:
      // Widths are saved while the list still exists; then the subclass is removed and the list
      // freed before the page window goes.
      SaveColumns();
      ::RemoveWindowSubclass(::GetDlgItem(window_, IDC_CL_PAGE_CONTENT), &DialogKeysProcedure, 1);
      list_.reset();
      return FALSE;
    default: return FALSE;
  }
}

}  // namespace hv
