// Shape recognition for snapping: what a hand-drawn stroke was meant to be, as the points of
// its clean form (a line, a polygon, an exact rectangle, an ellipse or circle, a star, an arc,
// a function graph or a smoothed curve), or nothing.
//
// Pure geometry: no state, never fails, the same on any thread. Units are page units (a page
// is 720 wide, y downwards); no threshold depends on the zoom.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/geometry.h"

namespace vellumor::editor {

using Points = std::vector<toolkit::Point>;

std::optional<Points> snapStroke(const Points& points);

// n points equally spaced along the polyline; a copy when it has no length.
Points resample(const Points& points, int n);

// The unistroke template matcher the snapping falls back to for circles and stars.
struct Recognition {
  std::string name;  // empty: no template
  double score = 0;  // 1 is a perfect match; 0.8 and above is usable
};
Recognition recognize(const Points& points);
// The star template as a closed pentagram fitted to the drawn points: their bounding box and
// their indicative angle rounded to 5 degrees.
Points starPolygonFor(const Points& drawn);

namespace detail {

struct Bounds {
  double left = 0, top = 0, right = 0, bottom = 0;
  double width() const { return right - left; }
  double height() const { return bottom - top; }
};
using Cubic = std::array<toolkit::Point, 4>;

Points trimEnds(const Points& points);
std::optional<Points> polygon(const Points& r, double diagonal);
Points fittedCorners(const Points& r, const Points& corners);
Points squared(const Points& corners);
Points ellipse(toolkit::Point centre, double rx, double ry);
Bounds bounds(const Points& points);
double length(const Points& points);
double distToSegment(toolkit::Point p, toolkit::Point a, toolkit::Point b);
double maxOffChord(const Points& points);
double rmsTo(const Points& points, const Points& polyline);
void rdp(const Points& points, size_t i, size_t j, std::vector<size_t>& kept, double tolerance);
Points spaced(const Points& points);
Points closed(const Points& points);
Points soften(const Points& points, int k);
double turnAt(const Points& points, size_t i);
double turning(const Points& points);
toolkit::Point unit(toolkit::Point v);
double dot(toolkit::Point a, toolkit::Point b);

// Open-stroke curves.
std::optional<Points> curve(const Points& r, toolkit::Point s, toolkit::Point e);
bool straightPieces(const Points& points);
Points curveFit(const Points& r, toolkit::Point s, toolkit::Point e);
bool oneWay(const Points& frame);
std::optional<Points> function(const Points& frame, toolkit::Point s, toolkit::Point e);
std::optional<Points> sine(const Points& frame, const std::vector<size_t>& extremes);
std::optional<std::array<double, 3>> waveFit(const Points& frame, double w);
std::optional<std::array<double, 3>> polyFit(const std::vector<double>& x,
                                             const std::vector<double>& y);
std::optional<Points> arc(const Points& r, toolkit::Point s);
Points smooth(const Points& r, double tolerance);
toolkit::Point bez(const Cubic& c, double t);

}  // namespace detail
}  // namespace vellumor::editor
