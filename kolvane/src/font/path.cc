/*
 * Turns outline commands into text and works out a glyph's tight bounding box. A path holds its
 * command list and a bounds slot through shared pointers; the list is const, and the slot is
 * filled by the first bounds() call and read by later ones. bounds() walks the commands in order
 * with a current point, since each curve starts where the previous command ended. Curves add their
 * end point and the points where they turn, so control points as such do not widen the box.
 */
#include "kolvane/font/path.h"

#include <array>
#include <charconv>
#include <initializer_list>
#include <cmath>
#include <limits>

namespace kolvane::font {

// std::to_chars gives the shortest text that reads back as the same double. A result with neither
// '.' nor 'e' gets ".0", so 10 becomes "10.0" while 1e+30 stays as it is. NaN and the infinities
// return first because "nan" and "inf" would otherwise gain the suffix too.
std::string formatNumber(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, value);
  std::string s(buf, res.ptr);
  if (s.find_first_of(".e") == std::string::npos) s += ".0";
  return s;
}

namespace {
// Built by appending: GCC 12 warns falsely (-Wrestrict) about "literal" + std::string chains.
std::string join(char kind, std::initializer_list<double> values) {
  std::string s(1, kind);
  size_t i = 0;
  for (double v : values) {
    // A comma goes before odd positions and a space before even ones, which pairs the coordinates:
    // Q with 1, 2, 3, 4 gives "Q1.0,2.0 3.0,4.0".
    if (i) s += (i % 2 == 1) ? ',' : ' ';
    s += formatNumber(v);
    ++i;
  }
  return s;
}

struct CommandText {
  std::string operator()(const MoveTo& c) const { return join('M', {c.x, c.y}); }
  std::string operator()(const LineTo& c) const { return join('L', {c.x, c.y}); }
  std::string operator()(const QuadTo& c) const { return join('Q', {c.x1, c.y1, c.x, c.y}); }
  std::string operator()(const CubicTo& c) const { return join('C', {c.x1, c.y1, c.x2, c.y2, c.x, c.y}); }
  std::string operator()(const ClosePath&) const { return "Z"; }
};

// Empty paths share this one vector instead of allocating their own; the function-local static is
// built on first use, and that is thread-safe.
const std::shared_ptr<const std::vector<PathCommand>>& emptyCommands() {
  static const auto empty = std::make_shared<const std::vector<PathCommand>>();
  return empty;
}

struct Box {
  // The bounds start inverted, so the first ordinary point replaces all four. yMin copies xMin,
  // and yMax copies xMax, so the declaration order matters.
  double xMin = std::numeric_limits<double>::infinity(), yMin = xMin;
  double xMax = -std::numeric_limits<double>::infinity(), yMax = xMax;
  void include(double x, double y) {
    // A NaN never wins a comparison, so it never replaces a bound.
    if (x < xMin) xMin = x;
    // This is not an else branch: the first point has to set both the minimum and the maximum.
    if (x > xMax) xMax = x;
    if (y < yMin) yMin = y;
    if (y > yMax) yMax = y;
  }
};
}  // namespace

std::string toString(const PathCommand& command) { return std::visit(CommandText{}, command); }

std::string GlyphBounds::toString() const {
  return "GlyphBounds(" + formatNumber(xMin) + ", " + formatNumber(yMin) + ", " + formatNumber(xMax) + ", " +
         formatNumber(yMax) + ")";
}

GlyphPath::GlyphPath() : commands_(emptyCommands()), bounds_(std::make_shared<BoundsSlot>()) {}

// The emptiness test runs before the vector is moved from, and a fresh slot means the bounds start
// out uncomputed.
GlyphPath::GlyphPath(std::vector<PathCommand> commands)
    : commands_(commands.empty() ? emptyCommands()
                                 : std::make_shared<const std::vector<PathCommand>>(std::move(commands))),
      bounds_(std::make_shared<BoundsSlot>()) {}

