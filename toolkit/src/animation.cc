/*
 * Turns frame times into animated values. A Ticker registers with the Host and converts a frame
 * time into the time since its first frame; AnimationController maps that onto a raw position
 * between 0 and 1, and value() sends the position through the Curve. On a step the value listeners
 * run before the status listeners hear that the end was reached. The controller owns its ticker,
 * so destroying it also takes the ticker off the Host.
 */
#include "toolkit/animation.h"

#include <algorithm>
#include <cmath>

#include "toolkit/host.h"

namespace toolkit {

Ticker::Ticker(std::function<void(double)> onTick) : onTick_(std::move(onTick)) {}

// The Host was given a plain pointer, which must not outlive the ticker.
Ticker::~Ticker() { Host::instance().removeTicker(this); }

void Ticker::start() {
  active_ = true;
  hasStartTime_ = false;  // the first frame after start() is time zero
  Host::instance().addTicker(this);
}

void Ticker::stop() {
  if (!active_) return;
  active_ = false;
  Host::instance().removeTicker(this);
}

void Ticker::tick(double frameTime) {
  if (!active_) return;
  if (!hasStartTime_) {
    hasStartTime_ = true;
    startTime_ = frameTime;
  }
  onTick_(std::max(0.0, frameTime - startTime_));
}

// ---- Curves.

Curve Curve::cubicBezier(double x1, double y1, double x2, double y2) {
  Curve c;
  c.kind_ = Kind::Bezier;
  // x is held in 0 to 1 so that x(s) does not turn back, which the bisection in transform() needs.
  // y stays free, which lets easeOutBack, with 1.275, overshoot its end.
  c.x1_ = std::clamp(x1, 0.0, 1.0);
  c.y1_ = y1;
  c.x2_ = std::clamp(x2, 0.0, 1.0);
  c.y2_ = y2;
  return c;
}
Curve Curve::linear() { return {}; }
Curve Curve::ease() { return cubicBezier(0.25, 0.1, 0.25, 1.0); }
Curve Curve::easeIn() { return cubicBezier(0.42, 0, 1, 1); }
Curve Curve::easeOut() { return cubicBezier(0, 0, 0.58, 1); }
Curve Curve::easeInOut() { return cubicBezier(0.42, 0, 0.58, 1); }
Curve Curve::fastOutSlowIn() { return cubicBezier(0.4, 0, 0.2, 1); }
Curve Curve::decelerate() {
  return custom([](double t) { return 1 - (1 - t) * (1 - t); });
}
Curve Curve::easeInSine() { return cubicBezier(0.47, 0, 0.745, 0.715); }
Curve Curve::easeOutSine() { return cubicBezier(0.39, 0.575, 0.565, 1); }
Curve Curve::easeInOutSine() { return cubicBezier(0.445, 0.05, 0.55, 0.95); }
Curve Curve::easeInQuad() { return cubicBezier(0.55, 0.085, 0.68, 0.53); }
Curve Curve::easeOutQuad() { return cubicBezier(0.25, 0.46, 0.45, 0.94); }
Curve Curve::easeInOutQuad() { return cubicBezier(0.455, 0.03, 0.515, 0.955); }
Curve Curve::easeInCubic() { return cubicBezier(0.55, 0.055, 0.675, 0.19); }
Curve Curve::easeOutCubic() { return cubicBezier(0.215, 0.61, 0.355, 1); }
Curve Curve::easeInOutCubic() { return cubicBezier(0.645, 0.045, 0.355, 1); }
Curve Curve::easeOutBack() { return cubicBezier(0.175, 0.885, 0.32, 1.275); }
Curve Curve::custom(std::function<double(double)> f) {
  Curve c;
  c.kind_ = Kind::Custom;
  c.f_ = std::move(f);
  return c;
}

double Curve::transform(double t) const {
  t = std::clamp(t, 0.0, 1.0);
  if (t == 0 || t == 1) return t;  // every curve meets its ends exactly
  switch (kind_) {
    case Kind::Linear:
      return t;
    case Kind::Custom:
      return f_(t);
    case Kind::Bezier:
      break;
  }
  // One coordinate of a cubic Bezier whose end points are fixed at 0 and 1, with control values a
  // and b.
  auto bez = [](double a, double b, double s) {
    return 3 * a * (1 - s) * (1 - s) * s + 3 * b * (1 - s) * s * s + s * s * s;
  };
  // x(s) is monotonic for x1, x2 in [0, 1]: bisect for the s giving x = t.
  double lo = 0, hi = 1, s = t;
  // Forty halvings bound the work. For easeInOut and t = 0.5 the first s, 0.5, already fits and
  // gives y = 0.5.
  for (int i = 0; i < 40; ++i) {
    s = (lo + hi) / 2;
    double x = bez(x1_, x2_, s);
    if (std::abs(x - t) < 1e-7) break;
    (x < t ? lo : hi) = s;
  }
  return bez(y1_, y2_, s);
}

// ---- Controller.

AnimationController::AnimationController(double durationSeconds, Curve curve)
    : duration_(durationSeconds), curve_(std::move(curve)), ticker_([this](double e) { onTick(e); }) {}

AnimationController::~AnimationController() = default;

double AnimationController::value() const { return curve_.transform(raw_); }

void AnimationController::forward() {
  direction_ = AnimationStatus::Forward;
  animateTo(1);
}

void AnimationController::reverse() {
  direction_ = AnimationStatus::Reverse;
  animateTo(0);
}

void AnimationController::animateTo(double target) {
  target = std::clamp(target, 0.0, 1.0);
  direction_ = target >= raw_ ? AnimationStatus::Forward : AnimationStatus::Reverse;
  from_ = raw_;
  target_ = target;
  // A partly run animation takes its share of the duration, not the whole.
  span_ = duration_ * std::abs(target - raw_);
  // With a duration of 0.3 s, going from 0.75 to 0 gets a span of 0.225 s. A zero span, from a
  // zero duration or a target already reached, must skip the ticker because onTick divides by it.
  if (span_ <= 0) {
    ticker_.stop();
    setValue(target);
    return;
  }
  setStatus(direction_);
  ticker_.start();
}

void AnimationController::stop() { ticker_.stop(); }

void AnimationController::setValue(double raw) {
  // Ends a run in progress, which would otherwise overwrite the value on its next frame.
  ticker_.stop();
  raw_ = std::clamp(raw, 0.0, 1.0);
  notify();
  if (raw_ == 1)
    setStatus(AnimationStatus::Completed);
  else if (raw_ == 0)
    setStatus(AnimationStatus::Dismissed);
}

void AnimationController::onTick(double elapsed) {
  double t = std::min(1.0, elapsed / span_);
  raw_ = from_ + (target_ - from_) * t;
  if (t >= 1) {
    // Set exactly, because the sum may be off by a rounding error and the tests against 0 and 1
    // below compare for equality. Stopping before notify() means a run started by a listener is
    // not cancelled here.
    raw_ = target_;
    ticker_.stop();
  }
  notify();
  if (t >= 1) {
    if (raw_ == 1)
      setStatus(AnimationStatus::Completed);
    else if (raw_ == 0)
      setStatus(AnimationStatus::Dismissed);
  }
}

void AnimationController::setStatus(AnimationStatus s) {
  if (s == status_) return;
  status_ = s;
  // A listener may add or remove listeners, which would upset a loop over the live list. One
  // removed during this round is still called from the copy.
  auto copy = statusListeners_;
  for (auto& [id, l] : copy) l(s);
}

void AnimationController::notify() {
  auto copy = listeners_;
  for (auto& [id, l] : copy) l();
}

int AnimationController::addListener(Listener l) {
  // Both lists share one id counter, so removeListener can search both without hitting the wrong
  // entry.
  listeners_.emplace_back(nextId_, std::move(l));
  return nextId_++;
}

int AnimationController::addStatusListener(StatusListener l) {
  statusListeners_.emplace_back(nextId_, std::move(l));
  return nextId_++;
}

void AnimationController::removeListener(int id) {
  std::erase_if(listeners_, [id](const auto& p) { return p.first == id; });
  std::erase_if(statusListeners_, [id](const auto& p) { return p.first == id; });
}

}  // namespace toolkit
