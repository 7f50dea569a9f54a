#pragma once
// A control's client area as it draws itself (through WM_PRINTCLIENT, so it
// need not be on screen), read pixel by pixel.
#include "platform/windows/gdi_object.h"
#include "ui/control.h"

namespace hv::testing {

class ControlSnapshot {
 public:
  explicit ControlSnapshot(TControl& control);
  COLORREF At(int x, int y) const { return ::GetPixel(dc_.get(), x, y); }

 private:
  // The bitmap outlives the context it stays selected into.
  hv::win32::ScopedBitmap bitmap_;
  hv::win32::MemoryDC dc_;
};

}  // namespace hv::testing
