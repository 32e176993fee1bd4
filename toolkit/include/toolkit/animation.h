// Time on the frame clock: tickers, curves and animation controllers.
#pragma once

#include <functional>
#include <memory>
#include <vector>

namespace toolkit {

// Calls back once per frame with the seconds since start(). Only active tickers make the host
// ask for frames, so an idle app draws nothing.
class Ticker {
 public:
  explicit Ticker(std::function<void(double elapsedSeconds)> onTick);
  ~Ticker();
  Ticker(const Ticker&) = delete;
  Ticker& operator=(const Ticker&) = delete;

  void start();
  void stop();
  bool isActive() const { return active_; }

  // Host side: one frame at the host clock's time.
  void tick(double frameTimeSeconds);

 private:
  std::function<void(double)> onTick_;
  bool active_ = false;
  bool hasStartTime_ = false;
  double startTime_ = 0;
};

// Maps linear progress t in 0..1 onto eased progress.
class Curve {
 public:
  // CSS-style cubic Bézier through (0,0), (x1,y1), (x2,y2), (1,1).
  static Curve cubicBezier(double x1, double y1, double x2, double y2);
  static Curve linear();
  static Curve ease();
  static Curve easeIn();
  static Curve easeOut();
  static Curve easeInOut();
  static Curve fastOutSlowIn();
  static Curve decelerate();
  // The standard named easings.
  static Curve easeInSine();
  static Curve easeOutSine();
  static Curve easeInOutSine();
  static Curve easeInQuad();
  static Curve easeOutQuad();
  static Curve easeInOutQuad();
  static Curve easeInCubic();
  static Curve easeOutCubic();
  static Curve easeInOutCubic();
  static Curve easeOutBack();  // overshoots a little before settling
  static Curve custom(std::function<double(double)> f);

  double transform(double t) const;

 private:
  enum class Kind { Linear, Bezier, Custom };
  Kind kind_ = Kind::Linear;
  double x1_ = 0, y1_ = 0, x2_ = 1, y2_ = 1;
  std::function<double(double)> f_;
};

enum class AnimationStatus { Dismissed, Forward, Reverse, Completed };

// Drives a value from 0 to 1 (forward) or back (reverse) over a duration on the frame clock.
class AnimationController {
 public:
  explicit AnimationController(double durationSeconds, Curve curve = Curve::linear());
  ~AnimationController();
  AnimationController(const AnimationController&) = delete;
  AnimationController& operator=(const AnimationController&) = delete;

  void setDuration(double seconds) { duration_ = seconds; }
  double duration() const { return duration_; }
  void setCurve(Curve c) { curve_ = std::move(c); }

  void forward();
  void reverse();
  // Animates the raw value towards target (0..1) in the remaining share of the duration.
  void animateTo(double target);
  void stop();
  // Jumps without animating (notifies listeners).
  void setValue(double raw);
  void reset() { setValue(0); }

  double rawValue() const { return raw_; }
  // The curve applied to the raw value.
  double value() const;
  // Value mapped onto [from, to].
  double lerp(double from, double to) const { return from + (to - from) * value(); }
  AnimationStatus status() const { return status_; }
  bool isAnimating() const { return ticker_.isActive(); }

  using Listener = std::function<void()>;
  using StatusListener = std::function<void(AnimationStatus)>;
  int addListener(Listener l);
  int addStatusListener(StatusListener l);
  void removeListener(int id);
  // Expires when the controller is destroyed, so listeners that may outlive it can tell.
  std::weak_ptr<void> lifetime() const { return alive_; }

 private:
  void onTick(double elapsed);
  void setStatus(AnimationStatus s);
  void notify();

  double duration_;
  Curve curve_;
  Ticker ticker_;
  double raw_ = 0;
  double from_ = 0, target_ = 0, span_ = 0;
  AnimationStatus status_ = AnimationStatus::Dismissed;
  AnimationStatus direction_ = AnimationStatus::Forward;
  int nextId_ = 1;
  std::vector<std::pair<int, Listener>> listeners_;
  std::vector<std::pair<int, StatusListener>> statusListeners_;
  std::shared_ptr<void> alive_ = std::make_shared<int>(0);
};

}  // namespace toolkit
