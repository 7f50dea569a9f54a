// The message pump with real Win32 windows: while the client waits on a
// silent server, a window's timer messages are still dispatched.
#include <gtest/gtest.h>
#include <windows.h>

#include "base/memory_stream.h"
#include "tests/http/http_peers.h"
#include "tests/http/http_test_support.h"
#include "transfer/http/net_exceptions.h"
#include "transfer/http/net_message_pump.h"

namespace {

int g_ticks = 0;

LRESULT CALLBACK CountingWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_TIMER) ++g_ticks;
  return DefWindowProcA(window, message, wparam, lparam);
}

// What the window layer gives the pump: the thread's message queue.
class QueueProcessor final : public hv::WindowMessageProcessor {
 public:
  QueueProcessor() { hv::SetWindowMessageProcessor(this); }
  ~QueueProcessor() override { hv::SetWindowMessageProcessor(nullptr); }
  void ProcessPendingMessages() override {
    while (HandleOne()) {
    }
  }
  void HandleOneMessage() override { HandleOne(); }

 private:
  static bool HandleOne() {
    MSG message;
    if (!PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) return false;
    TranslateMessage(&message);
    DispatchMessageA(&message);
    return true;
  }
};

TEST(PumpWithWindows, TimerMessagesAreDispatchedDuringANetworkWait) {
  WNDCLASSA window_class{};
  window_class.lpfnWndProc = CountingWindowProc;
  window_class.hInstance = GetModuleHandleA(nullptr);
  window_class.lpszClassName = "HvPumpTestWindow";
  ASSERT_NE(RegisterClassA(&window_class), 0);
  HWND window = CreateWindowExA(0, window_class.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                nullptr, window_class.hInstance, nullptr);
  ASSERT_NE(window, nullptr);
  ASSERT_NE(SetTimer(window, 1, 100, nullptr), 0u);

  QueueProcessor queue;
  TNetMessagePump pump;
  TNetHTTP http;
  http.ReadTimeout = 1500;
  hv::MemoryStream stream;
  const hv::test::HttpPeers peers;
  EXPECT_THROW(http.Get(peers.Url("scripted", "/silent"), stream), ENetReadTimeout);
  // 100-ms ticks over 1.5 s, served after each 250-ms slice.
  EXPECT_GE(g_ticks, 6);

  KillTimer(window, 1);
  DestroyWindow(window);
  UnregisterClassA(window_class.lpszClassName, window_class.hInstance);
}

}  // namespace
