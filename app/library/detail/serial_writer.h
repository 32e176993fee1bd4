// One background thread that runs posted jobs one after another, in posting order: at most
// one write of a file is in flight and the last one holds every change made before it ran.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

namespace vellumor::library::detail {

class SerialWriter {
 public:
  SerialWriter() = default;
  SerialWriter(const SerialWriter&) = delete;
  SerialWriter& operator=(const SerialWriter&) = delete;
  // Runs what is queued, then stops.
  ~SerialWriter();

  // The job must not throw; the future completes when it has run.
  std::shared_future<void> post(std::function<void()> job);
  // Waits until everything posted so far has run.
  void drain();

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::pair<std::function<void()>, std::promise<void>>> jobs_;
  std::shared_future<void> last_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace vellumor::library::detail
