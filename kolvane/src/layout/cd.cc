// The CD grid: objects in even columns, horizontal arrows in odd columns, rows of vertical arrows
// spread over the even columns.
#include <algorithm>

#include "detail/array_layout.h"
#include "detail/engine.h"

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

struct Labels {
  std::optional<Box> a, b;
};

Labels labelsOf(Engine& e, const CdArrowNode& n, const LayoutContext& ctx) {
  Labels l;
  if (n.a) l.a = e.nodeBox(*n.a, ctx.sup());
  if (n.b) l.b = e.nodeBox(*n.b, ctx.sub());
  return l;
}

// One arrow with labels already laid out in `ctx`.
Box arrowWith(Engine& e, const CdArrowNode& n, const LayoutContext& ctx, double length, const Labels& l) {
  const std::optional<Box>&a = l.a, &b = l.b;
  const double m = ctx.scale();
  const ItemInfo inf = e.info(n);
  if (isHorizontal(n)) {
    const char16_t* shape = n.dir == u"right" ? u"\u2192" : n.dir == u"left" ? u"\u2190" : u"=";
    return e.stackArrow(e.arrowShape(shape, ctx, inf, length), a ? &*a : nullptr, b ? &*b : nullptr, ctx);
  }
  if (!isVertical(n)) return Box();
  const char32_t c = n.dir == u"up" ? 0x2191 : n.dir == u"down" ? 0x2193 : 0x2016;
  Box arrow;
  if (const int g = e.main.glyph(c); g > 0)
    arrow = e.centerOnAxis(e.stretcher.vertical(g, inf, 0.9 * length, m), ctx).decorate(std::nullopt, ctx.color);
  std::vector<Box> parts;
  const double la = a ? a->width + 0.15 * m : 0;
  const double lb = b ? b->width + 0.15 * m : 0;
  if (lb > la) parts.push_back(Box::blank(lb - la));
  if (a) {
    parts.push_back(e.centerOnAxis(*a, ctx));
    parts.push_back(Box::blank(0.15 * m));
  }
  parts.push_back(arrow);
  if (b) {
    parts.push_back(Box::blank(0.15 * m));
    parts.push_back(e.centerOnAxis(*b, ctx));
  }
  if (la > lb) parts.push_back(Box::blank(la - lb));
  return Box::hbox(parts);
}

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
  // Labels are laid out once: measured here, drawn with their arrow below.
  std::vector<std::vector<Labels>> labels(rows.size());
  for (size_t k = 0; k < rows.size(); ++k) {
    labels[k].resize(rows[k].size());
    for (size_t i = 0; i < rows[k].size(); ++i) {
      const CdArrowNode* a = arrowOf(rows[k][i]);
      if (!a) continue;
      const Labels& l = labels[k][i] = labelsOf(*this, *a, g);
      if (!isHorizontal(*a)) continue;
      const double label = std::max(l.a ? l.a->width : 0.0, l.b ? l.b->width : 0.0);
      width[i] = std::max(width[i], label + 1.7 * m);
    }
  }
  std::vector<double> x(cols + 1, 0);
  for (size_t i = 0; i < cols; ++i) x[i + 1] = x[i] + width[i];

  std::vector<Box::Placed> placed;
  // The extent of the arrows with their labels (left, top, right, bottom) in grid coordinates.
  double left = 0, top = 0, right = x[cols], bottom = 0;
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
      const CdArrowNode* a = arrowOf(rows[k][i]);
      if (a)
        b = arrowWith(*this, *a, g, arrowRow ? h + d : width[i] - m, labels[k][i]);
      else if (boxes[k][i])
        b = *boxes[k][i];
      else
        continue;
      const double bx = x[i] + (width[i] - b.width) / 2;
      if (a) {
        left = std::min(left, bx), right = std::max(right, bx + b.width);
        top = std::min(top, base - b.height), bottom = std::max(bottom, base + b.depth);
      }
      placed.push_back({b, base, bx});
    }
    y = base + d + 0.3 * m;
  }
  const double stack = rows.empty() ? 0 : y - 0.3 * m;
  const double ref = stack / 2 + ctx.c(MathConstant::axisHeight);
  for (auto& p : placed) p.dy -= ref;
  Box grid = Box::vbox(placed, x[cols]);
  // Arrows are not measured, so an arrow with its labels can stick out of the grid (a wide label
  // beside a vertical arrow of the first column). The box still takes in the whole arrow box:
  // pictures and placeholders are cut to the formula's box, and the label would be lost there.
  grid.width = right - left;
  grid.height = std::max(ref, ref - top);
  grid.depth = std::max(stack - ref, bottom - ref);
  if (left < 0) grid.items = grid.itemsAt(-left, 0);
  return grid.decorate(std::nullopt, g.color);
}

Box Engine::cdArrow(const CdArrowNode& n, const LayoutContext& ctx, double length) {
  return arrowWith(*this, n, ctx, length, labelsOf(*this, n, ctx));
}

}  // namespace kolvane::layout::detail
