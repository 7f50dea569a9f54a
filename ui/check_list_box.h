#pragma once
// A list box whose items carry a tick. The tick of each item is the item's
// data (1 ticked, 0 not), so other programs can read it with LB_GETITEMDATA.
#include <string>

#include "ui/owner_draw_list_box.h"

class TCheckListBox : public TOwnerDrawListBox {
 public:
  TCheckListBox(TControl* parent, std::string name, TBounds bounds);

  void AddItem(const std::string& text);
  int Count() const;
  bool Checked(int index) const;
  void SetChecked(int index, bool checked);

 protected:
  void DrawItem(const DRAWITEMSTRUCT& item) override;
  LRESULT WndProc(UINT message, WPARAM wparam, LPARAM lparam) override;
  void FontChanged() override;

 private:
  // Greyed when the list or any of its containers is disabled.
  bool ShownEnabled() const;
  void Toggle(int index);
};
