/*
 * Shows a folder tree in an owner-drawn list box: Fill rebuilds entries_ as the drive root, each
 * folder on the path and the current folder's sub-folders, then adds one list item per entry and
 * selects the current folder. DrawItem and OpenItem look entries up by list index, so entries_ and
 * the list items must stay in the same order. SetDirectory is the only way the folder changes: it
 * resolves the path, ignores anything that is not a folder, refills, then updates the label and
 * raises OnDriveShown and OnChange. Double-click, and Enter taken in WndProc, both reach OpenItem.
 */
#include "ui/directory_list_box.h"

#include <algorithm>

#include "base/ansi_string.h"
#include "platform/windows/scoped_handle.h"
#include "ui/glyphs.h"
#include "ui/label.h"

namespace {

// Pixels of indent per entry level.
constexpr int kIndent = 10;
constexpr int kIconSize = 16;

// Gives the names of the sub-folders directly under folder, case-insensitively sorted; a folder
// that cannot be searched gives an empty list.
std::vector<std::string> SubFolders(const std::string& folder) {
  std::vector<std::string> names;
  // "C:\" becomes "C:\*" and "C:\Data" becomes "C:\Data\*", so the separator is never doubled.
  std::string pattern = folder + (hv::EndsWith(folder, "\\") ? "*" : "\\*");
  WIN32_FIND_DATAA found;
  const hv::win32::ScopedFindHandle search(::FindFirstFileA(pattern.c_str(), &found));
  if (!search) return names;
  do {
    std::string name = found.cFileName;
    // Files and the "." and ".." entries are skipped.
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && name != "." && name != "..")
      names.push_back(name);
  } while (::FindNextFileA(search.get(), &found));
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return hv::LowerCase(a) < hv::LowerCase(b);
  });
  return names;
}

// GetFullPathNameA resolves relative paths and a bare "D:" against the current folder; failure or
// a result that does not fit gives an empty string.
std::string FullPath(const std::string& path) {
  char buffer[MAX_PATH * 4];
  DWORD length = ::GetFullPathNameA(path.c_str(), sizeof buffer, buffer, nullptr);
  if (length == 0 || length >= sizeof buffer) return {};
  std::string full(buffer, length);
  // Removes a trailing backslash except on a root: "C:\Data\" becomes "C:\Data", while "C:\" is
  // three characters long and is kept.
  if (full.size() > 3 && full.back() == '\\') full.pop_back();
  return full;
}

}  // namespace

TDirectoryListBox::TDirectoryListBox(TControl* parent, std::string name, TBounds bounds)
    : TOwnerDrawListBox(parent, std::move(name), bounds) {
  // An override cannot be reached while the base class is still being constructed, so the item
  // height is applied here.
  FontChanged();
  char current[MAX_PATH * 4];
  DWORD length = ::GetCurrentDirectoryA(sizeof current, current);
  // A current directory that cannot be read, or is too long, leaves the list empty.
  if (length > 0 && length < sizeof current) SetDirectory(current);
}

void TDirectoryListBox::FontChanged() {
  // Items are always 17 pixels high, the 16-pixel glyph plus one, whatever the font.
  if (Handle()) ::SendMessageA(Handle(), LB_SETITEMHEIGHT, 0, kIconSize + 1);
}

void TDirectoryListBox::SetDirLabel(TLabel* label) {
  label_ = label;
  if (label_) label_->SetCaption(directory_);
}

void TDirectoryListBox::SetDirectory(const std::string& folder) {
  std::string full = FullPath(folder);
  DWORD attributes = full.empty() ? INVALID_FILE_ATTRIBUTES : ::GetFileAttributesA(full.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return;
  // Only the first two characters are compared, ignoring case: "c:\a" and "C:\b" are the same
  // drive; the first call, with directory_ empty, counts as a change.
  bool drive_changed = directory_.empty() ||
                       hv::UpperCase(directory_.substr(0, 2)) != hv::UpperCase(full.substr(0, 2));
  directory_ = full;
  Fill();
  if (label_) label_->SetCaption(directory_);
  // Only paths with a drive letter are reported, so a path such as "\\server\share" raises no
  // drive change.
  if (drive_changed && OnDriveShown && full.size() >= 2 && full[1] == ':') OnDriveShown(full[0]);
  if (OnChange) OnChange();
}

void TDirectoryListBox::Fill() {
  entries_.clear();
  // "C:\" then each folder of the path, as the user reads it.
  std::string root = directory_.substr(0, directory_.find('\\') + 1);
  if (root.empty()) root = directory_;
  entries_.push_back({root, hv::LowerCase(root), 0, true});
  std::string path = root;
  int level = 1;
  size_t start = root.size();
  while (start < directory_.size()) {
    size_t end = directory_.find('\\', start);
    if (end == std::string::npos) end = directory_.size();
    std::string part = directory_.substr(start, end - start);
    path += (hv::EndsWith(path, "\\") ? "" : "\\") + part;
    // For "C:\Data\Logs": "Data" at level 1 with path "C:\Data", then "Logs" at level 2; level
    // ends at 3, so the sub-folders sit one level deeper.
    entries_.push_back({path, part, level++, true});
    start = end + 1;
  }
  // The last path entry is the current folder: index 2 in the example above, index 0 when the
  // current folder is a root.
  int current_index = static_cast<int>(entries_.size()) - 1;
  for (const std::string& sub : SubFolders(directory_))
    entries_.push_back(
        {directory_ + (hv::EndsWith(directory_, "\\") ? "" : "\\") + sub, sub, level, false});

  ::SendMessageA(Handle(), WM_SETREDRAW, FALSE, 0);
  ::SendMessageA(Handle(), LB_RESETCONTENT, 0, 0);
  // Redrawing is switched off while the items are replaced, then the whole list is repainted once.
  for (const Entry& entry : entries_)
    ::SendMessageA(Handle(), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.text.c_str()));
  ::SendMessageA(Handle(), LB_SETCURSEL, static_cast<WPARAM>(current_index), 0);
  ::SendMessageA(Handle(), WM_SETREDRAW, TRUE, 0);
  Invalidate();
}

