// The pen motion model: a damped spring pulls the drawn point towards a calm target (a
// time-weighted mean of the last 40 ms at low speed, the raw sample at high speed), integrated
// in sub-steps of at most 1/180 s, so slow input still gives dense, smooth ink.
//
// One model per live stroke, used on the UI thread only. Time stamps are microseconds.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "toolkit/geometry.h"

namespace vellumor::editor {

struct InkSample {
  toolkit::Point point;
  double width = 0;
};

class InkModel {
 public:
  static constexpr double kStiffness = 2945.4545454545455;
  static constexpr double kDamping = 72;

  InkModel(toolkit::Point start, std::int64_t timeUs, double width, double scale);

  // The final points of one sample, appended to `out`; advances the model.
  void move(toolkit::Point p, std::int64_t timeUs, double width, std::vector<InkSample>& out);
  std::vector<InkSample> move(toolkit::Point p, std::int64_t timeUs, double width);
  // Provisional points from the model's position to the newest raw sample (that one last).
  void tail(std::vector<InkSample>& out) const;
  std::vector<InkSample> tail() const;
  // The point 10 ms ahead of the pen, or none with a single sample in the window.
  std::optional<toolkit::Point> ahead() const;

  struct State {
    toolkit::Point position;
    toolkit::Point velocity;
    double width = 0;
    double widthVelocity = 0;
  };
  const State& state() const { return state_; }
  toolkit::Point calm() const { return calm_; }
  size_t windowSize() const { return window_.size(); }

  static State step(const State& s, toolkit::Point target, double width, double h);

 private:
  struct Windowed {
    toolkit::Point point;
    double dt;
    double distance;
  };
  toolkit::Point calmFor(toolkit::Point p, double dt);

  State state_;
  toolkit::Point raw_;
  double widthTarget_;
  toolkit::Point calm_;
  std::int64_t time_;
  double slow_;
  double fast_;
  std::deque<Windowed> window_;
  double windowTotal_ = 0;
};

// v in [0, 1] from the pointer: pressure (when the device has a range), else speed in global
// px per ms, else a fixed 0.5 with pressure off.
double penWidthValue(bool pressureOn, std::optional<double> normalizedPressure,
                     double speedPxPerMs);
// The pen's target width: size * (0.7 + 0.4243 * sin(v * pi / 2)).
double penWidth(double size, double v);

// The margin a stroke at page x needs on a PDF page: clamp(x - 720 + 28, 0, 480) while the
// margin is open, else 0.
double liveMarginFor(double x, bool marginOpen);

// The paper clamp applied to every point that enters a live stroke.
toolkit::Point clampToPaper(toolkit::Point p, bool inSheet, bool marginOpen);

}  // namespace vellumor::editor
