// Shapes of the enclosure notations, shared with their tests.
#pragma once

#include <optional>
#include <vector>

#include "kolvane/ast/nodes.h"
#include "kolvane/layout/box.h"
#include "kolvane/layout/context.h"

namespace kolvane::layout::detail {

// A symbol, or a one-child row, colour or font group around one.
bool isCharacterBox(const MathNode& node);
// A closed outline from x 0 to width and y top to top + height; the radius is capped at half the
// smaller side.
std::vector<PathCommand> roundedRect(double top, double width, double height, double radius);
// Four cubic quarter arcs from (cx + rx, cy) through the bottom, left and top extremes, closed.
std::vector<PathCommand> ellipse(double cx, double cy, double rx, double ry);
// A straight line and its filled head (0.2 em long, barbs at ±0.45 rad) at (x2, y2).
std::vector<DisplayItem> arrowLine(const LayoutContext& ctx, std::optional<LatexColor> color, const ItemInfo& info,
                                   double x1, double y1, double x2, double y2, double thickness);

}  // namespace kolvane::layout::detail
