#pragma once
// A timer of a form: OnTimer runs every Interval milliseconds while enabled.
#include <windows.h>

#include <functional>

#include "ui/component.h"

class TForm;

class TTimer : public TComponent {
 public:
  TTimer(TForm& owner, unsigned interval_ms);
  ~TTimer() override;

  std::function<void()> OnTimer;
  bool Enabled() const noexcept { return enabled_; }
  void SetEnabled(bool enabled);
  unsigned Interval() const noexcept { return interval_; }

  // Called by the form when the system timer fires.
  void Fire();

 private:
  TForm& owner_;
  UINT_PTR id_;
  unsigned interval_;
  bool enabled_ = false;
};
