// The message pump with real Win32 windows: while the client waits on a
// silent server, a window's timer messages are still dispatched; during a
// large fast transfer the progress events serve the window at every block.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "base/memory_stream.h"
#include "tests/http/http_peers.h"
#include "tests/http/http_test_support.h"
#include "transfer/http/net_exceptions.h"
#include "transfer/http/net_message_pump.h"

namespace {

int g_ticks = 0;
int g_progress_messages = 0;
constexpr UINT kProgressMessage = WM_APP + 1;

LRESULT CALLBACK CountingWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_TIMER) ++g_ticks;
  if (message == kProgressMessage) ++g_progress_messages;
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

// A message-only window counting what it is sent.
class CountingWindow {
 public:
  CountingWindow() {
    window_class_.lpfnWndProc = CountingWindowProc;
    window_class_.hInstance = GetModuleHandleA(nullptr);
    window_class_.lpszClassName = "HvPumpTestWindow";
    registered_ = RegisterClassA(&window_class_) != 0;
    handle = CreateWindowExA(0, window_class_.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE,
                             nullptr, window_class_.hInstance, nullptr);
  }
  ~CountingWindow() {
    if (handle != nullptr) DestroyWindow(handle);
    if (registered_) UnregisterClassA(window_class_.lpszClassName, window_class_.hInstance);
  }
  CountingWindow(const CountingWindow&) = delete;
  CountingWindow& operator=(const CountingWindow&) = delete;

  HWND handle = nullptr;

 private:
  WNDCLASSA window_class_{};
  bool registered_ = false;
};

// As the installer's progress handler: every OnWork serves the window. Each
// event posts a message first, so each pass has something to dispatch.
TEST(PumpWithWindows, ALargeFastTransferServesTheWindowAtEveryBlock) {
  CountingWindow window;
  ASSERT_NE(window.handle, nullptr);
  QueueProcessor queue;
  TNetMessagePump pump;
  TNetHTTP http;
  int events = 0;
  http.OnWork = [&](TNetBaseComponent*, TWorkMode, std::int64_t) {
    ++events;
    PostMessageA(window.handle, kProgressMessage, 0, 0);
    queue.ProcessPendingMessages();
  };
  hv::MemoryStream stream;
  const hv::test::HttpPeers peers;
  constexpr std::int64_t kSize = 5 * 1024 * 1024;
  http.Get(peers.Url("nginx", "/files/size-" + std::to_string(kSize) + ".bin"), stream);
  EXPECT_EQ(stream.Size(), kSize);
  EXPECT_GE(events, kSize / 32768) << "one event per block of 32768 bytes";
  EXPECT_EQ(g_progress_messages, events) << "each dispatched before the download ended";
}

TEST(PumpWithWindows, TimerMessagesAreDispatchedDuringANetworkWait) {
  CountingWindow counting;
  HWND window = counting.handle;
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
}

}  // namespace
