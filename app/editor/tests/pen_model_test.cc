#include "editor/pen_model.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vellumor::editor {
namespace {

using toolkit::Point;

TEST(PenWidth, FollowsPressureOrSpeed) {
  struct Case {
    bool pressure;
    std::optional<double> device;
    double speed;
    double factor;
  };
  const Case cases[] = {
      {false, 0.9, 3.0, 1.0},                // pressure off: the pen size
      {true, std::nullopt, 0.0, 1.0433},     // mouse at rest
      {true, std::nullopt, 1.5, 0.8311},     // mouse at 1.5 px/ms
      {true, std::nullopt, 9.0, 0.8311},     // and faster
      {true, 0.5, 0.0, 1.0},                 // half pressure
      {true, 1.0, 0.0, 1.1243},              // full pressure
      {true, 0.0, 0.0, 0.7},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(penWidth(10, penWidthValue(c.pressure, c.device, c.speed)), 10 * c.factor, 1e-3)
        << c.pressure << " " << c.speed;
}

TEST(PenWidth, PaperClampAndLiveMargin) {
  EXPECT_EQ(clampToPaper({900, -5}, false, false), (Point{720, 0}));
  EXPECT_EQ(clampToPaper({1300, 50}, false, true), (Point{1200, 50}));
  EXPECT_EQ(clampToPaper({-30000, -5}, true, false), (Point{-26350, -5}));
  EXPECT_DOUBLE_EQ(liveMarginFor(800, true), 108);
  EXPECT_DOUBLE_EQ(liveMarginFor(800, false), 0);
  EXPECT_DOUBLE_EQ(liveMarginFor(5000, true), 480);
}

TEST(InkModel, TimeStepsFollowTheSampleClock) {
  struct Case {
    std::int64_t dtUs;
    size_t outputs;
  };
  // Equal stamps count as 1/120 s (2 sub-steps); 1 s gives 45 capped sub-steps.
  for (Case c : {Case{0, 2}, Case{1000000, 45}, Case{4167, 1}, Case{20000, 4}}) {
    InkModel m({0, 0}, 1000, 2, 1);
    EXPECT_EQ(m.move({10, 0}, 1000 + c.dtUs, 2).size(), c.outputs) << c.dtUs;
  }
}

TEST(InkModel, OneSampleWindowHasNoPredictionAndCalmsOnTheSample) {
  InkModel m({0, 0}, 0, 2, 1);
  m.move({5, 5}, 4000, 2);
  EXPECT_EQ(m.windowSize(), 1u);
  EXPECT_FALSE(m.ahead());
  EXPECT_EQ(m.calm(), (Point{5, 5}));
  m.move({10, 10}, 8000, 2);
  EXPECT_TRUE(m.ahead());
}

TEST(InkModel, TailEndsOnTheNewestSampleAndTheSpringSettles) {
  InkModel m({0, 0}, 0, 2, 1);
  std::int64_t t = 0;
  for (int i = 1; i <= 30; ++i) m.move({i * 3.0, 0}, t += 4167, 2 + i * 0.01);
  auto tail = m.tail();
  ASSERT_FALSE(tail.empty());
  EXPECT_EQ(tail.back().point, (Point{90, 0}));
  EXPECT_LE(tail.size(), 21u);
  // Held still: the model converges onto the pen.
  for (int i = 0; i < 60; ++i) m.move({90, 0}, t += 4167, 2.3);
  EXPECT_NEAR(m.state().position.x, 90, 0.05);
  EXPECT_NEAR(m.state().width, 2.3, 0.01);
}

TEST(InkModel, FastStrokesFollowTheRawSamplesSlowOnesTheMean) {
  // Fast: 3 units per 4 ms is 720 units/s, far above the fast speed at scale 1.
  InkModel fast({0, 0}, 0, 2, 1);
  for (int i = 1; i <= 12; ++i) fast.move({i * 3.0, 0}, i * 4000, 2);
  EXPECT_EQ(fast.calm(), (Point{36, 0}));
  // Slow: 0.1 units per 4 ms is 25 units/s: the calm target lags behind the pen.
  InkModel slow({0, 0}, 0, 2, 1);
  for (int i = 1; i <= 12; ++i) slow.move({i * 0.1, 0}, i * 4000, 2);
  EXPECT_LT(slow.calm().x, 1.2 - 0.1);
}

}  // namespace
}  // namespace vellumor::editor
