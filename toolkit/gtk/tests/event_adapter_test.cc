/*
 * Feeds hand-built GDK events to the event adapter and checks the toolkit events that come back,
 * along with the free functions that translate modifier masks and window states. Each fixture test
 * gets a fresh adapter, so click counts, held keys and touch ids do not leak from one test to the
 * next. Within a test the order of calls matters, because the adapter remembers earlier presses
 * and touches. An empty result means that the adapter drops the event, which several tests expect.
 */
#include <gtest/gtest.h>

#include "detail/event_adapter.h"

namespace toolkit::gtk {
namespace {

// Synthetic GDK events, freed with the fixture. No display is needed for these.
class EventAdapterTest : public ::testing::Test {
 protected:
  // The events live until here, so a test can hold raw pointers to them, or pass one to the
  // adapter twice, without freeing anything.
  ~EventAdapterTest() override {
    for (GdkEvent* e : events_) gdk_event_free(e);
  }
  // gdk_event_new zeroes the event, so a test sets just the fields it cares about and the rest
  // read as 0.
  GdkEvent* make(GdkEventType type) {
    GdkEvent* e = gdk_event_new(type);
    events_.push_back(e);
    return e;
  }
  GdkEvent* button(GdkEventType type, guint b, guint32 time, double x, double y, guint state = 0) {
    GdkEvent* e = make(type);
    e->button.button = b;
    e->button.time = time;
    e->button.x = x;
    e->button.y = y;
    e->button.state = state;
    return e;
  }
  // Returns the key member of the event union; the whole event stays owned by the fixture, so the
  // pointer must not be freed.
  GdkEventKey* keyEvent(GdkEventType type, guint keyval, guint16 keycode, guint state = 0) {
    GdkEvent* e = make(type);
    e->key.keyval = keyval;
    e->key.hardware_keycode = keycode;
    e->key.state = state;
    return &e->key;
  }

  // Multi-click limits: 400 in the unit of GDK event times, milliseconds, and 5 in distance.
  EventAdapter adapter{400, 5};

