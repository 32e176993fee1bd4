// Rectangles of display items for the formula editor's selection and caret.
#pragma once

#include <string>
#include <vector>

#include "kolvane/layout/box.h"

namespace kolvane::layout {

struct EmRect {
  double left = 0, top = 0, right = 0, bottom = 0;
  friend bool operator==(const EmRect&, const EmRect&) = default;
  // "EmRect(0.000, -0.750, 1.000, 0.250)"
  std::string toString() const;
};

EmRect itemBounds(const DisplayItem& item);
// The layout's box joined with the bounds of all its items: ink may stand left of the origin (a bar
// drawn before the first glyph) or below the box's depth.
EmRect inkExtent(const MathLayout& layout);
// End points only; control points do not count.
EmRect pathBounds(const std::vector<PathCommand>& commands);

}  // namespace kolvane::layout
