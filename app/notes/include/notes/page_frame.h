// Page units and the PDF frame they map to, for the note documents' public headers; the PDF
// worker's side of it is in the package's pdf_bridge.h.
//
// Page units: a page is 720 units wide, origin at the top left of the page's frame, y down. The
// frame is the page's bounding box, or (0, 0, width, height) when that is unavailable or the
// page is rotated.
#pragma once

#include <array>

namespace vellumor::notes {

using Box = std::array<double, 4>;  // left, bottom, right, top

// The frame of a page and the mappings between page units and PDF coordinates.
struct PageFrame {
  double left = 0, bottom = 0, right = 0, top = 0;
  double scale() const { return (right - left) / 720.0; }     // PDF units per page unit
  double x(double u) const { return left + u * scale(); }     // page units to PDF
  double y(double v) const { return top - v * scale(); }
  double px(double X) const { return (X - left) / scale(); }  // PDF to page units
  double py(double Y) const { return (top - Y) / scale(); }
};

}  // namespace vellumor::notes
