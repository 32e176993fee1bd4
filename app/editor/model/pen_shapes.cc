// The snapping pipeline and its line and polygon steps. Closed strokes become polygons (an
// exact rectangle when four corners are near right angles) or, through the template matcher,
// ellipses and stars; open strokes become lines or the curves of pen_curves.cc.
#include "editor/pen_shapes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vellumor::editor {

using toolkit::Point;

namespace detail {

double dot(Point a, Point b) { return a.x * b.x + a.y * b.y; }

// A vector too short to have a reliable direction becomes zero, so callers must be ready for a
// result that is not of unit length.
Point unit(Point v) {
  double l = v.length();
  return l >= 1e-9 ? v * (1 / l) : Point{0, 0};
}

// Needs at least one point, because the box starts from the first.
Bounds bounds(const Points& p) {
  Bounds b{p[0].x, p[0].y, p[0].x, p[0].y};
  for (Point q : p) {
    b.left = std::min(b.left, q.x);
    b.top = std::min(b.top, q.y);
    b.right = std::max(b.right, q.x);
    b.bottom = std::max(b.bottom, q.y);
  }
  return b;
}

double length(const Points& p) {
  double l = 0;
  for (size_t i = 1; i < p.size(); ++i) l += (p[i] - p[i - 1]).length();
  return l;
}

double distToSegment(Point p, Point a, Point b) {
  Point d = b - a;
  double l = dot(d, d);
  if (l == 0) return (p - a).length();
  // Clamping keeps the foot of the perpendicular on the segment, so a point beyond an end is
  // measured to that end.
  double t = std::clamp(dot(p - a, d) / l, 0.0, 1.0);
  return (p - (a + d * t)).length();
}

double maxOffChord(const Points& p) {
  double m = 0;
  for (Point q : p) m = std::max(m, distToSegment(q, p.front(), p.back()));
  return m;
}

namespace {
double distToPolyline(Point p, const Points& line) {
  if (line.size() == 1) return (p - line[0]).length();
  double best = INFINITY;
  for (size_t i = 1; i < line.size(); ++i) best = std::min(best, distToSegment(p, line[i - 1], line[i]));
  return best;
}
}  // namespace

// Measures in one direction only: parts of the polyline that no point comes near add nothing to
// the result.
double rmsTo(const Points& points, const Points& polyline) {
  if (points.empty() || polyline.empty()) return 0;
  double sum = 0;
  for (Point p : points) {
    double d = distToPolyline(p, polyline);
    sum += d * d;
  }
  return std::sqrt(sum / double(points.size()));
}

// Collects the inner corners between i and j in ascending order. Neither end is pushed, so the
// caller adds the ends it needs.
void rdp(const Points& p, size_t i, size_t j, std::vector<size_t>& kept, double eps) {
  if (j <= i + 1) return;
  size_t k = i;
  double far = -1;
  for (size_t m = i + 1; m < j; ++m) {
    double d = distToSegment(p[m], p[i], p[j]);
    if (d > far) {
      far = d;
      k = m;
    }
  }
  if (far > eps) {
    rdp(p, i, k, kept, eps);
    kept.push_back(k);
    rdp(p, k, j, kept, eps);
  }
}

// Fills long edges so that gaps stay within 10 units and keeps every original point: an edge of 25
// gets two extra points, about 8.3 apart.
Points spaced(const Points& p) {
  Points out;
  if (p.empty()) return out;
  out.push_back(p[0]);
  for (size_t i = 1; i < p.size(); ++i) {
    Point a = p[i - 1], b = p[i];
    int m = std::max(1, int(std::ceil((b - a).length() / 10)));
    for (int k = 1; k < m; ++k) out.push_back(a + (b - a) * (double(k) / m));
    out.push_back(b);
  }
  return out;
}

Points closed(const Points& p) {
  if (p.empty() || (p.front() - p.back()).length() < 1) return p;
  Points out = p;
  out.push_back(p.front());
  return out;
}

// Averages each inner point with up to k neighbours on either side, reading from the input so that
// smoothed values do not feed into later ones. The window shrinks near the ends, and the end
// points themselves stay put.
Points soften(const Points& p, int k) {
  Points out = p;
  size_t n = p.size();
  for (size_t i = 1; i + 1 < n; ++i) {
    size_t a = i >= size_t(k) ? i - size_t(k) : 0, b = std::min(n - 1, i + size_t(k));
    Point s{0, 0};
    for (size_t j = a; j <= b; ++j) s = s + p[j];
    out[i] = s * (1.0 / double(b - a + 1));
  }
  return out;
}

// The signed angle between the steps into and out of point i, which must have a neighbour on both
// sides. A step too short to have a direction counts as no turn.
double turnAt(const Points& p, size_t i) {
  Point u = p[i] - p[i - 1], v = p[i + 1] - p[i];
  if (u.length() < 1e-6 || v.length() < 1e-6) return 0;
  return std::atan2(u.x * v.y - u.y * v.x, dot(u, v));
}

double turning(const Points& p) {
  double s = 0;
  for (size_t i = 1; i + 1 < p.size(); ++i) s += turnAt(p, i);
  return s;
}

// Removes the small knots a pen leaves when it lands and lifts. The first point is kept exactly
// and its close followers dropped, while the cluster at the end may be replaced by its average.
Points trimEnds(const Points& p) {
  size_t n = p.size();
  Bounds b = bounds(p);
  double r = std::max(6.0, 0.025 * std::hypot(b.width(), b.height()));
  size_t e = n - 1;
  while (e > 1 && (p[e - 1] - p[n - 1]).length() < r) --e;
  Point last = p[n - 1];
  // Four or more samples close to the end are a real cluster worth averaging; with fewer, the last
  // point is kept as drawn.
  if (n - e >= 4) {
    Point s{0, 0};
    for (size_t i = e; i < n; ++i) s = s + p[i];
    last = s * (1.0 / double(n - e));
  } else {
    e = n - 1;
  }
  size_t s = 0;
  while (s + 1 < e && (p[s + 1] - p[0]).length() < r) ++s;
  Points out{p[0]};
  for (size_t i = s + 1; i < e; ++i) out.push_back(p[i]);
  out.push_back(last);
  return out;
}

Points ellipse(Point c, double rx, double ry) {
  int n = std::max(48, int(std::ceil((rx + ry) * std::numbers::pi / 6)));
  Points out;
  out.reserve(size_t(n) + 1);
  for (int i = 0; i <= n; ++i) {
    double a = 2 * std::numbers::pi * i / n;
    out.push_back({c.x + rx * std::cos(a), c.y + ry * std::sin(a)});
  }
  return out;
}

// Moves each corner to where the lines fitted to its two edges meet, since a hand-drawn corner is
// often rounded and its sample lies inside the intended one.
Points fittedCorners(const Points& r, const Points& k) {
  size_t n = k.size();
  struct Line {
    Point through, dir;
  };
  std::vector<Line> lines(n);
  for (size_t i = 0; i < n; ++i) {
    Point a = k[i], b = k[(i + 1) % n], d = b - a;
    double dd = dot(d, d);
    Points picked;
    for (Point p : r) {
      if (dd == 0) break;
      double t = dot(p - a, d) / dd;
      // Only the middle 70 percent of an edge is used, because samples near the corners bend away
      // from it.
      if (!(t > 0.15 && t < 0.85)) continue;
      double own = distToSegment(p, a, b);
      bool nearest = true;
      for (size_t j = 0; j < n && nearest; ++j)
        if (j != i && distToSegment(p, k[j], k[(j + 1) % n]) < own) nearest = false;
      if (nearest) picked.push_back(p);
    }
    if (picked.size() > 3) {
      Point c{0, 0};
      for (Point p : picked) c = c + p;
      c = c * (1.0 / double(picked.size()));
      double sxx = 0, syy = 0, sxy = 0;
      for (Point p : picked) {
        Point q = p - c;
        sxx += q.x * q.x;
        syy += q.y * q.y;
        sxy += q.x * q.y;
      }
      // The direction of greatest spread through the mean; unlike a fit of y over x, it also works
      // for vertical edges.
      double angle = 0.5 * std::atan2(2 * sxy, sxx - syy);
      lines[i] = {c, {std::cos(angle), std::sin(angle)}};
    } else {
      lines[i] = {a, unit(d)};
    }
  }
  Points out = k;
  for (size_t c = 0; c < n; ++c) {
    const Line& l1 = lines[(c + n - 1) % n];
    const Line& l2 = lines[c];
    double cross = l1.dir.x * l2.dir.y - l1.dir.y * l2.dir.x;
    // Nearly parallel lines meet far away or not at all, so the corner stays where it was.
    if (std::abs(cross) < 0.15) continue;
    Point w = l2.through - l1.through;
    double t = (w.x * l2.dir.y - w.y * l2.dir.x) / cross;
    Point x = l1.through + l1.dir * t;
    // Accepts the crossing only if it moves the corner by less than a quarter of the following
    // edge.
    if ((x - k[c]).length() < 0.25 * (k[(c + 1) % n] - k[c]).length()) out[c] = x;
  }
  return out;
}

Points squared(const Points& k) {
  if (k.size() != 4) return k;
  for (size_t i = 0; i < 4; ++i) {
    Point in = k[i] - k[(i + 3) % 4], out = k[(i + 1) % 4] - k[i];
    double li = in.length(), lo = out.length();
    if (li == 0 || lo == 0) return k;
    // Each corner may be off a right angle by about 11.5 degrees; beyond that the shape is left as
    // a free quadrilateral.
    if (std::abs(dot(in, out) / (li * lo)) > 0.2) return k;
  }
  Point m = (k[0] + k[1] + k[2] + k[3]) * 0.25;
  double theta = std::atan2(k[1].y - k[0].y, k[1].x - k[0].x);
  double quarter = std::numbers::pi / 2;
  double nearest = std::round(theta / quarter) * quarter;
  // A tilt within 8 degrees of the page axes is straightened, and a larger one is kept as
  // intended.
  if (std::abs(theta - nearest) <= 0.13962634015954636) theta = nearest;
  Point u{std::cos(theta), std::sin(theta)}, v{-std::sin(theta), std::cos(theta)};
  auto along = [&](Point p, Point axis) { return dot(p - m, axis); };
  // Averages the distances from the centre along each axis: 48, 52, 50 and 50 give a half width of
  // 50.
  double w = 0, h = 0;
  for (Point p : k) {
    w += std::abs(along(p, u)) / 4;
    h += std::abs(along(p, v)) / 4;
  }
  auto sign = [](double x) { return x > 0 ? 1.0 : x < 0 ? -1.0 : 0.0; };
  Points out;
  for (Point p : k) out.push_back(m + u * (sign(along(p, u)) * w) + v * (sign(along(p, v)) * h));
  return out;
}

std::optional<Points> polygon(const Points& r, double diag) {
  size_t n = r.size();
  Point c{0, 0};
  for (Point p : r) c = c + p;
  c = c * (1.0 / double(n));
  // The sample farthest from the centre is very likely a corner, which makes it a good place to
  // cut the ring open for rdp.
  size_t far = 0;
  for (size_t i = 1; i < n; ++i)
    if ((r[i] - c).length() > (r[far] - c).length()) far = i;
  Points q;
  q.reserve(n + 1);
  for (size_t i = 0; i < n; ++i) q.push_back(r[(far + i) % n]);
  q.push_back(r[far]);

  // The starting index is entered by hand, while the repeated end point is left out, so no corner
  // appears twice.
  std::vector<size_t> kept{0};
  rdp(q, 0, q.size() - 1, kept, 0.06 * diag);
  Points corners;
  for (size_t idx : kept) corners.push_back(q[idx]);

  double a = 0.12 * diag;
  bool removed = true;
  // Removes one corner at a time and starts over, because each removal changes the neighbours and
  // the indices. A corner goes if it crowds the one before it or bends by less than about 20
  // degrees.
  while (removed && corners.size() >= 3) {
    removed = false;
    size_t m = corners.size();
    for (size_t j = 0; j < m; ++j) {
      Point p = corners[(j + m - 1) % m], v = corners[j], nx = corners[(j + 1) % m];
      Point in = v - p, out = nx - v;
      double bend = in.length() < 1e-6 || out.length() < 1e-6
                        ? 1.0
                        : dot(in, out) / (in.length() * out.length());
      if ((v - nx).length() < a) {
        corners.erase(corners.begin() + long((j + 1) % m));
        removed = true;
      } else if (bend > 0.94) {
        corners.erase(corners.begin() + long(j));
        removed = true;
      }
      if (removed) break;
    }
  }
  if (corners.size() < 3 || corners.size() > 6) return std::nullopt;
  Points ring = corners;
  ring.push_back(corners[0]);
  double sum = 0, worst = 0;
  for (Point p : r) {
    double d = distToPolyline(p, ring);
    sum += d;
    worst = std::max(worst, d);
  }
  // Checked against the simplified corners, before they are moved, so a round shape is refused
  // here and can still reach the template matcher.
  if (sum / double(n) > 0.035 * diag || worst > 0.12 * diag) return std::nullopt;
  corners = fittedCorners(r, corners);
  if (corners.size() == 4) corners = squared(corners);
  corners.push_back(corners[0]);
  return spaced(corners);
}

}  // namespace detail

