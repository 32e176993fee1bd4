/*
 * Turns the constraints a parent hands down into sizes and positions for the container views. An
 * onLayout here measures its children under constraints derived from its own, picks its size from
 * what they return, and then sets their positions. Setters store a value and mark the view so that
 * the next layout pass uses it. Stack and Positioned work as a pair: Stack settles its size from
 * its other children first, then calls place() on each Positioned child, which measures and
 * locates it against that size.
 */
#include <algorithm>
#include <cmath>

#include "toolkit/views.h"

namespace toolkit {

// ---- Flex.

Flex& Flex::setMainAlign(MainAlign a) {
  main_ = a;
  markNeedsLayout();
  return *this;
}
Flex& Flex::setCrossAlign(CrossAlign a) {
  cross_ = a;
  markNeedsLayout();
  return *this;
}
Flex& Flex::setSpacing(double gap) {
  // A negative gap becomes 0, so spacing cannot pull children over each other.
  spacing_ = std::max(0.0, gap);
  markNeedsLayout();
  return *this;
}
Flex& Flex::setFillMainAxis(bool fill) {
  fillMain_ = fill;
  markNeedsLayout();
  return *this;
}

// Works in two measuring passes and one placing pass. With maxWidth 310, spacing 10, one fixed
// child 80 wide and two tight ones with flex 1 and 2, gaps take 20, used becomes 100, free is 210,
// and the shares are 70 and 140.
Size Flex::onLayout(const Constraints& c) {
  const bool horiz = axis_ == Axis::Horizontal;
  auto mainOf = [&](Size s) { return horiz ? s.width : s.height; };
  auto crossOf = [&](Size s) { return horiz ? s.height : s.width; };
  const double maxMain = horiz ? c.maxWidth : c.maxHeight;
  const double maxCross = horiz ? c.maxHeight : c.maxWidth;
  const double minCross = horiz ? c.minHeight : c.minWidth;
  const bool boundedMain = maxMain < kInfinity;
  // Stretch needs a finite cross size. Without one, children keep their natural cross size and sit
  // at offset 0, as with Start.
  const bool stretch = cross_ == CrossAlign::Stretch && maxCross < kInfinity;

  auto childConstraints = [&](double mainMin, double mainMax) {
    double cMin = stretch ? maxCross : 0;
    return horiz ? Constraints{mainMin, mainMax, cMin, maxCross}
                 : Constraints{cMin, maxCross, mainMin, mainMax};
  };

  std::vector<View*> shown;
  for (auto& ch : children())
    if (ch->visible()) shown.push_back(ch.get());
  // The empty case is split off because size() is unsigned and 0 - 1 would wrap to a huge number.
  const double gaps = shown.empty() ? 0 : spacing_ * double(shown.size() - 1);

  // Fixed children first; flex factors only mean something when the main axis is bounded.
  double used = gaps, crossSize = 0;
  int totalFlex = 0;
  for (View* ch : shown) {
    // On an unbounded main axis this test fails, so a flex child is measured like a fixed one and
    // totalFlex stays 0, which skips the second pass.
    if (ch->flex() > 0 && boundedMain) {
      totalFlex += ch->flex();
      continue;
    }
    Size s = ch->layout(childConstraints(0, kInfinity));
    used += mainOf(s);
    crossSize = std::max(crossSize, crossOf(s));
  }
  // Fixed children that overflow leave 0 here, so flex children get an empty share, not a negative
  // one.
  double free = boundedMain ? std::max(0.0, maxMain - used) : 0;
  if (totalFlex > 0) {
    double perFlex = free / totalFlex;
    for (View* ch : shown) {
      if (ch->flex() <= 0) continue;
      double share = perFlex * ch->flex();
      // A tight child must fill its share, a loose one may take less. What a loose child leaves is
      // not dealt out again; it ends up in leftover below.
      Size s = ch->layout(childConstraints(ch->flexTight() ? share : 0, share));
      used += mainOf(s);
      crossSize = std::max(crossSize, crossOf(s));
    }
  }
  if (stretch) crossSize = maxCross;
  // The minimum is applied before the maximum, so the maximum wins if the two conflict.
  crossSize = std::max(crossSize, minCross);
  crossSize = std::min(crossSize, maxCross);

  double mainSize = (fillMain_ && boundedMain) ? maxMain : used;
  mainSize = std::max(mainSize, horiz ? c.minWidth : c.minHeight);
  double leftover = std::max(0.0, mainSize - used);
  double lead = 0, between = spacing_;
  size_t n = shown.size();
  // Alignment adds to spacing_ and does not replace it. For leftover 60 and three children,
  // SpaceBetween adds 30 to each gap, SpaceAround leads with 10 and adds 20, SpaceEvenly leads
  // with 15 and adds 15.
  switch (main_) {
    case MainAlign::Start: break;
    case MainAlign::Center: lead = leftover / 2; break;
    case MainAlign::End: lead = leftover; break;
    case MainAlign::SpaceBetween:
      // A lone child would mean dividing by zero; it stays at the start.
      if (n > 1) between += leftover / double(n - 1);
      break;
    case MainAlign::SpaceAround:
      if (n > 0) {
        lead = leftover / double(n) / 2;
        between += leftover / double(n);
      }
      break;
    case MainAlign::SpaceEvenly:
      lead = leftover / double(n + 1);
      between += lead;
      break;
  }
  double pos = lead;
  for (View* ch : shown) {
    Size s = ch->size();
    double free = crossSize - crossOf(s);
    double cross = cross_ == CrossAlign::Center ? free / 2 : cross_ == CrossAlign::End ? free : 0;
    ch->setPosition(horiz ? Point{pos, cross} : Point{cross, pos});
    pos += mainOf(s) + between;
  }
  return horiz ? Size{mainSize, crossSize} : Size{crossSize, mainSize};
}

// The box's own size is 0 by 0, so in an unbounded line, where flex has no effect, a spacer takes
// no main-axis room beyond spacing.
std::unique_ptr<View> spacer(int flex) {
  auto v = std::make_unique<SizedBox>(0.0, 0.0);
  v->setFlex(flex, true);
  v->setHitTestMode(HitTestMode::None);
  return v;
}

// A SizedBox used as a spacer must give way in a flex line: its flex share wins.
SizedBox::SizedBox(std::optional<double> width, std::optional<double> height,
                   std::unique_ptr<View> child)
    : width_(width), height_(height) {
  setHitTestMode(HitTestMode::ChildrenOnly);
  if (child) addChild(std::move(child));
}

void SizedBox::setSize(std::optional<double> width, std::optional<double> height) {
  width_ = width;
  height_ = height;
  markNeedsLayout();
}

// An axis with no stored size keeps the incoming range. A box 40 wide given a tight width of 70
// becomes 70. Without a child the result is the minimum left after tightening.
Size SizedBox::onLayout(const Constraints& c) {
  Constraints inner = c;
  // A tight incoming size (a flex share) beats the box's own size.
  if (width_ && !(c.minWidth >= c.maxWidth)) inner = inner.tightenedWidth(*width_);
  if (height_ && !(c.minHeight >= c.maxHeight)) inner = inner.tightenedHeight(*height_);
  if (childCount() == 0) return inner.smallest();
  Size s = childAt(0)->layout(inner);
  childAt(0)->setPosition({});
  return s;
}

// ---- Stack and Positioned.

Stack& Stack::setAlignment(Alignment a) {
  align_ = a;
  markNeedsLayout();
  return *this;
}
Stack& Stack::setExpand(bool expand) {
  expand_ = expand;
  markNeedsLayout();
  return *this;
}

Size Stack::onLayout(const Constraints& c) {
  Size size = c.smallest();
  bool anySized = false;
  Constraints inner = expand_ ? Constraints::tight(c.biggest()) : c.loosened();
  for (auto& ch : children()) {
    // Positioned children are skipped because they need the final size, which is not known yet.
    if (dynamic_cast<Positioned*>(ch.get())) continue;
    Size s = ch->layout(inner);
    size.width = std::max(size.width, s.width);
    size.height = std::max(size.height, s.height);
    anySized = true;
  }
  // Only positioned children: take all the room there is.
  if (!anySized && c.hasBoundedWidth() && c.hasBoundedHeight()) size = c.biggest();
  size = c.constrain(size);
  for (auto& ch : children()) {
    if (auto* p = dynamic_cast<Positioned*>(ch.get())) {
      Rect r = p->place(size);
      p->setPosition(r.origin());
    } else {
      ch->setPosition(align_.place(size, ch->size()));
    }
  }
  return size;
}

Positioned::Positioned(std::unique_ptr<View> child, std::optional<double> left,
                       std::optional<double> top, std::optional<double> right,
                       std::optional<double> bottom, std::optional<double> width,
                       std::optional<double> height)
    : left_(left), top_(top), right_(right), bottom_(bottom), width_(width), height_(height) {
  setHitTestMode(HitTestMode::ChildrenOnly);
  if (child) addChild(std::move(child));
}

void Positioned::setEdges(std::optional<double> left, std::optional<double> top,
                          std::optional<double> right, std::optional<double> bottom) {
  left_ = left;
  top_ = top;
  right_ = right;
  bottom_ = bottom;
  markNeedsLayout();
  // The parent must be laid out too: the offset comes from place(), which runs inside the Stack's
  // layout.
  if (parent()) parent()->markNeedsLayout();
}

// An explicit width beats a left and right pair, and left beats right for the offset. In a stack
// 200 wide, left 20 and right 30 give width 150 at x 20; right 30 alone with a child 50 wide gives
// x 120. An axis with neither a size nor both edges is measured without an upper limit.
Rect Positioned::place(Size stack) {
  Constraints c{0, stack.width, 0, stack.height};
  if (width_) c = c.tightenedWidth(*width_);
  else if (left_ && right_) c = c.tightenedWidth(std::max(0.0, stack.width - *left_ - *right_));
  else c.maxWidth = kInfinity;
  if (height_) c = c.tightenedHeight(*height_);
  else if (top_ && bottom_) c = c.tightenedHeight(std::max(0.0, stack.height - *top_ - *bottom_));
  else c.maxHeight = kInfinity;
  Size s = layout(c);
  double x = left_ ? *left_ : right_ ? stack.width - *right_ - s.width : 0;
  double y = top_ ? *top_ : bottom_ ? stack.height - *bottom_ - s.height : 0;
  return {x, y, s.width, s.height};
}

Size Positioned::onLayout(const Constraints& c) {
  if (childCount() == 0) return c.smallest();
  Size s = childAt(0)->layout(c);
  childAt(0)->setPosition({});
  return s;
}

// ---- Padding, Align.

Padding::Padding(Insets insets, std::unique_ptr<View> child) : insets_(insets) {
  setHitTestMode(HitTestMode::ChildrenOnly);
  if (child) addChild(std::move(child));
}

void Padding::setInsets(Insets i) {
  if (i == insets_) return;
  insets_ = i;
  markNeedsLayout();
}

// The child is measured inside the insets, which are then added back. With left 8 and right 12, a
// child that returns 50 makes this view 70 wide and sits at x 8.
Size Padding::onLayout(const Constraints& c) {
  if (childCount() == 0) return c.constrain({insets_.horizontal(), insets_.vertical()});
  Size s = childAt(0)->layout(c.deflated(insets_));
  childAt(0)->setPosition({insets_.left, insets_.top});
  return {s.width + insets_.horizontal(), s.height + insets_.vertical()};
}

Align::Align(Alignment a, std::unique_ptr<View> child) : align_(a) {
  setHitTestMode(HitTestMode::ChildrenOnly);
  if (child) addChild(std::move(child));
}

void Align::setAlignment(Alignment a) {
  if (a == align_) return;
  align_ = a;
  markNeedsLayout();
}

Size Align::onLayout(const Constraints& c) {
  if (childCount() == 0) return c.biggest().width < kInfinity ? c.biggest() : c.smallest();
  // Loosened so that the child may be smaller than this view's minimum; otherwise there would be
  // no room to align it in.
  Size cs = childAt(0)->layout(c.loosened());
  // Takes all the room it may; along an unbounded axis it shrinks to the child.
  Size s{c.hasBoundedWidth() ? c.maxWidth : cs.width, c.hasBoundedHeight() ? c.maxHeight : cs.height};
  s = c.constrain(s);
  childAt(0)->setPosition(align_.place(s, cs));
  return s;
}

}  // namespace toolkit
