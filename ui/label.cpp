/*
 * Creates a static control whose alignment and path style come from TLabelStyle, and turns its
 * click notification into OnClick.
 */
#include "ui/label.h"

TLabel::TLabel(TControl* parent, std::string name, TBounds bounds, const std::string& caption,
               TLabelStyle style)
    : TControl(parent, std::move(name)) {
  DWORD kind = SS_LEFT;
  if (style.alignment == TAlignment::taCenter) kind = SS_CENTER;
  if (style.alignment == TAlignment::taRightJustify) kind = SS_RIGHT;
  if (style.path) kind |= SS_NOPREFIX | SS_PATHELLIPSIS;
  // SS_NOTIFY is what makes the static control send STN_CLICKED, which CommandNotify passes on to
  // OnClick.
  CreateWindowHandle({"STATIC", WS_VISIBLE | SS_NOTIFY | kind, 0, caption, bounds});
}

void TLabel::CommandNotify(WORD code) {
  if (code == STN_CLICKED && OnClick) OnClick();
}

LRESULT TLabel::WndProc(UINT message, WPARAM wparam, LPARAM lparam) {
  // A label that does something when clicked shows the hand, as links do.
  if (message == WM_SETCURSOR && OnClick) {
    ::SetCursor(::LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_HAND)));
    return TRUE;
  }
  return TControl::WndProc(message, wparam, lparam);
}
