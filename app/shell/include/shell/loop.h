// The main loop as the shell's asynchronous code sees it: run a function later on the UI
// thread, after a delay or as soon as possible. Injected, so that timing logic is testable
// with a fake clock and never blocks the real loop.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace vellumor::shell {

class Loop {
 public:
  using TimerId = uint64_t;
  virtual ~Loop() = default;
  // Runs fn on the UI thread after the delay. The id is never 0.
  virtual TimerId after(std::chrono::milliseconds delay, std::function<void()> fn) = 0;
  // A timer that already fired or was cancelled is ignored.
  virtual void cancel(TimerId id) = 0;
  // Callable from any thread: runs fn on the UI thread soon.
  virtual void post(std::function<void()> fn) = 0;
};

// The process's default main loop (GLib's default context, which the launcher runs).
Loop& mainLoop();

// Runs work on the desktop queue (jobs in order) and hands its result to done on the loop's
// thread. The work runs with SIGPIPE blocked, so a closed pipe or socket gives an error instead
// of a signal.
void runInBackground(Loop& loop, std::function<void()> work, std::function<void()> done = {});
// The same on the updates' queue: a check that downloads may take minutes, so it holds up no
// other work.
void runUpdateInBackground(Loop& loop, std::function<void()> work, std::function<void()> done = {});
// The queues these use, set once at the program's start. Without them, queues of the shell's own.
void setBackgroundQueues(std::function<void(std::function<void()>)> desktop,
                         std::function<void(std::function<void()>)> updates);

}  // namespace vellumor::shell
