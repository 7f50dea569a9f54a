#pragma once
// Owners of Win32 handles. Each kind has its own "no handle" value: files and
// file searches use INVALID_HANDLE_VALUE, the other kinds null.
#include <windows.h>

#include "base/scoped_handle.h"

namespace hv::win32 {

using hv::ScopedHandle;

// The "no handle" values, for the traits of each kind.
template <typename T>
struct NullIsNoHandle {
  using Type = T;
  static Type Invalid() noexcept { return nullptr; }
};
struct InvalidValueIsNoHandle {
  using Type = HANDLE;
  static Type Invalid() noexcept { return INVALID_HANDLE_VALUE; }
};

struct FileHandleTraits : InvalidValueIsNoHandle {
  static void Close(Type h) noexcept { ::CloseHandle(h); }
};
struct FindHandleTraits : InvalidValueIsNoHandle {
  static void Close(Type h) noexcept { ::FindClose(h); }
};
struct KernelHandleTraits : NullIsNoHandle<HANDLE> {
  static void Close(Type h) noexcept { ::CloseHandle(h); }
};
struct RegistryKeyTraits : NullIsNoHandle<HKEY> {
  static void Close(Type h) noexcept { ::RegCloseKey(h); }
};
struct ModuleTraits : NullIsNoHandle<HMODULE> {
  static void Close(Type h) noexcept { ::FreeLibrary(h); }
};
// A view of a file mapping (MapViewOfFile).
struct MappedViewTraits : NullIsNoHandle<void*> {
  static void Close(Type view) noexcept { ::UnmapViewOfFile(view); }
};
struct WindowsHookTraits : NullIsNoHandle<HHOOK> {
  static void Close(Type h) noexcept { ::UnhookWindowsHookEx(h); }
};
struct GlobalMemoryTraits : NullIsNoHandle<HGLOBAL> {
  static void Close(Type h) noexcept { ::GlobalFree(h); }
};
// Memory the system allocated for the caller, such as FormatMessage's text.
struct LocalMemoryTraits : NullIsNoHandle<HLOCAL> {
  static void Close(Type h) noexcept { ::LocalFree(h); }
};

using ScopedFileHandle = ScopedHandle<FileHandleTraits>;
using ScopedFindHandle = ScopedHandle<FindHandleTraits>;
using ScopedKernelHandle = ScopedHandle<KernelHandleTraits>;
using ScopedRegistryKey = ScopedHandle<RegistryKeyTraits>;
using ScopedModule = ScopedHandle<ModuleTraits>;
using ScopedMappedView = ScopedHandle<MappedViewTraits>;
using ScopedWindowsHook = ScopedHandle<WindowsHookTraits>;
using ScopedGlobalMemory = ScopedHandle<GlobalMemoryTraits>;
using ScopedLocalMemory = ScopedHandle<LocalMemoryTraits>;

}  // namespace hv::win32
