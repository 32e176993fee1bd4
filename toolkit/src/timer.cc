#include "toolkit/timer.h"

#include <glib.h>

#include <algorithm>

namespace toolkit {

void Timer::start(int intervalMs, std::function<void()> fn, bool repeating) {
  cancel();
  fn_ = std::move(fn);
  repeating_ = repeating;
  source_ = g_timeout_add(guint(std::max(0, intervalMs)), reinterpret_cast<GSourceFunc>(&Timer::dispatch), this);
}

void Timer::cancel() {
  if (source_) g_source_remove(source_);
  source_ = 0;
}

int Timer::dispatch(void* self) {
  auto* t = static_cast<Timer*>(self);
  if (!t->repeating_) t->source_ = 0;  // GLib drops the source when we return FALSE
  bool again = t->repeating_;
  // Copy: the callback may restart or destroy the timer.
  std::function<void()> fn = t->fn_;
  fn();
  return again ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

}  // namespace toolkit
