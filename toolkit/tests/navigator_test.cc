/*
 * Exercises a Navigator mounted as the host's root: routes that are pushed, popped and replaced,
 * modal barriers, popups, overlay entries and a custom transition. The fixture puts a tappable
 * home route at the bottom and counts its taps in homeTaps, which shows whether input got through
 * to it. Time is simulated: run() feeds frames to the host and leaves the last frame's time in
 * now, where the next run() picks up. Results and route counts are checked right after a call,
 * while geometry is checked once frames have carried the transition to its end.
 */
#include <gtest/gtest.h>

#include <any>
#include <string>

#include "test_support.h"
#include "toolkit/navigator.h"

using namespace toolkit;

namespace {

PointerEvent tapAt(PointerPhase phase, Point p) {
  PointerEvent e;
  e.phase = phase;
  e.position = p;
  e.button = 1;
  return e;
}

class Nav : public HostTest {
 protected:
  // The base SetUp resets the shared host first. navigator is a borrowed pointer, taken before
  // setRoot hands ownership to the host, so it is valid only while the host keeps this root.
  void SetUp() override {
    HostTest::SetUp();
    auto nav = std::make_unique<Navigator>();
    navigator = nav.get();
    auto home = std::make_unique<GestureArea>();
    home->onTap = [this](Point) { ++homeTaps; };
    navigator->push(std::move(home));
    host().setViewport(400, 300, 1);
    host().setRoot(std::move(nav));
    // A run of zero length still delivers one frame, at time 0, because the loop includes its
    // start.
    run(0, 0);
  }
  // Frames every 1/60 s from `from` seconds for `seconds`.
  void run(double from, double seconds) {
    // The 1e-9 keeps rounding in the repeated additions from dropping the last frame. run(now,
    // 0.5) gives 31 frames, at offsets 0 to 30/60, and the first repeats the time of the previous
    // run's last one.
    for (double t = from; t <= from + seconds + 1e-9; t += 1.0 / 60) {
      host().frame(t);
      now = t;
    }
  }
  void tap(Point p) {
    host().pointer(tapAt(PointerPhase::Down, p));
    host().pointer(tapAt(PointerPhase::Up, p));
  }
  Navigator* navigator = nullptr;
  int homeTaps = 0;
  double now = 0;
};

}  // namespace

TEST_F(Nav, PushPopDeliversResultAndRemovesRouteAfterTransition) {
  tap({200, 150});
  EXPECT_EQ(homeTaps, 1);
  std::string result;
  auto page = std::make_unique<GestureArea>();
  int pageTaps = 0;
  page->onTap = [&](Point) { ++pageTaps; };
  auto id = navigator->push(std::move(page), RouteOptions::page(),
                            [&](std::any r) { result = std::any_cast<std::string>(r); });
  EXPECT_EQ(navigator->routeCount(), 2u);
  EXPECT_EQ(navigator->topRoute(), id);
  run(now, 0.5);
  View* top = navigator->routeContent(id);
  ASSERT_TRUE(top);
  EXPECT_EQ(top->rectToRoot(top->bounds()), (Rect{0, 0, 400, 300}));
  EXPECT_EQ(navigator->hitTest({200, 150}), top);
  tap({200, 150});
  EXPECT_EQ(pageTaps, 1);
  EXPECT_EQ(homeTaps, 1);  // the page covers home
  // Passed as std::string because the callback's any_cast wants that exact type; a bare literal
  // would arrive as const char* and make it throw.
  EXPECT_TRUE(navigator->pop(std::string("saved")));
  EXPECT_EQ(result, "saved");  // at once, not after the transition
  EXPECT_EQ(navigator->routeCount(), 1u);
  EXPECT_FALSE(navigator->pop());  // the first route stays
  // Taken after the pop but before any frame, so the leaving page still counts as a child although
  // it is no longer a route.
  size_t childrenDuringExit = navigator->childCount();
  run(now, 0.5);
  EXPECT_EQ(navigator->childCount(), childrenDuringExit - 1);
  EXPECT_FALSE(host().wantsFrame());
  tap({200, 150});
  EXPECT_EQ(homeTaps, 2);
}

TEST_F(Nav, ModalBarrierBlocksInputBelowAndClosesOnTapWhenAsked) {
  auto dialog = std::make_unique<SizedBox>(100.0, 50.0);
  dialog->setHitTestMode(HitTestMode::Self);
  bool dismissed = false;
  navigator->push(std::move(dialog), RouteOptions::dialog(false), [&](std::any) { dismissed = true; });
  run(now, 0.5);
  tap({10, 10});  // on the barrier, far from the dialog
  EXPECT_EQ(homeTaps, 0);
  EXPECT_FALSE(dismissed);
  EXPECT_EQ(navigator->routeCount(), 2u);
  ScrollEvent wheel;
  wheel.position = {10, 10};
  wheel.deltaY = 1;
  host().scroll(wheel);  // swallowed too

  // Opens on top of the first dialog, which stays. Closing it therefore brings the count from 3
  // back to 2, and an empty result is what marks a dismissal.
  navigator->push(std::make_unique<SizedBox>(80.0, 40.0), RouteOptions::dialog(true),
                  [&](std::any r) { dismissed = !r.has_value(); });
  run(now, 0.5);
  tap({10, 10});
  EXPECT_TRUE(dismissed);
  EXPECT_EQ(navigator->routeCount(), 2u);
  EXPECT_EQ(homeTaps, 0);
}

