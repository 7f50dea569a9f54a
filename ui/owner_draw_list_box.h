#pragma once
// A system list box whose items its subclass draws itself.
#include "ui/control.h"

class TOwnerDrawListBox : public TControl {
 protected:
  TOwnerDrawListBox(TControl* parent, std::string name, TBounds bounds);
};
