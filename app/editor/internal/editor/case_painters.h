// Two small painters: the drawn tool icons of the tool case and the shade over the page area
// while a screen snip is dragged out.
#pragma once

#include <cstdint>
#include <optional>

#include "toolkit/canvas.h"
#include "toolkit/geometry.h"

namespace vellumor::editor {

enum class CaseKind { pen, hl, eraser, lasso };

// `_CasePainter`: one tool standing in its 40 x 72 slot, raised by `lift` pixels.
struct CasePainter {
  CaseKind kind = CaseKind::pen;
  double lift = 26;
  std::uint32_t penColour = 0xFF111111;
  std::uint32_t hlColour = 0xFFFEEAB7;

  // The highlighter tip's outline: its colour mixed 45% towards 0xFF111111.
  std::uint32_t hlEdge() const;
  void paint(toolkit::Canvas& canvas, toolkit::Size size) const;
  bool shouldRepaint(const CasePainter& old) const;
};

// `_SnapPainter`: dims the page area except the snip region (already in area pixels) and
// outlines it; without a region everything is dimmed.
void paintSnipShade(toolkit::Canvas& canvas, toolkit::Size size, const std::optional<toolkit::Rect>& region);

}  // namespace vellumor::editor
