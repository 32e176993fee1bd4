/*
 * Turns stepped wheel movement into a glide. Wheel steps add to a pending distance, and a ticker
 * scrolls by a share of it until hardly any is left. Smooth events go straight to the base view,
 * and a pointer press ends the glide.
 */
#include "shell/glide_scroll.h"

#include <cmath>

#include "toolkit/host.h"

namespace vellumor::shell {

using namespace toolkit;

GlideScrollView::GlideScrollView(std::unique_ptr<View> content, Axis axis)
    : ScrollView(std::move(content), axis), axis_(axis) {}

GlideScrollView::~GlideScrollView() { stop(); }

void GlideScrollView::stop() {
  if (ticker_) {
    ticker_->stop();
    // It may be inside its own callback: keep it until the next glide or the view goes.
    spent_ = std::move(ticker_);
  }
  pending_ = 0;
}

void GlideScrollView::pointerScroll(double delta) {
  if (delta == 0) return;
  pending_ += delta;
  if (ticker_) ticker_->stop();
  spent_ = std::move(ticker_);
  ticker_ = std::make_unique<Ticker>([this](double t) { tick(t); });
  // The new ticker counts from zero, so the last time must too.
  last_ = 0;
  ticker_->start();
}

void GlideScrollView::tick(double elapsed) {
  double dt = std::min(elapsed - last_, kMaxStep);
  last_ = elapsed;
  if (!(dt > 0)) return;
  // The share depends on the time passed, not on the tick rate: a dt equal to kTau would take
  // about 63 % of what is pending.
  double step = (1 - std::exp(-dt / kTau)) * pending_;
  pending_ -= step;
  Point o = offset();
  if (axis_ == Axis::Vertical)
    o.y += step;
  else
    o.x += step;
  scrollTo(o);
  if (pending_ == 0 || std::abs(pending_) < kRest) stop();
}

bool GlideScrollView::onScroll(const ScrollEvent& e) {
  if (e.smooth) return ScrollView::onScroll(e);
  double d = (axis_ == Axis::Vertical ? e.deltaY : (e.deltaX != 0 ? e.deltaX : e.deltaY)) * wheelStep_;
  pointerScroll(d);
  return true;
}

bool GlideScrollView::onPointer(const PointerEvent& e) {
  if (e.phase == PointerPhase::Down) stop();
  return ScrollView::onPointer(e);
}

}  // namespace vellumor::shell
