#pragma once
// Lets an object tell the holders of a plain pointer to it that it is going
// away, so a meter link forgets its destroyed meter and the extraction
// component forgets a destroyed link, as the window framework's free
// notification does for components.
#include <functional>
#include <utility>
#include <vector>

namespace hv {

class DestroyNotifier {
 public:
  DestroyNotifier() = default;
  DestroyNotifier(const DestroyNotifier&) = delete;
  DestroyNotifier& operator=(const DestroyNotifier&) = delete;
  ~DestroyNotifier() {
    // Taken out first: a listener may unsubscribe others while it runs.
    auto listeners = std::move(listeners_);
    for (auto& entry : listeners) entry.second();
  }

  // holder identifies the listener for Unsubscribe; one entry per holder.
  void Subscribe(const void* holder, std::function<void()> forget) {
    Unsubscribe(holder);
    listeners_.emplace_back(holder, std::move(forget));
  }
  void Unsubscribe(const void* holder) {
    std::erase_if(listeners_, [holder](const auto& entry) { return entry.first == holder; });
  }

 private:
  std::vector<std::pair<const void*, std::function<void()>>> listeners_;
};

}  // namespace hv
