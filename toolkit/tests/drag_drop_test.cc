// Drag and drop and tooltips as the host runs them from pointer events.
#include "toolkit/drag_drop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"
#include "toolkit/views.h"

using namespace toolkit;

namespace {

// Takes presses (like a button) and records what reaches it.
class Presser : public View {
 public:
  explicit Presser(std::vector<std::string>* log) : log_(log) {}
  Size onLayout(const Constraints& c) override { return c.biggest(); }
  bool onPointer(const PointerEvent& e) override {
    const char* phase[] = {"down", "move", "up", "hover", "cancel", "leave"};
    // Indexed by the enum's value, so the names must stay in the order of PointerPhase.
    log_->push_back(phase[int(e.phase)]);
    // Taking the event makes this view the holder of the press, which the drag must later take
    // from it.
    return true;
  }
  std::vector<std::string>* log_;
};

PointerEvent at(PointerPhase phase, double x, double y, double t) {
  PointerEvent e;
  e.phase = phase;
  e.position = {x, y};
  e.button = 1;
  // The held-buttons mask is set only while pressed; a release or a hover reports none.
  e.buttons = phase == PointerPhase::Down || phase == PointerPhase::Move ? uint32_t(kPrimaryButton) : 0u;
  e.timeSeconds = t;
  return e;
}

// A source at (0, 0) 100 px square over a presser; targets at x 200 (takes 7) and x 400
// (takes nothing), each 100 px square.
class DragDrop : public HostTest {
 protected:
  // Builds the scene and runs one frame, so that views have sizes and positions before any pointer
  // event. The raw pointers kept here are good only while the root is in place.
  void SetUp() override {
    HostTest::SetUp();
    auto root = std::make_unique<Stack>();
    auto src = std::make_unique<DragSource>(7, std::make_unique<Presser>(&log));
    src->feedback = [] { return std::make_unique<SizedBox>(200.0, 56.0); };
    src->onDragChanged = [this](bool on) { log.push_back(on ? "drag" : "undrag"); };
    source = src.get();
    root->add(std::make_unique<Positioned>(std::move(src), 0.0, 0.0, std::nullopt, std::nullopt, 100.0, 100.0));
    auto makeTarget = [&](double x, bool takes) {
      auto box = std::make_unique<SizedBox>(100.0, 100.0);
      // A view answers a hit test for itself only in Self mode, and this box has no children to
      // answer for it.
      box->setHitTestMode(HitTestMode::Self);
      auto t = std::make_unique<DropTarget>(std::move(box));
      // The pointer form of any_cast gives null for another type, so the value form, which throws,
      // runs only on an int.
      t->accepts = [takes](const std::any& p) { return takes && std::any_cast<int>(&p) && std::any_cast<int>(p) == 7; };
      t->onDrop = [this, x](const std::any& p) { log.push_back("drop@" + std::to_string(int(x)) + ":" + std::to_string(std::any_cast<int>(p))); };
      t->onDragOver = [this, x](bool over) { log.push_back((over ? "over@" : "out@") + std::to_string(int(x))); };
      // Taken before the target is moved into the tree.
      DropTarget* raw = t.get();
      root->add(std::make_unique<Positioned>(std::move(t), x, 0.0, std::nullopt, std::nullopt, 100.0, 100.0));
      return raw;
    };
    takes = makeTarget(200, true);
    refuses = makeTarget(400, false);
    host().setViewport(600, 300, 1);
    rootView = root.get();
    host().setRoot(std::move(root));
    host().frame(0);
  }
  void send(PointerPhase phase, double x, double y, double t) { host().pointer(at(phase, x, y, t)); }

