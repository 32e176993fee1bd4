/*
 * Runs PDF jobs one at a time on a single thread that owns the library context and the open
 * documents. Callers push jobs under the mutex; the loop takes the top one and runs it outside the
 * lock with the session, or with null when it is cancelled. Shutdown stops the loop, answers the
 * waiting jobs with null, then drops the documents and the context.
 */
#include "pdf/worker.h"

namespace vellumor::pdf {

Result<int> Session::open(const std::string& path, const std::string& password) {
  if (!context_) return fail(ErrorKind::Internal, "The PDF library could not start.");
  auto d = WorkerDocument::open(*context_, path, password);
  if (!d) return propagate(d);
  return adopt(std::move(*d));
}

Result<int> Session::openBytes(std::vector<std::uint8_t> bytes, const std::string& password) {
  if (!context_) return fail(ErrorKind::Internal, "The PDF library could not start.");
  auto d = WorkerDocument::openBytes(*context_, std::move(bytes), password);
  if (!d) return propagate(d);
  return adopt(std::move(*d));
}

Result<int> Session::create() {
  if (!context_) return fail(ErrorKind::Internal, "The PDF library could not start.");
  auto d = WorkerDocument::create(*context_);
  if (!d) return propagate(d);
  return adopt(std::move(*d));
}

int Session::adopt(std::unique_ptr<WorkerDocument> doc) {
  // Closing a document does not free its number for reuse, so a stale handle finds nothing instead
  // of another document.
  int h = next_++;
  docs_.emplace(h, std::move(doc));
  return h;
}

WorkerDocument* Session::document(int handle) {
  auto it = docs_.find(handle);
  return it == docs_.end() ? nullptr : it->second.get();
}

bool Session::close(int handle) { return docs_.erase(handle) > 0; }

Worker::Worker() {
  std::promise<void> started;
  auto ready = started.get_future();
  thread_ = std::thread([this, &started] {
    auto c = Context::create();
    if (c) session_.context_ = std::move(*c);
    started.set_value();
    loop();
  });
  // Waits until the attempt to create the context is over. If it failed, the thread still runs and
  // the session's open calls return an error.
  ready.wait();
}

Worker::~Worker() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void Worker::enqueue(Priority p, CancelToken token, std::function<void(Session*)> run) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!stopping_) {
      queue_.push(Job{static_cast<int>(p), seq_++, std::move(token), std::move(run)});
      wake_.notify_one();
      return;
    }
  }
  // Once stopping, the job runs at once on the caller's thread with a null session, outside the
  // lock, so its result is still delivered.
  run(nullptr);
}

void Worker::loop() {
  for (;;) {
    Job job;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      // Stopping wins over queued jobs; they are left for the drain below.
      if (stopping_) break;
      // top() gives a const reference, so the cast allows a move; the pop follows under the same
      // lock.
      job = std::move(const_cast<Job&>(queue_.top()));
      queue_.pop();
    }
    job.run(job.token.cancelled() ? nullptr : &session_);
  }
  // Jobs still waiting are cancelled; documents close on this thread.
  std::unique_lock<std::mutex> lock(mutex_);
  while (!queue_.empty()) {
    Job job = std::move(const_cast<Job&>(queue_.top()));
    queue_.pop();
    lock.unlock();
    job.run(nullptr);
    lock.lock();
  }
  lock.unlock();
  // Documents were opened on the context, so they go first.
  session_.docs_.clear();
  session_.context_.reset();
}

}  // namespace vellumor::pdf