void TDirectoryListBox::SelectItem(int index) {
  ::SendMessageA(Handle(), LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void TDirectoryListBox::OpenItem(int index) {
  // LB_GETCURSEL gives -1 when nothing is selected, which this range check ignores.
  if (index >= 0 && index < ItemCount()) SetDirectory(entries_[static_cast<size_t>(index)].path);
}

void TDirectoryListBox::CommandNotify(WORD code) {
  if (code == LBN_DBLCLK) {
    OpenItem(static_cast<int>(::SendMessageA(Handle(), LB_GETCURSEL, 0, 0)));
  } else if (code == LBN_SELCHANGE && OnClick) {
    OnClick();
  }
}

LRESULT TDirectoryListBox::WndProc(UINT message, WPARAM wparam, LPARAM lparam) {
  // Enter opens the selected folder instead of reaching the form's default
  // button.
  if (message == WM_GETDLGCODE && lparam) {
    // lparam is the message the dialog manager is processing; adding DLGC_WANTMESSAGE makes it
    // deliver that Enter to this list as WM_KEYDOWN, which is handled below.
    const auto* key = reinterpret_cast<const MSG*>(lparam);
    if (key->message == WM_KEYDOWN && key->wParam == VK_RETURN)
      return TControl::WndProc(message, wparam, lparam) | DLGC_WANTMESSAGE;
  }
  if (message == WM_KEYDOWN && wparam == VK_RETURN) {
    OpenItem(static_cast<int>(::SendMessageA(Handle(), LB_GETCURSEL, 0, 0)));
    return 0;
  }
  return TControl::WndProc(message, wparam, lparam);
}

void TDirectoryListBox::DrawItem(const DRAWITEMSTRUCT& item) {
  // An empty list box draws its focus with itemID -1, which as an unsigned value exceeds any size
  // and returns here.
  if (item.itemID >= entries_.size()) return;
  const Entry& entry = entries_[item.itemID];
  HDC dc = item.hDC;
  bool selected = (item.itemState & ODS_SELECTED) != 0;
  ::FillRect(dc, &item.rcItem, BackgroundBrush());
  // Level 2 starts at left + 22; with 17-pixel items the 16-pixel glyph gets (17 - 16) / 2 = 0
  // pixels of top margin.
  int x = item.rcItem.left + 2 + entry.level * kIndent;
  int y = item.rcItem.top + (item.rcItem.bottom - item.rcItem.top - kIconSize) / 2;
  hv::ui::DrawFolderGlyph(dc, x, y, entry.open);
  RECT text_area{x + kIconSize + 3, item.rcItem.top, item.rcItem.right, item.rcItem.bottom};
  hv::win32::SelectedObject font(dc, FontHandle());
  SIZE extent;
  ::GetTextExtentPoint32A(dc, entry.text.c_str(), static_cast<int>(entry.text.size()), &extent);
  // The highlight covers only the text plus small margins, not the whole row, and the focus
  // rectangle uses the same area.
  RECT highlight{text_area.left - 1, text_area.top, text_area.left + extent.cx + 2,
                 text_area.bottom};
  if (selected) ::FillRect(dc, &highlight, ::GetSysColorBrush(COLOR_HIGHLIGHT));
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, ::GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  ::DrawTextA(dc, entry.text.c_str(), static_cast<int>(entry.text.size()), &text_area,
              DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  if (item.itemState & ODS_FOCUS) ::DrawFocusRect(dc, &highlight);
}
