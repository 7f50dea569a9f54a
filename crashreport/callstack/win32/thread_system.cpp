/*
 * Win32ThreadSystem answers the threads list's questions about a thread handle through the Windows
 * API. The free functions record facts of the calling thread for the thread hooks. A stack's top
 * comes from the thread's TEB, found through NtQueryInformationThread's basic information, for the
 * calling thread and for others alike.
 */
#include "crashreport/callstack/win32/thread_system.h"

#include <winternl.h>

#include "platform/windows/get_function.h"
#include "platform/windows/scoped_handle.h"

namespace hv {
namespace {

HANDLE AsHandle(ThreadHandle handle) {
  return reinterpret_cast<HANDLE>(handle);
}

// NtQueryInformationThread's basic information, which names the TEB.
struct ThreadBasicInformation {
  LONG ExitStatus;
  // The second field gives the TEB's address; the layout follows THREAD_BASIC_INFORMATION so that
  // the size passed to the query matches.
  PVOID TebBaseAddress;
  CLIENT_ID ClientId;
  ULONG_PTR AffinityMask;
  LONG Priority;
  LONG BasePriority;
};

}  // namespace

bool Win32ThreadSystem::HasEnded(ThreadHandle handle) {
  // A zero timeout only polls: a signaled thread handle means the thread has ended, while a
  // timeout or a failed wait counts as still running.
  return WaitForSingleObject(AsHandle(handle), 0) == WAIT_OBJECT_0;
}

std::optional<std::int32_t> Win32ThreadSystem::ReadPriority(ThreadHandle handle) {
  const int priority = GetThreadPriority(AsHandle(handle));
  // THREAD_PRIORITY_ERROR_RETURN is the failure value and differs from every valid priority.
  if (priority == THREAD_PRIORITY_ERROR_RETURN) return std::nullopt;
  return priority;
}

ThreadHandle Win32ThreadSystem::Duplicate(ThreadHandle handle) {
  HANDLE copy = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), AsHandle(handle), GetCurrentProcess(), &copy, 0, FALSE,
                       DUPLICATE_SAME_ACCESS)) {
    // 0 stands for failure; a copy that succeeds has the same access as the original and must be
    // released through Close.
    return 0;
  }
  return reinterpret_cast<ThreadHandle>(copy);
}

void Win32ThreadSystem::Close(ThreadHandle handle) {
  CloseHandle(AsHandle(handle));
}

// Through the thread's information rather than NtCurrentTeb, whose inline
// segment read g++ 12 takes for an out-of-bounds access.
std::uintptr_t CurrentStackTop() {
  return ThreadStackTop(GetCurrentThread());
}

std::uintptr_t ThreadStackTop(HANDLE thread) {
  using QueryFn = LONG(WINAPI*)(HANDLE, int, PVOID, ULONG, PULONG);
  // Resolved once per process; when ntdll lacks the export, every stack top is 0.
  static const auto query =
      win32::GetFunction<QueryFn>(GetModuleHandleA("ntdll.dll"), "NtQueryInformationThread");
  if (query == nullptr) return 0;
  ThreadBasicInformation basic{};
  // Information class 0 is the basic information; a failing status or a missing TEB gives 0.
  if (query(thread, 0, &basic, sizeof basic, nullptr) != 0 || basic.TebBaseAddress == nullptr)
    return 0;
  // The TEB starts with the thread's NT_TIB; it lives in this process.
  return reinterpret_cast<std::uintptr_t>(
      static_cast<const NT_TIB*>(basic.TebBaseAddress)->StackBase);
}

TCrashThreadEntry CurrentThreadEntry() {
  TCrashThreadEntry entry;
  entry.ThreadId = GetCurrentThreadId();
  HANDLE handle = nullptr;
  // GetCurrentThread returns a pseudo-handle that means whichever thread uses it, so a real handle
  // is duplicated for other threads to use.
  DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &handle, 0, FALSE,
                  DUPLICATE_SAME_ACCESS);
  entry.Handle = reinterpret_cast<ThreadHandle>(handle);
  entry.StackTop = CurrentStackTop();
  return entry;
}

std::string CopyOfOwnStack(const void* from) {
  const auto start = reinterpret_cast<std::uintptr_t>(from);
  const std::uintptr_t top = CurrentStackTop();
  // An address at or above the top gives an empty copy; otherwise, from = top - 0x200 copies 512
  // bytes.
  if (start >= top) return {};
  return std::string(static_cast<const char*>(from), top - start);
}

std::string Win32ThreadSystem::Name(ThreadHandle handle) {
  // Windows 10 and Wine name threads; Windows 7 does not.
  const auto get = win32::GetFunction<HRESULT(WINAPI*)(HANDLE, PWSTR*)>(
      GetModuleHandleA("kernel32.dll"), "GetThreadDescription");
  PWSTR wide = nullptr;
  if (get == nullptr || FAILED(get(reinterpret_cast<HANDLE>(handle), &wide)) || wide == nullptr)
    return {};
  // owned frees the description buffer GetThreadDescription allocated when it leaves scope.
  const win32::ScopedLocalMemory owned(static_cast<HLOCAL>(wide));
  char name[256] = {};
  const int length =
      WideCharToMultiByte(CP_ACP, 0, wide, -1, name, sizeof name - 1, nullptr, nullptr);
  // The length counts the terminator, so 1 means an empty name, and 0 means the conversion failed.
  return length > 1 ? std::string(name, static_cast<std::size_t>(length - 1)) : std::string();
}

}  // namespace hv
