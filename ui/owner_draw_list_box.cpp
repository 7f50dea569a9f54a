/*
 * Creates a list box with fixed-height items that keeps its strings but leaves their drawing to
 * the subclass; LBS_NOINTEGRALHEIGHT keeps the given height exactly.
 */
#include "ui/owner_draw_list_box.h"

TOwnerDrawListBox::TOwnerDrawListBox(TControl* parent, std::string name, TBounds bounds)
    : TControl(parent, std::move(name)) {
  SetColor(clWindow);
  CreateWindowHandle({"LISTBOX",
                      WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS |
                          LBS_NOTIFY | LBS_NOINTEGRALHEIGHT,
                      WS_EX_CLIENTEDGE,
                      {},
                      bounds});
}
