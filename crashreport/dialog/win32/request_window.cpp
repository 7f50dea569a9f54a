// The reproduction-steps window (CL_REQUEST): a prompt, a box for the
// user's words and an OK button; closing it in any way keeps the words.
#include <windows.h>

#include <algorithm>

#include "base/ansi_string.h"
#include "crashreport/dialog/win32/dialog_resources.h"
#include "crashreport/dialog/win32/error_dialog.h"
#include "crashreport/dialog/win32/window_behaviour.h"

namespace hv {
namespace {

// Layout in pixels: a 454-wide column holding the prompt, the edit box and the OK button, with
// 10-pixel margins.
constexpr int kMargin = 10;
constexpr int kTextWidth = 454;
constexpr int kEditHeight = 187;
constexpr int kOkWidth = 75;
constexpr int kOkHeight = 23;

class RequestWindow {
 public:
  explicit RequestWindow(const TCrashModuleOptions& options) : options_(options) {}

  // Modal with no owner; returns once Close has called EndDialog, with the user's words trimmed.
  std::string Run() {
    ::DialogBoxParamA(DialogModule(), "CL_REQUEST", nullptr, &Procedure,
                      reinterpret_cast<LPARAM>(this));
    return Trim(text_);
  }

 private:
  static INT_PTR CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // DWLP_USER links the window to this object; messages that arrive before WM_INITDIALOG find
    // null and get FALSE.
    if (message == WM_INITDIALOG) {
      ::SetWindowLongPtrA(window, DWLP_USER, lparam);
      reinterpret_cast<RequestWindow*>(lparam)->Start(window);
      // FALSE because Start sets the focus to the edit box itself.
      return FALSE;
    }
    auto* request = reinterpret_cast<RequestWindow*>(::GetWindowLongPtrA(window, DWLP_USER));
    return request != nullptr ? request->Handle(message, wparam, lparam) : FALSE;
  }

  void Start(HWND window) {
    window_ = window;
    foreground_.Start(window);
    ApplyFrameRules(window, options_);
    HWND prompt = ::GetDlgItem(window, IDC_CL_REQUEST_PROMPT);
    HWND edit = ::GetDlgItem(window, IDC_CL_REQUEST_EDIT);
    HWND ok = ::GetDlgItem(window, IDC_CL_REQUEST_OK);
    ::SendMessageA(prompt, WM_SETFONT, reinterpret_cast<WPARAM>(fonts_.Message()), FALSE);
    ::SendMessageA(ok, WM_SETFONT, reinterpret_cast<WPARAM>(fonts_.Message()), FALSE);
    ::SendMessageA(edit, WM_SETFONT, reinterpret_cast<WPARAM>(fonts_.Report()), FALSE);
    ::SetWindowTextA(window, options_.Text(CrashText::kRequest).c_str());
    const std::string& prompt_text = options_.Text(CrashText::kRequestPrompt);
    ::SetWindowTextA(prompt, prompt_text.c_str());
    ::SetWindowTextA(ok, options_.Text(CrashText::kRequestOk).c_str());

    // The prompt's height follows its text, wrapped at the box's width.
    const int prompt_height = WrappedTextHeight(fonts_.Message(), prompt_text, kTextWidth);
    ::MoveWindow(prompt, kMargin, kMargin, kTextWidth, prompt_height, FALSE);
    // Gaps of 6 pixels under the prompt and 8 over OK: a 30-pixel prompt puts the edit box at 46
    // and OK at 241.
    const int edit_top = kMargin + prompt_height + 6;
    ::MoveWindow(edit, kMargin, edit_top, kTextWidth, kEditHeight, FALSE);
    const int ok_top = edit_top + kEditHeight + 8;
    ::MoveWindow(ok, kMargin + kTextWidth - kOkWidth, ok_top, kOkWidth, kOkHeight, FALSE);

    // The client size comes from the layout and is grown by the frame for the window's styles,
    // then centred on the screen. With that prompt the client area is 474 by 274.
    RECT bounds{0, 0, kTextWidth + 2 * kMargin, ok_top + kOkHeight + kMargin};
    ::AdjustWindowRectEx(&bounds, static_cast<DWORD>(::GetWindowLongPtrA(window, GWL_STYLE)), FALSE,
                         static_cast<DWORD>(::GetWindowLongPtrA(window, GWL_EXSTYLE)));
    const int width = bounds.right - bounds.left;
    const int height = bounds.bottom - bounds.top;
    ::SetWindowPos(window, nullptr, (::GetSystemMetrics(SM_CXSCREEN) - width) / 2,
                   (::GetSystemMetrics(SM_CYSCREEN) - height) / 2, width, height,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    ::SetFocus(edit);
    auto_close_.Start(window, options_.AutoCloseSecs());
  }

  INT_PTR Handle(UINT message, WPARAM wparam, LPARAM) {
    // Messages the custom frame handles are taken before any others.
    if (CustomFrameMessage(window_, message, wparam, options_, fonts_,
                           options_.Text(CrashText::kRequest))) {
      return TRUE;
    }
    switch (message) {
      case WM_COMMAND:
        // OK and Cancel, including Esc and the close box, both go through Close, so the words are
        // kept either way.
        if (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL) {
          Close();
          return TRUE;
        }
        return FALSE;
      case WM_TIMER:
        // An expired auto-close count ends the dialog through Close too, keeping whatever was
        // typed.
        if (wparam == dialog_timer::kAutoClose && auto_close_.Tick()) Close();
        if (wparam == dialog_timer::kForeground) foreground_.Tick();
        return TRUE;
      default: return FALSE;
    }
  }

  // Sizes the buffer to the text length plus the terminator, reads the text, then drops the
  // terminator; a negative length is treated as empty.
  void Close() {
    HWND edit = ::GetDlgItem(window_, IDC_CL_REQUEST_EDIT);
    const int length = ::GetWindowTextLengthA(edit);
    text_.assign(static_cast<std::size_t>(std::max(length, 0)) + 1, '\0');
    ::GetWindowTextA(edit, text_.data(), length + 1);
    text_.resize(static_cast<std::size_t>(std::max(length, 0)));
    ::EndDialog(window_, 0);
  }

  const TCrashModuleOptions& options_;
  DialogFonts fonts_;
  AutoCloseCounter auto_close_;
  ForegroundKeeper foreground_;
  HWND window_ = nullptr;
  std::string text_;
};

}  // namespace

// Blocks until the window closes.
std::string AskReproductionSteps(const TCrashModuleOptions& options) {
  RequestWindow window(options);
  return window.Run();
}

}  // namespace hv
