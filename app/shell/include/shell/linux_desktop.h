// Registering the program with the Linux desktop (icon + desktop entry in the user's data
// folder) and showing files in the file manager. Blocking file and process work: from the UI
// thread use the *Async forms, which run it in the background.
#pragma once

#include <functional>
#include <string>

#include "shell/loop.h"

namespace vellumor::shell {

inline constexpr const char* kAppId = "app.kavo.vellumor";
// Present in test runs of the toolkit: desktop integration stays off, reveals are instant.
// Read once by the composition root, which hands on what it says.
inline constexpr const char* kTestRunVariable = "VELLUMOR_TEST_RUN";

// True when it wrote the entry, or the entry was current but the icon had to be copied.
// False when nothing needed doing, outside an AppImage, in test runs (`testRun`), or on any
// failure. The shipped icon's path defaults to the program's folder + "/data/".
bool integrateLinuxDesktop(bool testRun);
bool integrateLinuxDesktop(const std::string& shippedIcon, bool testRun);
// Fire and forget, off the UI thread.
void integrateLinuxDesktopAsync(Loop& loop, const Queue& desktop, bool testRun);

std::string desktopEntry(const std::string& programPath, const std::string& iconPath);
// The path quoted as one argument of an Exec key, with the desktop entry's string escaping.
std::string execArg(const std::string& path);
// "file://" + the percent-encoded absolute path.
std::string fileUri(const std::string& absolutePath);

// Shows the item in the file manager, falling back to opening its folder. Empty on success,
// else the failure text ("xdg-open: " + its standard error).
struct RevealResult {
  bool ok = true;
  std::string error;
};
RevealResult revealOnLinux(const std::string& path);
// Opens the folder itself in the file manager (blocking: call off the UI thread).
RevealResult showFolderOnLinux(const std::string& folder);
void revealOnLinuxAsync(Loop& loop, const Queue& desktop, const std::string& path,
                        std::function<void(RevealResult)> done);

}  // namespace vellumor::shell
