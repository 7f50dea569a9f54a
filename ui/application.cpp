/*
 * Holds the global Application: the forms it owns through CreateForm, the list every form
 * registers in, and the message loop that Run, ProcessMessages and HandleMessage share through
 * ProcessMessage. It also routes an escaped exception to OnException or to the error box.
 * Terminate ends the loop through terminated_.
 */
#include "ui/application.h"

#include <commctrl.h>

#include <algorithm>

#include "base/exception.h"
#include "ui/form.h"

TApplication Application;

TApplication::~TApplication() {
  while (!owned_forms_.empty()) owned_forms_.pop_back();
}

void TApplication::Initialize() {
  com_ = std::make_unique<hv::win32::ComApartment>();
  INITCOMMONCONTROLSEX controls{sizeof controls,
                                ICC_STANDARD_CLASSES | ICC_TAB_CLASSES | ICC_PROGRESS_CLASS};
  ::InitCommonControlsEx(&controls);
}

void TApplication::DestroyForm(TForm* form) {
  if (form == main_form_) main_form_ = nullptr;
  // A form the application does not own is left alone.
  std::erase_if(owned_forms_, [form](const auto& owned) { return owned.get() == form; });
}

void TApplication::AddForm(TForm* form) {
  forms_.push_back(form);
}

void TApplication::RemoveForm(TForm* form) {
  std::erase(forms_, form);
  if (form == main_form_) main_form_ = nullptr;
}

void TApplication::Run() {
  if (main_form_) main_form_->Show();
  while (!terminated_) HandleMessage();
}

// The dialog manager gives every form Tab, Enter, Esc and Alt+letter.
bool TApplication::ProcessMessage() {
  MSG message;
  // Returns false only on an empty queue, which lets HandleMessage wait and ProcessMessages stop.
  if (!::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) return false;
  if (message.message == WM_QUIT) {
    terminated_ = true;
    return true;
  }
  HWND root = message.hwnd ? ::GetAncestor(message.hwnd, GA_ROOT) : nullptr;
  // Only messages of top-level windows that are forms go to the dialog manager, which consumes the
  // ones it handles.
  if (root && dynamic_cast<TForm*>(TControl::FromHandle(root)) &&
      ::IsDialogMessageA(root, &message))
    return true;
  ::TranslateMessage(&message);
  ::DispatchMessageA(&message);
  return true;
}

void TApplication::ProcessMessages() {
  while (ProcessMessage()) {
  }
}

void TApplication::HandleMessage() {
  if (!ProcessMessage()) ::WaitMessage();
}

void TApplication::Terminate() {
  terminated_ = true;
  ::PostQuitMessage(0);
}

void TApplication::Halt(unsigned exit_code) {
  ::ExitProcess(exit_code);
}

void TApplication::HandleException(std::exception_ptr error) noexcept {
  try {
    if (OnException) {
      OnException(error);
    } else {
      ShowException(error);
    }
  } catch (...) {
    // The handler of last resort has nobody left to report to.
  }
}

void TApplication::ShowException(std::exception_ptr error) {
  std::string text = "Unknown exception";
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& known) {
    text = known.what();
  } catch (...) {
  }
  // A non-empty message gains a closing period, so "Disk full" becomes "Disk full."; exceptions
  // not derived from std::exception show "Unknown exception.".
  if (!text.empty() && text.back() != '.') text += '.';
  HWND owner = ::GetActiveWindow();
  ::MessageBoxA(owner, text.c_str(), title_.c_str(), MB_OK | MB_ICONSTOP);
}