  std::vector<std::string> log;
  DragSource* source = nullptr;
  DropTarget* takes = nullptr;
  DropTarget* refuses = nullptr;
  View* rootView = nullptr;
};

TEST_F(DragDrop, LongPressDragsToAnAcceptingTargetAndDrops) {
  send(PointerPhase::Down, 50, 50, 0);
  // Three pixels after 0.1 s: too early for a long press and too small to rule one out, so the
  // presser still gets the move.
  send(PointerPhase::Move, 53, 50, 0.1);
  EXPECT_FALSE(host().dragActive()) << "still a press";
  // By 0.3 s the long press has elapsed. This move starts the drag and is not passed on, which is
  // why the log holds a single "move" followed by "cancel".
  send(PointerPhase::Move, 60, 52, 0.3);
  ASSERT_TRUE(host().dragActive());
  EXPECT_DOUBLE_EQ(source->opacity(), DragSource::kDraggingOpacity);
  send(PointerPhase::Move, 450, 50, 0.4);
  EXPECT_FALSE(refuses->dragOver()) << "a target that refuses the payload is never hovered";
  send(PointerPhase::Move, 250, 50, 0.5);
  EXPECT_TRUE(takes->dragOver());
  // The hover and the drag both end before onDrop runs, so "out@200" and "undrag" come ahead of
  // the drop in the log.
  send(PointerPhase::Up, 250, 50, 0.6);
  EXPECT_FALSE(host().dragActive());
  EXPECT_DOUBLE_EQ(source->opacity(), 1.0);
  EXPECT_FALSE(takes->dragOver());
  // The pressed view lost the press when the drag began, so it never saw a release (no tap).
  EXPECT_EQ(log, (std::vector<std::string>{"down", "move", "cancel", "drag", "over@200", "out@200", "undrag", "drop@200:7"}));
}

TEST_F(DragDrop, NoDropWhereNothingAcceptsAndNoDragAfterAnEarlyMove) {
  send(PointerPhase::Down, 50, 50, 0);
  // No movement is needed; a move event at the same spot is enough to start the drag once the time
  // has passed.
  send(PointerPhase::Move, 50, 50, 0.3);
  send(PointerPhase::Move, 450, 50, 0.4);
  send(PointerPhase::Up, 450, 50, 0.5);
  // The refusing target at 400 leaves no trace, neither hover nor drop.
  EXPECT_EQ(log, (std::vector<std::string>{"down", "cancel", "drag", "undrag"}));

  // Moving beyond the slop before the long press ends keeps it an ordinary press.
  log.clear();
  send(PointerPhase::Down, 50, 50, 1);
  // Twenty pixels after 0.1 s breaks the long press for good: the later move over the accepting
  // target, half a second after the press, is still an ordinary one.
  send(PointerPhase::Move, 70, 50, 1.1);
  send(PointerPhase::Move, 250, 50, 1.5);
  send(PointerPhase::Up, 250, 50, 1.6);
  EXPECT_FALSE(host().dragActive());
  EXPECT_EQ(log, (std::vector<std::string>{"down", "move", "move", "up"}));
}

TEST_F(DragDrop, ASourceThatLeavesTheTreeEndsItsDragWithoutADrop) {
  send(PointerPhase::Down, 50, 50, 0);
  // A single event both starts the drag and lands on the target 200 pixels away.
  send(PointerPhase::Move, 250, 50, 0.3);
  ASSERT_TRUE(takes->dragOver());
  // Destroys the source and both targets, so from here on the test reads only the host and the
  // log.
  rootView->clearChildren();  // a rebuild drops source and targets
  EXPECT_FALSE(host().dragActive());
  send(PointerPhase::Move, 260, 50, 0.4);
  send(PointerPhase::Up, 260, 50, 0.5);
  // Searching backwards from position 0 can match only there, so this tests for the prefix "drop".
  for (const std::string& l : log) EXPECT_EQ(l.rfind("drop", 0), std::string::npos) << l;
}

TEST_F(DragDrop, TooltipShowsAfterRestAndHidesOnPress) {
  auto root = std::make_unique<Stack>();
  auto box = std::make_unique<SizedBox>(40.0, 40.0);
  box->setHitTestMode(HitTestMode::Self);
  root->add(std::make_unique<Positioned>(std::make_unique<TooltipArea>("Hide update until next time", std::move(box)),
                                         560.0, 260.0, std::nullopt, std::nullopt, 40.0, 40.0));
  // Replaces the fixture's tree, so its source and target pointers are not used in this test.
  host().setRoot(std::move(root));
  host().frame(0);
  send(PointerPhase::Hover, 580, 280, 0);
  EXPECT_EQ(host().shownTooltip(), std::nullopt) << "not before the pointer has rested";
  // Shows the tooltip at once in place of waiting for the pointer to rest.
  host().showPendingTooltip();
  EXPECT_EQ(host().shownTooltip(), "Hide update until next time");
  send(PointerPhase::Down, 580, 280, 1);
  EXPECT_EQ(host().shownTooltip(), std::nullopt);
  host().showPendingTooltip();
  EXPECT_EQ(host().shownTooltip(), std::nullopt) << "a press keeps it away while the pointer stays";
  send(PointerPhase::Up, 580, 280, 1.1);
  // Leaving the area and coming back is what allows the tooltip again after a press.
  send(PointerPhase::Hover, 10, 10, 2);
  send(PointerPhase::Hover, 580, 280, 3);
  host().showPendingTooltip();
  EXPECT_EQ(host().shownTooltip(), "Hide update until next time");
  // The pointer leaves past the right edge of the 600 wide viewport, which hides the tooltip
  // without a press.
  send(PointerPhase::Leave, 700, 280, 4);
  EXPECT_EQ(host().shownTooltip(), std::nullopt);
}

}  // namespace
