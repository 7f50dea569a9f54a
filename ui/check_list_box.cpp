/*
 * Draws a list box's items itself, each with a tick box kept in its item data. Clicks in the box
 * column and the space key go through Toggle, which flips an item only when the list is shown
 * enabled. SetChecked stores the tick and repaints just that item, and DrawItem reads the tick
 * back.
 */
#include "ui/check_list_box.h"

namespace {
constexpr int kBoxSize = 13;
constexpr int kBoxMargin = 2;
}  // namespace

TCheckListBox::TCheckListBox(TControl* parent, std::string name, TBounds bounds)
    : TOwnerDrawListBox(parent, std::move(name), bounds) {
  // The item height follows the font; the base could not ask this class.
  FontChanged();
}

void TCheckListBox::FontChanged() {
  if (!Handle()) return;
  TEXTMETRICA metrics;
  {
    const hv::win32::WindowDC dc = hv::win32::WindowDC::Client(Handle());
    const hv::win32::SelectedObject font(dc.get(), FontHandle());
    ::GetTextMetricsA(dc.get(), &metrics);
  }
  // Items are as tall as the font plus 2, but at least 15: a 16-pixel font gives 18.
  int height = metrics.tmHeight + 2 > kBoxSize + 2 ? metrics.tmHeight + 2 : kBoxSize + 2;
  ::SendMessageA(Handle(), LB_SETITEMHEIGHT, 0, height);
}

void TCheckListBox::AddItem(const std::string& text) {
  ::SendMessageA(Handle(), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

int TCheckListBox::Count() const {
  return static_cast<int>(::SendMessageA(Handle(), LB_GETCOUNT, 0, 0));
}

bool TCheckListBox::Checked(int index) const {
  // Any value other than 1, including LB_ERR for a bad index, reads as unticked.
  return ::SendMessageA(Handle(), LB_GETITEMDATA, static_cast<WPARAM>(index), 0) == 1;
}

void TCheckListBox::SetChecked(int index, bool checked) {
  ::SendMessageA(Handle(), LB_SETITEMDATA, static_cast<WPARAM>(index), checked ? 1 : 0);
  RECT item;
  if (::SendMessageA(Handle(), LB_GETITEMRECT, static_cast<WPARAM>(index),
                     reinterpret_cast<LPARAM>(&item)) != LB_ERR)
    ::InvalidateRect(Handle(), &item, TRUE);
}

bool TCheckListBox::ShownEnabled() const {
  // Walks up through child windows and stops at the first top-level one, so an owner window's
  // state does not count.
  for (HWND window = Handle(); window; window = ::GetParent(window)) {
    if (!::IsWindowEnabled(window)) return false;
    if (!(::GetWindowLongPtrA(window, GWL_STYLE) & WS_CHILD)) break;
  }
  return true;
}

void TCheckListBox::Toggle(int index) {
  // LB_GETCURSEL gives -1 when nothing is selected, and the range check then ignores it.
  if (index >= 0 && index < Count() && ShownEnabled()) SetChecked(index, !Checked(index));
}

void TCheckListBox::DrawItem(const DRAWITEMSTRUCT& item) {
  // An itemID of -1 comes for an empty list that has the focus; nothing is drawn.
  if (item.itemID == static_cast<UINT>(-1)) return;
  HDC dc = item.hDC;
  bool enabled = ShownEnabled();
  bool selected = (item.itemState & ODS_SELECTED) && enabled;
  ::FillRect(dc, &item.rcItem, selected ? ::GetSysColorBrush(COLOR_HIGHLIGHT) : BackgroundBrush());

  // Centres the box vertically: an 18-pixel item puts it 2 pixels below the item's top.
  int top = item.rcItem.top + (item.rcItem.bottom - item.rcItem.top - kBoxSize) / 2;
  RECT box{item.rcItem.left + kBoxMargin, top, item.rcItem.left + kBoxMargin + kBoxSize,
           top + kBoxSize};
  UINT state = DFCS_BUTTONCHECK | DFCS_FLAT;
  if (Checked(static_cast<int>(item.itemID))) state |= DFCS_CHECKED;
  if (!enabled) state |= DFCS_INACTIVE;
  ::DrawFrameControl(dc, &box, DFC_BUTTON, state);

  auto length = ::SendMessageA(Handle(), LB_GETTEXTLEN, item.itemID, 0);
  // One extra byte holds the terminator that LB_GETTEXT writes; it is removed again after.
  std::string text(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
  ::SendMessageA(Handle(), LB_GETTEXT, item.itemID, reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<size_t>(length > 0 ? length : 0));
  RECT text_area = item.rcItem;
  text_area.left = box.right + 4;
  hv::win32::SelectedObject font(dc, FontHandle());
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, ::GetSysColor(!enabled   ? COLOR_GRAYTEXT
                                   : selected ? COLOR_HIGHLIGHTTEXT
                                              : COLOR_WINDOWTEXT));
  ::DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &text_area,
              DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  if ((item.itemState & ODS_FOCUS) && enabled) ::DrawFocusRect(dc, &item.rcItem);
}

LRESULT TCheckListBox::WndProc(UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK) {
    int x = static_cast<short>(LOWORD(lparam));
    LRESULT hit = ::SendMessageA(Handle(), LB_ITEMFROMPOINT, 0, lparam);
    // The box column is 17 pixels wide, and a set high word in hit means the point lies outside
    // any item. The message still reaches the base afterwards, so the click also selects.
    if (x < kBoxMargin + kBoxSize + 2 && !HIWORD(hit)) Toggle(LOWORD(hit));
  } else if (message == WM_CHAR && wparam == ' ') {
    Toggle(static_cast<int>(::SendMessageA(Handle(), LB_GETCURSEL, 0, 0)));
    // Returning here keeps the list box from seeing the space.
    return 0;
  }
  return TControl::WndProc(message, wparam, lparam);
}
