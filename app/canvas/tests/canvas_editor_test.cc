/*
 * Drives the canvas editor state without a window: pointer events, keys and commands go in, and
 * the tests read the document, view, selection, mode and journal that result. A fake platform
 * stands in for the clock, held keys, clipboard, timers and text measuring, so time passes only
 * when a test says so. Finished edits come back through the report callback, and its count shows
 * whether a gesture made one undo step, several or none. Until a test pans or zooms, screen and
 * canvas coordinates are the same, so card positions can be used directly as pointer positions.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "canvas/canvas_editor_state.h"
#include "toolkit/events.h"

using namespace vellumor::canvas;

namespace {

// Records what the state asks of its surroundings and answers from plain fields that a test sets
// between events. Nothing here runs by itself: timers and glide ticks are only noted, and the test
// calls them by hand.
class FakePlatform : public CanvasPlatform {
 public:
  HeldKeys held;
  double now = 1000;
  // With animations off a zoom lands at once, so tests can read the view right after the command;
  // the glide test switches this back.
  bool noAnimations = true;
  std::optional<std::string> clipboard;
  std::function<void()> timer;
  int timerMs = 0;
  bool ticking = false;
  int menus = 0;
  double lineHeight = 23.2;

  HeldKeys heldKeys() const override { return held; }
  double nowMs() const override { return now; }
  bool animationsOff() const override { return noAnimations; }
  // Ignores the width, so text never wraps and the height depends on newlines alone: four lines
  // give 4 * 23.2 = 92.8.
  double cardTextHeight(const std::string& text, double) const override {
    return lineHeight * (1 + std::count(text.begin(), text.end(), '\n'));
  }
  void writeClipboard(const std::string& text) override { clipboard = text; }
  // Answers before returning, so a test can check the pasted cards straight after paste().
  void readClipboard(std::function<void(std::optional<std::string>)> done) override { done(clipboard); }
  void startPressTimer(int ms, std::function<void()> fn) override {
    timerMs = ms;
    timer = std::move(fn);
  }
  // Clearing the function lets a test tell a pending press timer from a cancelled one.
  void cancelPressTimer() override { timer = nullptr; }
  void startGlideTicks() override { ticking = true; }
  void stopGlideTicks() override { ticking = false; }
  void contextMenu(Point, Point) override { ++menus; }
};

// One editor with its fake platform and a count of the reports it made. The platform is declared
// before the state because members are built in that order and the state's constructor receives
// it. The callback captures this, so an Editor must stay where it was built.
struct Editor {
  FakePlatform platform;
  int reports = 0;
  CanvasDoc last;
  CanvasEditorState state;

  explicit Editor(const std::string& json = "{}")
      : state(CanvasDoc::parse(json),
              [this](const CanvasDoc& d) {
                ++reports;
                last = d;
              },
              platform) {
    // The 800 by 600 size is what the expected offsets in the view tests are worked out from.
    state.setSize(800, 600);
  }

  PointerInput at(Point p, DeviceKind kind = DeviceKind::mouse, int id = 0) {
    PointerInput e;
    e.pointer = id;
    e.kind = kind;
    e.position = p;
    return e;
  }
  void press(Point p, DeviceKind k = DeviceKind::mouse) { state.onDown(at(p, k)); }
  void drag(Point p, DeviceKind k = DeviceKind::mouse) { state.onMove(at(p, k)); }
  void release(Point p, DeviceKind k = DeviceKind::mouse) { state.onUp(at(p, k)); }
  void click(Point p) {
    press(p);
    release(p);
    // Moves the clock on by 100 ms, so two calls in a row at nearly the same spot count as a
    // double click.
    platform.now += 100;
  }
};

// Card a ends at x = 200 and b starts at x = 400, both 100 high, so the side dots of a sit at
// (200, 50) on the right and (100, 100) at the bottom.
const char* kTwoCards = R"({"nodes":[
  {"id":"a","type":"text","x":0,"y":0,"width":200,"height":100,"text":"A"},
  {"id":"b","type":"text","x":400,"y":0,"width":200,"height":100,"text":"B"}]})";

// The threshold decides only whether a drag starts. Once it does, the whole travel counts, so a 4
// px drag leaves the card at 4 and not at 0 or 1.
TEST(CanvasEditor, DragThresholdByDevice) {
  struct Case {
    DeviceKind kind;
    double travel;
    bool moves;
  } cases[] = {{DeviceKind::mouse, 3, false}, {DeviceKind::mouse, 4, true}};
  for (const Case& c : cases) {
    Editor ed(kTwoCards);
    ed.press({100, 50}, c.kind);
    ed.drag({100 + c.travel, 50}, c.kind);
    EXPECT_EQ(ed.state.mode == Mode::move, c.moves) << c.travel;
    ed.release({100 + c.travel, 50}, c.kind);
    EXPECT_EQ(ed.state.doc.node("a")->rect.left, c.moves ? c.travel : 0);
  }
  // Touch: 7 px is still a tap, 8 px pans (a touch on an unselected card never moves it).
  for (double travel : {7.0, 8.0}) {
    Editor ed(kTwoCards);
    ed.press({100, 50}, DeviceKind::touch);
    ed.drag({100 + travel, 50}, DeviceKind::touch);
    // The same finger travel that reaches 8 px shifts the view by the full 8, while the card keeps
    // its place in the document.
    EXPECT_EQ(ed.state.mode == Mode::pan, travel >= 8);
    ed.release({100 + travel, 50}, DeviceKind::touch);
    EXPECT_EQ(ed.state.doc.node("a")->rect.left, 0);
    EXPECT_EQ(ed.state.view.offset.x, travel >= 8 ? travel : 0);
  }
}

TEST(CanvasEditor, DoubleClickAddsOneCardAndTypingIsOneStep) {
  Editor ed;
  ed.click({300, 300});
  ed.click({302, 300});
  ASSERT_EQ(ed.state.doc.nodes.size(), 1u);
  ed.click({304, 300});  // the third click starts a new pair
  EXPECT_EQ(ed.state.doc.nodes.size(), 1u);
  ASSERT_TRUE(ed.state.editing);
  // Making the card is not reported while its text field is open; creation and typing are recorded
  // together when the edit ends.
  EXPECT_EQ(ed.reports, 0);
  // The card is 260 by 80, centred on the second click at (302, 300) and not on the first.
  EXPECT_EQ(ed.state.doc.nodes[0].rect, (CRect{302 - 130, 260, 302 + 130, 340}));
  ed.state.typed("Hello");
  ed.state.typed("Hello\nthere\nand\nmore");
  // Four lines measure 92.8, plus 26 makes 118.8, rounded up to 119.
  EXPECT_EQ(ed.state.doc.nodes[0].rect.height(), std::ceil(23.2 * 4 + 26));
  ed.state.typed("x");  // cards never shrink while typing
  EXPECT_EQ(ed.state.doc.nodes[0].rect.height(), std::ceil(23.2 * 4 + 26));
  ed.state.finishEdit();
  EXPECT_EQ(ed.reports, 1);
  // The journal starts with the opening document, so two entries mean exactly one recorded step.
  EXPECT_EQ(ed.state.journal.size(), 2u);
  ed.state.undo();
  EXPECT_TRUE(ed.state.doc.nodes.empty());
  EXPECT_TRUE(ed.state.selection.empty());
}

// An edit that changes no text, a plain selecting click, and undo or redo with nothing to go to
// must leave the owner unreported to, or it would save for nothing.
TEST(CanvasEditor, OpeningAndClosingUnchangedReportsNothing) {
  Editor ed(kTwoCards);
  ed.state.startEdit("a");
  ed.state.finishEdit();
  ed.click({100, 50});
  ed.state.undo();
  ed.state.redo();
  EXPECT_EQ(ed.reports, 0);
}

// The card is 200 by 100, a ratio of 2. Dragging 100 to the right makes it 300 wide, so the height
// follows to 150; dragging 100 down makes it 200 high, so the width follows to 400.
TEST(CanvasEditor, ShiftResizeKeepsTheRatio) {
  struct Case {
    Point by;
    CRect expected;
  } cases[] = {{{100, 0}, {0, 0, 300, 150}}, {{0, 100}, {0, 0, 400, 200}}};
  for (const Case& c : cases) {
    Editor ed(R"({"nodes":[{"id":"a","type":"text","x":0,"y":0,"width":200,"height":100}]})");
    ed.platform.held.shift = true;
    ed.state.selection = {"a"};
    ed.press({200, 100});  // the corner grip of the selected card
    ASSERT_EQ(ed.state.mode, Mode::resize);
    // The edges are bits: the right edge is 4, as the hit test below shows, and the bottom adds 8,
    // so the corner is 12.
    EXPECT_EQ(ed.state.resizeEdges, 12);
    ed.drag(Point{200, 100} + c.by);
    ed.release(Point{200, 100} + c.by);
    EXPECT_EQ(ed.state.doc.node("a")->rect, c.expected);
    EXPECT_EQ(ed.reports, 1);
  }
}

TEST(CanvasEditor, SnapPicksTheNearestAlignment) {
  // The moving card's left edge would be 4 px from b's and 3 px from c's.
  Editor ed(R"({"nodes":[
    {"id":"m","type":"text","x":0,"y":0,"width":50,"height":50},
    {"id":"b","type":"text","x":4,"y":300,"width":200,"height":10},
    {"id":"c","type":"text","x":-3,"y":500,"width":200,"height":10}]})");
  std::set<std::string> excl{"m"};
  // snap() returns the correction to add to the moving card. Both +4 and -3 are within reach, and
  // the smaller shift wins.
  EXPECT_EQ(ed.state.snap({{0, 0, 50, 50}}, excl).x, -3);
  ASSERT_EQ(ed.state.guides.size(), 1u);
  EXPECT_EQ(ed.state.guides[0].first.x, -3);
  // The snap distance is 6 screen pixels at every zoom.
  for (auto [scale, reach] : {std::pair{0.5, 12.0}, std::pair{2.0, 3.0}}) {
    Editor z(R"({"nodes":[{"id":"t","type":"text","x":0,"y":900,"width":1000,"height":10}]})");
    z.state.view.scale = scale;
    // Six screen pixels are 12 canvas units at scale 0.5 and 3 at scale 2. The limit itself still
    // snaps; half a unit beyond it gives no shift.
    EXPECT_EQ(z.state.snap({{-reach, 0, 50, 50}}, {}).x, reach) << scale;
    EXPECT_EQ(z.state.snap({{-reach - 0.5, 0, 50, 50}}, {}).x, 0) << scale;
  }
}

TEST(CanvasEditor, ViewCommands) {
  Editor ed(R"({"nodes":[{"id":"a","type":"text","x":0,"y":0,"width":250,"height":60}]})");
  ed.state.fit();
  EXPECT_EQ(ed.state.view.scale, 1);
  // The small card is not enlarged past scale 1. Its centre (125, 30) lands at (400, 310), 10 px
  // below the middle of the 600 px height.
  EXPECT_EQ(ed.state.view.offset, (Point{400 - 125, 310 - 30}));
  double before = ed.state.view.scale;
  ed.platform.held.ctrl = true;
  Point p{123, 456};
  Point under = ed.state.view.toCanvas(p);
  ed.state.onSignal(p, 0, 100);
  // With Ctrl held the wheel zooms, and a delta of 100 multiplies the scale by about e^(-1/3). The
  // point under the pointer must not move on screen.
  EXPECT_NEAR(ed.state.view.scale / before, 0.7165, 1e-4);
  EXPECT_NEAR(ed.state.view.toScreen(under).x, p.x, 1e-9);
  EXPECT_NEAR(ed.state.view.toScreen(under).y, p.y, 1e-9);
  ed.state.resetZoom();
  ed.state.zoomBy(1.25);
  EXPECT_EQ(std::lround(ed.state.view.scale * 100), 125);
  ed.state.view.scale = 3.5;
  ed.state.zoomBy(1.25);
  // 3.5 * 1.25 would be 4.375, so the scale stops at its limit of 4.
  EXPECT_EQ(ed.state.view.scale, 4.0);

  Editor empty;
  empty.state.fit();
  EXPECT_EQ(empty.state.view.offset, (Point{400, 300}));

  // A glide ends exactly where it was headed.
  Editor glide(kTwoCards);
  glide.platform.noAnimations = false;
  glide.state.zoomBy(0.8);
  EXPECT_TRUE(glide.platform.ticking);
  // A first step of 0.1 leaves the scale short of its goal; 0.25 more finishes the glide, which
  // must set the exact goal and stop the ticks.
  glide.state.glideStep(0.1);
  EXPECT_GT(glide.state.view.scale, 0.8);
  glide.state.glideStep(0.25);
  EXPECT_DOUBLE_EQ(glide.state.view.scale, 0.8);
  EXPECT_FALSE(glide.platform.ticking);
}

TEST(CanvasEditor, GroupAndDuplicateAndAltDrag) {
  Editor ed(R"({"nodes":[{"id":"a","type":"text","x":0,"y":0,"width":100,"height":50}]})");
  ed.state.selection = {"a"};
  ed.state.groupSelection();
  ASSERT_EQ(ed.state.doc.nodes.size(), 2u);
  // The group is 32 wider than the card on each side and goes to the front of the node list, with
  // its label opened for editing.
  EXPECT_EQ(ed.state.doc.nodes[0].rect, (CRect{-32, -32, 132, 82}));
  EXPECT_TRUE(ed.state.editing && *ed.state.editing == ed.state.doc.nodes[0].id);

  Editor alt(kTwoCards);
  alt.state.selection = {"a"};
  alt.platform.held.alt = true;
  alt.press({100, 50});
  alt.drag({150, 50});
  alt.release({150, 50});
  ASSERT_EQ(alt.state.doc.nodes.size(), 3u);
  // With Alt held the original stays and a copy is what moves. Copying and moving form one step,
  // so a single undo takes back both.
  EXPECT_EQ(alt.state.doc.node("a")->rect.left, 0);
  EXPECT_EQ(alt.state.journal.size(), 2u);
  alt.state.undo();
  EXPECT_EQ(alt.state.doc.nodes.size(), 2u);
  EXPECT_EQ(alt.state.doc.node("a")->rect.left, 0);
}

TEST(CanvasEditor, CopyAndPaste) {
  Editor ed(R"({"nodes":[
    {"id":"a","type":"text","x":0,"y":0,"width":100,"height":50,"text":"A"},
    {"id":"b","type":"text","x":200,"y":0,"width":100,"height":50,"text":"B"}],
    "edges":[{"id":"e","fromNode":"a","toNode":"b","label":"x"}]})");
  ed.state.selection = {"a", "b"};
  ed.state.copy();
  ASSERT_TRUE(ed.platform.clipboard);
  ed.state.hoverAt = Point{500, 500};
  ed.state.paste();
  ASSERT_EQ(ed.state.doc.nodes.size(), 4u);
  ASSERT_EQ(ed.state.doc.edges.size(), 2u);
  // This reference points into the node list, so it must not be used after the next paste, which
  // may grow the list and move its elements.
  const CNode& copyA = ed.state.doc.nodes[2];
  EXPECT_NE(copyA.id, "a");
  EXPECT_EQ(copyA.id.size(), 16u);
  EXPECT_EQ(copyA.text, "A");
  // The copied cards span (0, 0) to (300, 50) with their centre at (150, 25). Bringing that to the
  // hover point (500, 500) shifts each by (350, 475).
  EXPECT_EQ(copyA.rect, (CRect{350, 475, 450, 525}));
  // The pasted edge must join the new cards, so its ends are rewritten from the old ids to the
  // fresh ones.
  EXPECT_EQ(ed.state.doc.edges[1].fromNode, copyA.id);

  ed.platform.clipboard = "just some text";
  ed.state.paste();
  const CNode& card = ed.state.doc.nodes.back();
  EXPECT_EQ(card.text, "just some text");
  // Text that is no canvas becomes one 260 by 80 card centred on the hover point.
  EXPECT_EQ(card.rect, (CRect{370, 460, 630, 540}));
  // Only an edge selected: nothing is copied.
  ed.platform.clipboard.reset();
  ed.state.selection.clear();
  ed.state.selectedEdge = "e";
  ed.state.copy();
  EXPECT_FALSE(ed.platform.clipboard);
}

// A release on the target card's side dot, which stands half outside its edge, or just off the
// edge, connects to that card on that side instead of making a card on top of it.
TEST(CanvasEditor, AReleaseOnACardsDotConnectsToItOnThatSide) {
  struct Case {
    Point at;
    CSide side;
  };
  // The first four points lie 4 px outside b, one per side. The last is inside it, 1 px from the
  // left edge but away from the dot, and still takes the left side.
  for (const Case& c : {Case{{396, 50}, CSide::left}, Case{{500, -4}, CSide::top}, Case{{500, 104}, CSide::bottom},
                        Case{{604, 50}, CSide::right}, Case{{401, 20}, CSide::left}}) {
    Editor ed(kTwoCards);
    ed.state.onHover(ed.at({190, 50}));
    ed.press({200, 50});  // right dot of a
    ASSERT_EQ(ed.state.mode, Mode::connect);
    ed.drag(c.at);
    ed.release(c.at);
    EXPECT_EQ(ed.state.doc.nodes.size(), 2u) << c.at.x << "," << c.at.y << ": no new card";
    ASSERT_EQ(ed.state.doc.edges.size(), 1u) << c.at.x << "," << c.at.y;
    EXPECT_EQ(ed.state.doc.edges[0].toNode, "b");
    EXPECT_EQ(ed.state.doc.edges[0].toSide, c.side) << c.at.x << "," << c.at.y;
    EXPECT_FALSE(ed.state.editing);
  }
}

TEST(CanvasEditor, PastedCardsThatWouldLeaveTheNumbersAreNotPasted) {
  Editor ed(R"({"nodes":[{"id":"a","type":"text","x":0,"y":0,"width":100,"height":50,"text":"A"}],"edges":[]})");
  ed.state.hoverAt = Point{500, 500};
  // The right edge would be 1e308 + 1e308, past the largest double, so it becomes infinite. The
  // text is not pasted as a plain card either.
  ed.platform.clipboard = R"({"nodes":[{"id":"x","type":"text","text":"far","x":1e308,"y":-1e308,"width":1e308,"height":1e308}]})";
  ed.state.paste();
  ASSERT_EQ(ed.state.doc.nodes.size(), 1u);
  EXPECT_EQ(CanvasDoc::parse(ed.state.doc.encode()).nodes.size(), 1u);
}

TEST(CanvasEditor, ConnectionsDropOnCardsAndEmptyCanvas) {
  Editor ed(kTwoCards);
  ed.state.onHover(ed.at({190, 50}));
  ASSERT_TRUE(ed.state.hoverCard);
  ed.press({200, 50});  // right dot of a
  ASSERT_EQ(ed.state.mode, Mode::connect);
  ed.drag({450, 50});
  EXPECT_EQ(ed.state.linkTo, std::optional<std::string>("b"));
  ed.release({450, 50});
  ASSERT_EQ(ed.state.doc.edges.size(), 1u);
  EXPECT_EQ(ed.state.doc.edges[0].toNode, "b");
  EXPECT_EQ(ed.reports, 1);

  // Onto empty canvas right of the card: a new card entered from its left side.
  ed.state.onHover(ed.at({100, 95}));
  ed.press({100, 100});  // bottom dot of a
  ASSERT_EQ(ed.state.mode, Mode::connect);
  ed.drag({700, 130});
  ed.release({700, 130});
  ASSERT_EQ(ed.state.doc.nodes.size(), 3u);
  const CNode& made = ed.state.doc.nodes.back();
  // The new card's left side is centred on the drop point (700, 130): 260 wide gives 960, and 40
  // up and down gives 90 to 170.
  EXPECT_EQ(made.rect, (CRect{700, 90, 960, 170}));
  EXPECT_EQ(ed.state.doc.edges.back().toSide, CSide::left);
  EXPECT_EQ(ed.reports, 1);  // recorded when the card's text is finished
  ed.state.finishEdit();
  EXPECT_EQ(ed.reports, 2);

  // Dropped within 12 px of its own dot: nothing.
  Editor near(kTwoCards);
  near.state.onHover(near.at({190, 50}));
  near.press({200, 50});
  near.drag({210, 50});
  near.release({210, 50});
  EXPECT_EQ(near.state.doc.nodes.size(), 2u);
  EXPECT_TRUE(near.state.doc.edges.empty());
}

TEST(CanvasEditor, HitTests) {
  Editor ed(R"({"nodes":[
    {"id":"inner","type":"text","x":10,"y":10,"width":50,"height":50},
    {"id":"g","type":"group","x":0,"y":0,"width":400,"height":300}]})");
  // The inner card wins although the group comes later in the list, so a group never hides the
  // cards it surrounds.
  EXPECT_EQ(ed.state.nodeAt({20, 20}), std::optional<std::string>("inner"));
  // A group can also be hit on its title above the top edge, but only near the left end, not along
  // its full width.
  EXPECT_EQ(ed.state.nodeAt({10, -20}), std::optional<std::string>("g"));
  EXPECT_EQ(ed.state.nodeAt({300, -20}), std::nullopt);
  EXPECT_EQ(ed.state.nodeAt({64, 20}, std::nullopt, 5), std::optional<std::string>("inner"));
  EXPECT_EQ(ed.state.nodeAt({405, 20}, std::nullopt, 5), std::nullopt);
  ed.state.view.scale = 2;
  // At scale 2 the point 1 unit inside the right edge is 2 px away and hits, while 3.5 units are 7
  // px and miss.
  auto band = ed.state.resizeAt(ed.state.view.toScreen({399, 100}));
  ASSERT_TRUE(band);
  EXPECT_EQ(band->second, 4);
  EXPECT_FALSE(ed.state.resizeAt(ed.state.view.toScreen({396.5, 100})));
}

TEST(CanvasEditor, MarqueeAndKeys) {
  Editor ed(kTwoCards);
  ed.press({-50, -50});
  ed.drag({450, 10});
  // Touching a card is enough: the box covers only 10 of the cards' 100 units of height. Selection
  // follows the box live, so drawing it back drops b again.
  EXPECT_EQ(ed.state.selection, (std::vector<std::string>{"a", "b"}));
  ed.drag({300, 10});
  EXPECT_EQ(ed.state.selection, (std::vector<std::string>{"a"}));
  ed.release({300, 10});
  EXPECT_FALSE(ed.state.marquee);
  EXPECT_TRUE(ed.state.onKey({0xffff}));
  EXPECT_EQ(ed.state.doc.nodes.size(), 1u);
  EXPECT_FALSE(ed.state.onKey({toolkit::keys::kEscape}));
  CanvasEditorState::Key redo{'Z', 0, true, true};
  EXPECT_TRUE(ed.state.onKey({'z', 0, true}));
  EXPECT_EQ(ed.state.doc.nodes.size(), 2u);
  EXPECT_TRUE(ed.state.onKey(redo));
  EXPECT_EQ(ed.state.doc.nodes.size(), 1u);
  // Delete with the third field set is left unhandled, unlike the plain key above.
  EXPECT_FALSE(ed.state.onKey({toolkit::keys::kDelete, 0, true}));
}

TEST(CanvasEditor, ContextMenuEntries) {
  Editor ed(kTwoCards);
  auto empty = ed.state.openContextMenu({300, 500});
  ASSERT_EQ(empty.size(), 3u);
  EXPECT_EQ(empty[2].value, "paste");
  ed.state.selection = {"a", "b"};
  auto card = ed.state.openContextMenu({100, 50});
  // Opening the menu on a card that is already selected keeps the whole selection, so remove then
  // takes both cards.
  EXPECT_EQ(ed.state.selection.size(), 2u);
  EXPECT_EQ(card.front().value, "group-sel");
  ed.state.runMenuChoice("remove");
  EXPECT_TRUE(ed.state.doc.nodes.empty());
}

TEST(CanvasEditor, PinchZoomsAboutTheMidpoint) {
  Editor ed(kTwoCards);
  ed.state.onDown(ed.at({100, 100}, DeviceKind::touch, 1));
  ed.state.onDown(ed.at({200, 100}, DeviceKind::touch, 2));
  ASSERT_EQ(ed.state.mode, Mode::pinch);
  ed.state.onMove(ed.at({0, 100}, DeviceKind::touch, 1));
  // The fingers go from 100 to 200 apart, which doubles the scale. Their midpoint moves from 150
  // to 100 and takes canvas point 150 along.
  EXPECT_DOUBLE_EQ(ed.state.view.scale, 2);
  EXPECT_NEAR(ed.state.view.toScreen({150, 100}).x, 100, 1e-9);
  ed.state.onUp(ed.at({0, 100}, DeviceKind::touch, 1));
  ed.state.onUp(ed.at({200, 100}, DeviceKind::touch, 2));
  EXPECT_EQ(ed.state.mode, Mode::none);
}

TEST(CanvasEditor, APinchThatInterruptsAMoveRecordsIt) {
  Editor ed(kTwoCards);
  ed.state.selection = {"a"};
  ed.state.onDown(ed.at({100, 50}, DeviceKind::touch, 1));
  ed.state.onMove(ed.at({140, 50}, DeviceKind::touch, 1));
  ASSERT_EQ(ed.state.mode, Mode::move);
  ed.state.onDown(ed.at({300, 300}, DeviceKind::touch, 2));
  EXPECT_EQ(ed.state.mode, Mode::pinch);
  EXPECT_TRUE(ed.state.guides.empty());
  // The second finger ends the move, so its result must be recorded at that moment; otherwise the
  // 40 px shift would be in the document but missing from undo.
  EXPECT_EQ(ed.reports, 1);
  EXPECT_EQ(ed.state.journal.size(), 2u);
  EXPECT_EQ(CanvasDoc::parse(ed.state.journal.back()).node("a")->rect.left, 40);
}

TEST(CanvasEditor, LongPressOpensTheMenu) {
  Editor ed(kTwoCards);
  ed.press({300, 500}, DeviceKind::touch);
  ASSERT_TRUE(ed.platform.timer);
  EXPECT_EQ(ed.platform.timerMs, 500);
  ed.platform.timer();
  EXPECT_EQ(ed.platform.menus, 1);
  EXPECT_EQ(ed.state.mode, Mode::none);
}

}  // namespace
