/*
 * Binds each TControl object to a real Win32 window and routes that window's messages to the
 * object. CreateWindowHandle makes either a window of the layer's own class, registered once,
 * which binds itself at WM_NCCREATE through its creation parameter, or a system-class window,
 * which is bound right after creation and subclassed so its messages also pass through
 * WindowProcedure. WindowProcedure finds the object by a window property, calls the virtual
 * WndProc inside a catch-all, and unbinds at WM_NCDESTROY. WndProc first hands a parent's
 * notifications to the child they concern, then paints own-class windows, lays out aligned
 * children on resize, and passes everything else to DefaultHandler.
 */
#include "ui/control.h"

#include <exception>
#include <vector>

#include "platform/fault_boundary.h"
#include "ui/application.h"
#include "ui/form.h"
#include "ui/os_error.h"

namespace {

// The window property that binds a window to its object.
constexpr char kObjectProperty[] = "HvControl";
constexpr char kOwnClassName[] = "HvWindow";

// Control identifiers start above the dialog manager's IDOK and IDCANCEL, which
// it looks up among a window's children when Enter and Esc are pressed.
int NextControlId() {
  // Identifiers run from 1000 to 32766: when next reaches 0x7FFF it goes back to 1000 before being
  // returned, so the value 0x7FFF itself is never handed out.
  static int next = 1000;
  if (next >= 0x7FFF) next = 1000;
  return next++;
}

}  // namespace

// No window exists yet: a derived constructor must call CreateWindowHandle. The colour is not
// copied here; Color() looks it up through the parent each time it is asked.
TControl::TControl(TControl* parent, std::string name) : parent_(parent), name_(std::move(name)) {
  if (parent_) font_ = parent_->font_;
}

// DestroyWindow sends WM_NCDESTROY through WindowProcedure before it returns, which removes the
// property and clears handle_ while the object still exists; during this destructor, WndProc calls
// reach only TControl's own version.
TControl::~TControl() {
  if (handle_) ::DestroyWindow(handle_);
}

// Follows parent_ to the root; the cast gives null when the root control is not a TForm.
TForm* TControl::OwnerForm() const noexcept {
  const TControl* control = this;
  while (control->parent_) control = control->parent_;
  return dynamic_cast<TForm*>(const_cast<TControl*>(control));
}

void TControl::CreateWindowHandle(const WindowArgs& args) {
  // A null class name selects the layer's own painted class; any other name is a system class to
  // be subclassed.
  own_class_ = args.class_name == nullptr;
  HINSTANCE instance = ::GetModuleHandleA(nullptr);
  if (own_class_) {
    // A function-local static, so the class is registered once, on the first own-class window, and
    // its atom is reused afterwards; a failed registration stays 0 and raises on every later
    // attempt.
    static const ATOM atom = [instance] {
      WNDCLASSEXA window_class{};
      window_class.cbSize = sizeof window_class;
      window_class.style = CS_DBLCLKS;
      window_class.lpfnWndProc = &TControl::WindowProcedure;
      window_class.hInstance = instance;
      window_class.hCursor = ::LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
      window_class.lpszClassName = kOwnClassName;
      return ::RegisterClassExA(&window_class);
    }();
    if (!atom) hv::ui::RaiseLastOSError();
  }
  DWORD style = args.style;
  HWND parent_window = args.owner;
  HMENU id = nullptr;
  // Children get the child styles and a numeric identifier in the menu slot; top-level windows
  // keep args.owner as their owner and have no identifier.
  if (parent_) {
    style |= WS_CHILD | WS_CLIPSIBLINGS;
    parent_window = parent_->Handle();
    id = reinterpret_cast<HMENU>(static_cast<INT_PTR>(NextControlId()));
  }
  const TBounds& b = args.bounds;
  // Only own-class windows pass this as the creation parameter, so they are bound at WM_NCCREATE
  // before WM_CREATE; system-class windows get null and remain unbound until this call returns.
  HWND window = ::CreateWindowExA(args.ex_style, own_class_ ? kOwnClassName : args.class_name,
                                  args.caption.c_str(), style, b.left, b.top, b.width, b.height,
                                  parent_window, id, instance, own_class_ ? this : nullptr);
  if (!window) hv::ui::RaiseLastOSError();
  // Binding comes before subclassing, so the first message WindowProcedure sees already finds the
  // object; SetWindowLongPtrA returns the system procedure, which DefaultHandler calls from then
  // on.
  if (!own_class_) {
    Bind(window);
    system_procedure_ = reinterpret_cast<WNDPROC>(::SetWindowLongPtrA(
        window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TControl::WindowProcedure)));
  }
  // Applies the font inherited in the constructor now that a window exists to receive WM_SETFONT;
  // because a derived constructor calls this method, FontChanged resolves to that class's
  // override.
  SetFont(font_);
}

