// The ink decoder on arbitrary bytes: every point list must match its partner.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "onenote/isf.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto strokes = vellumor::onenote::readIsf(std::span<const std::uint8_t>(data, size));
  if (strokes) {
    for (const auto& s : *strokes) {
      if (s.xs.size() != s.ys.size()) std::abort();
      if (s.pressures && s.pressures->size() != s.xs.size()) std::abort();
    }
  }
  return 0;
}
