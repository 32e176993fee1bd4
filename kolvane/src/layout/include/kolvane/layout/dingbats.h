// Check marks, crosses and arrows that the math fonts lack, drawn once at unit size as filled
// outlines and kept for the life of the process. Plain geometry: no layout state.
#pragma once

#include <memory>
#include <vector>

#include "kolvane/font/path.h"

namespace kolvane::layout::detail {

// One drawn symbol at size 1: em, item coordinates (y down). Outer contours run clockwise as
// seen, holes the other way, for non-zero filling. Immutable and shared through the cache.
struct DrawnSymbol {
  double width = 0;
  double height = 0;  // never negative
  double depth = 0;   // never negative
  std::vector<font::PathCommand> commands;
};

// The 121 code points that are drawn.
bool isDrawnSymbol(char32_t c);
// The cached drawing, made on first use; null for a code point that is not drawn. Safe to call
// from any thread; the result lives until the process ends.
std::shared_ptr<const DrawnSymbol> drawnSymbol(char32_t c);

}  // namespace kolvane::layout::detail
