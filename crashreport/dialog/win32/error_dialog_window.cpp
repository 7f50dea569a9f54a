#include "crashreport/dialog/win32/error_dialog_window.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>

#include "crashreport/dialog/win32/dialog_resources.h"
#include "crashreport/dialog/win32/ini_settings_file.h"

namespace hv {
namespace {

constexpr int kMargin = 8;
constexpr int kMessageLeft = 50;  // right of the error sign
constexpr int kSignSize = 32;
constexpr int kCheckRowHeight = 15;
constexpr LONG_PTR kResizableStyles = WS_THICKFRAME | WS_MAXIMIZEBOX;
constexpr COLORREF kLinkColour = RGB(0, 0, 204);
constexpr COLORREF kLinkHoverColour = RGB(204, 0, 0);

RECT WorkArea() {
  RECT area{};
  if (!::SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0)) {
    area = {0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
  }
  return area;
}

int CheckBoxWidth(HFONT font, const std::string& text) {
  return TextSize(font, text).cx + 24;
}

}  // namespace

ErrorDialogWindow::ErrorDialogWindow(const ErrorDialogRequest& request)
    : request_(request),
      options_(*request.Options),
      bottom_(BottomAreaOf(request)),
      tabs_(request),
      settings_file_(DialogSettingsFileName(true)) {
  IniSettingsFile settings(settings_file_);
  coordinates_ = ReadCoordinates(settings);
  // Written where it can be written; read from there too when it exists.
  settings_file_ = DialogSettingsFileName(false);
  error_sign_ = LoadImageList(kSignSize, {"CL_ERROR"});
  if (options_.DialogFlags().Has(DialogFlag::kCustomFrame))
    background_.reset(::CreateSolidBrush(kCustomFrameBackground));
}

ErrorDialogChoice ErrorDialogWindow::Run() {
  ::DialogBoxParamA(DialogModule(), "CL_DIALOG", nullptr, &Procedure,
                    reinterpret_cast<LPARAM>(this));
  return choice_;
}

INT_PTR CALLBACK ErrorDialogWindow::Procedure(HWND window, UINT message, WPARAM wparam,
                                              LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    auto* dialog = reinterpret_cast<ErrorDialogWindow*>(lparam);
    ::SetWindowLongPtrA(window, DWLP_USER, lparam);
    dialog->window_ = window;
    dialog->Start();
    return FALSE;  // the focus is on OK already
  }
  auto* dialog = reinterpret_cast<ErrorDialogWindow*>(::GetWindowLongPtrA(window, DWLP_USER));
  return dialog != nullptr ? dialog->Handle(message, wparam, lparam) : FALSE;
}

