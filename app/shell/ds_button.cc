/*
 * Builds the shell's buttons and the soft highlight that slides between dock buttons. Each button
 * wraps a coloured face in a DsPressable, whose hover callback sends a ColourTween to a new fill.
 * A DockButton looks up the nearest HoverGlide on its first layout; with one present, hovering
 * calls the glide's enter() and exit() instead of filling the face. The glide then moves one
 * rectangle towards its target on each tick and stops its ticker once settled or faded.
 */
#include "shell/ds_button.h"

#include <cmath>

#include "toolkit/canvas.h"
#include "toolkit/host.h"

namespace vellumor::shell {

using namespace toolkit;

ButtonColours buttonColours(DsButtonKind kind, bool enabled) {
  // Wash at alpha 0 rather than plain transparent, so a fade to wash changes only the alpha.
  const Color clearWash = Ds::wash.withAlpha(0);
  if (!enabled) {
    Color fill = kind == DsButtonKind::ghost ? clearWash : Ds::wash;
    // Rest and hover are equal here, so animateTo() returns early when the pointer comes and goes.
    return {fill, fill, Ds::muted};
  }
  switch (kind) {
    case DsButtonKind::primary: return {Ds::accent, Ds::accentHover, Ds::white};
    case DsButtonKind::tonal:
      return {Ds::tint(Ds::accent, 0.12), Ds::tint(Ds::accent, 0.19), Ds::deep(Ds::accent)};
    case DsButtonKind::ghost: break;
  }
  return {clearWash, Ds::wash, Ds::muted};
}

namespace {

std::unique_ptr<View> buttonContent(const std::string& label, std::optional<Icon> icon, Color c) {
  auto row = std::make_unique<Row>();
  row->setFillMainAxis(false);
  row->setCrossAlign(CrossAlign::Center);
  if (icon) {
    row->add(iconView(*icon, 20, c));
    row->add(std::make_unique<SizedBox>(8.0, std::nullopt));
  }
  ParagraphStyle para;
  para.maxLines = 1;
  para.ellipsis = true;
  para.wrap = false;
  row->add(flexible(TextView::utf8(label, Ds::control(c), para)));
  return row;
}

}  // namespace

DsButton::DsButton(std::string label, std::function<void()> onPressed, DsButtonKind kind,
                   std::optional<Icon> icon, double height) {
  // Read before onPressed is moved away; an empty callback is what disables the button.
  bool enabled = bool(onPressed);
  ButtonColours colours = buttonColours(kind, enabled);
  auto face = std::make_unique<BoxView>(Decoration::filled(colours.rest, Radii(12)),
                                        std::make_unique<ShrinkCenter>(buttonContent(label, icon, colours.content)),
                                        Insets::symmetric(18, 0));
  // Must be set before fill_ is built, because the ColourTween constructor calls back at once and
  // uses face_.
  face_ = face.get();
  auto visible = std::make_unique<MinBox>(std::move(face), 44, height, height);
  DsPressableOptions o;
  o.onTap = std::move(onPressed);
  o.label = label;
  o.focusRadius = 12;
  o.pressScale = 0.97;
  o.slow = kind == DsButtonKind::primary;
  fill_ = std::make_unique<ColourTween>(colours.rest, [this](Color c) { face_->setColor(c); });
  // The hover callback takes its own copy of colours, as it runs after this local is gone.
  auto pressable = std::make_unique<DsPressable>(
      std::move(o), std::move(visible), [this, colours](bool hovered, bool) {
        fill_->animateTo(hovered ? colours.hover : colours.rest, Ds::motion(0.12));
      });
  pressable_ = pressable.get();
  // The hit area is never smaller than 44 x 44.
  add(std::make_unique<MinBox>(std::move(pressable), 44, 44));
}

DsIconButton::DsIconButton(Icon icon, std::string label, std::function<void()> onTap, Color colour,
                           double size)
    : TooltipArea(label) {
  auto face = std::make_unique<BoxView>(Decoration::filled(Ds::wash.withAlpha(0), Radii(22)),
                                        std::make_unique<Center>(iconView(icon, size, colour)));
  face->setFixedSize(44, 44);
  face_ = face.get();
  fill_ = std::make_unique<ColourTween>(Ds::wash.withAlpha(0), [this](Color c) { face_->setColor(c); });
  DsPressableOptions o;
  o.onTap = std::move(onTap);
  o.label = std::move(label);
  o.focusRadius = 22;
  o.pressScale = 0.92;
  pressable_ = add(std::make_unique<DsPressable>(std::move(o), std::move(face), [this](bool hovered, bool) {
    fill_->animateTo(hovered ? Ds::wash : Ds::wash.withAlpha(0), Ds::motion(0.12));
  }));
}

// ---- HoverGlide

HoverGlide::HoverGlide(std::unique_ptr<View> child) : ticker_([this](double t) { tick(t); }) {
  setHitTestMode(HitTestMode::ChildrenOnly);
  if (child) addChild(std::move(child));
}

// The ticker's callback holds this, so it must not run past this point.
HoverGlide::~HoverGlide() { ticker_.stop(); }

HoverGlide* HoverGlide::of(const View* v) {
  for (View* p = v ? v->parent() : nullptr; p; p = p->parent())
    if (auto* g = dynamic_cast<HoverGlide*>(p)) return g;
  return nullptr;
}

void HoverGlide::bump() {
  ++repaint_;
  markNeedsPaint();
}

void HoverGlide::enter(DockButton* button) {
  if (!button || button->size().isEmpty() || !isAncestorOf(button)) return;
  // Goes through root coordinates, since the button may sit several levels down; the result is in
  // this view's own space.
  Point o = fromRoot(button->toRoot({0, 0}));
  Rect r = Rect::fromPointSize(o, button->size());
  // Nearly invisible: appear in place rather than slide in from an old place.
  if (amount_ < 0.05) rect_ = r;
  target_ = r;
  owner_ = button;
  leaving_ = false;
  instant_ = Ds::animationsOff();
  if (instant_) {
    rect_ = r;
    amount_ = 1;
    bump();
  } else if (!ticker_.isActive()) {
    // Elapsed time counts from start(), so lastTick_ has to go back to 0 for a correct first step.
    lastTick_ = 0;
    ticker_.start();
  }
}

void HoverGlide::exit(DockButton* button, bool gone) {
  // A late exit is ignored: if the pointer has already entered button B, leaving A must not clear
  // B's highlight.
  if (button != owner_ || !button) return;
  owner_ = nullptr;
  leaving_ = true;
  // clock_ moves only in tick(), so the delay before fading is counted in ticker time.
  leftAt_ = clock_;
  if (instant_ || gone) {
    ticker_.stop();
    amount_ = 0;
    bump();
  } else if (!ticker_.isActive()) {
    lastTick_ = 0;
    ticker_.start();
  }
}

void HoverGlide::tick(double elapsed) {
  double dt = elapsed - lastTick_;
  lastTick_ = elapsed;
  clock_ += dt;
  // The highlight holds for 0.09 s after an exit, so entering a neighbour in that time slides it
  // instead of fading: an exit at clock 2.00 starts to fade past 2.09.
  bool fading = leaving_ && clock_ - leftAt_ > 0.09;
  // The share of the remaining distance covered in this step, which keeps the speed the same at
  // any frame rate: a dt of 0.016 s gives about 0.30, and 0.045 s about 0.63.
  double k = 1 - std::exp(-dt / 0.045);
  amount_ += ((fading ? 0.0 : 1.0) - amount_) * k;
  if (target_) {
    const Rect& t = *target_;
    rect_ = {rect_.x + (t.x - rect_.x) * k, rect_.y + (t.y - rect_.y) * k,
             rect_.width + (t.width - rect_.width) * k, rect_.height + (t.height - rect_.height) * k};
  }
  bump();
  // Leaving, but still inside the hold time, matches neither branch below, so the ticker runs on
  // until the fade can begin.
  bool stop = false;
  if (fading) {
    if (amount_ < 0.01) {
      amount_ = 0;
      stop = true;
    }
  } else if (!leaving_ && amount_ > 0.99 && target_ &&
             (rect_.center() - target_->center()).length() < 0.3 &&
             std::abs(rect_.width - target_->width) < 0.3) {
    // Snaps the last fraction of a pixel so the highlight rests exactly on the button.
    rect_ = *target_;
    stop = true;
  }
  if (stop) {
    ticker_.stop();
    bump();
  }
}

void HoverGlide::onPaint(Canvas& canvas) {
  if (amount_ <= 0.01) return;
  Color c = Ds::tint(AccentScope::of(this), 0.08);
  c = c.withOpacity(c.opacity() * amount_);
  double r = std::min(rect_.width, rect_.height) / 2;
  canvas.drawRoundedRect(rect_, Radii(r), Paint::fill(c));
}

// ---- DockButton

DockButton::DockButton(std::string label, Icon icon, std::function<void()> onTap, DockButtonOptions o)
    : TooltipArea(label), label_(std::move(label)), icon_(icon), onTap_(std::move(onTap)), o_(std::move(o)) {
  setHitTestMode(HitTestMode::Self);
  auto face = std::make_unique<BoxView>(Decoration::filled(colors::kTransparent, Radii(o_.size / 2)));
  face->setFixedSize(o_.size, o_.size);
  face_ = face.get();
  fill_ = std::make_unique<ColourTween>(colors::kTransparent, [this](Color c) { face_->setColor(c); });
  DsPressableOptions po;
  // onTap_ is kept as well, because contentColour() and onHoverChanged() use it to tell whether
  // the button is enabled.
  po.onTap = onTap_;
  po.label = label_;
  if (o_.filled) po.selected = o_.on;
  po.focusRadius = 22;
  po.pressScale = 0.92;
  auto slot = std::make_unique<Center>(std::move(face));
  pressable_ = add(std::make_unique<DsPressable>(std::move(po), std::move(slot), [this](bool hovered, bool) {
    hovered_ = hovered;
    refresh(hovered);
  }));
}

DockButton::~DockButton() {
  // The glide may be destroyed first, so glideAlive_ is checked before the pointer is used.
  // Passing true hides the highlight at once, as its button is gone.
  if (glide_ && !glideAlive_.expired()) glide_->exit(this, true);
}

Color DockButton::contentColour() const {
  const ColourScheme& s = editorTheme().scheme;
  // Disabled wins over on, and on wins over the custom tint.
  if (!onTap_) return s.onSurface.withOpacity(0.25);
  if (o_.on) return Ds::deep(AccentScope::of(this));
  return o_.tint.value_or(s.onSurfaceVariant);
}

void DockButton::refresh(bool hovered) {
  Color accent = AccentScope::of(this);
  // With a glide above, the hover colour is left to it, or both would be drawn.
  Color fill = o_.on ? Ds::tint(accent, 0.18)
               : hovered && !glide_ ? Ds::tint(accent, 0.08)
                                    : colors::kTransparent;
  // The first look shows at once; later changes animate.
  fill_->animateTo(fill, settled_ ? Ds::motion(0.12) : 0);
  settled_ = true;
  Color c = contentColour();
  if (content_) face_->clearChildren();
  if (o_.glyph) {
    content_ = face_->add(std::make_unique<Center>(TextView::utf8(*o_.glyph, Ds::bodyStrong(c))));
  } else {
    Icon shown = o_.on && o_.filled ? *o_.filled : icon_;
    content_ = face_->add(std::make_unique<Center>(iconView(shown, o_.size >= 40 ? 22 : 19, c)));
  }
}

void DockButton::setOn(bool on) {
  o_.on = on;
  if (o_.filled) pressable_->setSelected(on);
  refresh(hovered_);
}

Size DockButton::onLayout(const Constraints& c) {
  if (!searched_) {
    glide_ = HoverGlide::of(this);
    if (glide_) glideAlive_ = glide_->alive_;
    settled_ = false;  // first layout in a tree: the accent is known only now
    refresh(hovered_);
    searched_ = true;
  } else if (!content_) {
    refresh(hovered_);
  }
  double w = Host::instance().viewportSize().width;
  bool compact = w > 0 && w < kCompactBelow;
  // The slot asks for 44 in height either way; below kCompactBelow its width is 44 too, whatever
  // the face size.
  Size slot = c.constrain({compact ? 44 : o_.size, 44});
  pressable_->layout(Constraints::tight(slot));
  pressable_->setPosition({});
  return slot;
}

void DockButton::onHoverChanged(bool inside) {
  if (!glide_ || glideAlive_.expired() || !onTap_) return;
  if (inside)
    glide_->enter(this);
  else
    glide_->exit(this);
}

std::unique_ptr<DockButton> dockButton(std::string label, Icon icon, std::function<void()> onTap,
                                       DockButtonOptions o) {
  return std::make_unique<DockButton>(std::move(label), icon, std::move(onTap), std::move(o));
}

}  // namespace vellumor::shell
