// The rename and the pause behind SwapFile::swapFor, replaceable so tests can count the
// attempts on a real file system.
#pragma once

#include <filesystem>
#include <functional>

#include "result.h"

namespace vellumor::notes::detail {

struct SwapHooks {
  // Returns 0 or an errno value.
  std::function<int(const std::filesystem::path& from, const std::filesystem::path& to)> rename;
  std::function<void()> pause;
};

SwapHooks realSwapHooks();
Result<void> swapWith(const std::filesystem::path& tmp, const std::filesystem::path& target,
                      const SwapHooks& hooks);

}  // namespace vellumor::notes::detail
