#pragma once
// The clipboard, open for a scope, and the movable global memory its data
// travels in, locked for a scope.
#include <windows.h>

namespace hv::win32 {

class OpenedClipboard {
 public:
  explicit OpenedClipboard(HWND owner = nullptr) : open_(::OpenClipboard(owner) != FALSE) {}
  OpenedClipboard(const OpenedClipboard&) = delete;
  OpenedClipboard& operator=(const OpenedClipboard&) = delete;
  ~OpenedClipboard() {
    if (open_) ::CloseClipboard();
  }

  explicit operator bool() const noexcept { return open_; }

 private:
  bool open_;
};

// The bytes of movable global memory; null when it cannot be locked.
class LockedGlobalMemory {
 public:
  explicit LockedGlobalMemory(HGLOBAL memory) : memory_(memory), bytes_(::GlobalLock(memory)) {}
  LockedGlobalMemory(const LockedGlobalMemory&) = delete;
  LockedGlobalMemory& operator=(const LockedGlobalMemory&) = delete;
  ~LockedGlobalMemory() {
    if (bytes_ != nullptr) ::GlobalUnlock(memory_);
  }

  void* get() const noexcept { return bytes_; }

 private:
  HGLOBAL memory_;
  void* bytes_;
};

}  // namespace hv::win32
