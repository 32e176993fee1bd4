/*
 * Holds the shell's look in code: text styles, colour blends, themes, small sizing views and a
 * colour animation. The style and blend helpers feed Ds::theme(), and editorTheme() derives its
 * cached variant from that. AccentScope supplies an accent colour to the views below it, found by
 * walking up the parents. MinBox and ShrinkCenter each lay out one child and centre it.
 * ColourTween runs a colour towards a target and hands each step to a callback.
 */
#include "shell/design.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "toolkit/host.h"

namespace vellumor::shell {

using toolkit::TextStyle;

namespace {

bool gAnimationsOff = false;

TextStyle styled(const char* family, int weight, Color c, double size) {
  TextStyle s;
  s.family = family;
  s.weight = weight;
  s.size = size;
  s.color = c;
  // Variable faces draw the same weight as the static ones.
  s.variations = "wght=" + std::to_string(weight);
  return s;
}

// Rounds to the nearest step rather than cutting off: from 255 to 0 at t 0.5 is 127.5, which gives
// 128.
int channel(int a, int b, double t) { return int(std::lround(a + (b - a) * t)); }

}  // namespace

// Blends all four channels, alpha included; t 0 gives a and t 1 gives b. Nothing clamps t, so
// callers keep it within that range.
Color mix(Color a, Color b, double t) {
  return Color::fromARGB(channel(a.alpha(), b.alpha(), t), channel(a.red(), b.red(), t),
                         channel(a.green(), b.green(), t), channel(a.blue(), b.blue(), t));
}

TextStyle Ds::inter(int weight, Color c, double size, std::optional<double> height) {
  TextStyle s = styled("Inter", weight, c, size);
  if (height) s.lineHeight = *height;
  return s;
}

TextStyle Ds::manrope(int weight, Color c, double size, double height, std::optional<double> spacing) {
  TextStyle s = styled("Manrope", weight, c, size);
  s.lineHeight = height;
  if (spacing) s.letterSpacing = *spacing;
  return s;
}

TextStyle Ds::small(std::optional<Color> c) { return inter(500, c.value_or(muted), 12, 1.3); }
TextStyle Ds::label(std::optional<Color> c) { return inter(500, c.value_or(muted), 13, 1.3); }
TextStyle Ds::body(std::optional<Color> c) { return inter(400, c.value_or(ink), 15, 1.5); }
TextStyle Ds::bodyStrong(std::optional<Color> c) { return inter(600, c.value_or(ink), 15, 1.5); }
TextStyle Ds::title(std::optional<Color> c) { return manrope(700, c.value_or(ink), 16, 1.25); }
TextStyle Ds::heading() { return manrope(700, ink, 22, 1.2, -0.2); }
TextStyle Ds::pageTitle() { return manrope(800, ink, 30, 1.15, -0.4); }

// The amount is the share of c over white: at 0.08 a channel of 0 becomes 234.6, rounded to 235.
Color Ds::tint(Color c, double amount) { return mix(white, c, amount); }
Color Ds::deep(Color c) { return mix(c, ink, 0.42); }

// Zero is the signal for no animation: ColourTween::animateTo() and showDialog() both test for it.
double Ds::motion(double seconds) { return animationsOff() ? 0.0 : seconds; }
bool Ds::animationsOff() { return gAnimationsOff || !toolkit::Host::instance().animationsEnabled(); }
void Ds::setAnimationsOff(bool off) { gAnimationsOff = off; }

Theme Ds::theme() {
  Theme t;
  ColourScheme& s = t.scheme;
  // Light scheme around the accent seed; the named roles are fixed, the rest derived.
  s.primary = accent;
  s.onPrimary = white;
  s.primaryContainer = tint(accent, 0.14);
  s.onPrimaryContainer = deep(accent);
  // Set before secondaryContainer, which is tinted from it.
  s.secondary = mix(accent, muted, 0.5);
  s.onSecondary = white;
  s.secondaryContainer = tint(s.secondary, 0.16);
  s.surface = white;
  s.onSurface = ink;
  s.onSurfaceVariant = muted;
  s.outline = line;
  s.outlineVariant = line;
  s.error = danger;
  s.onError = white;
  s.surfaceTint = toolkit::colors::kTransparent;

  t.fontFamily = "Inter";
  t.scaffoldBackground = paper;
  t.inkSplash = false;
  t.highlight = toolkit::colors::kTransparent;

  t.dialogBackground = white;
  t.dialogRadius = 24;
  t.dialogBorder = line;
  t.dialogTitle = heading();
  t.dialogContent = body();

  t.menuBackground = white;
  t.menuRadius = 14;
  t.menuBorder = lineStrong;
  t.menuVerticalPadding = 8;
  t.menuText = bodyStrong();

  t.fieldFill = white;
  t.fieldPadding = {16, 14, 16, 14};
  t.fieldRadius = 12;
  t.fieldBorder = line;
  t.fieldBorderWidth = 1;
  t.fieldFocusBorder = accent;
  t.fieldFocusBorderWidth = 2;
  t.fieldHint = body(muted.withOpacity(0.7));

  t.snackBackground = ink;
  t.snackAction = snackAction;
  t.snackContent = inter(500, white, 14);
  t.snackRadius = 12;
  t.snackWidth = 420;
  t.snackInset = 16;
  t.snackFloating = true;

  t.cursor = accent;
  t.selection = accent.withOpacity(0.25);
  return t;
}

const Theme& editorTheme() {
  // Built on the first call and kept, so callers share one object and the reference stays valid.
  static const Theme t = [] {
    Theme e = Ds::theme();
    e.fontFamily = "Nunito";
    // Styles carry their own family, so changing fontFamily alone would leave these five in the Ds
    // fonts.
    for (TextStyle* s : {&e.dialogTitle, &e.dialogContent, &e.menuText, &e.fieldHint, &e.snackContent})
      s->family = "Nunito";
    e.fieldsDefault = true;
    e.fieldFill = toolkit::colors::kTransparent;
    return e;
  }();
  return t;
}

AccentScope::AccentScope(std::optional<Color> colour, std::unique_ptr<toolkit::View> child)
    : colour_(colour) {
  setHitTestMode(toolkit::HitTestMode::ChildrenOnly);
  if (child) addChild(std::move(child));
}

void AccentScope::setColour(std::optional<Color> colour) { colour_.set(colour); }

AccentScope* AccentScope::nearest(const toolkit::View* v) {
  for (toolkit::View* p = v ? v->parent() : nullptr; p; p = p->parent())
    if (auto* a = dynamic_cast<AccentScope*>(p)) return a;
  return nullptr;
}

// Only the nearest scope counts: if it has no colour, the result is Ds::accent even when a scope
// further out has one.
Color AccentScope::of(const toolkit::View* v) {
  AccentScope* a = nearest(v);
  return a && a->colour() ? *a->colour() : Ds::accent;
}

MinBox::MinBox(std::unique_ptr<toolkit::View> child, double minWidth, double minHeight,
               std::optional<double> height, double outerWidth, double outerHeight)
    : minW_(minWidth), minH_(minHeight), height_(height), outerW_(outerWidth), outerH_(outerHeight) {
  setHitTestMode(toolkit::HitTestMode::Self);
  addChild(std::move(child));
}

toolkit::Size MinBox::onLayout(const toolkit::Constraints& c) {
  // A parent that stretches the box stretches the child too.
  toolkit::Constraints inner = c.loosened();
  // The minimum is capped by the room available, so it cannot exceed the maximum: a minimum of 44
  // in 30 px becomes 30.
  inner.minWidth = std::min(std::max(minW_, c.minWidth), inner.maxWidth);
  inner.minHeight = std::min(std::max(minH_, c.minHeight), inner.maxHeight);
  // A fixed height overrides both minimums, even the parent's. With height 36, a parent minimum of
  // 44 and no larger outer height, the child is 36 high, the box 44, and the child sits 4 px down.
  if (height_) inner.minHeight = inner.maxHeight = std::min(*height_, c.maxHeight);
  toolkit::View* child = childAt(0);
  toolkit::Size s = child->layout(inner);
  toolkit::Size out = c.constrain({std::max(s.width, outerW_), std::max(s.height, outerH_)});
  child->setPosition(toolkit::Alignment::center().place(out, s));
  return out;
}

ShrinkCenter::ShrinkCenter(std::unique_ptr<toolkit::View> child) {
  setHitTestMode(toolkit::HitTestMode::ChildrenOnly);
  addChild(std::move(child));
}

toolkit::Size ShrinkCenter::onLayout(const toolkit::Constraints& c) {
  toolkit::View* child = childAt(0);
  // The parent's minimum is dropped so the child keeps its natural size; the box alone grows to
  // meet it.
  toolkit::Size s = child->layout(c.loosened());
  toolkit::Size out = c.constrain(s);
  child->setPosition(toolkit::Alignment::center().place(out, s));
  return out;
}

ColourTween::ColourTween(Color start, std::function<void(Color)> apply)
    : apply_(std::move(apply)),
      controller_(std::make_unique<toolkit::AnimationController>(0.12, toolkit::Curve::easeOutCubic())),
      from_(start), to_(start), value_(start) {
  // The listener holds this, so a tween must stay at one address; its owners here keep it in a
  // unique_ptr.
  controller_->addListener([this] {
    value_ = Color::lerp(from_, to_, controller_->value());
    if (apply_) apply_(value_);
  });
  if (apply_) apply_(value_);
}

void ColourTween::animateTo(Color target, double seconds) {
  // Compares with the goal, not the colour on show, so repeated calls for the same goal do not
  // restart a running change.
  if (target == to_) return;
  // Starting from the current colour keeps an interrupted change free of jumps.
  from_ = value_;
  to_ = target;
  // Stopped before the instant path as well, or the old run could overwrite the new colour.
  controller_->stop();
  if (seconds <= 0) {
    value_ = target;
    if (apply_) apply_(value_);
    return;
  }
  controller_->setDuration(seconds);
  controller_->setValue(0);
  controller_->forward();
}

}  // namespace vellumor::shell
