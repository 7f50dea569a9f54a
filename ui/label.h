#pragma once
// A text label: a static control, so assistive tools read its caption.
#include <functional>

#include "ui/control.h"

enum class TAlignment { taLeftJustify, taCenter, taRightJustify };

struct TLabelStyle {
  TAlignment alignment = TAlignment::taLeftJustify;
  // Paths: no "&" mnemonics and, when too long, drawn with "..." in place of
  // middle folders while the caption keeps the whole text.
  bool path = false;
};

class TLabel : public TControl {
 public:
  TLabel(TControl* parent, std::string name, TBounds bounds, const std::string& caption,
         TLabelStyle style = {});

  std::function<void()> OnClick;

 protected:
  void CommandNotify(WORD code) override;
  LRESULT WndProc(UINT message, WPARAM wparam, LPARAM lparam) override;
};
