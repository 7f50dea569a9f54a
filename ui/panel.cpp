/*
 * Containers and simple painted controls, built on the layer's own window class or on system
 * classes. TPanel and TBevel draw edges with DrawEdge in Paint, TPaintBox hands painting to its
 * owner, and TImage stretches an icon. TGroupBox wraps the system group box and changes how it
 * erases and answers hit tests so it can parent controls.
 */
#include "ui/panel.h"

TPanel::TPanel(TControl* parent, std::string name, TBounds bounds, const std::string& caption,
               TBevelCut bevel)
    : TControl(parent, std::move(name)), bevel_(bevel) {
  // WS_EX_CONTROLPARENT lets dialog-style Tab navigation step into the panel's controls;
  // SetTabContainer turns it on or off later.
  CreateWindowHandle({nullptr, WS_VISIBLE | WS_CLIPCHILDREN, WS_EX_CONTROLPARENT, caption, bounds});
}

void TPanel::SetTabContainer(bool container) {
  LONG_PTR ex_style = ::GetWindowLongPtrA(Handle(), GWL_EXSTYLE);
  ex_style = container ? (ex_style | WS_EX_CONTROLPARENT)
                       : (ex_style & ~static_cast<LONG_PTR>(WS_EX_CONTROLPARENT));
  ::SetWindowLongPtrA(Handle(), GWL_EXSTYLE, ex_style);
}

LRESULT TPanel::WndProc(UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_SETTEXT) {
    LRESULT result = TControl::WndProc(message, wparam, lparam);
    // The caption is drawn in Paint, so the panel must be repainted after the text is stored for
    // the new text to show.
    Invalidate();
    return result;
  }
  return TControl::WndProc(message, wparam, lparam);
}

void TPanel::Paint(HDC dc, const RECT& client) {
  RECT area = client;
  // BF_ADJUST shrinks area to the inside of the edge, so the caption is centred within the bevel
  // rather than over it.
  if (bevel_ != TBevelCut::bvNone) {
    ::DrawEdge(dc, &area, bevel_ == TBevelCut::bvRaised ? BDR_RAISEDINNER : BDR_SUNKENOUTER,
               BF_RECT | BF_ADJUST);
  }
  std::string caption = Caption();
  if (caption.empty()) return;
  hv::win32::SelectedObject font(dc, FontHandle());
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, ColorToRGB(Font().color));
  ::DrawTextA(dc, caption.c_str(), static_cast<int>(caption.size()), &area,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

TGroupBox::TGroupBox(TControl* parent, std::string name, TBounds bounds, const std::string& caption)
    : TControl(parent, std::move(name)) {
  CreateWindowHandle(
      {"BUTTON", WS_VISIBLE | BS_GROUPBOX | WS_CLIPCHILDREN, WS_EX_CONTROLPARENT, caption, bounds});
}

LRESULT TGroupBox::WndProc(UINT message, WPARAM wparam, LPARAM lparam) {
  // The system group box leaves its inside unpainted, and it is the parent
  // of its controls here, so it is cleared in the group's colour.
  if (message == WM_ERASEBKGND) {
    RECT client;
    ::GetClientRect(Handle(), &client);
    ::FillRect(reinterpret_cast<HDC>(wparam), &client, BackgroundBrush());
    return 1;
  }
  // A group box answers hit tests as transparent; its controls must still
  // get the mouse.
  if (message == WM_NCHITTEST) return HTCLIENT;
  return TControl::WndProc(message, wparam, lparam);
}

TPaintBox::TPaintBox(TControl* parent, std::string name, TBounds bounds)
    : TControl(parent, std::move(name)) {
  CreateWindowHandle({nullptr, WS_VISIBLE, 0, {}, bounds});
}

void TPaintBox::Paint(HDC dc, const RECT& client) {
  if (OnPaint) OnPaint(dc, client);
}

TBevel::TBevel(TControl* parent, std::string name, TBounds bounds, TBevelShape shape)
    : TControl(parent, std::move(name)), shape_(shape) {
  // Disabled, so clicks on the line or frame do not reach it as input.
  CreateWindowHandle({nullptr, WS_VISIBLE | WS_DISABLED, 0, {}, bounds});
}

void TBevel::Paint(HDC dc, const RECT& client) {
  // bsTopLine etches only the top edge; bsFrame etches all four sides.
  RECT area = client;
  ::DrawEdge(dc, &area, EDGE_ETCHED, shape_ == TBevelShape::bsTopLine ? BF_TOP : BF_RECT);
}

TImage::TImage(TControl* parent, std::string name, TBounds bounds, HICON icon)
    : TControl(parent, std::move(name)), icon_(icon) {
  // Disabled like the bevel, so the picture takes no input.
  CreateWindowHandle({nullptr, WS_VISIBLE | WS_DISABLED, 0, {}, bounds});
}

// The icon is stretched from the top-left corner to fill the whole client area.
void TImage::Paint(HDC dc, const RECT& client) {
  ::DrawIconEx(dc, 0, 0, icon_, client.right, client.bottom, 0, nullptr, DI_NORMAL);
}
