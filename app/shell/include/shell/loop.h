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

// A queue of background jobs, run one after another in the order given on the queue's own
// thread: a base::SerialQueue made in app/main.cc and handed to whoever needs it.
using Queue = std::function<void(std::function<void()>)>;

// The shell's two queues: the desktop's work (the desktop integration, the file manager, the
// clipboard's helpers, installing an update) and, apart, the update check, which may download
// for minutes and so holds up no other work.
struct ShellQueues {
  Queue desktop, updates;
};

// Runs work on `queue` and hands its result to done on the loop's thread. The work runs with
// SIGPIPE blocked, so a closed pipe or socket gives an error instead of a signal.
//
// An empty queue (tests, which make none) runs the work on a queue of the shell's own, made at
// first use and kept to the end of the process. This is the one place with such a fallback:
// every shell function and type that takes a Queue or ShellQueues passes it on to here.
void runInBackground(const Queue& queue, Loop& loop, std::function<void()> work, std::function<void()> done = {});

}  // namespace vellumor::shell
