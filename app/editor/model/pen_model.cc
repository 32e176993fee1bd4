/*
 * Turns pen samples into smoothed ink. Each move averages the latest samples into a calm target,
 * then lets a damped spring carry position and width towards it in small steps, adding one ink
 * sample per step. This state runs on from move to move, so samples must arrive in time order.
 * tail and ahead only read it: one leads the ink up to the pen, the other estimates where the pen
 * is going.
 */
#include "editor/pen_model.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vellumor::editor {

using toolkit::Point;

namespace {
Point lerp(Point a, Point b, double t) { return a + (b - a) * t; }
double dot(Point a, Point b) { return a.x * b.x + a.y * b.y; }
}  // namespace

InkModel::InkModel(Point start, std::int64_t timeUs, double width, double scale)
    : state_{start, {0, 0}, width, 0},
      raw_(start),
      widthTarget_(width),
      calm_(start),
      time_(timeUs),
      slow_(82.51968503937009 / scale),
      fast_(90.70866141732283 / scale) {}

// Position uses the velocity just updated, which keeps the spring steadier than using the old one.
InkModel::State InkModel::step(const State& s, Point target, double width, double h) {
  State r;
  r.velocity = s.velocity + ((target - s.position) * kStiffness - s.velocity * kDamping) * h;
  r.position = s.position + r.velocity * h;
  r.widthVelocity = s.widthVelocity + ((width - s.width) * kStiffness - kDamping * s.widthVelocity) * h;
  r.width = s.width + h * r.widthVelocity;
  return r;
}

Point InkModel::calmFor(Point p, double dt) {
  window_.push_back({p, dt, (p - raw_).length()});
  windowTotal_ += dt;
  // The oldest sample goes only if the rest still span 40 ms.
  while (window_.size() >= 2 && windowTotal_ - window_.front().dt >= 0.04) {
    windowTotal_ -= window_.front().dt;
    window_.pop_front();
  }
  // Sums are taken afresh: the window is short (about 40 ms of samples) and a running sum
  // would drift over a long stroke.
  double total = 0, distance = 0;
  Point mean{0, 0};
  for (const Windowed& w : window_) {
    total += w.dt;
    distance += w.distance;
    mean = mean + w.point * w.dt;
  }
  windowTotal_ = total;
  mean = mean * (1 / total);
  double speed = distance / total;
  // Slow movement follows the mean, which hides jitter; fast movement follows the raw point, which
  // avoids lag.
  double f = std::clamp((speed - slow_) / (fast_ - slow_), 0.0, 1.0);
  return lerp(mean, p, f);
}

void InkModel::move(Point p, std::int64_t timeUs, double width, std::vector<InkSample>& out) {
  double dt = double(timeUs - time_) / 1e6;
  // A repeated or backward timestamp counts as 1/120 s, so later divisions by time stay valid.
  if (!(dt > 0)) dt = 1.0 / 120;
  time_ = timeUs;
  Point c = calmFor(p, dt);
  // Aims at 180 steps a second: 1/120 s gives 2. The cap of 45 matches the 0.25 s limit below.
  int n = int(std::min(45.0, std::ceil(180 * dt)));
  if (n < 1) n = 1;
  dt = std::min(dt, 0.25);
  double h = dt / n;
  Point previousCalm = calm_;
  double previousWidth = widthTarget_;
  for (int i = 1; i <= n; ++i) {
    double f = double(i) / n;
    state_ = step(state_, lerp(previousCalm, c, f), previousWidth + f * (width - previousWidth), h);
    out.push_back({state_.position, state_.width});
  }
  raw_ = p;
  widthTarget_ = width;
  calm_ = c;
}

std::vector<InkSample> InkModel::move(Point p, std::int64_t timeUs, double width) {
  std::vector<InkSample> out;
  move(p, timeUs, width, out);
  return out;
}

void InkModel::tail(std::vector<InkSample>& out) const {
  State s = state_;
  double h = 1.0 / 180;
  for (int i = 0; i < 20; ++i) {
    if ((raw_ - s.position).length() <= 0.05) break;
    State r = step(s, raw_, widthTarget_, h);
    Point e = r.position - s.position;
    // Accepts a step only if it does not pass the pen; otherwise the same state is retried with
    // half the step.
    if (dot(raw_ - s.position, e) > dot(e, e)) {
      out.push_back({r.position, r.width});
      s = r;
    } else {
      h /= 2;
    }
  }
  out.push_back({raw_, widthTarget_});
}

std::vector<InkSample> InkModel::tail() const {
  std::vector<InkSample> out;
  tail(out);
  return out;
}

std::optional<Point> InkModel::ahead() const {
  if (window_.size() < 2) return std::nullopt;
  double x = 0;
  size_t k = window_.size() - 1;
  // The dt of each sample counts from its predecessor, so walking back sums the newer ones.
  while (k > 0 && x < 0.019999) {
    x += window_[k].dt;
    --k;
  }
  if (x <= 0) return std::nullopt;
  Point r = window_[k].point;
  // Extends recent movement by 10 ms: 8 units over 20 ms add 4.
  return raw_ + (raw_ - r) * (0.01 / std::max(x, 0.02));
}

double penWidthValue(bool pressureOn, std::optional<double> normalizedPressure,
                     double speedPxPerMs) {
  if (!pressureOn) return 0.5;
  if (normalizedPressure) return std::clamp(*normalizedPressure, 0.0, 1.0);
  double d = std::isfinite(speedPxPerMs) ? speedPxPerMs : 0;
  // Faster strokes are thinner: 0.6 at rest, 0.2 from 1.5 upwards.
  return 0.6 - 0.4 * std::clamp(d / 1.5, 0.0, 1.0);
}

double penWidth(double size, double v) {
  // Runs from 0.7 of size at v = 0 to about 1.12 at v = 1.
  return size * (0.7 + 0.4242640687119285 * std::sin(v * std::numbers::pi / 2));
}

double liveMarginFor(double x, bool marginOpen) {
  return marginOpen ? std::clamp(x - 720 + 28, 0.0, 480.0) : 0;
}

Point clampToPaper(Point p, bool inSheet, bool marginOpen) {
  if (inSheet) return {std::clamp(p.x, -26350.0, 27070.0), p.y};
  return {std::clamp(p.x, 0.0, marginOpen ? 1200.0 : 720.0), std::max(p.y, 0.0)};
}

}  // namespace vellumor::editor
