#pragma once
// The program's main thread: the one that runs the window's event loop.

namespace hv {

bool IsMainThread() noexcept;

}  // namespace hv
