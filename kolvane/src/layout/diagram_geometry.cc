/*
 * Turns a cubic edge curve into points, and points into drawing commands. Curve::flatten supplies
 * a polyline; trimming, offsetting and cutting take one and return new ones, so they can be
 * chained before polyline or dashed makes the path. Separately, crossings finds where two
 * polylines meet, and tip and tipCut shape a line's end. Lengths are measured along the segments,
 * not the exact curve. Many comparisons are negated, as in !(x >= y), so that a NaN takes the
 * fallback branch.
 */
#include "detail/diagram_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace kolvane::layout::detail::geometry {

using font::CubicTo;
using font::LineTo;
using font::MoveTo;
using font::QuadTo;

// Each side the ray heads for gives a distance and the smallest wins: from (0, 0) along (0.6, 0.8)
// with right 3 and bottom 2, min(5, 2.5) = 2.5 gives (1.5, 2). A component within 1e-9 of zero
// counts as parallel to its sides.
Point border(Point p, Point q, const Rect& r) {
  double t = std::numeric_limits<double>::infinity();
  if (q.x > 1e-9) t = std::min(t, (r.right - p.x) / q.x);
  if (q.x < -1e-9) t = std::min(t, (r.left - p.x) / q.x);
  if (q.y > 1e-9) t = std::min(t, (r.bottom - p.y) / q.y);
  if (q.y < -1e-9) t = std::min(t, (r.top - p.y) / q.y);
  if (!std::isfinite(t) || t < 0) t = 0;
  return add(p, mul(q, t));
}

bool Curve::straight() const {
  return len(sub(c1, add(start, mul(sub(end, start), 1.0 / 3)))) < 1e-9;
}

Point Curve::at(double t) const {
  const double u = 1 - t;
  const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
  return {a * start.x + b * c1.x + c * c2.x + d * end.x, a * start.y + b * c1.y + c * c2.y + d * end.y};
}

Polyline Curve::flatten() const {
  if (straight()) return {start, end};
  Polyline out;
  out.reserve(41);
  for (int i = 0; i <= 40; ++i) out.push_back(at(i / 40.0));
  return out;
}

Point Curve::tangent(double t) const {
  const double u = 1 - t;
  Point d = add(add(mul(sub(c1, start), 3 * u * u), mul(sub(c2, c1), 6 * u * t)), mul(sub(end, c2), 3 * t * t));
  // The derivative vanishes, for example, at t = 0 when c1 equals start. If start and end coincide
  // too, unit still returns (1, 0).
  if (!(len(d) >= 1e-9)) d = sub(end, start);
  return unit(d);
}

Polyline trimPolyline(const Polyline& points, double a, double b) {
  double total = 0;
  for (size_t i = 0; i + 1 < points.size(); ++i) total += len(sub(points[i + 1], points[i]));
  // Past this test total - b is greater than a, so the two cut points below keep their order along
  // the line.
  if (!(total > a + b)) return {};
  // Walks the segments to the point at arc length s. On (0, 0), (1, 0), (1, 1), s = 1.75 uses up
  // the first segment and lands 0.75 into the second, at (1, 0.75).
  auto at = [&](double s) {
    double r = 0;
    for (size_t i = 0; i + 1 < points.size(); ++i) {
      const double e = len(sub(points[i + 1], points[i]));
      if (r + e >= s) {
        // Doubled points make a segment of length zero, which would divide 0 by 0 here.
        const double g = e == 0 ? 0 : (s - r) / e;
        return add(points[i], mul(sub(points[i + 1], points[i]), g));
      }
      r += e;
    }
    // Reached when rounding leaves the summed length just short of s.
    return points.back();
  };
  Polyline out;
  out.push_back(at(a));
  double run = 0;
  for (size_t i = 1; i + 1 < points.size(); ++i) {
    run += len(sub(points[i], points[i - 1]));
    // Strict on both sides: a vertex lying exactly on a cut is already added by at() and would
    // appear twice.
    if (run > a && run < total - b) out.push_back(points[i]);
  }
  out.push_back(at(total - b));
  return out;
}

