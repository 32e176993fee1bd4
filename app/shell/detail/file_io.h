// Whole-file reads and writes for the shell's small files.
#pragma once

#include <optional>
#include <string>

namespace vellumor::shell::detail {

// The file's bytes, or none when it cannot be read. At most maxBytes (larger files: none).
std::optional<std::string> readFile(const std::string& path, size_t maxBytes = size_t(1) << 30);
// Writes path + ".tmp", flushes it to disk and renames it over path; the old file stays on failure.
bool writeFileSynced(const std::string& path, const std::string& bytes);

}  // namespace vellumor::shell::detail
