#pragma once

namespace vellumor::shell {
// The running program's version, as the updater compares it and the timing report shows it.
inline constexpr const char* kAppVersion = "0.4.1";
}  // namespace vellumor::shell
