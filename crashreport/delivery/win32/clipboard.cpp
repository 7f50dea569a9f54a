/*
 * Copies the string, with its terminating zero, into movable global memory and hands that memory
 * to the clipboard as CF_TEXT, after emptying whatever the clipboard held.
 */
#include "crashreport/delivery/win32/clipboard.h"

#include <windows.h>

#include <cstring>

#include "platform/windows/clipboard.h"
#include "platform/windows/scoped_handle.h"

namespace hv {

void PutTextOnClipboard(const std::string& text) {
  const win32::OpenedClipboard clipboard;
  if (!clipboard) return;
  EmptyClipboard();
  // The extra byte keeps the terminating zero that CF_TEXT text ends with.
  win32::ScopedGlobalMemory memory(GlobalAlloc(GMEM_MOVEABLE, text.size() + 1));
  if (!memory) return;
  {
    const win32::LockedGlobalMemory bytes(memory.get());
    if (bytes.get() == nullptr) return;
    std::memcpy(bytes.get(), text.c_str(), text.size() + 1);
  }
  // The clipboard owns the memory once it took it.
  if (SetClipboardData(CF_TEXT, memory.get()) != nullptr) memory.release();
}

}  // namespace hv
