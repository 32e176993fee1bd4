// The CD grid: objects in even columns, horizontal arrows in odd columns, rows of vertical arrows
// spread over the even columns.
#include <algorithm>

#include "layout/detail/array_layout.h"
#include "layout/detail/engine.h"
#include "layout/hit_test.h"

namespace kolvane::layout::detail {

namespace {

// An arrow cell, given bare or as the only child of a row.
const CdArrowNode* arrowOf(const MathNode* n) {
  while (n) {
    if (const auto* a = n->as<CdArrowNode>()) return a;
    const auto* r = n->as<RowNode>();
    if (!r || r->items.size() != 1) return nullptr;
    n = r->items[0].get();
  }
  return nullptr;
}

bool isHorizontal(const CdArrowNode& a) { return a.dir == u"right" || a.dir == u"left" || a.dir == u"equals"; }
bool isVertical(const CdArrowNode& a) { return a.dir == u"up" || a.dir == u"down" || a.dir == u"vequals"; }

}  // namespace

Box Engine::cd(const ArrayNode& n, const LayoutContext& ctx) {
  const LayoutContext g = ctx.withStyle(MathStyle::text, false);
  const double m = g.scale();

  std::vector<std::vector<const MathNode*>> rows;
  rows.reserve(n.rows.size());
  for (const auto& r : n.rows) {
    std::vector<const MathNode*> cells;
    bool reshape = false;
    for (const auto& c : r.cells)
      if (const auto* a = arrowOf(c.get()); a && isVertical(*a)) reshape = true;
    if (reshape) {
      for (const auto& c : r.cells) {
        if (!arrowOf(c.get())) continue;
        if (!cells.empty()) cells.push_back(nullptr);
        cells.push_back(c.get());
      }
    } else {
      for (const auto& c : r.cells) cells.push_back(c.get());
    }
    rows.push_back(std::move(cells));
  }
  size_t cols = 0;
  for (const auto& r : rows) cols = std::max(cols, r.size());

  std::vector<std::vector<std::optional<Box>>> boxes(rows.size());
  std::vector<double> width(cols, 0);
  for (size_t k = 0; k < rows.size(); ++k) {
    boxes[k].resize(rows[k].size());
    for (size_t i = 0; i < rows[k].size(); ++i) {
      const MathNode* c = rows[k][i];
      if (!c || arrowOf(c)) continue;
      boxes[k][i] = nodeBox(*c, g);
      width[i] = std::max(width[i], boxes[k][i]->width);
    }
  }
  for (size_t i = 1; i < cols; i += 2) width[i] = std::max(width[i], 3 * m) + m;
  for (const auto& r : rows)
    for (size_t i = 0; i < r.size(); ++i) {
      const CdArrowNode* a = arrowOf(r[i]);
      if (!a || !isHorizontal(*a)) continue;
      double label = 0;
      if (a->a) label = std::max(label, nodeBox(*a->a, g.sup()).width);
      if (a->b) label = std::max(label, nodeBox(*a->b, g.sub()).width);
      width[i] = std::max(width[i], label + 1.7 * m);
    }
  std::vector<double> x(cols + 1, 0);
  for (size_t i = 0; i < cols; ++i) x[i + 1] = x[i] + width[i];

  std::vector<Box::Placed> placed;
  double y = 0;
  for (size_t k = 0; k < rows.size(); ++k) {
    bool arrowRow = false;
    for (const MathNode* c : rows[k])
      if (const auto* a = arrowOf(c); a && !isHorizontal(*a)) arrowRow = true;
    double h = arrowRow ? 1.5 * m : 0.84 * m;
    double d = arrowRow ? 0.8 * m : 0.36 * m;
    for (const auto& b : boxes[k])
      if (b) h = std::max(h, b->height), d = std::max(d, b->depth);
    const double base = y + h;
    for (size_t i = 0; i < rows[k].size(); ++i) {
      Box b;
      if (const CdArrowNode* a = arrowOf(rows[k][i]))
        b = cdArrow(*a, g, arrowRow ? h + d : width[i] - m);
      else if (boxes[k][i])
        b = *boxes[k][i];
      else
        continue;
      placed.push_back({b, base, x[i] + (width[i] - b.width) / 2});
    }
    y = base + d + 0.3 * m;
  }
  const double stack = rows.empty() ? 0 : y - 0.3 * m;
  const double ref = stack / 2 + ctx.c("axisHeight");
  for (auto& p : placed) p.dy -= ref;
  Box grid = Box::vbox(placed, x[cols]);
  grid.height = ref;
  grid.depth = stack - ref;
  // Arrows are not measured, so a label can stick out of its row or column; the box still takes
  // in all of its ink, or the label would be cut off where the formula is clipped to its box.
  double left = 0;
  for (const auto& it : grid.list()) {
    const EmRect r = itemBounds(it);
    left = std::min(left, r.left);
    grid.width = std::max(grid.width, r.right);
    grid.height = std::max(grid.height, -r.top);
    grid.depth = std::max(grid.depth, r.bottom);
  }
  if (left < 0) {
    grid.items = grid.itemsAt(-left, 0);
    grid.width -= left;
  }
  return grid.decorate(std::nullopt, g.color);
}

Box Engine::cdArrow(const CdArrowNode& n, const LayoutContext& ctx, double length) {
  std::optional<Box> a, b;
  if (n.a) a = nodeBox(*n.a, ctx.sup());
  if (n.b) b = nodeBox(*n.b, ctx.sub());
  const double m = ctx.scale();
  const ItemInfo inf = info(n);
  if (isHorizontal(n)) {
    const char16_t* shape = n.dir == u"right" ? u"\u2192" : n.dir == u"left" ? u"\u2190" : u"=";
    return stackArrow(arrowShape(shape, ctx, inf, length), a ? &*a : nullptr, b ? &*b : nullptr, ctx);
  }
  if (!isVertical(n)) return Box();
  const char32_t c = n.dir == u"up" ? 0x2191 : n.dir == u"down" ? 0x2193 : 0x2016;
  Box arrow;
  if (const int g = main.glyph(c); g > 0)
    arrow = centerOnAxis(stretcher.vertical(g, inf, 0.9 * length, m), ctx).decorate(std::nullopt, ctx.color);
  std::vector<Box> parts;
  const double la = a ? a->width + 0.15 * m : 0;
  const double lb = b ? b->width + 0.15 * m : 0;
  if (lb > la) parts.push_back(Box::blank(lb - la));
  if (a) {
    parts.push_back(centerOnAxis(*a, ctx));
    parts.push_back(Box::blank(0.15 * m));
  }
  parts.push_back(arrow);
  if (b) {
    parts.push_back(Box::blank(0.15 * m));
    parts.push_back(centerOnAxis(*b, ctx));
  }
  if (la > lb) parts.push_back(Box::blank(la - lb));
  return Box::hbox(parts);
}

}  // namespace kolvane::layout::detail
