/*
 * Checks how a pressable surface turns pointer and key events into a press look, a motion and a
 * single tap. The fixture puts a 100 by 40 surface at the window's top left, with a second one
 * below it as a place for the focus to go. Events are sent to the host as a window would send
 * them, and state is read back from the surface, its motion object or a rendered picture. Press
 * state changes within the event itself, while scale and shift need the clock to advance unless
 * animations are off. The last tests cover two relatives: a tap area without focus, and a wrapper
 * that takes chosen pointers away from a scroll.
 */
#include "design_support.h"
#include "shell/ds_pressable.h"

using namespace vellumor::shell;
using namespace vellumor::shell::testing;
using namespace toolkit;

namespace {

class PressTest : public DsTest {
 protected:
  DsPressable* make(bool enabled = true, DsPressableOptions o = {}) {
    // A surface without onTap is a disabled one; there is no separate flag for it.
    if (enabled) o.onTap = [this] { ++taps; };
    o.label = "Save";
    auto box = std::make_unique<BoxView>(Decoration::filled(Ds::wash));
    box->setFixedSize(100, 40);
    auto p = std::make_unique<DsPressable>(std::move(o), std::move(box),
                                           [this](bool h, bool f) { looks.push_back({h, f}); });
    DsPressable* raw = p.get();
    auto col = std::make_unique<Column>();
    // Aligning to the top left keeps the surface at its own size with its origin at (0, 0), which
    // the fixed pointer positions in the tests rely on.
    col->add(std::make_unique<Align>(Alignment::topLeft(), std::move(p)));
    DsPressableOptions second;
    // The empty handler makes this surface enabled, so that Tab can reach it.
    second.onTap = [] {};
    second.label = "Other";
    other = col->add(std::make_unique<DsPressable>(second, std::make_unique<SizedBox>(50.0, 40.0)));
    mount(std::move(col));
    return raw;
  }
  int taps = 0;
  std::vector<std::pair<bool, bool>> looks;
  DsPressable* other = nullptr;
};

}  // namespace

TEST_F(PressTest, PrimaryButtonAloneDipsAndASlideEndsThePress) {
  DsPressable* p = make();
  host().pointer(ptr(PointerPhase::Down, {20, 20}, kSecondaryButton));
  EXPECT_FALSE(p->shownPress());
  host().pointer(ptr(PointerPhase::Up, {20, 20}));
  // The primary button has to be the sole one held; together with the middle button it starts no
  // press.
  host().pointer(ptr(PointerPhase::Down, {20, 20}, kPrimaryButton | kMiddleButton));
  EXPECT_FALSE(p->shownPress());
  host().pointer(ptr(PointerPhase::Up, {20, 20}));
  EXPECT_EQ(taps, 0);

  host().pointer(ptr(PointerPhase::Down, {20, 20}));
  EXPECT_TRUE(p->shownPress());
  // Pointer 7 is a different one from the pointer that began the press, so neither its down nor
  // its up may change that press.
  host().pointer(ptr(PointerPhase::Down, {30, 20}, kPrimaryButton, 7));  // a second finger
  EXPECT_TRUE(p->shownPress());
  host().pointer(ptr(PointerPhase::Up, {30, 20}, 0, 7));
  EXPECT_TRUE(p->shownPress());
  host().pointer(ptr(PointerPhase::Move, {37, 20}));  // 17 px
  EXPECT_TRUE(p->shownPress());
  // The press began at x = 20. Moving 17 px keeps it and 19 px ends it, although x = 39 is still
  // well inside the 100 px surface: distance counts, not leaving the bounds.
  host().pointer(ptr(PointerPhase::Move, {39, 20}));  // 19 px
  EXPECT_FALSE(p->shownPress());
  host().pointer(ptr(PointerPhase::Up, {39, 20}));
  EXPECT_EQ(taps, 0);
  // An abandoned press leaves nothing behind; the next click works normally.
  click({20, 20});
  EXPECT_EQ(taps, 1);
}

