#pragma once
// A check box; its caption may wrap over several lines.
#include <functional>

#include "ui/control.h"

class TCheckBox : public TControl {
 public:
  TCheckBox(TControl* parent, std::string name, TBounds bounds, const std::string& caption);

  bool Checked() const;
  // Setting the state does not run OnClick; only the user's click does.
  void SetChecked(bool checked);
  std::function<void()> OnClick;

 protected:
  void CommandNotify(WORD code) override;
};
