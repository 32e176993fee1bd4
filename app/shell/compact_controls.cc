/*
 * Provides the small tabs, buttons and rules of a compact bar. CTab and CButton work alike:
 * pointer and hover events set the pressed and hovered flags, shade() picks a colour from them,
 * and a ColourTween moves the background there, asking for a repaint as it goes. Painting only
 * reads the tween's current value, so a change to the flags needs a shade() call to become
 * visible. cNoteTab combines both, with a close button inside a tab.
 */
#include "shell/compact_controls.h"

#include <algorithm>

#include "toolkit/events.h"

namespace vellumor::shell {

using toolkit::Color;

namespace {
constexpr Color kPressShade{0x1F171A1F};
constexpr Color kHoverShade{0x0F171A1F};
constexpr Color kActiveShade{0x17171A1F};
// Lays its child out at most `max` wide.
class MaxWidth : public toolkit::View {
 public:
  MaxWidth(double max, std::unique_ptr<toolkit::View> child) : max_(max) { addChild(std::move(child)); }

 protected:
  toolkit::Size onLayout(const toolkit::Constraints& c) override {
    toolkit::Constraints inner = c;
    inner.maxWidth = std::min(c.maxWidth, max_);
    // The minimum must not exceed the lowered maximum. With a limit of 206, an incoming range of
    // 240 to 300 becomes 206 to 206 for the child, while this view itself still reports 240.
    inner.minWidth = std::min(inner.minWidth, inner.maxWidth);
    toolkit::Size s = childAt(0)->layout(inner);
    childAt(0)->setPosition({0, 0});
    return c.constrain(s);
  }

