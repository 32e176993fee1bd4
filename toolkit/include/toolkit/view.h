// Retained view tree: layout with constraints, paint, hit test, input and focus.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "toolkit/events.h"
#include "toolkit/geometry.h"

namespace toolkit {

class Canvas;
class Host;
class View;

// Box constraints handed from parent to child during layout.
struct Constraints {
  double minWidth = 0, maxWidth = kInfinity;
  double minHeight = 0, maxHeight = kInfinity;

  static Constraints tight(Size s) { return {s.width, s.width, s.height, s.height}; }
  static Constraints loose(Size s) { return {0, s.width, 0, s.height}; }
  static Constraints unbounded() { return {}; }

  Constraints loosened() const { return {0, maxWidth, 0, maxHeight}; }
  Constraints deflated(const Insets& i) const;
  Constraints tightenedWidth(double w) const;
  Constraints tightenedHeight(double h) const;
  Size constrain(Size s) const;
  Size biggest() const { return constrain({kInfinity, kInfinity}); }
  Size smallest() const { return {minWidth, minHeight}; }
  bool hasBoundedWidth() const { return maxWidth < kInfinity; }
  bool hasBoundedHeight() const { return maxHeight < kInfinity; }
  bool isTight() const { return minWidth >= maxWidth && minHeight >= maxHeight; }
  friend bool operator==(const Constraints&, const Constraints&) = default;
};

// How a view takes part in hit testing.
enum class HitTestMode {
  Self,          // children first, then the view's own box
  ChildrenOnly,  // only its children can be hit (layout containers, overlays)
  None,          // neither it nor its subtree (decoration, pass-through)
};

// Receives the tree's paint and layout requests; the host is the owner of the root.
class TreeOwner {
 public:
  virtual ~TreeOwner() = default;
  virtual void viewNeedsPaint(const Rect& rootArea) = 0;
  virtual void viewNeedsLayout() = 0;
  virtual void viewDetached(View* view) = 0;
};

class View {
 public:
  View();
  virtual ~View();
  View(const View&) = delete;
  View& operator=(const View&) = delete;

  // ---- Tree. Children are owned; adding returns the raw pointer for later use.
  View* parent() const { return parent_; }
  View* addChild(std::unique_ptr<View> child);
  View* insertChild(size_t index, std::unique_ptr<View> child);
  // Like insertChild, but only what the child covers is painted anew (its first layout gives it
  // a size, which marks its area), not all of this view: for a parent whose own paint and other
  // children stay as they were, such as one bar of a window-sized overlay built again.
  View* insertChildOnly(size_t index, std::unique_ptr<View> child);
  template <class T>
  T* add(std::unique_ptr<T> child) {
    T* raw = child.get();
    addChild(std::move(child));
    return raw;
  }
  std::unique_ptr<View> removeChild(View* child);
  void clearChildren();
  size_t childCount() const { return children_.size(); }
  View* childAt(size_t i) const { return children_[i].get(); }
  const std::vector<std::unique_ptr<View>>& children() const { return children_; }
  bool isAncestorOf(const View* v) const;
  View* root();
  TreeOwner* owner() const;
  // Only the root uses this: the host attaches itself here.
  void setOwner(TreeOwner* owner) { owner_ = owner; }

  // ---- Layout. One pass: a parent lays out each child, then places it with setPosition().
  Size layout(const Constraints& c);
  void markNeedsLayout();
  bool needsLayout() const { return needsLayout_; }
  const Constraints& lastConstraints() const { return constraints_; }
  Size size() const { return size_; }
  Rect bounds() const { return Rect::fromSize(size_); }
  Point position() const { return position_; }
  void setPosition(Point p);
  // Share of the free space in a Row or Column; 0 = sized by content.
  int flex() const { return flex_; }
  // tight: the child must fill its share (Expanded); loose: it may be smaller (Flexible).
  bool flexTight() const { return flexTight_; }
  void setFlex(int factor, bool tight = true);

