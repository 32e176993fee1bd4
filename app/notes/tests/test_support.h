// Temporary folders and small file helpers for the notes tests.
#pragma once

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>

#include "testing/temp_dir.h"

namespace vellumor::notes::testing {

using vellumor::testing::TempDir;

// Creates missing parent folders and replaces an existing file. Binary mode keeps line ends as
// given.
inline void writeText(const std::filesystem::path& p, const std::string& text) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
}

// A file that cannot be opened gives nullopt and an empty one an empty string, so tests can tell
// them apart.
inline std::optional<std::string> readText(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Sets a file's modification time (microseconds since the epoch).
inline void setMtime(const std::filesystem::path& p, std::int64_t micros) {
  struct timespec times[2];
  // Sets the access time as well. 1,500,000 microseconds become 1 second and 500,000 * 1000 =
  // 500,000,000 nanoseconds.
  times[0].tv_sec = times[1].tv_sec = micros / 1000000;
  times[0].tv_nsec = times[1].tv_nsec = (micros % 1000000) * 1000;
  ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0) << p;
}

}  // namespace vellumor::notes::testing
