// Blocking POSIX helpers of the library. Nothing here follows a symbolic link unless it says
// so; errors come back as values with the system's text.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"

namespace vellumor::library::detail {

namespace fs = std::filesystem;

struct Stat {
  bool exists = false;
  bool regular = false;
  bool directory = false;
  bool link = false;
  std::int64_t size = 0;
  // Microseconds since the epoch.
  std::int64_t modified = 0;
  std::int64_t changed = 0;
};
// followLinks false: a link is reported as itself (lstat). A failing call reads as missing.
Stat statOf(const fs::path& path, bool followLinks);

Error ioError(std::string_view what, const fs::path& path, int err);

// The whole file; none when it does not exist.
Result<std::optional<std::string>> readFile(const fs::path& path);

// Names of the direct entries, in listing order, "." and ".." left out.
Result<std::vector<std::string>> listNames(const fs::path& dir);

// Whether anything (a link included) exists at the path; an error only when the system
// cannot tell.
Result<bool> exists(const fs::path& path, std::string_view failText);

Result<void> makeDirs(const fs::path& dir);

// One rename that never replaces what is at `to`: 0 on success, else errno (EEXIST when the
// name is taken).
int renameNoReplace(const fs::path& from, const fs::path& to);

// target + ".tmp", flushed, then swapped in.
Result<void> writeSwapped(const fs::path& target, std::string_view bytes);

// Removes the entry and everything inside; links are removed, never followed.
Result<void> removeAll(const fs::path& path);

Result<void> setModified(const fs::path& path, std::int64_t micros);

std::int64_t nowMillis();
std::int64_t nowMicros();

// Joins as text: "a" + "/" + "b" (no normalisation).
fs::path join(const fs::path& dir, std::string_view name);

// Lexically normalised, no trailing separator.
fs::path normal(const fs::path& p);
// true when `p` (normalised) is `root` or lies below it.
bool within(const fs::path& p, const fs::path& root);

}  // namespace vellumor::library::detail