  // ---- Appearance.
  // Applied about the view's top-left after moving to position().
  void setTransform(const Matrix4& m);
  const Matrix4& transform() const { return transform_; }
  void setOpacity(double opacity);
  double opacity() const { return opacity_; }
  void setVisible(bool visible);
  bool visible() const { return visible_; }
  void setClipsChildren(bool clip);
  bool clipsChildren() const { return clip_; }
  void markNeedsPaint();
  void markNeedsPaint(const Rect& localArea);
  // Distance from the top to the view's alphabetic baseline, for views set inside text (a
  // formula's baseline sits above its bottom); none = the bottom edge.
  virtual std::optional<double> baseline() const { return std::nullopt; }
  // Area painted, in local coordinates; views drawing outside their box (shadows) widen it.
  virtual Rect paintBounds() const { return bounds(); }

  // ---- Coordinates.
  Matrix4 parentFromLocal() const;
  Matrix4 rootFromLocal() const;
  Point toRoot(Point local) const { return rootFromLocal().map(local); }
  Point fromRoot(Point rootPoint) const;
  Rect rectToRoot(const Rect& local) const { return rootFromLocal().mapRect(local); }

  // Draws this view and its subtree; the canvas is in the parent's coordinates.
  void paint(Canvas& canvas);

  // Deepest view under a point given in this view's coordinates, topmost child first.
  View* hitTest(Point local);
  void setHitTestMode(HitTestMode mode) { hitMode_ = mode; }
  HitTestMode hitTestMode() const { return hitMode_; }

  // ---- Input.
  void setCursor(Cursor c);
  Cursor cursor() const { return cursor_; }
  void setFocusable(bool focusable) { focusable_ = focusable; }
  bool focusable() const { return focusable_ && visible_; }
  // Tab traversal stays inside the nearest focus scope (a dialog, a popup).
  void setFocusScope(bool scope) { focusScope_ = scope; }
  bool isFocusScope() const { return focusScope_; }
  bool hasFocus() const;
  void requestFocus();
  void releaseFocus();

 protected:
  // Default: children stacked at the origin with loosened constraints; size covers them.
  virtual Size onLayout(const Constraints& c);
  // For wrappers: the first child gets the same constraints and sets the size.
  Size layoutAsProxy(const Constraints& c);
  virtual void onPaint(Canvas&) {}
  virtual void paintChildren(Canvas& canvas);
  virtual void onPaintForeground(Canvas&) {}
  virtual bool hitSelf(Point local) const { return bounds().contains(local); }

  // Event hooks return true when handled; unhandled events bubble to the parent.
  // Positions arrive in this view's coordinates. A view that handles a Down gets every
  // later event of that pointer until Up or Cancel.
  virtual bool onPointer(const PointerEvent&) { return false; }
  virtual void onHoverChanged(bool /*inside*/) {}
  virtual bool onScroll(const ScrollEvent&) { return false; }
  virtual bool onGesture(const GestureEvent&) { return false; }
  virtual bool onKey(const KeyEvent&) { return false; }
  virtual bool onTextInput(const TextInputEvent&) { return false; }
  virtual bool acceptsTextInput() const { return false; }
  // Caret in local coordinates, for placing the input method's window.
  virtual Rect textInputCaretRect() const { return {}; }
  virtual void onFocusChanged(bool /*focused*/) {}
  virtual void onChildRemoved(View*) {}

 private:
  friend class Host;
  friend class EventRouter;
  void detachFrom(TreeOwner* owner);

  View* parent_ = nullptr;
  TreeOwner* owner_ = nullptr;
  std::vector<std::unique_ptr<View>> children_;
  Constraints constraints_;
  Size size_;
  Point position_;
  Matrix4 transform_;
  double opacity_ = 1;
  int flex_ = 0;
  bool flexTight_ = true;
  bool needsLayout_ = true;
  bool visible_ = true;
  bool clip_ = false;
  bool hasTransform_ = false;
  bool focusable_ = false;
  bool focusScope_ = false;
  HitTestMode hitMode_ = HitTestMode::Self;
  Cursor cursor_ = Cursor::Inherit;
};

}  // namespace toolkit
