#pragma once

#include <cstdint>

namespace kolvane::source::detail {

struct GraphemeRun {
  uint32_t first;
  uint32_t last;
  uint8_t props;  // bits 0-3 break class, bit 4 Extended_Pictographic, bits 5-6 InCB
};

extern const GraphemeRun kGraphemeRuns[];
extern const int kGraphemeRunCount;

}  // namespace kolvane::source::detail
