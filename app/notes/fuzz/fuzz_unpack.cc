// What unpacking reads from a PDF of unknown origin: the note archive and its "pdf.json".
// Neither may crash, hang or inflate past its cap on any input.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "unpack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A small cap keeps a declared bomb from exhausting the fuzzer's memory.
  constexpr std::uint64_t kCap = 16u << 20;
  if (auto files = vellumor::notes::readArchive(std::span<const std::uint8_t>(data, size), kCap)) {
    std::uint64_t total = 0;
    for (const auto& [name, bytes] : *files) {
      if (!vellumor::notes::safeRelative(name)) __builtin_trap();
      total += bytes.size();
    }
    if (total > kCap) __builtin_trap();
  }
  (void)vellumor::notes::readPackInfo(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
