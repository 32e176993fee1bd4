// A unistroke template matcher in the classic form: resample to 64 points, turn so the
// direction from the first point to the centroid is 0, stretch into a 250-unit square, centre
// on the centroid, then compare with each template at its best angle within +-45 degrees
// (golden-section search to 2 degrees). The score is 1 - mean distance / half the square's
// diagonal, so 1 is a perfect match.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "editor/pen_shapes.h"

namespace vellumor::editor {

using toolkit::Point;

namespace {

constexpr int kPoints = 64;
constexpr double kSquare = 250;
// About 176.8 units, so a mean distance of 17.7 scores about 0.9.
const double kHalfDiagonal = 0.5 * std::sqrt(2 * kSquare * kSquare);
constexpr double kDegree = std::numbers::pi / 180;

// Needs at least one point, as it divides by the count; recognize turns away shorter input before
// it gets here.
Point centroid(const Points& p) {
  Point c{0, 0};
  for (Point q : p) c = c + q;
  return c * (1.0 / double(p.size()));
}

double indicativeAngle(const Points& p) {
  Point c = centroid(p);
  return std::atan2(c.y - p[0].y, c.x - p[0].x);
}

// Turns about the points' own centroid, which therefore stays where it is; the angle search relies
// on this to keep a centred stroke centred.
Points rotateBy(const Points& p, double angle) {
  Point c = centroid(p);
  double cs = std::cos(angle), sn = std::sin(angle);
  Points out;
  out.reserve(p.size());
  for (Point q : p) {
    Point d = q - c;
    out.push_back({d.x * cs - d.y * sn + c.x, d.x * sn + d.y * cs + c.y});
  }
  return out;
}

// A flat template (the line) keeps its thin axis unstretched instead of dividing by zero.
Points scaleToSquare(const Points& p) {
  detail::Bounds b = detail::bounds(p);
  double sx = b.width() > 1e-9 ? kSquare / b.width() : 1;
  double sy = b.height() > 1e-9 ? kSquare / b.height() : 1;
  Points out;
  out.reserve(p.size());
  for (Point q : p) out.push_back({q.x * sx, q.y * sy});
  return out;
}

Points translateToOrigin(const Points& p) {
  Point c = centroid(p);
  Points out;
  out.reserve(p.size());
  for (Point q : p) out.push_back(q - c);
  return out;
}

// The order matters: the turn comes before the stretch, which works along the axes, and centring
// comes last because stretching moves the centroid. Without resampling the given corners are kept,
// as starPolygonFor needs.
Points normalForm(const Points& raw, bool resampled) {
  Points p = resampled ? resample(raw, kPoints) : raw;
  p = rotateBy(p, -indicativeAngle(p));
  return translateToOrigin(scaleToSquare(p));
}

// Points are paired by index, so both paths must be spaced alike and run from matching starts;
// this is why strokes and templates are resampled to the same count.
double pathDistance(const Points& a, const Points& b) {
  size_t n = std::min(a.size(), b.size());
  double d = 0;
  for (size_t i = 0; i < n; ++i) d += (a[i] - b[i]).length();
  return d / double(n);
}

double distanceAtBestAngle(const Points& p, const Points& t) {
  // The golden ratio's 0.618 puts the first probes at about -10.6 and 10.6 degrees. Each round
  // keeps 0.618 of the range, and the surviving probe falls on a probe place of the new range, so
  // one new distance is enough. From 90 degrees it takes 8 rounds to get below 2.
  const double phi = 0.5 * (-1 + std::sqrt(5.0));
  double a = -45 * kDegree, b = 45 * kDegree;
  double x1 = phi * a + (1 - phi) * b, f1 = pathDistance(rotateBy(p, x1), t);
  double x2 = (1 - phi) * a + phi * b, f2 = pathDistance(rotateBy(p, x2), t);
  while (std::abs(b - a) > 2 * kDegree) {
    if (f1 < f2) {
      b = x2;
      x2 = x1;
      f2 = f1;
      x1 = phi * a + (1 - phi) * b;
      f1 = pathDistance(rotateBy(p, x1), t);
    } else {
      a = x1;
      x1 = x2;
      f1 = f2;
      x2 = (1 - phi) * a + phi * b;
      f2 = pathDistance(rotateBy(p, x2), t);
    }
  }
  return std::min(f1, f2);
}

Points starTemplate() {
  // Steps of 144 degrees visit every second tip, which draws the star in one stroke; the first tip
  // is repeated to close it. The minus sign puts that tip at y = -1, the top when y grows
  // downwards.
  Points p;
  for (double deg : {90.0, 234.0, 18.0, 162.0, 306.0, 90.0})
    p.push_back({std::cos(deg * kDegree), -std::sin(deg * kDegree)});
  return p;
}

struct Template {
  std::string name;
  Points points;
};

const std::vector<Template>& templates() {
  static const std::vector<Template> all = [] {
    Points circle;
    for (int i = 0; i <= 32; ++i)
      circle.push_back({std::cos(2 * std::numbers::pi * i / 32), std::sin(2 * std::numbers::pi * i / 32)});
    // Two rectangles are needed because the turn precedes the stretch: the square's first corner
    // sees its centroid at 45 degrees, the 2:1 shape's at about 27, so their normal forms differ.
    std::vector<Template> raw = {
        {"line", {{0, 0}, {50, 0}}},
        {"circle", circle},
        {"rectangle", {{0, 0}, {50, 0}, {50, 50}, {0, 50}, {0, 0}}},
        {"rectangle", {{0, 0}, {100, 0}, {100, 50}, {0, 50}, {0, 0}}},
        {"triangle", {{25, 0}, {50, 50}, {0, 50}, {25, 0}}},
        {"star", starTemplate()},
    };
    for (Template& t : raw) t.points = normalForm(t.points, true);
    return raw;
  }();
  return all;
}

}  // namespace

Recognition recognize(const Points& points) {
  // A stroke without length has no direction or spacing to work with and gives the empty result.
  if (points.size() < 2 || detail::length(points) <= 0) return {};
  // The templates run one way round; a stroke drawn the other way is matched reversed too.
  Points back(points.rbegin(), points.rend());
  const Points forms[] = {normalForm(points, true), normalForm(back, true)};
  Recognition best;
  double bestDistance = INFINITY;
  for (const Points& p : forms) {
    for (const Template& t : templates()) {
      double d = distanceAtBestAngle(p, t.points);
      if (d < bestDistance) {
        bestDistance = d;
        best.name = t.name;
      }
    }
  }
  // The name is still empty if no distance compared as less than infinity, as happens with NaN
  // coordinates.
  if (best.name.empty()) return {};
  best.score = 1 - bestDistance / kHalfDiagonal;
  return best;
}

// Builds a clean star in place of a drawn one: the template's corners, turned to the stroke's
// direction, scaled by the size of its bounds and centred on them.
Points starPolygonFor(const Points& drawn) {
  Points nf = normalForm(starTemplate(), false);
  detail::Bounds nb = detail::bounds(nf);
  Point nc{(nb.left + nb.right) / 2, (nb.top + nb.bottom) / 2};
  double step = 5 * kDegree;
  // The normal form points along angle 0, so this angle alone sets the turn. It snaps to 5
  // degrees: 87 becomes 85 and 88 becomes 90.
  double theta = std::round(indicativeAngle(drawn) / step) * step;
  double cs = std::cos(theta), sn = std::sin(theta);
  detail::Bounds rb = detail::bounds(drawn);
  double sx = nb.width() > 1e-9 ? rb.width() / nb.width() : 1;
  double sy = nb.height() > 1e-9 ? rb.height() / nb.height() : 1;
  Point rc{(rb.left + rb.right) / 2, (rb.top + rb.bottom) / 2};
  Points out;
  for (Point q : nf) {
    Point d = q - nc;
    Point turned{d.x * cs - d.y * sn, d.x * sn + d.y * cs};
    out.push_back({turned.x * sx + rc.x, turned.y * sy + rc.y});
  }
  return out;
}

}  // namespace vellumor::editor
