// Open-stroke curves for snapping: the gate (big enough, never doubling back, not a spiral,
// not two or three straight pieces), then the cleanest of a function graph (wave or parabola,
// in the page frame or the chord's frame), a circular arc, or a chain of cubic segments fitted
// by recursive splitting with Newton reparameterisation.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <tuple>

#include "editor/pen_shapes.h"

namespace vellumor::editor::detail {

using toolkit::Point;

namespace {

// A rotation about the origin, held as the cosine and sine of its angle. fwd brings the direction
// (c, s) onto the positive x axis and back undoes it, which holds only while c and s form a unit
// vector.
struct Frame {
  double c, s;
  Point fwd(Point p) const { return {p.x * c + p.y * s, -p.x * s + p.y * c}; }
  Point back(Point p) const { return {p.x * c - p.y * s, p.x * s + p.y * c}; }
};

double distToPolyline(Point p, const Points& line) {
  double best = INFINITY;
  for (size_t i = 1; i < line.size(); ++i) best = std::min(best, distToSegment(p, line[i - 1], line[i]));
  // A single point has no segment to measure against, so its own distance is used; an empty line
  // gives infinity.
  return line.size() == 1 ? (p - line[0]).length() : best;
}

// Gauss-Jordan with partial pivoting on a 3x4 augmented system.
std::optional<std::array<double, 3>> solve3(std::array<std::array<double, 4>, 3> m, double limit) {
  for (int i = 0; i < 3; ++i) {
    int pivot = i;
    for (int j = i + 1; j < 3; ++j)
      if (std::abs(m[size_t(j)][size_t(i)]) > std::abs(m[size_t(pivot)][size_t(i)])) pivot = j;
    // The negated comparison also rejects a NaN pivot, so a degenerate system ends here and not in
    // a division by nearly zero.
    if (!(std::abs(m[size_t(pivot)][size_t(i)]) >= limit)) return std::nullopt;
    std::swap(m[size_t(i)], m[size_t(pivot)]);
    for (int j = 0; j < 3; ++j) {
      if (j == i) continue;
      double f = m[size_t(j)][size_t(i)] / m[size_t(i)][size_t(i)];
      // Columns left of i are already zero in the pivot row, so elimination can start at i.
      for (int k = i; k < 4; ++k) m[size_t(j)][size_t(k)] -= f * m[size_t(i)][size_t(k)];
    }
  }
  std::array<double, 3> out;
  for (size_t k = 0; k < 3; ++k) out[k] = m[k][3] / m[k][k];
  return out;
}

// Samples y evenly from x0 to x1, in whichever direction that runs, so the stroke's direction is
// kept. Steps are at most 3 units and at least 60 in number: a span of 300 gives 100 steps and 101
// points.
Points graph(double x0, double x1, auto&& y) {
  double delta = x1 - x0;
  int m = std::max(60, int(std::ceil(std::abs(delta) / 3)));
  Points out;
  out.reserve(size_t(m) + 1);
  for (int j = 0; j <= m; ++j) {
    double x = x0 + j * delta / m;
    out.push_back({x, y(x)});
  }
  return out;
}

// Gives each point its share of the path length from f to l. Steps of 10 and 30 give 0, 0.25 and
// 1; when all the points coincide, every parameter is 0.
std::vector<double> chordParams(const Points& s, size_t f, size_t l) {
  std::vector<double> u(l - f + 1, 0);
  for (size_t k = 1; k <= l - f; ++k) u[k] = u[k - 1] + (s[f + k] - s[f + k - 1]).length();
  double last = u.back();
  for (double& v : u) v = last > 0 ? v / last : 0;
  return u;
}

// The end points and the tangent directions are fixed, so only the two handle lengths are unknown.
// Least squares over the samples gives a 2x2 symmetric system, solved below by Cramer's rule.
Cubic generateBezier(const Points& s, size_t f, size_t l, const std::vector<double>& u, Point t1,
                     Point t2) {
  double c00 = 0, c01 = 0, c11 = 0, x0 = 0, x1 = 0;
  for (size_t i = 0; i <= l - f; ++i) {
    double t = u[i], mt = 1 - t;
    double b0 = mt * mt * mt, b1 = 3 * mt * mt * t, b2 = 3 * mt * t * t, b3 = t * t * t;
    Point a1 = t1 * b1, a2 = t2 * b2;
    c00 += dot(a1, a1);
    c01 += dot(a1, a2);
    c11 += dot(a2, a2);
    // What is left of the sample once both handles are taken as having zero length; the handles
    // have to account for this remainder.
    Point r = s[f + i] - (s[f] * (b0 + b1) + s[l] * (b2 + b3));
    x0 += dot(a1, r);
    x1 += dot(a2, r);
  }
  double det = c00 * c11 - c01 * c01;
  double al = det == 0 ? 0 : (c11 * x0 - c01 * x1) / det;
  double ar = det == 0 ? 0 : (c00 * x1 - c01 * x0) / det;
  double chord = (s[l] - s[f]).length();
  // A tiny or negative handle would turn the curve back at its end, and a zero determinant gives
  // no answer at all. Both cases fall back to handles of a third of the chord.
  if (al < 1e-6 * chord || ar < 1e-6 * chord) al = ar = chord / 3;
  return {s[f], s[f] + t1 * al, s[l] + t2 * ar, s[l]};
}

std::pair<double, size_t> maxError(const Points& s, size_t f, size_t l, const Cubic& seg,
                                   const std::vector<double>& u) {
  // The starting value and every later choice lie strictly between f and l when the span has an
  // inner point, so a split there has neighbours on both sides and makes both halves shorter.
  size_t split = (f + l) / 2;
  double worst = 0;
  for (size_t i = f + 1; i < l; ++i) {
    double d = (bez(seg, u[i - f]) - s[i]).length();
    if (d > worst) {
      worst = d;
      split = i;
    }
  }
  return {worst, split};
}

// Takes one Newton step per sample towards the parameter where the line from sample to curve is
// perpendicular to the tangent. A vanishing denominator leaves the parameter alone, and the clamp
// keeps it on the segment.
std::vector<double> reparameterize(const Points& s, size_t f, const std::vector<double>& u,
                                   const Cubic& p) {
  std::array<Point, 3> q1{(p[1] - p[0]) * 3, (p[2] - p[1]) * 3, (p[3] - p[2]) * 3};
  std::array<Point, 2> q2{(q1[1] - q1[0]) * 2, (q1[2] - q1[1]) * 2};
  std::vector<double> out = u;
  for (size_t i = 0; i < u.size(); ++i) {
    double t = u[i], mt = 1 - t;
    Point q = bez(p, t) - s[f + i];
    Point d1 = q1[0] * (mt * mt) + q1[1] * (2 * mt * t) + q1[2] * (t * t);
    Point d2 = q2[0] * mt + q2[1] * t;
    double den = dot(d1, d1) + dot(q, d2);
    if (den != 0 && std::abs(den) >= 1e-12) out[i] = std::clamp(t - dot(q, d1) / den, 0.0, 1.0);
  }
  return out;
}

// Appends segments in stroke order, because the first half is fitted before the second; smooth
// relies on this to join them. t1 and t2 both point from their end into the curve.
void fitCubic(const Points& s, size_t f, size_t l, Point t1, Point t2, std::vector<Cubic>& list,
              double tol, int depth) {
  // With no inner sample left, or past the depth limit, the segment is accepted without an error
  // check, which ends the recursion.
  if (l - f < 2 || depth > 10) {
    double d = (s[l] - s[f]).length() / 3;
    list.push_back({s[f], s[f] + t1 * d, s[l] + t2 * d, s[l]});
    return;
  }
  std::vector<double> u = chordParams(s, f, l);
  Cubic seg = generateBezier(s, f, l, u, t1, t2);
  auto [err, split] = maxError(s, f, l, seg, u);
  if (err < tol) {
    list.push_back(seg);
    return;
  }
  // Better parameters can rescue only a near miss, so a fit at four times the tolerance or worse
  // is split at once.
  if (err < 4 * tol) {
    for (int pass = 0; pass < 4; ++pass) {
      u = reparameterize(s, f, u, seg);
      seg = generateBezier(s, f, l, u, t1, t2);
      std::tie(err, split) = maxError(s, f, l, seg, u);
      if (err < tol) {
        list.push_back(seg);
        return;
      }
    }
  }
  // This tangent points back towards the earlier samples, as the end tangent of the first half
  // must. The second half gets it negated, so the two meet without a corner.
  Point tc = unit(s[split - 1] - s[split + 1]);
  fitCubic(s, f, split, t1, tc, list, tol, depth + 1);
  fitCubic(s, split, l, tc * -1, t2, list, tol, depth + 1);
}

}  // namespace

Point bez(const Cubic& c, double t) {
  double mt = 1 - t;
  return c[0] * (mt * mt * mt) + c[1] * (3 * mt * mt * t) + c[2] * (3 * mt * t * t) + c[3] * (t * t * t);
}

// Adds the sample farthest from the current line as a new corner, first for two pieces and then
// for three, and accepts once the corners are sharp enough and the samples lie close to the line.
bool straightPieces(const Points& p) {
  size_t n = p.size();
  if (n < 3) return false;
  Bounds b = bounds(p);
  double diag = std::hypot(b.width(), b.height());
  std::vector<size_t> breaks{0, n - 1};
  for (int pieces = 2; pieces <= 3; ++pieces) {
    Points line;
    for (size_t k : breaks) line.push_back(p[k]);
    size_t far = 0;
    double farD = 0;
    for (size_t i = 1; i + 1 < n; ++i) {
      double d = distToPolyline(p[i], line);
      if (d > farD) {
        farD = d;
        far = i;
      }
    }
    // The search covers inner samples only, so 0 means that none lies off the line and there is no
    // corner to add.
    if (far == 0) return false;
    breaks.push_back(far);
    std::sort(breaks.begin(), breaks.end());
    line.clear();
    for (size_t k : breaks) line.push_back(p[k]);
    // Two pieces need a bend of about 46 degrees or more; with three pieces both corners must turn
    // by at least 90 degrees, so a gentle curve is not taken for a chain of lines.
    double limit = pieces == 2 ? 0.7 : 0.0;
    bool corners = true;
    for (size_t v = 1; v + 1 < line.size(); ++v) {
      Point in = line[v] - line[v - 1], out = line[v + 1] - line[v];
      double li = in.length(), lo = out.length();
      double cosine = li > 0 && lo > 0 ? dot(in, out) / (li * lo) : 1;
      if (cosine > limit) corners = false;
    }
    // The limit grows with the stroke: at a diagonal of 100 the root mean square distance must
    // stay under 2.2.
    if (corners && rmsTo(p, line) < 0.022 * diag) return true;
  }
  return false;
}

// Tells whether x runs in one direction, which a graph of y over x needs. Small wobble is
// tolerated: backward steps up to 0.2 are ignored, and of 96 samples at most 3 may go back
// further.
bool oneWay(const Points& frame) {
  Points s = soften(frame, 3);
  double dir = s.back().x - s.front().x;
  if (dir == 0) return false;
  dir = dir > 0 ? 1 : -1;
  size_t back = 0;
  for (size_t i = 1; i < s.size(); ++i)
    if ((s[i].x - s[i - 1].x) * dir < -0.2) ++back;
  return double(back) <= 0.04 * double(s.size());
}

std::optional<std::array<double, 3>> polyFit(const std::vector<double>& x, const std::vector<double>& y) {
  size_t n = std::min(x.size(), y.size());
  if (n == 0) return std::nullopt;
  double mean = 0;
  for (size_t i = 0; i < n; ++i) mean += x[i];
  mean /= double(n);
  // Centring and scaling keep t within -1 to 1, so sums of its fourth powers stay well
  // conditioned. The floor of 1 avoids dividing by zero when all x are equal.
  double sigma = 1;
  for (size_t i = 0; i < n; ++i) sigma = std::max(sigma, std::abs(x[i] - mean));
  std::array<std::array<double, 4>, 3> m{};
  for (size_t i = 0; i < n; ++i) {
    double t = (x[i] - mean) / sigma;
    double pw[5] = {1, t, t * t, t * t * t, t * t * t * t};
    for (size_t j = 0; j < 3; ++j) {
      for (size_t k = 0; k < 3; ++k) m[j][k] += pw[j + k];
      m[j][3] += pw[j] * y[i];
    }
  }
  auto c = solve3(m, 1e-12);
  if (!c) return std::nullopt;
  // Back from t = (x - mean) / sigma to x.
  const double binom[3][3] = {{1, 0, 0}, {1, 1, 0}, {1, 2, 1}};
  // Each power of t is expanded by the binomial theorem. With mean 10 and sigma 2, the fit y = t
  // becomes -5 + 0.5x.
  std::array<double, 3> a{0, 0, 0};
  for (int k = 0; k < 3; ++k)
    for (int j = k; j < 3; ++j)
      a[size_t(k)] += (*c)[size_t(j)] / std::pow(sigma, j) * binom[j][k] * std::pow(-mean, j - k);
  return a;
}

// With w fixed, the wave is linear in its offset, cosine and sine weights, so one 3x3 solve is
// enough. The search for w itself is left to sine.
std::optional<std::array<double, 3>> waveFit(const Points& f, double w) {
  std::array<std::array<double, 4>, 3> m{};
  for (Point p : f) {
    double fn[3] = {1, std::cos(w * p.x), std::sin(w * p.x)};
    for (size_t j = 0; j < 3; ++j) {
      for (size_t k = 0; k < 3; ++k) m[j][k] += fn[j] * fn[k];
      m[j][3] += fn[j] * p.y;
    }
  }
  return solve3(m, 1e-9);
}

std::optional<Points> sine(const Points& f, const std::vector<size_t>& ext) {
  size_t n = f.size();
  double period = 0;
  // Sums the gaps between neighbouring turning points, so period is half a wave, which is why w
  // below is pi / period. Turns at 0, 50 and 100 give 50, a full wave of 100. At least two turns
  // are required, or the division fails.
  for (size_t k = 1; k < ext.size(); ++k) period += std::abs(f[ext[k]].x - f[ext[k - 1]].x);
  period /= double(ext.size() - 1);
  if (period < 15) return std::nullopt;
  for (size_t k = 1; k < ext.size(); ++k)
    if (std::abs(std::abs(f[ext[k]].x - f[ext[k - 1]].x) - period) > 0.35 * period) return std::nullopt;
  std::vector<double> maxima, minima;
  for (size_t k = 0; k < ext.size(); ++k) {
    // A turn is a maximum if it lies above the one before it; the first is compared with the one
    // after it.
    double y = f[ext[k]].y, other = f[ext[k == 0 ? 1 : k - 1]].y;
    (y > other ? maxima : minima).push_back(y);
  }
  if (maxima.empty() || minima.empty()) return std::nullopt;
  auto mean = [](const std::vector<double>& v) {
    double s = 0;
    for (double x : v) s += x;
    return s / double(v.size());
  };
  double ymax = mean(maxima), ymin = mean(minima), amp = (ymax - ymin) / 2;
  if (amp < 6) return std::nullopt;
  for (double y : maxima)
    if (std::abs(y - ymax) > 0.35 * amp) return std::nullopt;
  for (double y : minima)
    if (std::abs(y - ymin) > 0.35 * amp) return std::nullopt;
  std::optional<std::array<double, 3>> best;
  double bestW = 0, bestSum = INFINITY;
  // Tries 41 frequencies within 20 percent of the estimate and keeps the one with the smallest
  // squared error, since the turning points place the period only roughly.
  for (int i = -20; i <= 20; ++i) {
    double w = std::numbers::pi / period * (1 + 0.01 * i);
    auto c = waveFit(f, w);
    if (!c) continue;
    double sum = 0;
    for (Point p : f) {
      double r = p.y - ((*c)[0] + (*c)[1] * std::cos(w * p.x) + (*c)[2] * std::sin(w * p.x));
      sum += r * r;
    }
    if (sum < bestSum) {
      bestSum = sum;
      bestW = w;
      best = c;
    }
  }
  if (!best || std::sqrt(bestSum / double(n)) > 0.2 * amp) return std::nullopt;
  auto c = *best;
  return graph(f.front().x, f.back().x,
               [&](double x) { return c[0] + c[1] * std::cos(bestW * x) + c[2] * std::sin(bestW * x); });
}

std::optional<Points> function(const Points& f, Point s, Point e) {
  size_t n = f.size();
  Bounds b = bounds(f);
  double yExtent = b.height(), g = std::max(b.width(), b.height());
  if (yExtent < 12) return std::nullopt;
  // A turn counts only after the stroke has moved back by more than a fifth of its height, so
  // jitter makes no false turns. The state makes maxima and minima alternate.
  double h = 0.2 * yExtent;
  enum { Either, MinNext, MaxNext } state = Either;
  size_t hi = 0, lo = 0;
  std::vector<size_t> ext;
  for (size_t i = 1; i < n; ++i) {
    if (f[i].y > f[hi].y) hi = i;
    if (f[i].y < f[lo].y) lo = i;
    if (state != MinNext && f[hi].y - f[i].y > h) {
      ext.push_back(hi);
      state = MinNext;
      lo = i;
    } else if (state != MaxNext && f[i].y - f[lo].y > h) {
      ext.push_back(lo);
      state = MaxNext;
      hi = i;
    }
  }
  // Turns at the very ends are usually just where the stroke starts or stops. With 96 samples,
  // only indices 3 to 92 stay.
  std::erase_if(ext, [&](size_t k) { return k < 3 || k + 4 > n; });
  if (ext.size() > 1)
    if (auto wave = sine(f, ext)) return wave;
  std::vector<double> xs, ys;
  for (Point p : f) {
    xs.push_back(p.x);
    ys.push_back(p.y);
  }
  auto a = polyFit(xs, ys);
  if (!a) return std::nullopt;
  auto y = [&](double x) { return (*a)[0] + (*a)[1] * x + (*a)[2] * x * x; };
  double sum = 0, worst = 0;
  for (Point p : f) {
    double r = std::abs(p.y - y(p.x));
    sum += r * r;
    worst = std::max(worst, r);
  }
  // Both the typical and the worst error are limited, so one stray bulge is enough to refuse the
  // parabola: with a larger side of 200 the limits are 5 and 16.
  if (std::sqrt(sum / double(n)) > 0.025 * g || worst > 0.08 * g) return std::nullopt;
  return graph(s.x, e.x, y);
}

// Finds the centre by a linear least squares circle fit in coordinates relative to the mean, then
// takes the mean distance to it as the radius.
std::optional<Points> arc(const Points& r, Point s) {
  size_t n = r.size();
  double mx = 0, my = 0;
  for (Point p : r) {
    mx += p.x;
    my += p.y;
  }
  mx /= double(n);
  my /= double(n);
  double suu = 0, svv = 0, suv = 0, suuu = 0, svvv = 0, suvv = 0, svuu = 0;
  for (Point p : r) {
    double u = p.x - mx, v = p.y - my;
    suu += u * u;
    svv += v * v;
    suv += u * v;
    suuu += u * u * u;
    svvv += v * v * v;
    suvv += u * v * v;
    svuu += v * u * u;
  }
  double det = suu * svv - suv * suv;
  // The determinant vanishes when the samples lie on one line, where no finite circle fits.
  if (det == 0 || std::abs(det) < 1e-9) return std::nullopt;
  double uc = (svv * (suuu + suvv) - suv * (svvv + svuu)) / (2 * det);
  double vc = (suu * (svvv + svuu) - suv * (suuu + suvv)) / (2 * det);
  Point c{mx + uc, my + vc};
  double radius = 0;
  for (Point p : r) radius += (p - c).length();
  radius /= double(n);
  if (!(radius >= 20 && radius <= 2000)) return std::nullopt;
  double sq = 0;
  for (Point p : r) {
    double d = (p - c).length() - radius;
    sq += d * d;
  }
  if (std::sqrt(sq / double(n)) > 0.035 * radius) return std::nullopt;
  double sweep = 0;
  for (size_t i = 1; i < n; ++i) {
    double d = std::atan2(r[i].y - c.y, r[i].x - c.x) - std::atan2(r[i - 1].y - c.y, r[i - 1].x - c.x);
    // The angle jumps where atan2 wraps around. A step from 3.1 to -3.1 reads as -6.2 and is
    // corrected to about 0.08, so sweep keeps its true size and sign.
    if (d > std::numbers::pi) d -= 2 * std::numbers::pi;
    if (d < -std::numbers::pi) d += 2 * std::numbers::pi;
    sweep += d;
  }
  // Below 60 degrees an arc is hard to tell from other shallow curves, and above about 333 degrees
  // it is nearly a full circle; both are refused.
  if (std::abs(sweep) < std::numbers::pi / 3 || std::abs(sweep) > 5.811946409141117) return std::nullopt;
  double a0 = std::atan2(s.y - c.y, s.x - c.x);
  // Points lie at most 4 units apart along the arc: radius 100 and a sweep of 2 give 50 steps.
  int m = std::max(40, int(std::ceil(std::abs(sweep) * radius / 4)));
  Points out;
  out.reserve(size_t(m) + 1);
  for (int j = 0; j <= m; ++j) {
    double a = a0 + j * sweep / m;
    out.push_back({c.x + radius * std::cos(a), c.y + radius * std::sin(a)});
  }
  return out;
}

Points smooth(const Points& r, double tol) {
  Points s = soften(r, 2);
  size_t n = s.size();
  // Looking two samples inwards steadies the end directions against noise. Both point into the
  // stroke, as fitCubic expects.
  Point t1 = unit(s[std::min<size_t>(2, n - 1)] - s[0]);
  Point t2 = unit(s[n >= 3 ? n - 3 : 0] - s[n - 1]);
  std::vector<Cubic> list;
  fitCubic(s, 0, n - 1, t1, t2, list, tol, 0);
  Points out{s[0]};
  for (const Cubic& seg : list) {
    // The control polygon is never shorter than the curve, so it serves as a cheap upper estimate
    // for the number of points.
    double len = (seg[1] - seg[0]).length() + (seg[2] - seg[1]).length() + (seg[3] - seg[2]).length();
    int m = std::max(8, int(std::ceil(len / 4)));
    // Starts at 1 because the joint was already added as the end of the previous segment.
    for (int j = 1; j <= m; ++j) out.push_back(bez(seg, double(j) / m));
  }
  return out;
}

// Tries the page frame before the chord's frame and stops at the first one that yields a graph. An
// arc replaces that graph only if it lies closer to the samples; without a graph the arc wins, and
// free cubics are the last resort.
Points curveFit(const Points& r, Point s, Point e) {
  auto a = arc(r, s);
  std::vector<double> angles{0};
  double phi = std::atan2(e.y - s.y, e.x - s.x);
  if (phi != 0) angles.push_back(phi);
  for (double theta : angles) {
    Frame fr{std::cos(theta), std::sin(theta)};
    Points f;
    f.reserve(r.size());
    for (Point p : r) f.push_back(fr.fwd(p));
    if (!oneWay(f)) continue;
    auto g = function(f, fr.fwd(s), fr.fwd(e));
    if (!g) continue;
    for (Point& p : *g) p = fr.back(p);
    if (a && rmsTo(r, *a) < rmsTo(r, *g)) return *a;
    return *g;
  }
  if (a) return *a;
  Bounds b = bounds(r);
  return smooth(r, std::max(4.0, 0.03 * std::hypot(b.width(), b.height())));
}

std::optional<Points> curve(const Points& r, Point s, Point e) {
  Bounds b = bounds(r);
  if (std::max(b.width(), b.height()) < 60 || std::min(b.width(), b.height()) < 12) return std::nullopt;
  Points soft = soften(r, 2);
  size_t n = soft.size();
  // Compares the directions over four samples on either side. A turn beyond about 96 degrees means
  // the pen doubled back, which none of these curves should smooth away.
  for (size_t i = 4; i + 5 <= n; ++i) {
    Point u = soft[i] - soft[i - 4], v = soft[i + 4] - soft[i];
    if (u.length() > 1e-6 && v.length() > 1e-6 && dot(u, v) / (u.length() * v.length()) < -0.1)
      return std::nullopt;
  }
  // Turning is signed, so the bends of a wave cancel out while those of a spiral add up.
  if (std::abs(turning(soft)) > 5.811946409141117) return std::nullopt;
  // Uses the samples before softening, whose corners are still sharp.
  if (straightPieces(r)) return std::nullopt;
  return curveFit(r, s, e);
}

}  // namespace vellumor::editor::detail
