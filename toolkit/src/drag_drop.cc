/*
 * Wrappers around one optional child that leave hit testing to their children. Nothing here tracks
 * the pointer: callers report changes through setDragging and setDragOver, and repeating the
 * current state does nothing. DropTarget draws its outline only while a drag is over it.
 */
#include "toolkit/drag_drop.h"

#include "toolkit/canvas.h"

namespace toolkit {

DragSource::DragSource(std::any payload, std::unique_ptr<View> child) : payload_(std::move(payload)) {
  setHitTestMode(HitTestMode::ChildrenOnly);
  if (child) addChild(std::move(child));
}

DragSource::~DragSource() = default;

void DragSource::setDragging(bool dragging) {
  if (dragging_ == dragging) return;
  dragging_ = dragging;
  setOpacity(dragging ? kDraggingOpacity : 1.0);
}

DropTarget::DropTarget(std::unique_ptr<View> child) {
  setHitTestMode(HitTestMode::ChildrenOnly);
  if (child) addChild(std::move(child));
}

void DropTarget::setOutline(Color color, double width, double radius) {
  outline_ = color;
  outlineWidth_ = width;
  outlineRadius_ = radius;
  if (over_) markNeedsPaint();
}

void DropTarget::setDragOver(bool over) {
  if (over_ == over) return;
  over_ = over;
  markNeedsPaint();
  if (onDragOver) onDragOver(over);
}

void DropTarget::onPaintForeground(Canvas& canvas) {
  if (!over_ || outlineWidth_ <= 0) return;
  // The stroke is centred on its path, so insetting by half its width keeps it inside the view:
  // width 4 in a 100 by 50 view gives a 96 by 46 rect at (2, 2).
  const double h = outlineWidth_ / 2;
  const Rect r{h, h, size().width - outlineWidth_, size().height - outlineWidth_};
  canvas.drawRoundedRect(r, Radii(outlineRadius_), Paint::stroke(outline_, outlineWidth_));
}

TooltipArea::TooltipArea(std::string tooltip, std::unique_ptr<View> child) : tooltip_(std::move(tooltip)) {
  setHitTestMode(HitTestMode::ChildrenOnly);
  if (child) addChild(std::move(child));
}

}  // namespace toolkit
