#pragma once
// TListViewItems: the owner-drawn report lists of the Call Stack and
// Modules pages. Rows are the dialog's list rows; a heading's sign or a
// double click collapses or expands its group, a double click on an entry
// with a line number tells a listening development tool about it.
#include <windows.h>

#include <commctrl.h>

#include <string>
#include <vector>

#include "crashreport/dialog/stack_list_rows.h"
#include "crashreport/dialog/win32/dialog_fonts.h"

namespace hv {

struct ListColumn {
  std::string Title;
  int Width = 0;
  bool RightAligned = false;
};

class TListViewItems {
 public:
  TListViewItems(HWND list, const DialogFonts& fonts, std::vector<ListColumn> columns,
                 ListRows rows);
  TListViewItems(const TListViewItems&) = delete;
  TListViewItems& operator=(const TListViewItems&) = delete;
  ~TListViewItems();

  // Row height for WM_MEASUREITEM: the list font's height, room for an icon.
  static int RowHeight(const DialogFonts& fonts);

  void Draw(const DRAWITEMSTRUCT& item);
  // WM_NOTIFY from the list; true when handled.
  bool Notify(const NMHDR& header);
  std::vector<int> ColumnWidths() const;

 private:
  void Fill(std::size_t keep_row);
  void Toggle(std::size_t row);
  // The row of the focused item when it is a heading; null otherwise.
  const ListRow* FocusedHeading() const;
  static LRESULT CALLBACK KeysProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                                        UINT_PTR id, DWORD_PTR self);
  int IndentPixels(const ListRow& row) const { return row.Indent * indent_step_; }
  const ListRow* RowAt(int item) const;

  HWND list_;
  const DialogFonts& fonts_;
  std::vector<ListColumn> columns_;
  ListRows rows_;
  win32::ScopedImageList icons_;
  win32::ScopedImageList signs_;
  int indent_step_ = 14;
  std::string indent_blanks_;
};

}  // namespace hv
