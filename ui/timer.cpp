/*
 * Each timer takes an id from its owning form when it is constructed and gives it back when it is
 * destroyed. SetEnabled starts or stops the system timer on the form's window.
 */
#include "ui/timer.h"

#include "ui/form.h"

TTimer::TTimer(TForm& owner, unsigned interval_ms)
    : owner_(owner), id_(owner.AttachTimer(this)), interval_(interval_ms) {}

TTimer::~TTimer() {
  owner_.DetachTimer(id_);
}

void TTimer::SetEnabled(bool enabled) {
  enabled_ = enabled;
  if (enabled_ && interval_ > 0) {
    ::SetTimer(owner_.Handle(), id_, interval_, nullptr);
  } else {
    ::KillTimer(owner_.Handle(), id_);
  }
}

void TTimer::Fire() {
  if (enabled_ && OnTimer) OnTimer();
}
