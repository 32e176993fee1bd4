// Small blocking file helpers of the package. No exceptions: errno-style results.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "result.h"

namespace vellumor::notes::detail {

// The whole file; std::nullopt inside the result when it does not exist.
Result<std::optional<std::string>> readWholeFile(const std::filesystem::path& path);

// File status; with followLinks false a symlink is reported as itself (lstat).
struct FileStatus {
  bool exists = false;
  bool regular = false;
  bool directory = false;
  std::int64_t size = 0;
  // Microseconds since 1970-01-01 UTC.
  std::int64_t modifiedMicros = 0;
};
FileStatus statOf(const std::filesystem::path& path, bool followLinks = true);

}  // namespace vellumor::notes::detail
