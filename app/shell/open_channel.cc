/*
 * Passes single calls between processes of the same user over a Unix socket. openChannelPath()
 * turns an identity into a socket path, so runs with the same identity meet. listen() binds it and
 * serves one connection at a time on its own thread, while sendOpenCall() connects, sends method
 * and argument, and waits for a zero byte. Both ends check the other's user, limit the call to
 * kMaxCall and give the exchange until kCallTimeout. Destroying the channel wakes and joins the
 * thread before the socket goes.
 */
#include "shell/open_channel.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace vellumor::shell {
namespace {

using Clock = std::chrono::steady_clock;

// A folder only this user may enter, not a link.
bool privateFolder(const std::string& dir) {
  // The checks use the opened descriptor, so they concern the very folder that was opened;
  // O_NOFOLLOW makes a link fail.
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  // No permission bit may be set for group or others: 0700 passes, 0750 does not.
  const bool ok = ::fstat(fd, &st) == 0 && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
  ::close(fd);
  return ok;
}

bool addressOf(const std::string& path, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  // The path must be shorter than sun_path, leaving room for the ending zero that memset put
  // there.
  if (path.empty() || path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.data(), path.size());
  return true;
}

int socketFd() { return ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0); }

// Waits until fd is ready for `events`, at most until `deadline`.
bool waitFor(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    // Worked out again on each turn, so interrupting signals can't stretch the wait. Less than a
    // millisecond left rounds to 0 and counts as expired.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p{fd, events, 0};
    const int r = ::poll(&p, 1, static_cast<int>(left));
    // A hang-up or error counts as ready too: the caller's next send or recv then reports it.
    if (r > 0) return (p.revents & (events | POLLHUP | POLLERR)) != 0;
    if (r < 0 && errno != EINTR) return false;
  }
}