// Spaces n points evenly along the path. n must be at least 2, and a path without length comes
// back unchanged, with its own number of points.
Points resample(const Points& p, int n) {
  double step = detail::length(p) / double(n - 1);
  if (!(step > 0) || p.empty()) return p;
  Points out{p[0]};
  out.reserve(size_t(n));
  Point cur = p[0];
  double acc = 0;
  size_t next = 1;
  while (next < p.size() && out.size() < size_t(n)) {
    double d = (p[next] - cur).length();
    if (d > 0 && acc + d >= step) {
      // The new point becomes the start of the next stretch while the target stays the same, so
      // one long segment can yield several points.
      Point q = cur + (p[next] - cur) * ((step - acc) / d);
      out.push_back(q);
      cur = q;
      acc = 0;
    } else {
      acc += d;
      cur = p[next];
      ++next;
    }
  }
  while (out.size() < size_t(n)) out.push_back(p.back());
  // Rounding can leave the walk one point short, which the padding above makes up with the last
  // point.
  out.resize(size_t(n));
  return out;
}

// Returns the ideal shape, or nothing when the stroke should stay as drawn. Cheap size checks come
// first, and every later step works on 96 even samples, so windows counted in samples cover the
// same share of any stroke.
std::optional<Points> snapStroke(const Points& points) {
  using namespace detail;
  if (points.size() <= 11) return std::nullopt;
  for (Point p : points)
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return std::nullopt;
  Points t = trimEnds(points);
  if (t.size() <= 7) return std::nullopt;
  double len = length(t);
  if (len < 40) return std::nullopt;
  Bounds b = bounds(t);
  double diag = std::hypot(b.width(), b.height());
  if (diag < 24) return std::nullopt;
  Points r = resample(t, 96);
  // Ends closer than 30 percent of the diagonal count as closed, so a loop need not meet exactly.
  bool isClosed = (r.front() - r.back()).length() < 0.3 * diag;
  if (!isClosed) {
    double c = (r.back() - r.front()).length();
    // A line must be short for its chord and close to it: at a chord of 100, under 125 long and
    // under 4 off.
    if (len < 1.25 * c && maxOffChord(r) < 0.04 * c) return spaced({t.front(), t.back()});
  }
  if (isClosed) {
    // Polygons are tried before templates, so only a closed stroke without a few clear corners can
    // become an ellipse or a star.
    if (auto poly = polygon(r, diag)) return poly;
  } else if (auto bent = curve(r, t.front(), t.back())) {
    return bent;
  }
  Recognition match = recognize(r);
  if (match.name.empty() || match.score < 0.8 || !isClosed) return std::nullopt;
  if (match.name == "circle") {
    Bounds rb = bounds(r);
    double rx = rb.width() / 2, ry = rb.height() / 2;
    // Radii that differ by less than 18 percent are made equal: 50 and 45 become 47.5, a true
    // circle.
    if (std::abs(rx - ry) / std::max(rx, ry) < 0.18) rx = ry = (rx + ry) / 2;
    return ellipse({(rb.left + rb.right) / 2, (rb.top + rb.bottom) / 2}, rx, ry);
  }
  if (match.name == "star") return spaced(closed(starPolygonFor(r)));
  return std::nullopt;
}

}  // namespace vellumor::editor
