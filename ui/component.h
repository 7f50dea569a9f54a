#pragma once
// What a form owns and frees with itself: its controls and its components
// without a face (timers).

class TComponent {
 public:
  TComponent() = default;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;
  virtual ~TComponent() = default;
};