TEST_F(Nav, EscapeClosesDismissibleDialogAndTabStaysInside) {
  auto content = std::make_unique<Column>();
  auto* a = content->add(std::make_unique<SizedBox>(20.0, 20.0));
  auto* b = content->add(std::make_unique<SizedBox>(20.0, 20.0));
  a->setFocusable(true);
  b->setFocusable(true);
  navigator->routeContent(navigator->topRoute())->setFocusable(true);  // home
  navigator->push(std::move(content), RouteOptions::dialog(true));
  run(now, 0.3);
  KeyEvent tab;
  tab.keyval = keys::kTab;
  host().key(tab);
  EXPECT_EQ(host().focusedView(), a);
  // The second Tab goes to b and the third back to a. If home were part of the cycle, the third
  // would land there.
  host().key(tab);
  host().key(tab);
  EXPECT_EQ(host().focusedView(), a);  // wrapped without reaching home
  KeyEvent esc;
  esc.keyval = keys::kEscape;
  EXPECT_TRUE(host().key(esc));
  EXPECT_EQ(navigator->routeCount(), 1u);
  EXPECT_EQ(host().focusedView(), nullptr);
}

TEST_F(Nav, ReplaceSwapsTopAndPopupSitsBelowAnchor) {
  bool oldGotEmpty = false;
  auto first = navigator->push(std::make_unique<SizedBox>(10.0, 10.0), RouteOptions::page(),
                               [&](std::any r) { oldGotEmpty = !r.has_value(); });
  run(now, 0.5);
  auto replaced = navigator->replace(std::make_unique<SizedBox>(10.0, 10.0));
  EXPECT_TRUE(oldGotEmpty);
  EXPECT_EQ(navigator->routeCount(), 2u);
  EXPECT_EQ(navigator->routeContent(first), nullptr);
  EXPECT_NE(navigator->routeContent(replaced), nullptr);
  navigator->pop();
  run(now, 0.5);
  EXPECT_EQ(navigator->routeCount(), 1u);

  auto menu = std::make_unique<SizedBox>(60.0, 40.0);
  View* menuView = menu.get();
  navigator->push(std::move(menu), RouteOptions::popup({300, 100, 50, 20}));
  run(now, 0.3);
  // Below the anchor, moved left to stay inside the 400 px width.
  EXPECT_EQ(menuView->rectToRoot(menuView->bounds()), (Rect{300, 120, 60, 40}));
  // Neither direction fits here. Below, the popup would end at 290 + 40 = 330, past the height of
  // 300, so it goes above the anchor at 280 - 40 = 240. To the right it would end at 430, so x
  // becomes 400 - 60 = 340.
  navigator->push(std::make_unique<SizedBox>(60.0, 40.0), RouteOptions::popup({370, 280, 20, 10}));
  run(now, 0.3);
  View* second = navigator->routeContent(navigator->topRoute());
  EXPECT_EQ(second->rectToRoot(second->bounds()), (Rect{340, 240, 60, 40}));
}

TEST_F(Nav, OverlayEntriesSitAboveRoutes) {
  auto badge = std::make_unique<GestureArea>();
  int badgeTaps = 0;
  badge->onTap = [&](Point) { ++badgeTaps; };
  auto* entry = navigator->insertOverlay(
      std::make_unique<Positioned>(std::move(badge), 0.0, 0.0, std::nullopt, std::nullopt, 50.0, 50.0));
  run(now, 0.1);
  tap({10, 10});
  tap({200, 200});
  EXPECT_EQ(badgeTaps, 1);
  EXPECT_EQ(homeTaps, 1);  // outside the entry, input reaches the route
  navigator->removeOverlay(entry);
  run(now, 0.1);
  tap({10, 10});
  EXPECT_EQ(homeTaps, 2);
}

TEST_F(Nav, CustomTransitionRunsInAndOutWithItsOwnDurations) {
  std::vector<double> seen;
  RouteOptions o = RouteOptions::dialog();
  o.transition = RouteTransition::Custom;
  o.durationSeconds = 0.12;
  o.reverseDurationSeconds = 0.09;
  o.customTransition = [&](AnimationController& a, std::unique_ptr<View> content) {
    a.addListener([&seen, &a] { seen.push_back(a.rawValue()); });
    auto wrap = std::make_unique<Padding>(Insets::all(1), std::move(content));
    return wrap;
  };
  navigator->push(std::make_unique<SizedBox>(50.0, 50.0), o);
  size_t withPopup = navigator->childCount();
  // Frames fall at offsets 0 to 3/60 s, so the last value seen is for 0.05 of 0.12 s, about 0.42.
  run(now, 0.06);
  ASSERT_FALSE(seen.empty());
  EXPECT_GT(seen.back(), 0.3);
  EXPECT_LT(seen.back(), 0.7);  // half of 120 ms
  run(now, 0.1);
  EXPECT_DOUBLE_EQ(seen.back(), 1.0);
  navigator->pop();
  // Steps one frame at a time so that now stops at the frame that removes the child; the one
  // second limit ends the loop if that never happens. 0.09 s lies between the fifth and sixth
  // frame, hence a tolerance of two frames.
  double start = now;
  while (navigator->childCount() == withPopup && now < start + 1) run(now + 1.0 / 60, 0);
  EXPECT_NEAR(now - start, 0.09, 1.0 / 30);  // the shorter way back
  EXPECT_DOUBLE_EQ(seen.back(), 0.0);
}
