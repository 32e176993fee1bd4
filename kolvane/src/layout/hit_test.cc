/*
 * Measures display items as rectangles in em with y down, so a top is usually negative. itemBounds
 * picks a rule by the item's type and hands paths to pathBounds; inkExtent joins all the results
 * with the root box.
 */
#include "kolvane/layout/hit_test.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace kolvane::layout {

std::string EmRect::toString() const {
  char buf[128];
  std::snprintf(buf, sizeof buf, "EmRect(%.3f, %.3f, %.3f, %.3f)", left, top, right, bottom);
  return buf;
}

EmRect pathBounds(const std::vector<PathCommand>& commands) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  // Starts inside out so that the first point sets all four sides. A path without points returns
  // this rectangle, which changes nothing when inkExtent joins it.
  EmRect r{inf, inf, -inf, -inf};
  auto add = [&r](double x, double y) {
    r.left = std::min(r.left, x), r.top = std::min(r.top, y);
    r.right = std::max(r.right, x), r.bottom = std::max(r.bottom, y);
  };
  for (const auto& c : commands) {
    std::visit(
        [&](const auto& p) {
          if constexpr (!std::is_same_v<std::decay_t<decltype(p)>, font::ClosePath>) add(p.x, p.y);
        },
        c);
  }
  return r;
}

EmRect inkExtent(const MathLayout& layout) {
  const Box& box = layout.root;
  EmRect r{0, -box.height, box.width, box.depth};
  for (const auto& item : layout.items()) {
    const EmRect b = itemBounds(item);
    r.left = std::min(r.left, b.left), r.top = std::min(r.top, b.top);
    r.right = std::max(r.right, b.right), r.bottom = std::max(r.bottom, b.bottom);
  }
  return r;
}

EmRect itemBounds(const DisplayItem& item) {
  return std::visit(
      [](const auto& it) -> EmRect {
        using T = std::decay_t<decltype(it)>;
        if constexpr (std::is_same_v<T, RectItem> || std::is_same_v<T, ImageItem>) {
          return {it.x, it.y, it.x + it.width, it.y + it.height};
        } else if constexpr (std::is_same_v<T, TextItem>) {
          // Text height is estimated from the scale alone, not from the font.
          return {it.x, it.y - 0.75 * it.scale, it.x + it.width, it.y + 0.25 * it.scale};
        } else if constexpr (std::is_same_v<T, LineItem>) {
          // Half the thickness is added on every side, the ends included.
          const double t = it.thickness / 2;
          return {std::min(it.x1, it.x2) - t, std::min(it.y1, it.y2) - t, std::max(it.x1, it.x2) + t,
                  std::max(it.y1, it.y2) + t};
        } else if constexpr (std::is_same_v<T, PathItem>) {
          return pathBounds(it.commands);
        } else {
          const auto& m = it.font->metrics(it.glyph);
          const double s = it.scale;
          double l = m.inkLeft * s, r = m.inkRight * s;
          // Mirrors the ink within the advance: ink from 0.1 to 0.7 in an advance of 1 becomes 0.3
          // to 0.9.
          if (it.flip) l = (m.advance - m.inkRight) * s, r = (m.advance - m.inkLeft) * s;
          // Covers both the advance and any ink that sticks out of it, so a glyph with no ink
          // still has its full width.
          return {it.x + std::min(0.0, l), it.y - m.height * s, it.x + std::max(r, m.advance * s), it.y + m.depth * s};
        }
      },
      item);
}

}  // namespace kolvane::layout
