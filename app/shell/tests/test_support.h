// Helpers of the shell's tests: temporary folders, environment overrides, a fake loop with a
// fake clock, and recording shim programs put first on PATH.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "shell/loop.h"
#include "testing/temp_dir.h"

namespace vellumor::shell::testing {

namespace fs = std::filesystem;

// The shared temporary folder, its path as a string as these tests spell it.
class TempDir {
 public:
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  vellumor::testing::TempDir owner_{"vellumor-shell"};
  std::string path_ = owner_.path().string();
};

inline void writeText(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

inline std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Sets (or with nullopt unsets) a variable for the scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    if (value) setenv(name, value->c_str(), 1);
    else unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_) setenv(name_.c_str(), old_->c_str(), 1);
    else unsetenv(name_.c_str());
  }

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// Timers run only when the test advances the clock; posts may come from other threads.
class FakeLoop final : public Loop {
 public:
  TimerId after(std::chrono::milliseconds delay, std::function<void()> fn) override {
    TimerId id = ++next_;
    timers_[id] = {now_ + delay, std::move(fn)};
    return id;
  }
  void cancel(TimerId id) override { timers_.erase(id); }
  void post(std::function<void()> fn) override {
    std::lock_guard lock(mutex_);
    posted_.push_back(std::move(fn));
    cv_.notify_all();
  }

  std::chrono::milliseconds now() const { return now_; }
  size_t pendingTimers() const { return timers_.size(); }

  // Runs posted work, then every timer due up to now + d, in time order.
  void advance(std::chrono::milliseconds d) {
    const auto end = now_ + d;
    runPosted();
    for (;;) {
      auto due = timers_.end();
      for (auto it = timers_.begin(); it != timers_.end(); ++it)
        if (it->second.at <= end && (due == timers_.end() || it->second.at < due->second.at)) due = it;
      if (due == timers_.end()) break;
      now_ = due->second.at;
      auto fn = std::move(due->second.fn);
      timers_.erase(due);
      fn();
      runPosted();
    }
    now_ = end;
  }

  void runPosted() {
    for (;;) {
      std::vector<std::function<void()>> work;
      {
        std::lock_guard lock(mutex_);
        work.swap(posted_);
      }
      if (work.empty()) return;
      for (auto& fn : work) fn();
    }
  }

  // Waits (really) until something is posted from a background thread, then runs it.
  bool waitForPost(std::chrono::seconds timeout = std::chrono::seconds(30)) {
    {
      std::unique_lock lock(mutex_);
      if (!cv_.wait_for(lock, timeout, [&] { return !posted_.empty(); })) return false;
    }
    runPosted();
    return true;
  }

 private:
  struct Timer {
    std::chrono::milliseconds at;
    std::function<void()> fn;
  };
  std::chrono::milliseconds now_{0};
  TimerId next_ = 0;
  std::map<TimerId, Timer> timers_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<std::function<void()>> posted_;
};

// Programs that log their arguments (one "[arg]" per line after a "name" line) to
// <dir>/calls.log, keep their standard input in <dir>/<name>.stdin when asked, and exit with
// a chosen code. PATH holds only the shim folder for the scope, so no real program can run.
class Shims {
 public:
  Shims() : path_("PATH", dir_.path()) {}
  const std::string& dir() const { return dir_.path(); }
  std::string log() const { return readText(dir_ / "calls.log"); }

  void add(const std::string& name, int exitCode, bool keepStdin = false, const std::string& extra = "") {
    std::string script = "#!/bin/sh\n";
    script += "{ printf '%s\\n' '" + name + "'; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; } >> '" +
              (dir_ / "calls.log") + "'\n";
    if (keepStdin) script += "/bin/cat > '" + (dir_ / (name + ".stdin")) + "'\n";
    script += extra;
    script += "exit " + std::to_string(exitCode) + "\n";
    const std::string file = dir_ / name;
    writeText(file, script);
    chmod(file.c_str(), 0755);
  }

  // Polls for the log to contain `count` calls of `name` (for programs not waited for).
  bool waitForCalls(const std::string& name, size_t count, std::chrono::milliseconds timeout) const {
    auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
      if (calls(name) >= count) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return calls(name) >= count;
  }
  size_t calls(const std::string& name) const {
    std::istringstream in(log());
    std::string line;
    size_t n = 0;
    while (std::getline(in, line))
      if (line == name) ++n;
    return n;
  }

 private:
  TempDir dir_;
  ScopedEnv path_;
};

}  // namespace vellumor::shell::testing
