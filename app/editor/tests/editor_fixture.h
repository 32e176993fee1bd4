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
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "editor/editor_state.h"
#include "shell/loop.h"

namespace vellumor::editor::testing {

// `post` may come from any thread (a view's file thread hands its results back through it);
// everything else, and what is posted, runs on the test's thread.
class FakeLoop final : public shell::Loop {
 public:
  // What was never run is dropped one by one outside the lock: dropping a closure can post
  // again (a released busy token does).
  ~FakeLoop() override {
    for (;;) {
      std::deque<std::function<void()>> posted;
      std::map<TimerId, Timer> timers;
      {
        std::lock_guard lock(mutex_);
        if (posted_.empty() && timers_.empty()) break;
        posted.swap(posted_);
        timers.swap(timers_);
      }
    }
  }
  TimerId after(std::chrono::milliseconds delay, std::function<void()> fn) override {
    std::lock_guard lock(mutex_);
    const TimerId id = next_++;
    timers_[id] = {now_ + delay.count() * 1000, std::move(fn)};
    return id;
  }
  void cancel(TimerId id) override {
    std::lock_guard lock(mutex_);
    timers_.erase(id);
  }
  void post(std::function<void()> fn) override {
    std::lock_guard lock(mutex_);
    posted_.push_back(std::move(fn));
  }

  // Runs what is posted, then due timers, until nothing is left at the present time.
  void drain() {
    for (int guard = 0; guard < 100000; ++guard) {
      // Taken out under the lock, run and dropped outside it: both may post again.
      std::function<void()> fn = next();
      if (!fn) return;
      fn();
    }
  }
  // Moves the clock in 10 ms steps, running everything due on the way.
  void advance(std::int64_t ms) {
    for (std::int64_t t = 0; t < ms; t += 10) {
      {
        std::lock_guard lock(mutex_);
        now_ += 10'000;
      }
      drain();
    }
  }
  // Drains in real time (the clock stays) until `done` holds or `limit` passed: for work on
  // another thread. The limit is real time, not a count of rounds, so a loaded machine (each
  // round slower) gets as long as an idle one; it only bounds a test that fails.
  template <class F>
  bool waitFor(F done, std::chrono::seconds limit = std::chrono::seconds(60)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    do {
      drain();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (std::chrono::steady_clock::now() < until);
    drain();
    return done();
  }
  std::int64_t nowMicros() const {
    std::lock_guard lock(mutex_);
    return now_;
  }

 private:
  struct Timer {
    std::int64_t at;
    std::function<void()> fn;
  };
  std::function<void()> next() {
    std::lock_guard lock(mutex_);
    if (!posted_.empty()) {
      auto fn = std::move(posted_.front());
      posted_.pop_front();
      return fn;
    }
    auto due = timers_.end();
    for (auto it = timers_.begin(); it != timers_.end(); ++it)
      if (it->second.at <= now_ && (due == timers_.end() || it->second.at < due->second.at)) due = it;
    if (due == timers_.end()) return {};
    auto fn = std::move(due->second.fn);
    timers_.erase(due);
    return fn;
  }

  mutable std::mutex mutex_;
  std::int64_t now_ = 1'000'000'000;
  TimerId next_ = 1;
  std::map<TimerId, Timer> timers_;
  std::deque<std::function<void()>> posted_;
};

// Counts the views still closing. A view's file thread keeps posting to the loop until the
// view's final save is done, and writes into the note folder until then: a test waits for
// `allClosed` before its loop and folder go away.
class ClosingViews {
 public:
  // Chains onto the args' own onClosed.
  void watch(InkPageArgs& args) {
    ++*open_;
    args.onClosed = [open = open_, theirs = std::move(args.onClosed)](SaveOutcome o) {
      --*open;
      if (theirs) theirs(o);
    };
  }
  bool allClosed() const { return *open_ == 0; }

 private:
  std::shared_ptr<int> open_ = std::make_shared<int>(0);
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
  std::vector<std::string> notices;
  std::unique_ptr<InkPageState> state;

  InkPageState& open(InkPageArgs args = {}, notes::PdfPages* pdf = nullptr, toolkit::Size viewport = {1000, 800}) {
    InkPageState::Services s;
    s.loop = &loop;
    s.io = &io;
    s.pdf = pdf;
    s.sheet = [this] { return sheet; };
    s.nowMicros = [this] { return loop.nowMicros(); };
    s.problem = [this](const std::string& title, const std::string&, const std::string&) { problems.push_back(title); };
    s.notice = [this](const std::string& text) { notices.push_back(text); };
    state = std::make_unique<InkPageState>(std::move(args), std::move(s));
    state->column().setViewport(viewport);
    state->load();
    loop.drain();
    state->column().viewChanged();
    return *state;
  }
};

}  // namespace vellumor::editor::testing
