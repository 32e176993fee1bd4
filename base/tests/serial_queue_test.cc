/*
 * Posts numbered jobs and checks, once the queue is gone, that they ran in order, off the caller's
 * thread, and past one that throws.
 */
#include "base/serial_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <vector>

namespace vellumor::base {
namespace {

TEST(SerialQueue, RunsJobsInOrderOffTheCallingThreadAndDrainsOnDestruction) {
  std::vector<int> order;
  std::atomic<bool> sawOtherThread{true};
  const auto caller = std::this_thread::get_id();
  {
    SerialQueue q;
    for (int i = 0; i < 100; ++i)
      q.post([&, i] {
        if (std::this_thread::get_id() == caller) sawOtherThread = false;
        if (i == 3) throw std::runtime_error("a failing job does not stop the queue");
        order.push_back(i);
      });
    std::promise<bool> on;
    q.post([&] { on.set_value(q.onQueue()); });
    EXPECT_TRUE(on.get_future().get());
    EXPECT_FALSE(q.onQueue());
    for (int i = 100; i < 110; ++i) q.post([&, i] { order.push_back(i); });
  }
  // These are the 110 numbered jobs less number 3, which throws before its push. The destructor
  // has joined the worker, so order needs no lock here.
  ASSERT_EQ(order.size(), 109u);
  for (std::size_t k = 1; k < order.size(); ++k) EXPECT_LT(order[k - 1], order[k]);
  EXPECT_TRUE(sawOtherThread);
}

}  // namespace
}  // namespace vellumor::base
