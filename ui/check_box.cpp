/*
 * Wraps an auto check box BUTTON window, which toggles itself on a click and reports the click
 * through CommandNotify.
 */
#include "ui/check_box.h"

TCheckBox::TCheckBox(TControl* parent, std::string name, TBounds bounds, const std::string& caption)
    : TControl(parent, std::move(name)) {
  CreateWindowHandle(
      {"BUTTON", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX | BS_MULTILINE, 0, caption, bounds});
}

bool TCheckBox::Checked() const {
  // An indeterminate state reads as unchecked.
  return ::SendMessageA(Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void TCheckBox::SetChecked(bool checked) {
  ::SendMessageA(Handle(), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void TCheckBox::CommandNotify(WORD code) {
  if (code == BN_CLICKED && OnClick) OnClick();
}
