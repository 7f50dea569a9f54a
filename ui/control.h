#pragma once
// The base of every window of the layer. Each control is a real Win32 window:
// standard controls (static, button, edit, list and combo boxes, tab control)
// are created from their system classes and subclassed, the layer's own
// painted controls use one registered class; both reach the same window
// procedure, which binds the window to its object (at WM_NCCREATE for the
// layer's class, right after creation for system classes) and turns the
// notifications a parent receives back into calls on the child's object.
#include <windows.h>

#include <string>

#include "platform/windows/gdi_object.h"
#include "ui/color.h"
#include "ui/component.h"
#include "ui/font.h"

class TForm;

struct TBounds {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

enum class TAlign { alNone, alTop, alBottom, alClient };

class TControl : public TComponent {
 public:
  virtual ~TControl();

  HWND Handle() const noexcept { return handle_; }
  const std::string& Name() const noexcept { return name_; }
  TControl* Parent() const noexcept { return parent_; }
  // The form the control lies on (the form itself for a form).
  TForm* OwnerForm() const noexcept;

  int Tag = 0;

  std::string Caption() const;
  void SetCaption(const std::string& text);

  TBounds Bounds() const;
  void SetBounds(const TBounds& bounds);
  int Width() const { return Bounds().width; }
  int Height() const { return Bounds().height; }
  void SetHeight(int height);
  void SetTop(int top);

  bool Visible() const;
  void SetVisible(bool visible);
  // Visible and every parent visible, as the user sees it.
  bool Showing() const;
  bool Enabled() const;
  void SetEnabled(bool enabled);
  void SetFocus();
  bool Focused() const;

  const TFont& Font() const noexcept { return font_; }
  void SetFont(const TFont& font);
  TColor Color() const;
  void SetColor(TColor color);

  TAlign Align() const noexcept { return align_; }
  void SetAlign(TAlign align);

  void Invalidate();
  // Paints at once, without waiting for the message loop.
  void Repaint();

  // The object bound to a window of this layer, or null.
  static TControl* FromHandle(HWND window) noexcept;

 protected:
  // Controls take their parent's font and, unless given one, its colour.
  TControl(TControl* parent, std::string name);

  struct WindowArgs {
    const char* class_name = nullptr;  // null: the layer's own painted class
    DWORD style = 0;
    DWORD ex_style = 0;
    std::string caption;
    TBounds bounds;
    HWND owner = nullptr;  // top-level windows only
  };
  void CreateWindowHandle(const WindowArgs& args);

  // The object's message handling; falls through to the system behaviour.
  virtual LRESULT WndProc(UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT DefaultHandler(UINT message, WPARAM wparam, LPARAM lparam);

  // Notifications the parent received for this control.
  virtual void CommandNotify(WORD /*code*/) {}
  virtual LRESULT Notify(const NMHDR& /*header*/) { return 0; }
  virtual void DrawItem(const DRAWITEMSTRUCT& /*item*/) {}
  // Colours of a system control; null keeps the system's.
  virtual HBRUSH CtlColor(HDC dc);
  // Drawing of the layer's own class; the default fills with Color().
  virtual void Paint(HDC dc, const RECT& client);
  virtual void Resized() {}
  virtual void FontChanged() {}

  // Brush of Color(), kept until the colour changes.
  HBRUSH BackgroundBrush();
  HFONT FontHandle() const noexcept { return font_handle_.get(); }
  bool OwnClass() const noexcept { return own_class_; }

 private:
  static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  void Bind(HWND window);
  void AlignChildren();
  bool ReflectToChild(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result);

  TControl* parent_ = nullptr;
  std::string name_;
  HWND handle_ = nullptr;
  WNDPROC system_procedure_ = nullptr;  // the system class's procedure, subclassed
  bool own_class_ = false;
  TFont font_;
  hv::win32::ScopedFont font_handle_;
  TColor color_ = clNone;
  hv::win32::ScopedBrush brush_;
  TColor brush_color_ = clNone;
  TAlign align_ = TAlign::alNone;
};