TEST_F(PressTest, PressScalesAndReleaseSettlesThroughMotion) {
  DsPressableOptions o;
  o.pressScale = 0.97;
  DsPressable* p = make(true, o);
  host().pointer(ptr(PointerPhase::Down, {20, 20}));
  runTo(0.1);
  EXPECT_NEAR(p->motion().scale(), 0.97, 1e-9);
  // The child is scaled about its centre.
  Rect r = p->child()->rectToRoot(p->child()->bounds());
  // The centre stays at 100 / 2 = 50 while the width shrinks to 100 * 0.97 = 97.
  EXPECT_NEAR(r.center().x, 50, 1e-6);
  EXPECT_NEAR(r.width, 97, 1e-6);
  host().pointer(ptr(PointerPhase::Up, {20, 20}));
  runTo(0.4);
  EXPECT_NEAR(p->motion().scale(), 1, 1e-9);
  // From here no time passes between the press and the check, so the scale has to jump.
  Ds::setAnimationsOff(true);
  host().pointer(ptr(PointerPhase::Down, {20, 20}));
  EXPECT_NEAR(p->motion().scale(), 0.97, 1e-9);  // at once
  EXPECT_FALSE(p->motion().animating());
}

TEST_F(PressTest, SettleCurveRisesToPeakAndComesBack) {
  Curve c = settleCurve(2.0);
  EXPECT_NEAR(c.transform(0), 0, 1e-9);
  // The argument is the peak, reached at 0.55 of the time. At 0.7 the curve is still on its way
  // down to 1.
  EXPECT_NEAR(c.transform(0.55), 2, 1e-9);
  EXPECT_NEAR(c.transform(1), 1, 1e-9);
  EXPECT_GT(c.transform(0.7), 1);
}

TEST_F(PressTest, EnterActsOnceOnReleaseAndSpaceWhileHeldDoesNothing) {
  DsPressable* p = make();
  p->requestFocus();
  EXPECT_TRUE(key(keys::kReturn));
  EXPECT_TRUE(p->shownPress());
  // Repeats from a held key are consumed, so they go nowhere else, but they add no taps.
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(key(keys::kReturn, KeyPhase::Down, true));
  // While Return holds the press, a full Space stroke is consumed without acting or ending it. The
  // tap comes with the release of Return.
  EXPECT_TRUE(key(keys::kSpace));
  EXPECT_TRUE(key(keys::kSpace, KeyPhase::Up));
  EXPECT_EQ(taps, 0);
  EXPECT_TRUE(p->shownPress());
  EXPECT_TRUE(key(keys::kReturn, KeyPhase::Up));
  EXPECT_EQ(taps, 1);
  EXPECT_FALSE(p->shownPress());
  EXPECT_FALSE(key('x'));  // other keys pass on
  // Losing focus drops a held key without acting.
  key(keys::kSpace);
  p->releaseFocus();
  key(keys::kSpace, KeyPhase::Up);
  EXPECT_EQ(taps, 1);
  EXPECT_FALSE(p->shownPress());
}

TEST_F(PressTest, RingOnlyWhileNavigatingByKeyboard) {
  DsPressable* p = make();
  click({20, 20});
  p->requestFocus();  // a click that focused it
  EXPECT_TRUE(p->focused());
  EXPECT_FALSE(p->ringShown());
  Image before = shot();
  // (50, 1) lies on the top edge of the surface. It shows the fill here and the accent colour once
  // the ring is drawn, which places the ring inside the surface's bounds.
  EXPECT_TRUE(near(before.pixel(50, 1), Ds::wash));
  press(keys::kTab);  // moves focus to the other surface, and turns on keyboard mode
  EXPECT_TRUE(keyboardNav().value());
  EXPECT_TRUE(other->ringShown());
  press(keys::kLeftTab);
  EXPECT_TRUE(p->ringShown());
  frame(1);
  Image ring = shot();
  EXPECT_TRUE(near(ring.pixel(50, 1), Ds::accent));
  EXPECT_TRUE(near(ring.pixel(50, 20), Ds::wash));  // a ring, taking no room
  EXPECT_FALSE(near(ring.pixel(0, 0), Ds::accent, 40));  // its corners are rounded
  // A press on empty space is enough to leave keyboard mode and hide the ring.
  host().pointer(ptr(PointerPhase::Down, {300, 250}));
  host().pointer(ptr(PointerPhase::Up, {300, 250}));
  EXPECT_FALSE(keyboardNav().value());
  EXPECT_FALSE(p->ringShown());
  // An arrow key turns keyboard mode on again, just as Tab does.
  press(keys::kDown);
  EXPECT_TRUE(keyboardNav().value());
}

