// The views the app is built from: layout containers, text, boxes, custom painting, input areas.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/canvas.h"
#include "toolkit/text.h"
#include "toolkit/view.h"

namespace toolkit {

class AnimationController;

// Position inside a box: (-1, -1) top-left, (0, 0) centre, (1, 1) bottom-right.
struct Alignment {
  double x = 0, y = 0;
  static constexpr Alignment topLeft() { return {-1, -1}; }
  static constexpr Alignment topCenter() { return {0, -1}; }
  static constexpr Alignment topRight() { return {1, -1}; }
  static constexpr Alignment centerLeft() { return {-1, 0}; }
  static constexpr Alignment center() { return {0, 0}; }
  static constexpr Alignment centerRight() { return {1, 0}; }
  static constexpr Alignment bottomLeft() { return {-1, 1}; }
  static constexpr Alignment bottomCenter() { return {0, 1}; }
  static constexpr Alignment bottomRight() { return {1, 1}; }
  // Offset of a child of size inner inside outer.
  Point place(Size outer, Size inner) const {
    return {(outer.width - inner.width) * (x + 1) / 2, (outer.height - inner.height) * (y + 1) / 2};
  }
  friend bool operator==(Alignment, Alignment) = default;
};

// Gives a child its share of a Row or Column's free space and returns it.
template <class T>
std::unique_ptr<T> expanded(std::unique_ptr<T> child, int flex = 1) {
  child->setFlex(flex, true);
  return child;
}
template <class T>
std::unique_ptr<T> flexible(std::unique_ptr<T> child, int flex = 1) {
  child->setFlex(flex, false);
  return child;
}

enum class Axis { Horizontal, Vertical };
enum class MainAlign { Start, Center, End, SpaceBetween, SpaceAround, SpaceEvenly };
enum class CrossAlign { Start, Center, End, Stretch };

// Children in a line; flexible children share what the others leave.
class Flex : public View {
 public:
  explicit Flex(Axis axis) : axis_(axis) { setHitTestMode(HitTestMode::ChildrenOnly); }
  Flex& setMainAlign(MainAlign a);
  Flex& setCrossAlign(CrossAlign a);
  Flex& setSpacing(double gap);
  // true: take the whole main axis when bounded; false: just the children's extent.
  Flex& setFillMainAxis(bool fill);
  Axis axis() const { return axis_; }

 protected:
  Size onLayout(const Constraints& c) override;

 private:
  Axis axis_;
  MainAlign main_ = MainAlign::Start;
  CrossAlign cross_ = CrossAlign::Start;
  double spacing_ = 0;
  bool fillMain_ = true;
};

class Row : public Flex {
 public:
  Row() : Flex(Axis::Horizontal) {}
};

class Column : public Flex {
 public:
  Column() : Flex(Axis::Vertical) {}
};

// Empty stretch of a Row or Column.
std::unique_ptr<View> spacer(int flex = 1);

// Children on top of each other; the last is topmost.
class Stack : public View {
 public:
  Stack() { setHitTestMode(HitTestMode::ChildrenOnly); }
  Stack& setAlignment(Alignment a);
  // true: non-positioned children are stretched to the stack's maximum size.
  Stack& setExpand(bool expand);

 protected:
  Size onLayout(const Constraints& c) override;

 private:
  Alignment align_ = Alignment::topLeft();
  bool expand_ = false;
};

// Inside a Stack: placed by edges and/or size instead of the stack's alignment.
class Positioned : public View {
 public:
  Positioned(std::unique_ptr<View> child, std::optional<double> left, std::optional<double> top,
             std::optional<double> right = {}, std::optional<double> bottom = {},
             std::optional<double> width = {}, std::optional<double> height = {});
  void setEdges(std::optional<double> left, std::optional<double> top,
                std::optional<double> right = {}, std::optional<double> bottom = {});
  // Called by Stack: lays out the child and returns where it goes.
  Rect place(Size stack);

 protected:
  Size onLayout(const Constraints& c) override;

