// Stroke outline: decimate and relax the input, resample along the midpoint quadratic spline,
// split into runs where the band would fold over itself at a sharp turn, and draw each run as
// one body loop with a round cap at each end. Every loop is wound the same way, so the
// nonzero fill merges caps and bodies without holes.
#include "editor/ink_shape.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace vellumor::editor {

using toolkit::Path;
using toolkit::Point;

namespace {

double dot(Point a, Point b) { return a.x * b.x + a.y * b.y; }
Point mid(Point a, Point b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }

// Gives the offset from sample i to one edge of the band: half the width, at right angles to the
// chord from two samples before to two after. Both are clamped to start and end, so a run takes no
// direction from beyond its own cut. A chord of (4, 0) with width 3 gives (0, 1.5); one shorter
// than 1e-6 has no direction and gives nullopt.
std::optional<Point> toSide(const std::vector<Point>& s, const std::vector<double>& sw, size_t i,
                            size_t start, size_t end) {
  Point c = s[std::min(end, i + 2)] - s[i >= start + 2 ? i - 2 : start];
  double l = c.length();
  if (l < 1e-6) return std::nullopt;
  return Point{-c.y / l, c.x / l} * (sw[i] / 2);
}

// Expects the path to stand at q[0]. Inner points are control points and the curve passes through
// the midpoints between them; with two points the loop is skipped and the line below draws the
// edge.
void side(Path& path, const std::vector<Point>& q) {
  size_t m = q.size();
  for (size_t i = 1; i + 1 < m; ++i) {
    Point to = i == m - 2 ? q[m - 1] : mid(q[i], q[i + 1]);
    path.quadTo(q[i], to);
  }
  path.lineTo(q[m - 1]);
}

void run(Path& path, const std::vector<Point>& s, const std::vector<double>& sw, size_t start,
         size_t end) {
  detail::addCircle(path, s[start], sw[start] / 2);
  detail::addCircle(path, s[end], sw[end] / 2);
  if (start >= end) return;
  std::vector<Point> a, b;
  a.reserve(end - start + 1);
  b.reserve(end - start + 1);
  for (size_t i = start; i <= end; ++i) {
    if (auto o = toSide(s, sw, i, start, end)) {
      a.push_back(s[i] + *o);
      b.push_back(s[i] - *o);
    }
  }
  if (a.size() < 2) return;
  // Shoelace of the ring A followed by B reversed.
  double sigma = 0;
  auto ringAt = [&](size_t k) { return k < a.size() ? a[k] : b[b.size() - 1 - (k - a.size())]; };
  size_t ring = a.size() + b.size();
  for (size_t k = 0; k < ring; ++k) {
    Point p = ringAt(k), q = ringAt((k + 1) % ring);
    sigma += p.x * q.y - q.x * p.y;
  }
  std::vector<Point> first, second;
  // The circles of addCircle have a positive shoelace sum, so the body needs one too. B followed
  // by A reversed is the same ring walked backwards, so swapping the sides flips the sign.
  if (sigma >= 0) {
    first = std::move(a);
    second.assign(b.rbegin(), b.rend());
  } else {
    first = std::move(b);
    second.assign(a.rbegin(), a.rend());
  }
  path.moveTo(first[0]);
  side(path, first);
  path.lineTo(second[0]);
  side(path, second);
  path.close();
}

}  // namespace