bool writeAll(int fd, const std::uint8_t* p, std::size_t n, Clock::time_point deadline) {
  while (n > 0) {
    if (!waitFor(fd, POLLOUT, deadline)) return false;
    // Without MSG_NOSIGNAL, writing to a peer that has closed would raise SIGPIPE and could end
    // the program.
    const ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
    if (w < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

bool readAll(int fd, std::uint8_t* p, std::size_t n, Clock::time_point deadline) {
  while (n > 0) {
    if (!waitFor(fd, POLLIN, deadline)) return false;
    const ssize_t r = ::recv(fd, p, n, 0);
    if (r < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    // Zero means the peer closed before all n bytes came, which is a failure here.
    if (r <= 0) return false;
    p += r;
    n -= static_cast<std::size_t>(r);
  }
  return true;
}

// Most significant byte first, as readText expects: 300 goes out as 0, 0, 1, 44.
void putLength(std::vector<std::uint8_t>& out, std::size_t n) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(n >> shift));
}

// One text of a call: a 4-byte big-endian length, then the bytes; `budget` is what the call may
// still take.
bool readText(int fd, std::string& out, std::size_t& budget, Clock::time_point deadline) {
  std::uint8_t len[4];
  if (budget < 4 || !readAll(fd, len, 4, deadline)) return false;
  budget -= 4;
  const std::size_t n = (std::size_t(len[0]) << 24) | (std::size_t(len[1]) << 16) | (std::size_t(len[2]) << 8) | len[3];
  // Tested before the resize, so a huge announced length can't cause a huge allocation.
  if (n > budget) return false;
  budget -= n;
  out.resize(n);
  return n == 0 || readAll(fd, reinterpret_cast<std::uint8_t*>(out.data()), n, deadline);
}

// The kernel supplies these credentials, so the peer can't simply claim a user.
bool peerIsUs(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::getuid();
}

// True when a program answers at the socket.
bool someoneListens(const std::string& path) {
  sockaddr_un addr;
  if (!addressOf(path, addr)) return false;
  const int fd = socketFd();
  if (fd < 0) return false;
  // A socket file left by an ended process refuses the connection, which tells it from a live one.
  const bool live = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return live;
}

// Padded to 16 digits, so the name's length doesn't depend on the value; the buffer's 17th byte is
// the ending zero.
std::string hex64(std::uint64_t v) {
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
  return buf;
}

// The socket of this process, removed when a signal ends the process (a run ended by its
// session or a test must not leave a socket behind); async-signal-safe.
char gSocketPath[sizeof(sockaddr_un{}.sun_path)] = {};
constexpr int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Restores the default action and raises the signal again, so the parent sees a process ended by
// that signal. The signal is blocked while its handler runs, so the raised one acts after the
// return.
void removeSocketAndEnd(int sig) {
  if (gSocketPath[0]) ::unlink(gSocketPath);
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  ::sigemptyset(&dfl.sa_mask);
  ::sigaction(sig, &dfl, nullptr);
  ::raise(sig);
}

// Only where nothing else handles the signal: the process still ends as it did.
void removeOnSignals(const std::string& path) {
  if (path.size() >= sizeof gSocketPath) return;
  // Filled before the handlers are installed, so they find a complete path.
  std::memcpy(gSocketPath, path.c_str(), path.size() + 1);
  for (int sig : kEndSignals) {
    struct sigaction old {};
    // An ignored signal is skipped as well, so a process started to survive SIGHUP still does.
    if (::sigaction(sig, nullptr, &old) != 0 || old.sa_handler != SIG_DFL || (old.sa_flags & SA_SIGINFO)) continue;
    struct sigaction act {};
    act.sa_handler = removeSocketAndEnd;
    ::sigemptyset(&act.sa_mask);
    act.sa_flags = SA_RESETHAND;
    ::sigaction(sig, &act, nullptr);
  }
}

// Clears the path only if it is still this channel's; the emptied first byte is what the handler
// tests.
void forgetOnSignals(const std::string& path) {
  if (path != gSocketPath) return;
  gSocketPath[0] = '\0';
}

}  // namespace

std::optional<std::string> openChannelPath(std::string_view identity) {
  std::string dir;
  if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && *run == '/') {
    dir = run;
  } else {
    const char* tmp = std::getenv("TMPDIR");
    dir = std::string(tmp && *tmp == '/' ? tmp : "/tmp") + "/vellumor-" + std::to_string(::getuid());
    ::mkdir(dir.c_str(), 0700);
  }
  // The result of mkdir is not looked at, as the folder may already exist; this check decides
  // whether it can be used.
  if (!privateFolder(dir)) return std::nullopt;
  // FNV-1a of the run's folders keeps runs with their own folders apart.
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : identity) h = (h ^ c) * 1099511628211ull;
  std::string path = dir + "/vellumor-open-" + hex64(h) + ".sock";
  // Tried here so that a path too long for a socket gives nullopt at once.
  sockaddr_un probe;
  if (!addressOf(path, probe)) return std::nullopt;
  return path;
}

bool sendOpenCall(const std::string& socketPath, std::string_view method, std::string_view argument) {
  // The 8 is the two 4-byte lengths, which the receiver also takes from its budget.
  if (method.size() + argument.size() + 8 > kMaxCall) return false;
  sockaddr_un addr;
  if (!addressOf(socketPath, addr)) return false;
  const int fd = socketFd();
  if (fd < 0) return false;
  // The peer is checked before anything is sent, so the argument never reaches another user's
  // process.
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && peerIsUs(fd);
  if (ok) {
    std::vector<std::uint8_t> call;
    putLength(call, method.size());
    call.insert(call.end(), method.begin(), method.end());
    putLength(call, argument.size());
    call.insert(call.end(), argument.begin(), argument.end());
    const auto deadline = Clock::now() + kCallTimeout;
    // Starts as a failure: only a zero byte from the listener makes the call succeed.
    std::uint8_t answer = 1;
    // Switched to non-blocking after the connect, so that only poll waits and the deadline holds.
    ok = ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK) == 0 && writeAll(fd, call.data(), call.size(), deadline) &&
         readAll(fd, &answer, 1, deadline) && answer == 0;
  }
  ::close(fd);
  return ok;
}

