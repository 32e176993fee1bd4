// Starting programs with an argument vector (never a shell). The program is looked up on PATH.
// Blocking: call from a background thread, never the UI thread.
#pragma once

#include <string>
#include <vector>

namespace vellumor::base {

struct ProcessResult {
  bool started = false;  // false: the program could not be started (not found, not executable)
  int exitCode = -1;     // -1 when it died from a signal
  std::string standardError;
};

// Writes `input` (when given) to the child's standard input and closes it, then waits for the
// direct child's exit only: programs that leave a daemon holding our pipes open (clipboard
// owners) do not keep us waiting. Standard output goes to /dev/null.
ProcessResult runProcess(const std::vector<std::string>& argv, const std::string* input = nullptr,
                         bool captureStandardError = false);

// Starts the program in its own session and does not wait for it: it is handed to the init
// process, so nothing here has to reap it. False when it could not be started.
bool startDetached(const std::vector<std::string>& argv);

}  // namespace vellumor::base
