/*
 * Feeds scripted pointer, wheel and trackpad events to a PenInput and checks what it commits,
 * which page tools it calls, which cursor it shows and what it paints. Script builds the events
 * and passes them on; FakeHost plays all the roles PenInput talks to and records the calls, with
 * rectangles standing for boxes, pictures, links and text. Commits pile up in a list of documents
 * that starts with one empty document, so a size of 1 means nothing was committed. Sending an
 * event moves the fake clock to its time but fires no timer, so tests of holding, coasting or
 * wheel scrolling must advance the loop themselves.
 */
#include "editor/pen_input.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "shell/loop.h"

namespace vellumor::editor {
namespace {

using toolkit::Point;
using toolkit::PointerEvent;
using toolkit::PointerKind;
using toolkit::PointerPhase;

// A loop whose timers fire when the test advances its clock.
class FakeLoop : public shell::Loop {
 public:
  // The clock in microseconds. Script::send raises it directly, while advance also fires the
  // timers on the way.
  std::int64_t nowUs = 0;
  // Stores the absolute due time, so 150 ms asked for at 160 ms is due at 310000. Ids start at 1
  // and are not used twice.
  TimerId after(std::chrono::milliseconds delay, std::function<void()> fn) override {
    TimerId id = ++next_;
    timers_[id] = {nowUs + std::int64_t(delay.count()) * 1000, std::move(fn)};
    return id;
  }
  void cancel(TimerId id) override { timers_.erase(id); }
  // Runs the function before returning, so posted work is done by the time the test looks, but it
  // also runs inside the caller.
  void post(std::function<void()> fn) override { fn(); }
  // Fires the timers due up to the end of the span in the order of their due times. The search
  // starts afresh after each one, so a timer set by a callback still fires in the same call if it
  // is due in time. A callback that keeps asking for a zero delay would never let this return.
  void advance(double ms) {
    std::int64_t end = nowUs + std::llround(ms * 1000);
    for (;;) {
      auto due = timers_.end();
      // The map is ordered by id and the comparison is strict, so of two timers due at the same
      // moment the one set first fires first.
      for (auto it = timers_.begin(); it != timers_.end(); ++it)
        if (it->second.first <= end && (due == timers_.end() || it->second.first < due->second.first)) due = it;
      if (due == timers_.end()) break;
      // An event may have pushed the clock past a timer's due time. That timer then fires late,
      // and the clock must not run backwards for it.
      nowUs = std::max(nowUs, due->second.first);
      // The function is taken out and its entry erased before the call, because the callback may
      // add or cancel timers and change the map.
      auto fn = std::move(due->second.second);
      timers_.erase(due);
      fn();
    }
    nowUs = end;
  }

