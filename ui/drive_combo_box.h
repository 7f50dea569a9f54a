#pragma once
// The drives of the machine in a drop-down list; choosing one moves the bound
// folder list to that drive's current folder.
#include <string>
#include <vector>

#include "ui/control.h"

class TDirectoryListBox;

class TDriveComboBox : public TControl {
 public:
  TDriveComboBox(TControl* parent, std::string name, TBounds bounds);

  void SetDirList(TDirectoryListBox* list);
  char Drive() const noexcept { return drive_; }
  void SetDrive(char drive);

 protected:
  void CommandNotify(WORD code) override;

 private:
  void ShowDrive(char drive);

  std::vector<char> drives_;
  char drive_ = 0;
  TDirectoryListBox* list_ = nullptr;
};