Polyline offsetPolyline(const Polyline& points, double x) {
  Polyline out;
  out.reserve(points.size());
  const size_t n = points.size();
  for (size_t i = 0; i < n; ++i) {
    // A vertex moves across the chord between its neighbours, an end point across its only
    // segment. Corners are not mitred: at a right angle the moved vertex is only about 0.71 x away
    // from each segment's line.
    const Point d = unit(sub(points[std::min(i + 1, n - 1)], points[i == 0 ? 0 : i - 1]));
    out.push_back(add(points[i], mul(Point{d.y, -d.x}, x)));
  }
  return out;
}

namespace {

// Bounding boxes let the pair tests skip segments that cannot meet; they are widened a little so
// that a meeting at an end point, found within rounding by the exact test, is never skipped.
constexpr double kBoxSlack = 1e-9;

Rect boxOf(Point a, Point b, double grow) {
  return {std::min(a.x, b.x) - grow, std::min(a.y, b.y) - grow, std::max(a.x, b.x) + grow,
          std::max(a.y, b.y) + grow};
}

bool overlap(const Rect& a, const Rect& b) {
  return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

}  // namespace

// Tests each segment pair, in the order of p. Both ends of a segment count, so a meeting at a
// vertex is reported once for each pair that touches there; callers must expect duplicates.
std::vector<Crossing> crossings(const Polyline& p, const Polyline& q) {
  std::vector<Crossing> out;
  if (p.size() < 2 || q.size() < 2) return out;
  std::vector<Rect> qBoxes;
  qBoxes.reserve(q.size() - 1);
  Rect qAll = boxOf(q[0], q[1], kBoxSlack);
  for (size_t j = 0; j + 1 < q.size(); ++j) {
    qBoxes.push_back(boxOf(q[j], q[j + 1], kBoxSlack));
    const Rect& b = qBoxes.back();
    qAll = {std::min(qAll.left, b.left), std::min(qAll.top, b.top), std::max(qAll.right, b.right),
            std::max(qAll.bottom, b.bottom)};
  }
  for (size_t i = 0; i + 1 < p.size(); ++i) {
    const Point a = p[i], d1 = sub(p[i + 1], p[i]);
    const Rect pBox = boxOf(p[i], p[i + 1], kBoxSlack);
    if (!overlap(pBox, qAll)) continue;
    for (size_t j = 0; j + 1 < q.size(); ++j) {
      if (!overlap(pBox, qBoxes[j])) continue;
      const Point c = q[j], d2 = sub(q[j + 1], q[j]);
      const double k = d1.x * d2.y - d1.y * d2.x;
      // k is the cross product of the two directions. Parallel, collinear and zero-length segments
      // stop here, so overlapping lines report nothing and the divisions below have a non-zero
      // divisor.
      if (!(std::abs(k) >= 1e-12)) continue;
      const Point ca = sub(c, a);
      // s and u are the fractions along the p and q segments. For (0, 0)-(2, 0) and (1, -1)-(1,
      // 1), k = 4 and s = u = 0.5, so the point is (1, 0) and the sine 4 / (2 * 2) = 1.
      const double s = (ca.x * d2.y - ca.y * d2.x) / k;
      const double u = (ca.x * d1.y - ca.y * d1.x) / k;
      if (!(s >= 0 && s <= 1 && u >= 0 && u <= 1)) continue;
      out.push_back({add(a, mul(d1, s)), std::abs(k) / (len(d2) * len(d1))});
    }
  }
  return out;
}

namespace {

constexpr double kSampleStep = 0.01;
// Bounds the work on absurdly long lines: past 2,000 em the samples of a line grow sparser.
constexpr double kMaxSamples = 2e5;

// Returns at least 1, because sampleOf divides by it. The cap is applied before the cast, since
// converting an infinite double to an integer is undefined.
size_t samplesOf(double length, double step) {
  const double k = std::ceil(length / step);
  if (!(k >= 1)) return 1;
  return static_cast<size_t>(std::min(k, kMaxSamples));
}

// The indexes that `thin` keeps of a run of n points.
template <typename F>
Polyline thinned(size_t n, F pointAt) {
  Polyline out;
  if (n < 4) {
    for (size_t i = 0; i < n; ++i) out.push_back(pointAt(i));
    return out;
  }
  // For n = 100 the step is 2: indexes 0 to 98 are kept, and 99 is added below so that the run's
  // end is not lost.
  const size_t step = std::max<size_t>(1, n / 40);
  for (size_t i = 0; i < n; i += step) out.push_back(pointAt(i));
  if ((n - 1) % step != 0) out.push_back(pointAt(n - 1));
  return out;
}

}  // namespace

Polyline thin(const Polyline& points) {
  return thinned(points.size(), [&](size_t i) { return points[i]; });
}

std::vector<Polyline> cutPolyline(const Polyline& points, const std::vector<Rect>& rects,
                                  const std::vector<Gap>& gaps) {
  if (rects.empty() && gaps.empty()) return {points};
  // Samples are numbered globally and computed again on demand, so a long line costs time but
  // no memory beyond the thinned pieces.
  struct Segment {
    size_t first;   // global index of its first sample
    size_t jStart;  // 0 for the first segment, else 1 (shared vertices appear once)
    size_t steps;
  };
  std::vector<Segment> segs;
  double length = 0;
  for (size_t i = 0; i + 1 < points.size(); ++i) length += len(sub(points[i + 1], points[i]));
  const double step = std::max(kSampleStep, length / kMaxSamples);
  size_t total = 0;
  for (size_t i = 0; i + 1 < points.size(); ++i) {
    const size_t steps = samplesOf(len(sub(points[i + 1], points[i])), step);
    const size_t j0 = i == 0 ? 0 : 1;
    // With 3 and then 2 steps, the first segment owns samples 0 to 3 and the second 4 and 5;
    // sample 4 lies (4 - 4 + 1) / 2 = half way along the second.
    segs.push_back({total, j0, steps});
    total += steps + 1 - j0;
  }
  auto sampleOf = [&](size_t i, size_t k) {
    const Segment& s = segs[i];
    const double f = static_cast<double>(k - s.first + s.jStart) / static_cast<double>(s.steps);
    return add(points[i], mul(sub(points[i + 1], points[i]), f));
  };
  auto sampleAt = [&](size_t k) {
    // Finds the first segment starting after k; the one before it owns k. This relies on every
    // segment owning at least one sample, so that the first indexes strictly increase.
    auto it = std::upper_bound(segs.begin(), segs.end(), k, [](size_t v, const Segment& s) { return v < s.first; });
    return sampleOf(static_cast<size_t>(it - segs.begin()) - 1, k);
  };
  // Only the rectangles and gaps that reach a segment's box can remove its samples; many crossing
  // edges give a line many gaps, and testing every sample against all of them is quadratic.
  std::vector<const Rect*> nearRects;
  std::vector<const Gap*> nearGaps;
  std::vector<std::pair<size_t, size_t>> runs;  // first sample, count
  // Kept outside the loop so that a run carries on across vertices and only a removed sample ends
  // it.
  size_t runStart = 0, runCount = 0;
  for (size_t i = 0; i < segs.size(); ++i) {
    const Rect box = boxOf(points[i], points[i + 1], kBoxSlack);
    nearRects.clear();
    nearGaps.clear();
    for (const Rect& r : rects)
      if (overlap(r, box)) nearRects.push_back(&r);
    for (const Gap& g : gaps)
      if (!(g.halfLength <= 0) && overlap(boxOf(g.centre, g.centre, g.halfLength + kBoxSlack), box))
        nearGaps.push_back(&g);
    auto removed = [&](Point pt) {
      for (const Rect* r : nearRects)
        if (r->left < pt.x && pt.x < r->right && r->top < pt.y && pt.y < r->bottom) return true;
      for (const Gap* g : nearGaps)
        if (len(sub(pt, g->centre)) < g->halfLength) return true;
      return false;
    };
    const size_t count = segs[i].steps + 1 - segs[i].jStart;
    for (size_t k = segs[i].first; k < segs[i].first + count; ++k) {
      if (removed(sampleOf(i, k))) {
        // A lone surviving sample cannot form a line and is dropped. On (0, 0)-(1, 0), a gap at
        // 0.5 with half-length 0.105 removes samples 40 to 60, leaving 0 to 0.39 and 0.61 to 1.
        if (runCount > 1) runs.emplace_back(runStart, runCount);
        runCount = 0;
      } else {
        if (runCount == 0) runStart = k;
        ++runCount;
      }
    }
  }
  if (runCount > 1) runs.emplace_back(runStart, runCount);
  std::vector<Polyline> out;
  out.reserve(runs.size());
  // With just two input points a run is straight, so its first and last samples describe it fully.
  for (const auto& [first, count] : runs) {
    if (points.size() == 2)
      out.push_back({sampleAt(first), sampleAt(first + count - 1)});
    else
      out.push_back(thinned(count, [&, f = first](size_t i) { return sampleAt(f + i); }));
  }
  return out;
}

Path polyline(const Polyline& points) {
  Path out;
  if (points.empty()) return out;
  out.reserve(points.size());
  out.push_back(MoveTo{points[0].x, points[0].y});
  for (size_t i = 1; i < points.size(); ++i) out.push_back(LineTo{points[i].x, points[i].y});
  return out;
}

Path dashed(const Polyline& points, double on, double off) {
  Path out;
  if (points.size() < 2) return out;
  // A pattern without length would never advance.
  if (!(on > 1e-9 || off > 1e-9)) return polyline(points);
  // The phase and its remaining length outlive each segment. With on 2 and off 1, the points (0,
  // 0), (1, 0), (1, 3) give a dash bending at (1, 0) and ending at (1, 1), then one from (1, 2) to
  // (1, 3).
  bool onPhase = true;
  double remain = on;
  for (size_t i = 0; i + 1 < points.size(); ++i) {
    Point q = points[i];
    const Point d = unit(sub(points[i + 1], q));
    double r = len(sub(points[i + 1], q));
    if (onPhase && (i == 0 || out.empty())) out.push_back(MoveTo{q.x, q.y});
    while (r > 0) {
      const double step = std::min(r, remain);
      const Point prev = q;
      q = add(q, mul(d, step));
      if (onPhase) {
        if (out.empty()) out.push_back(MoveTo{prev.x, prev.y});
        out.push_back(LineTo{q.x, q.y});
      }
      remain -= step;
      // The tolerance keeps a rounding remainder from becoming a sliver of a dash or gap.
      if (!(remain > 1e-9)) {
        onPhase = !onPhase;
        remain = onPhase ? on : off;
        // A dash may open exactly at the line's end; such a trailing move is removed before
        // returning.
        if (onPhase) out.push_back(MoveTo{q.x, q.y});
      }
      r -= step;
    }
  }
  while (!out.empty() && std::holds_alternative<MoveTo>(out.back())) out.pop_back();
  return out;
}

std::vector<Path> tip(DiagramTip kind, Point p, Point direction, bool doubleLine, double length, double halfWidth,
                      bool tail) {
  const double c = length, b = halfWidth;
  const Point n = left(direction);
  // A tail's direction is reversed, which also swaps its left and right. This sign swaps them
  // back, so one-sided tips stay on the same side of the edge at both ends.
  const double s = tail ? -1 : 1;
  auto local = [&](double u, double v) { return add(add(p, mul(direction, u)), mul(n, v)); };
  // Draws the barbs as quadratics meeting at distance o along the direction, as one stroke when
  // both are wanted. The control points at half length and 0.3 b give the slope at the point, 0.6
  // b / c, that tipCut relies on; change them together.
  auto head = [&](double o, bool lower = true, bool upper = true) {
    Path path;
    if (upper) {
      const Point a = local(o - c, b), ctl = local(o - c / 2, 0.3 * b), e = local(o, 0);
      path.push_back(MoveTo{a.x, a.y});
      path.push_back(QuadTo{ctl.x, ctl.y, e.x, e.y});
    } else {
      const Point e = local(o, 0);
      path.push_back(MoveTo{e.x, e.y});
    }
    if (lower) {
      const Point ctl = local(o - c / 2, -0.3 * b), e = local(o - c, -b);
      path.push_back(QuadTo{ctl.x, ctl.y, e.x, e.y});
    }
    return path;
  };
  switch (kind) {
    case DiagramTip::none:
      return {};
    case DiagramTip::arrow:
      return {head(0)};
    case DiagramTip::twoHeads:
      return {head(0), head(-0.55 * c)};
    case DiagramTip::harpoon:
      return {s > 0 ? head(0, false, true) : head(0, true, false)};
    case DiagramTip::harpoonOpposite:
      return {s > 0 ? head(0, true, false) : head(0, false, true)};
    case DiagramTip::tail: {
      // Works in the reversed direction: the barbs open at p and meet at a point c inside the
      // line.
      const Point r = mul(direction, -1), nr = left(r);
      auto pt = [&](double u, double v) { return add(add(p, mul(r, u)), mul(nr, v)); };
      const Point a = pt(0, b), c1 = pt(c / 2, 0.3 * b), m = pt(c, 0), c2 = pt(c / 2, -0.3 * b), e = pt(0, -b);
      return {{MoveTo{a.x, a.y}, QuadTo{c1.x, c1.y, m.x, m.y}, QuadTo{c2.x, c2.y, e.x, e.y}}};
    }
    case DiagramTip::bar: {
      const double h = doubleLine ? b : 0.8 * b;
      const Point a = local(0, h), e = local(0, -h);
      return {{MoveTo{a.x, a.y}, LineTo{e.x, e.y}}};
    }
    case DiagramTip::hook:
    case DiagramTip::hookOpposite: {
      // Two quarter circles of radius b / 2 leave p along the direction and turn back, ending b to
      // the side. The hook thus reaches b / 2 beyond p and ignores the length.
      const double r = b / 2, g = kind == DiagramTip::hook ? s : -s;
      const Point o = local(0, 0), a1 = local(0.5523 * r, 0), a2 = local(r, 0.4477 * g * r), a3 = local(r, g * r),
                  b1 = local(r, 1.5523 * g * r), b2 = local(0.5523 * r, 2 * g * r), b3 = local(0, 2 * g * r);
      return {{MoveTo{o.x, o.y}, CubicTo{a1.x, a1.y, a2.x, a2.y, a3.x, a3.y},
               CubicTo{b1.x, b1.y, b2.x, b2.y, b3.x, b3.y}}};
    }
  }
  return {};
}

// For a double line, offset 0.05, thickness 0.04, length 0.2 and halfWidth 0.15 give 0.09 * 0.2 /
// 0.09 = 0.2. That case divides by halfWidth, so it must not be zero.
double tipCut(DiagramTip kind, bool doubleLine, double length, double halfWidth, double offset, double thickness) {
  switch (kind) {
    case DiagramTip::arrow:
    case DiagramTip::harpoon:
    case DiagramTip::harpoonOpposite:
    case DiagramTip::twoHeads:
      // Where the barbs, leaving the point at slope 0.6·B/C, clear the outer edge of the line.
      return doubleLine ? (offset + thickness) * length / (0.6 * halfWidth) : thickness;
    default:
      return 0;
  }
}

}  // namespace kolvane::layout::detail::geometry
