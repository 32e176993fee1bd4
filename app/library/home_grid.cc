/*
 * Computes column counts, tile widths and gaps from the available width, and wraps children of
 * mixed sizes into lines.
 */
#include "library/home_grid.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vellumor::library {

TileGrid tileGrid(double x) {
  TileGrid g;
  g.narrow = x < 384;
  // At least two columns, so the spacing below never divides by zero.
  g.columns = g.narrow ? 2 : std::max(2, static_cast<int>(std::floor((x + 24) / 192)));
  g.slot = g.narrow ? (x - 16) / 2 : TileGrid::kTileWidth;
  g.spacing = (x - g.columns * g.slot) / (g.columns - 1);
  g.lineGap = g.narrow ? 24 : 32;
  return g;
}

CardColumns cardColumns(double width) {
  CardColumns c;
  c.width = std::clamp(width, 0.0, 1120.0);
  c.gap = c.width >= 600 ? 16 : 12;
  // Each column needs 232 plus its gap: 1120 gives 4 columns of 268.
  if (c.width >= 600) c.columns = std::max(1, static_cast<int>(std::floor((c.width + 16) / 248)));
  else if (c.width >= 300) c.columns = 2;
  else c.columns = 1;
  c.card = (c.width - (c.columns - 1) * c.gap) / c.columns;
  return c;
}

toolkit::Size TileWrap::onLayout(const toolkit::Constraints& c) {
  const double maxW = c.maxWidth;
  std::vector<toolkit::Size> sizes;
  for (const auto& child : children()) sizes.push_back(child->layout(toolkit::Constraints::loose({maxW, toolkit::kInfinity})));
  double y = 0, widest = 0;
  lines_ = 0;
  std::size_t i = 0;
  while (i < sizes.size()) {
    std::size_t end = i;
    double w = 0, h = 0;
    while (end < sizes.size()) {
      const double next = w + (end > i ? spacing_ : 0) + sizes[end].width;
      // The first child is accepted even if too wide, so the loop advances. The 0.01 absorbs
      // rounding in divided card widths, which could otherwise push the last card down.
      if (end > i && next > maxW + 0.01) break;
      w = next;
      h = std::max(h, sizes[end].height);
      ++end;
    }
    double x = 0;
    for (std::size_t k = i; k < end; ++k) {
      // Children stand on the line's bottom edge.
      childAt(k)->setPosition({x, y + h - sizes[k].height});
      x += sizes[k].width + spacing_;
    }
    widest = std::max(widest, w);
    y += h;
    ++lines_;
    i = end;
    if (i < sizes.size()) y += lineGap_;
  }
  return c.constrain({std::isfinite(maxW) ? maxW : widest, y});
}

}  // namespace vellumor::library
