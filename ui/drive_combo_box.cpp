/*
 * Lists the machine's drives in a drop-down and keeps it in step with a bound folder list both
 * ways. drives_ holds the letters in list order, so a list index maps directly to a drive. A
 * user's choice goes through CommandNotify to SetDrive, which moves the folder list; the list's
 * own drive changes come back through OnDriveShown to ShowDrive, which changes only the selection,
 * since CB_SETCURSEL sends no CBN_SELCHANGE, so nothing loops.
 */
#include "ui/drive_combo_box.h"

#include <cctype>

#include "ui/directory_list_box.h"

namespace {

// "c: [SYSTEM]" for a drive with a volume name; removable drives are not
// asked for theirs, which could wait for a medium.
std::string DriveText(char drive) {
  // The root queried is upper case ("C:\"), while the shown letter is lower case ("c:").
  std::string root = std::string(1, drive) + ":\\";
  std::string text =
      std::string(1, static_cast<char>(std::tolower(static_cast<unsigned char>(drive)))) + ":";
  UINT type = ::GetDriveTypeA(root.c_str());
  if (type == DRIVE_FIXED || type == DRIVE_RAMDISK) {
    char volume[MAX_PATH + 1] = {};
    if (::GetVolumeInformationA(root.c_str(), volume, sizeof volume, nullptr, nullptr, nullptr,
                                nullptr, 0) &&
        volume[0])
      text += std::string(" [") + volume + "]";
  }
  return text;
}

}  // namespace

TDriveComboBox::TDriveComboBox(TControl* parent, std::string name, TBounds bounds)
    : TControl(parent, std::move(name)) {
  SetColor(clWindow);
  CreateWindowHandle(
      {"COMBOBOX", WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0, {}, bounds});
  DWORD mask = ::GetLogicalDrives();
  // Bit i of the mask stands for drive 'A' + i: a mask of 12 sets bits 2 and 3, giving C and D.
  for (int i = 0; i < 26; ++i) {
    if (!(mask & (1u << i))) continue;
    char drive = static_cast<char>('A' + i);
    drives_.push_back(drive);
    std::string text = DriveText(drive);
    ::SendMessageA(Handle(), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }
  char current[MAX_PATH * 4];
  // Only a current folder starting with a drive letter picks a drive; otherwise nothing is
  // selected.
  if (::GetCurrentDirectoryA(sizeof current, current) >= 2 && current[1] == ':')
    ShowDrive(current[0]);
}

void TDriveComboBox::SetDirList(TDirectoryListBox* list) {
  list_ = list;
  if (list_) {
    list_->OnDriveShown = [this](char drive) { ShowDrive(drive); };
    // Selects the list's current drive straight away, from the first character of its folder.
    if (list_->Directory().size() >= 2) ShowDrive(list_->Directory()[0]);
  }
}

void TDriveComboBox::ShowDrive(char drive) {
  // Letters are stored upper case, so "c" must become "C" to match; a letter not in drives_ sets
  // drive_ but leaves the selection unchanged.
  drive = static_cast<char>(std::toupper(static_cast<unsigned char>(drive)));
  drive_ = drive;
  for (size_t i = 0; i < drives_.size(); ++i)
    if (drives_[i] == drive) ::SendMessageA(Handle(), CB_SETCURSEL, i, 0);
}

void TDriveComboBox::SetDrive(char drive) {
  ShowDrive(drive);
  // "D:" alone makes the folder list resolve that drive's current folder rather than its root.
  if (list_) list_->SetDirectory(std::string(1, drive_) + ":");
}

void TDriveComboBox::CommandNotify(WORD code) {
  if (code != CBN_SELCHANGE) return;
  auto index = ::SendMessageA(Handle(), CB_GETCURSEL, 0, 0);
  // CB_GETCURSEL gives -1 when nothing is selected, which this test rejects.
  if (index >= 0 && static_cast<size_t>(index) < drives_.size())
    SetDrive(drives_[static_cast<size_t>(index)]);
}