struct OpenChannel::Impl {
  std::string path;
  Call onCall;
  int listenFd = -1;
  // A byte written to [1] ends serve(), which polls [0]; -1 marks an end that was never opened.
  int wake[2] = {-1, -1};
  std::thread thread;

  void serve() {
    for (;;) {
      pollfd p[2] = {{listenFd, POLLIN, 0}, {wake[0], POLLIN, 0}};
      if (::poll(p, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (p[1].revents) return;
      if (!(p[0].revents & POLLIN)) continue;
      // Accepted as non-blocking for the sake of answer()'s deadline. A slow caller delays the
      // next ones, since they are served in turn.
      const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (fd < 0) continue;
      answer(fd);
      ::close(fd);
    }
  }

  // One call per connection; a caller that is not us, too slow or sends too much gets nothing.
  void answer(int fd) {
    if (!peerIsUs(fd)) return;
    const auto deadline = Clock::now() + kCallTimeout;
    std::size_t budget = kMaxCall;
    std::string method, argument;
    if (!readText(fd, method, budget, deadline) || !readText(fd, argument, budget, deadline)) return;
    // Runs on the channel's thread, and the caller is answered only after it returns, within the
    // same deadline.
    onCall(std::move(method), std::move(argument));
    const std::uint8_t ok = 0;
    (void)writeAll(fd, &ok, 1, deadline);
  }

  // The thread is joined before the descriptors it polls are closed. The path is forgotten before
  // it is unlinked, so a late signal can't remove a socket that another run has since bound there.
  ~Impl() {
    if (thread.joinable()) {
      const char stop = 1;
      (void)!::write(wake[1], &stop, 1);
      thread.join();
    }
    if (listenFd >= 0) {
      forgetOnSignals(path);
      ::close(listenFd);
      ::unlink(path.c_str());
    }
    for (int fd : wake)
      if (fd >= 0) ::close(fd);
  }
};

OpenChannel::OpenChannel(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
OpenChannel::~OpenChannel() = default;

base::Result<std::unique_ptr<OpenChannel>> OpenChannel::listen(const std::string& socketPath, Call onCall) {
  using base::ErrorKind;
  sockaddr_un addr;
  if (!addressOf(socketPath, addr)) return base::fail(ErrorKind::Unsupported, "The channel's path is too long: " + socketPath);
  auto impl = std::make_unique<Impl>();
  impl->path = socketPath;
  impl->onCall = std::move(onCall);
  const int fd = socketFd();
  if (fd < 0) return base::fail(ErrorKind::Io, std::string("Cannot make the channel: ") + std::strerror(errno));
  int bound = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  if (bound != 0 && errno == EADDRINUSE) {
    // The address is taken, either by a live program, which keeps it, or by a leftover file, which
    // is removed before one more try.
    if (someoneListens(socketPath)) {
      ::close(fd);
      return base::fail(ErrorKind::NotAvailable, "Another window listens on the channel");
    }
    // Left behind by a run that ended abruptly; only a socket is ever removed.
    struct stat st {};
    // lstat looks at the entry itself, so a link to a socket is not taken for one.
    if (::lstat(socketPath.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) ::unlink(socketPath.c_str());
    bound = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  }
  if (bound != 0 || ::listen(fd, 8) != 0) {
    // Read before close, which may change errno.
    const std::string why = std::strerror(errno);
    ::close(fd);
    return base::fail(ErrorKind::Io, "Cannot listen on " + socketPath + ": " + why);
  }
  // From here the Impl owns the descriptor, so a failure below closes and unlinks it through the
  // destructor.
  impl->listenFd = fd;
  if (::pipe2(impl->wake, O_CLOEXEC) != 0) return base::fail(ErrorKind::Io, "Cannot make the channel's wake-up pipe");
  // The thread keeps this bare pointer; it stays valid because the Impl remains at its heap
  // address when the OpenChannel takes it over.
  Impl* raw = impl.get();
  impl->thread = std::thread([raw] { raw->serve(); });
  removeOnSignals(socketPath);
  return std::unique_ptr<OpenChannel>(new OpenChannel(std::move(impl)));
}

}  // namespace vellumor::shell
