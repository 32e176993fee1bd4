// Plane geometry under diagram edges and dashed rules: points, the cubic edge curve, polyline
// trimming, offsets, gaps and dashes, crossings and arrow tips. Everything is a pure function of
// values in em (x right, y down); nothing is cached. Safe on any finite or non-finite input: no
// function here loops without bound or converts a non-finite number to an integer.
#pragma once

#include <cmath>
#include <vector>

#include "kolvane/ast/enums.h"
#include "kolvane/font/path.h"

namespace kolvane::layout::detail::geometry {

using font::PathCommand;

struct Point {
  double x = 0, y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};
using Polyline = std::vector<Point>;
using Path = std::vector<PathCommand>;

struct Rect {
  double left = 0, top = 0, right = 0, bottom = 0;
};

struct Gap {
  Point centre;
  double halfLength = 0;
};

struct Crossing {
  Point point;
  double sine = 0;  // |sin| of the angle between the two segments
};

// Inline: these run per sample and per segment pair, far too often for calls.
inline Point add(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
inline Point sub(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
inline Point mul(Point v, double k) { return {v.x * k, v.y * k}; }
inline double len(Point v) { return std::sqrt(v.x * v.x + v.y * v.y); }
// (1, 0) for a zero vector.
inline Point unit(Point v) {
  const double l = len(v);
  if (l == 0) return {1, 0};
  return {v.x / l, v.y / l};
}
// The left of a direction: for one pointing right, up (negative y).
inline Point left(Point v) { return {v.y, -v.x}; }

// Where the ray from p along the unit direction q leaves r; p itself when that distance is
// negative, infinite or not a number.
Point border(Point p, Point q, const Rect& r);

// One diagram edge as a cubic Bézier curve.
struct Curve {
  Point start, c1, c2, end;

  // Only the first control point is compared with the straight segment's third point.
  bool straight() const;
  Point at(double t) const;
  // 41 points at t = i/40, or the two end points of a straight curve.
  Polyline flatten() const;
  // Unit tangent; the chord where the derivative vanishes.
  Point tangent(double t) const;
};

// The polyline shortened by a at the start and b at the end; empty when it is no longer than a + b.
Polyline trimPolyline(const Polyline& points, double a, double b);
// Moved sideways by x, positive to the left of the direction of travel.
Polyline offsetPolyline(const Polyline& points, double x);
std::vector<Crossing> crossings(const Polyline& p, const Polyline& q);
// The pieces left after removing the points strictly inside a rectangle or nearer than a gap's
// half-length to its centre; lines are resampled every 0.01 em (sparser past 2,000 em) and the
// pieces thinned again.
std::vector<Polyline> cutPolyline(const Polyline& points, const std::vector<Rect>& rects,
                                  const std::vector<Gap>& gaps);
// Every step-th point (step = n / 40, at least 1) and the last one.
Polyline thin(const Polyline& points);
Path polyline(const Polyline& points);
// Dashes starting with an on phase at the first point; the pattern runs on through vertices.
Path dashed(const Polyline& points, double on, double off);

// The open strokes of a tip at point p; `direction` points out of the line's end. The start of an
// edge passes minus its start tangent and tail = true.
std::vector<Path> tip(DiagramTip kind, Point p, Point direction, bool doubleLine, double length, double halfWidth,
                      bool tail = false);
// How much of the line a tip covers, so the stroke does not poke through its point.
double tipCut(DiagramTip kind, bool doubleLine, double length, double halfWidth, double offset, double thickness);

}  // namespace kolvane::layout::detail::geometry
