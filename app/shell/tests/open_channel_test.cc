// The open-file channel between launches, over real Unix sockets in temporary folders.
#include "shell/open_channel.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>

#include <csignal>

#include <condition_variable>
#include <cstring>
#include <mutex>

#include "test_support.h"

namespace vellumor::shell {
namespace {

using testing::ScopedEnv;
using testing::TempDir;

// Collects the calls the channel hands over (from its own thread).
struct Calls {
  std::mutex m;
  std::condition_variable cv;
  std::vector<std::pair<std::string, std::string>> got;
  OpenChannel::Call sink() {
    return [this](std::string method, std::string argument) {
      std::lock_guard lock(m);
      got.emplace_back(std::move(method), std::move(argument));
      cv.notify_all();
    };
  }
  std::vector<std::pair<std::string, std::string>> waitFor(std::size_t n) {
    std::unique_lock lock(m);
    cv.wait_for(lock, std::chrono::seconds(10), [&] { return got.size() >= n; });
    return got;
  }
};

// Connects and writes raw bytes, then closes.
void sendRaw(const std::string& path, const std::string& bytes) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.data(), path.size());
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  (void)!::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  ::close(fd);
}

TEST(OpenChannel, ALaterLaunchHandsItsFileToTheListener) {
  TempDir dir;
  const std::string path = dir / "open.sock";
  EXPECT_FALSE(sendOpenCall(path, "open", "/x.pdf")) << "nothing listens yet";
  Calls calls;
  auto channel = OpenChannel::listen(path, calls.sink());
  ASSERT_TRUE(channel) << channel.error().message;
  EXPECT_TRUE(sendOpenCall(path, "open", "/home/pupil/Physik Übung 3.pdf"));
  EXPECT_TRUE(sendOpenCall(path, "other", ""));
  EXPECT_EQ(calls.waitFor(2), (std::vector<std::pair<std::string, std::string>>{
                                  {"open", "/home/pupil/Physik Übung 3.pdf"}, {"other", ""}}));

  // A second program on the same folders finds the first one listening.
  auto second = OpenChannel::listen(path, calls.sink());
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().kind, base::ErrorKind::NotAvailable);

  channel->reset();
  EXPECT_FALSE(std::filesystem::exists(path)) << "the socket goes with the channel";
  EXPECT_FALSE(sendOpenCall(path, "open", "/x.pdf"));
}

// Broken or oversized calls are dropped and the channel keeps answering.
TEST(OpenChannel, BadCallsAreDroppedAndTheChannelGoesOn) {
  TempDir dir;
  const std::string path = dir / "open.sock";
  Calls calls;
  auto channel = OpenChannel::listen(path, calls.sink());
  ASSERT_TRUE(channel);
  const std::string huge("\xff\xff\xff\xff", 4);
  for (const std::string& bad : {huge, std::string("\0\0\0\x04op", 6), std::string("\0\0\0\x04open\0\0\0\x09/x", 14), std::string()})
    sendRaw(path, bad);
  EXPECT_FALSE(sendOpenCall(path, "open", std::string(kMaxCall, 'a'))) << "too long to send";
  EXPECT_TRUE(sendOpenCall(path, "open", "/ok.pdf"));
  EXPECT_EQ(calls.waitFor(1), (std::vector<std::pair<std::string, std::string>>{{"open", "/ok.pdf"}}));
}

// A socket left by a run that ended abruptly is taken over; other files are never removed.
TEST(OpenChannel, AStaleSocketIsReplacedButNoOtherFile) {
  TempDir dir;
  const std::string path = dir / "open.sock";
  {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.data(), path.size());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);  // bound, never listened, left behind
  }
  Calls calls;
  auto channel = OpenChannel::listen(path, calls.sink());
  ASSERT_TRUE(channel) << channel.error().message;
  EXPECT_TRUE(sendOpenCall(path, "open", "/a.pdf"));
  channel->reset();

  const std::string file = dir / "plain";
  testing::writeText(file, "keep me");
  EXPECT_FALSE(OpenChannel::listen(file, calls.sink()));
  EXPECT_EQ(testing::readText(file), "keep me");
}

TEST(OpenChannel, PathIsPrivateAndPerFolders) {
  TempDir dir;
  const std::string run = dir / "run";
  std::filesystem::create_directories(run);
  ::chmod(run.c_str(), 0700);
  ScopedEnv env("XDG_RUNTIME_DIR", run);
  const auto a = openChannelPath("/home/a"), b = openChannelPath("/home/b");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->rfind(run + "/", 0), 0u);
  EXPECT_NE(*a, *b);
  EXPECT_EQ(openChannelPath("/home/a"), a);
  ::chmod(run.c_str(), 0755);
  EXPECT_EQ(openChannelPath("/home/a"), std::nullopt) << "a folder others may enter is refused";
}

// A program ended by a signal (its session closing, a test's kill) takes its socket with it and
// still ends by that signal.
TEST(OpenChannel, ASignalThatEndsTheProgramRemovesTheSocket) {
  TempDir dir;
  const std::string path = dir / "open.sock";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto channel = OpenChannel::listen(path, [](std::string, std::string) {});
    if (!channel) ::_exit(3);
    ::kill(::getpid(), SIGTERM);
    ::pause();
    ::_exit(4);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace vellumor::shell
