// Atomic replacement of a file by its ".tmp" twin. Every data file of the program is
// written this way, so a reader (or a crash) sees the old or the new file, never a torn one.
//
// Blocking: the retries sleep. Call off the UI thread or accept up to ~0.5 s.
#pragma once

#include <filesystem>
#include <string_view>

#include "result.h"

namespace vellumor::notes {

class SwapFile {
 public:
  static constexpr int kRetries = 10;
  static constexpr int kRetryDelayMs = 50;

  // Renames `tmp` over `target`, retrying 10 times 50 ms apart. On failure (ErrorKind::Io)
  // the target keeps its old content and `tmp` stays where it was.
  static Result<void> swapFor(const std::filesystem::path& tmp,
                              const std::filesystem::path& target);

  // Writes `bytes` to target + ".tmp" (parents created, an older twin replaced), flushes it
  // to disk and swaps it in.
  static Result<void> write(const std::filesystem::path& target, std::string_view bytes);
};

}  // namespace vellumor::notes