// Solves a*t^2 + b*t + c = 0, the derivative of the cubic divided by 3, and keeps roots strictly
// between 0 and 1 because the end points are handled by the caller. The result is unsorted, and a
// double root appears twice.
std::vector<double> detail::cubicExtrema(double p0, double p1, double p2, double p3) {
  std::vector<double> out;
  const double a = -p0 + 3 * p1 - 3 * p2 + p3;
  const double b = 2 * (p0 - 2 * p1 + p2);
  const double c = p1 - p0;
  auto keep = [&](double t) {
    if (t > 0 && t < 1) out.push_back(t);
  };
  // With a near zero the equation is linear, and the quadratic formula would divide by almost
  // nothing. For 0, 1, 1, 0: a = 0, b = -2, c = 1, so t = 0.5.
  if (std::fabs(a) < 1e-12) {
    if (std::fabs(b) > 1e-12) keep(-c / b);
    return out;
  }
  const double disc = b * b - 4 * a * c;
  if (disc >= 0) {
    const double s = std::sqrt(disc);
    keep((-b + s) / (2 * a));
    keep((-b - s) / (2 * a));
  }
  return out;
}

const GlyphBounds& GlyphPath::bounds() const {
  if (bounds_->value) return *bounds_->value;
  Box box;
  // A line or curve with no moveto before it starts from the origin, but the origin itself is not
  // added to the box.
  double cx = 0, cy = 0;
  for (const PathCommand& command : *commands_) {
    if (auto* m = std::get_if<MoveTo>(&command)) {
      box.include(m->x, m->y);
      cx = m->x, cy = m->y;
    } else if (auto* l = std::get_if<LineTo>(&command)) {
      box.include(l->x, l->y);
      cx = l->x, cy = l->y;
    } else if (auto* q = std::get_if<QuadTo>(&command)) {
      box.include(q->x, q->y);
      auto at = [&](double t) {
        const double u = 1 - t;
        box.include(u * u * cx + 2 * u * t * q->x1 + t * t * q->x, u * u * cy + 2 * u * t * q->y1 + t * t * q->y);
      };
      // Each axis is solved alone: the derivative is zero at t = (p0 - p1) / d. For 0, 10, 0 that
      // is -10 / -20 = 0.5, where the curve reaches 5, not the control value 10. A zero d means
      // the axis changes at a constant rate and has no turning point.
      for (auto [p0, p1, p2] : {std::array<double, 3>{cx, q->x1, q->x}, std::array<double, 3>{cy, q->y1, q->y}}) {
        const double d = p0 - 2 * p1 + p2;
        if (d != 0) {
          const double t = (p0 - p1) / d;
          if (t > 0 && t < 1) at(t);
        }
      }
      // The current point moves only after the extrema are done, because at() reads cx and cy by
      // reference as the curve's start.
      cx = q->x, cy = q->y;
    } else if (auto* c = std::get_if<CubicTo>(&command)) {
      box.include(c->x, c->y);
      std::vector<double> ts = detail::cubicExtrema(cx, c->x1, c->x2, c->x);
      for (double t : detail::cubicExtrema(cy, c->y1, c->y2, c->y)) ts.push_back(t);
      // Roots from both axes can be evaluated together: each gives a point on the curve, so its
      // other coordinate cannot make the box too large.
      for (double t : ts) {
        const double u = 1 - t;
        const double w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
        box.include(w0 * cx + w1 * c->x1 + w2 * c->x2 + w3 * c->x, w0 * cy + w1 * c->y1 + w2 * c->y2 + w3 * c->y);
      }
      cx = c->x, cy = c->y;
    }
  }
  // xMin is still infinite when no point was included, as for an empty path; the default bounds
  // are stored then, not the inverted infinities.
  if (box.xMin == std::numeric_limits<double>::infinity()) {
    bounds_->value = GlyphBounds{};
  } else {
    bounds_->value = GlyphBounds{box.xMin, box.yMin, box.xMax, box.yMax};
  }
  return *bounds_->value;
}

}  // namespace kolvane::font
