// The open-file channel between launches: the running program listens on a Unix socket in the
// user's private runtime folder, and a later launch that names a file hands the path over there
// and ends instead of opening a second window. A call carries a method name and one text
// argument (method "open" with a path); the listener hands each call to the UI thread.
//
// Safety: the socket lives in a folder only the user can enter (checked, never a link), the
// peer must run as the same user, a call is at most `kMaxCall` bytes and must arrive within
// `kCallTimeout`; anything else is dropped without an answer, and the channel goes on.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace vellumor::shell {

inline constexpr std::size_t kMaxCall = 64 * 1024;
inline constexpr std::chrono::milliseconds kCallTimeout{1000};

// The socket of the run whose folders are named by `identity` (runs with other VELLUMOR_HOME
// folders get other channels): in $XDG_RUNTIME_DIR, else in a private folder made under the
// temporary folder. None when no private folder is available.
std::optional<std::string> openChannelPath(std::string_view identity);

// Sends one call to the program listening at `socketPath`; true once it has taken the call.
// Waits at most `kCallTimeout` for each step; false when nothing listens there.
bool sendOpenCall(const std::string& socketPath, std::string_view method, std::string_view argument);

class OpenChannel {
 public:
  // Runs on the channel's own thread: must hand the call over to the UI thread.
  using Call = std::function<void(std::string method, std::string argument)>;

  // Listens at `socketPath`, replacing a socket left by a run that ended without removing it.
  // Fails (NotAvailable) while another live program listens there, or on a system error.
  static base::Result<std::unique_ptr<OpenChannel>> listen(const std::string& socketPath, Call onCall);
  // Stops listening and removes the socket.
  ~OpenChannel();
  OpenChannel(const OpenChannel&) = delete;
  OpenChannel& operator=(const OpenChannel&) = delete;

 private:
  struct Impl;
  explicit OpenChannel(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace vellumor::shell
