// The UI thread's loop for benchmarks that drive the real editor: other threads (the file
// queue, the PDF worker) post from their own threads; timers run when due, at a pump.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <mutex>

#include "shell/loop.h"

namespace vellumor::bench {

class BenchLoop final : public shell::Loop {
 public:
  using Clock = std::chrono::steady_clock;

  TimerId after(std::chrono::milliseconds delay, std::function<void()> fn) override {
    std::lock_guard lock(m_);
    const TimerId id = next_++;
    timers_[id] = {Clock::now() + delay, std::move(fn)};
    return id;
  }
  void cancel(TimerId id) override {
    std::lock_guard lock(m_);
    timers_.erase(id);
  }
  void post(std::function<void()> fn) override {
    std::lock_guard lock(m_);
    posted_.push_back(std::move(fn));
  }
  // Runs what is waiting now, never blocking (at most 10,000 jobs, so work that posts itself
  // again cannot hold a pump forever); the number of jobs run.
  int pump() {
    int ran = 0;
    for (; ran < 10000; ++ran) {
      std::function<void()> fn;
      {
        std::lock_guard lock(m_);
        if (!posted_.empty()) {
          fn = std::move(posted_.front());
          posted_.pop_front();
        } else {
          const auto now = Clock::now();
          auto due = timers_.end();
          for (auto it = timers_.begin(); it != timers_.end(); ++it)
            if (it->second.at <= now && (due == timers_.end() || it->second.at < due->second.at)) due = it;
          if (due == timers_.end()) return ran;
          fn = std::move(due->second.fn);
          timers_.erase(due);
        }
      }
      fn();
    }
    return ran;
  }
  ~BenchLoop() override {
    std::lock_guard lock(m_);
    posted_.clear();
    timers_.clear();
  }

 private:
  struct Timer {
    Clock::time_point at;
    std::function<void()> fn;
  };
  std::mutex m_;
  TimerId next_ = 1;
  std::map<TimerId, Timer> timers_;
  std::deque<std::function<void()>> posted_;
};

}  // namespace vellumor::bench
