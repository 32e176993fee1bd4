/*
 * Draws and sizes the toolkit's basic views: text, decorated boxes, custom painting and images,
 * plus wrappers that turn pointer events into gestures or follow an animation. Setters store the
 * new value and mark the view for layout, paint or both. onLayout then picks a size from the
 * constraints, and onPaint draws in local coordinates from the stored state. GestureArea keeps its
 * press state between pointer events. The transitions register a listener on a controller they do
 * not own, so they hold a lifetime token and check it before they touch the controller late.
 */
#include <algorithm>
#include <cmath>

#include "toolkit/animation.h"
#include "toolkit/views.h"

namespace toolkit {

// ---- TextView.

TextView::TextView(std::u16string text, TextStyle style, ParagraphStyle para)
    : text_(std::move(text)), style_(std::move(style)), para_(para) {
  setHitTestMode(HitTestMode::ChildrenOnly);  // plain text lets input through to its parent
  rebuild();
}

std::unique_ptr<TextView> TextView::utf8(std::string_view text, TextStyle style,
                                         ParagraphStyle para) {
  return std::make_unique<TextView>(toUtf16(text), std::move(style), para);
}

void TextView::setText(std::u16string text) {
  // After setSpans, text_ holds the joined span text, so an equal string must still rebuild here
  // to drop the span styling.
  if (!rich_ && text == text_) return;
  text_ = std::move(text);
  rich_ = false;
  rebuild();
}

void TextView::setStyle(const TextStyle& style) {
  // While spans are shown the style is stored but the layout ignores it; it takes effect once
  // setText leaves rich mode.
  if (!rich_ && style == style_) return;
  style_ = style;
  rebuild();
}

void TextView::setParagraph(const ParagraphStyle& para) {
  if (para == para_) return;
  para_ = para;
  rebuild();
}

void TextView::setSpans(std::vector<TextSpan> spans) {
  spans_ = std::move(spans);
  rich_ = true;
  text_.clear();
  for (const auto& s : spans_) text_ += s.text;
  rebuild();
}

void TextView::rebuild() {
  // The new layout has not been given the wrap width from the last onLayout, so a layout pass must
  // follow. Paint is marked too, since new text may have the same size.
  layout_ = rich_ ? TextLayout(spans_, para_) : TextLayout(text_, style_, para_);
  markNeedsLayout();
  markNeedsPaint();
}

Size TextView::onLayout(const Constraints& c) {
  double wrap = std::min(para_.maxWidth, c.maxWidth);
  layout_.setMaxWidth(wrap);
  // Sizes round up to whole pixels. The small subtraction absorbs rounding noise: 40.0000001 gives
  // 40, while 40.2 gives 41.
  double w = std::ceil(layout_.width() - 1e-6);
  // Centred and right-aligned lines are placed within the wrap width, so take all of it.
  if (para_.align != TextAlign::Left && wrap < kInfinity) w = wrap;
  return {w, std::ceil(layout_.height() - 1e-6)};
}

void TextView::onPaint(Canvas& canvas) { canvas.drawText(layout_, {0, 0}); }

// ---- BoxView.

BoxView::BoxView(Decoration d, std::unique_ptr<View> child, Insets padding)
    : deco_(std::move(d)), padding_(padding) {
  if (child) addChild(std::move(child));
}

void BoxView::setDecoration(const Decoration& d) {
  if (d == deco_) return;
  // paintBounds() depends on the shadows, so the painted area may differ before and after the
  // swap. The view is marked once with the old decoration in place and once with the new.
  markNeedsPaint();
  deco_ = d;
  markNeedsPaint();
}

void BoxView::setColor(Color c) {
  if (c == deco_.color) return;
  deco_.color = c;
  markNeedsPaint();
}

void BoxView::setPadding(Insets p) {
  if (p == padding_) return;
  padding_ = p;
  markNeedsLayout();
}

void BoxView::setFixedSize(std::optional<double> width, std::optional<double> height) {
  width_ = width;
  height_ = height;
  markNeedsLayout();
}

void BoxView::setClipToRadius(bool clip) {
  clipRadius_ = clip;
  markNeedsPaint();
}

// Covers the box and the reach of its shadows, which paint outside it. Blur 10 with spread 2 grows
// the box by 2 + 16 + 1 = 19 on every side before the offset is applied.
Rect BoxView::paintBounds() const {
  Rect r = bounds();
  for (const BoxShadow& s : deco_.shadows)
    r = r.united(bounds().inflated(s.spread + s.blur * 1.6 + 1).translated(s.offset));
  return r;
}

Size BoxView::onLayout(const Constraints& c) {
  // Fixed sizes narrow the parent's constraints first, then the padding is taken off for the child
  // and added back to its size. A child 100 wide with 8 of padding left and right asks for 116.
  Constraints outer = c;
  if (width_) outer = outer.tightenedWidth(*width_);
  if (height_) outer = outer.tightenedHeight(*height_);
  // An empty box is as small as allowed: its fixed size, or what a tight parent gives.
  if (childCount() == 0) return outer.smallest();
  Size cs = childAt(0)->layout(outer.deflated(padding_));
  childAt(0)->setPosition({padding_.left, padding_.top});
  return outer.constrain({cs.width + padding_.horizontal(), cs.height + padding_.vertical()});
}

void BoxView::onPaint(Canvas& canvas) {
  Rect r = bounds();
  // Painting order is back to front: shadows, flat colour, gradient, border. A translucent
  // gradient therefore shows the colour beneath it.
  for (const BoxShadow& s : deco_.shadows)
    canvas.drawShadow(r, deco_.radius, s.color, s.blur, s.offset, s.spread);
  if (!deco_.color.isTransparent()) canvas.drawRoundedRect(r, deco_.radius, Paint::fill(deco_.color));
  if (deco_.gradient) {
    Paint p;
    p.gradient = deco_.gradient;
    canvas.drawRoundedRect(r, deco_.radius, p);
  }
  if (deco_.borderWidth > 0 && !deco_.borderColor.isTransparent()) {
    // The border lies inside the box.
    double h = deco_.borderWidth / 2;
    // The stroke is centred on its path, so the path and its radii move in by half the border.
    // Width 2 and radius 8 give an inset of 1 and radius 7, which puts the outer edge back at
    // radius 8.
    Radii in(std::max(0.0, deco_.radius.topLeft - h), std::max(0.0, deco_.radius.topRight - h),
             std::max(0.0, deco_.radius.bottomRight - h), std::max(0.0, deco_.radius.bottomLeft - h));
    canvas.drawRoundedRect(r.inflated(-h), in, Paint::stroke(deco_.borderColor, deco_.borderWidth));
  }
}

void BoxView::paintChildren(Canvas& canvas) {
  // The clip wraps the children alone. Clipping in onPaint as well would cut off the shadows,
  // which lie outside the box.
  if (clipRadius_ && !deco_.radius.isZero()) {
    canvas.save();
    canvas.clipRoundedRect(bounds(), deco_.radius);
    View::paintChildren(canvas);
    canvas.restore();
  } else {
    View::paintChildren(canvas);
  }
}

// ---- CustomPaintView.

CustomPaintView::CustomPaintView(Painter painter, std::optional<Size> preferred)
    : painter_(std::move(painter)), preferred_(preferred) {}

void CustomPaintView::setPainter(Painter p) {
  painter_ = std::move(p);
  markNeedsPaint();
}

void CustomPaintView::setPreferredSize(std::optional<Size> s) {
  preferred_ = s;
  markNeedsLayout();
}

Size CustomPaintView::onLayout(const Constraints& c) {
  Size s = preferred_ ? *preferred_ : c.biggest();
  // With no preferred size the view fills the space offered. An unbounded axis falls back to its
  // minimum, or the size would be infinite.
  if (!preferred_) {
    if (!c.hasBoundedWidth()) s.width = c.minWidth;
    if (!c.hasBoundedHeight()) s.height = c.minHeight;
  }
  View::onLayout(c.loosened());  // children, if any, sit at the origin
  return c.constrain(s);
}

void CustomPaintView::onPaint(Canvas& canvas) {
  if (painter_) painter_(canvas, size());
}

// ---- ImageView.

ImageView::ImageView(Image image, ImageFit fit) : image_(std::move(image)), fit_(fit) {}

void ImageView::setImage(Image image) {
  image_ = std::move(image);
  // Layout depends on the pixel size and paint on the content, so both are marked; an image of
  // equal size still has to be redrawn.
  markNeedsLayout();
  markNeedsPaint();
}

void ImageView::setFit(ImageFit fit) {
  fit_ = fit;
  // onLayout does not read fit_, so a repaint is enough.
  markNeedsPaint();
}

Size ImageView::onLayout(const Constraints& c) {
  Size natural{double(image_.width()), double(image_.height())};
  // Returning early for an empty image also keeps the divisions below away from zero.
  if (natural.isEmpty()) return c.smallest();
  if (c.isTight()) return c.smallest();
  // Keep the aspect ratio while fitting the bounds.
  double k = std::min({1.0, c.maxWidth / natural.width, c.maxHeight / natural.height});
  // The factor stops at 1, so it shrinks but does not enlarge. A 400x200 image within 100x100 gets
  // min(1, 0.25, 0.5) = 0.25 and becomes 100x50; constrain() then applies the minimums.
  return c.constrain({natural.width * k, natural.height * k});
}

void ImageView::onPaint(Canvas& canvas) {
  if (image_.isNull()) return;
  double iw = image_.width(), ih = image_.height();
  Rect box = bounds(), dst = box;
  switch (fit_) {
    case ImageFit::Fill: break;
    case ImageFit::Contain:
    case ImageFit::Cover: {
      // Contain takes the smaller ratio and Cover the larger. A 200x100 image in a 100x100 box
      // becomes 100x50 with Contain and stays 200x100 with Cover.
      double k = fit_ == ImageFit::Contain ? std::min(box.width / iw, box.height / ih)
                                           : std::max(box.width / iw, box.height / ih);
      dst = {0, 0, iw * k, ih * k};
      dst = dst.translated(Alignment::center().place(box.size(), dst.size()));
      break;
    }
    case ImageFit::None:
      dst = Rect{0, 0, iw, ih}.translated(Alignment::center().place(box.size(), {iw, ih}));
      break;
  }
  // Cover, and None with a large image, give a target that reaches past the box; the clip cuts it
  // there.
  canvas.save();
  canvas.clipRect(box);
  canvas.drawImage(image_, dst, ImageQuality::High);
  canvas.restore();
}

// ---- GestureArea.

namespace {
constexpr double kTouchSlop = 6;  // pixels a press may wander and still count as a tap
}

GestureArea::GestureArea(std::unique_ptr<View> child) {
  if (child) addChild(std::move(child));
}

bool GestureArea::onPointer(const PointerEvent& e) {
  // The raw handler goes first. When it returns true the event ends here and the press state stays
  // as it was.
  if (onRawPointer && onRawPointer(e)) return true;
  switch (e.phase) {
    case PointerPhase::Down: {
      bool wanted = onTap || onDoubleTap || onSecondaryTap || onDragStart || onDragUpdate;
      if (!wanted) return false;
      pressed_ = true;
      dragging_ = false;
      // Pointers other than a mouse count as button 1, so touch leads to onTap and not to
      // onSecondaryTap.
      pressButton_ = e.kind == PointerKind::Mouse ? e.button : 1;
      pressAt_ = last_ = e.position;
      // A double tap fires on the second press, not on its release. Clearing pressed_ makes the Up
      // that follows return false, so onTap does not fire for it.
      if (e.clickCount == 2 && onDoubleTap && pressButton_ == 1) {
        pressed_ = false;
        onDoubleTap(e.position);
      }
      return true;
    }
    case PointerPhase::Move:
      if (!pressed_) return false;
      // The straight distance from the press point counts: an offset of (3, 4) is 5 and still a
      // tap, (5, 4) is about 6.4 and starts a drag. Without a start or update callback no drag
      // begins, and a release inside stays a tap.
      if (!dragging_ && (e.position - pressAt_).length() > kTouchSlop &&
          (onDragStart || onDragUpdate)) {
        dragging_ = true;
        if (onDragStart) onDragStart(pressAt_);
      }
      // The second argument is the step since the previous event. last_ also advances before the
      // drag starts, so the travel up to the slop is not part of the first delta.
      if (dragging_ && onDragUpdate) onDragUpdate(e.position, e.position - last_);
      last_ = e.position;
      return true;
    case PointerPhase::Up:
      if (!pressed_) return false;
      // The flags are cleared before the callbacks run, so code called from them finds no press in
      // progress.
      pressed_ = false;
      if (dragging_) {
        dragging_ = false;
        if (onDragEnd) onDragEnd(e.position);
      } else if (bounds().contains(e.position)) {
        if (pressButton_ == 3 && onSecondaryTap) onSecondaryTap(e.position);
        else if (pressButton_ == 1 && onTap) onTap(e.position);
      }
      return true;
    case PointerPhase::Cancel:
      // A cancelled drag still gets its onDragEnd, at the last position seen, so start and end
      // stay paired. A cancelled press gives no tap.
      if (dragging_ && onDragEnd) onDragEnd(last_);
      pressed_ = dragging_ = false;
      return true;
    default:
      return false;
  }
}

void GestureArea::onHoverChanged(bool inside) {
  hovered_ = inside;
  if (onHover) onHover(inside);
}

bool GestureArea::onKey(const KeyEvent& e) { return onKeyEvent && onKeyEvent(e); }

// ---- Transitions.

FadeTransition::FadeTransition(AnimationController& animation, std::unique_ptr<View> child)
    : animation_(animation), alive_(animation.lifetime()) {
  setHitTestMode(HitTestMode::ChildrenOnly);
  if (child) addChild(std::move(child));
  // The current value is applied at once, because the listener acts only when the controller
  // notifies it.
  setOpacity(animation_.value());
  listener_ = animation_.addListener([this] { setOpacity(animation_.value()); });
}

FadeTransition::~FadeTransition() {
  // The controller may be destroyed first, leaving animation_ dangling; the expired token shows
  // that. Otherwise the listener must go, since it captures this.
  if (!alive_.expired()) animation_.removeListener(listener_);
}

SlideTransition::SlideTransition(AnimationController& animation, Point from,
                                 std::unique_ptr<View> child)
    : animation_(animation), alive_(animation.lifetime()), from_(from) {
  setHitTestMode(HitTestMode::ChildrenOnly);
  if (child) addChild(std::move(child));
  listener_ = animation_.addListener([this] { update(); });
  update();
}

SlideTransition::~SlideTransition() {
  if (!alive_.expired()) animation_.removeListener(listener_);
}

Size SlideTransition::onLayout(const Constraints& c) {
  Size s = layoutAsProxy(c);
  update();  // the offset is a share of the size, known only now
  return s;
}

void SlideTransition::update() {
  // Layout can call this after the controller is gone, so the token is checked before value() is
  // read.
  if (alive_.expired()) return;
  double k = 1 - animation_.value();
  // from_ is in multiples of the view's own size. With from_.x = 1, a width of 200 and a value of
  // 0.25, the shift is 1 * 200 * 0.75 = 150; at value 1 the view sits in place.
  setTransform(Matrix4::translation(from_.x * size().width * k, from_.y * size().height * k));
}

}  // namespace toolkit
