/*
 * Sends pointer, key and frame events through the host and checks which views receive them, in
 * what order and in which coordinates. Most routing tests use three nested probes that write to
 * one shared log, so a single list comparison covers targets, order and local positions. Other
 * tests cover hit testing without a host, Tab traversal, and the host's observers, callbacks and
 * settings. Several of them depend on the host's sequence of work: frame() runs tickers and
 * layout, painting is a separate step, and callbacks waiting for a frame run after that paint when
 * one is due.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "detail/host_paint.h"
#include "test_support.h"
#include "toolkit/animation.h"
#include "toolkit/views.h"

using namespace toolkit;

namespace {

// Records what reaches it; handles what it is told to.
class Probe : public View {
 public:
  Probe(std::string name, std::vector<std::string>* log, bool handles)
      : name_(std::move(name)), log_(log), handles_(handles) {}
  // Children get loose constraints while the probe itself takes all the space offered, so a root
  // probe covers the whole viewport.
  Size onLayout(const Constraints& c) override {
    View::onLayout(c.loosened());
    return c.biggest();
  }
  bool onPointer(const PointerEvent& e) override {
    // Indexed by the numeric value of the phase, so this list must keep the order of the
    // PointerPhase enumerators.
    const char* phase[] = {"down", "move", "up", "hover", "cancel", "leave"};
    // Positions are rounded to whole numbers so that log entries can be compared as plain text.
    log_->push_back(name_ + ":" + phase[int(e.phase)] + "@" + std::to_string(int(std::round(e.position.x))) +
                    "," + std::to_string(int(std::round(e.position.y))));
    return handles_;
  }
  bool onKey(const KeyEvent& e) override {
    log_->push_back(name_ + ":key" + std::to_string(e.keyval));
    return handles_;
  }
  bool onScroll(const ScrollEvent&) override {
    log_->push_back(name_ + ":scroll");
    return handles_;
  }
  void onHoverChanged(bool inside) override { log_->push_back(name_ + (inside ? ":enter" : ":exit")); }
  std::string name_;
  std::vector<std::string>* log_;
  bool handles_;
};

PointerEvent ptr(PointerPhase phase, double x, double y, int button = 1) {
  PointerEvent e;
  e.phase = phase;
  e.position = {x, y};
  e.button = button;
  // The held-button mask is set for Down and Move only, so a Move made here counts as a drag; use
  // Hover for movement with nothing pressed.
  e.buttons = phase == PointerPhase::Down || phase == PointerPhase::Move ? uint32_t(kPrimaryButton) : 0u;
  return e;
}

}  // namespace

TEST(HitTest, FollowsTransformsTopmostFirst) {
  Stack root;
  // An expanding stack makes its children fill it, so the lower box covers 400 by 400 despite
  // asking for 100 by 100. That is why (150, 150) still hits it.
  root.setExpand(true);
  auto* under = root.add(std::make_unique<SizedBox>(100.0, 100.0));
  under->setHitTestMode(HitTestMode::Self);
  auto* holder = root.add(std::make_unique<Stack>());
  auto* box = holder->add(std::make_unique<SizedBox>(40.0, 20.0));
  box->setHitTestMode(HitTestMode::Self);
  root.layout(Constraints::tight({400, 400}));
  // Box placed at (100, 100), scaled 2x and turned a quarter: it covers x 60..100, y 100..180.
  box->setPosition({100, 100});
  box->setTransform(Matrix4::rotationZ(M_PI / 2) * Matrix4::scaling(2, 2));
  EXPECT_EQ(root.hitTest({90, 170}), box);
  EXPECT_EQ(root.hitTest({110, 110}), under);  // where the untransformed box would be
  EXPECT_EQ(root.hitTest({150, 150}), under);
  EXPECT_EQ(root.hitTest({500, 500}), nullptr);
  // Taking off the position gives (-10, 70), undoing the quarter turn gives (70, 10), and halving
  // for the scale gives (35, 5).
  Point local = box->fromRoot({90, 170});
  EXPECT_NEAR(local.x, 35, 1e-9);
  EXPECT_NEAR(local.y, 5, 1e-9);
  // A view scaled to nothing cannot be hit, and hidden or pass-through views are skipped.
  box->setTransform(Matrix4::scaling(0, 0));
  EXPECT_EQ(root.hitTest({100, 100}), under);
  box->setTransform({});
  holder->setHitTestMode(HitTestMode::None);
  // The box is back to its plain place and would cover this point, but None on its parent takes
  // the whole subtree out of hit testing.
  EXPECT_EQ(root.hitTest({105, 105}), under);
}

TEST(HitTest, ClippedParentHidesOverflowingChild) {
  Stack root;
  auto* clip = root.add(std::make_unique<Positioned>(nullptr, 0.0, 0.0, std::nullopt, std::nullopt, 50.0, 50.0));
  auto* child = clip->add(std::make_unique<SizedBox>(100.0, 100.0));
  child->setHitTestMode(HitTestMode::Self);
  root.layout(Constraints::tight({200, 200}));
  // Laid out again by hand at 100 by 100, so that the child sticks out of its 50 by 50 parent.
  child->layout(Constraints::tight({100, 100}));
  // Without clipping, a child can be hit outside its parent's bounds.
  EXPECT_EQ(root.hitTest({80, 80}), child);
  clip->setClipsChildren(true);
  EXPECT_EQ(root.hitTest({80, 80}), nullptr);
}

class Routing : public HostTest {
 protected:
  // Nests inner in outer in root. The host's layout runs first, because it would otherwise undo
  // the sizes set by hand afterwards. Outer then starts at (50, 50) and inner at (60, 60) in root
  // coordinates, so the point (70, 70) used by the tests is (20, 20) in outer and (10, 10) in
  // inner.
  void build(bool outerHandles, bool innerHandles) {
    auto root = std::make_unique<Probe>("root", &log, false);
    outer = root->add(std::make_unique<Probe>("outer", &log, outerHandles));
    inner = outer->add(std::make_unique<Probe>("inner", &log, innerHandles));
    host().setViewport(300, 300, 1);
    host().setRoot(std::move(root));
    host().frame(0);
    outer->layout(Constraints::tight({200, 200}));
    outer->setPosition({50, 50});
    inner->layout(Constraints::tight({50, 50}));
    inner->setPosition({10, 10});
  }
  std::vector<std::string> log;
  // Both point into the tree owned by the host and are valid only while the views stay in it.
  View* outer = nullptr;
  View* inner = nullptr;
};

TEST_F(Routing, InnermostFirstThenBubblesToParents) {
  build(true, false);
  host().pointer(ptr(PointerPhase::Down, 70, 70));
  // Local coordinates at each level; the handler stops the bubbling.
  std::vector<std::string> want = {"root:enter", "outer:enter", "inner:enter", "inner:down@10,10",
                                   "outer:down@20,20"};
  // Enter events run from the root inwards, the press from the innermost view outwards. Root gets
  // no press because outer handled it.
  EXPECT_EQ(log, want);
}

TEST_F(Routing, HandlerOfDownCapturesUntilUp) {
  build(false, true);
  host().pointer(ptr(PointerPhase::Down, 70, 70));
  log.clear();
  // Far outside every view, still delivered to the capturing view in its coordinates.
  host().pointer(ptr(PointerPhase::Move, 290, 5));
  // Relative to inner's origin at (60, 60), the point (290, 5) is (230, -55). The exits are logged
  // only after this release, so hover does not change during the capture; root is not left because
  // the point is still inside it.
  host().pointer(ptr(PointerPhase::Up, 290, 5));
  host().pointer(ptr(PointerPhase::Move, 70, 70));
  std::vector<std::string> want = {"inner:move@230,-55", "inner:up@230,-55", "inner:exit",
                                   "outer:exit",         "outer:enter",      "inner:enter",
                                   "inner:move@10,10"};
  // After release, moves go by hit test again.
  EXPECT_EQ(log, want);
}

TEST_F(Routing, UnhandledDownIsNotCaptured) {
  build(false, false);
  host().pointer(ptr(PointerPhase::Down, 70, 70));
  log.clear();
  // Outer ends at 250, so this point lies in root alone. Only the last log entry is checked, since
  // leaving the other views is logged too.
  host().pointer(ptr(PointerPhase::Move, 280, 280));
  // Goes to whatever is under the pointer now: only the root.
  EXPECT_EQ(log.back(), "root:move@280,280");
}

TEST_F(Routing, KeysGoToFocusThenBubble) {
  build(false, false);
  inner->setFocusable(true);
  inner->requestFocus();
  EXPECT_TRUE(inner->hasFocus());
  KeyEvent k;
  k.keyval = 'a';
  // The key is offered to all three probes and none takes it, so the host reports it as unhandled.
  EXPECT_FALSE(host().key(k));
  std::vector<std::string> want = {"inner:key97", "outer:key97", "root:key97"};
  EXPECT_EQ(log, want);
}

TEST_F(Routing, CursorComesFromNearestViewThatSetsOne) {
  build(false, true);
  std::vector<Cursor> seen;
  host().setCursorListener([&](Cursor c) { seen.push_back(c); });
  outer->setCursor(Cursor::Text);
  host().pointer(ptr(PointerPhase::Hover, 70, 70));
  EXPECT_EQ(host().currentCursor(), Cursor::Text);
  inner->setCursor(Cursor::Pointer);
  // The pointer moves by one pixel so that the host looks up the cursor again after inner has been
  // given its own.
  host().pointer(ptr(PointerPhase::Hover, 71, 71));
  EXPECT_EQ(host().currentCursor(), Cursor::Pointer);
  host().pointer(ptr(PointerPhase::Hover, 280, 280));
  EXPECT_EQ(host().currentCursor(), Cursor::Default);
  // The listener hears one entry per change, in order.
  EXPECT_EQ(seen, (std::vector<Cursor>{Cursor::Text, Cursor::Pointer, Cursor::Default}));
}

TEST_F(Routing, RemovedViewLosesCaptureAndFocus) {
  build(false, true);
  inner->setFocusable(true);
  inner->requestFocus();
  host().pointer(ptr(PointerPhase::Down, 70, 70));
  // removeChild hands over ownership of the view and retire takes it, so the view leaves the tree
  // while it still holds both capture and focus.
  host().retire(outer->removeChild(inner));
  EXPECT_EQ(host().focusedView(), nullptr);
  log.clear();
  host().pointer(ptr(PointerPhase::Up, 70, 70));
  // With the capture gone, the release is routed by hit test to outer, then bubbles to root
  // because outer does not handle it.
  EXPECT_EQ(log, (std::vector<std::string>{"outer:up@20,20", "root:up@70,70"}));
}

class Focus : public HostTest {};

TEST_F(Focus, TabWalksTreeOrderAndWrapsShiftTabGoesBack) {
  auto root = std::make_unique<Column>();
  std::vector<View*> f;
  for (int i = 0; i < 3; ++i) {
    auto row = std::make_unique<Row>();
    auto* a = row->add(std::make_unique<SizedBox>(10.0, 10.0));
    row->add(std::make_unique<SizedBox>(10.0, 10.0));  // not focusable
    auto* b = row->add(std::make_unique<SizedBox>(10.0, 10.0));
    a->setFocusable(true);
    b->setFocusable(true);
    // Row i supplies entries 2i and 2i + 1, so f[3] is the second focusable box of the middle row.
    f.push_back(a);
    f.push_back(b);
    root->add(std::move(row));
  }
  f[3]->setVisible(false);  // hidden views are skipped
  host().setRoot(std::move(root));
  KeyEvent tab;
  tab.keyval = keys::kTab;
  std::vector<View*> order;
  // Five boxes can take focus, so the sixth press shows the wrap to the first.
  for (int i = 0; i < 6; ++i) {
    EXPECT_TRUE(host().key(tab));
    order.push_back(host().focusedView());
  }
  EXPECT_EQ(order, (std::vector<View*>{f[0], f[1], f[2], f[4], f[5], f[0]}));
  KeyEvent back = tab;
  // Shift+Tab arrives as a key value of its own, not just as Tab with a modifier.
  back.keyval = keys::kLeftTab;
  back.modifiers = kShift;
  host().key(back);
  // Focus was on the first box, so going back wraps to the last.
  EXPECT_EQ(host().focusedView(), f[5]);
  host().key(back);
  EXPECT_EQ(host().focusedView(), f[4]);
  // Ctrl+Tab is the app's, not traversal.
  KeyEvent ctrl = tab;
  ctrl.modifiers = kControl;
  EXPECT_FALSE(host().key(ctrl));
  EXPECT_EQ(host().focusedView(), f[4]);
}

TEST_F(Focus, TraversalStaysInsideScope) {
  auto root = std::make_unique<Column>();
  auto* outside = root->add(std::make_unique<SizedBox>(10.0, 10.0));
  auto* scope = root->add(std::make_unique<Column>());
  scope->setFocusScope(true);
  auto* a = scope->add(std::make_unique<SizedBox>(10.0, 10.0));
  auto* b = scope->add(std::make_unique<SizedBox>(10.0, 10.0));
  for (View* v : {outside, a, b}) v->setFocusable(true);
  host().setRoot(std::move(root));
  // Nothing focused: the topmost scope is where Tab starts.
  EXPECT_TRUE(host().moveFocus(true));
  // The outside box comes first in the tree, yet it is passed over because the scope decides where
  // traversal starts.
  EXPECT_EQ(host().focusedView(), a);
  host().moveFocus(true);
  EXPECT_EQ(host().focusedView(), b);
  // From the last box in the scope, focus wraps to the scope's first box instead of leaving it.
  host().moveFocus(true);
  EXPECT_EQ(host().focusedView(), a);
}

class HostHooks : public HostTest {};

TEST_F(HostHooks, ObserversSeeEverythingWithoutConsumingIt) {
  std::vector<std::string> log;
  auto root = std::make_unique<Probe>("root", &log, true);
  host().setViewport(100, 100, 1);
  host().setRoot(std::move(root));
  host().frame(0);
  int pointers = 0, keys = 0;
  int p = host().addPointerObserver([&](const PointerEvent&) { ++pointers; });
  int kb = host().addKeyObserver([&](const KeyEvent&) { ++keys; });
  // Pointer and key observers are queried and removed through the same calls, so their ids must
  // not clash.
  EXPECT_TRUE(host().hasObserver(p));
  EXPECT_TRUE(host().hasObserver(kb));
  host().pointer(ptr(PointerPhase::Down, 5, 5));
  KeyEvent k;
  k.keyval = 'x';
  EXPECT_TRUE(host().key(k));  // still reaches and is handled by the tree
  EXPECT_EQ(pointers, 1);
  EXPECT_EQ(keys, 1);
  EXPECT_EQ(log.back(), "root:key120");
  host().removeObserver(p);
  EXPECT_FALSE(host().hasObserver(p));
  host().pointer(ptr(PointerPhase::Up, 5, 5));
  EXPECT_EQ(pointers, 1);
  host().reset();  // drops observers; ids are never reused
  EXPECT_FALSE(host().hasObserver(kb));
  // A repeated id would let an old holder remove somebody else's observer after a reset.
  EXPECT_NE(host().addKeyObserver([](const KeyEvent&) {}), kb);
}

TEST_F(HostHooks, LifecycleObserversHearOnlyChangesAndMayRemoveThemselves) {
  using S = Host::AppState;
  EXPECT_EQ(host().appState(), S::resumed);
  std::vector<std::string> heard;
  // Declared before registration so the callback can capture it by reference and read the id
  // assigned afterwards.
  int first = 0;
  first = host().addLifecycleObserver([&](S s) {
    heard.push_back("a" + std::to_string(int(s)));
    // Removal happens while observers are being notified; the second observer must still hear this
    // same change.
    if (s == S::hidden) host().removeObserver(first);
  });
  host().addLifecycleObserver([&](S s) { heard.push_back("b" + std::to_string(int(s))); });
  host().setAppState(S::inactive);
  host().setAppState(S::inactive);  // no change, nobody hears it
  host().setAppState(S::hidden);
  host().setAppState(S::resumed);
  // The digits are the numeric states: 1 inactive, 2 hidden, 0 resumed. The first observer is
  // missing from the last change because it removed itself at hidden.
  EXPECT_EQ(heard, (std::vector<std::string>{"a1", "b1", "a2", "b2", "b0"}));
  // Moves away from the initial state so that the reset has something to restore.
  host().setAppState(S::paused);
  host().reset();
  EXPECT_EQ(host().appState(), S::resumed);
}

TEST_F(HostHooks, PostFrameCallbacksRunOnceAfterPaintAndExitAsksTheHandler) {
  host().setViewport(50, 50, 1);
  host().setRoot(std::make_unique<SizedBox>(10.0, 10.0));
  int runs = 0;
  std::vector<Host::FrameTiming> timings;
  host().setFrameTimingListener([&](const Host::FrameTiming& t) { timings.push_back(t); });
  host().addPostFrameCallback([&] { ++runs; });
  EXPECT_TRUE(host().wantsFrame());
  host().frame(0.5);
  EXPECT_EQ(runs, 0);  // the new tree still has to be painted
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 50, 50);
  cairo_t* cr = cairo_create(s);
  detail::HostPainter::paint(host(), cr);
  // The second paint shows that the callback is used up by the first one, while timings are
  // reported for each paint.
  detail::HostPainter::paint(host(), cr);
  cairo_destroy(cr);
  cairo_surface_destroy(s);
  EXPECT_EQ(runs, 1);
  ASSERT_EQ(timings.size(), 2u);
  EXPECT_EQ(timings[0].frameTime, 0.5);
  EXPECT_GE(timings[0].paintMs, 0);
  // Nothing to paint: the callback runs at the end of the frame.
  host().addPostFrameCallback([&] { ++runs; });
  host().frame(1);
  EXPECT_EQ(runs, 2);

  bool answered = false, allowed = false;
  host().requestExit([&](bool ok) { answered = true, allowed = ok; });
  EXPECT_TRUE(answered && allowed);  // no handler: yes
  std::function<void(bool)> pending;
  // The handler only stores the reply function, so the exit request stays open until the test
  // calls it.
  host().setExitHandler([&](std::function<void(bool)> reply) { pending = std::move(reply); });
  answered = false;
  host().requestExit([&](bool ok) { answered = true, allowed = ok; });
  EXPECT_FALSE(answered);  // waits for the app (saving)
  pending(false);
  EXPECT_TRUE(answered);
  EXPECT_FALSE(allowed);
}

// Views can tell a frame's own work (tickers, layout, paint) from input handling.
TEST_F(HostHooks, FramePhaseCoversTickersLayoutAndPaintOnly) {
  struct Spy : View {
    std::vector<bool>* seen;
    explicit Spy(std::vector<bool>* s) : seen(s) {}
    Size onLayout(const Constraints& c) override {
      seen->push_back(Host::instance().inFramePhase());
      return c.biggest();
    }
    bool onPointer(const PointerEvent&) override {
      seen->push_back(Host::instance().inFramePhase());
      return true;
    }
  };
  std::vector<bool> seen;
  host().setViewport(20, 20, 1);
  host().setRoot(std::make_unique<Spy>(&seen));
  // Both flags start at the opposite of the expected value, so a callback that never ran would
  // fail the test.
  bool inTick = false, inPostFrame = true;
  Ticker t([&](double) { inTick = host().inFramePhase(); });
  t.start();
  host().addPostFrameCallback([&] { inPostFrame = host().inFramePhase(); });
  host().frame(0);
  // Stopped before the later steps, so inTick keeps the value from the single frame above.
  t.stop();
  EXPECT_TRUE(inTick);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_TRUE(seen[0]);
  host().pointer(ptr(PointerPhase::Down, 5, 5));
  // The second entry comes from the pointer handler, which runs outside any frame.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_FALSE(seen[1]);
  EXPECT_FALSE(host().inFramePhase());
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 20, 20);
  cairo_t* cr = cairo_create(surface);
  detail::HostPainter::paint(host(), cr);  // runs the post-frame callbacks after painting
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  EXPECT_FALSE(inPostFrame);
}

TEST_F(HostHooks, AnimationSettingIsKeptUntilReset) {
  EXPECT_TRUE(host().animationsEnabled());
  host().setAnimationsEnabled(false);
  EXPECT_FALSE(host().animationsEnabled());
  // The host is shared, so a reset has to bring back the default for whatever runs next.
  host().reset();
  EXPECT_TRUE(host().animationsEnabled());
}
