/*
 * Turns canvas connections into cubic Bézier curves for drawing and hit testing. A side is taken
 * as given or chosen by nearestSide, sideAnchor and sideNormal place an end and its handle, and
 * reach sets the handle length. The constructor then samples the curve once, and distanceTo works
 * from those samples, so changing a control point afterwards would leave them stale.
 */
#include "canvas/edge_geom.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vellumor::canvas {

EdgeGeom::EdgeGeom(Point s, Point c1, Point c2, Point e)
    : start(s), control1(c1), control2(c2), end(e) {
  // Dividing by 32 means the last sample lands on the end point only if kSamples is 33.
  for (int i = 0; i < kSamples; ++i) samples[static_cast<std::size_t>(i)] = at(i / 32.0);
}

Point EdgeGeom::at(double t) const {
  double u = 1 - t;
  return start * (u * u * u) + control1 * (3 * u * u * t) + control2 * (3 * u * t * t) +
         end * (t * t * t);
}

Point EdgeGeom::norm(Point v, Point fallback) {
  // A handle lying on its end point gives no direction, as when looseGeom has no end side, so the
  // straight line between the ends is used instead.
  Point c = v.length() < 0.01 ? fallback : v;
  double len = c.length();
  if (len < 0.01) return {1, 0};
  return {c.x / len, c.y / len};
}

Point EdgeGeom::startDir() const { return norm(start - control1, start - end); }
Point EdgeGeom::endDir() const { return norm(end - control2, end - start); }

toolkit::Path EdgeGeom::path() const {
  toolkit::Path p;
  p.moveTo(start).cubicTo(control1, control2, end);
  return p;
}

double EdgeGeom::segDist(Point p, Point a, Point b) {
  Point d = b - a;
  double len2 = d.x * d.x + d.y * d.y;
  double t = 0;
  // Clamping keeps the nearest point within the segment; a zero-length segment keeps t at 0 and
  // measures to a.
  if (len2 != 0) t = std::clamp(((p.x - a.x) * d.x + (p.y - a.y) * d.y) / len2, 0.0, 1.0);
  return (p - (a + d * t)).length();
}

double EdgeGeom::distanceTo(Point p) const {
  double best = std::numeric_limits<double>::infinity();
  // Measures to the chords between neighbouring samples, an approximation of the true curve.
  for (int i = 0; i + 1 < kSamples; ++i)
    best = std::min(best, segDist(p, samples[static_cast<std::size_t>(i)],
                                  samples[static_cast<std::size_t>(i + 1)]));
  return best;
}

Point sideAnchor(const CRect& r, CSide side) {
  Point c = r.center();
  switch (side) {
    case CSide::top: return {c.x, r.top};
    case CSide::right: return {r.right, c.y};
    case CSide::bottom: return {c.x, r.bottom};
    case CSide::left: return {r.left, c.y};
  }
  return c;
}

Point sideNormal(CSide side) {
  switch (side) {
    case CSide::top: return {0, -1};
    case CSide::right: return {1, 0};
    case CSide::bottom: return {0, 1};
    case CSide::left: return {-1, 0};
  }
  return {0, -1};
}

CSide nearestSide(const CRect& r, Point p) {
  Point d = p - r.center();
  // Offsets are scaled by the half sizes, at least 1 to avoid dividing by zero. On a 200 by 60
  // card, an offset of (50, 20) gives 0.5 against 0.67, so bottom wins.
  double hw = std::max(r.width() / 2, 1.0), hh = std::max(r.height() / 2, 1.0);
  if (std::abs(d.x) / hw > std::abs(d.y) / hh) return d.x > 0 ? CSide::right : CSide::left;
  return d.y > 0 ? CSide::bottom : CSide::top;
}

// A gap of 100 gives 45; a gap of 0 still gives 24.
double reach(Point a, Point b) { return std::clamp(0.45 * (b - a).length(), 24.0, 220.0); }

EdgeGeom edgeGeom(const CRect& from, const CRect& to, std::optional<CSide> fromSide,
                  std::optional<CSide> toSide) {
  CSide fs = fromSide ? *fromSide : nearestSide(from, to.center());
  CSide ts = toSide ? *toSide : nearestSide(to, from.center());
  Point s = sideAnchor(from, fs), e = sideAnchor(to, ts);
  double r = reach(s, e);
  return EdgeGeom(s, s + sideNormal(fs) * r, e + sideNormal(ts) * r, e);
}

EdgeGeom looseGeom(const CRect& rect, CSide side, Point endPoint, std::optional<CSide> endSide) {
  Point s = sideAnchor(rect, side);
  double r = reach(s, endPoint);
  Point c2 = endSide ? endPoint + sideNormal(*endSide) * r : endPoint;
  return EdgeGeom(s, s + sideNormal(side) * r, c2, endPoint);
}

std::optional<EdgeGeom> geomOf(const CanvasDoc& doc, const CEdge& edge) {
  const CNode* from = doc.node(edge.fromNode);
  const CNode* to = doc.node(edge.toNode);
  // An edge naming a missing node has no geometry, so callers must handle none.
  if (!from || !to) return std::nullopt;
  return edgeGeom(from->rect, to->rect, edge.fromSide, edge.toSide);
}

}  // namespace vellumor::canvas
