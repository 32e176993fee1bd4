// Scroll, zoom, touch-pad and fling gestures. GTK 3 has no touch-pad pan-zoom sequence, so one
// is built from smooth scrolling (a sequence ends with its stop event) and touch-pad pinches.
// Glides and flings run on a frame timer that stops as soon as the view comes to rest.
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <mutex>

#include "detail/pen_velocity.h"
#include "editor/pen_input.h"
#include "shell/loop.h"

namespace vellumor::editor {

using toolkit::Point;

namespace {

// A wheel notch (also when it comes through the smooth path) scrolls 100 px. Touch-pad
// deltas are finger motion in tenths of a pixel or so (GDK divides by the device's
// increment), so they count 10 px a unit.
constexpr double kScrollPx = 100;
// A wheel delta of 1 moves the page 100 px where a touch-pad delta of 1 moves it 10 px; signal()
// picks between the two by the event's smooth flag alone.
constexpr double kPadPx = 10;
constexpr int kFrameMs = 16;
// About -2.0. A fling keeps 13.5% of its speed after each second, and dividing by this log turns
// that speed curve into distance in coastTick().
const double kFriction = std::log(0.135);

std::string fmt(Point p) {
  char b[64];
  std::snprintf(b, sizeof b, "(%.1f,%.1f)", p.x, p.y);
  return b;
}

struct LogState {
  std::mutex lock;
  std::optional<std::filesystem::path> file;
  int calls = 0;
};
// A function-local static is built on first use and its construction is thread-safe, so logging
// works however early the first call comes.
LogState& logState() {
  static LogState s;
  return s;
}

}  // namespace

void PinchLog::setFile(std::optional<std::filesystem::path> file) {
  LogState& s = logState();
  std::lock_guard g(s.lock);
  s.file = std::move(file);
  // A new file starts with its full allowance of lines.
  s.calls = 0;
}

int PinchLog::calls() {
  LogState& s = logState();
  std::lock_guard g(s.lock);
  return s.calls;
}

void PinchLog::log(const std::string& text) {
  LogState& s = logState();
  std::lock_guard g(s.lock);
  if (!s.file) return;
  // The count goes on rising after the limit, so calls() gives the calls made while a file was set
  // and not the lines written. Calls 0 to 600 get through to the file.
  int n = s.calls++;
  if (n > 600) return;
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &local);
  std::string line = std::string(stamp) + " " + text + "\n";
  // Private to the user, only ever appended to, and never written through a planted link.
  int fd = ::open(s.file->c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  // A file that cannot be opened costs only this line: the call has been counted, and the next one
  // tries to open it again.
  if (fd < 0) return;
  const char* p = line.data();
  size_t left = line.size();
  while (left > 0) {
    // write() may take only part of the line, so the loop goes on from where it stopped. An error
    // or a zero gives up the rest of the line.
    ssize_t w = ::write(fd, p, left);
    if (w <= 0) break;
    p += w;
    left -= size_t(w);
  }
  ::close(fd);
}

void PenInput::zoomed() {}

void PenInput::signal(const toolkit::ScrollEvent& e) {
  std::int64_t t = std::llround(e.timeSeconds * 1e6);
  bool ctrl = (e.modifiers & toolkit::kControl) != 0;
  double unit = e.smooth ? kPadPx : kScrollPx;
  Point delta{e.deltaX * unit, e.deltaY * unit};
  PinchLog::log("scroll-signal pos=" + fmt(e.position) + " delta=" + fmt(delta) + " ctrl=" + (ctrl ? "true" : "false") +
                " kind=" + (e.smooth ? "touchpad" : "mouse"));
  if (e.smooth) {
    // Touch-pad fingers: a pan sequence that the stop event ends (and that may fling).
    if (!padActive_) padStart(e.position);
    // A stop event without motion goes straight to padEnd(); one that still carries a delta moves
    // the page first. Passing padScale_ back as the scale means padMove() sees no pinch, and the
    // delta is negated because the offset moves against the scroll direction.
    if (!e.isStop || delta.x != 0 || delta.y != 0)
      padMove(e.position, padScale_, Point{-delta.x, -delta.y}, ctrl, t);
    if (e.isStop) padEnd(t);
    return;
  }
  // A wheel event is dropped while a finger is down and for 250 ms after the last touch event, so
  // one motion does not scroll twice.
  if (!touchAt_.empty()) return;
  if (t - lastTouchAt_ < 250000) return;
  if (ctrl) {
    stopCoast();
    // One notch down (100) gives exp(-1/3), about 0.72, and one notch up about 1.40. Their product
    // is 1, so a notch each way returns to the same scale.
    view_.zoomAt(e.position, std::exp(-delta.y / 300));
    view_.viewChanged();
    return;
  }
  // A side page under the pointer gets the first chance at the scroll, in page units; the column
  // glides only when it declines.
  if (delta.y != 0 && pages_.scrollSideAt(e.position, delta.y / view_.scale())) return;
  glide(delta);
}

void PenInput::gesture(const toolkit::GestureEvent& e) {
  if (e.kind != toolkit::GestureKind::Pinch) return;
  std::int64_t t = std::llround(e.timeSeconds * 1e6);
  switch (e.phase) {
    case toolkit::GesturePhase::Begin:
      // A pan still open from smooth scrolling is ended first, so that its samples and scale do
      // not run on into the pinch.
      if (padActive_) padEnd(t);
      padStart(e.position);
      break;
    case toolkit::GesturePhase::Update:
      if (!padActive_) padStart(e.position);
      padMove(e.position, e.scale, e.delta, false, t);
      break;
    case toolkit::GesturePhase::End:
    case toolkit::GesturePhase::Cancel:
      if (padActive_) padEnd(t);
      break;
  }
}

// Opens a sequence at scale 1, since pinch scales are relative to the start of their sequence. A
// hover position already known is kept as the centre for Ctrl zooming.
void PenInput::padStart(Point local) {
  PinchLog::log("panzoom-start pos=" + fmt(local) + " hover=" + (hoverAt_ ? fmt(*hoverAt_) : "none"));
  if (!hoverAt_) hoverAt_ = local;
  padScale_ = 1;
  padZooming_ = false;
  padActive_ = true;
  padSamples_.clear();
}

void PenInput::padMove(Point local, double scale, Point pan, bool control, std::int64_t t) {
  char b[96];
  std::snprintf(b, sizeof b, " scale=%.4f", scale);
  PinchLog::log("panzoom pos=" + fmt(local) + b + " pan=" + fmt(pan) + " ctrl=" + (control ? "true" : "false") +
                " offset=" + fmt(view_.offset()) + " zoom=" + std::to_string(view_.scale()));
  stopCoast();
  Point about = hoverAt_ ? *hoverAt_ : local;
  // The scale counts from the start of the sequence, so the step is a ratio: going from 1.2 to 1.5
  // zooms by 1.25. A scale that is zero, negative or not finite never reaches zoomAt().
  if (scale != padScale_ && std::isfinite(scale) && scale > 0 && padScale_ > 0) {
    view_.zoomAt(local, scale / padScale_);
    padScale_ = scale;
    padZooming_ = true;
    padSamples_.clear();
  } else if (padZooming_) {
    // A pinch of this sequence: its finger motion does not pan.
  } else if (control) {
    view_.zoomAt(about, std::exp(pan.y / 300));
    padSamples_.clear();
  } else if (pan.y != 0 && pages_.scrollSideAt(about, -pan.y / view_.scale())) {
    padSamples_.clear();
  } else {
    // Only the last 100 ms of panning is kept, which is the window padEnd() measures the fling
    // speed over.
    std::erase_if(padSamples_, [&](auto& s) { return t - s.first > 100000; });
    padSamples_.emplace_back(t, pan);
    view_.setOffset(view_.offset() + pan);
  }
  view_.viewChanged();
}

// The pans of the last 100 ms times ten give pixels per second: 30 px in the window is 300, enough
// for the 200 that coastFromFlick() asks for. A sequence that zoomed never flings.
void PenInput::padEnd(std::int64_t t) {
  padActive_ = false;
  if (!padZooming_) {
    Point sum{0, 0};
    for (auto& [ts, d] : padSamples_)
      if (t - ts <= 100000) sum = sum + d;
    coastFromFlick(sum * 10);
  }
  padSamples_.clear();
}

bool PenInput::coasting() const { return coast_ != Coast::none; }

// Clears glideLeft_ as well, so a caller that wants to go on from the remaining distance has to
// read it first, as glide() does.
void PenInput::stopCoast() {
  if (coastTimer_) view_.loop().cancel(coastTimer_);
  coastTimer_ = 0;
  coast_ = Coast::none;
  glideLeft_ = {0, 0};
}

void PenInput::coastFromFlick(std::optional<Point> velocity) {
  Point v = velocity ? *velocity : velocity_ ? velocity_->estimate() : Point{0, 0};
  // A flick that is too slow or not finite returns before stopCoast(), so it leaves a coast
  // already running as it was.
  if (!std::isfinite(v.x) || !std::isfinite(v.y) || v.length() < 200) return;
  stopCoast();
  coast_ = Coast::fling;
  flingFrom_ = view_.offset();
  flingVelocity_ = v;
  coastStartUs_ = coastLastUs_ = view_.nowMicros();
  startTicker();
}

void PenInput::glide(Point g) {
  // Distance adds up over quick notches: with 60 px still to go, another 100 px makes 160. The sum
  // is taken before stopCoast() wipes it.
  Point left = glideLeft_ + g;
  stopCoast();
  glideLeft_ = left;
  if (left.length() < 0.5) {
    glideLeft_ = {0, 0};
    return;
  }
  coast_ = Coast::glide;
  coastStartUs_ = coastLastUs_ = view_.nowMicros();
  startTicker();
}

void PenInput::startTicker() {
  std::weak_ptr<bool> alive = alive_;
  // The timer fires once and coastTick() arms the next. The weak pointer keeps a late callback
  // from touching a destroyed object, and the id is zeroed because it is spent.
  coastTimer_ = view_.loop().after(std::chrono::milliseconds(kFrameMs), [this, alive] {
    if (alive.expired()) return;
    coastTimer_ = 0;
    coastTick();
  });
}

void PenInput::coastTick() {
  if (!view_.mounted()) {
    stopCoast();
    return;
  }
  std::int64_t now = view_.nowMicros();
  if (coast_ == Coast::glide) {
    // A late frame counts as at most 1/30 s, so a stall does not turn into a jump.
    double dt = std::min(double(now - coastLastUs_) / 1e6, 1.0 / 30);
    coastLastUs_ = now;
    if (dt > 0) {
      // Each frame covers a share of what is left: 16 ms gives about 12.5%, so 100 px starts with
      // a step of 12.5 px and slows from there.
      Point step = glideLeft_ * (1 - std::exp(-dt / 0.12));
      glideLeft_ = glideLeft_ - step;
      view_.setOffset(view_.offset() - step);
      view_.viewChanged();
    }
    if (glideLeft_.length() < 0.5) {
      stopCoast();
      return;
    }
  } else if (coast_ == Coast::fling) {
    double t = double(now - coastStartUs_) / 1e6;
    Point before = view_.offset();
    // The place is worked out from the start of the fling, not added up frame by frame, so missed
    // frames do not change the path. At 1000 px/s the page has gone about 432 px after 1 s and
    // approaches 499 px.
    double f = (std::pow(0.135, t) - 1) / kFriction;
    view_.setOffset(flingFrom_ + flingVelocity_ * f);
    view_.viewChanged();
    Point after = view_.offset();
    double speed = flingVelocity_.length() * std::pow(0.135, t);
    // Ends below 1 px/s, or once the offset hardly changes after the first 50 ms, as when the view
    // will not go further.
    if (speed < 1 || (t > 0.05 && (after - before).length() < 0.05)) {
      stopCoast();
      return;
    }
  } else {
    return;
  }
  startTicker();
}

}  // namespace vellumor::editor
