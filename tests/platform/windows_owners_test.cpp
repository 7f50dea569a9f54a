#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "platform/windows/get_function.h"
#include "platform/windows/scoped_handle.h"
#include "platform/windows/suspended_thread.h"

namespace hv::win32 {
namespace {

TEST(GetFunction, FindsATypedRoutineOrGivesNull) {
  const HMODULE kernel32 = ::GetModuleHandleA("kernel32.dll");
  struct Case {
    const char* Why;
    HMODULE Module;
    const char* Name;
    bool Found;
  };
  const Case cases[] = {
      {"an exported routine", kernel32, "GetCurrentProcessId", true},
      {"a name the module does not export", kernel32, "GetCurrentProcessIdentity", false},
      {"no module", nullptr, "GetCurrentProcessId", false},
  };
  for (const Case& c : cases) {
    const auto routine = GetFunction<decltype(&::GetCurrentProcessId)>(c.Module, c.Name);
    EXPECT_EQ(routine != nullptr, c.Found) << c.Why;
    if (routine != nullptr) {
      EXPECT_EQ(routine(), ::GetCurrentProcessId()) << c.Why;
    }
  }
}

bool Mapped(const void* address) {
  MEMORY_BASIC_INFORMATION info{};
  return ::VirtualQuery(address, &info, sizeof info) != 0 && info.State == MEM_COMMIT;
}

TEST(ScopedMappedView, UnmapsTheViewWhenItGoes) {
  const ScopedKernelHandle mapping(
      ::CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, nullptr));
  ASSERT_TRUE(mapping);
  void* address = nullptr;
  {
    ScopedMappedView view(::MapViewOfFile(mapping.get(), FILE_MAP_WRITE, 0, 0, 4096));
    ASSERT_TRUE(view);
    address = view.get();
    static_cast<char*>(address)[0] = 1;
    const ScopedMappedView moved(std::move(view));
    EXPECT_FALSE(view);
    EXPECT_TRUE(Mapped(address)) << "the view moved, it stays mapped";
  }
  EXPECT_FALSE(Mapped(address));
}

// A thread that waits for its end, so that its suspend count can be read.
class WaitingThread {
 public:
  WaitingThread()
      : stop_(::CreateEventA(nullptr, TRUE, FALSE, nullptr)),
        thread_(::CreateThread(nullptr, 0, &Wait, stop_.get(), 0, nullptr)) {}
  WaitingThread(const WaitingThread&) = delete;
  WaitingThread& operator=(const WaitingThread&) = delete;
  ~WaitingThread() {
    ::SetEvent(stop_.get());
    ::WaitForSingleObject(thread_.get(), INFINITE);
  }

  HANDLE get() const { return thread_.get(); }
  // How many suspensions the thread holds now.
  DWORD SuspendCount() const {
    const DWORD count = ::SuspendThread(thread_.get());
    ::ResumeThread(thread_.get());
    return count;
  }

 private:
  static DWORD WINAPI Wait(LPVOID stop) {
    ::WaitForSingleObject(static_cast<HANDLE>(stop), INFINITE);
    return 0;
  }

  ScopedKernelHandle stop_;
  ScopedKernelHandle thread_;
};

ScopedKernelHandle Duplicate(HANDLE handle) {
  HANDLE copy = nullptr;
  ::DuplicateHandle(::GetCurrentProcess(), handle, ::GetCurrentProcess(), &copy, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
  return ScopedKernelHandle(copy);
}

TEST(SuspendedThread, ThreadsStayStillWhileTheOwnerLivesAndRunOnAfter) {
  struct Case {
    const char* Why;
    std::function<bool(HANDLE thread, const std::function<void()>& while_held)> Hold;
  };
  const Case cases[] = {
      {"a suspension of a borrowed handle",
       [](HANDLE thread, const std::function<void()>& while_held) {
         const ScopedThreadSuspension suspension = SuspendForScope(thread);
         if (suspension) while_held();
         return static_cast<bool>(suspension);
       }},
      {"a paused thread that owns its handle",
       [](HANDLE thread, const std::function<void()>& while_held) {
         const ScopedPausedThread paused = PauseThread(Duplicate(thread));
         if (paused) while_held();
         return static_cast<bool>(paused);
       }},
  };
  for (const Case& c : cases) {
    const WaitingThread thread;
    DWORD held_count = 0;
    EXPECT_TRUE(c.Hold(thread.get(), [&] { held_count = thread.SuspendCount(); })) << c.Why;
    EXPECT_EQ(held_count, 1u) << c.Why;
    EXPECT_EQ(thread.SuspendCount(), 0u) << c.Why;
  }
}

TEST(SuspendedThread, AThreadThatCannotBeSuspendedGivesAnEmptyOwner) {
  EXPECT_FALSE(SuspendForScope(nullptr));
  EXPECT_FALSE(PauseThread(ScopedKernelHandle()));
}

int hook_calls = 0;

LRESULT CALLBACK CountMessages(int code, WPARAM wparam, LPARAM lparam) {
  if (code == HC_ACTION) ++hook_calls;
  return ::CallNextHookEx(nullptr, code, wparam, lparam);
}

// Posts a message to this thread and takes it: what the hook sees of it.
int HookCallsForOneMessage() {
  hook_calls = 0;
  ::PostThreadMessageA(::GetCurrentThreadId(), WM_APP, 0, 0);
  MSG message;
  while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
  }
  return hook_calls;
}

TEST(ScopedWindowsHook, UnhooksWhenItGoes) {
  {
    const ScopedWindowsHook hook(
        ::SetWindowsHookExA(WH_GETMESSAGE, &CountMessages, nullptr, ::GetCurrentThreadId()));
    ASSERT_TRUE(hook);
    EXPECT_GT(HookCallsForOneMessage(), 0);
  }
  EXPECT_EQ(HookCallsForOneMessage(), 0);
}

}  // namespace
}  // namespace hv::win32