void TControl::Bind(HWND window) {
  handle_ = window;
  ::SetPropA(window, kObjectProperty, this);
}

TControl* TControl::FromHandle(HWND window) noexcept {
  if (!window) return nullptr;
  return static_cast<TControl*>(::GetPropA(window, kObjectProperty));
}

LRESULT CALLBACK TControl::WindowProcedure(HWND window, UINT message, WPARAM wparam,
                                           LPARAM lparam) {
  // lpCreateParams holds the object only for own-class windows; system classes pass null here and
  // are bound by CreateWindowHandle instead.
  if (message == WM_NCCREATE) {
    auto* creation = reinterpret_cast<CREATESTRUCTA*>(lparam);
    if (auto* self = static_cast<TControl*>(creation->lpCreateParams)) self->Bind(window);
  }
  // Messages that arrive before binding, or after the property is removed, find no object and get
  // the plain default handling.
  TControl* self = FromHandle(window);
  if (!self) return ::DefWindowProcA(window, message, wparam, lparam);
  LRESULT result = 0;
  try {
    const hv::FaultBoundary boundary;
    result = self->WndProc(message, wparam, lparam);
  } catch (...) {
    // Nothing may unwind through the system's frames: whatever a handler
    // lets escape goes to the one application-wide handler.
    Application.HandleException(std::current_exception());
  }
  // Runs after the handler has seen WM_NCDESTROY: later lookups of this window then return null,
  // and the destructor finds handle_ cleared and does not destroy the window again.
  if (message == WM_NCDESTROY) {
    ::RemovePropA(window, kObjectProperty);
    self->handle_ = nullptr;
  }
  return result;
}

LRESULT TControl::DefaultHandler(UINT message, WPARAM wparam, LPARAM lparam) {
  // Own-class windows have no system procedure and fall to DefWindowProcA; subclassed windows call
  // the procedure saved when they were subclassed.
  if (own_class_ || !system_procedure_) return ::DefWindowProcA(handle_, message, wparam, lparam);
  return ::CallWindowProcA(system_procedure_, handle_, message, wparam, lparam);
}

// Returns true, with result set, only when the message names a bound child other than this
// control; menu and accelerator commands carry no control handle, so FromHandle gives null and
// they fall through.
bool TControl::ReflectToChild(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) {
  switch (message) {
    case WM_COMMAND:
      if (TControl* child = FromHandle(reinterpret_cast<HWND>(lparam)); child && child != this) {
        child->CommandNotify(HIWORD(wparam));
        result = 0;
        return true;
      }
      return false;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lparam);
      if (TControl* child = FromHandle(header->hwndFrom); child && child != this) {
        result = child->Notify(*header);
        return true;
      }
      return false;
    }
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
      if (TControl* child = FromHandle(item->hwndItem); child && child != this) {
        child->DrawItem(*item);
        result = TRUE;
        return true;
      }
      return false;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORLISTBOX:
      // A child whose CtlColor returns null brush is not counted as handled, so the system's own
      // colours apply.
      if (TControl* child = FromHandle(reinterpret_cast<HWND>(lparam)); child && child != this) {
        if (HBRUSH brush = child->CtlColor(reinterpret_cast<HDC>(wparam))) {
          result = reinterpret_cast<LRESULT>(brush);
          return true;
        }
      }
      return false;
    default: return false;
  }
}

