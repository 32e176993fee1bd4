// Writes of one file, run one after another on a queue: at most one write is in flight and the
// last one holds every change made before it ran. The queue is the program's file queue when
// one is given (nothing then waits for the writes when their owner goes: each job holds what
// it writes), else a queue of its own that finishes what is queued when the owner goes.
#pragma once

#include <functional>
#include <future>
#include <memory>
#include <mutex>

#include "base/serial_queue.h"

namespace vellumor::library::detail {

// Runs a job on a background queue, in order (any thread).
using WriteQueue = std::function<void(std::function<void()>)>;

class QueuedWrites {
 public:
  explicit QueuedWrites(WriteQueue queue = {});
  QueuedWrites(const QueuedWrites&) = delete;
  QueuedWrites& operator=(const QueuedWrites&) = delete;
  ~QueuedWrites();

  // The job must not throw, and must own what it uses; the future completes when it has run.
  std::shared_future<void> post(std::function<void()> job);
  // Waits until everything posted so far has run.
  void drain();

 private:
  WriteQueue queue_;
  std::unique_ptr<base::SerialQueue> own_;  // only without a queue
  std::mutex mutex_;
  std::shared_future<void> last_;
};

}  // namespace vellumor::library::detail