 private:
  std::optional<double> left_, top_, right_, bottom_, width_, height_;
};

class Padding : public View {
 public:
  Padding(Insets insets, std::unique_ptr<View> child);
  void setInsets(Insets i);
  Insets insets() const { return insets_; }

 protected:
  Size onLayout(const Constraints& c) override;

 private:
  Insets insets_;
};

class Align : public View {
 public:
  explicit Align(Alignment a, std::unique_ptr<View> child = nullptr);
  void setAlignment(Alignment a);

 protected:
  Size onLayout(const Constraints& c) override;

 private:
  Alignment align_;
};

class Center : public Align {
 public:
  explicit Center(std::unique_ptr<View> child = nullptr) : Align(Alignment::center(), std::move(child)) {}
};

// Fixed width and/or height; the child (if any) is made exactly that size.
class SizedBox : public View {
 public:
  SizedBox(std::optional<double> width, std::optional<double> height,
           std::unique_ptr<View> child = nullptr);
  void setSize(std::optional<double> width, std::optional<double> height);

 protected:
  Size onLayout(const Constraints& c) override;

 private:
  std::optional<double> width_, height_;
};

// Scrolls one content view; clips it and takes wheel, touch-pad and touch-drag scrolling.
class ScrollView : public View {
 public:
  explicit ScrollView(std::unique_ptr<View> content, Axis axis = Axis::Vertical);
  View* content() const { return childCount() ? childAt(0) : nullptr; }
  Point offset() const { return offset_; }
  void scrollTo(Point offset);  // clamped to the content
  void scrollBy(Point delta) { scrollTo(offset_ + delta); }
  // Scrolls the least needed so that rect (content coordinates) is visible.
  void ensureVisible(const Rect& rect);
  Point maxOffset() const;
  void setOnScroll(std::function<void(Point)> listener) { onScrolled_ = std::move(listener); }
  // Pixels per wheel notch.
  void setStep(double pixels) { step_ = pixels; }

 protected:
  Size onLayout(const Constraints& c) override;
  void onPaintForeground(Canvas& canvas) override;
  bool onScroll(const ScrollEvent& e) override;
  bool onPointer(const PointerEvent& e) override;

 private:
  Axis axis_;
  Point offset_;
  double step_ = 48;
  std::function<void(Point)> onScrolled_;
  std::optional<Point> dragFrom_;
};

// A paragraph of text that wraps to the width it is given.
class TextView : public View {
 public:
  TextView() = default;
  TextView(std::u16string text, TextStyle style = {}, ParagraphStyle para = {});
  static std::unique_ptr<TextView> utf8(std::string_view text, TextStyle style = {},
                                        ParagraphStyle para = {});
  void setText(std::u16string text);
  void setStyle(const TextStyle& style);
  void setParagraph(const ParagraphStyle& para);
  void setSpans(std::vector<TextSpan> spans);
  const TextLayout& layoutObject() const { return layout_; }
  const std::u16string& text() const { return text_; }
  std::optional<double> baseline() const override { return layout_.baseline(); }

 protected:
  Size onLayout(const Constraints& c) override;
  void onPaint(Canvas& canvas) override;

 private:
  void rebuild();
  std::u16string text_;
  TextStyle style_;
  ParagraphStyle para_;
  std::vector<TextSpan> spans_;
  bool rich_ = false;
  TextLayout layout_;
};

struct BoxShadow {
  Color color = Color(0x40000000);
  double blur = 8;
  Point offset;
  double spread = 0;
  friend bool operator==(const BoxShadow&, const BoxShadow&) = default;
};

struct Decoration {
  Color color = colors::kTransparent;
  std::shared_ptr<const Gradient> gradient;  // in the box's coordinates, over color
  Radii radius;
  Color borderColor = colors::kTransparent;
  double borderWidth = 0;
  std::vector<BoxShadow> shadows;

