// Whole-file reads for the shell's small files (writes go through base::SwapFile).
#pragma once

#include <optional>
#include <string>

namespace vellumor::shell::detail {

// The file's bytes, or none when it cannot be read. At most maxBytes (larger files: none).
std::optional<std::string> readFile(const std::string& path, size_t maxBytes = size_t(1) << 30);

}  // namespace vellumor::shell::detail
