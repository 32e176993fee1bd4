/*
 * Plans a snip by cutting the region against each slot, stacking the pieces downwards in slot
 * order, and choosing a scale for the whole stack.
 */
#include "editor/snip_plan.h"

#include <algorithm>
#include <cmath>

namespace vellumor::editor {

double snipScale(double width, double height) {
  const double longest = std::max(width, height);
  if (!(longest > 0)) return 3.0;
  // Aims for 8000 pixels on the longest side: 4000 gives 2. Past about 26667 the 0.3 floor holds
  // and the result exceeds 8000.
  return std::clamp(8000 / longest, 0.3, 3.0);
}

std::optional<SnipPlan> planSnip(const notes::Rect& region, const std::vector<SnipSlot>& slots) {
  SnipPlan plan;
  double y = 0, right = 0;
  for (std::size_t i = 0; i < slots.size(); ++i) {
    const SnipSlot& s = slots[i];
    notes::Rect a{std::max(region.left, s.x), std::max(region.top, s.top),
                  std::min(region.right, s.x + s.width), std::min(region.bottom, s.top + s.height)};
    // Misses give a negative width or height, so this drops them along with slivers.
    if (!(a.width() > 4 && a.height() > 4)) continue;
    if (plan.parts.empty()) {
      plan.left = a.left;
      right = a.right;
    } else {
      y += kSnipGap;
      plan.left = std::min(plan.left, a.left);
      right = std::max(right, a.right);
    }
    // The index refers to slots, not parts, as skipped slots leave gaps.
    plan.parts.push_back({static_cast<int>(i), a, y});
    y += a.height();
  }
  if (plan.parts.empty()) return std::nullopt;
  plan.width = right - plan.left;
  plan.height = y;
  plan.scale = snipScale(plan.width, plan.height);
  plan.pixelWidth = std::max(1, static_cast<int>(std::lround(plan.width * plan.scale)));
  plan.pixelHeight = std::max(1, static_cast<int>(std::lround(plan.height * plan.scale)));
  return plan;
}

}  // namespace vellumor::editor