  static Decoration filled(Color c, Radii r = {}) {
    Decoration d;
    d.color = c;
    d.radius = r;
    return d;
  }
  friend bool operator==(const Decoration&, const Decoration&) = default;
};

// A decorated box around an optional child, with padding inside the decoration.
class BoxView : public View {
 public:
  explicit BoxView(Decoration d = {}, std::unique_ptr<View> child = nullptr, Insets padding = {});
  void setDecoration(const Decoration& d);
  const Decoration& decoration() const { return deco_; }
  void setColor(Color c);
  void setPadding(Insets p);
  // Fixed size (each side optional); without it the box wraps its child or fills tight space.
  void setFixedSize(std::optional<double> width, std::optional<double> height);
  // Cuts the child to the rounded corners.
  void setClipToRadius(bool clip);
  Rect paintBounds() const override;

 protected:
  Size onLayout(const Constraints& c) override;
  void onPaint(Canvas& canvas) override;
  void paintChildren(Canvas& canvas) override;

 private:
  Decoration deco_;
  Insets padding_;
  std::optional<double> width_, height_;
  bool clipRadius_ = false;
};

// Paints with a callback; call markNeedsPaint() when what it draws changes.
class CustomPaintView : public View {
 public:
  using Painter = std::function<void(Canvas&, Size)>;
  explicit CustomPaintView(Painter painter, std::optional<Size> preferred = {});
  void setPainter(Painter p);
  void setPreferredSize(std::optional<Size> s);

 protected:
  Size onLayout(const Constraints& c) override;
  void onPaint(Canvas& canvas) override;

 private:
  Painter painter_;
  std::optional<Size> preferred_;
};

enum class ImageFit { Fill, Contain, Cover, None };

class ImageView : public View {
 public:
  explicit ImageView(Image image = {}, ImageFit fit = ImageFit::Contain);
  void setImage(Image image);
  void setFit(ImageFit fit);

 protected:
  Size onLayout(const Constraints& c) override;
  void onPaint(Canvas& canvas) override;

 private:
  Image image_;
  ImageFit fit_;
};

// Turns pointer input on its child into taps, drags and hover callbacks.
class GestureArea : public View {
 public:
  explicit GestureArea(std::unique_ptr<View> child = nullptr);
  std::function<void(Point)> onTap;            // primary press and release inside
  std::function<void(Point)> onDoubleTap;
  std::function<void(Point)> onSecondaryTap;
  std::function<void(Point)> onDragStart;      // after moving past the slop
  std::function<void(Point, Point)> onDragUpdate;  // position, delta
  std::function<void(Point)> onDragEnd;
  std::function<void(bool)> onHover;
  // Raw access; returning true consumes the event before the gestures above see it.
  std::function<bool(const PointerEvent&)> onRawPointer;
  std::function<bool(const KeyEvent&)> onKeyEvent;
  bool hovered() const { return hovered_; }
  bool pressed() const { return pressed_; }

 protected:
  Size onLayout(const Constraints& c) override { return layoutAsProxy(c); }
  bool onPointer(const PointerEvent& e) override;
  void onHoverChanged(bool inside) override;
  bool onKey(const KeyEvent& e) override;

 private:
  bool hovered_ = false;
  bool pressed_ = false;
  bool dragging_ = false;
  int pressButton_ = 0;
  Point pressAt_, last_;
};

// Fades its child with an animation's value (0 transparent .. 1 opaque). The controller
// may go first; the view then keeps its last opacity.
class FadeTransition : public View {
 public:
  FadeTransition(AnimationController& animation, std::unique_ptr<View> child);
  ~FadeTransition() override;

 protected:
  Size onLayout(const Constraints& c) override { return layoutAsProxy(c); }

 private:
  AnimationController& animation_;
  std::weak_ptr<void> alive_;
  int listener_;
};

// Slides its child from `from` (fractions of its size) at value 0 to its place at value 1.
class SlideTransition : public View {
 public:
  SlideTransition(AnimationController& animation, Point from, std::unique_ptr<View> child);
  ~SlideTransition() override;

 protected:
  Size onLayout(const Constraints& c) override;

 private:
  void update();
  AnimationController& animation_;
  std::weak_ptr<void> alive_;
  Point from_;
  int listener_;
};

}  // namespace toolkit
