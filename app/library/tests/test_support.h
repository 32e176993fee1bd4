// Temporary folders and small file helpers for the library's tests (real files only).
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "testing/temp_dir.h"

namespace vellumor::library::testing {

namespace fs = std::filesystem;

// The shared temporary folder, with the path as a member as these tests spell it.
struct TempDir {
  vellumor::testing::TempDir owner{"library-test"};
  fs::path path = owner.path();
};

inline void writeText(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

inline std::optional<std::string> readText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void setMtime(const fs::path& p, std::int64_t micros) {
  timespec t[2];
  t[0].tv_sec = t[1].tv_sec = micros / 1000000;
  t[0].tv_nsec = t[1].tv_nsec = (micros % 1000000) * 1000;
  ::utimensat(AT_FDCWD, p.c_str(), t, AT_SYMLINK_NOFOLLOW);
}

inline std::int64_t mtimeOf(const fs::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000 + st.st_mtim.tv_nsec / 1000;
}

// A folder whose path is exactly `length` bytes long, so that a name added below it passes
// PATH_MAX and the system refuses it (ENAMETOOLONG): a file-system failure that also works
// when the tests run as root.
inline fs::path deepFolder(const fs::path& base, std::size_t length) {
  std::string p = base.string();
  while (p.size() + 1 < length) {
    const std::size_t seg = std::min<std::size_t>(200, length - p.size() - 1);
    p.push_back('/');
    p.append(seg, 'd');
  }
  fs::create_directories(p);
  return p;
}

// A folder note with a one-page manifest.
inline fs::path makeNote(const fs::path& folder, const std::string& manifest =
                                                     R"({"v":2,"pages":[{"id":"p1","kind":"flow","md":"note.md","ink":"note.ink.json"}]})") {
  writeText(folder / "vellumor.json", manifest);
  return folder;
}

}  // namespace vellumor::library::testing
