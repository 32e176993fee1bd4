/*
 * Places popups beside a control, builds menus, and supplies the transitions popups and notes grow
 * with. showDsPopup and showDsMenuEntries fill a request and pass it through showBeside, which
 * picks the sides now and leaves the placing for the host's layout. In a menu, a tap runs from a
 * row's DsPressable to the panel's choose(), which hands on the entry's value. The rows share the
 * flag behind lastInputWasKey(), so their highlight follows a switch between keys and pointer.
 * Both transitions listen to an animation controller they don't own.
 */
#include "shell/ds_menu.h"

#include "shell/ds_popup_host.h"

#include <algorithm>
#include <cmath>

#include "toolkit/canvas.h"
#include "toolkit/host.h"

namespace vellumor::shell {

using namespace toolkit;

// Opens below when more than 160 is free under the anchor or the anchor sits in the upper half. On
// a screen 800 high, an anchor ending at 600 opens below (800 > 760); one centred at 690 and
// ending at 700 opens above. `right` lines up the right edges, so a popup from the right half of
// the screen extends leftwards.
PopupSides popupSides(const Rect& anchor, Size screen) {
  PopupSides s;
  s.below = screen.height > anchor.bottom() + 160 || anchor.center().y < screen.height / 2;
  s.right = anchor.center().x > screen.width / 2;
  return s;
}

// Works in the coordinates of `area` and keeps 8 clear of its edges. With an area 400 wide,
// content 180 wide and an anchor ending at 396, x starts at 216 and is pulled back to 212.
Point placePopup(const Rect& anchor, double gap, PopupSides sides, Size area, Size content) {
  double x = sides.right ? anchor.right() - content.width : anchor.left();
  double y = sides.below ? anchor.bottom() + gap : anchor.top() - gap - content.height;
  // The upper bound wins when the content is wider than the room, as a clamp would have it.
  x = std::max(8.0, std::min(x, area.width - content.width - 8));
  // Content too tall for the area ends at 8, so its top stays in view: 700 in an area of 600 gives
  // a limit of -108, which the outer max lifts to 8.
  y = std::max(8.0, std::min(y, area.height - content.height - 8));
  return {x, y};
}

std::unique_ptr<View> dsPopupSurface(std::unique_ptr<View> child) {
  Decoration d = Decoration::filled(colors::kWhite, Radii(16));
  d.borderColor = Ds::lineStrong;
  d.borderWidth = 1;
  d.shadows.push_back(Ds::popupShadow());
  return std::make_unique<BoxView>(d, std::move(child));
}

// ---- DsPopupTransition

DsPopupTransition::DsPopupTransition(AnimationController& animation, Alignment alignment,
                                     std::unique_ptr<View> child, Curve in, Curve out, double fromScale)
    : animation_(animation), alive_(animation.lifetime()), alignment_(alignment), in_(std::move(in)),
      out_(std::move(out)), fromScale_(fromScale) {
  setHitTestMode(HitTestMode::ChildrenOnly);
  addChild(std::move(child));
  listener_ = animation_.addListener([this] { update(); });
  // Sets the opacity before the first frame; the pivot is put right by onLayout, once the child
  // has a size.
  update();
}

DsPopupTransition::~DsPopupTransition() {
  // The controller may be destroyed first, and then animation_ must not be touched.
  if (!alive_.expired()) animation_.removeListener(listener_);
}

// Scales the child about the aligned point by moving that point to the origin, scaling, and moving
// it back. With fromScale_ 0.9 and a value of 0.5 the scale is 0.95; alignment x of 1 on a child
// 200 wide pins its right edge, at 200.
void DsPopupTransition::update() {
  double raw = animation_.rawValue();
  value_ = animation_.status() == AnimationStatus::Reverse ? out_.transform(raw) : in_.transform(raw);
  // A curve may run outside 0 to 1: the opacity is clamped, while the scale below follows the raw
  // curve.
  setOpacity(std::clamp(value_, 0.0, 1.0));
  Size s = childCount() ? childAt(0)->size() : Size{};
  double k = fromScale_ + (1 - fromScale_) * value_;
  double ax = s.width * (alignment_.x + 1) / 2, ay = s.height * (alignment_.y + 1) / 2;
  if (childCount())
    childAt(0)->setTransform(Matrix4::translation(ax, ay) * Matrix4::scaling(k, k) *
                             Matrix4::translation(-ax, -ay));
}

Size DsPopupTransition::onLayout(const Constraints& c) {
  Size s = layoutAsProxy(c);
  update();
  return s;
}

// ---- Popups beside their control

namespace {

// Opens on the screen's popup host beside context, growing out of the corner nearest it.
bool showBeside(View* context, DsPopupHost::Request r) {
  Navigator* nav = context ? Navigator::of(context) : nullptr;
  DsPopupHost* host = nav ? DsPopupHost::of(context) : nullptr;
  if (!host) return false;
  // Two frames of reference are in play: the sides are judged in window coordinates, while the
  // popup is placed in the navigator's own, hence the translated anchor.
  const Rect global = context->rectToRoot(context->bounds());
  // The popup layer fills the navigator.
  const Rect anchor = global.translated(Point{0, 0} - nav->toRoot({0, 0}));
  const PopupSides sides =
      popupSides(global, Host::instance().viewportSize().width > 0 ? Host::instance().viewportSize() : nav->size());
  r.kind = -1;
  r.anchorRoot = global;
  // The corner nearest the control: a popup below with right edges lined up gets {1, -1}, its top
  // right.
  r.corner = {sides.right ? 1.0 : -1.0, sides.below ? -1.0 : 1.0};
  // The 16 is the margin of 8 on both sides that placePopup keeps; the two must change together.
  r.room = [](Size s) { return Size{s.width - 16, s.height - 16}; };
  // Captured by value, since this runs again at each layout, long after this function has
  // returned. The area is then current, but the anchor stays where it was at opening.
  r.place = [anchor, sides](Size s, Size box) { return placePopup(anchor, 6, sides, s, box); };
  // As a dialog would: the screen below gives up its focus and its presses, and the barrier
  // says it dismisses.
  r.takesFocus = true;
  r.barrierLabel = "Dismiss";
  host->show(std::move(r));
  return true;
}

}  // namespace

// Returns false, without ever calling onResult, when there is nothing to build or no navigator to
// show it on. An empty builder has to be refused here because the host takes a request without one
// for a menu. Dismissal by Escape or the barrier reaches onResult as an empty any.
bool showDsPopup(View* context, ContentBuilder builder, PopupResult onResult) {
  if (!builder) return false;
  DsPopupHost::Request r;
  r.build = std::move(builder);
  r.closed = [onResult](std::any v) {
    if (onResult) onResult(std::move(v));
  };
  return showBeside(context, std::move(r));
}

// Leaves `build` empty, which makes the host build a DsMenuPanel from the entries. The chosen
// entry's value arrives through `closed`, as does the empty any of a dismissal.
bool showDsMenuEntries(View* context, std::vector<DsMenuEntry> entries, PopupResult onResult) {
  DsPopupHost::Request r;
  r.menu = std::move(entries);
  r.closed = [onResult](std::any v) {
    if (onResult) onResult(std::move(v));
  };
  return showBeside(context, std::move(r));
}

// ---- Menus

std::vector<bool> menuDividers(const std::vector<DsMenuEntry>& items) {
  std::vector<bool> d(items.size(), false);
  // A run of danger entries gets one line, above its first, and none when it opens the menu:
  // plain, danger, danger gives false, true, false.
  for (size_t i = 0; i < items.size(); ++i)
    d[i] = items[i].separator || (items[i].danger && i > 0 && !items[i - 1].danger);
  return d;
}

namespace {
struct KeyInput {
  Observable<bool> flag{false};
  int keyId = 0, pointerId = 0;
};
KeyInput gKeyInput;
}  // namespace

// The observers are checked on each call and, if either is gone, both are registered anew;
// removing the survivor first keeps it from being doubled. The Observable itself stays the same,
// so listeners added earlier remain attached.
Observable<bool>& lastInputWasKey() {
  Host& h = Host::instance();
  if (!h.hasObserver(gKeyInput.keyId) || !h.hasObserver(gKeyInput.pointerId)) {
    h.removeObserver(gKeyInput.keyId);
    h.removeObserver(gKeyInput.pointerId);
    gKeyInput.keyId = h.addKeyObserver([](const KeyEvent&) { gKeyInput.flag.set(true); });
    gKeyInput.pointerId = h.addPointerObserver([](const PointerEvent&) { gKeyInput.flag.set(false); });
  }
  return gKeyInput.flag;
}

DsMenuRow::DsMenuRow(std::string label, std::function<void()> onTap, std::optional<Icon> icon, bool danger,
                     bool quiet, bool autofocus, int maxLines, std::optional<TextStyle> style) {
  bool enabled = bool(onTap);
  // Disabled outranks danger, and danger outranks quiet.
  colour_ = !enabled ? Ds::muted.withOpacity(0.5) : danger ? Ds::danger : quiet ? Ds::muted : Ds::ink;
  auto row = std::make_unique<Row>();
  row->setCrossAlign(CrossAlign::Center);
  if (icon) {
    row->add(iconView(*icon, 20, danger || !enabled ? colour_ : Ds::muted));
    row->add(std::make_unique<SizedBox>(12.0, std::nullopt));
    // The icon's 20 plus the gap of 12. naturalWidth() must match what is really laid out, or the
    // panel comes out too narrow and the label is cut short.
    natural_ += 32;
  }
  TextStyle ts = style ? *style : Ds::control(colour_);
  // The row's state decides the colour, even over a style passed in.
  ts.color = colour_;
  ParagraphStyle para;
  para.maxLines = maxLines;
  para.ellipsis = true;
  // The 24 is the face's left and right insets of 12.
  natural_ += TextLayout::fromUtf8(label, ts).width() + 24;
  row->add(expanded(TextView::utf8(label, ts, para)));
  auto face = std::make_unique<BoxView>(Decoration::filled(Ds::wash.withAlpha(0), Radii(10)), std::move(row),
                                        Insets{12, 8, 12, 8});
  face_ = face.get();
  // Starts from the same wash at alpha 0, so the fade changes only the alpha and not the hue.
  fill_ = std::make_unique<ColourTween>(Ds::wash.withAlpha(0), [this](Color c) { face_->setColor(c); });
  DsPressableOptions o;
  o.onTap = std::move(onTap);
  o.label = label;
  o.autofocus = autofocus;
  o.focusRadius = 10;
  o.pressScale = 0.98;
  o.focusRing = false;
  pressable_ = add(std::make_unique<DsPressable>(
      std::move(o), std::make_unique<MinBox>(std::move(face), 0, 44), [this](bool hovered, bool focused) {
        hovered_ = hovered;
        focused_ = focused;
        refresh();
      }));
  // Focus and hover may stay as they are while the input kind changes, so the highlight has to
  // follow this flag too.
  keyListener_ = lastInputWasKey().addListener([this] { refresh(); });
  refresh();
}

DsMenuRow::~DsMenuRow() { lastInputWasKey().removeListener(keyListener_); }

void DsMenuRow::refresh() {
  // DsPressable reports its look from inside its own constructor, before pressable_ is assigned;
  // the constructor's closing refresh() then settles the state.
  bool enabled = pressable_ && pressable_->enabled();
  // Focus alone doesn't highlight: a row focused in a menu opened with the pointer stays plain
  // until a key is used.
  highlighted_ = enabled && (hovered_ || (focused_ && lastInputWasKey().value()));
  if (fill_) fill_->animateTo(highlighted_ ? Ds::wash : Ds::wash.withAlpha(0), Ds::motion(0.12));
}

DsMenuPanel::DsMenuPanel(std::vector<DsMenuEntry> items, std::function<void(std::any)> onSelected,
                         bool autofocusFirst)
    : items_(std::move(items)), onSelected_(std::move(onSelected)) {
  setHitTestMode(HitTestMode::ChildrenOnly);
  setFocusScope(true);  // Tab stays inside the menu
  std::optional<size_t> first;
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i].enabled) {
      first = i;
      break;
    }
  std::vector<bool> dividers = menuDividers(items_);
  for (size_t i = 0; i < items_.size(); ++i) {
    const DsMenuEntry& it = items_[i];
    if (dividers[i]) {
      auto line = std::make_unique<BoxView>(Decoration::filled(Ds::line));
      line->setFixedSize(std::nullopt, 1);
      add(std::make_unique<Padding>(Insets{0, 4, 0, 4}, std::move(line)));
    }
    std::function<void()> tap;
    // A disabled entry keeps an empty function, which is what makes its row disabled. The index,
    // not the entry, is captured, so items_ must keep its order.
    if (it.enabled) tap = [this, i] { choose(i); };
    rows_.push_back(add(std::make_unique<DsMenuRow>(it.label, tap, it.icon, it.danger, it.quiet,
                                                    autofocusFirst && first == i, 1, it.style)));
  }
}

