#pragma once
// Containers: a panel (a window of the layer whose window text is its
// caption, drawn centred) and a group box (the system's group box holding
// its controls). Both let Tab move through their controls.
#include <functional>

#include "ui/control.h"

enum class TBevelCut { bvNone, bvRaised, bvLowered };

class TPanel : public TControl {
 public:
  TPanel(TControl* parent, std::string name, TBounds bounds, const std::string& caption = {},
         TBevelCut bevel = TBevelCut::bvNone);

  // Lets the panel's controls take the keyboard focus with Tab (off for a
  // panel that only shows something).
  void SetTabContainer(bool container);

 protected:
  void Paint(HDC dc, const RECT& client) override;
  LRESULT WndProc(UINT message, WPARAM wparam, LPARAM lparam) override;

 private:
  TBevelCut bevel_;
};

class TGroupBox : public TControl {
 public:
  TGroupBox(TControl* parent, std::string name, TBounds bounds, const std::string& caption);

 protected:
  LRESULT WndProc(UINT message, WPARAM wparam, LPARAM lparam) override;
};

// A painted area: the owner draws it in OnPaint.
class TPaintBox : public TControl {
 public:
  TPaintBox(TControl* parent, std::string name, TBounds bounds);
  std::function<void(HDC, const RECT&)> OnPaint;

 protected:
  void Paint(HDC dc, const RECT& client) override;
};

enum class TBevelShape { bsTopLine, bsFrame };

// An etched line or frame that separates groups of controls.
class TBevel : public TControl {
 public:
  TBevel(TControl* parent, std::string name, TBounds bounds,
         TBevelShape shape = TBevelShape::bsTopLine);

 protected:
  void Paint(HDC dc, const RECT& client) override;

 private:
  TBevelShape shape_;
};

// An icon of the given size, drawn centred.
class TImage : public TControl {
 public:
  TImage(TControl* parent, std::string name, TBounds bounds, HICON icon);

 protected:
  void Paint(HDC dc, const RECT& client) override;

 private:
  HICON icon_;  // owned by the caller
};
