/*
 * Ties tab sheets to a tab control. Each sheet creates its hidden window as the control's child
 * and registers through AddPage, which adds a tab and sizes every sheet to the display area.
 * SetActivePageIndex shows one sheet, hides the rest and moves the focus off hidden controls.
 * Notify passes the control's own selection changes to it, after OnChanging has had a chance to
 * veto them.
 */
#include "ui/page_control.h"

#include <commctrl.h>

TTabSheet::TTabSheet(TPageControl* pages, std::string name, const std::string& caption)
    : TControl(pages, std::move(name)) {
  // No WS_VISIBLE: a sheet stays hidden until SetActivePageIndex shows it.
  CreateWindowHandle({nullptr, WS_CLIPCHILDREN, WS_EX_CONTROLPARENT, caption, {}});
  pages->AddPage(this, caption);
}

TPageControl::TPageControl(TControl* parent, std::string name, TBounds bounds)
    : TControl(parent, std::move(name)) {
  CreateWindowHandle({WC_TABCONTROLA,
                      WS_VISIBLE | WS_CLIPCHILDREN | TCS_BUTTONS,
                      WS_EX_CONTROLPARENT,
                      {},
                      bounds});
}

void TPageControl::AddPage(TTabSheet* page, const std::string& caption) {
  TCITEMA item{};
  item.mask = TCIF_TEXT;
  // A copy, because pszText takes a writable buffer.
  std::string text = caption;
  item.pszText = text.data();
  ::SendMessageA(Handle(), TCM_INSERTITEMA, pages_.size(), reinterpret_cast<LPARAM>(&item));
  pages_.push_back(page);
  PlacePages();
}

void TPageControl::SetActivePageIndex(int index) {
  if (index < 0 || index >= PageCount() || index == active_) return;
  HWND focus = ::GetFocus();
  bool focus_on_old_page = active_ >= 0 && focus && ::IsChild(Page(active_)->Handle(), focus);
  active_ = index;
  ::SendMessageA(Handle(), TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
  Page(index)->SetVisible(true);
  for (int i = 0; i < PageCount(); ++i)
    if (i != index) Page(i)->SetVisible(false);
  // The focus would stay on a hidden control: it moves to the new page's
  // first control instead.
  if (focus_on_old_page || (focus && !::IsWindowVisible(focus))) {
    if (HWND first = ::GetNextDlgTabItem(Page(index)->Handle(), nullptr, FALSE)) ::SetFocus(first);
  }
}

LRESULT TPageControl::Notify(const NMHDR& header) {
  if (header.code == TCN_SELCHANGING) {
    bool allow = true;
    if (OnChanging) OnChanging(allow);
    // Returning TRUE to TCN_SELCHANGING keeps the current tab selected.
    return allow ? FALSE : TRUE;
  }
  if (header.code == TCN_SELCHANGE) {
    int index = static_cast<int>(::SendMessageA(Handle(), TCM_GETCURSEL, 0, 0));
    // Clearing active_ keeps the call from returning early. It also means the focus moves only if
    // it ends up on a hidden window.
    active_ = -1;
    SetActivePageIndex(index);
  }
  return 0;
}

void TPageControl::Resized() {
  PlacePages();
}

void TPageControl::PlacePages() {
  // TCM_ADJUSTRECT with FALSE shrinks the client rectangle to the area the tab buttons leave free,
  // and every sheet gets that same area.
  RECT area;
  ::GetClientRect(Handle(), &area);
  ::SendMessageA(Handle(), TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
  for (TTabSheet* page : pages_)
    page->SetBounds({area.left, area.top, area.right - area.left, area.bottom - area.top});
}
