/*
 * Runs jobs on one thread fed from a locked deque; post adds to it, and drain waits on the future
 * of the latest job.
 */
#include "detail/serial_writer.h"

namespace vellumor::library::detail {

SerialWriter::~SerialWriter() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

std::shared_future<void> SerialWriter::post(std::function<void()> job) {
  std::promise<void> done;
  std::shared_future<void> future = done.get_future().share();
  {
    std::lock_guard lock(mutex_);
    jobs_.emplace_back(std::move(job), std::move(done));
    last_ = future;
    // The thread starts with the first job, so an unused writer costs none.
    if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
  }
  wake_.notify_one();
  return future;
}

void SerialWriter::drain() {
  std::shared_future<void> last;
  {
    std::lock_guard lock(mutex_);
    last = last_;
  }
  if (last.valid()) last.wait();
}

void SerialWriter::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
    // Stopping alone does not end the loop: queued jobs still run first.
    if (jobs_.empty()) return;
    auto [job, done] = std::move(jobs_.front());
    jobs_.pop_front();
    // Unlocked while the job runs, so post is not held up.
    lock.unlock();
    job();
    done.set_value();
    lock.lock();
  }
}

}  // namespace vellumor::library::detail
