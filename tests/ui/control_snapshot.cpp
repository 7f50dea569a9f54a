#include "tests/ui/control_snapshot.h"

namespace hv::testing {

ControlSnapshot::ControlSnapshot(TControl& control) {
  RECT client;
  ::GetClientRect(control.Handle(), &client);
  HDC screen = ::GetDC(nullptr);
  bitmap_.reset(::CreateCompatibleBitmap(screen, client.right, client.bottom));
  ::ReleaseDC(nullptr, screen);
  ::SelectObject(dc_.get(), bitmap_.get());
  ::SendMessageA(control.Handle(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc_.get()), PRF_CLIENT);
}

}  // namespace hv::testing
