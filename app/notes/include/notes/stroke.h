// Strokes and the plain geometry of page content.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "notes/shared_vector.h"

namespace vellumor::notes {

// Page units: a page is 720 wide, origin top-left, y downwards.
struct Point {
  double x = 0;
  double y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Rect {
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;
  double width() const { return right - left; }
  double height() const { return bottom - top; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

// 32-bit ARGB. Kept as the integer itself, so a colour read from a file is written back
// unchanged.
using Argb = std::uint32_t;

// 32 lower-case hex digits from a CSPRNG; shared by the whole program for content names.
std::string newId();

// Also used for eraser cuts. The point and width lists grow only while the stroke is being
// drawn; once in a Doc it is not changed. One width per point is the writers' duty. Copies
// share the point and width buffers, so copying a stroke list copies no points.
struct Stroke {
  explicit Stroke(Argb color, std::optional<std::string> id = std::nullopt);

  std::string id;
  Argb color = 0;
  SharedVector<Point> points;
  SharedVector<double> widths;

  friend bool operator==(const Stroke&, const Stroke&) = default;
};

}  // namespace vellumor::notes
