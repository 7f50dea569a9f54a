#pragma once
// Single-line edits and multi-line memos: system edit controls whose window
// text is their content.
#include <string>

#include "ui/control.h"

class TEdit : public TControl {
 public:
  TEdit(TControl* parent, std::string name, TBounds bounds, const std::string& text);
  std::string Text() const { return Caption(); }
  void SetText(const std::string& text) { SetCaption(text); }
};

struct TMemoStyle {
  bool border = true;
  bool word_wrap = true;
  bool read_only = false;
  bool centered = false;
  bool tab_stop = true;
};

class TMemo : public TControl {
 public:
  TMemo(TControl* parent, std::string name, TBounds bounds, const std::string& text,
        TMemoStyle style = {});

  std::string Text() const { return Caption(); }
  void SetText(const std::string& text) { SetCaption(text); }
  // Appends a line at the end.
  void AddLine(const std::string& line);
  // Lines as the memo displays them: a wrapped text line counts once per
  // displayed line, and an empty last line does not count.
  int DisplayedLineCount() const;
};
