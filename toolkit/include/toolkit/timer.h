// One-shot and repeating timers on the main loop (the host's GLib main context).
#pragma once

#include <functional>

namespace toolkit {

// Cancels itself when destroyed, so a view can own its timers safely.
class Timer {
 public:
  Timer() = default;
  ~Timer() { cancel(); }
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  // Replaces any pending run. Repeating timers run every intervalMs until cancelled.
  void start(int intervalMs, std::function<void()> fn, bool repeating = false);
  void cancel();
  bool isActive() const { return source_ != 0; }

 private:
  static int dispatch(void* self);
  unsigned source_ = 0;
  bool repeating_ = false;
  std::function<void()> fn_;
};

}  // namespace toolkit