 private:
  std::vector<GdkEvent*> events_;
};

TEST_F(EventAdapterTest, ClickCountsGrowWithinTimeAndDistanceAndRestartOtherwise) {
  struct Press {
    guint button;
    guint32 time;
    double x;
    int expected;
  };
  // With y fixed at 5, the second press comes 200 ms and 2 units after the first and counts 2; the
  // third, 300 ms later, counts 3. The press at 3000 is 1300 ms after the one before it, and the
  // press at 3100 is in time but 18 units away, so both count 1.
  const Press presses[] = {
      {1, 1000, 10, 1}, {1, 1200, 12, 2}, {1, 1500, 12, 3}, {1, 1700, 12, 1},  // a fourth starts over
      {1, 3000, 12, 1},                                                         // too late
      {1, 3100, 30, 1},                                                         // too far
      {3, 3200, 30, 1},                                                         // another button
      {3, 3300, 30, 2},
  };
  for (const Press& p : presses) {
    auto e = adapter.pointer(button(GDK_BUTTON_PRESS, p.button, p.time, p.x, 5));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->clickCount, p.expected) << "at " << p.time;
    EXPECT_EQ(e->phase, PointerPhase::Down);
    EXPECT_EQ(e->kind, PointerKind::Mouse);
  }
  // GDK's extra double-press events are not passed on: the plain presses carry the count.
  EXPECT_FALSE(adapter.pointer(button(GDK_2BUTTON_PRESS, 1, 1200, 12, 5)));
}

TEST_F(EventAdapterTest, ButtonsHeldIncludeThePressAndDropTheRelease) {
  // GDK's state is the one from before the event: it lacks button 3 on this press and still holds
  // it on the release below. The adapter has to add the pressed button and take out the released
  // one.
  auto down = adapter.pointer(button(GDK_BUTTON_PRESS, 3, 10, 4, 5, GDK_BUTTON1_MASK | GDK_SHIFT_MASK));
  ASSERT_TRUE(down);
  EXPECT_EQ(down->buttons, kPrimaryButton | kSecondaryButton);
  EXPECT_EQ(down->button, 3);
  EXPECT_EQ(down->modifiers, kShift);
  EXPECT_EQ(down->position, (Point{4, 5}));
  // GDK's 10 ms become 0.01 s.
  EXPECT_DOUBLE_EQ(down->timeSeconds, 0.01);
  EXPECT_DOUBLE_EQ(down->pressure, 1.0);

  auto up = adapter.pointer(button(GDK_BUTTON_RELEASE, 3, 20, 4, 5, GDK_BUTTON1_MASK | GDK_BUTTON3_MASK));
  ASSERT_TRUE(up);
  EXPECT_EQ(up->phase, PointerPhase::Up);
  EXPECT_EQ(up->buttons, kPrimaryButton);
}

TEST_F(EventAdapterTest, MotionIsAMoveOnlyWhileAButtonIsHeld) {
  // The zeroed state means no button is down, which makes this motion a hover.
  GdkEvent* hover = make(GDK_MOTION_NOTIFY);
  hover->motion.x = 7;
  GdkEvent* drag = make(GDK_MOTION_NOTIFY);
  drag->motion.state = GDK_BUTTON2_MASK;
  EXPECT_EQ(adapter.pointer(hover)->phase, PointerPhase::Hover);
  auto moved = adapter.pointer(drag);
  EXPECT_EQ(moved->phase, PointerPhase::Move);
  EXPECT_EQ(moved->buttons, kMiddleButton);
}

TEST_F(EventAdapterTest, LeaveCountsOnlyWhenNoGrabOrButtonHoldsThePointer) {
  GdkEvent* plain = make(GDK_LEAVE_NOTIFY);
  plain->crossing.mode = GDK_CROSSING_NORMAL;
  // A grab sends a leave although the pointer has not moved out, so it must not end the hover.
  GdkEvent* grab = make(GDK_LEAVE_NOTIFY);
  grab->crossing.mode = GDK_CROSSING_GRAB;
  GdkEvent* pressed = make(GDK_LEAVE_NOTIFY);
  pressed->crossing.mode = GDK_CROSSING_NORMAL;
  // With a button held the drag still belongs to the widget, so a leave in the middle of it is
  // dropped.
  pressed->crossing.state = GDK_BUTTON1_MASK;
  ASSERT_TRUE(adapter.pointer(plain));
  EXPECT_EQ(adapter.pointer(plain)->phase, PointerPhase::Leave);
  EXPECT_FALSE(adapter.pointer(grab));
  EXPECT_FALSE(adapter.pointer(pressed));
}

TEST_F(EventAdapterTest, TouchesKeepOneIdPerSequenceAndMapTheirPhases) {
  static int seqA, seqB;  // any distinct addresses serve as sequences
  const struct {
    GdkEventType type;
    void* seq;
    PointerPhase phase;
    uint32_t buttons;
  } steps[] = {
      {GDK_TOUCH_BEGIN, &seqA, PointerPhase::Down, kPrimaryButton},
      {GDK_TOUCH_BEGIN, &seqB, PointerPhase::Down, kPrimaryButton},
      {GDK_TOUCH_UPDATE, &seqA, PointerPhase::Move, kPrimaryButton},
      {GDK_TOUCH_END, &seqA, PointerPhase::Up, 0},
      {GDK_TOUCH_CANCEL, &seqB, PointerPhase::Cancel, 0},
  };
  int idA = -1, idB = -1;
  for (const auto& s : steps) {
    GdkEvent* e = make(s.type);
    e->touch.sequence = static_cast<GdkEventSequence*>(s.seq);
    auto out = adapter.pointer(e);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->kind, PointerKind::Touch);
    EXPECT_EQ(out->phase, s.phase);
    EXPECT_EQ(out->buttons, s.buttons);
    EXPECT_NE(out->pointerId, 0) << "0 is the mouse";
    // The first event of a sequence fixes the expected id, with -1 meaning not seen yet; later
    // events of that sequence must give the same one.
    int& id = s.seq == &seqA ? idA : idB;
    if (id == -1) id = out->pointerId;
    EXPECT_EQ(out->pointerId, id);
  }
  EXPECT_NE(idA, idB);
}

