// The shape library of the drawn dingbats and arrows, and the engine member that scales them.
// Shapes are built in a drawing frame (y up, em at size 1) as contours of points; every polygon
// goes through `polygon`, which makes it clockwise, and holes are such contours reversed.
#include "kolvane/layout/dingbats.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <mutex>
#include <numbers>
#include <stdexcept>
#include <string>

#include "detail/engine.h"

namespace kolvane::layout::detail {

namespace {

// A point or vector in the drawing frame, y up.
struct Pt {
  double x = 0, y = 0;
};
Pt operator+(Pt a, Pt b) { return {a.x + b.x, a.y + b.y}; }
Pt operator-(Pt a, Pt b) { return {a.x - b.x, a.y - b.y}; }
Pt operator*(double k, Pt a) { return {k * a.x, k * a.y}; }
double dot(Pt a, Pt b) { return a.x * b.x + a.y * b.y; }
double length(Pt a) { return std::hypot(a.x, a.y); }

using Contour = std::vector<Pt>;
using Shape = std::vector<Contour>;
using Builder = std::function<Shape(double)>;

// Rounded so that multiples of 90 degrees give exact 0 and ±1.
Pt unit(double degrees) {
  const double r = degrees * std::numbers::pi / 180;
  auto round9 = [](double v) { return std::round(v * 1e9) / 1e9; };
  return {round9(std::cos(r)), round9(std::sin(r))};
}

// Positive angles turn counterclockwise: (1, 0) turned by 90 becomes (0, 1). A turn keeps the
// direction of each contour, so holes stay holes.
Shape turn(Shape shape, double degrees) {
  const Pt u = unit(degrees);
  for (auto& c : shape)
    for (auto& p : c) p = {p.x * u.x - p.y * u.y, p.x * u.y + p.y * u.x};
  return shape;
}

Shape move(Shape shape, double dx, double dy) {
  for (auto& c : shape)
    for (auto& p : c) p = {p.x + dx, p.y + dy};
  return shape;
}

Contour reversed(Contour c) {
  std::reverse(c.begin(), c.end());
  return c;
}

// Clockwise in the drawing frame.
Contour polygon(Contour c) {
  // The shoelace sum, twice the signed area. The unit square listed as (0, 0), (1, 0), (1, 1), (0,
  // 1) gives 2, which is counterclockwise, and is reversed. A negative sum is left alone.
  double sum = 0;
  for (size_t i = 0; i < c.size(); ++i) {
    const Pt a = c[i], b = c[(i + 1) % c.size()];
    sum += a.x * b.y - b.x * a.y;
  }
  return sum > 0 ? reversed(std::move(c)) : c;
}

// Left-hand unit normal of the segment a -> b.
Pt normal(Pt a, Pt b) {
  // The two points must differ, as the length is a divisor. Contours handed to the stroke builders
  // may therefore not repeat a point.
  const Pt d = b - a;
  const double l = length(d);
  return {-d.y / l, d.x / l};
}

// A stroke of width 2w along an open polyline: butt ends, mitre joins.
Contour polyline(const Contour& pts, double w) {
  // Needs at least two points, because the first and last offsets come from the end segments. No
  // inner point may double straight back: its two normals would cancel and leave the mitre without
  // a direction.
  const size_t n = pts.size();
  auto side = [&](double sign) {
    Contour out;
    for (size_t i = 0; i < n; ++i) {
      Pt off;
      if (i == 0) {
        off = normal(pts[0], pts[1]);
      } else if (i == n - 1) {
        off = normal(pts[n - 2], pts[n - 1]);
      } else {
        // The offset follows the bisector and is scaled so that both edges stay w from the line.
        // For a path going right and then up, P = (0, 1) and Q = (-1, 0) give S = (-1, 1) and an
        // offset of (-1, 1), about 1.41 long.
        const Pt P = normal(pts[i - 1], pts[i]), Q = normal(pts[i], pts[i + 1]), S = P + Q;
        off = (1 / dot(P, S)) * S;
      }
      out.push_back(pts[i] + (sign * w) * off);
    }
    return out;
  };
  Contour c = side(1);
  // The second side is appended backwards, so the outline runs along one side of the line and
  // returns along the other.
  const Contour right = side(-1);
  c.insert(c.end(), right.rbegin(), right.rend());
  return polygon(std::move(c));
}

// The clockwise contour with every vertex moved 0.035 inward.
Contour inset(const Contour& pts) {
  // The contour must be clockwise first, because only then do the right-hand normals point inward.
  // Neighbours wrap around the ends, unlike in polyline, and the corners use the same mitre rule.
  // Parts thinner than 0.07 would turn the inner contour inside out.
  const Contour c = polygon(pts);
  const size_t n = c.size();
  auto rightNormal = [](Pt a, Pt b) {
    const Pt d = b - a;
    const double l = length(d);
    return Pt{d.y / l, -d.x / l};
  };
  Contour out;
  for (size_t i = 0; i < n; ++i) {
    const Pt m1 = rightNormal(c[(i + n - 1) % n], c[i]), m2 = rightNormal(c[i], c[(i + 1) % n]), M = m1 + m2;
    out.push_back(c[i] + (0.035 / dot(m1, M)) * M);
  }
  return out;
}

// An outline 0.035 wide with an empty inside.
Shape white(const Contour& pts) { return {polygon(pts), reversed(inset(pts))}; }

// A bar from x0 to x1 reaching h above and below the line y = 0, as the builders need it.
Contour rect(double h, double x0, double x1) { return polygon({{x0, -h}, {x1, -h}, {x1, h}, {x0, h}}); }

// A triangle with its tip at x, its base b behind it and a half-width of a.
Contour head(double a, double b, double x) { return polygon({{x, 0}, {x - b, a}, {x - b, -a}}); }

// Shaft and head in one outline: a is half the shaft's thickness, b half the head's width, c the
// head's length, and the tip is at x1. The default y suits arrows placed directly at the height
// 0.25. Builders pass 0, since they are turned about the origin.
Contour arrow(double a, double b, double c, double x0, double x1, double y = 0.25) {
  return polygon({{x0, y + a}, {x1 - c, y + a}, {x1 - c, y + b}, {x1, y}, {x1 - c, y - b}, {x1 - c, y - a}, {x0, y - a}});
}

Contour disc(double cx, double cy, double r) {
  // Larger discs get more sides, with 24 as the minimum: a radius of 0.075 uses 24 and one of 0.4
  // uses 64.
  const int n = std::max(24, static_cast<int>(std::ceil(160 * r)));
  Contour c;
  for (int i = 0; i < n; ++i) {
    const double t = 2 * std::numbers::pi * i / n;
    c.push_back({cx + r * std::cos(t), cy + r * std::sin(t)});
  }
  return polygon(std::move(c));
}

// Two separate bars, each 2w thick. Both run clockwise, so their windings add up where they
// overlap and the middle is not cut out.
Shape cross(double cx, double cy, double d, double w) {
  return {polyline({{cx - d, cy - d}, {cx + d, cy + d}}, w), polyline({{cx - d, cy + d}, {cx + d, cy - d}}, w)};
}

Contour box(double x0, double y0, double x1, double y1) { return polygon({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}); }

// Four bars that overlap at the corners, all in the same direction. With y0 = -0.05 the square
// measures 0.8 each way.
Shape squareRing(double y0) {
  return {box(0.06, y0, 0.86, y0 + 0.05), box(0.06, 0.7, 0.86, 0.75), box(0.06, y0, 0.11, 0.75),
          box(0.86 - 0.05, y0, 0.86, 0.75)};
}

// Open points along an arc, one per 10 degrees or less.
Contour arc(double r, double a0, double a1) {
  // The sign of a1 - a0 sets the direction, and both ends are included. From 65 to -245 degrees it
  // takes 31 steps and gives 32 points, clockwise.
  const int n = std::max(1, static_cast<int>(std::ceil(std::abs(a1 - a0) / 10)));
  Contour c;
  for (int k = 0; k <= n; ++k) {
    const double t = (a0 + k * (a1 - a0) / n) * std::numbers::pi / 180;
    c.push_back({r * std::cos(t), r * std::sin(t)});
  }
  return c;
}

// Leaves the drawing frame: y is negated because the commands grow downwards. The extents start
// from 0, so ink from -0.05 to 0.75 has height 0.75 and depth 0.05, while ink wholly above the
// baseline has no depth. The width is the caller's and is not measured from the ink.
DrawnSymbol place(const Shape& shape, double width) {
  DrawnSymbol d;
  d.width = width;
  double top = 0, bottom = 0;
  for (const auto& c : shape) {
    for (size_t i = 0; i < c.size(); ++i) {
      top = std::max(top, c[i].y);
      bottom = std::min(bottom, c[i].y);
      if (i == 0)
        d.commands.push_back(font::MoveTo{c[i].x, -c[i].y});
      else
        d.commands.push_back(font::LineTo{c[i].x, -c[i].y});
    }
    d.commands.push_back(font::ClosePath{});
  }
  d.height = top;
  d.depth = -bottom;
  return d;
}

// 0.06 of side bearing on each side and the ink centred on the height 0.25.
DrawnSymbol centred(const Shape& shape) {
  // Ink from -0.44 to 0.44 moves right by 0.5 and gets a width of 1. Where a shape was built
  // therefore does not matter, but it needs at least one point, or the limits stay infinite.
  double minX = INFINITY, maxX = -INFINITY, minY = INFINITY, maxY = -INFINITY;
  for (const auto& c : shape)
    for (const Pt& p : c) {
      minX = std::min(minX, p.x);
      maxX = std::max(maxX, p.x);
      minY = std::min(minY, p.y);
      maxY = std::max(maxY, p.y);
    }
  return place(move(shape, 0.06 - minX, 0.25 - (minY + maxY) / 2), maxX - minX + 0.12);
}

// The exact comparison works because the angles are whole degrees.
bool multipleOf(double angle, double step) { return std::fmod(std::abs(angle), step) == 0; }

DrawnSymbol aimed(const Builder& builder, double angle) {
  // Half-lengths by direction: 0.42 for diagonals, 0.4 for vertical arrows and 0.44 for horizontal
  // ones. The length is chosen before building, and the turn comes last because builders draw to
  // the right.
  const double L = !multipleOf(angle, 90) ? 0.42 : (angle == 90 || angle == 270) ? 0.4 : 0.44;
  return centred(turn(builder(L), angle));
}

// Horizontal pairs stand one above the other (the first above), vertical ones side by side.
DrawnSymbol twin(const Builder& builder, double a1, double a2) {
  // The first angle alone decides the layout, so both must lie on the same axis. The offsets are
  // applied after the turn, which keeps the first arrow above or to the left whichever way it
  // points. The centres are 0.34 apart, leaving 0.1 between plain heads.
  const bool horizontal = multipleOf(a1, 180);
  const Pt off = horizontal ? Pt{0, 0.17} : Pt{-0.17, 0};
  const double L = horizontal ? 0.44 : 0.4;
  Shape both = move(turn(builder(L), a1), off.x, off.y);
  const Shape second = move(turn(builder(L), a2), -off.x, -off.y);
  both.insert(both.end(), second.begin(), second.end());
  return centred(both);
}

// Half the shaft's thickness, half the head's width and the head's length. The defaults match the
// proportions of the plain arrow.
struct Stroke {
  double w = 0.03, hw = 0.12, hl = 0.22;
};

// A polyline ending in a triangular head whose base lies hl back along the line.
Shape path(const Contour& pts, Stroke st = {}) {
  // Walks back from the tip until the head's length is used up, passing over corners if the last
  // segments are short. With 0.22 to cover and a last segment of 0.1, the base lies 0.12 into the
  // segment before. If the whole line is no longer than the head, the base stays at the first
  // point.
  const Pt tip = pts.back();
  Pt b = pts.front();
  size_t i = 0;
  double left = st.hl;
  for (size_t k = pts.size() - 1; k >= 1; --k) {
    const double seg = length(pts[k] - pts[k - 1]);
    if (seg > left) {
      b = pts[k] + (left / seg) * (pts[k - 1] - pts[k]);
      i = k;
      break;
    }
    left -= seg;
  }
  // Keeps the points before the base, then runs 0.3 of the way into the head so that shaft and
  // head overlap without a seam. The head is still wider than the shaft there.
  Contour shaft(pts.begin(), pts.begin() + static_cast<std::ptrdiff_t>(i));
  shaft.push_back(b);
  shaft.push_back(b + 0.3 * (tip - b));
  // The head points from its base to the tip in a straight line, even where the path bends between
  // them.
  const Pt d = tip - b;
  const Pt n = (st.hw / length(d)) * Pt{-d.y, d.x};
  return {polyline(shaft, st.w), polygon({tip, b + n, b - n})};
}

DrawnSymbol bent(double a1, double a2, Stroke st, double l1, double l2) {
  const Pt p1 = l1 * unit(a1), p2 = p1 + l2 * unit(a2);
  return centred(path({{0, 0}, p1, p2}, st));
}

// A quarter circle of radius 0.32 from heading along a1 to heading along a2.
DrawnSymbol curved(double a1, double a2) {
  // D is the centre of the quarter circle. At k = 0 the arc begins at 0.1 U, after a short
  // straight lead-in, and at k = 12 it ends heading along V. Working in U and V makes the same
  // code serve left and right turns.
  const Pt U = unit(a1), V = unit(a2), D = 0.1 * U + 0.32 * V;
  Contour pts{{0, 0}};
  for (int k = 0; k <= 12; ++k) {
    const double phi = k * std::numbers::pi / 24;
    pts.push_back(D + 0.32 * (std::sin(phi) * U - std::cos(phi) * V));
  }
  // This straight end of 0.3 is a little longer than the head's 0.27, so the head does not reach
  // back into the curve.
  pts.push_back(D + 0.32 * U + 0.3 * V);
  return centred(path(pts, {0.07, 0.19, 0.27}));
}

// Arrow builders: a right-pointing arrow of half-length L centred on the origin.
Shape plain(double L) { return {arrow(0.03, 0.12, 0.22, -L, L, 0)}; }
// The arrow stops 0.06 short and the bar fills the rest, so the total length is still 2L.
Shape toBar(double L) { return {arrow(0.03, 0.12, 0.22, -L, L - 0.06, 0), rect(0.16, L - 0.06, L)}; }
Shape doubleStroke(double L) {
  Shape s = plain(L);
  // The two cross strokes have fixed places near the middle, 0.06 thick with 0.06 between them.
  for (double c : {-0.13, -0.01}) s.push_back(rect(0.1, c - 0.03, c + 0.03));
  return s;
}
Shape dashed(double L) {
  Shape s{head(0.12, 0.22, L)};
  // Three dashes and two gaps of 0.07 end 0.02 inside the head. With L = 0.44 each dash is 0.18
  // long and the last one ends at 0.24, just past the head's base at 0.22.
  const double c = (2 * L - 0.34) / 3;
  for (int k = 0; k < 3; ++k) {
    const double x = -L + k * (c + 0.07);
    s.push_back(rect(0.03, x, x + c));
  }
  return s;
}
Shape twoWay(double L) {
  return {polygon({{-L, 0},
                   {-L + 0.22, 0.12},
                   {-L + 0.22, 0.03},
                   {L - 0.22, 0.03},
                   {L - 0.22, 0.12},
                   {L, 0},
                   {L - 0.22, -0.12},
                   {L - 0.22, -0.03},
                   {-L + 0.22, -0.03},
                   {-L + 0.22, -0.12}})};
}
Shape outlined(double L) { return white(arrow(0.09, 0.24, 0.34, -L, L, 0)); }
Shape black(double L) { return {arrow(0.065, 0.2, 0.3, -L, L, 0)}; }
// The second head sits 0.16 behind the first, and the two overlap by 0.06.
Shape twoHeaded(double L) { return {arrow(0.03, 0.12, 0.22, -L, L, 0), head(0.12, 0.22, L - 0.16)}; }
// The two bare heads have a fixed size; the length is accepted so that they fit the builder
// signature.
Shape triangleHead(double) { return {polygon({{0.3, 0}, {-0.22, 0.3}, {-0.22, -0.3}})}; }
Shape notchedHead(double) { return {polygon({{0.3, 0}, {-0.24, 0.3}, {-0.1, 0}, {-0.24, -0.3}})}; }
Shape whiteFromBar(double L) {
  // The hollow arrow starts where the solid bar at its tail ends. The two small blocks stand on
  // the outside of the shaft, one above and one below.
  const double c = 0.06 - L;
  Shape s = white(arrow(0.08, 0.22, 0.3, c, L, 0));
  s.push_back(polygon({{-L, -0.22}, {c, -0.22}, {c, 0.22}, {-L, 0.22}}));
  s.push_back(polygon({{-0.06, 0.08}, {0, 0.08}, {0, 0.2}, {-0.06, 0.2}}));
  s.push_back(polygon({{-0.06, -0.2}, {0, -0.2}, {0, -0.08}, {-0.06, -0.08}}));
  return s;
}

Shape join(Shape a, const Shape& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Leftwards, upwards, rightwards, downwards; and the diagonal orders of the arrow blocks.
constexpr double kFour[4] = {180, 90, 0, 270};
constexpr double kDiagonal[4] = {45, 135, 315, 225};
constexpr double kDiagonalFrom135[4] = {135, 45, 315, 225};
// The heading before the turn and the heading after it. Three blocks of eight code points share
// this order, so a change here alters all of them.
constexpr double kPairs[8][2] = {{270, 180}, {270, 0}, {90, 180}, {90, 0}, {180, 90}, {0, 90}, {180, 270}, {0, 270}};

// Code points with their own drawing are handled one by one, and the rest by ranges. Within a
// range, the distance from its first code point indexes a table of angles, so the range must be
// exactly as long as the table. A new entry is also needed in isDrawnSymbol, or the character
// never gets here.
DrawnSymbol drawArrow(char32_t c) {
  auto in = [c](char32_t a, char32_t b) { return c >= a && c <= b; };
  if (in(0x2B00, 0x2B03)) return aimed(outlined, kDiagonal[c - 0x2B00]);
  if (in(0x2B08, 0x2B0B)) return aimed(black, kDiagonal[c - 0x2B08]);
  if (in(0x2B0E, 0x2B11)) {
    constexpr double turns[4][2] = {{0, 270}, {0, 90}, {180, 270}, {180, 90}};
    return bent(turns[c - 0x2B0E][0], turns[c - 0x2B0E][1], {}, 0.55, 0.45);
  }
  switch (c) {
    case 0x2B4D:
      return centred(path({{0.12, 0.8}, {0.32, 0.42}, {0.1, 0.32}, {0.3, -0.12}}));
    case 0x2B4E:
      return centred(path({{0, 0}, {0.18, 0.5}}));
    case 0x2B4F:
      return centred(path({{0, 0.5}, {0.18, 0}}));
    case 0x2B5A:
      return centred({polyline({{0, -0.15}, {0.26, 0.65}}, 0.03), polyline({{0.26, 0.65}, {0.08, 0.5}}, 0.03),
                      polyline({{0.26, 0.65}, {0.37, 0.62}, {0.44, 0.54}, {0.45, 0.44}}, 0.03)});
    case 0x2B5B:
      return centred(join(path({{0.1, 0.65}, {0.36, -0.15}}),
                          {polyline({{0.115, 0.6}, {0.1, 0.65}, {0.05, 0.75}, {-0.04, 0.8}, {-0.14, 0.77}}, 0.03)}));
    case 0x2B5C:
      return centred(path({{0, -0.15}, {0.16, -0.15}, {0.4, 0.65}}));
    case 0x2B5D:
      return centred(path({{0, 0.65}, {0.16, 0.65}, {0.4, -0.15}}));
    case 0x2B5E:
      return centred(path({{0, 0.65}, {0.16, -0.12}, {0.62, 0.45}}));
    case 0x2B5F:
      return centred(path({{0, 0.45}, {0.1, 0}, {0.42, 0.32}}));
    case 0x2B64:
      return aimed(twoWay, 0);
    case 0x2B65:
      return aimed(twoWay, 90);
    case 0x2B6E:
      // Falling angles run clockwise through 310 degrees and leave an opening of 50. The next case
      // is its mirror image.
      return centred(path(arc(0.3, 65, -245)));
    case 0x2B6F:
      return centred(path(arc(0.3, 115, 425)));
    case 0x2B7E:
      return twin(toBar, 0, 180);
    case 0x2B7F:
      return twin(toBar, 90, 270);
    case 0x2B94: {
      Shape all;
      // One corner arrow, turned four times about the origin. It runs along the bottom and up the
      // right side, stopping 0.04 before the next copy starts.
      for (double a : {0.0, 90.0, 180.0, 270.0})
        all = join(all, turn(path({{0.02, -0.3}, {0.3, -0.3}, {0.3, -0.02}}, {0.03, 0.08, 0.14}), a));
      return centred(all);
    }
    case 0x2BB8:
      return aimed(whiteFromBar, 90);
    default:
      break;
  }
  if (in(0x2B60, 0x2B63)) return aimed(plain, kFour[c - 0x2B60]);
  if (in(0x2B66, 0x2B69)) return aimed(plain, kDiagonalFrom135[c - 0x2B66]);
  if (in(0x2B6A, 0x2B6D)) return aimed(dashed, kFour[c - 0x2B6A]);
  if (in(0x2B70, 0x2B73)) return aimed(toBar, kFour[c - 0x2B70]);
  if (in(0x2B76, 0x2B79)) return aimed(toBar, kDiagonalFrom135[c - 0x2B76]);
  if (in(0x2B7A, 0x2B7D)) return aimed(doubleStroke, kFour[c - 0x2B7A]);
  if (in(0x2B80, 0x2B83)) {
    constexpr double pairs[4][2] = {{180, 0}, {90, 270}, {0, 180}, {270, 90}};
    return twin(plain, pairs[c - 0x2B80][0], pairs[c - 0x2B80][1]);
  }
  // The same angle twice: a pair pointing the same way, where the range before pairs opposite
  // directions.
  if (in(0x2B84, 0x2B87)) return twin(plain, kFour[c - 0x2B84], kFour[c - 0x2B84]);
  if (in(0x2B88, 0x2B8B)) {
    // The arrow is cut out of the disc: its contours run against the disc's.
    Shape s{disc(0, 0, 0.4)};
    for (const auto& k : turn({arrow(0.065, 0.17, 0.2, -0.27, 0.27, 0)}, kFour[c - 0x2B88])) s.push_back(reversed(k));
    return centred(s);
  }
  if (in(0x2B8C, 0x2B8F)) {
    // A U-turn: out along the bottom, round a half circle and back along the top, with the head at
    // the left. The arc covers -80 to 80 degrees because the points at (0, -0.2) and (0, 0.2) are
    // its ends already, and repeated points would leave a segment without a normal.
    Contour pts{{-0.25, -0.2}, {0, -0.2}};
    const Contour a = arc(0.2, -80, 80);
    pts.insert(pts.end(), a.begin(), a.end());
    pts.push_back({0, 0.2});
    pts.push_back({-0.25, 0.2});
    constexpr double angles[4] = {0, 270, 180, 90};
    return centred(turn(path(pts), angles[c - 0x2B8C]));
  }
  if (in(0x2B90, 0x2B93)) {
    constexpr double turns[4][2] = {{270, 180}, {270, 0}, {90, 180}, {90, 0}};
    return bent(turns[c - 0x2B90][0], turns[c - 0x2B90][1], {}, 0.4, 0.55);
  }
  if (in(0x2B98, 0x2B9B)) return aimed(notchedHead, kFour[c - 0x2B98]);
  if (in(0x2B9C, 0x2B9F)) return aimed(triangleHead, kFour[c - 0x2B9C]);
  if (in(0x2BA0, 0x2BA7)) return bent(kPairs[c - 0x2BA0][0], kPairs[c - 0x2BA0][1], {}, 0.32, 0.6);
  if (in(0x2BA8, 0x2BAF)) return curved(kPairs[c - 0x2BA8][0], kPairs[c - 0x2BA8][1]);
  if (in(0x2BB0, 0x2BB7)) return bent(kPairs[c - 0x2BB0][0], kPairs[c - 0x2BB0][1], {0.07, 0.19, 0.27}, 0.4, 0.55);
  if (in(0x2BEC, 0x2BEF)) return aimed(twoHeaded, kFour[c - 0x2BEC]);
  // drawnSymbol lets only drawn code points through.
  throw std::logic_error("not drawn: " + std::to_string(static_cast<uint32_t>(c)));
}

// These marks are given in final coordinates, relative to the baseline and with a set width, so
// they go straight to place. Anything else is an arrow, which gets centred.
DrawnSymbol draw(char32_t c) {
  switch (c) {
    case 0x2705:
      return place(join(squareRing(-0.05), {polyline({{0.2, 0.36}, {0.39, 0.15}, {0.72, 0.58}}, 0.06)}), 0.92);
    case 0x2714:
      return place({polyline({{0.08, 0.36}, {0.32, 0.07}, {0.78, 0.7}}, 0.065)}, 0.85);
    case 0x2715:
      return place(cross(0.4, 0.25, 0.25, 0.032), 0.8);
    case 0x2716:
      return place(cross(0.4, 0.25, 0.27, 0.07), 0.8);
    case 0x2717:
    case 0x2718: {
      // The two crosses share their lines and differ in thickness alone.
      const double w = c == 0x2717 ? 0.035 : 0.07;
      return place({polyline({{0.1, 0.02}, {0.7, 0.68}}, w), polyline({{0.16, 0.62}, {0.66, 0.06}}, w)}, 0.8);
    }
    case 0x274C:
      return place(cross(0.45, 0.25, 0.33, 0.08), 0.9);
    case 0x274E:
      return place(join(squareRing(-0.05), cross(0.46, 0.35, 0.2, 0.055)), 0.92);
    case 0x2757:
      return place({polygon({{0.15, 0.72}, {0.35, 0.72}, {0.29, 0.22}, {0.21, 0.22}}), disc(0.25, 0.07, 0.075)}, 0.5);
    case 0x2794:
      return place({arrow(0.07, 0.24, 0.36, 0.06, 0.94)}, 1);
    case 0x279C:
      return place({arrow(0.09, 0.2, 0.3, 0.06, 0.94)}, 1);
    case 0x2B95:
      return place({arrow(0.06, 0.2, 0.3, 0.06, 0.94)}, 1);
    default:
      return drawArrow(c);
  }
}

}  // namespace

// Must list exactly what draw and drawArrow can build. A code point accepted here but unknown
// there ends in an exception.
bool isDrawnSymbol(char32_t c) {
  switch (c) {
    case 0x2705:
    case 0x2714:
    case 0x2715:
    case 0x2716:
    case 0x2717:
    case 0x2718:
    case 0x274C:
    case 0x274E:
    case 0x2757:
    case 0x2794:
    case 0x279C:
    case 0x2B95:
      return true;
    default:
      break;
  }
  // These join neighbouring ranges of drawArrow. Unassigned places such as 0x2B74 and 0x2B96 fall
  // between them and are refused.
  auto in = [c](char32_t a, char32_t b) { return c >= a && c <= b; };
  return in(0x2B00, 0x2B03) || in(0x2B08, 0x2B0B) || in(0x2B0E, 0x2B11) || in(0x2B4D, 0x2B4F) ||
         in(0x2B5A, 0x2B73) || in(0x2B76, 0x2B94) || in(0x2B98, 0x2BB8) || in(0x2BEC, 0x2BEF);
}

std::shared_ptr<const DrawnSymbol> drawnSymbol(char32_t c) {
  // Refused before the map is touched, so undrawn characters leave no empty entries behind.
  if (!isDrawnSymbol(c)) return nullptr;
  // Process-wide: at most one entry per drawn code point, never changed or evicted.
  static std::mutex mutex;
  // Shapes are built while the lock is held, so each is made once and other threads wait for it.
  // If building throws, the slot stays empty and the next call tries again.
  static std::map<char32_t, std::shared_ptr<const DrawnSymbol>> drawn;
  std::lock_guard<std::mutex> lock(mutex);
  auto& slot = drawn[c];
  if (!slot) slot = std::make_shared<const DrawnSymbol>(draw(c));
  return slot;
}

// Gives no box for a character that is not drawn, so the caller can tell it apart. The cached
// shape is shared by all sizes and colours; both are applied here to a fresh item.
std::optional<Box> Engine::dingbat(char32_t c, const LayoutContext& ctx, const SymbolNode& n) {
  const auto d = drawnSymbol(c);
  if (!d) return std::nullopt;
  const double f = ctx.scale();
  PathItem p;
  p.color = ctx.color;
  p.info = info(n);
  p.fill = true;
  // A plain scale without a flip, as place has already turned y downwards. The box is scaled by
  // the same factor, which keeps it in step with the ink.
  p.commands = Affine{f, 0, 0, f, 0, 0}.path(d->commands);
  return Box(d->width * f, d->height * f, d->depth * f, 0, 0, std::make_shared<const std::vector<DisplayItem>>(1, p));
}

}  // namespace kolvane::layout::detail