 private:
  double max_;
};

}  // namespace

Color deskFor(Color accent) { return mix(Color(0xFFF3F5F7), accent, 0.06); }

Color deskC(Color accent) {
  // The accent is softened with white first and only then blended into the grey.
  return mix(Color(0xFFF5F6F8), mix(Ds::white, accent, 0.17), 0.40);
}

CTab::CTab(std::string label, double inset, std::unique_ptr<toolkit::View> child, std::function<void()> onTap)
    : label_(std::move(label)), inset_(inset), onTap_(std::move(onTap)) {
  // A tab without a child is allowed; its width is then just the two insets.
  if (child) addChild(std::move(child));
  setCursor(toolkit::Cursor::Pointer);
  fill_ = std::make_unique<ColourTween>(toolkit::colors::kTransparent, [this](Color) { markNeedsPaint(); });
}

toolkit::Size CTab::onLayout(const toolkit::Constraints& c) {
  double w = 2 * inset_;
  if (childCount()) {
    // The width is kept at 0 or more, as a very narrow parent could offer less than the insets
    // take.
    toolkit::Constraints inner = toolkit::Constraints::loose({std::max(0.0, c.maxWidth - 2 * inset_), 34});
    toolkit::Size s = childAt(0)->layout(inner);
    // Centred in the fixed height of 34: a child 20 high sits at y = 7. With an inset of 10 and a
    // child 80 wide, the tab asks for 100.
    childAt(0)->setPosition({inset_, (34 - s.height) / 2});
    w += s.width;
  }
  return c.constrain({w, 34});
}

void CTab::onPaint(toolkit::Canvas& canvas) {
  canvas.drawRoundedRect(bounds(), toolkit::Radii(10, 10, 0, 0), toolkit::Paint::fill(fill_->value()));
}

void CTab::shade() {
  // Pressed wins over hovered, and the change to it is quicker, so a press feels immediate.
  const Color to = pressed_ ? kPressShade : hovered_ ? kHoverShade : toolkit::colors::kTransparent;
  fill_->animateTo(to, Ds::motion(pressed_ ? 0.08 : 0.12));
}

bool CTab::onPointer(const toolkit::PointerEvent& e) {
  using P = toolkit::PointerPhase;
  if (e.phase == P::Down) {
    pressed_ = true;
    shade();
    return true;
  }
  if (e.phase == P::Up) {
    const bool inside = bounds().contains(e.position);
    pressed_ = false;
    shade();
    // Called after the flag and shade are reset, so the callback runs with the tab already
    // released.
    if (inside && onTap_) onTap_();
    return true;
  }
  if (e.phase == P::Cancel) {
    pressed_ = false;
    shade();
    return true;
  }
  // Other phases, such as moves, are consumed only while a press is held.
  return pressed_;
}

void CTab::onHoverChanged(bool inside) {
  hovered_ = inside;
  // Leaving the tab drops the pressed look even though the pointer button may still be down.
  if (!inside) pressed_ = false;
  shade();
}

// The base class is built before the members, so it reads o.label before o is moved into o_.
CButton::CButton(CButtonOptions o) : TooltipArea(o.label), o_(std::move(o)) {
  setHitTestMode(toolkit::HitTestMode::Self);
  setCursor(enabled() ? toolkit::Cursor::Pointer : toolkit::Cursor::Default);
  const Color ink = enabled() ? o_.iconColour : Color(0xFFB4BAC3);
  // Custom content takes the place of the icon and is not given the ink, so it has to show a
  // disabled state by itself.
  std::unique_ptr<toolkit::View> face = o_.content ? o_.content() : iconView(o_.icon, o_.iconSize, ink);
  if (!o_.text.empty()) {
    auto row = std::make_unique<toolkit::Row>();
    row->setCrossAlign(toolkit::CrossAlign::Center);
    row->setFillMainAxis(false);
    row->setSpacing(8);
    row->add(std::move(face));
    row->add(toolkit::TextView::utf8(o_.text, Ds::inter(600, ink, 14)));
    face = std::move(row);
  }
  addChild(std::move(face));
  // Starts at its final shade, so an active button does not fade in when it is created.
  fill_ = std::make_unique<ColourTween>(o_.active ? kActiveShade : toolkit::colors::kTransparent,
                                               [this](Color) { markNeedsPaint(); });
}

// The result is an index into kShades in shade(), so the two must keep the same order. Pressed
// comes first, then active, then hovered: pointing at an active button leaves it as it is. A
// disabled button reacts to neither press nor hover.
int CButton::shadeLevel() const {
  if (pressed_ && enabled()) return 3;
  if (o_.active) return 2;
  if (hovered_ && enabled()) return 1;
  return 0;
}

void CButton::shade() {
  static constexpr Color kShades[] = {toolkit::colors::kTransparent, kHoverShade, kActiveShade, kPressShade};
  fill_->animateTo(kShades[shadeLevel()], Ds::motion(pressed_ ? 0.08 : 0.12));
}

toolkit::Size CButton::onLayout(const toolkit::Constraints& c) {
  // Without a width the button is a square of its height.
  const toolkit::Size s{o_.width.value_or(o_.height), o_.height};
  toolkit::Size is = childAt(0)->layout(toolkit::Constraints::loose(s));
  childAt(0)->setPosition({(s.width - is.width) / 2, (s.height - is.height) / 2});
  return c.constrain(s);
}

void CButton::onPaint(toolkit::Canvas& canvas) {
  canvas.drawRoundedRect(bounds(), radius(), toolkit::Paint::fill(fill_->value()));
}

bool CButton::onPointer(const toolkit::PointerEvent& e) {
  using P = toolkit::PointerPhase;
  if (e.phase == P::Down) {
    // A disabled button still consumes the press, so it does not reach what lies beneath.
    if (enabled()) pressed_ = true;
    shade();
    return true;
  }
  if (e.phase == P::Up) {
    const bool inside = bounds().contains(e.position);
    // Remembered before the flag is cleared for shade(). A tap needs both press and release here;
    // since leaving clears pressed_, going out and back with the button held does not count.
    const bool was = pressed_;
    pressed_ = false;
    shade();
    if (inside && was && enabled()) o_.onTap();
    return true;
  }
  if (e.phase == P::Cancel) {
    pressed_ = false;
    shade();
    return true;
  }
  return pressed_;
}

void CButton::onHoverChanged(bool inside) {
  hovered_ = inside;
  if (!inside) pressed_ = false;
  shade();
}

std::unique_ptr<toolkit::View> cRule() {
  auto line = std::make_unique<toolkit::BoxView>(toolkit::Decoration::filled(Ds::line));
  line->setFixedSize(1, 28);
  return std::make_unique<toolkit::Padding>(toolkit::Insets{0, 6, 0, 6}, std::move(line));
}

// The tab owns its close button; closeOut, if given, receives a plain pointer that is valid only
// as long as the button exists.
std::unique_ptr<CTab> cNoteTab(const NoteTabInfo& tab, CButton** closeOut) {
  auto row = std::make_unique<toolkit::Row>();
  row->setCrossAlign(toolkit::CrossAlign::Center);
  row->setSpacing(6);
  row->setFillMainAxis(false);
  row->add(iconView({0xE34E}, 16, Ds::deep(tab.colour)));
  toolkit::ParagraphStyle one;
  one.maxLines = 1;
  one.ellipsis = true;
  // Only the title may shrink, ending in an ellipsis on its single line, so a long title does not
  // push out the icon or the close button.
  row->add(toolkit::flexible(toolkit::TextView::utf8(tab.title, Ds::control(Ds::ink), one)));
  CButtonOptions o;
  o.label = "Close " + tab.title;
  o.icon = {0xE4F6};
  o.onTap = tab.close;
  o.height = 20;
  o.iconSize = 12;
  o.iconColour = Ds::muted;
  auto close = std::make_unique<CButton>(std::move(o));
  // Taken before the move into the row; moving the owner leaves the button at the same address.
  if (closeOut) *closeOut = close.get();
  row->add(std::move(close));
  // The content is limited to 206, so with an inset of 10 on each side a tab asks for at most 226.
  return std::make_unique<CTab>(tab.title, 10, std::make_unique<MaxWidth>(206, std::move(row)), tab.open);
}

}  // namespace vellumor::shell