TEST_F(EventAdapterTest, KeysReportRepeatTextAndModifiers) {
  // These four calls must stay in this order: the second press is a repeat because no release came
  // between, and the release makes the fourth a fresh press.
  auto first = adapter.key(keyEvent(GDK_KEY_PRESS, GDK_KEY_a, 38));
  auto again = adapter.key(keyEvent(GDK_KEY_PRESS, GDK_KEY_a, 38));
  auto up = adapter.key(keyEvent(GDK_KEY_RELEASE, GDK_KEY_a, 38));
  auto fresh = adapter.key(keyEvent(GDK_KEY_PRESS, GDK_KEY_a, 38));
  EXPECT_FALSE(first->repeat);
  EXPECT_EQ(first->text, "a");
  EXPECT_TRUE(again->repeat);
  EXPECT_EQ(up->phase, KeyPhase::Up);
  EXPECT_EQ(up->text, "");
  EXPECT_FALSE(fresh->repeat);

  EXPECT_EQ(adapter.key(keyEvent(GDK_KEY_PRESS, GDK_KEY_A, 50, GDK_SHIFT_MASK))->text, "A");
  // The expected text is UTF-8: u with diaeresis, U+00FC, takes the two bytes C3 BC.
  EXPECT_EQ(adapter.key(keyEvent(GDK_KEY_PRESS, GDK_KEY_udiaeresis, 51))->text, "\xc3\xbc");
  // With Control held the key is a command, so it carries no text that a field could insert.
  auto command = adapter.key(keyEvent(GDK_KEY_PRESS, GDK_KEY_s, 39, GDK_CONTROL_MASK));
  EXPECT_EQ(command->text, "");
  EXPECT_EQ(command->modifiers, kControl);
  // Return has a control character as its Unicode value, so it must come through as a key without
  // text.
  EXPECT_EQ(adapter.key(keyEvent(GDK_KEY_PRESS, GDK_KEY_Return, 36))->text, "");
  EXPECT_EQ(adapter.key(keyEvent(GDK_KEY_PRESS, GDK_KEY_Return, 36))->keyval, keys::kReturn);
}

// Super can arrive as its own mask or as MOD4, and both give the same bit. Button bits share GDK's
// state word with the modifiers and have to be filtered out, as the last case checks.
TEST(Modifiers, EveryGdkMaskMapsToOurBit) {
  EXPECT_EQ(modifiersFrom(0), 0u);
  EXPECT_EQ(modifiersFrom(GDK_SHIFT_MASK), kShift);
  EXPECT_EQ(modifiersFrom(GDK_CONTROL_MASK), kControl);
  EXPECT_EQ(modifiersFrom(GDK_MOD1_MASK), kAlt);
  EXPECT_EQ(modifiersFrom(GDK_SUPER_MASK), kSuper);
  EXPECT_EQ(modifiersFrom(GDK_MOD4_MASK), kSuper);
  EXPECT_EQ(modifiersFrom(GDK_LOCK_MASK), kCapsLock);
  EXPECT_EQ(modifiersFrom(GDK_SHIFT_MASK | GDK_CONTROL_MASK | GDK_BUTTON1_MASK), kShift | kControl);
}

