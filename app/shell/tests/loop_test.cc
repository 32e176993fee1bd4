#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "shell/loop.h"

namespace vellumor::shell {
namespace {

using namespace std::chrono_literals;

// Spins the default context (what the launcher's main loop runs) until done or 5 s.
void spinUntil(const std::function<bool()>& done) {
  auto end = std::chrono::steady_clock::now() + 5s;
  while (!done() && std::chrono::steady_clock::now() < end) {
    g_main_context_iteration(nullptr, FALSE);
    std::this_thread::sleep_for(1ms);
  }
}

TEST(MainLoopTest, TimersFireInOrderAndCancelledOnesNever) {
  std::vector<int> fired;
  Loop& loop = mainLoop();
  loop.after(30ms, [&] { fired.push_back(2); });
  Loop::TimerId cancelled = loop.after(10ms, [&] { fired.push_back(99); });
  loop.after(5ms, [&] { fired.push_back(1); });
  loop.cancel(cancelled);
  spinUntil([&] { return fired.size() >= 2; });
  std::this_thread::sleep_for(20ms);
  g_main_context_iteration(nullptr, FALSE);
  EXPECT_EQ(fired, (std::vector<int>{1, 2}));
  loop.cancel(cancelled);  // again: ignored
}

TEST(MainLoopTest, BackgroundWorkHandsItsResultToTheLoopThread) {
  const auto mainThread = std::this_thread::get_id();
  std::atomic<bool> workedElsewhere{false};
  bool doneOnMain = false;
  runInBackground(
      {}, mainLoop(), [&] { workedElsewhere = std::this_thread::get_id() != mainThread; },
      [&] { doneOnMain = std::this_thread::get_id() == mainThread; });
  spinUntil([&] { return doneOnMain; });
  EXPECT_TRUE(workedElsewhere);
  EXPECT_TRUE(doneOnMain);
}

// The work goes to the queue it is given (the program's, made in main), nowhere else; its
// result still comes back on the loop's thread.
TEST(MainLoopTest, BackgroundWorkRunsOnTheQueueItIsGiven) {
  std::vector<std::function<void()>> queued;
  bool worked = false, done = false;
  runInBackground([&](std::function<void()> job) { queued.push_back(std::move(job)); }, mainLoop(),
                  [&] { worked = true; }, [&] { done = true; });
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_FALSE(worked) << "run before its queue ran it";
  std::thread([&] { queued[0](); }).join();
  EXPECT_TRUE(worked);
  EXPECT_FALSE(done) << "done waits for the loop";
  spinUntil([&] { return done; });
  EXPECT_TRUE(done);
}

}  // namespace
}  // namespace vellumor::shell
