#pragma once
// A top-level window that owns its controls, shows itself normally or modally
// (with its own message loop) and answers Enter and Esc like a dialog.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ui/control.h"

class TButton;
class TTimer;

enum TModalResult : int { mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7 };
enum class TCloseAction { caNone, caHide, caFree };

struct TFormStyle {
  DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
  DWORD ex_style = WS_EX_CONTROLPARENT;
};

class TForm : public TControl {
 public:
  TForm(std::string name, const std::string& caption, TBounds bounds, TFormStyle style = {});
  ~TForm() override;

  // Creates a component owned by this form; freed with it, newest first.
  template <typename T, typename... Args>
  T* Add(Args&&... args) {
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    T* result = component.get();
    components_.push_back(std::move(component));
    return result;
  }

  std::function<void()> OnShow;
  std::function<void(TCloseAction&)> OnClose;

  void Show();
  void Hide();
  // Shows the form with every other window of the thread disabled and runs
  // the message loop until ModalResult is set; returns it.
  int ShowModal();
  // Modal: ends the modal loop with mrCancel. Otherwise runs OnClose; the
  // main form ends the program, another form hides.
  void Close();
  bool Modal() const noexcept { return modal_; }
  int ModalResult() const noexcept { return modal_result_; }
  void SetModalResult(int result) noexcept { modal_result_ = result; }

  void SetClientSize(int width, int height);
  int ClientWidth() const;
  int ClientHeight() const;
  void CenterOnScreen();
  // The icons of the frame and the task bar (the small one 16 x 16); the caller
  // keeps them.
  void SetIcon(HICON big, HICON small_icon);
  // The control that gets the focus when the form is (or next becomes) active.
  void SetActiveControl(TControl* control);

  // Enter and Esc, as the dialog manager reports them: Esc clicks the showing
  // cancel button, Enter the focused button or else the showing default one.
  void DialogKey(WORD key);

  // The timers of the form fire through its window.
  UINT_PTR AttachTimer(TTimer* timer);
  void DetachTimer(UINT_PTR id);

 protected:
  LRESULT WndProc(UINT message, WPARAM wparam, LPARAM lparam) override;

 private:
  void FocusFirstControl();
  bool DoClose();

  std::vector<std::unique_ptr<TComponent>> components_;
  std::map<UINT_PTR, TTimer*> timers_;
  UINT_PTR next_timer_id_ = 1;
  bool modal_ = false;
  int modal_result_ = mrNone;
  HWND last_focus_ = nullptr;
};
