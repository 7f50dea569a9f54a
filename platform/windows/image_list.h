#pragma once
// The owner of a common-controls image list.
#include <windows.h>

#include <commctrl.h>

#include "platform/windows/scoped_handle.h"

namespace hv::win32 {

struct ImageListTraits : NullIsNoHandle<HIMAGELIST> {
  static void Close(Type list) noexcept { ::ImageList_Destroy(list); }
};

using ScopedImageList = ScopedHandle<ImageListTraits>;

}  // namespace hv::win32
