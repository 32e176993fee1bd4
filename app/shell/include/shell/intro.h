// Full-screen welcome: writes the word mark by hand, pops in the brand mark, shows a tagline and
// "Get started", then gives way to the home screen.
#pragma once

#include <functional>
#include <memory>

#include "shell/ds_button.h"
#include "shell/word_mark.h"
#include "toolkit/animation.h"
#include "toolkit/view.h"

namespace vellumor::shell {

// Overshoots to 1.03 and settles at 1.
double introSettle(double t);

class VellumorIntro : public toolkit::View {
 public:
  static constexpr double kRun = 5.6, kLeave = 0.52, kSkip = 0.45;
  VellumorIntro(std::function<void()> onReveal, std::function<void()> onDone);
  ~VellumorIntro() override;

  void skipOrGo();
  void go();

  double runValue() const { return run_.rawValue(); }
  double leaveValue() const { return leave_.rawValue(); }
  double penTime() const { return penTime_; }
  double penFade() const;
  double wordWidth() const;
  double wordHeight() const;
  DsButton* button() const { return button_; }
  const WordPainter& painter() const { return painter_; }

  // Timeline pieces.
  static double part(double a, double b, double x);
  static double writing(double x);

 protected:
  toolkit::Size onLayout(const toolkit::Constraints& c) override;
  void onPaint(toolkit::Canvas& canvas) override;
  void paintChildren(toolkit::Canvas& canvas) override;
  bool onPointer(const toolkit::PointerEvent& e) override;
  bool onKey(const toolkit::KeyEvent& e) override;

 private:
  void changed();
  std::function<void()> onReveal_, onDone_;
  toolkit::AnimationController run_{kRun};
  toolkit::AnimationController leave_{kLeave};
  toolkit::AnimationController fast_{kSkip};
  double fastFrom_ = 0;
  double penTime_ = 0;
  WordPainter painter_;
  DsButton* button_ = nullptr;
  bool started_ = false, revealed_ = false, done_ = false, focusTaken_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vellumor::shell