TEST_F(PressTest, DisabledSurfaceTakesNoFocusNoCursorAndIsADisabledButton) {
  DsPressable* p = make(false);
  // The request is ignored rather than deferred: the surface simply has no focus afterwards.
  p->requestFocus();
  EXPECT_FALSE(p->hasFocus());
  EXPECT_EQ(p->cursor(), Cursor::Inherit);
  host().pointer(ptr(PointerPhase::Hover, {20, 20}, 0));
  host().pointer(ptr(PointerPhase::Down, {20, 20}));
  EXPECT_FALSE(p->shownPress());
  EXPECT_FALSE(p->shownHover());
  host().pointer(ptr(PointerPhase::Up, {20, 20}));
  // Disabled or not, the surface is still announced as a button with its label.
  AccessibleNode n = p->accessibleNode();
  EXPECT_FALSE(n.enabled);
  EXPECT_EQ(n.label, "Save");
  EXPECT_EQ(n.role, AccessibleNode::Role::Button);
  DsPressable* on = other;
  EXPECT_EQ(on->cursor(), Cursor::Pointer);
}

TEST_F(PressTest, HoverLiftsWhenAsked) {
  DsPressableOptions o;
  o.lift = true;
  DsPressable* p = make(true, o);
  // Hover events carry no pressed buttons, hence the 0.
  host().pointer(ptr(PointerPhase::Hover, {20, 20}, 0));
  EXPECT_TRUE(p->shownHover());
  ASSERT_FALSE(looks.empty());
  EXPECT_TRUE(looks.back().first);
  runTo(0.3);
  // Negative is upwards: the surface rises by 2 px under the pointer and goes back to 0 while
  // pressed.
  EXPECT_NEAR(p->motion().shift(), -2, 1e-9);
  host().pointer(ptr(PointerPhase::Down, {20, 20}));
  runTo(0.6);
  EXPECT_NEAR(p->motion().shift(), 0, 1e-9);  // no lift while pressed
}

TEST_F(PressTest, DsTapScalesWithoutFocus) {
  // Hides the fixture's counter of the same name; this test builds its own view and does not call
  // make().
  int taps = 0;
  auto t = std::make_unique<DsTap>([&] { ++taps; }, std::make_unique<SizedBox>(80.0, 80.0), nullptr, 0.92);
  DsTap* raw = t.get();
  mount(std::make_unique<Align>(Alignment::topLeft(), std::move(t)));
  host().pointer(ptr(PointerPhase::Down, {10, 10}));
  EXPECT_TRUE(raw->pressed());
  runTo(0.2);
  EXPECT_NEAR(raw->motion().scale(), 0.92, 1e-9);
  host().pointer(ptr(PointerPhase::Up, {10, 10}));
  EXPECT_EQ(taps, 1);
  // Unlike the full pressable, this one cannot be focused and exposes no accessible node of its
  // own.
  EXPECT_FALSE(raw->focusable());
  EXPECT_FALSE(accessibleNodeOf(raw).has_value());
}

TEST_F(PressTest, ClaimedPointersNeverReachAnEnclosingScroll) {
  std::vector<PointerPhase> claimed;
  // The first function decides from the event whether to claim the pointer, here for x below 100.
  // The second receives what was claimed.
  auto content = std::make_unique<PressClaim>(
      [](const PointerEvent& e) { return e.position.x < 100; },
      [&](const PointerEvent& e) { claimed.push_back(e.phase); }, std::make_unique<SizedBox>(400.0, 1000.0));
  auto scroll = std::make_unique<ScrollView>(std::move(content));
  ScrollView* s = mount(std::move(scroll));
  // A vertical drag of 100 px over content 1000 px tall, so there is room to scroll if the events
  // got through.
  host().pointer(ptr(PointerPhase::Down, {50, 200}, kPrimaryButton, 0));
  host().pointer(ptr(PointerPhase::Move, {50, 100}, kPrimaryButton, 0));
  host().pointer(ptr(PointerPhase::Up, {50, 100}, 0, 0));
  EXPECT_EQ(s->offset().y, 0);  // claimed: the scroll never saw it
  // Down, move and up: the claim lasts for the whole gesture.
  EXPECT_EQ(claimed.size(), 3u);
  // x = 300 is refused by the claim, so the same 100 px upward drag reaches the scroll and moves
  // its offset above 0.
  PointerEvent d = ptr(PointerPhase::Down, {300, 200}, kPrimaryButton, 1);
  d.kind = PointerKind::Touch;
  host().pointer(d);
  // Events are built separately, so the touch kind has to be set on the move as well.
  PointerEvent m = ptr(PointerPhase::Move, {300, 100}, kPrimaryButton, 1);
  m.kind = PointerKind::Touch;
  host().pointer(m);
  EXPECT_EQ(claimed.size(), 3u);  // refused: competes as usual
  EXPECT_GT(s->offset().y, 0);
}
