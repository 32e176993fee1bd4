// The curve of one canvas connection: a cubic that leaves and enters card sides at right angles.
// Pure and cheap; callers build a fresh one whenever they need it.
#pragma once

#include <array>
#include <optional>

#include "canvas/canvas.h"
#include "toolkit/canvas.h"
#include "toolkit/geometry.h"

namespace vellumor::canvas {

using toolkit::Point;

class EdgeGeom {
 public:
  static constexpr int kSamples = 33;

  EdgeGeom(Point start, Point control1, Point control2, Point end);

  Point start, control1, control2, end;
  std::array<Point, kSamples> samples;

  Point at(double t) const;
  Point mid() const { return at(0.5); }
  // Direction of a from-arrow head (into the from card) and of travel at the end.
  Point startDir() const;
  Point endDir() const;
  toolkit::Path path() const;
  // Distance to the polyline through the samples.
  double distanceTo(Point p) const;

  static Point norm(Point v, Point fallback);
  static double segDist(Point p, Point a, Point b);
};

Point sideAnchor(const CRect& rect, CSide side);
Point sideNormal(CSide side);
CSide nearestSide(const CRect& rect, Point p);
double reach(Point a, Point b);
EdgeGeom edgeGeom(const CRect& from, const CRect& to, std::optional<CSide> fromSide,
                  std::optional<CSide> toSide);
EdgeGeom looseGeom(const CRect& rect, CSide side, Point endPoint, std::optional<CSide> endSide);
// The curve of a stored connection, or none when one of its cards is missing.
std::optional<EdgeGeom> geomOf(const CanvasDoc& doc, const CEdge& edge);

}  // namespace vellumor::canvas
