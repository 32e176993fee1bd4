// A fake main loop with a hand-moved clock, file work run on the test's own thread, and an
// editor state built on them.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "editor/annotate.h"
#include "shell/loop.h"

namespace vellumor::editor::testing {

class FakeLoop final : public shell::Loop {
 public:
  TimerId after(std::chrono::milliseconds delay, std::function<void()> fn) override {
    const TimerId id = next_++;
    timers_[id] = {now_ + delay.count() * 1000, std::move(fn)};
    return id;
  }
  void cancel(TimerId id) override { timers_.erase(id); }
  void post(std::function<void()> fn) override { posted_.push_back(std::move(fn)); }

  // Runs what is posted, then due timers, until nothing is left at the present time.
  void drain() {
    for (int guard = 0; guard < 100000; ++guard) {
      if (!posted_.empty()) {
        auto fn = std::move(posted_.front());
        posted_.pop_front();
        fn();
        continue;
      }
      auto due = timers_.end();
      for (auto it = timers_.begin(); it != timers_.end(); ++it)
        if (it->second.at <= now_ && (due == timers_.end() || it->second.at < due->second.at)) due = it;
      if (due == timers_.end()) return;
      auto fn = std::move(due->second.fn);
      timers_.erase(due);
      fn();
    }
  }
  // Moves the clock in 10 ms steps, running everything due on the way.
  void advance(std::int64_t ms) {
    for (std::int64_t t = 0; t < ms; t += 10) {
      now_ += 10'000;
      drain();
    }
  }
  std::int64_t nowMicros() const { return now_; }

 private:
  struct Timer {
    std::int64_t at;
    std::function<void()> fn;
  };
  std::int64_t now_ = 1'000'000'000;
  TimerId next_ = 1;
  std::map<TimerId, Timer> timers_;
  std::deque<std::function<void()>> posted_;
};

// Runs file work at once on the test thread; `done` goes through the loop like the real one.
class InlineBackground final : public Background {
 public:
  explicit InlineBackground(FakeLoop& loop) : loop_(loop) {}
  void run(std::function<void()> work, std::function<void()> done) override {
    if (work) work();
    if (done) loop_.post(std::move(done));
  }

 private:
  FakeLoop& loop_;
};

struct Editor {
  FakeLoop loop;
  InlineBackground io{loop};
  bool sheet = false;
  std::vector<std::string> problems;
  std::unique_ptr<InkPageState> state;

  InkPageState& open(InkPageArgs args = {}, notes::PdfPages* pdf = nullptr, toolkit::Size viewport = {1000, 800}) {
    InkPageState::Services s;
    s.loop = &loop;
    s.io = &io;
    s.pdf = pdf;
    s.sheet = [this] { return sheet; };
    s.nowMicros = [this] { return loop.nowMicros(); };
    s.problem = [this](const std::string& title, const std::string&, const std::string&) { problems.push_back(title); };
    state = std::make_unique<InkPageState>(std::move(args), std::move(s));
    state->viewport = viewport;
    state->load();
    loop.drain();
    state->viewChanged();
    return *state;
  }
};

}  // namespace vellumor::editor::testing
