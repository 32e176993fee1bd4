/*
 * Sets up the program's state at launch: it picks a PDF from the arguments, derives folders from
 * VELLUMOR_HOME and starts tracing and desktop integration. startShell stores the pending PDF and
 * the pinch log path in process-wide values that other code reaches through accessor functions.
 * Paths that arrive later go through ExternalOpens to its listeners.
 */
#include "shell/startup.h"

#include <cctype>
#include <cstdlib>

#include "shell/lab.h"
#include "shell/linux_desktop.h"
#include "shell/trace.h"

namespace vellumor::shell {

std::optional<std::string> choosePendingPdf(const std::vector<std::string>& arguments) {
  // The first match wins and keeps its spelling: {"-v", "A.PDF", "b.pdf"} gives "A.PDF". Whether
  // the file exists is not checked.
  for (const std::string& a : arguments) {
    // For a shorter string size() - 4 would wrap around and substr would throw.
    if (a.size() < 4) continue;
    std::string tail = a.substr(a.size() - 4);
    for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (tail == ".pdf") return a;
  }
  return std::nullopt;
}

ExternalOpens::ListenerId ExternalOpens::listen(std::function<void(const std::string&)> listener) {
  listeners_[++next_] = std::move(listener);
  return next_;
}

void ExternalOpens::cancel(ListenerId id) { listeners_.erase(id); }

void ExternalOpens::add(const std::string& path) {
  // Because the round runs on a copy, a listener cancelled during it may still be called once
  // more, and one added during it first hears the next path.
  auto listeners = listeners_;  // a listener may cancel itself
  for (auto& [id, fn] : listeners) fn(path);
}

void handleOpenChannelCall(ExternalOpens& opens, std::string_view method, const ChannelValue& argument) {
  if (method != "open") return;
  if (const std::string* path = std::get_if<std::string>(&argument)) opens.add(*path);
}

std::optional<std::string>& pendingPdf() {
  // A function-local static is built on first use, so it does not depend on the initialisation
  // order of other files.
  static std::optional<std::string> value;
  return value;
}

ExternalOpens& externalOpens() {
  static ExternalOpens stream;
  return stream;
}

SaveHook& saveOnExit() {
  static SaveHook hook;
  return hook;
}

std::optional<std::string>& pinchLogFile() {
  static std::optional<std::string> file;
  return file;
}

AppConfig appConfigFor(const char* vellumorHome, UpdaterSettings defaults) {
  AppConfig config;
  config.updater = std::move(defaults);
  // A std::string must not be built from null, so an unset variable becomes an empty one and both
  // return the defaults with their version kept.
  const std::string home = vellumorHome ? vellumorHome : "";
  if (home.empty()) return config;
  config.notesDir = home + "/notes";
  config.stateDir = home + "/state";
  config.pinchLogFile = home + "/pinch-log.txt";
  config.updater.version.clear();
  return config;
}

AppConfig startShell(const std::vector<std::string>& arguments, Loop& loop, const StartHooks& hooks) {
  Trace::once("app started");
  pendingPdf() = choosePendingPdf(arguments);
  Trace::hookFrames(hooks.frameTimings);
  integrateLinuxDesktopAsync(loop, hooks.desktop, hooks.testRun);
  if (hooks.afterNextFrame) hooks.afterNextFrame([] { Trace::once("first frame drawn"); });
  (void)lab();
  AppConfig config = appConfigFor(std::getenv("VELLUMOR_HOME"));
  pinchLogFile() = config.pinchLogFile;
  return config;
}

}  // namespace vellumor::shell
