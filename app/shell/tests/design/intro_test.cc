/*
 * Checks the handwritten intro from its raw lettering up to the running screen. Path text is split
 * into pieces, resampled into evenly spaced points and built into timed strokes, which a painter
 * draws for a given pen time. The screen maps its own 0 to 1 run value onto that pen time. The
 * plain tests share the one word returned by sharedWord(), while the fixture mounts the whole view
 * and records its two callbacks in a log, so their order and number can be compared. Times given
 * to runTo are points on one clock, not durations.
 */
#include "design_support.h"
#include "shell/intro.h"
#include "shell/word_mark.h"

using namespace vellumor::shell;
using namespace vellumor::shell::testing;
using namespace toolkit;

TEST(WordMark, LetteringStaysInItsRangesAndRecipeHasItsShape) {
  const auto& letters = wordLetters();
  ASSERT_EQ(letters.size(), 8u);  // v e l l u m o r
  for (const Letter& l : letters) {
    EXPECT_GE(l.advance, 261);
    EXPECT_LE(l.advance, 580);
    for (const auto& piece : pathPieces(l.path))
      for (Point p : piece) {
        EXPECT_GE(p.x, -110);
        EXPECT_LE(p.x, 550);
        EXPECT_GE(p.y, -365);
        EXPECT_LE(p.y, 718);
      }
  }
  const auto& recipe = wordRecipe();
  ASSERT_EQ(recipe.size(), 3u);
  // Collects, in writing order, the letters whose first piece belongs to the first stroke. Letter
  // 7 is missing from the list because it opens the second stroke, and the third stroke goes back
  // for piece 1 of letter 2.
  std::vector<int> firstPieces;
  for (const RecipeItem& it : recipe[0])
    if (it.piece == 0) firstPieces.push_back(it.letter);
  EXPECT_EQ(firstPieces, (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(recipe[0][2].joins.size(), 2u);  // after the second letter
  EXPECT_EQ(recipe[0][7].joins.size(), 3u);  // before the seventh, written in reverse
  EXPECT_TRUE(recipe[0][8].reversed);
  EXPECT_EQ(recipe[1][0].letter, 7);
  EXPECT_EQ(recipe[2][0].letter, 2);
  EXPECT_EQ(recipe[2][0].piece, 1);
}

TEST(WordMark, PathTextCommandsAndSplines) {
  // M gives one point and the repeated L two, which makes 3. The curve adds six samples, the last
  // of them exactly on its end point (30, 0). The second M opens a new piece even though nothing
  // is drawn from it.
  auto pieces = pathPieces("M 0 0 L 10 0 20 0 C 20 10 30 10 30 0 M 5 5");
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(pieces[0].size(), 3u + 6u);  // L repeats; C adds six points
  EXPECT_EQ(pieces[0].back(), (Point{30, 0}));
  EXPECT_EQ(pieces[1], (std::vector<Point>{{5, 5}}));
  std::vector<Point> two{{0, 0}, {10, 0}};
  EXPECT_EQ(catmullRom(two), two);  // fewer than 3: unchanged
  // The step is 5, so a line of length 10 gives points at 0, 5 and 10.
  auto r = resample(two);
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[1], (Point{5, 0}));
  // The end is kept only when it lies more than 5/3 past the last step.
  EXPECT_EQ(resample({{0, 0}, {11, 0}}).back(), (Point{10, 0}));
  // The last full step is at 10 and the end lies 2 beyond it, more than 5/3 (about 1.67), so it is
  // kept. With length 11 the rest is 1 and the line stops at 10.
  EXPECT_EQ(resample({{0, 0}, {12, 0}}).back(), (Point{12, 0}));
  // The remainder carries over from segment to segment.
  auto bent = resample({{0, 0}, {3, 0}, {3, 4}});
  // The length is 3 + 4 = 7. The step at 5 uses up the first segment and goes 2 into the second,
  // giving (3, 2). The remaining 2 is more than 5/3, so the end is kept as the third point.
  ASSERT_EQ(bent.size(), 3u);
  EXPECT_NEAR(bent[1].x, 3, 1e-9);
  EXPECT_NEAR(bent[1].y, 2, 1e-9);
  EXPECT_EQ(bent[2], (Point{3, 4}));
  auto spline = catmullRom({{0, 0}, {10, 10}, {20, 0}});
  EXPECT_EQ(spline.front(), (Point{0, 0}));
  EXPECT_NEAR(spline.back().x, 20, 1e-9);
  EXPECT_TRUE(strokeOutline({}, {}).isEmpty());
  // Two equal points have no direction, yet they must still give a round dot as wide as the pen
  // instead of an empty shape.
  Rect dot = strokeOutline({{5, 5}, {5, 5}}, {4, 4}).bounds();
  EXPECT_NEAR(dot.width, 4, 1e-9);
}

TEST(WordMark, BuiltStrokesAreTimedAndShaped) {
  const IntroWord& w = sharedWord();
  // Equal addresses show that repeated calls hand out the same built word.
  EXPECT_EQ(&w, &sharedWord());
  ASSERT_EQ(w.strokes.size(), 3u);
  // Holds the expected start of the next stroke: 0 for the first, then the previous end plus a
  // pause of 0.16 s.
  double t = 0;
  for (size_t i = 0; i < w.strokes.size(); ++i) {
    const PenStroke& s = w.strokes[i];
    // Points, widths and times are parallel arrays. The sizes are asserted first because the loops
    // below use one index for them.
    ASSERT_EQ(s.points.size(), s.widths.size());
    ASSERT_EQ(s.points.size(), s.times.size());
    EXPECT_NEAR(s.start(), t, 1e-9);
    for (size_t k = 1; k < s.points.size(); ++k) {
      // Times must strictly increase. A step takes from about 1.14 ms on a straight run to about
      // 2.53 ms in a tight turn, where the pen slows to 0.45 of its speed.
      EXPECT_GT(s.times[k], s.times[k - 1]);
      EXPECT_LE((s.points[k] - s.points[k - 1]).length(), 5 + 1e-6);
      // Between 5/4400 (straight) and 5/(0.45 * 4400) (turns).
      EXPECT_GE(s.times[k] - s.times[k - 1], 5.0 / 4400 - 1e-12);
      EXPECT_LE(s.times[k] - s.times[k - 1], 5.0 / (0.45 * 4400) + 1e-12);
    }
    for (double wd : s.widths) {
      // The lower limit is the thinnest pen width after tapering, 22.44 * 0.45, or about 10.1.
      EXPECT_GE(wd, 22.44 * 0.45 - 1e-9);
      EXPECT_LE(wd, 43.52 + 1e-9);
    }
    EXPECT_LT(s.widths.front(), s.widths[s.widths.size() / 2]);  // tapered ends
    t = s.end() + 0.16;
  }
  EXPECT_NEAR(w.total, w.strokes.back().end(), 1e-12);
  EXPECT_GT(w.bounds.width, 2000);
}

TEST(WordMark, PainterAtStartEndAndInPauses) {
  const IntroWord& w = sharedWord();
  // The painter reads the time and the fade through callbacks that capture these variables by
  // reference, so assigning v changes the next paint without building a new painter.
  double v = 0;
  double fade = 1;
  WordPainter p(w, [&] { return v; }, [&] { return fade; });
  // The height follows the word's proportions. The image gets one extra row because the cast to
  // int drops the fraction.
  Size size{560, 560 * w.bounds.height / w.bounds.width};
  Image blank = Image::create(560, int(size.height) + 1);
  p.paint(*Canvas::forImage(blank), size);
  for (int y = 0; y < blank.height(); y += 4)
    for (int x = 0; x < 560; x += 4) ASSERT_EQ(blank.pixel(x, y).alpha(), 0);
  EXPECT_FALSE(p.penAt(0).has_value());
  v = w.total;
  Image full = Image::create(560, int(size.height) + 1);
  p.paint(*Canvas::forImage(full), size);
  auto pen = p.penAt(w.total);
  ASSERT_TRUE(pen);
  EXPECT_EQ(pen->at, w.strokes.back().points.back());
  EXPECT_GT(p.chunkCacheSize(), 3u);
  // One tail per stroke once the whole word has been painted.
  EXPECT_EQ(p.tailCacheSize(), 3u);
  // The pause between strokes 1 and 2: lifted, gliding from the end to the next start.
  const PenStroke &a = w.strokes[0], &b = w.strokes[1];
  auto mid = p.penAt((a.end() + b.start()) / 2);
  ASSERT_TRUE(mid);
  EXPECT_TRUE(mid->lifted);
  // Half way through the pause the pen is half way between the two points, so the glide must be
  // symmetric in time.
  EXPECT_NEAR(mid->at.x, (a.points.back().x + b.points.front().x) / 2, 1e-6);
  auto atStart = p.penAt(b.start());
  // The pause ends exactly at the start time: the pen is already on the first point of the stroke.
  EXPECT_EQ(atStart->at, b.points.front());
  EXPECT_FALSE(p.penAt((a.start() + a.end()) / 2)->lifted);
  // Ink shows the gradient: cyan-ish on the left, orange-ish on the right.
  int left = 0, right = 0;
  // The alpha limit of 200 leaves out faint edge pixels, whose colour says little about the
  // gradient.
  for (int y = 0; y < full.height(); ++y) {
    for (int x = 0; x < 100; ++x)
      if (full.pixel(x, y).alpha() > 200 && full.pixel(x, y).blue() > full.pixel(x, y).red()) ++left;
    for (int x = 470; x < 560; ++x)
      if (full.pixel(x, y).alpha() > 200 && full.pixel(x, y).red() > full.pixel(x, y).blue()) ++right;
  }
  EXPECT_GT(left, 50);
  EXPECT_GT(right, 50);
  // A new scale empties the caches.
  Image big = Image::create(1120, int(size.height * 2) + 1);
  p.paint(*Canvas::forImage(big), {1120, size.height * 2});
  // Three again and not six: the tails for the old scale are gone, and the new scale has made its
  // own.
  EXPECT_EQ(p.tailCacheSize(), 3u);
}

namespace {
class IntroTest : public DsTest {
 protected:
  VellumorIntro* make(Size screen = {1600, 900}) {
    auto i = std::make_unique<VellumorIntro>([this] { log.push_back("reveal"); }, [this] { log.push_back("done"); });
    VellumorIntro* raw = mount(std::move(i), screen);
    renderHost(host());  // the first frame is painted: the run starts
    return raw;
  }
  std::vector<std::string> log;
};
}  // namespace

TEST_F(IntroTest, TapWhileWritingCompletes450msLaterAndNextTapLeavesOnce) {
  VellumorIntro* intro = make();
  // 0.72 of 1600 would be 1152, so on a wide screen the word stops at 560.
  EXPECT_DOUBLE_EQ(intro->wordWidth(), 560);
  runTo(1.0);
  // The run takes 5.6 s at an even pace, so after 1 s it stands near 0.179.
  EXPECT_NEAR(intro->runValue(), 1.0 / 5.6, 0.02);
  EXPECT_LT(intro->penTime(), sharedWord().total);
  click({800, 450});
  // The tap came at 1.0, so the run must end at 1.45. The checks at 1.3 and 1.47 stand on either
  // side of that moment.
  runTo(1.3);
  EXPECT_LT(intro->runValue(), 1);
  runTo(1.47);
  EXPECT_DOUBLE_EQ(intro->runValue(), 1);
  EXPECT_DOUBLE_EQ(intro->penTime(), sharedWord().total);
  // Skipping the writing must not leave the intro; that takes a further tap.
  EXPECT_TRUE(log.empty());
  click({800, 450});
  EXPECT_EQ(log, (std::vector<std::string>{"reveal"}));
  // Once leaving has begun, another tap, the Return key and a direct go() must not report anything
  // a second time.
  click({800, 450});
  press(keys::kReturn);
  intro->go();
  runTo(2.2);
  EXPECT_EQ(log, (std::vector<std::string>{"reveal", "done"}));
  runTo(3);
  EXPECT_EQ(log.size(), 2u);
}

TEST_F(IntroTest, ButtonOnlyAtTheEndAndNarrowScreens) {
  VellumorIntro* intro = make({500, 800});
  EXPECT_DOUBLE_EQ(intro->wordWidth(), 0.72 * 500);
  // At 3 s the run is near 3 / 5.6 = 0.54. Writing lasts until 0.62, so the button already has a
  // place in the layout but does not act yet.
  runTo(3);
  Rect b = intro->button()->rectToRoot(intro->button()->bounds());
  click(b.center());  // not shown yet: the tap skips instead
  EXPECT_TRUE(log.empty());
  // The tap at 3 s completes the run at 3.45.
  runTo(3.5);
  EXPECT_DOUBLE_EQ(intro->runValue(), 1);
  frame(3.6);
  b = intro->button()->rectToRoot(intro->button()->bounds());
  EXPECT_EQ(intro->button()->opacity(), 1);
  click(b.center());
  EXPECT_EQ(log, (std::vector<std::string>{"reveal"}));
}

TEST_F(IntroTest, ReducedMotionShowsTheFinalPictureAtOnce) {
  // Set before the view is built, so that the run begins at its end value.
  Ds::setAnimationsOff(true);
  VellumorIntro* intro = make();
  EXPECT_DOUBLE_EQ(intro->runValue(), 1);
  EXPECT_DOUBLE_EQ(intro->penFade(), 0);
  frame(0.02);
  Image img = shot();
  // The green mark stands beside the word; the word is inked.
  bool green = false;
  for (int y = 0; y < img.height() && !green; y += 2)
    for (int x = 800; x < 1300 && !green; x += 2)
      if (near(img.pixel(x, y), Ds::success, 10)) green = true;
  EXPECT_TRUE(green);
  press(keys::kSpace);  // first skip leaves at once
  // Both callbacks come without another frame, unlike the animated exit, where "done" follows
  // later.
  EXPECT_EQ(log, (std::vector<std::string>{"reveal", "done"}));
}

TEST(IntroCurves, SettleAndTimeline) {
  EXPECT_NEAR(introSettle(0), 0, 1e-9);
  // The curve overshoots to 1.03 at 0.82 and then settles back to exactly 1.
  EXPECT_NEAR(introSettle(0.82), 1.03, 1e-9);
  EXPECT_NEAR(introSettle(1), 1, 1e-9);
  // The part from 0.04 to 0.62 is stretched to 0 to 1 and clamped outside: 0.02 gives 0 and 0.7
  // gives 1. writing() scales the same span to the word's total time.
  EXPECT_DOUBLE_EQ(VellumorIntro::part(0.04, 0.62, 0.02), 0);
  EXPECT_DOUBLE_EQ(VellumorIntro::part(0.04, 0.62, 0.7), 1);
  EXPECT_DOUBLE_EQ(VellumorIntro::writing(0.62), sharedWord().total);
  EXPECT_DOUBLE_EQ(VellumorIntro::writing(0.04), 0);
}
