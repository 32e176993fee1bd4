/*
 * Starts the update check some time after launch and steers the way out of the program. An exit
 * request first runs the save hook, then installs an update if one is ready, and only then calls
 * allowExit. The wait for the save is limited by a timer, so a hook that never reports back cannot
 * block the exit. Callbacks that may outlive the object hold a weak pointer to alive_ and test it
 * before touching members.
 */
#include "shell/app_lifecycle.h"

namespace vellumor::shell {

AppLifecycle::AppLifecycle(Loop& loop, Updater updater, Installer installer, ShellQueues queues)
    : loop_(loop), updates_(std::move(updater), std::move(queues)), installer_(std::move(installer)) {
  if (!installer_) {
    installer_ = [this](std::function<void()> done) {
      // Copied on the loop, so the background task works on its own updater and does not reach
      // into this object.
      Updater updater = updates_.updater();
      runInBackground(updates_.queues().desktop, loop_, [updater] { updater.installOnExit(); }, std::move(done));
    };
  }
  if (updates_.updater().supported()) {
    std::weak_ptr<bool> alive = alive_;
    timer_ = loop_.after(kUpdateDelay, [this, alive] {
      if (alive.expired()) return;
      // Cleared first, because the timer has fired and the destructor must not cancel its id.
      timer_ = 0;
      updates_.start(loop_);
    });
  }
}

AppLifecycle::~AppLifecycle() {
  if (timer_) loop_.cancel(timer_);
  *alive_ = false;
}

void AppLifecycle::onExitRequest(std::function<void()> allowExit) {
  onExitRequest(saveOnExit(), std::move(allowExit));
}

void AppLifecycle::onExitRequest(const SaveHook& hook, std::function<void()> allowExit) {
  if (!hook) {
    afterSave(std::move(allowExit));
    return;
  }
  // Whichever comes first, the save's end or the time-out, goes on; the other is dropped.
  struct Wait {
    bool settled = false;
    Loop::TimerId timer = 0;
    std::function<void()> next;
  };
  auto wait = std::make_shared<Wait>();
  std::weak_ptr<bool> alive = alive_;
  wait->next = [this, alive, allowExit = std::move(allowExit)]() mutable {
    // If the object is gone, the update step is skipped but the exit still goes ahead.
    if (alive.expired()) {
      allowExit();
      return;
    }
    afterSave(std::move(allowExit));
  };
  // The loop is captured by itself, since these callbacks may run after this object is destroyed.
  Loop* loop = &loop_;
  auto settle = [loop, wait](bool timedOut) {
    if (wait->settled) return;
    wait->settled = true;
    if (!timedOut && wait->timer) loop->cancel(wait->timer);
    // Moved out before the call, so the shared Wait no longer holds allowExit while a late
    // callback keeps it alive.
    auto next = std::move(wait->next);
    next();
  };
  wait->timer = loop_.after(kSaveWait, [settle] { settle(true); });
  try {
    // The hook may finish on another thread; continue on the loop either way.
    hook([loop, settle] { loop->post([settle] { settle(false); }); });
  } catch (...) {
    // A hook that throws counts as finished. If it had already posted its end, that later call
    // finds settled set and does nothing.
    settle(false);
  }
}

void AppLifecycle::afterSave(std::function<void()> allowExit) {
  const std::optional<UpdateNotice>& notice = updates_.notice();
  if (notice && notice->ready) {
    installer_([allowExit = std::move(allowExit)] { allowExit(); });
    return;
  }
  allowExit();
}

}  // namespace vellumor::shell
