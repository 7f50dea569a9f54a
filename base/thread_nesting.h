#pragma once
// A mark that code on the running thread sets for as long as it runs, and
// that code called from it (possibly an exception or thread hook) asks
// about. Marks nest; each kind (the Tag) counts apart.
namespace hv {

template <typename Tag>
class ThreadNesting {
 public:
  ThreadNesting() noexcept { ++depth_; }
  ~ThreadNesting() noexcept { --depth_; }
  ThreadNesting(const ThreadNesting&) = delete;
  ThreadNesting& operator=(const ThreadNesting&) = delete;

  // Whether the calling thread runs inside at least one mark of this kind.
  static bool Active() noexcept { return depth_ > 0; }

 private:
  static inline thread_local int depth_ = 0;
};

}  // namespace hv
