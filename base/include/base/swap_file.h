// Atomic replacement of a file by its ".tmp" twin. Every data file of the program is written
// this way, so a reader (or a crash) sees the old or the new file, never a torn one.
//
// Blocking: the retries sleep (up to ~0.5 s). Call from a background queue, never the UI thread.
#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

#include "base/result.h"

namespace vellumor::base {

class SwapFile {
 public:
  static constexpr int kRetries = 10;
  static constexpr int kRetryDelayMs = 50;

  // Renames `tmp` over `target`, retrying 10 times 50 ms apart. On failure (ErrorKind::Io)
  // the target keeps its old content and `tmp` stays where it was.
  static Result<void> swapFor(const std::filesystem::path& tmp, const std::filesystem::path& target);

  // For a twin another writer filled (a library that writes files itself): flushes `tmp` to
  // disk, then swaps it in. On failure `tmp` is removed and the target is untouched.
  static Result<void> commit(const std::filesystem::path& tmp, const std::filesystem::path& target);

  // Whether `write` makes missing parent folders: the program's own data files do; a file the
  // user placed (save as, export) must land in a folder that is there.
  enum class Folders { Create, MustExist };

  // Writes `bytes` to target + ".tmp" (an older twin, even a planted symlink, is removed, never
  // written through), flushes it to disk and swaps it in.
  static Result<void> write(const std::filesystem::path& target, std::string_view bytes,
                            Folders folders = Folders::Create);
};

namespace detail {

// The rename and the pause behind SwapFile::swapFor, replaceable so tests can count the
// attempts on a real file system.
struct SwapHooks {
  // Returns 0 or an errno value.
  std::function<int(const std::filesystem::path& from, const std::filesystem::path& to)> rename;
  std::function<void()> pause;
};

SwapHooks realSwapHooks();
Result<void> swapWith(const std::filesystem::path& tmp, const std::filesystem::path& target,
                      const SwapHooks& hooks);

}  // namespace detail

}  // namespace vellumor::base
