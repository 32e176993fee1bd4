// The screen snip's picture plan: the parts of the dragged region that lie on pages, stacked
// top to bottom with 12-unit white gaps, left-aligned, at one scale for all of them.
#pragma once

#include <optional>
#include <vector>

#include "notes/document.h"

namespace vellumor::editor {

inline constexpr double kSnipGap = 12;
// Releases smaller than this on screen, across or down, start no snip.
inline constexpr double kSnipMinDrag = 12;

// A page slot of the column in content units (its box reaches 720 + the shown margin across).
struct SnipSlot {
  double x = 0, top = 0, width = 720, height = 0;
};

struct SnipPart {
  int slot = 0;
  notes::Rect area;  // content units
  double y = 0;      // where it starts down the picture, in content units
};

struct SnipPlan {
  std::vector<SnipPart> parts;
  double left = 0, width = 0, height = 0;
  double scale = 1;
  int pixelWidth = 1, pixelHeight = 1;
};

// 8000 pixels on the longest side, but never more than 3 pixels per unit nor fewer than 0.3.
double snipScale(double width, double height);
// The plan of a region, none when it overlaps no page by more than 4 units both ways.
std::optional<SnipPlan> planSnip(const notes::Rect& region, const std::vector<SnipSlot>& slots);

}  // namespace vellumor::editor