LRESULT TControl::WndProc(UINT message, WPARAM wparam, LPARAM lparam) {
  LRESULT result = 0;
  // Reflection comes first, so a parent never handles a child's notification as if it were its
  // own.
  if (ReflectToChild(message, wparam, lparam, result)) return result;
  switch (message) {
    // Own-class windows erase with the cached background brush and return 1 to report the
    // background as erased; system classes keep their default erasing.
    case WM_ERASEBKGND:
      if (own_class_) {
        RECT client;
        ::GetClientRect(handle_, &client);
        ::FillRect(reinterpret_cast<HDC>(wparam), &client, BackgroundBrush());
        return 1;
      }
      break;
    case WM_PAINT:
      if (own_class_) {
        const hv::win32::PaintDC dc(handle_);
        RECT client;
        ::GetClientRect(handle_, &client);
        Paint(dc.get(), client);
        return 0;
      }
      break;
    // wparam carries the target DC: the background fill and Paint run on it, as WM_ERASEBKGND and
    // WM_PAINT would on screen.
    case WM_PRINTCLIENT:
      if (own_class_) {
        RECT client;
        ::GetClientRect(handle_, &client);
        ::FillRect(reinterpret_cast<HDC>(wparam), &client, BackgroundBrush());
        Paint(reinterpret_cast<HDC>(wparam), client);
        return 0;
      }
      break;
    case WM_SIZE: {
      // The default handling runs first, so a system control has resized its own contents before
      // the children are aligned and Resized is called.
      LRESULT handled = DefaultHandler(message, wparam, lparam);
      AlignChildren();
      Resized();
      return handled;
    }
    default: break;
  }
  return DefaultHandler(message, wparam, lparam);
}

// Text takes the font's colour and the background takes Color(); the returned brush fills the rest
// of the control.
HBRUSH TControl::CtlColor(HDC dc) {
  ::SetTextColor(dc, ColorToRGB(font_.color));
  ::SetBkColor(dc, ColorToRGB(Color()));
  return BackgroundBrush();
}

void TControl::Paint(HDC, const RECT&) {}

HBRUSH TControl::BackgroundBrush() {
  TColor color = Color();
  // Color() can change through a parent, so each call compares it: with an uncoloured child of a
  // clBtnFace parent, a later parent SetColor(clWindow) makes brush_color_ differ and the brush is
  // created again.
  if (!brush_ || brush_color_ != color) {
    brush_.reset(::CreateSolidBrush(ColorToRGB(color)));
    brush_color_ = color;
  }
  return brush_.get();
}

std::string TControl::Caption() const {
  // The buffer holds length plus one byte for the terminating null; it is then cut to the count
  // actually copied, and a failed copy gives an empty string.
  int length = ::GetWindowTextLengthA(handle_);
  std::string text(static_cast<size_t>(length) + 1, '\0');
  int copied = ::GetWindowTextA(handle_, text.data(), length + 1);
  text.resize(static_cast<size_t>(copied > 0 ? copied : 0));
  return text;
}

void TControl::SetCaption(const std::string& text) {
  ::SetWindowTextA(handle_, text.c_str());
}

