// The default loop on GLib's default main context, which the launcher's GTK main loop runs.
#include <glib.h>
#include <signal.h>

#include <memory>
#include <mutex>
#include <unordered_map>

#include "base/serial_queue.h"
#include "shell/loop.h"

namespace vellumor::shell {
namespace {

class GLibLoop final : public Loop {
 public:
  TimerId after(std::chrono::milliseconds delay, std::function<void()> fn) override {
    auto* call = new Call{this, 0, std::move(fn)};
    guint ms = delay.count() <= 0 ? 0 : static_cast<guint>(delay.count());
    guint source = g_timeout_add_full(G_PRIORITY_DEFAULT, ms, &GLibLoop::fire, call, &GLibLoop::drop);
    std::lock_guard lock(mutex_);
    call->id = ++next_;
    sources_[call->id] = source;
    return call->id;
  }

  void cancel(TimerId id) override {
    guint source = 0;
    {
      std::lock_guard lock(mutex_);
      auto it = sources_.find(id);
      if (it == sources_.end()) return;
      source = it->second;
      sources_.erase(it);
    }
    g_source_remove(source);
  }

  void post(std::function<void()> fn) override {
    auto* f = new std::function<void()>(std::move(fn));
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer p) -> gboolean {
          (*static_cast<std::function<void()>*>(p))();
          return G_SOURCE_REMOVE;
        },
        f, [](gpointer p) { delete static_cast<std::function<void()>*>(p); });
  }

 private:
  struct Call {
    GLibLoop* loop;
    TimerId id;
    std::function<void()> fn;
  };

  static gboolean fire(gpointer p) {
    auto* call = static_cast<Call*>(p);
    {
      std::lock_guard lock(call->loop->mutex_);
      call->loop->sources_.erase(call->id);
    }
    call->fn();
    return G_SOURCE_REMOVE;
  }
  static void drop(gpointer p) { delete static_cast<Call*>(p); }

  std::mutex mutex_;
  TimerId next_ = 0;
  std::unordered_map<TimerId, guint> sources_;
};

}  // namespace

Loop& mainLoop() {
  static GLibLoop loop;
  return loop;
}

namespace {

// The queue of the shell's own for an empty one (see loop.h).
void onOwnQueue(std::function<void()> job) {
  static auto* own = new base::SerialQueue();  // kept to the end of the process
  own->post(std::move(job));
}

}  // namespace

void runInBackground(const Queue& queue, Loop& loop, std::function<void()> work, std::function<void()> done) {
  auto job = [&loop, work = std::move(work), done = std::move(done)]() mutable {
    // The queue's thread keeps the mask for its next jobs, which want the same.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    work();
    if (done) loop.post(std::move(done));
  };
  if (queue) queue(std::move(job));
  else onOwnQueue(std::move(job));
}

}  // namespace vellumor::shell