void DsMenuPanel::choose(size_t i) {
  // Copied first, since selecting may close the popup and take items_ with it. Each path below
  // returns without touching the panel again.
  std::any v = items_[i].value;
  if (onSelected_) {
    onSelected_(v);
    return;
  }
  if (closeDsPopup(this, v)) return;
  if (Navigator* nav = Navigator::of(this)) nav->pop(v);
}

Size DsMenuPanel::onLayout(const Constraints& c) {
  double natural = 0;
  for (DsMenuRow* r : rows_) natural = std::max(natural, r->naturalWidth());
  // The 16 is the padding of 8 on each side. A widest row of 150 gives 166, raised to 180; one of
  // 300 gives 316, cut to 280. A narrower parent then wins over the minimum.
  double w = std::clamp(natural + 16, 180.0, 280.0);
  w = std::min(w, c.maxWidth);
  double inner = std::max(0.0, w - 16), y = 8;
  for (const auto& ch : children()) {
    Size s = ch->layout({inner, inner, 0, kInfinity});
    ch->setPosition({8, y});
    y += s.height;
  }
  return c.constrain({w, y + 8});
}

// ---- Opening a note

Alignment tapAlignment(std::optional<Point> tap, Size window) {
  // Maps the window onto -1 to 1: a tap at x 300 in a window 400 wide gives 0.5. Without a tap, or
  // with an empty window that would mean dividing by zero, it is the centre.
  if (!tap || window.isEmpty()) return Alignment::center();
  return {std::clamp(tap->x / window.width * 2 - 1, -1.0, 1.0),
          std::clamp(tap->y / window.height * 2 - 1, -1.0, 1.0)};
}

