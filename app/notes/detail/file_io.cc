/*
 * Reads whole files and file status through POSIX calls and reports failure in the returned value.
 * A missing file is an ordinary outcome: the reader gives an empty optional, the status keeps its
 * defaults.
 */
#include "detail/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vellumor::notes::detail {

Result<std::optional<std::string>> readWholeFile(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return std::optional<std::string>{};
    return fail(ErrorKind::Io, "Could not read " + path.string() + ": " + std::strerror(errno));
  }
  std::string out;
  struct stat st;
  // The size only presets the capacity; reading goes on until read gives 0, so a file reporting
  // size 0 or growing meanwhile still works.
  if (::fstat(fd, &st) == 0 && st.st_size > 0) out.reserve(static_cast<std::size_t>(st.st_size));
  char buf[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      // Saved first, since close may overwrite errno before the message is built.
      const int err = errno;
      ::close(fd);
      return fail(ErrorKind::Io, "Could not read " + path.string() + ": " + std::strerror(err));
    }
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return std::optional<std::string>(std::move(out));
}


FileStatus statOf(const std::filesystem::path& path, bool followLinks) {
  struct stat st;
  FileStatus out;
  const int rc = followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
  // Every failure lands here, so a denied path also shows as not existing.
  if (rc != 0) return out;
  out.exists = true;
  out.regular = S_ISREG(st.st_mode);
  out.directory = S_ISDIR(st.st_mode);
  out.size = static_cast<std::int64_t>(st.st_size);
  out.modifiedMicros = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000 +
                       static_cast<std::int64_t>(st.st_mtim.tv_nsec) / 1000;
  return out;
}

}  // namespace vellumor::notes::detail
