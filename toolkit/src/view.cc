/*
 * Runs a tree of views: ownership, layout, repaint marking, painting and hit testing. A parent
 * owns its children, hands them constraints through layout, gets sizes back and then sets their
 * positions. Changes climb parent links to the root, whose TreeOwner is told that a layout or an
 * area of paint is needed; without an owner, paint marks are dropped. Children paint first to last
 * and are hit-tested last to first, so the view drawn on top is asked first.
 */
#include "toolkit/view.h"

#include <algorithm>
#include <cassert>

#include "detail/cairo_canvas.h"
#include "toolkit/canvas.h"

namespace toolkit {

// Insets larger than the space give zero, not a negative size, and the maximum never falls below
// the minimum: 10 to 50 less 20 becomes 0 to 30.
Constraints Constraints::deflated(const Insets& i) const {
  double h = i.horizontal(), v = i.vertical();
  Constraints r;
  r.minWidth = std::max(0.0, minWidth - h);
  r.maxWidth = std::max(r.minWidth, maxWidth - h);
  r.minHeight = std::max(0.0, minHeight - v);
  r.maxHeight = std::max(r.minHeight, maxHeight - v);
  return r;
}

Constraints Constraints::tightenedWidth(double w) const {
  Constraints r = *this;
  r.minWidth = r.maxWidth = std::clamp(w, minWidth, maxWidth);
  return r;
}

Constraints Constraints::tightenedHeight(double h) const {
  Constraints r = *this;
  r.minHeight = r.maxHeight = std::clamp(h, minHeight, maxHeight);
  return r;
}

Size Constraints::constrain(Size s) const {
  // Where the maximum is below the minimum, the minimum wins; clamp needs ordered bounds.
  return {std::clamp(s.width, minWidth, std::max(minWidth, maxWidth)),
          std::clamp(s.height, minHeight, std::max(minHeight, maxHeight))};
}

View::View() = default;

View::~View() {
  // The owner hears of the whole subtree top-down while every parent is still whole.
  if (TreeOwner* o = owner()) detachFrom(o);
  // Cut loose before being destroyed, so a child's destructor cannot climb into this dying view
  // and report itself to the owner a second time.
  for (auto& c : children_) c->parent_ = nullptr;
  children_.clear();
}

View* View::addChild(std::unique_ptr<View> child) {
  return insertChild(children_.size(), std::move(child));
}

// Takes ownership of a child that has no parent. An index past the end appends. The returned
// pointer is good for as long as the child lives.
View* View::insertChild(size_t index, std::unique_ptr<View> child) {
  assert(child && !child->parent_);
  child->parent_ = this;
  View* raw = child.get();
  children_.insert(children_.begin() + std::min(index, children_.size()), std::move(child));
  markNeedsLayout();
  markNeedsPaint();
  return raw;
}

// Skips the repaint of the whole parent. That holds because the child must have no size yet: its
// first layout marks the area it comes to cover.
View* View::insertChildOnly(size_t index, std::unique_ptr<View> child) {
  assert(child && !child->parent_ && child->size_ == Size{});
  child->parent_ = this;
  View* raw = child.get();
  children_.insert(children_.begin() + std::min(index, children_.size()), std::move(child));
  markNeedsLayout();
  return raw;
}

std::unique_ptr<View> View::removeChild(View* child) {
  auto it = std::find_if(children_.begin(), children_.end(),
                         [&](const auto& c) { return c.get() == child; });
  if (it == children_.end()) return nullptr;
  // The paint mark and the detach both find the owner through the parent link, so they come before
  // it is cut.
  child->markNeedsPaint();
  if (TreeOwner* o = owner()) child->detachFrom(o);
  std::unique_ptr<View> out = std::move(*it);
  children_.erase(it);
  out->parent_ = nullptr;
  // The child is still alive here, held by out, though no longer in the list.
  onChildRemoved(child);
  markNeedsLayout();
  return out;
}

void View::clearChildren() {
  while (!children_.empty()) removeChild(children_.back().get());
}

void View::detachFrom(TreeOwner* owner) {
  owner->viewDetached(this);
  for (auto& c : children_) c->detachFrom(owner);
}

// A view counts as its own ancestor.
bool View::isAncestorOf(const View* v) const {
  for (; v; v = v->parent_)
    if (v == this) return true;
  return false;
}

View* View::root() {
  View* v = this;
  while (v->parent_) v = v->parent_;
  return v;
}

TreeOwner* View::owner() const {
  const View* v = this;
  while (v->parent_) v = v->parent_;
  return v->owner_;
}

Size View::layout(const Constraints& c) {
  // A clean view under the same constraints keeps its size and its subtree is not visited.
  if (!needsLayout_ && c == constraints_) return size_;
  constraints_ = c;
  Size s = c.constrain(onLayout(c));
  // Cleared after onLayout, so marks raised during it, for instance by adding a child, do not
  // leave the view dirty.
  needsLayout_ = false;
  if (s != size_) {
    // Old and new areas both change on screen.
    markNeedsPaint();
    size_ = s;
    markNeedsPaint();
  }
  return size_;
}

// By default children overlap at the origin, and the view takes the largest width and height among
// them.
Size View::onLayout(const Constraints& c) {
  Size s = c.smallest();
  for (auto& child : children_) {
    Size cs = child->layout(c.loosened());
    child->setPosition({});
    s.width = std::max(s.width, cs.width);
    s.height = std::max(s.height, cs.height);
  }
  return s;
}

// The first child alone sets the size; the others are laid over it and may not exceed it.
Size View::layoutAsProxy(const Constraints& c) {
  if (children_.empty()) return c.smallest();
  Size s = children_[0]->layout(c);
  children_[0]->setPosition({});
  for (size_t i = 1; i < children_.size(); ++i) {
    children_[i]->layout(Constraints::loose(s));
    children_[i]->setPosition({});
  }
  return s;
}

void View::markNeedsLayout() {
  View* v = this;
  // Stops at the first marked view, whose ancestors are taken to be marked already.
  while (v && !v->needsLayout_) {
    v->needsLayout_ = true;
    v = v->parent_;
  }
  // Also when already marked: a new tree must still get its first frame.
  if (TreeOwner* o = owner()) o->viewNeedsLayout();
}

void View::setPosition(Point p) {
  if (p == position_) return;
  // Marked before and after the move, so both the old and the new area are repainted.
  markNeedsPaint();
  position_ = p;
  markNeedsPaint();
}

void View::setFlex(int factor, bool tight) {
  flex_ = std::max(0, factor);
  flexTight_ = tight;
  // Flex is the parent's business: it changes how the parent shares out space.
  if (parent_) parent_->markNeedsLayout();
}

void View::setTransform(const Matrix4& m) {
  if (m == transform_) return;
  markNeedsPaint();
  transform_ = m;
  // Kept as a flag so that painting and hit testing can skip the matrix work for an identity.
  hasTransform_ = !m.isIdentity();
  markNeedsPaint();
}

void View::setOpacity(double opacity) {
  opacity = std::clamp(opacity, 0.0, 1.0);
  if (opacity == opacity_) return;
  opacity_ = opacity;
  markNeedsPaint();
}

void View::setVisible(bool visible) {
  if (visible == visible_) return;
  // An invisible view's marks are ignored, so this call does the work when hiding and the one
  // below when showing.
  markNeedsPaint();
  visible_ = visible;
  markNeedsPaint();
}

void View::setClipsChildren(bool clip) {
  if (clip == clip_) return;
  clip_ = clip;
  markNeedsPaint();
}

void View::markNeedsPaint() { markNeedsPaint(paintBounds()); }

void View::markNeedsPaint(const Rect& localArea) {
  TreeOwner* o = owner();
  if (!o) return;
  // Invisible ancestors hide the change.
  for (const View* v = this; v; v = v->parent_)
    if (!v->visible_) return;
  // Overflowing content (children without clip) is covered by each child marking itself.
  o->viewNeedsPaint(rectToRoot(localArea));
}

Matrix4 View::parentFromLocal() const {
  // The transform applies first, in the view's own coordinates, and the position after it.
  Matrix4 m = Matrix4::translation(position_.x, position_.y);
  if (hasTransform_) m = m * transform_;
  return m;
}

Matrix4 View::rootFromLocal() const {
  Matrix4 m = parentFromLocal();
  for (const View* v = parent_; v; v = v->parent_) m = v->parentFromLocal() * m;
  return m;
}

Point View::fromRoot(Point rootPoint) const {
  auto inv = rootFromLocal().inverted();
  // A transform that flattens the view, such as a zero scale, has no inverse; an infinite point
  // lies inside no finite box.
  if (!inv) return {kInfinity, kInfinity};
  return inv->map(rootPoint);
}

void View::paint(Canvas& canvas) {
  if (!visible_ || opacity_ <= 0) return;
  cairo_t* cr = detail::cairoOf(canvas);
  // Most views only move: keep the matrix by value instead of a full save/restore.
  const bool plain = !hasTransform_ && !clip_ && opacity_ >= 1;
  cairo_matrix_t saved;
  if (plain) {
    cairo_get_matrix(cr, &saved);
    cairo_translate(cr, position_.x, position_.y);
  } else {
    canvas.save();
    canvas.translate(position_.x, position_.y);
    if (hasTransform_) canvas.transform(transform_);
    // Nothing of a clipped subtree can show outside its box.
    if (clip_ && canvas.quickReject(bounds())) {
      canvas.restore();
      return;
    }
    if (opacity_ < 1) canvas.saveLayer(opacity_);
  }
  const int depth = canvas.saveCount();
  // Tests this view's own painting only; children may overflow it and are still visited.
  bool drawSelf = !canvas.quickReject(paintBounds());
  if (drawSelf) onPaint(canvas);
  // Comes after onPaint, so the view's own background may spill over its box while its children
  // and foreground may not. A clipping view never takes the plain path, so the final restore
  // undoes the clip.
  if (clip_) canvas.clipRect(bounds());
  paintChildren(canvas);
  if (drawSelf) onPaintForeground(canvas);
  // A painter that forgot a restore must not leak into its siblings.
  while (canvas.saveCount() > depth) canvas.restore();
  if (plain) {
    cairo_set_matrix(cr, &saved);
  } else {
    // The opacity layer was opened after the save, so it closes first.
    if (opacity_ < 1) canvas.restore();
    canvas.restore();
  }
}

void View::paintChildren(Canvas& canvas) {
  for (auto& c : children_) c->paint(canvas);
}

View* View::hitTest(Point local) {
  // None takes the whole subtree out of hit testing.
  if (!visible_ || hitMode_ == HitTestMode::None) return nullptr;
  if (clip_ && !bounds().contains(local)) return nullptr;
  for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
    View* c = it->get();
    if (!c->visible_) continue;
    Point p = local - c->position_;
    if (c->hasTransform_) {
      auto inv = c->transform_.inverted();
      // A child flattened by its transform cannot be hit.
      if (!inv) continue;
      p = inv->map(p);
    }
    if (View* hit = c->hitTest(p)) return hit;
  }
  // Reached when no child took the point. Outside Self mode the point falls through to whatever
  // lies behind.
  if (hitMode_ == HitTestMode::Self && hitSelf(local)) return this;
  return nullptr;
}

void View::setCursor(Cursor c) { cursor_ = c; }

}  // namespace toolkit
