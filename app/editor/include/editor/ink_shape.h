// Ink as filled shapes: the outline of a variable-width stroke and the taper of its ends.
//
// Both are pure functions of their input (no state, no zoom), so every painter that follows
// them draws the same ink. Units are page units; y grows downwards.
#pragma once

#include <vector>

#include "toolkit/canvas.h"
#include "toolkit/geometry.h"

namespace vellumor::editor {

// One closed sub-path per body loop and per round cap (or a single circle for a dot), all
// wound the same way, for filling with the nonzero rule. Only the first
// min(points, widths) pairs count; either list empty gives an empty path.
toolkit::Path strokeOutline(const std::vector<toolkit::Point>& points,
                            const std::vector<double>& widths);

// The widths narrowed towards both ends. Returns a copy of `widths` unchanged when the stroke
// has 2 points or fewer or is not longer than its largest width.
std::vector<double> thinEnds(const std::vector<toolkit::Point>& points,
                             const std::vector<double>& widths);
// In place; false (and nothing touched) when nothing would be tapered.
bool thinEndsInPlace(const std::vector<toolkit::Point>& points, std::vector<double>& widths);

namespace detail {
struct Smoothed {
  std::vector<toolkit::Point> points;
  std::vector<double> widths;
};
Smoothed smoothed(const std::vector<toolkit::Point>& points, const std::vector<double>& widths);
Smoothed sampled(const std::vector<toolkit::Point>& points, const std::vector<double>& widths);
// Adds the four-cubic circle the outline uses for caps and dots.
void addCircle(toolkit::Path& path, toolkit::Point centre, double radius);
}  // namespace detail

}  // namespace vellumor::editor
