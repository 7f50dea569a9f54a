/*
 * Wraps a BUTTON window; clicks reach Click through CommandNotify, which applies the modal result
 * before OnClick.
 */
#include "ui/button.h"

#include <utility>

#include "ui/form.h"

TButton::TButton(TControl* parent, std::string name, TBounds bounds, const std::string& caption,
                 TButtonStyle style)
    : TControl(parent, std::move(name)), style_(style) {
  // The cancel flag is only stored; the window style carries the default flag.
  DWORD kind = style.default_button ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
  if (style.tab_stop) kind |= WS_TABSTOP;
  CreateWindowHandle({"BUTTON", WS_VISIBLE | kind, 0, caption, bounds});
}

void TButton::Click() {
  if (style_.modal_result != 0) {
    if (TForm* form = OwnerForm()) form->SetModalResult(style_.modal_result);
  }
  if (OnClick) OnClick();
}

void TButton::SetGlyph(hv::win32::ScopedImageList glyph) {
  glyph_ = std::move(glyph);
  // Margins of 4 pixels left and 2 right surround the glyph; the control uses the image list
  // without owning it, so glyph_ keeps it alive.
  BUTTON_IMAGELIST list{glyph_.get(), {4, 0, 2, 0}, BUTTON_IMAGELIST_ALIGN_LEFT};
  ::SendMessageA(Handle(), BCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(&list));
}

void TButton::CommandNotify(WORD code) {
  if (code == BN_CLICKED) Click();
}
