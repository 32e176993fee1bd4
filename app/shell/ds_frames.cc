/*
 * Provides the frames the shell places around content: dialogs, cards, cover layers and a view
 * that fades out when left alone. showDialog() pushes a built view onto the navigator, and
 * DialogFrame lays out a title, a body and a row of actions. CardFrame drives its border and
 * shadow with two ColourTweens that share one apply(). FadeAfter shows itself when its notifier
 * changes and hides when its timer ends.
 */
#include "shell/ds_frames.h"

#include <algorithm>

#include "shell/ds_menu.h"
#include "toolkit/canvas.h"
#include "toolkit/host.h"

namespace vellumor::shell {

using namespace toolkit;

bool showDialog(View* context, std::function<std::unique_ptr<View>()> builder,
                std::function<void(std::any)> onResult) {
  Navigator* nav = context ? Navigator::of(context) : nullptr;
  // On false nothing was pushed, and onResult will not be called.
  if (!nav || !builder) return false;
  RouteOptions o = RouteOptions::dialog(true);
  o.barrierColor = Ds::ink.withOpacity(0.32);
  o.durationSeconds = Ds::motion(0.18);
  o.reverseDurationSeconds = Ds::motion(0.12);
  // With animations off both durations are 0 and the route opens without a transition.
  o.transition = o.durationSeconds > 0 ? RouteTransition::Custom : RouteTransition::None;
  o.customTransition = [](AnimationController& a, std::unique_ptr<View> content) {
    return std::make_unique<DsPopupTransition>(a, Alignment::center(), std::move(content),
                                               Curve::easeOutCubic(), Curve::easeInCubic(), 0.95);
  };
  nav->push(builder(), o, [onResult](std::any r) {
    if (onResult) onResult(std::move(r));
  });
  return true;
}

// ---- DialogFrame

namespace {
// Lays out title, body and actions; the frame decides the width and the body's room.
class FrameColumn : public View {
 public:
  // Must be set before the first layout; DialogFrame does so at the end of its constructor.
  std::function<Size(const Constraints&)> layoutFn;

