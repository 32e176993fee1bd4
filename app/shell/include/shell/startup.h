// Start-up state shared by the entry, the home screen and the editor: the PDF named on
// the command line, the open-file channel and its stream of paths, the save-on-exit hook and
// the folders chosen by VELLUMOR_HOME. UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "shell/loop.h"
#include "shell/trace.h"
#include "shell/updater.h"

namespace vellumor::shell {

// The first argument whose lower-case form ends with ".pdf".
std::optional<std::string> choosePendingPdf(const std::vector<std::string>& arguments);

// A broadcast stream: a path added while nobody listens is dropped.
class ExternalOpens {
 public:
  using ListenerId = int;
  ListenerId listen(std::function<void(const std::string&)> listener);
  void cancel(ListenerId id);
  void add(const std::string& path);

 private:
  std::map<ListenerId, std::function<void(const std::string&)>> listeners_;
  ListenerId next_ = 0;
};

// The open-file channel: method "open" with a text argument adds the path to the stream;
// anything else is ignored. Every call is answered with an empty result.
inline constexpr const char* kOpenChannel = "app.kavo.vellumor/open";
using ChannelValue = std::variant<std::monostate, bool, int64_t, double, std::string, std::vector<uint8_t>>;
void handleOpenChannelCall(ExternalOpens& opens, std::string_view method, const ChannelValue& argument);

// The save-on-exit hook: starts saving the open note and calls done when that ends, whether
// it succeeded or not. It may throw.
using SaveHook = std::function<void(std::function<void()> done)>;

// Globals of the shell (one each for the whole application code).
std::optional<std::string>& pendingPdf();
ExternalOpens& externalOpens();
SaveHook& saveOnExit();
std::optional<std::string>& pinchLogFile();

// Where the program keeps its data for this run.
struct AppConfig {
  std::optional<std::string> notesDir;  // none: the home screen's defaults
  std::optional<std::string> stateDir;
  std::optional<std::string> pinchLogFile;
  UpdaterSettings updater;  // version empty: updates off
};
// From the value of VELLUMOR_HOME (nullptr or "" = not set): a home puts notes, state and the
// pinch log under it and switches updates off.
AppConfig appConfigFor(const char* vellumorHome, UpdaterSettings defaults = defaultUpdaterSettings());

// What the toolkit offers the start: frame timings and a one-shot callback after the next
// drawn frame. Either may be empty (headless).
struct StartHooks {
  Trace::FrameHook frameTimings;
  std::function<void(std::function<void()>)> afterNextFrame;
  // Where the desktop integration runs (the program's desktop queue).
  Queue desktop;
  // A test run of the toolkit (its variable is present): no desktop integration.
  bool testRun = false;
};

// The entry's steps that need no view, in order: the trace's start, the pending PDF, frame
// timings, the desktop integration (started, not waited for), the "first frame drawn"
// milestone, the lab flags and VELLUMOR_HOME with the pinch log. Waits for nothing. The
// caller then runs the application with the returned folders and updater.
AppConfig startShell(const std::vector<std::string>& arguments, Loop& loop, const StartHooks& hooks);

}  // namespace vellumor::shell
