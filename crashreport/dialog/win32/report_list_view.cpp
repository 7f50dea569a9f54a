/*
 * Keeps a list-view control in step with a vector of dialog rows. Fill rebuilds the control's
 * items from the rows that are visible now and stores each row's index in the item's lParam; RowAt
 * maps an item back to its row through that index. Toggling a heading flips its Expanded flag and
 * refills, keeping that row focused. Draw paints each item from the same rows, with the
 * indentation measured once in blanks of the list font. A window subclass, installed in the
 * constructor and removed in the destructor, lets Enter and Space toggle a focused heading, and a
 * double click on an entry with a line number is written to a mailslot.
 */
#include "crashreport/dialog/win32/report_list_view.h"

#include <algorithm>

#include "platform/windows/scoped_handle.h"

namespace hv {
namespace {

// Colours of the owner-drawn rows: the selection fill, the focus frame with and without the list
// having keyboard focus, the heading underline, the heading text for the first item, for running
// and for calling headings, and the entry separator line.
constexpr COLORREF kSelectedFill = RGB(204, 218, 241);
constexpr COLORREF kFocusFrameActive = RGB(49, 106, 197);
constexpr COLORREF kFocusFrame = RGB(152, 181, 226);
constexpr COLORREF kHeadingLine = RGB(123, 164, 224);
constexpr COLORREF kFirstHeadingText = RGB(128, 0, 0);
constexpr COLORREF kRunningHeadingText = RGB(0, 0, 128);
constexpr COLORREF kCallingHeadingText = RGB(96, 96, 96);
constexpr COLORREF kEntryLine = RGB(206, 202, 194);
constexpr int kMinimumIndent = 14;
// Subclass id for KeysProcedure; the destructor removes the subclass by this same id and
// procedure.
constexpr UINT_PTR kKeysSubclass = 1;

bool IsHeadingKey(WPARAM key) {
  return key == VK_RETURN || key == VK_SPACE;
}

// Positions in icons_, in the order the constructor loads its images; -1 means no icon, and Draw
// then skips the image.
int IconIndex(ListIcon icon) {
  switch (icon) {
    case ListIcon::kDll: return 0;
    case ListIcon::kBpl: return 1;
    case ListIcon::kVcl: return 2;
    case ListIcon::kPas: return 3;
    default: return -1;
  }
}

// Opens the mailslot only if it already exists and sends the whole message in one write; the
// handle closes when slot leaves scope.
void SendToMailslot(const std::string& message) {
  win32::ScopedFileHandle slot(::CreateFileA(kMailslotName, GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  // Nobody listening is the usual case.
  if (!slot) return;
  DWORD written = 0;
  ::WriteFile(slot.get(), message.data(), static_cast<DWORD>(message.size()), &written, nullptr);
}

}  // namespace

// Measures "Ag" in the bold list font to cover ascenders and descenders, adds 4 pixels and never
// goes under 18, which leaves a pixel above and below a centred 16-pixel icon. For example,
// 13-pixel text gives 18 and 16-pixel text gives 20.
int TListViewItems::RowHeight(const DialogFonts& fonts) {
  const SIZE text = TextSize(fonts.ListBold(), "Ag");
  return std::max<int>(18, text.cy + 4);
}

TListViewItems::TListViewItems(HWND list, const DialogFonts& fonts, std::vector<ListColumn> columns,
                               ListRows rows)
    : list_(list), fonts_(fonts), columns_(std::move(columns)), rows_(std::move(rows)) {
  // Icons are 16 pixels and signs 13; their load orders match IconIndex and Draw's choice of
  // Expanded ? 1 : 0.
  icons_ = LoadImageList(16, {"CL_DLL", "CL_BPL", "CL_VCL", "CL_PAS"});
  signs_ = LoadImageList(13, {"CL_PLUS", "CL_MINUS"});
  // The indentation step: the shortest run of blanks at least 14 pixels
  // wide, so that prefixed cells line up with indented icons.
  for (int count = 1; count <= 32; ++count) {
    // If no count up to 32 reaches 14 pixels, the loop ends with 32 blanks and their measured
    // width.
    indent_blanks_.assign(static_cast<std::size_t>(count), ' ');
    indent_step_ = TextSize(fonts.List(), indent_blanks_).cx;
    if (indent_step_ >= kMinimumIndent) break;
  }
  ::SendMessageA(list_, WM_SETFONT, reinterpret_cast<WPARAM>(fonts.List()), FALSE);
  ListView_SetExtendedListViewStyle(list_, LVS_EX_FULLROWSELECT);
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    LVCOLUMNA column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_SUBITEM;
    // Only columns after the first can be right-aligned, matching how Draw formats cell text.
    column.fmt = columns_[i].RightAligned && i > 0 ? LVCFMT_RIGHT : LVCFMT_LEFT;
    column.cx = columns_[i].Width;
    column.pszText = const_cast<char*>(columns_[i].Title.c_str());
    column.iSubItem = static_cast<int>(i);
    ::SendMessageA(list_, LVM_INSERTCOLUMNA, i, reinterpret_cast<LPARAM>(&column));
  }
  // Row 0 starts focused and selected when it is among the visible rows. The subclass goes on
  // afterwards with this as its reference data.
  Fill(0);
  ::SetWindowSubclass(list_, &KeysProcedure, kKeysSubclass, reinterpret_cast<DWORD_PTR>(this));
}

// Removing the subclass here keeps the list from calling KeysProcedure with a pointer to a
// destroyed object.
TListViewItems::~TListViewItems() {
  ::RemoveWindowSubclass(list_, &KeysProcedure, kKeysSubclass);
}

const ListRow* TListViewItems::FocusedHeading() const {
  // Starting from -1 searches the whole list; the result is -1 when no item has focus.
  const int item = static_cast<int>(ListView_GetNextItem(list_, -1, LVNI_FOCUSED));
  const ListRow* row = item >= 0 ? RowAt(item) : nullptr;
  return row != nullptr && row->RowKind == ListRow::Kind::kHeading ? row : nullptr;
}

// Enter and Space on a heading toggle it, as a click on its sign does; on
// other rows they stay the list's and the dialog's (Enter is OK there). The
// dialog takes Enter for its default button before the list sees it unless
// the list asks for the key, and the character the key makes afterwards
// would start the list's search by typed text.
LRESULT CALLBACK TListViewItems::KeysProcedure(HWND window, UINT message, WPARAM wparam,
                                               LPARAM lparam, UINT_PTR, DWORD_PTR self) {
  auto& items = *reinterpret_cast<TListViewItems*>(self);
  switch (message) {
    case WM_GETDLGCODE: {
      // Starts from what the list itself asks for and adds DLGC_WANTMESSAGE only for a key-down of
      // Enter or Space while a heading has focus; a null lparam adds nothing.
      const LRESULT code = ::DefSubclassProc(window, message, wparam, lparam);
      const auto* key = reinterpret_cast<const MSG*>(lparam);
      const bool heading_key = key != nullptr && key->message == WM_KEYDOWN &&
                               IsHeadingKey(key->wParam) && items.FocusedHeading() != nullptr;
      return heading_key ? code | DLGC_WANTMESSAGE : code;
    }
    case WM_KEYDOWN:
      if (const ListRow* heading = items.FocusedHeading();
          heading != nullptr && IsHeadingKey(wparam)) {
        // FocusedHeading returns a pointer into rows_, so its offset from rows_.data() is the row
        // index that Toggle needs.
        items.Toggle(static_cast<std::size_t>(heading - items.rows_.data()));
        return 0;
      }
      break;
    case WM_CHAR:
      if ((wparam == '\r' || wparam == ' ') && items.FocusedHeading() != nullptr) return 0;
      break;
    default: break;
  }
  return ::DefSubclassProc(window, message, wparam, lparam);
}

// Reads back the row index that Fill stored in the item's lParam. A failed query, such as for item
// -1, or an index past rows_ gives null.
const ListRow* TListViewItems::RowAt(int item) const {
  LVITEMA query{};
  query.mask = LVIF_PARAM;
  query.iItem = item;
  if (!::SendMessageA(list_, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&query))) return nullptr;
  const auto index = static_cast<std::size_t>(query.lParam);
  return index < rows_.size() ? &rows_[index] : nullptr;
}

// Redraw is off while all items are deleted and reinserted in VisibleRows order, then on again
// with a full invalidate. keep_row is a row index, not an item number: the item it lands on gets
// focus and selection and is scrolled into view, and if that row is now hidden nothing is focused.
void TListViewItems::Fill(std::size_t keep_row) {
  ::SendMessageA(list_, WM_SETREDRAW, FALSE, 0);
  ::SendMessageA(list_, LVM_DELETEALLITEMS, 0, 0);
  int item = 0;
  int kept = -1;
  for (std::size_t index : VisibleRows(rows_)) {
    const ListRow& row = rows_[index];
    std::string first = row.Cells.empty() ? std::string() : row.Cells[0];
    // Only one indent step of blanks is added, whatever the size of Indent; Draw shows the same
    // prefix.
    if (row.RowKind == ListRow::Kind::kEntry && row.Indent > 0) first = indent_blanks_ + first;
    LVITEMA entry{};
    entry.mask = LVIF_TEXT | LVIF_PARAM;
    entry.iItem = item;
    entry.pszText = const_cast<char*>(first.c_str());
    entry.lParam = static_cast<LPARAM>(index);
    const int inserted = static_cast<int>(
        ::SendMessageA(list_, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&entry)));
    // Sub-item texts are set only when the insert returned a valid item.
    for (std::size_t cell = 1; inserted >= 0 && cell < row.Cells.size(); ++cell) {
      LVITEMA sub{};
      sub.iSubItem = static_cast<int>(cell);
      sub.pszText = const_cast<char*>(row.Cells[cell].c_str());
      ::SendMessageA(list_, LVM_SETITEMTEXTA, inserted, reinterpret_cast<LPARAM>(&sub));
    }
    if (index == keep_row) kept = item;
    ++item;
  }
  if (kept >= 0) {
    ListView_SetItemState(list_, kept, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
    ListView_EnsureVisible(list_, kept, FALSE);
  }
  ::SendMessageA(list_, WM_SETREDRAW, TRUE, 0);
  ::InvalidateRect(list_, nullptr, TRUE);
}

// Refilling with the toggled row kept leaves the focus on the heading, so Enter or Space can
// toggle it again.
void TListViewItems::Toggle(std::size_t row) {
  rows_[row].Expanded = !rows_[row].Expanded;
  Fill(row);
}

bool TListViewItems::Notify(const NMHDR& header) {
  // Only single and double clicks are handled; anything else returns false and is left to the
  // dialog.
  if (header.code != NM_CLICK && header.code != NM_DBLCLK) return false;
  const auto& activate = reinterpret_cast<const NMITEMACTIVATE&>(header);
  // Under some list versions the click's item is not filled in: ask again.
  LVHITTESTINFO hit{};
  hit.pt = activate.ptAction;
  const int item = static_cast<int>(
      ::SendMessageA(list_, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
  const ListRow* row = RowAt(item);
  if (row == nullptr) return false;
  const std::size_t index = static_cast<std::size_t>(row - rows_.data());
  if (row->RowKind == ListRow::Kind::kHeading) {
    RECT bounds{};
    ListView_GetItemRect(list_, item, &bounds, LVIR_BOUNDS);
    // A double click anywhere on a heading toggles it. A single click toggles it only when it hits
    // the sign, tested in item-relative coordinates with the row's indent.
    if (header.code == NM_DBLCLK ||
        HitsSign(hit.pt.x - bounds.left, hit.pt.y - bounds.top, IndentPixels(*row))) {
      Toggle(index);
    }
    // Clicks on headings count as handled even when nothing toggled.
    return true;
  }
  // Entries without an entry record or without a line number send nothing.
  if (header.code == NM_DBLCLK && row->Entry != nullptr && row->Entry->Line != 0) {
    SendToMailslot(MailslotMessage(*row->Entry));
  }
  return true;
}

// The widths are read from the control, so widths the user dragged are the ones that come back.
std::vector<int> TListViewItems::ColumnWidths() const {
  std::vector<int> widths;
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    widths.push_back(static_cast<int>(::SendMessageA(list_, LVM_GETCOLUMNWIDTH, i, 0)));
  }
  return widths;
}

void TListViewItems::Draw(const DRAWITEMSTRUCT& item) {
  const ListRow* row = RowAt(static_cast<int>(item.itemID));
  if (row == nullptr) return;
  HDC dc = item.hDC;
  const RECT& bounds = item.rcItem;
  const int indent = IndentPixels(*row);
  const bool selected = (item.itemState & ODS_SELECTED) != 0;
  // The whole row is first painted white, then the part right of indent + 2 gets the selection
  // fill, so the indent gap stays white.
  FillColour(dc, bounds, RGB(255, 255, 255));
  RECT area{bounds.left + indent + 2, bounds.top, bounds.right, bounds.bottom};
  FillColour(dc, area, selected ? kSelectedFill : RGB(255, 255, 255));
  ::SetBkMode(dc, TRANSPARENT);

  if (row->RowKind == ListRow::Kind::kHeading) {
    RECT line{area.left, bounds.bottom - 2, bounds.right, bounds.bottom};
    FillColour(dc, line, kHeadingLine);
    ::ImageList_Draw(signs_.get(), row->Expanded ? 1 : 0, dc, bounds.left + indent + 1,
                     bounds.top + 1, ILD_TRANSPARENT);
    // Heading text starts 15 pixels past the indent to clear the 13-pixel sign, and stops 2 pixels
    // above the underline.
    RECT text{bounds.left + indent + 15, bounds.top, bounds.right - 2, bounds.bottom - 2};
    // itemID 0 is the first item in the list as now filled, whichever row it shows.
    const COLORREF colour = item.itemID == 0 ? kFirstHeadingText
                            : row->Calling   ? kCallingHeadingText
                                             : kRunningHeadingText;
    ::SetTextColor(dc, colour);
    win32::SelectedObject font(dc, fonts_.ListBold());
    ::DrawTextA(dc, row->Cells[0].c_str(), -1, &text,
                DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
  } else if (row->RowKind == ListRow::Kind::kEntry) {
    const int icon = IconIndex(row->Icon);
    if (icon >= 0) {
      // Centres the 16-pixel icon: in an 18-pixel row, top is bounds.top + 1.
      const int top = bounds.top + (bounds.bottom - bounds.top - 16) / 2;
      ::ImageList_Draw(icons_.get(), icon, dc, bounds.left + indent + 2, top, ILD_TRANSPARENT);
    }
    ::SetTextColor(dc, RGB(0, 0, 0));
    win32::SelectedObject font(dc, fonts_.List());
    int left = bounds.left;
    for (std::size_t cell = 0; cell < columns_.size() && cell < row->Cells.size(); ++cell) {
      // Widths are read live from the control, so cells follow the user's column resizing.
      const int width = static_cast<int>(::SendMessageA(list_, LVM_GETCOLUMNWIDTH, cell, 0));
      const bool first = cell == 0;
      // Other cells get 6 pixels of padding each side: a 100-pixel column starting at 150 draws
      // from 156 to 244. The first cell starts at 20, past an unindented icon; for Indent 1 the
      // blank prefix moves it on by one step, as the icon moves.
      RECT text{left + (first ? 20 : 6), bounds.top, left + width - (first ? 2 : 6),
                bounds.bottom - 1};
      const std::string shown =
          first && row->Indent > 0 ? indent_blanks_ + row->Cells[0] : row->Cells[cell];
      UINT format = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX;
      format |= columns_[cell].RightAligned && !first ? DT_RIGHT : DT_LEFT;
      // Columns too narrow for their padding are skipped.
      if (text.right > text.left) ::DrawTextA(dc, shown.c_str(), -1, &text, format);
      left += width;
    }
    RECT line{area.left, bounds.bottom - 1, bounds.right, bounds.bottom};
    FillColour(dc, line, kEntryLine);
  }
  if ((item.itemState & ODS_FOCUS) != 0) {
    // The darker frame shows only when the row is selected and the list itself has keyboard focus.
    FrameColour(dc, area, selected && ::GetFocus() == list_ ? kFocusFrameActive : kFocusFrame);
  }
}

}  // namespace hv
