#pragma once
// The owner of a common-controls image list.
#include <commctrl.h>
#include <windows.h>

#include "platform/windows/scoped_handle.h"

namespace hv::win32 {

struct ImageListTraits {
  using Type = HIMAGELIST;
  static Type Invalid() noexcept { return nullptr; }
  static void Close(Type list) noexcept { ::ImageList_Destroy(list); }
};

using ScopedImageList = ScopedHandle<ImageListTraits>;

}  // namespace hv::win32
