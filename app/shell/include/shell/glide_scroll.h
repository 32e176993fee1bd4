// A scroll view whose wheel steps glide: wheel distances collect and the view moves towards
// them frame by frame (time constant 0.12 s); any drag stops the glide.
#pragma once

#include <memory>

#include "toolkit/animation.h"
#include "toolkit/views.h"

namespace vellumor::shell {

class GlideScrollView : public toolkit::ScrollView {
 public:
  static constexpr double kTau = 0.12;
  static constexpr double kMaxStep = 1.0 / 30;
  static constexpr double kRest = 0.5;

  explicit GlideScrollView(std::unique_ptr<toolkit::View> content,
                           toolkit::Axis axis = toolkit::Axis::Vertical);
  ~GlideScrollView() override;

  // One wheel step of delta pixels (positive towards the end).
  void pointerScroll(double delta);
  double pending() const { return pending_; }
  bool gliding() const { return ticker_ != nullptr; }
  void setWheelStep(double pixels) { wheelStep_ = pixels; }

 protected:
  bool onScroll(const toolkit::ScrollEvent& e) override;
  bool onPointer(const toolkit::PointerEvent& e) override;

 private:
  void tick(double elapsed);
  void stop();
  toolkit::Axis axis_;
  double pending_ = 0, last_ = 0, wheelStep_ = 48;
  std::unique_ptr<toolkit::Ticker> ticker_, spent_;
};

}  // namespace vellumor::shell
