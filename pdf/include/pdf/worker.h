// The one PDF worker: a background thread that owns the MuPDF context and every open document,
// and serves jobs one after another, most urgent first (visible page > neighbours > thumbnails >
// export; first come first served within one priority). Jobs get the Session; what they return
// reaches the caller through a std::future. A job must not wait on another job.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <queue>
#include <stdexcept>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "pdf/cancel.h"
#include "pdf/document.h"
#include "pdf/result.h"

namespace vellumor::pdf {

enum class Priority { Visible = 0, Neighbour = 1, Thumbnail = 2, Export = 3 };

// Thrown into the future of a job that was cancelled before it ran (jobs that return a Result
// get an error value of kind Cancelled instead).
struct JobCancelled : std::runtime_error {
  JobCancelled() : std::runtime_error("The PDF job was cancelled.") {}
};

// What a job sees on the worker: the context and the open documents by handle. Worker thread only.
class Session {
 public:
  // nullptr when the PDF library could not start.
  Context* context() { return context_.get(); }
  Result<int> open(const std::string& path, const std::string& password = {});
  Result<int> openBytes(std::vector<std::uint8_t> bytes, const std::string& password = {});
  Result<int> create();
  // Takes a document made by a job; gives its handle.
  int adopt(std::unique_ptr<WorkerDocument> doc);
  // Borrowed; nullptr for a handle that is not open.
  WorkerDocument* document(int handle);
  bool close(int handle);
  std::size_t openCount() const { return docs_.size(); }

 private:
  friend class Worker;
  std::unique_ptr<Context> context_;
  std::map<int, std::unique_ptr<WorkerDocument>> docs_;
  int next_ = 1;
};

template <class T> struct IsResult : std::false_type {};
template <class T> struct IsResult<Result<T>> : std::true_type {};

class Worker {
 public:
  Worker();
  // Cancels jobs that have not started, lets the running one finish, closes all documents.
  ~Worker();
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  template <class F>
  auto submit(Priority priority, F&& job, CancelToken token = {})
      -> std::future<std::invoke_result_t<F&, Session&>> {
    using R = std::invoke_result_t<F&, Session&>;
    auto promise = std::make_shared<std::promise<R>>();
    auto future = promise->get_future();
    enqueue(priority, token, [promise, job = std::forward<F>(job)](Session* s) mutable {
      if (!s) {
        if constexpr (IsResult<R>::value) {
          promise->set_value(R(fail(ErrorKind::Cancelled, "Cancelled.")));
        } else {
          promise->set_exception(std::make_exception_ptr(JobCancelled{}));
        }
        return;
      }
      try {
        if constexpr (std::is_void_v<R>) {
          job(*s);
          promise->set_value();
        } else {
          promise->set_value(job(*s));
        }
      } catch (...) {
        promise->set_exception(std::current_exception());
      }
    });
    return future;
  }

  bool onWorkerThread() const { return std::this_thread::get_id() == thread_.get_id(); }

 private:
  struct Job {
    int priority;
    std::uint64_t seq;
    CancelToken token;
    std::function<void(Session*)> run;
  };
  struct Later {
    bool operator()(const Job& a, const Job& b) const {
      return a.priority != b.priority ? a.priority > b.priority : a.seq > b.seq;
    }
  };
  void enqueue(Priority p, CancelToken token, std::function<void(Session*)> run);
  void loop();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::priority_queue<Job, std::vector<Job>, Later> queue_;
  std::uint64_t seq_ = 0;
  bool stopping_ = false;
  Session session_;
  std::thread thread_;
};

}  // namespace vellumor::pdf
