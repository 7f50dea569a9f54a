#pragma once
// A folder list in the style of a file dialog: the drive's root, each folder
// down to the current one (open), then the current folder's sub-folders.
// A double-click or Enter on an entry makes it the current folder; the
// current folder is reported to the bound label in full.
#include <functional>
#include <string>
#include <vector>

#include "ui/owner_draw_list_box.h"

class TLabel;

class TDirectoryListBox : public TOwnerDrawListBox {
 public:
  TDirectoryListBox(TControl* parent, std::string name, TBounds bounds);

  const std::string& Directory() const noexcept { return directory_; }
  // Makes folder the current one (a drive as "D:" means that drive's current
  // folder); a folder that does not exist leaves everything as it is.
  void SetDirectory(const std::string& folder);
  void SetDirLabel(TLabel* label);
  void SelectItem(int index);
  int ItemCount() const { return static_cast<int>(entries_.size()); }
  // Makes the entry at index the current folder.
  void OpenItem(int index);

  // The current folder changed.
  std::function<void()> OnChange;
  // The selection moved by a click or a key.
  std::function<void()> OnClick;
  // For the bound drive chooser: the current folder is on another drive.
  std::function<void(char drive)> OnDriveShown;

 protected:
  void CommandNotify(WORD code) override;
  void DrawItem(const DRAWITEMSTRUCT& item) override;
  LRESULT WndProc(UINT message, WPARAM wparam, LPARAM lparam) override;
  void FontChanged() override;

 private:
  struct Entry {
    std::string path;
    std::string text;
    int level;
    bool open;  // the current folder or one of its parents
  };
  void Fill();

  std::string directory_;
  std::vector<Entry> entries_;
  TLabel* label_ = nullptr;
};
