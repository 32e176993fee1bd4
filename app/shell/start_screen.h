// The plain screen the appcode shows until the home screen exists: the program's name, its
// mark and the arguments it was started with.
#pragma once

#include <string>
#include <vector>

#include "toolkit/color.h"
#include "toolkit/view.h"

namespace vellumor::shell {

class StartScreen : public toolkit::View {
 public:
  static constexpr toolkit::Color kBackground{0xfff6f7f9};
  static constexpr toolkit::Color kAccent{0xff4f7cf7};
  static constexpr toolkit::Color kInk{0xff171a1f};
  // The accent tile behind the mark, in logical pixels from the top-left.
  static constexpr toolkit::Rect kTile{64, 64, 120, 120};

  explicit StartScreen(std::vector<std::string> arguments);

 protected:
  toolkit::Size onLayout(const toolkit::Constraints& c) override;
  void onPaint(toolkit::Canvas& canvas) override;

 private:
  std::vector<std::string> arguments_;
};

}  // namespace vellumor::shell