namespace detail {

void addCircle(Path& path, Point c, double r) {
  // 0.5523 of the radius is the usual handle length for a cubic that follows a quarter circle.
  double k = 0.5523 * r;
  path.moveTo({c.x + r, c.y});
  path.cubicTo({c.x + r, c.y + k}, {c.x + k, c.y + r}, {c.x, c.y + r});
  path.cubicTo({c.x - k, c.y + r}, {c.x - r, c.y + k}, {c.x - r, c.y});
  path.cubicTo({c.x - r, c.y - k}, {c.x - k, c.y - r}, {c.x, c.y - r});
  path.cubicTo({c.x + k, c.y - r}, {c.x + r, c.y - k}, {c.x + r, c.y});
  path.close();
}

Smoothed smoothed(const std::vector<Point>& points, const std::vector<double>& widths) {
  size_t c = std::min(points.size(), widths.size());
  double sum = 0;
  for (size_t i = 0; i < c; ++i) sum += widths[i];
  double mean = sum / double(c);
  // d is the spacing below which points are dropped, b the furthest that relaxing may move one. A
  // mean width of 4 gives d = 1.8 and b = 1.4. An empty input would divide by zero above, so
  // callers must rule it out.
  double d = std::clamp(0.45 * mean, 0.6, 2.5);
  double b = std::clamp(0.35 * mean, 0.4, 1.6);

  std::vector<Point> kept{points[0]};
  std::vector<double> keptW{widths[0]};
  double s = 0;
  int m = 0;
  for (size_t j = 1; j < c; ++j) {
    // Skipped points add their widths too, so a kept point gets the mean since the previous kept
    // one.
    s += widths[j];
    ++m;
    Point delta = points[j] - kept.back();
    bool far = delta.length() >= d;
    if (!far && j < c - 1) continue;
    if (far || kept.size() < 2) {
      if (!far && dot(delta, delta) <= 1e-6) {
        s = 0;
        m = 0;
        continue;
      }
      kept.push_back(points[j]);
      keptW.push_back(s / m);
    } else {
      // Only the last input point gets here: it replaces its close neighbour, so the line still
      // ends where the input ended.
      kept.back() = points[j];
      keptW.back() = (keptW.back() + s / m) / 2;
    }
    s = 0;
    m = 0;
  }
  // Ends this close make a dot: a single point at the widest width, which strokeOutline draws as a
  // circle.
  if (kept.size() < 3 && (kept.back() - kept.front()).length() < d) {
    double widest = *std::max_element(widths.begin(), widths.begin() + long(c));
    return {{kept.back()}, {widest}};
  }
  if (kept.size() < 3) return {std::move(kept), std::move(keptW)};

  size_t n = kept.size();
  std::vector<double> limit(n, 0);
  for (size_t t = 1; t + 1 < n; ++t) {
    double g = ((kept[t] - kept[t - 1]).length() + (kept[t + 1] - kept[t]).length()) / 2;
    // Points up to 2d apart may move by the full b, sparser ones by less: with d = 1.8 and b =
    // 1.4, a mean gap of 7.2 allows 0.7.
    limit[t] = b * std::clamp(2 * d / std::max(d, g), 0.0, 1.0);
  }
  std::vector<Point> q = kept, next(n);
  std::vector<double> v = keptW, nextW(n);
  for (int pass = 0; pass < 3; ++pass) {
    next[0] = q[0];
    next[n - 1] = q[n - 1];
    nextW[0] = v[0];
    nextW[n - 1] = v[n - 1];
    for (size_t t = 1; t + 1 < n; ++t) {
      Point u = (q[t - 1] + q[t] * 2 + q[t + 1]) * 0.25;
      // Drift is measured from the kept point, not from the previous pass, so three passes
      // together stay within the limit.
      Point off = u - kept[t];
      double len = off.length();
      if (len > limit[t]) u = kept[t] + off * (limit[t] / len);
      next[t] = u;
      nextW[t] = (v[t - 1] + 2 * v[t] + v[t + 1]) / 4;
    }
    std::swap(q, next);
    std::swap(v, nextW);
  }
  return {std::move(q), std::move(v)};
}

Smoothed sampled(const std::vector<Point>& p, const std::vector<double>& w) {
  Smoothed out;
  size_t n = p.size();
  out.points.reserve(n * 4);
  out.widths.reserve(n * 4);
  out.points.push_back(p[0]);
  out.widths.push_back(w[0]);
  for (size_t i = 1; i < n; ++i) {
    // Each inner point controls one quadratic between the midpoints beside it, and the outer
    // pieces reach the true ends. Neighbours share a midpoint and its width, so t = 0 is left out
    // below to avoid a doubled sample.
    Point a = i == 1 ? p[0] : mid(p[i - 1], p[i]);
    Point e = i == n - 1 ? p[n - 1] : mid(p[i], p[i + 1]);
    double wa = i == 1 ? w[0] : (w[i - 1] + w[i]) / 2;
    double we = i == n - 1 ? w[n - 1] : (w[i] + w[i + 1]) / 2;
    double len = (p[i] - a).length() + (e - p[i]).length();
    int count = std::clamp(int(std::ceil(len / 1.5)), 1, 24);
    for (int q = 1; q <= count; ++q) {
      double t = double(q) / count, u = 1 - t;
      out.points.push_back(a * (u * u) + p[i] * (2 * u * t) + e * (t * t));
      out.widths.push_back(wa + (we - wa) * t);
    }
  }
  return out;
}

}  // namespace detail

