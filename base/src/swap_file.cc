/*
 * Replaces a file in one step: the new bytes are flushed to a temporary file, and a rename then
 * puts that file in the target's place, so a reader meets the old content or the new. write()
 * makes the temporary file itself, next to the target, while commit() takes one that is already
 * filled. Both end in swapFor(), which retries a failing rename through swapWith().
 */
#include "base/swap_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <system_error>
#include <thread>

#include "base/handle.h"

namespace vellumor::base {
namespace fs = std::filesystem;

namespace {

Unexpected<Error> ioError(const std::string& what, const fs::path& path, int err) {
  return fail(ErrorKind::Io, what + " " + path.string() + ": " + std::strerror(err));
}

// Durability of the rename itself; a failure here does not undo the swap, so it is ignored.
void syncFolder(const fs::path& folder) {
  UniqueFd fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd) ::fsync(fd.get());
}

}  // namespace

namespace detail {

SwapHooks realSwapHooks() {
  return {
      [](const fs::path& from, const fs::path& to) {
        return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
      },
      [] { std::this_thread::sleep_for(std::chrono::milliseconds(SwapFile::kRetryDelayMs)); },
  };
}

Result<void> swapWith(const fs::path& tmp, const fs::path& target, const SwapHooks& hooks) {
  int err = 0;
  // kRetries counts the repeats after the first try, so a value of 10 means up to 11 renames with
  // 10 pauses between them.
  for (int attempt = 0; attempt <= SwapFile::kRetries; ++attempt) {
    if (attempt > 0) hooks.pause();
    err = hooks.rename(tmp, target);
    if (err == 0) {
      syncFolder(target.parent_path());
      return {};
    }
  }
  return ioError("Could not replace", target, err);
}

}  // namespace detail

Result<void> SwapFile::swapFor(const fs::path& tmp, const fs::path& target) {
  return detail::swapWith(tmp, target, detail::realSwapHooks());
}

Result<void> SwapFile::commit(const fs::path& tmp, const fs::path& target) {
  {
    UniqueFd fd(::open(tmp.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd || ::fsync(fd.get()) != 0) {
      // Saved first, because unlink() may set errno itself.
      const int err = errno;
      ::unlink(tmp.c_str());
      return ioError("Could not write", target, err);
    }
  }
  auto swapped = swapFor(tmp, target);
  if (!swapped) ::unlink(tmp.c_str());
  return swapped;
}

Result<void> SwapFile::write(const fs::path& target, std::string_view bytes, Folders folders) {
  fs::path tmp = target;
  tmp += ".tmp";
  std::error_code ec;
  if (folders == Folders::Create && tmp.has_parent_path()) {
    fs::create_directories(tmp.parent_path(), ec);
    if (ec) return ioError("Could not create the folder of", target, ec.value());
  }
  // A leftover twin (even a symlink someone planted) is removed, never written through.
  if (::unlink(tmp.c_str()) != 0 && errno != ENOENT) return ioError("Could not replace", tmp, errno);
  // O_EXCL makes the open fail if something has taken the name since the unlink above.
  UniqueFd fd(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (!fd) return ioError("Could not write", tmp, errno);
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  auto failed = [&](const char* what) {
    const int err = errno;
    fd.reset();
    ::unlink(tmp.c_str());
    return ioError(what, tmp, err);
  };
  while (left > 0) {
    const ssize_t n = ::write(fd.get(), p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return failed("Could not write");
    }
    // write() may take fewer bytes than asked for; the loop goes on from where it stopped.
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  // The data has to be on disk before the rename, or a crash could leave the target's name on an
  // incomplete file.
  if (::fsync(fd.get()) != 0) return failed("Could not flush");
  // release() gives up ownership, so fd does not close the same number again; close() can still
  // report a write error.
  if (::close(fd.release()) != 0) {
    const int err = errno;
    ::unlink(tmp.c_str());
    return ioError("Could not write", tmp, err);
  }
  return swapFor(tmp, target);
}

}  // namespace vellumor::base
