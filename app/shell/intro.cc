/*
 * Plays a timed opening screen: run_ moves from 0 to 1 and gives the pen, mark, tagline and button
 * each their window on that timeline. A press while it runs starts fast_, which drives run_ to its
 * end; a press after that calls go(), which reveals what lies behind and lets leave_ fade the
 * screen out. changed() asks for layout and paint at each step. onLayout and paintChildren work
 * out the same column separately, so their sizes and gaps must be changed together.
 */
#include "shell/intro.h"

#include <algorithm>
#include <cmath>

#include "shell/brand_mark.h"
#include "toolkit/canvas.h"
#include "toolkit/host.h"

namespace vellumor::shell {

using namespace toolkit;

namespace {
// Clamps first, so callers may pass a progress outside 0 to 1, such as (v - 0.3) / 0.7 early in
// the leave.
double ease(const Curve& c, double t) { return c.transform(std::clamp(t, 0.0, 1.0)); }
const Curve kInOutCubic = Curve::easeInOutCubic(), kOutCubic = Curve::easeOutCubic(),
            kInCubic = Curve::easeInCubic(), kInOutSine = Curve::easeInOutSine(), kEaseOut = Curve::easeOut();
const char* kTagline = "Write, draw and fill in your worksheets.\nAll in one place.";
}  // namespace

// Overshoots and settles: the scale grows to 1.03 at t = 0.82, then eases back to 1 at t = 1.
double introSettle(double t) {
  if (t < 0.82) return 1.03 * kOutCubic.transform(t / 0.82);
  return 1.03 - 0.03 * kInOutSine.transform((t - 0.82) / 0.18);
}

// Progress of x through the window a to b, held at 0 before and 1 after: part(0.6, 0.74, 0.67) is
// 0.5. a and b must differ.
double VellumorIntro::part(double a, double b, double x) { return std::clamp((x - a) / (b - a), 0.0, 1.0); }

// The pen writes between 0.04 and 0.62 of the timeline. Mixing 70% steady with 30% eased progress
// keeps it moving at the ends, where the eased curve alone would nearly stop.
double VellumorIntro::writing(double x) {
  double s = part(0.04, 0.62, x);
  return (0.7 * s + 0.3 * kInOutCubic.transform(s)) * sharedWord().total;
}

VellumorIntro::VellumorIntro(std::function<void()> onReveal, std::function<void()> onDone)
    : onReveal_(std::move(onReveal)), onDone_(std::move(onDone)),
      painter_(sharedWord(), [this] { return penTime_; }, [this] { return penFade(); }) {
  setFocusable(true);
  setHitTestMode(HitTestMode::Self);
  // The painter pulls penTime_ through its callback, so the value is stored before the repaint is
  // asked for.
  run_.addListener([this] {
    penTime_ = writing(run_.rawValue());
    changed();
  });
  // Maps fast_ onto what is left of run_: from 0.4, an eased progress of 0.5 gives 0.7.
  fast_.addListener([this] { run_.setValue(fastFrom_ + (1 - fastFrom_) * kEaseOut.transform(fast_.rawValue())); });
  leave_.addListener([this] { changed(); });
  leave_.addStatusListener([this](AnimationStatus s) {
    if (s == AnimationStatus::Completed && !done_) {
      done_ = true;
      if (onDone_) onDone_();
    }
  });
  button_ = add(std::make_unique<DsButton>("Get started", [this] { go(); }, DsButtonKind::primary, std::nullopt, 48));
  // Start after the first frame, if still shown.
  std::weak_ptr<bool> alive = alive_;
  // The callback may outlive this view, so it holds a weak_ptr and tests it before touching any
  // member.
  Host::instance().addPostFrameCallback([this, alive] {
    if (alive.expired() || started_) return;
    started_ = true;
    if (Ds::animationsOff())
      run_.setValue(1);
    else
      run_.forward();
  });
}

// The listeners capture this, so the animations stop before the members go.
VellumorIntro::~VellumorIntro() {
  run_.stop();
  leave_.stop();
  fast_.stop();
}

// Shares its window with the mark's entrance in paintChildren, so the pen fades as the mark
// appears.
double VellumorIntro::penFade() const { return 1 - part(0.6, 0.74, run_.rawValue()); }

// A view 600 wide gives a word of 432; from about 778 on, the cap of 560 holds.
double VellumorIntro::wordWidth() const { return std::min(0.72 * size().width, 560.0); }

double VellumorIntro::wordHeight() const {
  const Rect& b = sharedWord().bounds;
  return wordWidth() * b.height / b.width;
}

// Layout is needed as well as paint, because onLayout sets the button's position, opacity and hit
// testing.
void VellumorIntro::changed() {
  markNeedsLayout();
  markNeedsPaint();
}

void VellumorIntro::skipOrGo() {
  if (run_.rawValue() >= 1) {
    go();
    return;
  }
  // Play the rest of the timeline fast; a new skip restarts from where it is.
  fastFrom_ = run_.rawValue();
  // fastFrom_ is already taken here, so resetting fast_ to 0 leaves the timeline where it was
  // instead of jumping back.
  run_.stop();
  fast_.stop();
  fast_.setValue(0);
  fast_.forward();
}

void VellumorIntro::go() {
  if (leave_.isAnimating() || leave_.rawValue() != 0 || revealed_) return;
  // Set before the callback, so a call to go() from inside onReveal_ returns at once.
  revealed_ = true;
  if (onReveal_) onReveal_();
  leave_.setDuration(Ds::motion(kLeave));
  // With no duration there is nothing to animate, so the end is reached here; done_ keeps onDone_
  // to one call whichever path comes first.
  if (leave_.duration() <= 0) {
    leave_.setValue(1);
    if (!done_) {
      done_ = true;
      if (onDone_) onDone_();
    }
  } else {
    leave_.forward();
  }
}

namespace {
struct Geometry {
  double w, h, m, top, tagTop, buttonTop;
};
}  // namespace

Size VellumorIntro::onLayout(const Constraints& c) {
  Size s = c.biggest();
  if (!std::isfinite(s.width) || !std::isfinite(s.height)) s = {1280, 720};
  double r = run_.rawValue();
  double lift = ease(kInOutCubic, part(0.7, 0.86, r));
  double d = ease(kOutCubic, part(0.86, 1.0, r));
  // Focus is asked for at the first layout only, so later ones don't take it back from another
  // view.
  if (!focusTaken_) {
    focusTaken_ = true;
    requestFocus();
  }
  Size bs = button_->layout(Constraints::loose(s));
  double w = std::min(0.72 * s.width, 560.0);
  const Rect& b = sharedWord().bounds;
  double h = w * b.height / b.width;
  TextLayout tag = TextLayout::fromUtf8(kTagline, Ds::body(Ds::muted), {TextAlign::Center});
  double total = h + tag.height() + 24 + bs.height;
  double top = (s.height - total) / 2;
  // The button rises its last 8 units as d goes to 1 and moves up 16 with the lift: the offset is
  // +8 at d = 0, lift = 0 and -16 once both are 1.
  button_->setPosition({(s.width - bs.width) / 2, top + h + tag.height() + 24 + (1 - d) * 8 - 16 * lift});
  button_->setOpacity(d);
  // It ignores input until fully shown, and while leaving.
  button_->setHitTestMode(d >= 1 && leave_.rawValue() == 0 ? HitTestMode::Self : HitTestMode::None);
  return s;
}

void VellumorIntro::onPaint(Canvas& canvas) {
  double v = leave_.rawValue();
  // The backdrop stays opaque for the first 30% of the leave, while the content, gone at 55%, is
  // already fading.
  double backdrop = 1 - ease(kInOutCubic, (v - 0.3) / 0.7);
  canvas.drawRect(bounds(), Paint::fill(Ds::white.withOpacity(backdrop)));
}

void VellumorIntro::paintChildren(Canvas& canvas) {
  Size s = size();
  double v = leave_.rawValue();
  double e = ease(kInCubic, v / 0.55);
  double r = run_.rawValue();
  double lift = ease(kInOutCubic, part(0.7, 0.86, r));
  double t = ease(kOutCubic, part(0.78, 0.92, r));
  double ms = part(0.6, 0.74, r);
  double w = wordWidth(), h = wordHeight(), m = 0.42 * h;
  const Rect& b = sharedWord().bounds;
  TextLayout tag = TextLayout::fromUtf8(kTagline, Ds::body(Ds::muted), {TextAlign::Center});
  double total = h + tag.height() + 24 + button_->size().height;
  double top = (s.height - total) / 2;

  canvas.saveLayer(1 - e);
  // Content: up by 16e, scaled by 1 - 0.03e about the centre.
  canvas.translate(s.width / 2, s.height / 2 - 16 * e);
  canvas.scale(1 - 0.03 * e, 1 - 0.03 * e);
  canvas.translate(-s.width / 2, -s.height / 2);

  // Word and mark group: (w + 0.9 m) x h, scaled by 1 - 0.12 lift about its centre, up by 32 lift.
  double gw = w + 0.9 * m, gx = (s.width - gw) / 2;
  canvas.save();
  canvas.translate(gx + gw / 2, top + h / 2 - 32 * lift);
  canvas.scale(1 - 0.12 * lift, 1 - 0.12 * lift);
  canvas.translate(-gw / 2, -h / 2);
  painter_.paint(canvas, {w, h});
  // The mark stands on the word's baseline.
  double mx = w - 0.05 * m, my = (-b.y) * h / b.height - 0.98 * m;
  // The mark is opaque after a third of its window, while it still turns and grows.
  double opacity = std::min(3 * ms, 1.0);
  if (opacity > 0) {
    canvas.saveLayer(opacity);
    // Moves the origin to the mark's foot, so the turn and the scale leave its standing point in
    // place.
    canvas.translate(mx + m / 2, my + m);  // bottom centre
    canvas.rotate((1 - kOutCubic.transform(ms)) * -0.35);
    double k = introSettle(ms);
    canvas.scale(k, k);
    canvas.translate(-m / 2, -m);
    paintMark(canvas, {m, m}, Color(0xFF38C793));
    canvas.restore();
  }
  canvas.restore();

  if (t > 0) {
    canvas.saveLayer(t);
    // The width is set after the height was read, since onLayout measures the text without it and
    // both must get the same column.
    tag.setMaxWidth(s.width);
    canvas.drawText(tag, {0, top + h + (1 - t) * 8 - 16 * lift});
    canvas.restore();
  }
  canvas.restore();
  // The button gets its own layer: it fades with the content but takes no part in the shift and
  // shrink above.
  canvas.saveLayer(1 - e);
  View::paintChildren(canvas);
  canvas.restore();
}

// Reports each event as handled, also during the leave; only Down acts, so one click counts once.
bool VellumorIntro::onPointer(const PointerEvent& e) {
  if (leave_.rawValue() > 0) return true;
  if (e.phase == PointerPhase::Down) {
    if (!hasFocus()) requestFocus();
    skipOrGo();
  }
  return true;
}

bool VellumorIntro::onKey(const KeyEvent& e) {
  // Unlike pointer events, keys are passed on during the leave.
  if (e.phase != KeyPhase::Down || leave_.rawValue() > 0) return false;
  if (e.keyval == keys::kReturn || e.keyval == keys::kKpEnter || e.keyval == keys::kSpace || e.keyval == keys::kEscape) {
    skipOrGo();
    return true;
  }
  return false;
}

}  // namespace vellumor::shell
