// The application object's logic apart from its view: the one-shot update timer and the
// answer to the platform's exit request. Asynchronous on the injected loop; nothing here
// blocks it. UI thread only.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "shell/loop.h"
#include "shell/startup.h"
#include "shell/updater.h"

namespace vellumor::shell {

class AppLifecycle {
 public:
  static constexpr std::chrono::milliseconds kUpdateDelay{6000};
  static constexpr std::chrono::milliseconds kSaveWait{20000};

  // Installs the ready update and calls done when that has ended (no time limit).
  using Installer = std::function<void(std::function<void()> done)>;

  // Arms the update timer when the updater is supported. Without an installer, the ready
  // update is installed by Updater::installOnExit on the desktop queue. The update round runs
  // on the updates queue.
  AppLifecycle(Loop& loop, Updater updater, Installer installer = {}, ShellQueues queues = {});
  // Cancels the update timer.
  ~AppLifecycle();
  AppLifecycle(const AppLifecycle&) = delete;
  AppLifecycle& operator=(const AppLifecycle&) = delete;

  UpdateState& updates() { return updates_; }
  bool updateTimerArmed() const { return timer_ != 0; }

  // The exit request: waits for the save hook at most 20 s (its errors swallowed), then
  // installs a ready update, then calls allowExit. Never refuses.
  void onExitRequest(std::function<void()> allowExit);
  void onExitRequest(const SaveHook& hook, std::function<void()> allowExit);

 private:
  void afterSave(std::function<void()> allowExit);

  Loop& loop_;
  UpdateState updates_;
  Installer installer_;
  Loop::TimerId timer_ = 0;
  // Lets callbacks that outlive this object see that it is gone.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vellumor::shell