Path strokeOutline(const std::vector<Point>& points, const std::vector<double>& widths) {
  Path path;
  if (points.empty() || widths.empty()) return path;
  auto [p, w] = detail::smoothed(points, widths);
  if (p.size() == 1) {
    detail::addCircle(path, p[0], w[0] / 2);
    return path;
  }
  // Named, not bound: the lambdas below capture them.
  const detail::Smoothed line = detail::sampled(p, w);
  const std::vector<Point>& s = line.points;
  const std::vector<double>& sw = line.widths;
  size_t n = s.size();

  // Cosine of the turn between the chords three samples back and three ahead; a chord without
  // length counts as straight.
  auto turn = [&](size_t i) {
    Point u = s[i] - s[i >= 3 ? i - 3 : 0];
    Point v = s[std::min(i + 3, n - 1)] - s[i];
    double lu = u.length(), lv = v.length();
    if (lu < 1e-6 || lv < 1e-6) return 1.0;
    return dot(u, v) / (lu * lv);
  };
  // An edge runs backwards when the offset changes along a step by at least the step's own length.
  // The two edges have opposite offsets, hence the absolute value. For a step of 1.5 the limit is
  // 1.5 * 1.5 = 2.25.
  auto folds = [&](size_t i) {
    for (size_t j = i >= 3 ? i - 3 : 0; j < std::min(n - 1, i + 3); ++j) {
      auto a = toSide(s, sw, j, 0, n - 1), b = toSide(s, sw, j + 1, 0, n - 1);
      if (!a || !b) return true;
      Point d = s[j + 1] - s[j];
      if (std::abs(dot(*b - *a, d)) >= dot(d, d)) return true;
    }
    return false;
  };

  size_t end = 0, i = 1;
  while (i + 1 < n) {
    if (turn(i) >= 0.7 || !folds(i)) {
      ++i;
      continue;
    }
    // Cuts at the sharpest of this sample and the next three, not at the first that qualifies.
    size_t k = i;
    for (size_t j = i + 1; j <= std::min(n - 2, i + 3); ++j)
      if (turn(j) < turn(k)) k = j;
    if (k > end) {
      run(path, s, sw, end, k);
      end = k;
    }
    // Four samples on, the backward chord of turn starts past the cut, so the same corner is not
    // cut twice.
    i = k + 4;
  }
  run(path, s, sw, end, n - 1);
  return path;
}

bool thinEndsInPlace(const std::vector<Point>& points, std::vector<double>& widths) {
  size_t n = std::min(points.size(), widths.size());
  if (points.size() <= 2 || n == 0) return false;
  std::vector<double> s(n, 0);
  for (size_t i = 1; i < n; ++i) s[i] = s[i - 1] + (points[i] - points[i - 1]).length();
  double len = s[n - 1];
  double widest = *std::max_element(widths.begin(), widths.end());
  if (!(len > widest) || !(widest > 0)) return false;
  // Each taper covers at most a quarter of the length, so the two cannot meet, and its depth grows
  // to 0.4 at five widths of length. With width 4 and length 20 the taper is 5 long: the tip gets
  // 4 * 0.6 = 2.4, and 2.5 further in it is 4 * 0.9 = 3.6.
  double taper = std::min(2 * widest, len / 4);
  double depth = 0.4 * std::min((len / widest - 1) / 4, 1.0);
  for (size_t i = 0; i < n; ++i) {
    double e = std::min(s[i], len - s[i]);
    double g = std::min(e / taper, 1.0);
    widths[i] *= 1 - depth * (1 - g) * (1 - g);
  }
  return true;
}

std::vector<double> thinEnds(const std::vector<Point>& points, const std::vector<double>& widths) {
  std::vector<double> out = widths;
  thinEndsInPlace(points, out);
  return out;
}

}  // namespace vellumor::editor
