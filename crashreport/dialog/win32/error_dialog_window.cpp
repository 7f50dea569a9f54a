/*
 * Drives one modal showing of the error dialog. The constructor measures texts and reads saved
 * coordinates before any window exists. The dialog procedure then hands each message to the
 * instance stored in the window's user data, and Start fills the controls. ApplyForm switches
 * between the compact message form and the resizable detailed form with tabs. Layout places every
 * control from one DialogLayout computed from the client size, so painting, hit tests and
 * placement agree. Close saves the detailed coordinates, reads the boxes into choice_ and ends the
 * dialog, and Run returns that choice.
 */
#include "crashreport/dialog/win32/error_dialog_window.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>

#include "crashreport/dialog/win32/dialog_resources.h"
#include "crashreport/dialog/win32/ini_settings_file.h"

namespace hv {
namespace {

// Added for the detailed form and removed for the compact one, which therefore can be neither
// resized nor maximized.
constexpr LONG_PTR kResizableStyles = WS_THICKFRAME | WS_MAXIMIZEBOX;
constexpr COLORREF kLinkColour = RGB(0, 0, 204);
constexpr COLORREF kLinkHoverColour = RGB(204, 0, 0);

RECT WorkArea() {
  RECT area{};
  // Without a work area, the whole primary screen is used.
  if (!::SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0)) {
    area = {0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
  }
  return area;
}

// The box, the gap after it and the text.
int CheckBoxWidth(HFONT font, const std::string& text) {
  return TextSize(font, text).cx + 24;
}

// Everything the layout needs but the message's height.
DialogMeasures TextMeasures(const ErrorDialogRequest& request, const BottomArea& bottom,
                            const DialogFonts& fonts) {
  const TCrashModuleOptions& options = *request.Options;
  const HFONT font = fonts.Message();
  DialogMeasures measures;
  measures.TerminateButton = TerminateButtonShown(request);
  measures.DetailsButton = options.DialogFlags().Has(DialogFlag::kShowDetailsButton);
  // Every button takes the width of the widest of the measured texts.
  int widest_button = 0;
  for (const std::string& text : ButtonMeasureTexts(options))
    widest_button = std::max<int>(widest_button, TextSize(font, text).cx);
  measures.ButtonWidth = ButtonWidthOf(widest_button);
  measures.Bottom = bottom;
  const std::string& send = options.Text(CrashText::kSendReport);
  measures.SendBoxWidth = CheckBoxWidth(font, send);
  measures.ScreenshotBoxWidth = CheckBoxWidth(font, options.Text(CrashText::kAttachScreenshot));
  measures.CopyBoxWidth = CheckBoxWidth(font, options.Text(CrashText::kCopyToClipboard));
  // The check boxes share one text height, taken from the send box's text.
  measures.CheckTextHeight = TextSize(font, send).cy;
  const SIZE link = TextSize(fonts.Link(), options.Text(CrashText::kSupportLink));
  measures.LinkWidth = link.cx;
  measures.LinkHeight = link.cy;
  return measures;
}

RECT AsRect(const PixelRect& place) {
  return {place.Left, place.Top, place.Right, place.Bottom};
}

void MoveTo(HWND control, const PixelRect& place) {
  ::MoveWindow(control, place.Left, place.Top, place.Width(), place.Height(), TRUE);
}

}  // namespace

ErrorDialogWindow::ErrorDialogWindow(const ErrorDialogRequest& request)
    : request_(request),
      options_(*request.Options),
      bottom_(BottomAreaOf(request)),
      tabs_(request),
      settings_file_(DialogSettingsFileName(true)) {
  // Coordinates are read through the file named first. settings_file_ is then renamed, and every
  // later save and page uses the new name.
  IniSettingsFile settings(settings_file_);
  coordinates_ = ReadCoordinates(settings);
  // Written where it can be written; read from there too when it exists.
  settings_file_ = DialogSettingsFileName(false);
  error_sign_ = LoadImageList(kErrorSignSize, {"CL_ERROR"});
  if (options_.DialogFlags().Has(DialogFlag::kCustomFrame))
    background_.reset(::CreateSolidBrush(kCustomFrameBackground));

  measures_ = TextMeasures(request_, bottom_, fonts_);
  // The lambda captures this and reads Detailed when it is called, so the height follows the form
  // being laid out. The window must therefore stay where it was built.
  measures_.MessageHeight = [this](int width) {
    const std::string& text =
        measures_.Detailed ? options_.Text(CrashText::kIntroduction) : request_.DialogMessage;
    return WrappedTextHeight(fonts_.Message(), text, width);
  };
  // The compact width comes from the widest of CompactWidthLines' lines together with the fixed
  // frame width.
  int widest_line = 0;
  for (const std::string& line : CompactWidthLines(request_))
    widest_line = std::max<int>(widest_line, TextSize(fonts_.Message(), line).cx);
  compact_ = CompactWidthOf(widest_line, ::GetSystemMetrics(SM_CXFIXEDFRAME));
}

// Blocks until Close ends the dialog. this travels in the init parameter so the procedure can find
// the instance, and choice_ holds what Paint, the buttons and the boxes set.
ErrorDialogChoice ErrorDialogWindow::Run() {
  ::DialogBoxParamA(DialogModule(), "CL_DIALOG", nullptr, &Procedure,
                    reinterpret_cast<LPARAM>(this));
  return choice_;
}

INT_PTR CALLBACK ErrorDialogWindow::Procedure(HWND window, UINT message, WPARAM wparam,
                                              LPARAM lparam) {
  // Messages that arrive before WM_INITDIALOG find no stored instance and get FALSE; from here on,
  // every message reaches Handle.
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

// The tabs are inserted before ApplyForm, because the detailed form shows the page of the current
// tab selection. The paint-check and auto-close timers start last, once the window is shown.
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
  ::ShowWindow(Item(IDC_CL_TERMINATE), measures_.TerminateButton ? SW_SHOW : SW_HIDE);
  ::ShowWindow(Item(IDC_CL_DETAILS), measures_.DetailsButton ? SW_SHOW : SW_HIDE);

  // Each tab's caption text sits at kGeneral plus twice its page's value; for example, page 1
  // takes kGeneral + 2.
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

// Adjusting an empty rectangle gives the frame and caption thickness for the current styles. It
// must therefore be read after any style change, as ApplyForm does.
PixelSize ErrorDialogWindow::FrameSize() const {
  RECT frame{0, 0, 0, 0};
  ::AdjustWindowRectEx(&frame, static_cast<DWORD>(::GetWindowLongPtrA(window_, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(::GetWindowLongPtrA(window_, GWL_EXSTYLE)));
  return {frame.right - frame.left, frame.bottom - frame.top};
}

void ErrorDialogWindow::ApplyForm(bool detailed) {
  // Leaving the detailed form saves its placement while the window still has the detailed size.
  if (detailed_ && !detailed) SaveWindowCoordinates();
  // A maximized window is restored first, so that the size set below applies to it.
  if (::IsZoomed(window_)) ::ShowWindow(window_, SW_RESTORE);
  detailed_ = detailed;
  measures_.Detailed = detailed;
  LONG_PTR style = ::GetWindowLongPtrA(window_, GWL_STYLE);
  style = detailed ? (style | kResizableStyles) : (style & ~kResizableStyles);
  ::SetWindowLongPtrA(window_, GWL_STYLE, style);
  ::SetWindowTextA(Item(IDC_CL_MESSAGE), detailed ? options_.Text(CrashText::kIntroduction).c_str()
                                                  : request_.DialogMessage.c_str());
  ::SetWindowTextA(Item(IDC_CL_DETAILS), DetailsButtonText(options_, detailed).c_str());
  ::ShowWindow(Item(IDC_CL_TABS), detailed ? SW_SHOW : SW_HIDE);

  const RECT screen = WorkArea();
  const PixelRect work{screen.left, screen.top, screen.right, screen.bottom};
  const PixelSize frame = FrameSize();
  // The client area the form asks for, grown where its texts, buttons or
  // boxes need more.
  PixelSize client;
  if (detailed) {
    // The saved height leaves out the bottom area, so the bottom area's current height is added
    // back.
    client = {coordinates_.Width - frame.Width,
              coordinates_.Height + BottomAreaHeight(measures_) - frame.Height};
  } else {
    page_.reset();
    // The width rule counts the fixed frame; the message wraps at the rule's
    // text width whatever frame the window really has.
    client.Width = compact_.WindowWidth - 2 * ::GetSystemMetrics(SM_CXFIXEDFRAME);
  }
  // Each side takes the larger of the asked-for and the needed client size. For example, asked 400
  // wide and needing 450 gives 450 plus the frame width.
  const PixelSize needed = ClientSizeAt(measures_, client.Width);
  const int width = std::max(client.Width, needed.Width) + frame.Width;
  const int height = std::max(client.Height, needed.Height) + frame.Height;
  // Centred on the work area; the detailed form moves to the saved corner when one was read.
  int left = work.Left + (work.Width() - width) / 2;
  int top = work.Top + (work.Height() - height) / 2;
  if (detailed) {
    left = coordinates_.Left.value_or(left);
    top = coordinates_.Top.value_or(top);
  }
  // SWP_FRAMECHANGED makes the style change above take effect on the frame.
  const PixelRect placed = BroughtOntoScreen({left, top, left + width, top + height}, work);
  ::SetWindowPos(window_, nullptr, placed.Left, placed.Top, placed.Width(), placed.Height(),
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  if (detailed) {
    // The page of the selected tab is created once the window has its size.
    ShowPage(
        tabs_.PageOf(static_cast<int>(::SendMessageA(Item(IDC_CL_TABS), TCM_GETCURSEL, 0, 0))));
    // 3 is the state SaveWindowCoordinates writes for a maximized window.
    if (coordinates_.WindowsState == 3) ::ShowWindow(window_, SW_MAXIMIZE);
  }
  Layout();
  ::InvalidateRect(window_, nullptr, TRUE);
}

void ErrorDialogWindow::SaveWindowCoordinates() {
  // The normal position is used, so a maximized window still saves its restored size. The height
  // stored leaves out the bottom area.
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  if (!::GetWindowPlacement(window_, &placement)) return;
  const RECT& normal = placement.rcNormalPosition;
  coordinates_.Width = normal.right - normal.left;
  coordinates_.Height = normal.bottom - normal.top - BottomAreaHeight(measures_);
  coordinates_.Left = normal.left;
  coordinates_.Top = normal.top;
  coordinates_.WindowsState = ::IsZoomed(window_) ? 3 : 1;
  IniSettingsFile settings(settings_file_);
  WriteWindowCoordinates(settings, coordinates_);
}

void ErrorDialogWindow::ShowPage(TabPage page) {
  // The old page is destroyed before the new one is built.
  page_.reset();
  page_ =
      std::make_unique<ReportPage>(window_, page, request_, fonts_, coordinates_, settings_file_);
  // A page that failed to create its window is neither ordered nor shown.
  if (page_->Window() == nullptr) return;
  // Above the tab control, so that it is never painted over; next after the
  // message in the Tab order.
  ::SetWindowPos(page_->Window(), Item(IDC_CL_MESSAGE), 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  Layout();
  ::ShowWindow(page_->Window(), SW_SHOW);
}

// Derived from the same layout as Paint, so the hover and click tests match what is drawn.
RECT ErrorDialogWindow::LinkArea() const {
  return AsRect(CurrentLayout().Link);
}

DialogLayout ErrorDialogWindow::CurrentLayout() const {
  RECT client{};
  ::GetClientRect(window_, &client);
  return LayoutOf(measures_, {client.right, client.bottom});
}

void ErrorDialogWindow::Layout() {
  const DialogLayout layout = CurrentLayout();
  MoveTo(Item(IDC_CL_MESSAGE), layout.Message);
  // A resized static text keeps the pixels of the part that stays and draws
  // only what is new; the message wraps anew at another width, so all of it
  // is drawn again.
  ::InvalidateRect(Item(IDC_CL_MESSAGE), nullptr, TRUE);
  MoveTo(Item(IDC_CL_OK), layout.Ok);
  MoveTo(Item(IDC_CL_TERMINATE), layout.Terminate);
  MoveTo(Item(IDC_CL_DETAILS), layout.Details);
  MoveTo(Item(IDC_CL_SEND), layout.SendBox);
  MoveTo(Item(IDC_CL_SCREENSHOT), layout.ScreenshotBox);
  MoveTo(Item(IDC_CL_COPY), layout.CopyBox);
  // The compact form places only the message and bottom controls; the tab control stays hidden.
  if (!detailed_) return;
  MoveTo(Item(IDC_CL_TABS), layout.Tabs);
  if (page_ != nullptr) {
    // TCM_ADJUSTRECT with FALSE shrinks the tab control's rectangle to its display area, where the
    // page is placed.
    RECT display = AsRect(layout.Tabs);
    ::SendMessageA(Item(IDC_CL_TABS), TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&display));
    page_->Place(display);
  }
}

void ErrorDialogWindow::Paint() {
  {
    const win32::PaintDC dc(window_);
    const DialogLayout layout = CurrentLayout();
    ::ImageList_Draw(error_sign_.get(), 0, dc.get(), layout.ErrorSign.Left, layout.ErrorSign.Top,
                     ILD_TRANSPARENT);
    if (bottom_.SupportLink) {
      RECT link = AsRect(layout.Link);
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
  // A hidden box counts as unticked, and the screenshot counts only with send. For example, send
  // unticked with screenshot ticked gives AttachScreenshot false.
  choice_.Send = ticked(IDC_CL_SEND, bottom_.SendBox);
  choice_.AttachScreenshot = ticked(IDC_CL_SCREENSHOT, bottom_.ScreenshotBox) && choice_.Send;
  choice_.CopyToClipboard = ticked(IDC_CL_COPY, bottom_.CopyBox);
}

void ErrorDialogWindow::Close() {
  // The order matters: coordinates are saved while the window still exists, and the page is
  // destroyed and the boxes read before EndDialog.
  if (detailed_) SaveWindowCoordinates();
  page_.reset();
  ReadCheckBoxes();
  ::EndDialog(window_, 0);
}

INT_PTR ErrorDialogWindow::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
  // Messages the custom frame takes are answered there and go no further.
  if (CustomFrameMessage(window_, message, wparam, options_, fonts_,
                         options_.Text(CrashText::kErrorCaption))) {
    return TRUE;
  }
  switch (message) {
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        // IDC_CL_OK has the value of IDCANCEL, so Escape and the close box also land here.
        case IDOK:
        case IDC_CL_OK: Close(); return TRUE;
        // Marks terminate as requested; ShowErrorDialog may then ask for confirmation and show the
        // dialog again.
        case IDC_CL_TERMINATE:
          choice_.AfterErrorRequested = true;
          Close();
          return TRUE;
        case IDC_CL_DETAILS: ApplyForm(!detailed_); return TRUE;
        // Unticking send disables the screenshot box, and ReadCheckBoxes ignores that box then.
        case IDC_CL_SEND:
          ::EnableWindow(Item(IDC_CL_SCREENSHOT),
                         ::IsDlgButtonChecked(window_, IDC_CL_SEND) == BST_CHECKED);
          return TRUE;
        default: return FALSE;
      }
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lparam);
      if (header->idFrom != IDC_CL_TABS) return FALSE;
      // Any notification from the tab control resets the auto-close timer; only a selection change
      // swaps the page.
      auto_close_.Reset();
      if (header->code == TCN_SELCHANGE) {
        ShowPage(
            tabs_.PageOf(static_cast<int>(::SendMessageA(Item(IDC_CL_TABS), TCM_GETCURSEL, 0, 0))));
      }
      return TRUE;
    }
    case WM_SIZE:
      // The sign and the link are drawn at positions taken from the new size, so the whole client
      // area is repainted.
      Layout();
      ::InvalidateRect(window_, nullptr, TRUE);
      return TRUE;
    case WM_GETMINMAXINFO: {
      // Resizing stops where the controls would no longer fit.
      auto* limits = reinterpret_cast<MINMAXINFO*>(lparam);
      // The minimum client size plus the frame, never below what the system already asks for.
      const PixelSize minimum = MinimumClientSize(measures_);
      const PixelSize frame = FrameSize();
      limits->ptMinTrackSize.x =
          std::max<LONG>(limits->ptMinTrackSize.x, minimum.Width + frame.Width);
      limits->ptMinTrackSize.y =
          std::max<LONG>(limits->ptMinTrackSize.y, minimum.Height + frame.Height);
      return TRUE;
    }
    case WM_PAINT: Paint(); return TRUE;
    case WM_TIMER:
      switch (wparam) {
        // The paint check runs once: its timer is killed on the first tick.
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
      // Coordinates go through short so that negative ones keep their sign.
      const POINT point{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
      const RECT link = LinkArea();
      const bool hover = ::PtInRect(&link, point) != FALSE;
      if (hover != link_hover_) {
        link_hover_ = hover;
        ::InvalidateRect(window_, &link, TRUE);
        TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, window_, 0};
        // Leave tracking is asked for on entering the link, so WM_MOUSELEAVE clears the hover if
        // the pointer leaves the window straight from the link.
        if (hover) ::TrackMouseEvent(&track);
      }
      return TRUE;
    }
    case WM_MOUSELEAVE:
      if (link_hover_) {
        link_hover_ = false;
        const RECT link = LinkArea();
        ::InvalidateRect(window_, &link, TRUE);
      }
      return TRUE;
    // A TRUE message result tells the system the cursor is already set.
    case WM_SETCURSOR:
      if (!link_hover_) return FALSE;
      ::SetCursor(::LoadCursor(nullptr, IDC_HAND));
      ::SetWindowLongPtrA(window_, DWLP_MSGRESULT, TRUE);
      return TRUE;
    case WM_LBUTTONDOWN: {
      const POINT point{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
      const RECT link = LinkArea();
      // Takes the dialog out of the topmost band before opening the options' support link.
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
      // With the custom frame, dialog, static and button backgrounds use the custom colour and
      // brush; otherwise the default colours stay.
      if (!background_) return FALSE;
      ::SetBkColor(reinterpret_cast<HDC>(wparam), kCustomFrameBackground);
      return reinterpret_cast<INT_PTR>(background_.get());
    default: return FALSE;
  }
}

}  // namespace hv
