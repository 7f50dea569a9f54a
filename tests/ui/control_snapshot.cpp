/*
 * Sizes a screen-compatible bitmap to the control's client area, selects it into the memory
 * context and has the control paint there through WM_PRINTCLIENT.
 */
#include "tests/ui/control_snapshot.h"

namespace hv::testing {

ControlSnapshot::ControlSnapshot(TControl& control) {
  RECT client;
  ::GetClientRect(control.Handle(), &client);
  bitmap_.reset(
      ::CreateCompatibleBitmap(hv::win32::WindowDC::Screen().get(), client.right, client.bottom));
  ::SelectObject(dc_.get(), bitmap_.get());
  ::SendMessageA(control.Handle(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc_.get()), PRF_CLIENT);
}

}  // namespace hv::testing