namespace {
class GrowTransition : public View {
 public:
  GrowTransition(AnimationController& a, Alignment al, std::unique_ptr<View> child)
      : a_(a), alive_(a.lifetime()), al_(al) {
    setHitTestMode(HitTestMode::ChildrenOnly);
    addChild(std::move(child));
    id_ = a_.addListener([this] { update(); });
  }
  ~GrowTransition() override {
    if (!alive_.expired()) a_.removeListener(id_);
  }

 protected:
  Size onLayout(const Constraints& c) override {
    Size s = layoutAsProxy(c);
    // size() is still the old size here: the first layout would scale about the corner.
    update(s);
    return s;
  }

 private:
  void update() { update(size()); }
  // Fades and scales from 0.94 to 1 about the aligned point, so a value of 0.5 gives 0.97. It
  // relies on the child added in the constructor.
  void update(Size s) {
    double raw = a_.rawValue();
    bool back = a_.status() == AnimationStatus::Reverse;
    double v = back ? Curve::easeInCubic().transform(raw) : Curve::easeOutCubic().transform(raw);
    setOpacity(std::clamp(v, 0.0, 1.0));
    double k = 0.94 + 0.06 * v;
    double ax = s.width * (al_.x + 1) / 2, ay = s.height * (al_.y + 1) / 2;
    childAt(0)->setTransform(Matrix4::translation(ax, ay) * Matrix4::scaling(k, k) * Matrix4::translation(-ax, -ay));
  }
  AnimationController& a_;
  std::weak_ptr<void> alive_;
  Alignment al_;
  int id_ = 0;
};
}  // namespace

RouteOptions openFromRoute(Alignment alignment, bool animate, bool instant) {
  RouteOptions o = RouteOptions::page(RouteTransition::Custom);
  o.durationSeconds = animate && !instant ? 0.28 : 0;
  o.reverseDurationSeconds = instant ? 0 : 0.22;
  o.customTransition = [alignment](AnimationController& a, std::unique_ptr<View> content) {
    return std::make_unique<GrowTransition>(a, alignment, std::move(content));
  };
  return o;
}

}  // namespace vellumor::shell
