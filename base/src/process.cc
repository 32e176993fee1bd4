#include "base/process.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "base/handle.h"

extern char** environ;

namespace vellumor::base {
namespace {

// A write to a pipe whose reader is gone must fail with EPIPE, not kill the process: block
// SIGPIPE on this thread for the duration and swallow one that became pending.
class SigpipeGuard {
 public:
  SigpipeGuard() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    wasPending_ = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
  }
  ~SigpipeGuard() {
    if (!wasPending_) {
      timespec zero{0, 0};
      while (sigtimedwait(&pipe_, nullptr, &zero) == SIGPIPE) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }

 private:
  sigset_t pipe_{}, old_{};
  bool wasPending_ = false;
};


std::vector<char*> argvOf(const std::vector<std::string>& argv) {
  std::vector<char*> out;
  for (const std::string& a : argv) out.push_back(const_cast<char*>(a.c_str()));
  out.push_back(nullptr);
  return out;
}

int exitCodeOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

void drain(int fd, std::string& out) {
  char buf[4096];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) {
      if (out.size() < (1u << 20)) out.append(buf, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return;  // EOF, EAGAIN or an error
  }
}

}  // namespace

ProcessResult runProcess(const std::vector<std::string>& argv, const std::string* input,
                         bool captureStandardError) {
  ProcessResult result;
  if (argv.empty()) return result;
  SigpipeGuard guard;
  UniqueFd inRead, inWrite, errRead, errWrite;
  int p[2];
  if (input) {
    if (pipe2(p, O_CLOEXEC) != 0) return result;
    inRead.reset(p[0]);
    inWrite.reset(p[1]);
  }
  if (captureStandardError) {
    if (pipe2(p, O_CLOEXEC) != 0) return result;
    errRead.reset(p[0]);
    errWrite.reset(p[1]);
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (input) posix_spawn_file_actions_adddup2(&actions, inRead.get(), STDIN_FILENO);
  else posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  if (captureStandardError) posix_spawn_file_actions_adddup2(&actions, errWrite.get(), STDERR_FILENO);
  std::vector<char*> args = argvOf(argv);
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return result;
  result.started = true;
  inRead.reset();
  errWrite.reset();

  if (input) {
    const char* data = input->data();
    size_t left = input->size();
    while (left > 0) {
      ssize_t n = write(inWrite.get(), data, left);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;  // EPIPE: the child stopped reading; its exit code tells the rest
      data += n;
      left -= static_cast<size_t>(n);
    }
    inWrite.reset();
  }

  int status = 0;
  if (captureStandardError) {
    fcntl(errRead.get(), F_SETFL, fcntl(errRead.get(), F_GETFL) | O_NONBLOCK);
    for (;;) {
      pid_t w = waitpid(pid, &status, WNOHANG);
      if (w == pid || (w < 0 && errno != EINTR)) break;
      pollfd pfd{errRead.get(), POLLIN, 0};
      if (poll(&pfd, 1, 50) > 0) {
        drain(errRead.get(), result.standardError);
        if (pfd.revents & (POLLHUP | POLLERR)) {
          // Our end saw EOF; only the exit is left to wait for.
          while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
          }
          break;
        }
      }
    }
    drain(errRead.get(), result.standardError);
  } else {
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  result.exitCode = exitCodeOf(status);
  return result;
}

bool startDetached(const std::vector<std::string>& argv) {
  if (argv.empty()) return false;
  // Started through a short-lived middle child, reaped here at once: the program becomes the
  // init process's child, so no thread has to wait for it to end. A close-on-exec pipe tells
  // whether the program itself could be started.
  std::vector<char*> args = argvOf(argv);
  int p[2];
  if (pipe2(p, O_CLOEXEC) != 0) return false;
  UniqueFd readEnd(p[0]), writeEnd(p[1]);
  const pid_t middle = fork();
  if (middle < 0) return false;
  if (middle == 0) {
    // Only async-signal-safe calls from here on.
    setsid();
    const pid_t pid = fork();
    if (pid != 0) _exit(pid < 0 ? 1 : 0);
    const int in = open("/dev/null", O_RDONLY);
    if (in >= 0 && in != STDIN_FILENO) {
      dup2(in, STDIN_FILENO);
      close(in);
    }
    execvp(args[0], args.data());
    const int error = errno;
    (void)!write(writeEnd.get(), &error, sizeof error);
    _exit(127);
  }
  writeEnd.reset();
  int status = 0;
  while (waitpid(middle, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
  int error = 0;
  ssize_t n;
  while ((n = read(readEnd.get(), &error, sizeof error)) < 0 && errno == EINTR) {
  }
  return n == 0;  // end of file: the program replaced the child
}

}  // namespace vellumor::base
