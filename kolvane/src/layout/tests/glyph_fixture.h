// An engine over an empty formula for calling the glyph routines directly, and path helpers.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "helpers.h"
#include "detail/engine.h"

namespace kolvane::layout::testing {

class GlyphTest : public ::testing::Test {
 protected:
  GlyphTest() : parse(parseLatex(u"")), engine(parse, options, shaper) {}
  const LayoutContext& ctx() { return engine.ctx0(); }
  LayoutContext styled(MathStyle s) { return ctx().withStyle(s, false); }
  const SymbolNode& node(std::u16string text = u"x", AtomType a = AtomType::ord) {
    nodes.push_back(std::make_unique<SymbolNode>(std::move(text), a, SourceSpan(0, 1)));
    return *nodes.back();
  }
  double s() { return ctx().scale(); }
  FakeShaper shaper;
  LayoutOptions options;
  ParseResult parse;
  detail::Engine engine;
  std::vector<std::unique_ptr<SymbolNode>> nodes;
};

struct Point {
  double x = 0, y = 0;
};

// Every point of the commands, control points included.
inline std::vector<Point> pointsOf(const std::vector<PathCommand>& cs) {
  std::vector<Point> out;
  for (const auto& c : cs) {
    if (const auto* m = std::get_if<font::MoveTo>(&c)) out.push_back({m->x, m->y});
    if (const auto* l = std::get_if<font::LineTo>(&c)) out.push_back({l->x, l->y});
    if (const auto* q = std::get_if<font::QuadTo>(&c)) {
      out.push_back({q->x1, q->y1});
      out.push_back({q->x, q->y});
    }
    if (const auto* k = std::get_if<font::CubicTo>(&c)) {
      out.push_back({k->x1, k->y1});
      out.push_back({k->x2, k->y2});
      out.push_back({k->x, k->y});
    }
  }
  return out;
}

struct Bounds {
  double left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
};

inline Bounds boundsOf(const std::vector<PathCommand>& cs) {
  Bounds b;
  for (const Point& p : pointsOf(cs)) {
    b.left = std::min(b.left, p.x);
    b.right = std::max(b.right, p.x);
    b.top = std::min(b.top, p.y);
    b.bottom = std::max(b.bottom, p.y);
  }
  return b;
}

// The contours of MoveTo/LineTo commands (end points only).
inline std::vector<std::vector<Point>> contoursOf(const std::vector<PathCommand>& cs) {
  std::vector<std::vector<Point>> out;
  for (const auto& c : cs) {
    if (const auto* m = std::get_if<font::MoveTo>(&c)) out.push_back({{m->x, m->y}});
    if (const auto* l = std::get_if<font::LineTo>(&c)) out.back().push_back({l->x, l->y});
    if (const auto* k = std::get_if<font::CubicTo>(&c)) out.back().push_back({k->x, k->y});
  }
  return out;
}

// Shoelace sum in the y-up drawing frame of a contour given in item coordinates (y down):
// negative for a contour that runs clockwise as seen.
inline double drawingArea(const std::vector<Point>& c) {
  double sum = 0;
  for (size_t i = 0; i < c.size(); ++i) {
    const Point a = c[i], b = c[(i + 1) % c.size()];
    sum += a.x * -b.y - b.x * -a.y;
  }
  return sum / 2;
}

inline bool allFinite(const std::vector<PathCommand>& cs) {
  for (const Point& p : pointsOf(cs))
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  return true;
}

}  // namespace kolvane::layout::testing