 protected:
  Size onLayout(const Constraints& c) override { return layoutFn(c); }
};
}  // namespace

DialogFrame::DialogFrame(std::string title, std::unique_ptr<View> body, std::vector<std::unique_ptr<View>> actions,
                         bool padBody, double maxWidth)
    : maxWidth_(maxWidth), padBody_(padBody) {
  setHitTestMode(HitTestMode::ChildrenOnly);
  const Theme t = Ds::theme();
  Decoration d = Decoration::filled(t.dialogBackground, Radii(t.dialogRadius));
  d.borderColor = t.dialogBorder;
  d.borderWidth = 1;
  auto holder = std::make_unique<FrameColumn>();
  holder->setHitTestMode(HitTestMode::ChildrenOnly);
  FrameColumn* column = holder.get();
  title_ = holder->add(std::make_unique<Padding>(Insets{24, 24, 24, 16}, TextView::utf8(title, t.dialogTitle)));
  body_ = holder->add(std::make_unique<Padding>(padBody ? Insets{24, 0, 24, 0} : Insets{}, std::move(body)));
  if (!actions.empty()) {
    auto row = std::make_unique<Row>();
    row->setMainAlign(MainAlign::End);
    row->setCrossAlign(CrossAlign::Center);
    row->setSpacing(8);
    for (auto& a : actions) row->addChild(std::move(a));
    actions_ = holder->add(std::make_unique<Padding>(Insets::all(24), std::move(row)));
  }
  surface_ = add(std::make_unique<BoxView>(d, std::move(holder)));
  column->layoutFn = [this](const Constraints& c) { return layoutColumn(c.maxWidth, c.maxHeight); };
}

Size DialogFrame::layoutColumn(double w, double availH) {
  Constraints row{w, w, 0, kInfinity};
  Size ts = title_->layout(row);
  // Without actions this is the space under the body; the actions row brings its own 24 px
  // padding.
  double tail = 24;
  if (actions_) tail = actions_->layout(row).height;
  // The body shrinks when space is short; title and actions stay.
  double bodyMax = std::max(0.0, availH - ts.height - tail);
  // With 400 px available, a title of 60 and a tail of 92, the body gets at most 248.
  Size bs = body_->layout({w, w, 0, bodyMax});
  // Reaching the limit is taken as a sign that content may stick out, so it is clipped there.
  body_->setClipsChildren(bs.height >= bodyMax);
  title_->setPosition({0, 0});
  body_->setPosition({0, ts.height});
  if (actions_) actions_->setPosition({0, ts.height + bs.height});
  return {w, ts.height + bs.height + tail};
}

Size DialogFrame::onLayout(const Constraints& c) {
  // 16 px from every window edge, at most maxWidth wide.
  double availW = std::max(0.0, (c.hasBoundedWidth() ? c.maxWidth : maxWidth_ + 32) - 32);
  double availH = std::max(0.0, (c.hasBoundedHeight() ? c.maxHeight : kInfinity) - 32);
  // A 500 px window leaves 468; with maxWidth 420 the surface is 420 and the frame asks for 452.
  double w = std::min(maxWidth_, availW);
  Size s = surface_->layout({w, w, 0, availH});
  surface_->setPosition({16, 16});
  return c.constrain({s.width + 32, s.height + 32});
}

// ---- CardFrame

CardFrame::CardFrame(double width, double height, bool raised, std::unique_ptr<View> child)
    : width_(width), height_(height) {
  setHitTestMode(HitTestMode::ChildrenOnly);
  Decoration d = Decoration::filled(colors::kWhite, Radii(16));
  d.borderWidth = 1;
  box_ = add(std::make_unique<BoxView>(d, std::move(child)));
  box_->setClipToRadius(true);
  // apply() also runs inside these two constructors, where border_ or shadow_ is still null, hence
  // its early return and the explicit call below.
  border_ = std::make_unique<ColourTween>(raised ? Ds::lineStrong : Ds::line, [this](Color) { apply(); });
  // The hidden shadow has the same red, green and blue at alpha 0, so only its strength animates.
  shadow_ = std::make_unique<ColourTween>(raised ? Color(0x14171A1F) : Color(0x00171A1F), [this](Color) { apply(); });
  apply();
}

void CardFrame::apply() {
  if (!border_ || !shadow_) return;
  // Starts from the current decoration so fill, radius and border width survive.
  Decoration d = box_->decoration();
  d.borderColor = border_->value();
  d.shadows.clear();
  if (shadow_->value().alpha() > 0) d.shadows.push_back({shadow_->value(), 18, {0, 6}, 0});
  box_->setDecoration(d);
}

void CardFrame::setRaised(bool raised) {
  border_->animateTo(raised ? Ds::lineStrong : Ds::line, Ds::motion(0.12));
  shadow_->animateTo(raised ? Color(0x14171A1F) : Color(0x00171A1F), Ds::motion(0.12));
}

Size CardFrame::onLayout(const Constraints& c) {
  Size s = c.constrain({width_, height_});
  box_->layout(Constraints::tight(s));
  box_->setPosition({});
  return s;
}

// ---- OverPrevious, Reveal

std::unique_ptr<View> overPrevious(bool enabled, bool visible, Color colour, std::unique_ptr<View> child) {
  if (!enabled) return child;
  auto stack = std::make_unique<Stack>();
  stack->setExpand(true);
  stack->add(std::make_unique<BoxView>(Decoration::filled(colour)));
  stack->addChild(std::move(child));
  stack->setOpacity(visible ? 1 : 0);
  return stack;
}

std::unique_ptr<View> reveal(bool done, Color colour) {
  if (done) return std::make_unique<SizedBox>(0.0, 0.0);
  auto box = std::make_unique<BoxView>(Decoration::filled(colour));
  // Takes no pointer input while it covers the content.
  box->setHitTestMode(HitTestMode::None);
  return box;
}

// ---- FadeAfter

FadeAfter::FadeAfter(Observable<int>& notifier, std::unique_ptr<View> child, double holdSeconds)
    : notifier_(notifier), hold_(holdSeconds),
      fade_(std::make_unique<AnimationController>(0.12, Curve::linear())) {
  setHitTestMode(HitTestMode::Self);
  if (child) addChild(std::move(child));
  fade_->addListener([this] { setOpacity(fade_->value()); });
  fade_->setValue(1);
  visible_ = true;
  // The destructor removes this listener again, so the notifier must outlive the view.
  listener_ = notifier_.addListener([this] { changed(); });
  // Starts the first hold, so the view fades even if the notifier never changes.
  changed();
}

namespace {

// What a view and everything inside it paint, in the view's own coordinates.
toolkit::Rect reachOf(const View& v) {
  toolkit::Rect r = v.paintBounds();
  for (size_t i = 0; i < v.childCount(); ++i) {
    const View* c = v.childAt(i);
    // A child's reach is in its own coordinates and must be shifted: a child at x 10 that paints 0
    // to 20 reaches 10 to 30 here.
    r = r.united(reachOf(*c).translated(c->position()));
  }
  return r;
}

}  // namespace

toolkit::Rect FadeAfter::paintBounds() const {
  toolkit::Rect r = bounds();
  for (size_t i = 0; i < childCount(); ++i) r = r.united(reachOf(*childAt(i)).translated(childAt(i)->position()));
  return r;
}

FadeAfter::~FadeAfter() {
  // The timer's callback holds this and must not fire after destruction.
  timer_.cancel();
  notifier_.removeListener(listener_);
}

void FadeAfter::setShown(bool shown) {
  visible_ = shown;
  // These two durations stay even when animations are off: the counter must still fade.
  fade_->setDuration(shown ? 0.12 : 0.22);
  fade_->animateTo(shown ? 1 : 0);
  // A faded view must not catch the pointer in place of what is under it.
  setHitTestMode(shown ? HitTestMode::Self : HitTestMode::None);
}

void FadeAfter::changed() {
  // When already shown, the view skips the fade-in and only the timer is started: a hold of 0.5 s
  // is 500 ms.
  if (!visible_) setShown(true);
  timer_.start(int(hold_ * 1000), [this] { setShown(false); });
}

bool TextFocus::unfocus() {
  // Focus is left alone during a frame phase; false tells the caller that nothing was released.
  if (Host::instance().inFramePhase()) return false;
  releaseFocus();
  return true;
}

}  // namespace vellumor::shell
