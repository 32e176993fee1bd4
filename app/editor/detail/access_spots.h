// Controls the editor paints itself (the pages panel's, the page stack's), as the accessibility
// layer sees them: one empty, labelled button per control shown, over it, never taking a
// pointer, so the painting and the presses stay where they are.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "shell/ds_pressable.h"
#include "toolkit/host.h"
#include "toolkit/view.h"

namespace vellumor::editor::detail {

class AccessSpots final : public toolkit::View {
 public:
  struct Spot final : public toolkit::View, public shell::Accessible {
    explicit Spot(std::string label) : label(std::move(label)) { setHitTestMode(toolkit::HitTestMode::None); }
    shell::AccessibleNode accessibleNode() const override {
      shell::AccessibleNode n;
      n.label = label;
      return n;
    }
    std::string label;
    toolkit::Rect at;
  };
  AccessSpots() { setHitTestMode(toolkit::HitTestMode::None); }

  // Makes the spots match `want` (label and place of each control shown, in the editor's
  // coordinates).
  void sync(const std::vector<std::pair<std::string, toolkit::Rect>>& want) {
    bool same = want.size() == childCount();
    for (std::size_t i = 0; same && i < want.size(); ++i)
      same = static_cast<Spot*>(childAt(static_cast<int>(i)))->label == want[i].first;
    if (!same) {
      while (childCount())
        if (auto old = removeChild(childAt(0))) toolkit::Host::instance().retire(std::move(old));
      for (const auto& [label, r] : want) add(std::make_unique<Spot>(label));
    }
    for (std::size_t i = 0; i < want.size(); ++i) static_cast<Spot*>(childAt(static_cast<int>(i)))->at = want[i].second;
    markNeedsLayout();
  }

 protected:
  toolkit::Size onLayout(const toolkit::Constraints& c) override {
    for (const auto& ch : children()) {
      auto* spot = static_cast<Spot*>(ch.get());
      spot->layout(toolkit::Constraints::tight({spot->at.width, spot->at.height}));
      spot->setPosition({spot->at.x, spot->at.y});
    }
    return c.biggest();
  }
};

}  // namespace vellumor::editor::detail
