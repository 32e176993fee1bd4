// In-window drag and drop and tooltips, both run by the host from its pointer events (no
// platform drag and drop: a drag never leaves the window).
//
// A press on a `DragSource` that is held for `kLongPress` without moving more than `kSlop`
// picks up the source's payload: the view that pressed gets a Cancel (so a button under it does
// not fire), the source fades to 40 %, and its feedback view follows the pointer above the whole
// window, held where it was grabbed. While the drag moves, the innermost `DropTarget` under the
// pointer that accepts the payload is the one hovered; releasing there drops the payload on it.
// The long press ends by the host's timer, or by the first move that comes after it (the event's
// own time), so a replayed sequence of events behaves the same as a live one.
//
// A `TooltipArea` shows its text in a small bubble under it once the pointer has rested on it
// for `kTooltipDelay`; a press or leaving it hides the bubble.
//
// UI thread only. Sources and targets may leave the tree at any time: a source that goes ends
// its drag without a drop; a target that goes is no longer hovered.
#pragma once

#include <any>
#include <functional>
#include <memory>
#include <string>

#include "toolkit/color.h"
#include "toolkit/view.h"

namespace toolkit {

class DragSource : public View {
 public:
  static constexpr double kLongPress = 0.25;  // seconds
  static constexpr double kSlop = 8;          // pixels the press may wander before it starts
  static constexpr double kDraggingOpacity = 0.4;

  DragSource(std::any payload, std::unique_ptr<View> child);
  ~DragSource() override;

  const std::any& payload() const { return payload_; }
  bool dragging() const { return dragging_; }
  // Builds the view that follows the pointer; none: the drag shows no feedback.
  std::function<std::unique_ptr<View>()> feedback;
  // True when a drag of this source starts, false when it ends (dropped or not).
  std::function<void(bool)> onDragChanged;

  // The host's side.
  void setDragging(bool dragging);

 protected:
  Size onLayout(const Constraints& c) override { return layoutAsProxy(c); }

 private:
  std::any payload_;
  bool dragging_ = false;
};

class DropTarget : public View {
 public:
  explicit DropTarget(std::unique_ptr<View> child);

  // Whether a drag carrying this payload may drop here; none accepts nothing.
  std::function<bool(const std::any&)> accepts;
  std::function<void(const std::any&)> onDrop;
  // An acceptable drag came over the target (true) or left it (false).
  std::function<void(bool)> onDragOver;
  bool dragOver() const { return over_; }
  // An outline drawn over the child while an acceptable drag hovers; width 0 draws none.
  void setOutline(Color color, double width, double radius);

  // The host's side.
  void setDragOver(bool over);

 protected:
  Size onLayout(const Constraints& c) override { return layoutAsProxy(c); }
  void onPaintForeground(Canvas& canvas) override;

 private:
  bool over_ = false;
  Color outline_;
  double outlineWidth_ = 0, outlineRadius_ = 0;
};

class TooltipArea : public View {
 public:
  static constexpr double kTooltipDelay = 0.6;  // seconds

  explicit TooltipArea(std::string tooltip = {}, std::unique_ptr<View> child = nullptr);
  const std::string& tooltip() const { return tooltip_; }
  void setTooltip(std::string tooltip) { tooltip_ = std::move(tooltip); }

 protected:
  Size onLayout(const Constraints& c) override { return layoutAsProxy(c); }

 private:
  std::string tooltip_;
};

}  // namespace toolkit
