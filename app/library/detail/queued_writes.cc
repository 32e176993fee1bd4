/*
 * Pairs each job with a promise, so a caller can wait for one job through its future or, through
 * drain, for the latest one.
 */
#include "detail/queued_writes.h"

namespace vellumor::library::detail {

QueuedWrites::QueuedWrites(WriteQueue queue) : queue_(std::move(queue)) {
  if (!queue_) {
    own_ = std::make_unique<base::SerialQueue>();
    queue_ = [q = own_.get()](std::function<void()> job) { q->post(std::move(job)); };
  }
}

QueuedWrites::~QueuedWrites() = default;

std::shared_future<void> QueuedWrites::post(std::function<void()> job) {
  // std::function needs a copyable callable and a promise can only be moved, so the wrapper shares
  // it.
  auto done = std::make_shared<std::promise<void>>();
  std::shared_future<void> future = done->get_future().share();
  {
    std::lock_guard lock(mutex_);
    last_ = future;
  }
  queue_([job = std::move(job), done] {
    job();
    done->set_value();
  });
  return future;
}

void QueuedWrites::drain() {
  std::shared_future<void> last;
  {
    std::lock_guard lock(mutex_);
    last = last_;
  }
  // Not valid until something was posted.
  if (last.valid()) last.wait();
}

}  // namespace vellumor::library::detail