void ErrorDialogWindow::Start() {
  foreground_.Start(window_);
  ApplyFrameRules(window_, options_);

  const HFONT font = fonts_.Message();
  for (int id : {IDC_CL_MESSAGE, IDC_CL_TABS, IDC_CL_TERMINATE, IDC_CL_OK, IDC_CL_DETAILS,
                 IDC_CL_SEND, IDC_CL_SCREENSHOT, IDC_CL_COPY}) {
    ::SendMessageA(Item(id), WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  }
  ::SetWindowTextA(window_, options_.Text(CrashText::kErrorCaption).c_str());
  ::SetWindowTextA(Item(IDC_CL_OK), options_.Text(CrashText::kOk).c_str());
  ::SetWindowTextA(Item(IDC_CL_TERMINATE), TerminateButtonText(options_).c_str());
  ::SetWindowTextA(Item(IDC_CL_SEND), options_.Text(CrashText::kSendReport).c_str());
  ::SetWindowTextA(Item(IDC_CL_SCREENSHOT), options_.Text(CrashText::kAttachScreenshot).c_str());
  ::SetWindowTextA(Item(IDC_CL_COPY), options_.Text(CrashText::kCopyToClipboard).c_str());

  const CheckBoxStart checks = CheckBoxStartOf(options_);
  ::CheckDlgButton(window_, IDC_CL_SEND, checks.SendTicked ? BST_CHECKED : BST_UNCHECKED);
  ::CheckDlgButton(window_, IDC_CL_SCREENSHOT,
                   checks.ScreenshotTicked ? BST_CHECKED : BST_UNCHECKED);
  ::CheckDlgButton(window_, IDC_CL_COPY, BST_UNCHECKED);
  ::EnableWindow(Item(IDC_CL_SCREENSHOT), checks.SendTicked);
  ::ShowWindow(Item(IDC_CL_SEND), bottom_.SendBox ? SW_SHOW : SW_HIDE);
  ::ShowWindow(Item(IDC_CL_SCREENSHOT), bottom_.ScreenshotBox ? SW_SHOW : SW_HIDE);
  ::ShowWindow(Item(IDC_CL_COPY), bottom_.CopyBox ? SW_SHOW : SW_HIDE);
  ::ShowWindow(Item(IDC_CL_SEPARATOR), SW_HIDE);
  ::ShowWindow(Item(IDC_CL_TERMINATE), TerminateButtonShown(request_) ? SW_SHOW : SW_HIDE);
  ::ShowWindow(Item(IDC_CL_DETAILS),
               options_.DialogFlags().Has(DialogFlag::kShowDetailsButton) ? SW_SHOW : SW_HIDE);

  for (std::size_t i = 0; i < tabs_.Tabs().size(); ++i) {
    const std::string& text =
        options_.Text(CrashText::kGeneral + 2 * static_cast<int>(tabs_.Tabs()[i]));
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<char*>(text.c_str());
    ::SendMessageA(Item(IDC_CL_TABS), TCM_INSERTITEMA, i, reinterpret_cast<LPARAM>(&item));
  }
  ::SendMessageA(Item(IDC_CL_TABS), TCM_SETCURSEL,
                 static_cast<WPARAM>(tabs_.TabOf(tabs_.FirstPage())), 0);

  int widest_button = 0;
  for (const std::string& text : ButtonMeasureTexts(options_))
    widest_button = std::max<int>(widest_button, TextSize(font, text).cx);
  button_width_ = ButtonWidthOf(widest_button);
  int widest_line = 0;
  for (const std::string& line : CompactWidthLines(request_))
    widest_line = std::max<int>(widest_line, TextSize(font, line).cx);
  compact_ = CompactWidthOf(widest_line, ::GetSystemMetrics(SM_CXFIXEDFRAME));

  ::SendMessageA(window_, DM_SETDEFID, IDC_CL_OK, 0);
  ApplyForm(options_.DialogFlags().Has(DialogFlag::kStartDetailed));
  // Shown here rather than by the dialog loop when it first finds the queue
  // empty: that loop takes an expired timer first, and on a busy machine the
  // painted check would then find a window never shown and close it.
  // Visible now, the window's paint message comes before any timer's.
  if (!::IsWindowVisible(window_)) ::ShowWindow(window_, SW_SHOWNORMAL);
  ::SetFocus(Item(IDC_CL_OK));
  ::SetTimer(window_, dialog_timer::kPaintedCheck, 1, nullptr);
  auto_close_.Start(window_, options_.AutoCloseSecs());
}

int ErrorDialogWindow::MessageHeight(int width) const {
  HWND message = Item(IDC_CL_MESSAGE);
  const int length = ::GetWindowTextLengthA(message);
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  ::GetWindowTextA(message, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(length));
  RECT bounds{0, 0, std::max(width, 1), 0};
  const win32::WindowDC dc = win32::WindowDC::Client(window_);
  const win32::SelectedObject font(dc.get(), fonts_.Message());
  ::DrawTextA(dc.get(), text.c_str(), -1, &bounds,
              DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
  return bounds.bottom - bounds.top;
}

void ErrorDialogWindow::ApplyForm(bool detailed) {
  if (detailed_ && !detailed) SaveWindowCoordinates();
  if (::IsZoomed(window_)) ::ShowWindow(window_, SW_RESTORE);
  detailed_ = detailed;
  LONG_PTR style = ::GetWindowLongPtrA(window_, GWL_STYLE);
  style = detailed ? (style | kResizableStyles) : (style & ~kResizableStyles);
  ::SetWindowLongPtrA(window_, GWL_STYLE, style);
  ::SetWindowTextA(Item(IDC_CL_MESSAGE), detailed ? options_.Text(CrashText::kIntroduction).c_str()
                                                  : request_.DialogMessage.c_str());
  ::SetWindowTextA(Item(IDC_CL_DETAILS), DetailsButtonText(options_, detailed).c_str());
  ::ShowWindow(Item(IDC_CL_TABS), detailed ? SW_SHOW : SW_HIDE);

  const RECT screen = WorkArea();
  const PixelRect work{screen.left, screen.top, screen.right, screen.bottom};
  RECT frame{0, 0, 0, 0};
  const DWORD ex_style = static_cast<DWORD>(::GetWindowLongPtrA(window_, GWL_EXSTYLE));
  ::AdjustWindowRectEx(&frame, static_cast<DWORD>(style), FALSE, ex_style);
  PixelRect placed;
  if (detailed) {
    const int width = coordinates_.Width;
    const int height = coordinates_.Height + bottom_.Height;
    const int left = coordinates_.Left.value_or(work.Left + (work.Width() - width) / 2);
    const int top = coordinates_.Top.value_or(work.Top + (work.Height() - height) / 2);
    placed = BroughtOntoScreen({left, top, left + width, top + height}, work);
  } else {
    page_.reset();
    const int text_height = std::max(kSignSize, MessageHeight(compact_.TextWidth));
    const int client_height = kMargin + text_height + 12 + kButtonHeight + kMargin + bottom_.Height;
    const int width = compact_.WindowWidth;
    const int height = client_height + (frame.bottom - frame.top);
    const int left = work.Left + (work.Width() - width) / 2;
    const int top = work.Top + (work.Height() - height) / 2;
    placed = BroughtOntoScreen({left, top, left + width, top + height}, work);
  }
  ::SetWindowPos(window_, nullptr, placed.Left, placed.Top, placed.Width(), placed.Height(),
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  if (detailed) {
    ShowPage(
        tabs_.PageOf(static_cast<int>(::SendMessageA(Item(IDC_CL_TABS), TCM_GETCURSEL, 0, 0))));
    if (coordinates_.WindowsState == 3) ::ShowWindow(window_, SW_MAXIMIZE);
  }
  Layout();
  ::InvalidateRect(window_, nullptr, TRUE);
}

void ErrorDialogWindow::SaveWindowCoordinates() {
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  if (!::GetWindowPlacement(window_, &placement)) return;
  const RECT& normal = placement.rcNormalPosition;
  coordinates_.Width = normal.right - normal.left;
  coordinates_.Height = normal.bottom - normal.top - bottom_.Height;
  coordinates_.Left = normal.left;
  coordinates_.Top = normal.top;
  coordinates_.WindowsState = ::IsZoomed(window_) ? 3 : 1;
  IniSettingsFile settings(settings_file_);
  WriteWindowCoordinates(settings, coordinates_);
}

void ErrorDialogWindow::ShowPage(TabPage page) {
  page_.reset();
  page_ =
      std::make_unique<ReportPage>(window_, page, request_, fonts_, coordinates_, settings_file_);
  if (page_->Window() == nullptr) return;
  // Above the tab control, so that it is never painted over; next after the
  // message in the Tab order.
  ::SetWindowPos(page_->Window(), Item(IDC_CL_MESSAGE), 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  Layout();
  ::ShowWindow(page_->Window(), SW_SHOW);
}

RECT ErrorDialogWindow::LinkRect() const {
  RECT client{};
  ::GetClientRect(window_, &client);
  const SIZE text = TextSize(fonts_.Link(), options_.Text(CrashText::kSupportLink));
  const int row = bottom_.CopyBox ? 1 : 0;
  const int top = client.bottom - bottom_.Height + 2 + row * kCheckRowHeight;
  return {client.right - kMargin - text.cx, top, client.right - kMargin, top + text.cy};
}

void ErrorDialogWindow::Layout() {
  RECT client{};
  ::GetClientRect(window_, &client);
  const int width = client.right;
  const int height = client.bottom;
  const int buttons_top = height - bottom_.Height - kMargin - kButtonHeight;
  const int message_height =
      detailed_ ? std::max(kSignSize, MessageHeight(width - kMessageLeft - kMargin))
                : buttons_top - 12 - kMargin;
  ::MoveWindow(Item(IDC_CL_MESSAGE), kMessageLeft, kMargin,
               std::max(0, width - kMessageLeft - kMargin), std::max(0, message_height), TRUE);
  ::MoveWindow(Item(IDC_CL_OK), (width - button_width_) / 2, buttons_top, button_width_,
               kButtonHeight, TRUE);
  ::MoveWindow(Item(IDC_CL_TERMINATE), kMargin, buttons_top, button_width_, kButtonHeight, TRUE);
  ::MoveWindow(Item(IDC_CL_DETAILS), width - kMargin - button_width_, buttons_top, button_width_,
               kButtonHeight, TRUE);

  const int row_top = height - bottom_.Height + 2;
  const HFONT font = fonts_.Message();
  ::MoveWindow(Item(IDC_CL_SEND), kMargin, row_top,
               CheckBoxWidth(font, options_.Text(CrashText::kSendReport)), kCheckRowHeight - 1,
               TRUE);
  ::MoveWindow(Item(IDC_CL_SCREENSHOT), kMargin + 16, row_top + kCheckRowHeight,
               CheckBoxWidth(font, options_.Text(CrashText::kAttachScreenshot)),
               kCheckRowHeight - 1, TRUE);
  const int copy_width = CheckBoxWidth(font, options_.Text(CrashText::kCopyToClipboard));
  ::MoveWindow(Item(IDC_CL_COPY), width - kMargin - copy_width, row_top, copy_width,
               kCheckRowHeight - 1, TRUE);

  if (detailed_) {
    const int tabs_top = kMargin + message_height + 6;
    RECT tabs{kMargin, tabs_top, width - kMargin, std::max<int>(tabs_top, buttons_top - 8)};
    ::MoveWindow(Item(IDC_CL_TABS), tabs.left, tabs.top, tabs.right - tabs.left,
                 tabs.bottom - tabs.top, TRUE);
    if (page_ != nullptr) {
      RECT display{0, 0, tabs.right - tabs.left, tabs.bottom - tabs.top};
      ::SendMessageA(Item(IDC_CL_TABS), TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&display));
      ::OffsetRect(&display, tabs.left, tabs.top);
      page_->Place(display);
    }
  }
}

void ErrorDialogWindow::Paint() {
  {
    const win32::PaintDC dc(window_);
    ::ImageList_Draw(error_sign_.get(), 0, dc.get(), kMargin, kMargin, ILD_TRANSPARENT);
    if (bottom_.SupportLink) {
      RECT link = LinkRect();
      const win32::SelectedObject font(dc.get(), fonts_.Link());
      ::SetBkMode(dc.get(), TRANSPARENT);
      ::SetTextColor(dc.get(), link_hover_ ? kLinkHoverColour : kLinkColour);
      ::DrawTextA(dc.get(), options_.Text(CrashText::kSupportLink).c_str(), -1, &link,
                  DT_SINGLELINE | DT_RIGHT | DT_NOPREFIX);
    }
  }
  choice_.Painted = true;
}

void ErrorDialogWindow::ReadCheckBoxes() {
  auto ticked = [&](int id, bool shown) {
    return shown && ::IsDlgButtonChecked(window_, id) == BST_CHECKED;
  };
  choice_.Send = ticked(IDC_CL_SEND, bottom_.SendBox);
  choice_.AttachScreenshot = ticked(IDC_CL_SCREENSHOT, bottom_.ScreenshotBox) && choice_.Send;
  choice_.CopyToClipboard = ticked(IDC_CL_COPY, bottom_.CopyBox);
}

void ErrorDialogWindow::Close() {
  if (detailed_) SaveWindowCoordinates();
  page_.reset();
  ReadCheckBoxes();
  ::EndDialog(window_, 0);
}

INT_PTR ErrorDialogWindow::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
  if (CustomFrameMessage(window_, message, wparam, options_, fonts_,
                         options_.Text(CrashText::kErrorCaption))) {
    return TRUE;
  }
  switch (message) {
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case IDOK:
        case IDC_CL_OK: Close(); return TRUE;
        case IDC_CL_TERMINATE:
          choice_.AfterErrorRequested = true;
          Close();
          return TRUE;
        case IDC_CL_DETAILS: ApplyForm(!detailed_); return TRUE;
        case IDC_CL_SEND:
          ::EnableWindow(Item(IDC_CL_SCREENSHOT),
                         ::IsDlgButtonChecked(window_, IDC_CL_SEND) == BST_CHECKED);
          return TRUE;
        default: return FALSE;
      }
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lparam);
      if (header->idFrom != IDC_CL_TABS) return FALSE;
      auto_close_.Reset();
      if (header->code == TCN_SELCHANGE) {
        ShowPage(
            tabs_.PageOf(static_cast<int>(::SendMessageA(Item(IDC_CL_TABS), TCM_GETCURSEL, 0, 0))));
      }
      return TRUE;
    }
    case WM_SIZE:
      Layout();
      ::InvalidateRect(window_, nullptr, TRUE);
      return TRUE;
    case WM_GETMINMAXINFO: {
      auto* limits = reinterpret_cast<MINMAXINFO*>(lparam);
      limits->ptMinTrackSize.x = std::max<LONG>(limits->ptMinTrackSize.x, 420);
      limits->ptMinTrackSize.y = std::max<LONG>(limits->ptMinTrackSize.y, 300);
      return TRUE;
    }
    case WM_PAINT: Paint(); return TRUE;
    case WM_TIMER:
      switch (wparam) {
        case dialog_timer::kPaintedCheck:
          ::KillTimer(window_, dialog_timer::kPaintedCheck);
          // The desktop cannot show the window: the message box takes over.
          if (!choice_.Painted) Close();
          return TRUE;
        case dialog_timer::kAutoClose:
          if (auto_close_.Tick()) Close();
          return TRUE;
        case dialog_timer::kForeground: foreground_.Tick(); return TRUE;
        default: return FALSE;
      }
    case WM_MOUSEMOVE: {
      if (!bottom_.SupportLink) return FALSE;
      const POINT point{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
      const RECT link = LinkRect();
      const bool hover = ::PtInRect(&link, point) != FALSE;
      if (hover != link_hover_) {
        link_hover_ = hover;
        ::InvalidateRect(window_, &link, TRUE);
        TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, window_, 0};
        if (hover) ::TrackMouseEvent(&track);
      }
      return TRUE;
    }
    case WM_MOUSELEAVE:
      if (link_hover_) {
        link_hover_ = false;
        const RECT link = LinkRect();
        ::InvalidateRect(window_, &link, TRUE);
      }
      return TRUE;
    case WM_SETCURSOR:
      if (!link_hover_) return FALSE;
      ::SetCursor(::LoadCursor(nullptr, IDC_HAND));
      ::SetWindowLongPtrA(window_, DWLP_MSGRESULT, TRUE);
      return TRUE;
    case WM_LBUTTONDOWN: {
      const POINT point{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
      const RECT link = LinkRect();
      if (bottom_.SupportLink && ::PtInRect(&link, point)) {
        ::SetWindowPos(window_, HWND_NOTOPMOST, 0, 0, 0, 0,
                       SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        ::ShellExecuteA(window_, "open", options_.SupportLink().c_str(), nullptr, nullptr,
                        SW_SHOWMAXIMIZED);
      }
      return TRUE;
    }
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      if (!background_) return FALSE;
      ::SetBkColor(reinterpret_cast<HDC>(wparam), kCustomFrameBackground);
      return reinterpret_cast<INT_PTR>(background_.get());
    default: return FALSE;
  }
}

}  // namespace hv
