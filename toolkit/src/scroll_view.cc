/*
 * Shows one content view through a clipped viewport and scrolls it along a single axis. Layout
 * measures the content without a limit on that axis, then places it at the negated offset. Wheel,
 * touch and ensureVisible() requests end in scrollTo(), which clamps the offset, moves the
 * content, asks for a repaint and notifies the listener. The foreground pass draws a position bar
 * from the same offset and sizes.
 */
#include <algorithm>
#include <cmath>

#include "toolkit/views.h"

namespace toolkit {

ScrollView::ScrollView(std::unique_ptr<View> content, Axis axis) : axis_(axis) {
  setClipsChildren(true);
  if (content) addChild(std::move(content));
}

Size ScrollView::onLayout(const Constraints& c) {
  Size s = c.biggest();
  if (!c.hasBoundedWidth()) s.width = c.minWidth;
  if (!c.hasBoundedHeight()) s.height = c.minHeight;
  if (View* v = content()) {
    // The content is unbounded along the scroll axis and fills the other one.
    Constraints inner = axis_ == Axis::Vertical
                            ? Constraints{s.width, s.width, 0, kInfinity}
                            : Constraints{0, kInfinity, s.height, s.height};
    Size cs = v->layout(inner);
    // With no bound on the scroll axis there is no viewport size to fill, so the view takes the
    // content's size, within the constraints.
    if (!c.hasBoundedHeight() && axis_ == Axis::Vertical) s.height = c.constrain(cs).height;
    if (!c.hasBoundedWidth() && axis_ == Axis::Horizontal) s.width = c.constrain(cs).width;
  }
  s = c.constrain(s);
  // Content may have shrunk: keep the offset valid.
  Size viewport = s;
  Point max{0, 0};
  if (View* v = content())
    max = {std::max(0.0, v->size().width - viewport.width), std::max(0.0, v->size().height - viewport.height)};
  offset_ = {std::clamp(offset_.x, 0.0, max.x), std::clamp(offset_.y, 0.0, max.y)};
  if (View* v = content()) v->setPosition({-offset_.x, -offset_.y});
  return s;
}

Point ScrollView::maxOffset() const {
  View* v = content();
  if (!v) return {};
  return {std::max(0.0, v->size().width - size().width),
          std::max(0.0, v->size().height - size().height)};
}

// The offset on the other axis is forced to 0. An unchanged offset returns early, with neither
// repaint nor callback; the callback runs last, when offset and content position already agree.
void ScrollView::scrollTo(Point offset) {
  Point max = maxOffset();
  Point o{axis_ == Axis::Horizontal ? std::clamp(offset.x, 0.0, max.x) : 0,
          axis_ == Axis::Vertical ? std::clamp(offset.y, 0.0, max.y) : 0};
  if (o == offset_) return;
  offset_ = o;
  if (View* v = content()) v->setPosition({-o.x, -o.y});
  markNeedsPaint();
  if (onScrolled_) onScrolled_(o);
}

// Moves by the least amount that shows r, given in content coordinates. With a viewport 100 high
// at offset 0, a rect from 120 to 150 gives offset 50.
void ScrollView::ensureVisible(const Rect& r) {
  Point o = offset_;
  if (axis_ == Axis::Vertical) {
    if (r.top() < o.y) o.y = r.top();
    else if (r.bottom() > o.y + size().height) o.y = r.bottom() - size().height;
  } else {
    if (r.left() < o.x) o.x = r.left();
    else if (r.right() > o.x + size().width) o.x = r.right() - size().width;
  }
  scrollTo(o);
}

bool ScrollView::onScroll(const ScrollEvent& e) {
  double d = axis_ == Axis::Vertical ? e.deltaY : e.deltaX;
  // Shift turns a vertical wheel into a horizontal scroll.
  if (axis_ == Axis::Horizontal && d == 0 && !e.smooth && (e.modifiers & kShift)) d = e.deltaY;
  if (d == 0) return false;
  double page = axis_ == Axis::Vertical ? size().height : size().width;
  // Smooth deltas scale with the viewport as the desktop's own scrolled views do.
  double px = e.smooth ? d * std::pow(std::max(1.0, page), 2.0 / 3.0) : d * step_;
  Point before = offset_;
  scrollBy(axis_ == Axis::Vertical ? Point{0, px} : Point{px, 0});
  // At an end the event goes on to an outer scroll view.
  return offset_ != before;
}

bool ScrollView::onPointer(const PointerEvent& e) {
  // Touch drags scroll; mouse and stylus input belongs to the content.
  if (e.kind != PointerKind::Touch) return false;
  switch (e.phase) {
    case PointerPhase::Down:
      dragFrom_ = e.position;
      return true;
    case PointerPhase::Move:
      if (!dragFrom_) return false;
      // Previous minus current makes the content follow the finger: moving from y 300 to 280 adds
      // 20 to the offset. The start point is then renewed, so each move adds just its own
      // distance.
      scrollBy(*dragFrom_ - e.position);
      dragFrom_ = e.position;
      return true;
    case PointerPhase::Up:
    case PointerPhase::Cancel:
      dragFrom_.reset();
      return true;
    default:
      return false;
  }
}

void ScrollView::onPaintForeground(Canvas& canvas) {
  // A thin position indicator while the content overflows.
  View* v = content();
  if (!v) return;
  bool vertical = axis_ == Axis::Vertical;
  double view = vertical ? size().height : size().width;
  double total = vertical ? v->size().height : v->size().width;
  if (total <= view + 0.5 || view <= 0) return;
  // The bar's share of the view equals the view's share of the content, but at least 24. For a
  // view of 200 and content of 800 the length is 50; at the largest offset, 600, pos is 150 and
  // the bar's slot ends exactly at 200.
  double len = std::max(24.0, view * view / total);
  double pos = (view - len) * ((vertical ? offset_.y : offset_.x) / (total - view));
  Rect bar = vertical ? Rect{size().width - 6, pos + 2, 4, len - 4}
                      : Rect{pos + 2, size().height - 6, len - 4, 4};
  canvas.drawRoundedRect(bar, 2, Paint::fill(Color(0x66000000)));
}

}  // namespace toolkit