TBounds TControl::Bounds() const {
  RECT r;
  ::GetWindowRect(handle_, &r);
  // GetWindowRect gives screen coordinates; for a child both corners are mapped into the parent's
  // client area, and a top-level window keeps screen coordinates.
  if (parent_) ::MapWindowPoints(HWND_DESKTOP, parent_->Handle(), reinterpret_cast<POINT*>(&r), 2);
  return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

void TControl::SetBounds(const TBounds& b) {
  ::SetWindowPos(handle_, nullptr, b.left, b.top, b.width, b.height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void TControl::SetHeight(int height) {
  // Reads the current bounds so that left, top and width stay unchanged.
  TBounds b = Bounds();
  b.height = height;
  SetBounds(b);
}

void TControl::SetTop(int top) {
  TBounds b = Bounds();
  b.top = top;
  SetBounds(b);
}

// Tests only this window's own WS_VISIBLE bit; a hidden parent does not change the answer, unlike
// Showing().
bool TControl::Visible() const {
  return (::GetWindowLongPtrA(handle_, GWL_STYLE) & WS_VISIBLE) != 0;
}
void TControl::SetVisible(bool visible) {
  ::ShowWindow(handle_, visible ? SW_SHOWNA : SW_HIDE);
}
bool TControl::Showing() const {
  return ::IsWindowVisible(handle_) != FALSE;
}
bool TControl::Enabled() const {
  return ::IsWindowEnabled(handle_) != FALSE;
}
void TControl::SetEnabled(bool enabled) {
  ::EnableWindow(handle_, enabled ? TRUE : FALSE);
}
void TControl::SetFocus() {
  ::SetFocus(handle_);
}
bool TControl::Focused() const {
  // The handle check stops a control without a window from counting as focused when no window has
  // focus and GetFocus returns null.
  return handle_ && ::GetFocus() == handle_;
}

void TControl::SetFont(const TFont& font) {
  font_ = font;
  // The window is told of the new handle only if it exists; before creation, CreateWindowHandle
  // applies font_ later.
  font_handle_ = hv::ui::CreateFontHandle(font_);
  if (handle_)
    ::SendMessageA(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(font_handle_.get()), TRUE);
  FontChanged();
}

TColor TControl::Color() const {
  // clNone means inherit: an unset label on an unset panel on an unset form walks to the root and
  // gets clBtnFace.
  if (color_ != clNone) return color_;
  return parent_ ? parent_->Color() : clBtnFace;
}

void TControl::SetColor(TColor color) {
  color_ = color;
  Invalidate();
}

void TControl::SetAlign(TAlign align) {
  align_ = align;
  // The parent lays out its children again at once; with no parent there is nothing to lay out.
  if (parent_) parent_->AlignChildren();
}

void TControl::Invalidate() {
  if (handle_) ::InvalidateRect(handle_, nullptr, TRUE);
}

void TControl::Repaint() {
  // RDW_UPDATENOW paints at once, and RDW_ALLCHILDREN takes the children along.
  if (handle_)
    ::RedrawWindow(handle_, nullptr, nullptr,
                   RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

// Top-aligned children stack from the top and bottom-aligned ones from the
// bottom, each in creation order; a client-aligned child takes what is left.
void TControl::AlignChildren() {
  // Without a window there are no children to place. Only children bound to this object and given
  // an alignment take part; the order of the list follows the window manager's child list.
  if (!handle_) return;
  std::vector<TControl*> children;
  for (HWND child = ::GetWindow(handle_, GW_CHILD); child;
       child = ::GetWindow(child, GW_HWNDNEXT)) {
    TControl* control = FromHandle(child);
    if (control && control->parent_ == this && control->align_ != TAlign::alNone)
      children.push_back(control);
  }
  RECT area;
  ::GetClientRect(handle_, &area);
  // Three passes, so every top child is placed before any bottom child, and client children last:
  // in a 300-pixel-high area, a 40-pixel top child sits at 0, a 20-pixel bottom child at 280, and
  // a client child gets top 40 and height 240.
  for (TAlign pass : {TAlign::alTop, TAlign::alBottom, TAlign::alClient}) {
    for (TControl* control : children) {
      if (control->align_ != pass) continue;
      // Top and bottom children keep their current height; only their position and width are set,
      // to the width of the remaining area.
      int height = control->Height();
      switch (pass) {
        case TAlign::alTop:
          control->SetBounds({area.left, area.top, area.right - area.left, height});
          area.top += height;
          break;
        case TAlign::alBottom:
          control->SetBounds({area.left, area.bottom - height, area.right - area.left, height});
          area.bottom -= height;
          break;
        default:
          // Every client-aligned child receives the same remaining rectangle; a resized child
          // lines up its own children when its WM_SIZE arrives.
          control->SetBounds({area.left, area.top, area.right - area.left, area.bottom - area.top});
          break;
      }
    }
  }
}