TEST_F(EventAdapterTest, ScrollDirectionsAndSmoothDeltas) {
  const struct {
    GdkScrollDirection direction;
    double dx, dy;
  } cases[] = {{GDK_SCROLL_UP, 0, -1}, {GDK_SCROLL_DOWN, 0, 1}, {GDK_SCROLL_LEFT, -1, 0}, {GDK_SCROLL_RIGHT, 1, 0}};
  // Wheel steps become whole units with down and right positive; only GDK_SCROLL_SMOOTH takes its
  // amounts from delta_x and delta_y.
  for (const auto& c : cases) {
    GdkEvent* e = make(GDK_SCROLL);
    e->scroll.direction = c.direction;
    auto out = adapter.scroll(&e->scroll);
    EXPECT_EQ(out->deltaX, c.dx);
    EXPECT_EQ(out->deltaY, c.dy);
    EXPECT_FALSE(out->smooth);
  }
  GdkEvent* smooth = make(GDK_SCROLL);
  smooth->scroll.direction = GDK_SCROLL_SMOOTH;
  smooth->scroll.delta_x = 0.25;
  smooth->scroll.delta_y = -1.5;
  smooth->scroll.state = GDK_CONTROL_MASK;
  auto out = adapter.scroll(&smooth->scroll);
  EXPECT_DOUBLE_EQ(out->deltaX, 0.25);
  EXPECT_DOUBLE_EQ(out->deltaY, -1.5);
  EXPECT_EQ(out->modifiers, kControl);
}

TEST_F(EventAdapterTest, TouchpadPinchAndSwipeBecomeGestures) {
  GdkEvent* pinch = make(GDK_TOUCHPAD_PINCH);
  pinch->touchpad_pinch.phase = GDK_TOUCHPAD_GESTURE_PHASE_UPDATE;
  pinch->touchpad_pinch.scale = 1.5;
  pinch->touchpad_pinch.angle_delta = 0.1;
  pinch->touchpad_pinch.dx = 3;
  pinch->touchpad_pinch.n_fingers = 2;
  pinch->touchpad_pinch.x = 100;
  auto p = adapter.gesture(pinch);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->kind, GestureKind::Pinch);
  EXPECT_EQ(p->phase, GesturePhase::Update);
  EXPECT_DOUBLE_EQ(p->scale, 1.5);
  EXPECT_DOUBLE_EQ(p->angleDelta, 0.1);
  EXPECT_EQ(p->delta, (Point{3, 0}));
  EXPECT_EQ(p->position, (Point{100, 0}));

  GdkEvent* swipe = make(GDK_TOUCHPAD_SWIPE);
  swipe->touchpad_swipe.phase = GDK_TOUCHPAD_GESTURE_PHASE_CANCEL;
  swipe->touchpad_swipe.n_fingers = 3;
  auto s = adapter.gesture(swipe);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->kind, GestureKind::Swipe);
  EXPECT_EQ(s->phase, GesturePhase::Cancel);
  EXPECT_EQ(s->fingers, 3);
  // Other event types give no gesture, so a caller may pass in whatever it receives.
  EXPECT_FALSE(adapter.gesture(make(GDK_KEY_PRESS)));
}

TEST(AppState, FocusMinimiseAndCloseMapToLifecycleStates) {
  using S = Host::AppState;
  struct Case {
    bool active;
    GdkWindowState state;
    bool closing;
    S want;
  };
  const GdkWindowState none = GdkWindowState(0);
  // The cases fix a precedence. Closing wins over everything, then iconified or withdrawn gives
  // hidden even for an active window, and after that the active flag decides. The FOCUSED bit
  // alone does not count: an inactive window that has it is still inactive.
  for (const Case& c : {Case{true, none, false, S::resumed}, Case{false, none, false, S::inactive},
                        Case{true, GDK_WINDOW_STATE_MAXIMIZED, false, S::resumed},
                        Case{false, GDK_WINDOW_STATE_FOCUSED, false, S::inactive},
                        Case{true, GDK_WINDOW_STATE_ICONIFIED, false, S::hidden},
                        Case{false, GDK_WINDOW_STATE_WITHDRAWN, false, S::hidden},
                        Case{true, none, true, S::paused},
                        Case{false, GDK_WINDOW_STATE_ICONIFIED, true, S::paused}}) {
    EXPECT_EQ(appStateOf(c.active, c.state, c.closing), c.want)
        << c.active << " " << int(c.state) << " " << c.closing;
  }
}

}  // namespace
}  // namespace toolkit::gtk
