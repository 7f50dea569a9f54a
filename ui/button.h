#pragma once
// A push button, optionally with a picture beside its caption. The form's
// default button answers Enter, its cancel button Esc; a modal result ends the
// form's modal loop when the button is clicked.
#include <windows.h>

#include <commctrl.h>

#include <functional>

#include "platform/windows/image_list.h"
#include "ui/control.h"

struct TButtonStyle {
  bool default_button = false;  // answers Enter
  bool cancel = false;          // answers Esc
  int modal_result = 0;
  bool tab_stop = true;
};

class TButton : public TControl {
 public:
  TButton(TControl* parent, std::string name, TBounds bounds, const std::string& caption,
          TButtonStyle style = {});
  std::function<void()> OnClick;

  bool Default() const noexcept { return style_.default_button; }
  bool Cancel() const noexcept { return style_.cancel; }
  int ModalResult() const noexcept { return style_.modal_result; }
  // Sets the owner form's modal result, then runs OnClick.
  void Click();
  // A glyph drawn at the caption's left (16 x 16 with a mask colour); the
  // button keeps it.
  void SetGlyph(hv::win32::ScopedImageList glyph);

 protected:
  void CommandNotify(WORD code) override;

 private:
  TButtonStyle style_;
  hv::win32::ScopedImageList glyph_;
};
