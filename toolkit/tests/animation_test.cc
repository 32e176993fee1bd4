/*
 * Tests animation controllers, curves and timers. The controllers advance on frame times the tests
 * pass in by hand, so their results do not depend on real time; the timer test runs the GLib main
 * loop for real.
 */
#include <glib.h>
#include <gtest/gtest.h>

#include <vector>

#include "test_support.h"
#include "toolkit/animation.h"
#include "toolkit/timer.h"

using namespace toolkit;

class Animation : public HostTest {};

TEST_F(Animation, ReachesEndOnTheFrameClockThenStopsAskingForFrames) {
  int requests = 0;
  host().setFrameRequester([&] { ++requests; });
  AnimationController c(0.3, Curve::easeInOut());
  std::vector<AnimationStatus> statuses;
  std::vector<double> values;
  c.addStatusListener([&](AnimationStatus s) { statuses.push_back(s); });
  c.addListener([&] { values.push_back(c.value()); });
  c.forward();
  EXPECT_TRUE(host().wantsFrame());
  EXPECT_EQ(requests, 1);
  // The first frame after start is time zero, whatever the clock says.
  for (double t = 10.0; t <= 10.5; t += 1.0 / 60) host().frame(t);
  // The half second of frames outlasts the 0.3 s duration, and the end value must be exact, not
  // merely close.
  EXPECT_EQ(c.value(), 1.0);
  EXPECT_EQ(c.status(), AnimationStatus::Completed);
  EXPECT_EQ(statuses, (std::vector<AnimationStatus>{AnimationStatus::Forward, AnimationStatus::Completed}));
  for (size_t i = 1; i < values.size(); ++i) EXPECT_GE(values[i], values[i - 1]);
  // 0.3 s at 60 frames a second is about 18 steps; the bound leaves a little slack.
  EXPECT_GT(values.size(), 15u);
  EXPECT_FALSE(c.isAnimating());
  // At rest: no more frames wanted or requested.
  int before = requests;
  host().frame(11);
  EXPECT_FALSE(host().wantsFrame());
  EXPECT_EQ(requests, before);
}

TEST_F(Animation, ReverseFromMidwayTakesItsShareOfTheDuration) {
  AnimationController c(1.0);
  c.forward();
  // This frame only fixes time zero; the next one is half a second in.
  host().frame(0);
  host().frame(0.5);
  EXPECT_NEAR(c.value(), 0.5, 1e-9);
  c.reverse();
  EXPECT_EQ(c.status(), AnimationStatus::Reverse);
  host().frame(0.5);   // start of the reverse
  host().frame(0.75);
  // Reversing keeps the speed of one unit a second: 0.25 s takes 0.5 down to 0.25, and another
  // 0.25 s reaches 0, half the full duration in all.
  EXPECT_NEAR(c.value(), 0.25, 1e-9);
  host().frame(1.0);
  EXPECT_EQ(c.value(), 0);
  EXPECT_EQ(c.status(), AnimationStatus::Dismissed);
  EXPECT_FALSE(host().hasActiveTickers());
}

TEST_F(Animation, DestroyedControllerLeavesTheClock) {
  {
    AnimationController c(1.0);
    c.forward();
    EXPECT_TRUE(host().hasActiveTickers());
  }
  EXPECT_FALSE(host().hasActiveTickers());
  host().frame(1);  // must not touch the dead ticker
}

TEST(Curves, MeetEndsAndKnownPoints) {
  for (const Curve& c :
       {Curve::linear(), Curve::ease(), Curve::easeIn(), Curve::easeOut(), Curve::easeInOut(),
        Curve::fastOutSlowIn(), Curve::decelerate(), Curve::easeInSine(), Curve::easeOutSine(),
        Curve::easeInOutSine(), Curve::easeInQuad(), Curve::easeOutQuad(), Curve::easeInOutQuad(),
        Curve::easeInCubic(), Curve::easeOutCubic(), Curve::easeInOutCubic()}) {
    // The ends must be exact, while the samples between them need only never fall.
    EXPECT_EQ(c.transform(0), 0);
    EXPECT_EQ(c.transform(1), 1);
    double prev = 0;
    for (double t = 0.05; t < 1; t += 0.05) {
      EXPECT_GE(c.transform(t), prev);
      prev = c.transform(t);
    }
  }
  EXPECT_NEAR(Curve::easeInOut().transform(0.5), 0.5, 1e-6);  // symmetric
  EXPECT_LT(Curve::easeIn().transform(0.25), 0.25);
  EXPECT_GT(Curve::easeOut().transform(0.25), 0.25);
  // Control points on the diagonal make the curve a straight line.
  EXPECT_NEAR(Curve::cubicBezier(0, 0, 1, 1).transform(0.3), 0.3, 1e-6);
  // Cubic ease-out at half time is 1 - 0.5^3 = 0.875 (the Bézier is a close fit).
  EXPECT_NEAR(Curve::easeOutCubic().transform(0.5), 0.875, 0.02);
  // This curve overshoots its target and then settles, so it is kept out of the rising list above.
  double peak = 0;
  for (double t = 0; t <= 1; t += 0.01) peak = std::max(peak, Curve::easeOutBack().transform(t));
  EXPECT_GT(peak, 1.0);
  EXPECT_EQ(Curve::easeOutBack().transform(1), 1);
}

TEST(Timer, FiresOnTheMainLoopAndCancels) {
  int once = 0, repeat = 0;
  Timer a, b, c;
  a.start(1, [&] { ++once; });
  b.start(1, [&] {
    // Cancels itself from inside its own callback, after which the count must stay at 3.
    if (++repeat == 3) b.cancel();
  }, true);
  c.start(1, [&] { ADD_FAILURE() << "cancelled timer ran"; });
  c.cancel();
  // A deadline two seconds ahead, in microseconds, checked between iterations.
  gint64 until = g_get_monotonic_time() + 2'000'000;
  while ((once < 1 || repeat < 3) && g_get_monotonic_time() < until) g_main_context_iteration(nullptr, TRUE);
  EXPECT_EQ(once, 1);
  EXPECT_EQ(repeat, 3);
  // A one-shot timer becomes inactive by itself, without a cancel.
  EXPECT_FALSE(a.isActive());
  EXPECT_FALSE(b.isActive());
}
