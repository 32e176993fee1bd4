// The open-file channel from the other end: any bytes a local program sends to the listening
// socket, read by the channel's own thread and handed on as an open call. Nothing may crash or
// hang; a call that is taken is exactly what a well-formed message says, and an "open" call
// reaches the listeners with its path unchanged.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "shell/open_channel.h"
#include "shell/startup.h"

namespace {

using namespace vellumor::shell;

struct Channel {
  std::string path;
  std::mutex m;
  std::vector<std::pair<std::string, std::string>> calls;
  std::unique_ptr<OpenChannel> channel;

  Channel() {
    std::string dir = (std::filesystem::temp_directory_path() / "vellumor-fuzz-channel-XXXXXX").string();
    if (!::mkdtemp(dir.data())) std::abort();
    path = dir + "/s";
    auto c = OpenChannel::listen(path, [this](std::string method, std::string argument) {
      std::lock_guard<std::mutex> lock(m);
      calls.emplace_back(std::move(method), std::move(argument));
    });
    if (!c) std::abort();
    channel = std::move(*c);
  }
};

// Sends the bytes as they are and waits for the answer or the channel's hang-up.
void sendRaw(const std::string& path, const uint8_t* data, size_t size) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) std::abort();
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) std::abort();
  size_t done = 0;
  while (done < size) {
    const ssize_t w = ::send(fd, data + done, size - done, MSG_NOSIGNAL);
    if (w <= 0) break;  // the channel stopped reading: too much
    done += static_cast<size_t>(w);
  }
  ::shutdown(fd, SHUT_WR);
  pollfd p{fd, POLLIN, 0};
  if (::poll(&p, 1, 5000) <= 0) std::abort();  // the channel must answer or hang up in time
  uint8_t answer;
  (void)::recv(fd, &answer, 1, 0);
  ::close(fd);
}

// The method and argument that a well-formed message holds.
bool parse(const uint8_t* data, size_t size, std::string& method, std::string& argument) {
  size_t at = 0;
  auto text = [&](std::string& out) {
    if (size - at < 4) return false;
    const size_t n = (size_t(data[at]) << 24) | (size_t(data[at + 1]) << 16) | (size_t(data[at + 2]) << 8) | data[at + 3];
    at += 4;
    if (n > size - at) return false;
    out.assign(reinterpret_cast<const char*>(data + at), n);
    at += n;
    return true;
  };
  return text(method) && text(argument);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Channel* channel = new Channel();
  if (size > 2 * kMaxCall) return 0;
  sendRaw(channel->path, data, size);
  std::vector<std::pair<std::string, std::string>> calls;
  {
    std::lock_guard<std::mutex> lock(channel->m);
    calls.swap(channel->calls);
  }
  std::string method, argument;
  const bool wellFormed = parse(data, size, method, argument) && method.size() + argument.size() + 8 <= kMaxCall;
  if (calls.size() != (wellFormed ? 1u : 0u)) __builtin_trap();
  for (const auto& [m, a] : calls) {
    if (m != method || a != argument) __builtin_trap();
    ExternalOpens opens;
    std::vector<std::string> seen;
    opens.listen([&seen](const std::string& path) { seen.push_back(path); });
    handleOpenChannelCall(opens, m, ChannelValue(a));
    if (seen.size() != (m == "open" ? 1u : 0u) || (!seen.empty() && seen[0] != a)) __builtin_trap();
  }
  return 0;
}
