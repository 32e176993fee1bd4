/*
 * Wraps blocking POSIX and std::filesystem calls so that callers get plain values back. Most
 * failures pass through ioError, which joins a phrase, the path and the system's text into one Io
 * error. The exceptions are statOf, where a failed call leaves the defaults, and renameNoReplace,
 * which hands back the raw errno. The path helpers join, normal and within work on text alone and
 * never touch the disk, so a symbolic link in a path is not resolved by them.
 */
#include "detail/fs_util.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "base/swap_file.h"

namespace vellumor::library::detail {

namespace {

// Whole microseconds, the rest of the nanoseconds dropped: 1 s and 1999 ns give 1000001.
std::int64_t micros(const timespec& t) {
  return static_cast<std::int64_t>(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

}  // namespace

Stat statOf(const fs::path& path, bool followLinks) {
  struct stat st {};
  Stat out;
  const int rc = followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
  if (rc != 0) return out;
  out.exists = true;
  out.regular = S_ISREG(st.st_mode);
  out.directory = S_ISDIR(st.st_mode);
  out.link = S_ISLNK(st.st_mode);
  out.size = static_cast<std::int64_t>(st.st_size);
  out.modified = micros(st.st_mtim);
  out.changed = micros(st.st_ctim);
  return out;
}

// An err of 0 leaves out the bracketed system text.
Error ioError(std::string_view what, const fs::path& path, int err) {
  std::string m(what);
  m += ", path = '";
  m += path.string();
  m += "'";
  if (err != 0) {
    m += " (";
    m += std::strerror(err);
    m += ")";
  }
  return Error{ErrorKind::Io, std::move(m)};
}

Result<std::optional<std::string>> readFile(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // ENOTDIR means that a parent in the path is not a directory, so the file cannot exist either.
    // The empty optional keeps this apart from an existing file of zero bytes, which gives an
    // empty string.
    if (errno == ENOENT || errno == ENOTDIR) return std::optional<std::string>{};
    return failWith(ioError("Cannot open file", path, errno));
  }
  std::string out;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Saved first, because close may overwrite errno.
      const int err = errno;
      ::close(fd);
      return failWith(ioError("Cannot read file", path, err));
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return std::optional<std::string>(std::move(out));
}

Result<std::vector<std::string>> listNames(const fs::path& dir) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) return failWith(ioError("Directory listing failed", dir, errno));
  std::vector<std::string> names;
  // readdir returns null both at the end and on failure; only errno tells them apart, so it must
  // start at 0.
  errno = 0;
  while (dirent* e = ::readdir(d)) {
    const std::string_view n = e->d_name;
    if (n != "." && n != "..") names.emplace_back(n);
  }
  const int err = errno;
  ::closedir(d);
  if (err != 0) return failWith(ioError("Directory listing failed", dir, err));
  return names;
}

Result<bool> exists(const fs::path& path, std::string_view failText) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) return true;
  if (errno == ENOENT || errno == ENOTDIR) return false;
  return failWith(ioError(failText, path, errno));
}

Result<void> makeDirs(const fs::path& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return failWith(ioError("Creation failed", dir, ec.value()));
  return {};
}

int renameNoReplace(const fs::path& from, const fs::path& to) {
#ifdef SYS_renameat2
  if (::syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 1u /*NOREPLACE*/) == 0)
    return 0;
  // Only these two codes lead to the fallback below. Anything else, EEXIST included, is the final
  // answer.
  if (errno != EINVAL && errno != ENOSYS) return errno;
#endif
  // A file system without the flag: check first (a narrow race, but never a silent loss of
  // a name we can see).
  struct stat st {};
  if (::lstat(to.c_str(), &st) == 0) return EEXIST;
  if (::rename(from.c_str(), to.c_str()) == 0) return 0;
  return errno;
}

Result<void> writeSwapped(const fs::path& target, std::string_view bytes) {
  return base::SwapFile::write(target, bytes);
}

Result<void> removeAll(const fs::path& path) {
  std::error_code ec;
  fs::remove_all(path, ec);
  if (ec) return failWith(ioError("Deletion failed", path, ec.value()));
  return {};
}

Result<void> setModified(const fs::path& path, std::int64_t us) {
  timespec times[2];
  times[0].tv_sec = 0;
  // Leaves the access time as it is; only the second entry, the modification time, is set.
  times[0].tv_nsec = UTIME_OMIT;
  std::int64_t sec = us / 1000000, rem = us % 1000000;
  // tv_nsec must not be negative, so a time before the epoch borrows one second: -1 gives sec -1
  // and rem 999999.
  if (rem < 0) { rem += 1000000; --sec; }
  times[1].tv_sec = static_cast<time_t>(sec);
  times[1].tv_nsec = static_cast<long>(rem * 1000);
  if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0)
    return failWith(ioError("Cannot set modification time", path, errno));
  return {};
}

std::int64_t nowMillis() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::int64_t nowMicros() {
  using namespace std::chrono;
  return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

// Unlike the path operator, a name with a leading slash does not replace dir: "/a" and "/b" give
// "/a//b".
fs::path join(const fs::path& dir, std::string_view name) {
  std::string s = dir.string();
  s += '/';
  s += name;
  return fs::path(std::move(s));
}

// lexically_normal keeps a trailing slash, so it is stripped here; the size check keeps "/" from
// becoming empty.
fs::path normal(const fs::path& p) {
  fs::path n = p.lexically_normal();
  std::string s = n.string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return fs::path(s);
}

bool within(const fs::path& p, const fs::path& root) {
  const std::string a = normal(p).string(), r = normal(root).string();
  if (a == r) return true;
  // The root already ends in its separator, so the test below would look one character too far.
  if (r == "/") return a.size() > 1 && a[0] == '/';
  // The character after the prefix must be a slash: "/a/bc" starts with "/a/b" but does not lie
  // below it.
  return a.size() > r.size() && a.compare(0, r.size(), r) == 0 && a[r.size()] == '/';
}

}  // namespace vellumor::library::detail