 private:
  TimerId next_ = 0;
  std::map<TimerId, std::pair<std::int64_t, std::function<void()>>> timers_;
};

// One object plays every role, so what the pen does through one of them, such as zooming, shows at
// once in what it reads through another. It must stay where it was built: the roles and the page
// point into it.
class FakeHost : public PenView,
                 public PenPages,
                 public InkTarget,
                 public TextBoxTools,
                 public PictureTools,
                 public PdfTextTools,
                 public PageTextTools {
 public:
  PenRoles roles() { return {*this, *this, *this, this, this, this, this}; }
  FakeLoop fakeLoop;
  // zoom is the clamped factor and viewScale is what the pen reads back. zoomAt sets both alike; a
  // test that starts at another scale has to do the same.
  double zoom = 1, viewScale = 1;
  Point viewOffset{0, 0};
  // The first value is the page's own address, and the copies handed out by target() carry it
  // along.
  PenPage page{&page, false, false, false, false, false, 0, 0, 0, 2000, 0, 0, 0};
  // Each commit adds a document here and a flag to merges, so merges[i] belongs to docs[i + 1].
  // Older documents are kept, which lets tests compare before and after.
  std::vector<notes::Doc> docs{notes::Doc()};
  std::vector<bool> merges;
  std::vector<Point> boxesAt;
  bool anims = true;
  int views = 0;

  shell::Loop& loop() override { return fakeLoop; }
  bool mounted() const override { return true; }
  bool sheet() const override { return false; }
  bool animations() const override { return anims; }
  std::int64_t nowMicros() override { return fakeLoop.nowUs; }
  double scale() const override { return viewScale; }
  Point offset() const override { return viewOffset; }
  void setOffset(Point o) override { viewOffset = o; }
  // Keeps the document point under p in place: d is that point at the old scale, and the new
  // offset puts it back under p. With p (400, 300), offset (30, -500) and scale 1, d is (370,
  // 800); a factor of 1.5 gives the offset (-155, -900).
  void zoomAt(Point p, double f) override {
    double z = std::clamp(zoom * f, 0.5, 4.0);
    Point d = (p - viewOffset) * (1 / viewScale);
    zoom = z;
    viewScale = z;
    viewOffset = p - d * z;
  }
  void viewChanged() override { ++views; }
  PenPage target() const override { return page; }
  void switchTo(Point) override {}
  bool scrollTargetSide(double) override { return false; }
  bool scrollSideAt(Point, double) override { return false; }
  const notes::Doc& doc() const override { return docs.back(); }
  void commit(notes::Doc d, bool merge) override {
    docs.push_back(std::move(d));
    merges.push_back(merge);
  }
  void work() override {}
  // Writes into the page that target() returns, so the pen sees its own live growth at the next
  // event.
  void setLiveGrowth(double bottom, double margin) override {
    page.liveBottom = bottom;
    page.liveMargin = margin;
  }
  void repaint() override {}
  // Empty until a test sets it, as the strip test does.
  toolkit::Size area{};
  toolkit::Size viewport() const override { return area; }
  bool newBoxAt(Point p) override {
    boxesAt.push_back(p);
    return true;
  }

  // The page tools, as rectangles in page units, and what the routing asked of them.
  static bool in(const notes::Rect& r, Point p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }
  // An unset rectangle matches nowhere. The right and bottom edges lie outside, so rectangles that
  // touch do not share a point.
  std::optional<notes::Rect> box, picture, pdfLink, text, textLink;
  // Set by picDown and picTap and not cleared here; a test that needs the picture unchosen again
  // must reset it.
  bool pictureChosen = false;
  std::vector<std::string> calls;
  // Pairs of the pressed character and the one under the pointer, in the order of the calls.
  std::vector<std::pair<std::int64_t, std::int64_t>> selections;
  bool boxAt(Point p) const override { return box && in(*box, p); }
  bool openBoxAt(Point p) override {
    if (!boxAt(p)) return false;
    calls.push_back("openBox");
    return true;
  }
  // A picture that is not chosen yet takes only the press of a mouse that would not draw; once
  // chosen it takes any press inside it. A refused press is not recorded.
  bool picDown(const PointerEvent& e, Point p, bool inks) override {
    if (!picture || !in(*picture, p)) return false;
    if (!pictureChosen && (e.kind != PointerKind::Mouse || inks)) return false;
    pictureChosen = true;
    calls.push_back("picDown");
    return true;
  }
  void picMove(const PointerEvent&) override { calls.push_back("picMove"); }
  bool picUp(const PointerEvent&) override {
    calls.push_back("picUp");
    return false;
  }
  bool picAt(Point p) const override { return picture && in(*picture, p); }
  bool picTap(Point p) override {
    if (!picAt(p)) return false;
    pictureChosen = true;
    calls.push_back("picTap");
    return true;
  }
  // The handle is tested before the inside, since its circle round the lower right corner reaches
  // past the picture. With the corner at (480, 460), the point (485, 465) is about 7 away and
  // counts as the handle. Dividing by the scale keeps the radius at 22 screen pixels.
  PicSpot picSpot(Point p) const override {
    if (!pictureChosen || !picture) return PicSpot::none;
    if (std::hypot(p.x - picture->right, p.y - picture->bottom) < 22 / viewScale) return PicSpot::handle;
    return in(*picture, p) ? PicSpot::inside : PicSpot::none;
  }
  // PDF characters are 10 units wide along y 0..20 from x 0.
  std::optional<std::int64_t> pdfCharAt(Point p, double slop) const override {
    // The slop widens the line only up and down. On a PDF page x 35 gives character 3; with a slop
    // of 40, y 50 still hits and y 70 does not.
    if (!page.isPdf || p.x < 0 || p.x >= 400 || p.y < -slop || p.y > 20 + slop) return std::nullopt;
    return std::int64_t(p.x / 10);
  }
  void pdfSelect(std::int64_t a, std::int64_t b) override { selections.emplace_back(a, b); }
  bool pdfLinkAt(Point p) const override { return pdfLink && in(*pdfLink, p); }
  bool openPdfLinkAt(Point p) override {
    if (!pdfLinkAt(p)) return false;
    calls.push_back("pdfLink");
    return true;
  }
  bool inText(Point p) const override { return text && in(*text, p); }
  bool onPageText(Point local) const override { return inText(local); }
  bool textLinkOrTaskAt(Point local) const override { return textLink && in(*textLink, local); }
  bool openTextLinkAt(Point local) override {
    if (!textLinkOrTaskAt(local)) return false;
    calls.push_back("textLink");
    return true;
  }
  bool placeCaret(Point) override {
    calls.push_back("caret");
    return true;
  }
  void continueBelow(Point) override { calls.push_back("below"); }
  // Lifted pictures draw as solid green rectangles.
  std::vector<std::set<std::string>> painted;
  // The method is const but has to record the request, hence the cast. It draws at the document's
  // own rectangles and leaves any shift to the canvas it is given.
  void paintItems(toolkit::Canvas& canvas, const LassoIds& ids) const override {
    const_cast<FakeHost*>(this)->painted.push_back(ids.pictures);
    for (const notes::Picture& p : doc().pictures())
      if (ids.pictures.count(p.id))
        canvas.drawRect(toolkit::Rect::fromLTRB(p.rect.left, p.rect.top, p.rect.right, p.rect.bottom),
                        toolkit::Paint::fill(toolkit::Color(0xFF00FF00u)));
  }
  toolkit::Cursor shown = toolkit::Cursor::Inherit;
  void setCursor(toolkit::Cursor c) override { shown = c; }
};

// The host comes before the pen because the pen is built from the host's roles, and so it also
// outlives the pen.
struct Script {
  FakeHost host;
  PenInput pen{host.roles()};
  // buttons tells what is held, so it is empty on Up and Hover; button tells what changed, so it
  // is set only on Down and Up.
  PointerEvent ev(PointerKind kind, PointerPhase phase, Point at, double ms, int id = 0) {
    PointerEvent e;
    e.kind = kind;
    e.phase = phase;
    e.position = at;
    e.pointerId = id;
    e.timeSeconds = ms / 1000;
    e.buttons = phase == PointerPhase::Up || phase == PointerPhase::Hover ? 0 : toolkit::kPrimaryButton;
    e.button = phase == PointerPhase::Down || phase == PointerPhase::Up ? 1 : 0;
    return e;
  }
  void send(PointerKind kind, PointerPhase phase, Point at, double ms, int id = 0) {
    // The clock follows the event's time but never goes back, and no timer fires here, even if it
    // is now overdue.
    host.fakeLoop.nowUs = std::max(host.fakeLoop.nowUs, std::int64_t(std::llround(ms * 1000)));
    pen.pointer(ev(kind, phase, at, ms, id));
  }
  // A stroke from a to b in `n` moves 4 ms apart.
  double stroke(PointerKind kind, Point a, Point b, double ms, int n = 20, int id = 0) {
    send(kind, PointerPhase::Down, a, ms, id);
    for (int i = 1; i <= n; ++i) send(kind, PointerPhase::Move, a + (b - a) * (double(i) / n), ms + 4.0 * i, id);
    send(kind, PointerPhase::Up, b, ms + 4.0 * n, id);
    // The time of the lift, so that a caller can place the next event relative to it.
    return ms + 4.0 * n;
  }
};

// A touch is judged when it goes down. The first one starts 999 ms after the pen and stays ignored
// even at 1100 ms, when a new touch would count; the second starts a full second after the last
// pen event and pans by its 40 pixels.
TEST(PenRouting, TouchesNearThePenAreIgnoredUntilTheyLift) {
  Script s;
  double end = s.stroke(PointerKind::Stylus, {100, 100}, {200, 100}, 0);
  EXPECT_EQ(s.host.docs.back().strokes().size(), 1u);
  // 999 ms after the pen lifted: a palm.
  s.send(PointerKind::Touch, PointerPhase::Down, {300, 300}, end + 999, 7);
  s.send(PointerKind::Touch, PointerPhase::Move, {300, 350}, end + 1100, 7);
  EXPECT_EQ(s.host.viewOffset, (Point{0, 0}));
  s.send(PointerKind::Touch, PointerPhase::Up, {300, 350}, end + 1150, 7);
  // Exactly 1 s after the last pen event: the finger pans.
  s.send(PointerKind::Stylus, PointerPhase::Hover, {10, 10}, end + 2000);
  s.send(PointerKind::Touch, PointerPhase::Down, {300, 300}, end + 3000, 8);
  s.send(PointerKind::Touch, PointerPhase::Move, {300, 340}, end + 3050, 8);
  EXPECT_EQ(s.host.viewOffset, (Point{0, 40}));
  EXPECT_EQ(s.host.docs.back().strokes().size(), 1u);
}

// Brackets both limits of a double tap: 390 ms passes and 410 does not, 20 pixels pass and 30 do
// not. Each failing case breaks just one of them.
TEST(PenRouting, DoubleTapLimitsOpenABox) {
  struct Case {
    double gapMs, gapPx;
    bool box;
  };
  for (Case c : {Case{390, 20, true}, Case{410, 20, false}, Case{390, 30, false}}) {
    Script s;
    s.send(PointerKind::Mouse, PointerPhase::Down, {100, 100}, 1000);
    s.send(PointerKind::Mouse, PointerPhase::Up, {100, 100}, 1050);
    // The first tap lifts at 1050, so a gap of 390 puts the second press at 1440.
    double t = 1050 + c.gapMs;  // from the first tap's lift
    s.send(PointerKind::Mouse, PointerPhase::Down, {100 + c.gapPx, 100}, t);
    s.send(PointerKind::Mouse, PointerPhase::Up, {100 + c.gapPx, 100}, t + 40);
    EXPECT_EQ(s.host.boxesAt.size(), c.box ? 1u : 0u) << c.gapMs << " " << c.gapPx;
    EXPECT_TRUE(s.host.docs.back().strokes().empty());  // a mouse with the pen tool does not draw
  }
}

// The second finger ends the stroke without a commit, and from then on the two fingers only zoom.
TEST(PenRouting, ASecondFingerDropsTheStrokeAndPinches) {
  Script s;
  s.pen.handDraws = true;
  s.send(PointerKind::Touch, PointerPhase::Down, {100, 100}, 5000, 1);
  // The tenth move leaves the finger at (150, 100). The second finger lands 150 away and moves out
  // to 200, which gives the zoom of 200 / 150 below.
  for (int i = 1; i <= 10; ++i) s.send(PointerKind::Touch, PointerPhase::Move, {100.0 + i * 5, 100}, 5000 + i * 8, 1);
  ASSERT_TRUE(s.pen.live());
  s.send(PointerKind::Touch, PointerPhase::Down, {300, 100}, 5100, 2);
  EXPECT_FALSE(s.pen.live());
  s.send(PointerKind::Touch, PointerPhase::Move, {350, 100}, 5120, 2);
  EXPECT_NEAR(s.host.zoom, 200.0 / 150.0, 1e-9);
  s.send(PointerKind::Touch, PointerPhase::Up, {350, 100}, 5130, 2);
  s.send(PointerKind::Touch, PointerPhase::Up, {150, 100}, 5140, 1);
  EXPECT_TRUE(s.host.docs.back().strokes().empty());
  EXPECT_EQ(s.host.docs.size(), 1u);
}

// The first round uses the eraser end, the second the pen tip with the side button held. Both go
// from one stroke to the other in a single press.
TEST(PenRouting, TheInvertedPenAndSideButtonsEraseInOneUndoStep) {
  for (int variant = 0; variant < 2; ++variant) {
    Script s;
    s.stroke(PointerKind::Stylus, {100, 100}, {200, 100}, 0);
    s.stroke(PointerKind::Stylus, {100, 200}, {200, 200}, 100);
    ASSERT_EQ(s.host.docs.back().strokes().size(), 2u);
    PointerKind kind = variant == 0 ? PointerKind::Eraser : PointerKind::Stylus;
    auto e = s.ev(kind, PointerPhase::Down, {150, 100}, 3000);
    if (variant == 1) {
      // The side button goes down while the pen hovers: no press of its own.
      auto side = s.ev(kind, PointerPhase::Down, {150, 100}, 2990);
      side.button = 2;
      // Only the middle button is held here, without the primary one, so this Down must not start
      // anything.
      side.buttons = toolkit::kMiddleButton;
      s.pen.pointer(side);
      EXPECT_FALSE(s.pen.drawing());
      // The tip now touches while the side button stays down, so the press carries both bits and
      // erases.
      e.buttons |= toolkit::kMiddleButton;
    }
    e.button = 1;
    s.pen.pointer(e);
    e.phase = PointerPhase::Move;
    // The first stroke goes at the press, the second at this move.
    e.position = {150, 200};
    e.timeSeconds = 3.05;
    s.pen.pointer(e);
    e.phase = PointerPhase::Up;
    e.timeSeconds = 3.1;
    s.pen.pointer(e);
    EXPECT_TRUE(s.host.docs.back().strokes().empty()) << variant;
    // Two strokes and two erasures make four commits. The first erasure opens a new undo step and
    // the second merges into it, so one undo brings both strokes back.
    ASSERT_EQ(s.host.merges.size(), 4u);
    EXPECT_FALSE(s.host.merges[2]);
    EXPECT_TRUE(s.host.merges[3]);
  }
}

// The committed stroke has one width for each point, and its last point is the one of the lift, so
// no predicted point is left behind it. The start is thinner than the middle.
TEST(PenRouting, ACommittedStrokeHasThinnedEndsAndNoPrediction) {
  Script s;
  s.stroke(PointerKind::Stylus, {100, 100}, {300, 100}, 0, 40);
  const notes::Stroke& st = s.host.docs.back().strokes().at(0);
  EXPECT_EQ(st.points.size(), st.widths.size());
  EXPECT_NEAR(st.points.back().x, 300, 1e-9);  // ends exactly under the pen
  EXPECT_LT(st.widths.front(), st.widths[st.widths.size() / 2]);
}

// Three ways for ink to be kept without an ordinary lift after a drag: a cancelled press, a dot,
// and finish() in the middle of a stroke.
TEST(PenRouting, CancelsAndClosingKeepTheStrokeAndDotsStayUnlessATapTakesThem) {
  Script s;
  s.send(PointerKind::Stylus, PointerPhase::Down, {100, 100}, 0);
  s.send(PointerKind::Stylus, PointerPhase::Move, {140, 100}, 8);
  s.send(PointerKind::Stylus, PointerPhase::Cancel, {140, 100}, 12);
  EXPECT_EQ(s.host.docs.back().strokes().size(), 1u);
  // A pen dot: a tap of a drawing pointer; the page tools did not take it, so it is ink.
  s.send(PointerKind::Stylus, PointerPhase::Down, {300, 300}, 100);
  s.send(PointerKind::Stylus, PointerPhase::Up, {300, 300}, 150);
  EXPECT_EQ(s.host.docs.back().strokes().size(), 2u);
  // Down and Up at the same place give a stroke of a single point.
  EXPECT_EQ(s.host.docs.back().strokes()[1].points.size(), 1u);
  // The editor closing in the middle of a stroke keeps it.
  s.send(PointerKind::Stylus, PointerPhase::Down, {100, 400}, 200);
  s.send(PointerKind::Stylus, PointerPhase::Move, {160, 420}, 210);
  // No Up is sent for this stroke; finish() alone commits it and clears the live one.
  s.pen.finish();
  EXPECT_EQ(s.host.docs.back().strokes().size(), 3u);
  EXPECT_FALSE(s.pen.live());
}

// claims() is asked about a press before that press is sent, and must answer from what the pen saw
// earlier: when the stylus was last near, where the last tap was and what lies under the point.
TEST(PenRouting, ClaimsTakePressesAwayFromThePageTextOnlyWhereTheAreaActs) {
  struct Case {
    const char* name;
    PointerKind kind;
    Point at;
    double ms;
    bool claimed;
  };
  const Case cases[] = {
      {"stylus anywhere", PointerKind::Stylus, {500, 500}, 10000, true},
      {"finger just after the pen", PointerKind::Touch, {500, 500}, 10999, true},
      {"finger later on plain text", PointerKind::Touch, {50, 50}, 12000, false},
      {"mouse on a box", PointerKind::Mouse, {310, 310}, 12000, true},
      {"mouse on a picture", PointerKind::Mouse, {410, 410}, 12000, true},
      {"quick second tap off the text", PointerKind::Mouse, {515, 500}, 10300, true},
      {"quick second tap on the text", PointerKind::Mouse, {60, 50}, 10300, false},
      {"slow second tap", PointerKind::Mouse, {515, 500}, 10500, false},
  };
  for (const Case& c : cases) {
    Script s;
    s.host.box = notes::Rect{300, 300, 350, 330};
    s.host.picture = notes::Rect{400, 400, 480, 460};
    s.host.text = notes::Rect{0, 0, 720, 100};
    // The pen was last seen at 10 s; a mouse tap at 10.05 s may start a double tap.
    s.send(PointerKind::Stylus, PointerPhase::Hover, {600, 600}, 10000);
    // The first tap lands near the point being asked about, on the text or off it, so that in the
    // quick and slow cases only the time and the text decide. The second tap is 15 or 10 pixels
    // away, 250 ms after the lift in the quick cases and 450 in the slow one.
    Point first = c.at.y < 100 ? Point{50, 50} : Point{500, 500};
    s.send(PointerKind::Mouse, PointerPhase::Down, first, 10020);
    s.send(PointerKind::Mouse, PointerPhase::Up, first, 10050);
    // The event is only asked about and not delivered, so the answer cannot come from its own
    // handling.
    EXPECT_EQ(s.pen.claims(s.ev(c.kind, PointerPhase::Down, c.at, c.ms, 3)), c.claimed) << c.name;
  }
}

// Whoever takes the press gets the rest of it. The test goes through an unchosen picture under the
// pen, a drawing mouse, a plain mouse and at last the pen on a chosen picture.
TEST(PenRouting, PicturesTakeTheirPressesAndEverythingAfterUntilTheLift) {
  Script s;
  s.host.picture = notes::Rect{100, 100, 300, 250};
  // A pen press on a picture that is not chosen draws over it.
  s.stroke(PointerKind::Stylus, {150, 150}, {250, 150}, 0);
  EXPECT_EQ(s.host.docs.back().strokes().size(), 1u);
  EXPECT_TRUE(s.host.calls.empty());
  // A mouse press picks it up: its moves and lift are the picture's, and nothing draws.
  s.pen.tool = Tool::highlighter;  // a mouse draws with the highlighter ...
  s.send(PointerKind::Mouse, PointerPhase::Down, {150, 200}, 2000, 1);
  EXPECT_TRUE(s.host.calls.empty());  // ... so this press inks and the picture declines it
  s.send(PointerKind::Mouse, PointerPhase::Up, {150, 200}, 2010, 1);
  // The marker's dot was a tap: it chose the picture and left no ink.
  EXPECT_EQ(s.host.calls, (std::vector<std::string>{"picTap"}));
  EXPECT_EQ(s.host.docs.back().strokes().size(), 1u);
  s.host.calls.clear();
  // The tap above chose the picture. It is put back so that the next press has to pick it up by
  // itself.
  s.host.pictureChosen = false;
  s.pen.tool = Tool::pen;
  // This press comes 990 ms after the last lift, too late to be the second half of a double tap.
  s.send(PointerKind::Mouse, PointerPhase::Down, {150, 200}, 3000, 1);
  // The pointer counts as held from its press until its lift, which is how others can tell that
  // its moves are spoken for.
  EXPECT_TRUE(s.pen.holds(1));
  s.send(PointerKind::Mouse, PointerPhase::Move, {190, 220}, 3020, 1);
  s.send(PointerKind::Mouse, PointerPhase::Up, {190, 220}, 3040, 1);
  EXPECT_FALSE(s.pen.holds(1));
  EXPECT_EQ(s.host.calls, (std::vector<std::string>{"picDown", "picMove", "picUp"}));
  // Now it is chosen, the pen moves it too instead of drawing.
  size_t before = s.host.docs.size();
  s.stroke(PointerKind::Stylus, {150, 150}, {200, 150}, 4000, 5, 2);
  EXPECT_EQ(s.host.docs.size(), before);
  // To the three calls of the mouse the pen adds one press, five moves and one lift.
  EXPECT_EQ(s.host.calls.size(), 3u + 1 + 5 + 1);
  EXPECT_EQ(s.host.calls.back(), "picUp");
}

// The selection runs from the character under the press to the one under the pointer; where no
// character is in reach it stays as it was.
TEST(PenRouting, AMouseDragOverPdfTextSelectsFromThePressedCharacter) {
  Script s;
  s.host.page.isPdf = true;
  s.send(PointerKind::Mouse, PointerPhase::Down, {35, 10}, 0);
  s.send(PointerKind::Mouse, PointerPhase::Move, {95, 50}, 20);   // 30 below the line: within 40
  s.send(PointerKind::Mouse, PointerPhase::Move, {125, 70}, 40);  // 50 below: no character
  s.send(PointerKind::Mouse, PointerPhase::Up, {125, 70}, 60);
  s.send(PointerKind::Mouse, PointerPhase::Move, {155, 10}, 80);  // released: selects nothing
  // x 35 is character 3 and x 95 is character 9. Neither the move out of reach nor the one after
  // the lift adds a pair.
  EXPECT_EQ(s.host.selections, (std::vector<std::pair<std::int64_t, std::int64_t>>{{3, 9}}));
  // A press off the text anchors nothing.
  s.send(PointerKind::Mouse, PointerPhase::Down, {35, 300}, 1000);
  // This move is over the text, but the press was not, so there is no anchor to select from.
  s.send(PointerKind::Mouse, PointerPhase::Move, {95, 10}, 1020);
  EXPECT_EQ(s.host.selections.size(), 1u);
  EXPECT_TRUE(s.host.docs.back().strokes().empty());
}

// seamPress marks the next press as belonging to a control inside the page. That press is
// swallowed with its moves and lift, and the flag clears itself, so the second stroke draws.
TEST(PenRouting, AnInnerControlsPressIsSwallowedAndTheFlagLastsOnePress) {
  Script s;
  s.pen.seamPress = true;
  s.stroke(PointerKind::Stylus, {100, 100}, {200, 100}, 0);
  EXPECT_FALSE(s.pen.seamPress);
  EXPECT_TRUE(s.host.docs.back().strokes().empty());
  s.stroke(PointerKind::Stylus, {100, 100}, {200, 100}, 500);
  EXPECT_EQ(s.host.docs.back().strokes().size(), 1u);
}

// A drawing pointer that only taps leaves a dot, which is offered to the page first. If a link,
// box or picture takes the tap, no ink remains. Plain text divides the pointers: the mouse places
// the caret, while the pen keeps its dot.
TEST(PenTaps, DotsGiveWayToLinksBoxesAndPicturesButStayInPlainText) {
  struct Case {
    const char* name;
    PointerKind kind;
    bool pdf;
    Point at;
    std::vector<std::string> calls;
    bool dotStays;
  };
  const Case cases[] = {
      {"pen on a PDF link", PointerKind::Stylus, true, {20, 20}, {"pdfLink"}, false},
      {"pen on a box", PointerKind::Stylus, false, {310, 310}, {"openBox"}, false},
      {"pen on a picture", PointerKind::Stylus, false, {410, 410}, {"picTap"}, false},
      {"pen on a text link", PointerKind::Stylus, false, {110, 50}, {"textLink"}, false},
      {"pen on plain text", PointerKind::Stylus, false, {50, 50}, {}, true},
      {"drawing mouse on plain text", PointerKind::Mouse, false, {50, 50}, {"caret"}, false},
      {"pen on empty paper", PointerKind::Stylus, false, {500, 600}, {}, true},
  };
  for (const Case& c : cases) {
    Script s;
    // Without this the mouse row would not draw at all, and its missing dot would prove nothing.
    s.pen.handDraws = true;
    s.host.page.isPdf = c.pdf;
    s.host.pdfLink = notes::Rect{0, 0, 100, 40};
    s.host.box = notes::Rect{300, 300, 350, 330};
    s.host.picture = notes::Rect{400, 400, 480, 460};
    s.host.text = notes::Rect{0, 0, 720, 100};
    s.host.textLink = notes::Rect{100, 40, 200, 60};
    s.send(c.kind, PointerPhase::Down, c.at, 0);
    // A lift 80 ms later at the same point counts as a tap.
    s.send(c.kind, PointerPhase::Up, c.at, 80);
    EXPECT_EQ(s.host.calls, c.calls) << c.name;
    EXPECT_EQ(s.host.docs.back().strokes().size(), c.dotStays ? 1u : 0u) << c.name;
  }
}

// The same tap targets with a finger that does not draw. Events start at 5 s with no pen seen
// before, so the finger is not taken for a palm.
TEST(PenTaps, TapsThatDoNotDrawOpenFollowOrPlaceTheCaret) {
  struct Case {
    const char* name;
    bool pdf;
    Point at;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"PDF link", true, {20, 20}, {"pdfLink"}},
      {"PDF text without a link", true, {150, 10}, {}},
      {"box", false, {310, 310}, {"openBox"}},
      {"picture", false, {410, 410}, {"picTap"}},
      {"page text", false, {50, 50}, {"caret"}},
      {"text link", false, {110, 50}, {"textLink"}},
      {"below the text", false, {50, 600}, {"below"}},
      {"off the paper", false, {800, 600}, {}},
  };
  for (const Case& c : cases) {
    Script s;
    // On a PDF page the text rectangle is still set, yet a tap inside it places no caret: (150,
    // 10) expects no call.
    s.host.page.isPdf = c.pdf;
    s.host.pdfLink = notes::Rect{0, 0, 100, 40};
    s.host.box = notes::Rect{300, 300, 350, 330};
    s.host.picture = notes::Rect{400, 400, 480, 460};
    s.host.text = notes::Rect{0, 0, 720, 100};
    s.host.textLink = notes::Rect{100, 40, 200, 60};
    s.send(PointerKind::Touch, PointerPhase::Down, c.at, 5000);
    s.send(PointerKind::Touch, PointerPhase::Up, c.at, 5080);
    EXPECT_EQ(s.host.calls, c.calls) << c.name;
  }
  // A long press is no tap.
  Script s;
  s.host.text = notes::Rect{0, 0, 720, 100};
  s.send(PointerKind::Touch, PointerPhase::Down, {50, 50}, 5000);
  // 300 ms is too long for a tap, where the 80 ms above were short enough.
  s.send(PointerKind::Touch, PointerPhase::Up, {50, 50}, 5300);
  EXPECT_TRUE(s.host.calls.empty());
}

// The cursor has to agree with the press that would follow, so the mouse and the stylus differ
// over the same thing: an unchosen picture is movable for the mouse but paper for the pen. In each
// row the system cursor is hidden exactly when the pen paints its own.
TEST(PenCursor, HoverShowsWhatAPressWouldDo) {
  using toolkit::Cursor;
  struct Case {
    const char* name;
    PointerKind kind;
    Tool tool;
    bool pdf, chosen;
    Point at;
    Cursor cursor;
    bool painted;
  };
  const Case cases[] = {
      {"off the paper", PointerKind::Mouse, Tool::pen, false, false, {800, 100}, Cursor::Default, false},
      {"pen tool, stylus", PointerKind::Stylus, Tool::pen, false, false, {500, 600}, Cursor::None, true},
      {"eraser, stylus", PointerKind::Stylus, Tool::eraser, false, false, {500, 600}, Cursor::None, true},
      {"highlighter, mouse", PointerKind::Mouse, Tool::highlighter, false, false, {500, 600}, Cursor::Text, false},
      {"lasso, mouse, no selection", PointerKind::Mouse, Tool::lasso, false, false, {500, 600}, Cursor::Crosshair, false},
      {"mouse over a box", PointerKind::Mouse, Tool::pen, false, false, {310, 310}, Cursor::Pointer, false},
      {"stylus over a box", PointerKind::Stylus, Tool::pen, false, false, {310, 310}, Cursor::None, true},
      {"mouse over a picture", PointerKind::Mouse, Tool::pen, false, false, {410, 410}, Cursor::Move, false},
      {"stylus over a picture", PointerKind::Stylus, Tool::pen, false, false, {410, 410}, Cursor::None, true},
      {"stylus inside the chosen picture", PointerKind::Stylus, Tool::pen, false, true, {410, 410}, Cursor::Move, false},
      {"handle of the chosen picture", PointerKind::Stylus, Tool::pen, false, true, {485, 465}, Cursor::ResizeNWSE, false},
      {"mouse over a PDF link", PointerKind::Mouse, Tool::pen, true, false, {20, 20}, Cursor::Pointer, false},
      {"mouse over PDF text", PointerKind::Mouse, Tool::pen, true, false, {150, 10}, Cursor::Text, false},
      {"mouse over bare PDF paper", PointerKind::Mouse, Tool::pen, true, false, {150, 300}, Cursor::Default, false},
      {"mouse over a text link", PointerKind::Mouse, Tool::pen, false, false, {110, 50}, Cursor::Pointer, false},
      {"mouse over a note page", PointerKind::Mouse, Tool::pen, false, false, {500, 600}, Cursor::Text, false},
  };
  for (const Case& c : cases) {
    Script s;
    s.pen.tool = c.tool;
    s.host.page.isPdf = c.pdf;
    // Set directly, without a press, so that the hover is the first event the pen sees.
    s.host.pictureChosen = c.chosen;
    s.host.pdfLink = notes::Rect{0, 0, 100, 40};
    s.host.box = notes::Rect{300, 300, 350, 330};
    s.host.picture = notes::Rect{400, 400, 480, 460};
    s.host.text = notes::Rect{0, 0, 720, 100};
    s.host.textLink = notes::Rect{100, 40, 200, 60};
    s.send(c.kind, PointerPhase::Hover, c.at, 0);
    EXPECT_EQ(s.pen.cursor(), c.cursor) << c.name;
    // cursorAt() holds a place only while the pen draws its own cursor there.
    EXPECT_EQ(s.pen.cursorAt().has_value(), c.painted) << c.name;
  }
}

TEST(PenGestures, CtrlWheelZoomsAboutThePointer) {
  Script s;
  // An offset other than zero on both axes, so that a zoom about the origin or the corner of the
  // view would be noticed.
  s.host.viewOffset = {30, -500};
  Point at{400, 300};
  // The document point under the pointer, here (370, 800). It must be the same after the zoom.
  Point docBefore = (at - s.host.viewOffset) * (1 / s.host.viewScale);
  toolkit::ScrollEvent e;
  e.position = at;
  e.deltaY = -1;
  e.modifiers = toolkit::kControl;
  e.timeSeconds = 100;
  s.pen.signal(e);
  // One wheel step up multiplies the zoom by the cube root of e, about 1.3956.
  EXPECT_NEAR(s.host.zoom, std::exp(1.0 / 3), 1e-12);
  EXPECT_NEAR(s.host.zoom, 1.3956, 1e-4);
  Point docAfter = (at - s.host.viewOffset) * (1 / s.host.viewScale);
  EXPECT_NEAR(docAfter.x, docBefore.x, 1e-9);
  EXPECT_NEAR(docAfter.y, docBefore.y, 1e-9);
}

// The second step comes while the first is still gliding and must add to its goal, not replace it:
// two steps of 100 pixels end at -200.
TEST(PenGestures, WheelStepsAddUpAndWheelNearATouchIsIgnored) {
  Script s;
  toolkit::ScrollEvent e;
  e.deltaY = 1;
  e.timeSeconds = 100;
  s.pen.signal(e);
  s.host.fakeLoop.advance(50);
  s.pen.signal(e);
  s.host.fakeLoop.advance(3000);
  EXPECT_FALSE(s.pen.coasting());
  EXPECT_NEAR(s.host.viewOffset.y, -200, 0.5);
  // Within 250 ms of a finger the wheel does nothing.
  s.send(PointerKind::Touch, PointerPhase::Down, {10, 10}, 200000, 3);
  s.send(PointerKind::Touch, PointerPhase::Up, {10, 10}, 200010, 3);
  Point before = s.host.viewOffset;
  // The finger lifted at 200.010 s, so this step comes 190 ms later.
  e.timeSeconds = 200.2;
  s.pen.signal(e);
  s.host.fakeLoop.advance(1000);
  EXPECT_EQ(s.host.viewOffset, before);
}

// A speed of 150 is too slow to coast. At 1000 the view glides on and stops by itself after a
// little under 500 pixels.
TEST(PenGestures, FlingsCoastOnlyWhenFast) {
  Script s;
  s.pen.coastFromFlick(Point{0, 150});
  EXPECT_FALSE(s.pen.coasting());
  s.pen.coastFromFlick(Point{0, 1000});
  EXPECT_TRUE(s.pen.coasting());
  s.host.fakeLoop.advance(10000);
  EXPECT_FALSE(s.pen.coasting());
  EXPECT_LT(s.host.viewOffset.y, 500);
  EXPECT_GT(s.host.viewOffset.y, 480);
}

// The fling takes its speed from the moves: 0.15 pixels per ms is 150 per second and stays put,
// 1.0 is 1000 and coasts.
TEST(PenGestures, AFingerPanFlingsWithItsOwnSpeed) {
  struct Case {
    double pxPerMs;
    bool coasts;
  };
  for (Case c : {Case{0.15, false}, Case{1.0, true}}) {
    Script s;
    s.send(PointerKind::Touch, PointerPhase::Down, {300, 600}, 5000, 4);
    for (int i = 1; i <= 12; ++i) s.send(PointerKind::Touch, PointerPhase::Move, {300, 600 - c.pxPerMs * 8 * i}, 5000 + 8.0 * i, 4);
    s.send(PointerKind::Touch, PointerPhase::Up, {300, 600 - c.pxPerMs * 96}, 5096, 4);
    EXPECT_EQ(s.pen.coasting(), c.coasts) << c.pxPerMs;
    // The loop is not advanced after the lift, so the offset still holds just the 96 ms of
    // panning, 14.4 or 96 pixels up.
    EXPECT_NEAR(s.host.viewOffset.y, -c.pxPerMs * 96, 1e-9);
  }
}

// Once a trackpad gesture has zoomed, its later finger travel is ignored, so lifting unevenly
// neither shifts the view nor throws it.
TEST(PenGestures, APadPinchThenMovingFingersDoesNotPanOrFling) {
  Script s;
  s.pen.padStart({400, 300});
  s.pen.padMove({400, 300}, 1.2, {0, 0}, false, 1000);
  Point afterZoom = s.host.viewOffset;
  EXPECT_NEAR(s.host.zoom, 1.2, 1e-12);
  // The scale counts from the start of the gesture, so 1.2 again means no further zoom; only the
  // 40 pixels are new, and they are dropped.
  s.pen.padMove({400, 300}, 1.2, {0, 40}, false, 2000);
  EXPECT_EQ(s.host.viewOffset, afterZoom);
  s.pen.padEnd(3000);
  EXPECT_FALSE(s.pen.coasting());
  // A plain two-finger pan moves by its deltas and flings with its speed.
  Script t;
  t.pen.padStart({400, 300});
  for (int i = 1; i <= 10; ++i) t.pen.padMove({400, 300}, 1, {0, 30}, false, 1000 + i * 10000);
  // The deltas are steps, not totals: ten of 30 add up to 300.
  EXPECT_EQ(t.host.viewOffset, (Point{0, 300}));
  t.pen.padEnd(101000);
  EXPECT_TRUE(t.pen.coasting());
  // With Control held the fingers zoom: 30 px down is exp(0.1).
  Script u;
  u.pen.padStart({400, 300});
  u.pen.padMove({400, 300}, 1, {0, 30}, true, 1000);
  EXPECT_NEAR(u.host.zoom, std::exp(0.1), 1e-12);
}

// A stroke drawn and then held still: the offer, the ring and the glide.
TEST(PenSnapping, HoldOffersRingFillsAndTheStrokeGlidesIntoTheShape) {
  Script s;
  s.send(PointerKind::Stylus, PointerPhase::Down, {100, 100}, 0);
  // The stroke wobbles by half a unit, so it is nearly but not quite straight. Its last move is at
  // 160 ms, and the hold is timed from there.
  for (int i = 1; i <= 40; ++i) s.send(PointerKind::Stylus, PointerPhase::Move, {100.0 + i * 5, 100 + (i % 2) * 0.5}, i * 4.0);
  double t = 160;
  // The offer appears between 149 and 151 ms of holding still, and the shape is taken between 441
  // and 461 ms. The steps of the clock stay close on both sides of each limit.
  s.host.fakeLoop.advance(149);
  EXPECT_FALSE(s.pen.snapHint());
  s.host.fakeLoop.advance(2);
  ASSERT_TRUE(s.pen.snapHint());
  EXPECT_FALSE(s.pen.snapped());
  s.host.fakeLoop.advance(290);
  EXPECT_FALSE(s.pen.snapped());
  s.host.fakeLoop.advance(20);
  EXPECT_TRUE(s.pen.snapped());
  // Enough time for the glide to end, after which the hint is gone.
  s.host.fakeLoop.advance(200);
  EXPECT_FALSE(s.pen.snapHint());
  // Moves no longer add points; the lift commits the shape with one uniform width.
  s.send(PointerKind::Stylus, PointerPhase::Move, {500, 500}, t + 700);
  s.send(PointerKind::Stylus, PointerPhase::Up, {500, 500}, t + 710);
  const notes::Stroke& st = s.host.docs.back().strokes().at(0);
  ASSERT_EQ(st.points.size(), 21u);  // 200 units in steps of 10
  EXPECT_NEAR(st.points.front().x, 100, 1e-9);
  for (double w : st.widths) EXPECT_DOUBLE_EQ(w, st.widths[0]);
  // The cross product below is zero when a point lies on the line through the first and last
  // points, so the wobble is gone from all of them.
  const auto &a = st.points.front(), &b = st.points.back();
  for (const auto& p : st.points)
    EXPECT_NEAR((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x), 0, 1e-6);
}

TEST(PenSnapping, SnappedShapesRunTheWayThePenWent) {
  // A line drawn right to left keeps its first point at the right; a circle drawn counter-
  // clockwise (on screen) glides into an outline that runs counter-clockwise too.
  Script line;
  line.send(PointerKind::Stylus, PointerPhase::Down, {400, 100}, 0);
  for (int i = 1; i <= 40; ++i) line.send(PointerKind::Stylus, PointerPhase::Move, {400.0 - i * 5, 100}, i * 4.0);
  // 700 ms cover the whole hold and the glide after it.
  line.host.fakeLoop.advance(700);
  ASSERT_TRUE(line.pen.snapped());
  line.send(PointerKind::Stylus, PointerPhase::Up, {200, 100}, 900);
  const auto& l = line.host.docs.back().strokes().at(0).points;
  EXPECT_NEAR(l.front().x, 400, 1e-6);  // the first point stays where it was drawn
  EXPECT_NEAR(l.back().x, 200, 3);  // the pen-up hook collapses into its mean

  Script circle;
  const double pi = 3.14159265358979;
  // The sine is subtracted because y grows downwards, which makes rising angles run
  // counter-clockwise on the screen.
  auto on = [](double a) { return Point{300 + 100 * std::cos(a), 300 - 100 * std::sin(a)}; };
  circle.send(PointerKind::Stylus, PointerPhase::Down, on(0), 0);
  // Ninety moves of 4 degrees bring the pen back to where it started.
  for (int i = 1; i <= 90; ++i) circle.send(PointerKind::Stylus, PointerPhase::Move, on(i * 2 * pi / 90), i * 4.0);
  circle.host.fakeLoop.advance(700);
  ASSERT_TRUE(circle.pen.snapped()) << "a counter-clockwise circle is offered its shape";
  circle.send(PointerKind::Stylus, PointerPhase::Up, on(0), 1200);
  ASSERT_TRUE(!circle.host.docs.back().strokes().empty());
  const auto& c = circle.host.docs.back().strokes().at(0).points;
  ASSERT_GT(c.size(), 48u);
  // The outline starts near the point where the pen went down, not at some fixed angle of the
  // circle.
  EXPECT_NEAR(std::hypot(c.front().x - 400, c.front().y - 300), 0, 8);
  double area = 0;  // shoelace: negative runs counter-clockwise on the y-down page
  // The sum leaves out the step from the last point back to the first. A circle of radius 100
  // gives about -62800, so a short gap there cannot turn the sign.
  for (size_t i = 0; i + 1 < c.size(); ++i) area += c[i].x * c[i + 1].y - c[i + 1].x * c[i].y;
  EXPECT_LT(area, 0);
}

TEST(PenSnapping, MovingOnCancelsTheOfferAndShortStrokesGetNone) {
  Script s;
  s.send(PointerKind::Stylus, PointerPhase::Down, {100, 100}, 0);
  for (int i = 1; i <= 40; ++i) s.send(PointerKind::Stylus, PointerPhase::Move, {100.0 + i * 5, 100}, i * 4.0);
  s.host.fakeLoop.advance(200);
  ASSERT_TRUE(s.pen.snapHint());
  // Jitter of 4 px keeps it; 5 px drops it.
  s.send(PointerKind::Stylus, PointerPhase::Move, {303, 100}, 380);
  EXPECT_TRUE(s.pen.snapHint());
  s.send(PointerKind::Stylus, PointerPhase::Move, {306, 100}, 390);
  EXPECT_FALSE(s.pen.snapHint());
  s.send(PointerKind::Stylus, PointerPhase::Up, {306, 100}, 400);
  EXPECT_FALSE(s.pen.snapped());

  Script off;
  off.pen.pen.snap = false;
  off.send(PointerKind::Stylus, PointerPhase::Down, {100, 100}, 0);
  for (int i = 1; i <= 40; ++i) off.send(PointerKind::Stylus, PointerPhase::Move, {100.0 + i * 5, 100}, i * 4.0);
  // A whole second is far beyond the 150 ms after which an offer would show.
  off.host.fakeLoop.advance(1000);
  EXPECT_FALSE(off.pen.snapHint());
}

// The ring is measured in screen pixels, so its size on the page has to shrink as the scale grows.
TEST(PenSnapping, RingIsThirtyPixelsAcrossAtAnyZoom) {
  for (double scale : {1.0, 2.0}) {
    Script s;
    // The host keeps both numbers, and both must agree before the first event is turned into page
    // units.
    s.host.viewScale = s.host.zoom = scale;
    s.send(PointerKind::Stylus, PointerPhase::Down, {100, 100}, 0);
    for (int i = 1; i <= 40; ++i) s.send(PointerKind::Stylus, PointerPhase::Move, {100.0 + i * 5, 100}, i * 4.0);
    s.host.fakeLoop.advance(200);
    ASSERT_TRUE(s.pen.snapHint());
    Point a = s.pen.snapHint()->anchor;  // page units
    toolkit::Image img = toolkit::Image::create(600, 300);
    auto canvas = toolkit::Canvas::forImage(img);
    canvas->scale(scale, scale);
    // The canvas is scaled to page units, and the second argument is the size of one screen pixel
    // in them: 1 or 0.5.
    s.pen.paintTarget(*canvas, 1 / scale);
    int cx = int(std::lround(a.x * scale)), cy = int(std::lround(a.y * scale));
    // The ring has a radius of 15 pixels: there is ink 15 above and 15 to the left of the anchor,
    // and nothing at 19.
    EXPECT_GT(img.pixel(cx, cy - 15).opacity(), 0.5) << scale;
    EXPECT_GT(img.pixel(cx - 15, cy + 1).opacity(), 0.3) << scale;
    EXPECT_EQ(img.pixel(cx, cy - 19).alpha(), 0) << scale;
    EXPECT_EQ(img.pixel(cx + 19, cy + 1).alpha(), 0) << scale;
  }
}

// Selects a stroke with a loop, then presses inside the selection twice: a slip of about two
// pixels, which must leave no trace, and a real drag, which is one commit.
TEST(PenLasso, ShortDragsCommitNothingAndARealDragOneStep) {
  Script s;
  s.stroke(PointerKind::Stylus, {100, 100}, {200, 100}, 0);
  s.pen.choose(Tool::lasso);
  // A loop round the stroke selects it.
  s.send(PointerKind::Stylus, PointerPhase::Down, {50, 50}, 1000);
  for (Point p : {Point{250, 50}, Point{250, 150}, Point{50, 150}, Point{50, 60}})
    s.send(PointerKind::Stylus, PointerPhase::Move, p, 1010);
  s.send(PointerKind::Stylus, PointerPhase::Up, {50, 60}, 1020);
  ASSERT_TRUE(s.pen.lasso());
  EXPECT_EQ(s.pen.lasso()->strokes.size(), 1u);
  // Taken after the selection, so docs[commits - 1] is the document before the drag.
  size_t commits = s.host.docs.size();
  s.send(PointerKind::Stylus, PointerPhase::Down, {150, 100}, 2000);
  s.send(PointerKind::Stylus, PointerPhase::Move, {152, 101}, 2010);
  s.send(PointerKind::Stylus, PointerPhase::Up, {152, 101}, 2020);
  EXPECT_EQ(s.host.docs.size(), commits);
  EXPECT_TRUE(s.pen.lassoHidden().empty());
  s.send(PointerKind::Stylus, PointerPhase::Down, {150, 100}, 3000);
  s.send(PointerKind::Stylus, PointerPhase::Move, {150, 160}, 3010);
  // While the drag lasts the originals are hidden, because the moved preview stands in for them.
  EXPECT_FALSE(s.pen.lassoHidden().empty());
  s.send(PointerKind::Stylus, PointerPhase::Up, {150, 160}, 3020);
  ASSERT_EQ(s.host.docs.size(), commits + 1);
  EXPECT_NEAR(s.host.docs.back().strokes()[0].points[0].y, s.host.docs[commits - 1].strokes()[0].points[0].y + 60, 1e-9);
  // Delete removes the selection in one more step; the lasso button again returns to the pen.
  s.pen.lassoDelete();
  EXPECT_TRUE(s.host.docs.back().strokes().empty());
  // The tool is already the lasso here, so pressing its button turns back to the pen.
  s.pen.pressLasso();
  EXPECT_EQ(s.pen.tool, Tool::pen);
}

// The lifted items are clipped where they lay before the drag, and the clip then moves with them.
// Ink that was hidden beyond the page edge does not come into view by being dragged onto the page.
TEST(PenLasso, TheDragPreviewDrawsTheLiftedItemsClippedByThePageMovedWithThem) {
  Script s;
  s.host.page.isPdf = true;
  s.host.page.marginOpen = true;
  // Ink reaching into the PDF's margin, and a picture on the page.
  notes::Stroke ink(0xFFFF0000u, "ink");
  // The stroke crosses the page edge at 720, so one part lies on the page and the other in the
  // margin.
  ink.points = {{640, 100}, {900, 100}};
  ink.widths = {8, 8};
  notes::Picture pic;
  pic.id = "pic";
  pic.source = "assets/a.png";
  pic.rect = {600, 150, 700, 200};
  // Put straight into the list and not through commit(), so merges gets no entry for it.
  s.host.docs.push_back(s.host.docs.back().withStrokes({ink}).withPictures({pic}));
  s.pen.choose(Tool::lasso);
  s.send(PointerKind::Stylus, PointerPhase::Down, {580, 80}, 1000);
  for (Point p : {Point{950, 80}, Point{950, 220}, Point{580, 220}, Point{580, 90}})
    s.send(PointerKind::Stylus, PointerPhase::Move, p, 1010);
  s.send(PointerKind::Stylus, PointerPhase::Up, {580, 90}, 1020);
  ASSERT_TRUE(s.pen.lasso());
  ASSERT_EQ(s.pen.lasso()->strokes.size(), 1u);
  ASSERT_EQ(s.pen.lasso()->pictures.size(), 1u);
  // Dragged 400 to the left: the margin ink comes onto the page.
  s.send(PointerKind::Stylus, PointerPhase::Down, {700, 100}, 2000);
  // The lift is left out on purpose: the preview exists only while the drag is going on.
  s.send(PointerKind::Stylus, PointerPhase::Move, {300, 100}, 2010);
  ASSERT_TRUE(s.pen.lassoXf());
  toolkit::Image img = toolkit::Image::create(1300, 300);
  {
    // The inner block ends the canvas before the pixels are read.
    auto c = toolkit::Canvas::forImage(img);
    s.pen.paintTarget(*c, 1);
  }
  // The lifted ink that lay in the margin (x 800 before the drag) shows at x 400.
  EXPECT_EQ(img.pixel(400, 100).argb, 0xFFFF0000u);
  EXPECT_EQ(img.pixel(880 - 400, 100).argb, 0xFFFF0000u);
  // The picture itself moves, not an outline of it.
  EXPECT_EQ(img.pixel(250, 175).argb, 0xFF00FF00u);
  // The picture has left its old place. The fake draws it at the document's unmoved rectangle, x
  // 600 to 700, so the green at 250 shows that the pen moved the canvas by -400.
  EXPECT_EQ(img.pixel(650, 175).alpha(), 0);
  EXPECT_EQ(s.host.painted.back(), (std::set<std::string>{"pic"}));
  // With the margin closed the page ends at 720: ink beyond it (x 800) stays hidden when moved.
  s.host.page.marginOpen = false;
  toolkit::Image closed = toolkit::Image::create(1300, 300);
  {
    auto c = toolkit::Canvas::forImage(closed);
    s.pen.paintTarget(*c, 1);
  }
  // Closing the margin in the middle of the drag changes only the clip: x 680 was on the page and
  // still shows at 280, while x 800 was beyond 720 and leaves 400 empty.
  EXPECT_EQ(closed.pixel(280, 100).argb, 0xFFFF0000u);  // x 680 before: on the page
  EXPECT_EQ(closed.pixel(400, 100).alpha(), 0);
}

// Mouse drawing is switched on, so a press that slipped past the strip could leave ink; the single
// document at the end shows that none did.
TEST(PenStrip, TapsOnTheStripSetToolsAndModesAndNeverDraw) {
  Script s;
  // The strip is laid out in the viewport, which is empty by default in the fake host.
  s.host.area = {1000, 700};
  s.pen.handDraws = true;
  auto tap = [&](const std::string& label, double ms) {
    // The strip is asked for anew at each tap, since choosing a tool may change its items: "Rub
    // out" is looked up after "Eraser" has been tapped.
    for (const auto& it : s.pen.strip())
      if (it.label == label) {
        Point c = it.rect.center();
        s.send(PointerKind::Mouse, PointerPhase::Down, c, ms);
        // A drift of 2 pixels between press and lift must still count as a tap.
        s.send(PointerKind::Mouse, PointerPhase::Move, c + Point{2, 0}, ms + 10);
        s.send(PointerKind::Mouse, PointerPhase::Up, c + Point{2, 0}, ms + 20);
        // Leaves the loop at once, because the tap may have changed the strip being walked.
        return;
      }
    // A missing label is reported as a failure, so a renamed button does not pass unnoticed.
    ADD_FAILURE() << label;
  };
  tap("Eraser", 1000);
  tap("Rub out", 2000);
  EXPECT_EQ(s.pen.tool, Tool::eraser);
  EXPECT_TRUE(s.pen.rubsOut);
  tap("Hand and mouse draw too", 3000);
  EXPECT_FALSE(s.pen.handDraws);
  tap("Lasso", 4000);
  EXPECT_EQ(s.pen.tool, Tool::lasso);
  tap("Lasso", 5000);
  EXPECT_EQ(s.pen.tool, Tool::pen);
  EXPECT_EQ(s.host.docs.size(), 1u);
}

TEST(PinchLog, KeepsAtMost601LinesPrivatelyAndOnlyWhenSet) {
  namespace fs = std::filesystem;
  // The process id keeps test runs at the same time apart; anything left under the same name is
  // removed first.
  fs::path dir = fs::temp_directory_path() / ("pen-log-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::path file = dir / "pinch-log.txt";
  // The log file is shared by the whole process, so the test begins and ends with none set and
  // other tests write nothing.
  PinchLog::setFile(std::nullopt);
  PinchLog::log("nothing");
  EXPECT_FALSE(fs::exists(file));
  PinchLog::setFile(file);
  Script s;
  toolkit::ScrollEvent e;
  e.deltaY = 1;
  // 700 wheel events are more than the log may keep, so the count below checks the limit and not
  // the number of events.
  for (int i = 0; i < 700; ++i) s.pen.signal(e);
  std::ifstream in(file);
  int lines = 0;
  for (std::string l; std::getline(in, l);) ++lines;
  EXPECT_EQ(lines, 601);
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  // The mask leaves only the permission bits; 0600 lets the owner alone read and write.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // A planted link is not followed.
  fs::path target = dir / "elsewhere.txt";
  fs::path link = dir / "link.txt";
  // The target does not exist, so a write that went through the link would create it, and its
  // absence shows that none did.
  fs::create_symlink(target, link);
  PinchLog::setFile(link);
  PinchLog::log("x");
  EXPECT_FALSE(fs::exists(target));
  PinchLog::setFile(std::nullopt);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace vellumor::editor
