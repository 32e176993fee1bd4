/*
 * Pins down what a lasso loop or a tap picks, how far a drag may move or scale the picked items,
 * and what applying or deleting does to the document. Most tests build a small document through
 * one helper, then pass the ids from a pick, or ids written by hand, to the function under test.
 * The expected numbers are worked out by hand, except in the randomised test, which counts every
 * stroke again itself. Documents go in and come out as values, so no test depends on another.
 */
#include "editor/lasso.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace vellumor::editor {
namespace {

using notes::Doc;
using notes::Point;
using notes::Rect;

Doc docOf(std::vector<notes::Stroke> strokes, std::vector<notes::TextBox> boxes = {},
          std::vector<notes::Picture> pictures = {}) {
  return Doc(std::make_shared<const notes::StrokeList>(std::move(strokes)),
             std::make_shared<const std::vector<notes::TextBox>>(std::move(boxes)),
             std::make_shared<const std::vector<notes::PdfHighlight>>(),
             std::make_shared<const notes::StrokeList>(),
             std::make_shared<const std::vector<notes::Picture>>(std::move(pictures)));
}

const std::vector<Point> kLoop{{0, 0}, {100, 0}, {100, 100}, {0, 100}};

// The rule is 2 * inside >= samples, so exactly half is enough: 5 of 10 picks, 4 of 10 does not.
// From 80 points on, only the samples count, not the points between them.
TEST(Lasso, StrokeNeedsHalfItsSamplesInside) {
  struct Case {
    int total, inside;
    bool picked;
  };
  // 79 points: all tested; 80: every second one (40 samples).
  for (Case c : {Case{10, 5, true}, Case{10, 4, false}, Case{79, 40, true}, Case{80, 40, true},
                 Case{80, 39, false}}) {
    notes::Stroke s(0xFF000000u, "s");
    for (int i = 0; i < c.total; ++i) s.points.push_back({i < c.inside ? 50.0 : 500.0, 50});
    // The plain fill would put indices 0 to 38 inside, and 20 of those are even, which is half of
    // the 40 samples and would pick the stroke. Placing the points by hand leaves 19 sampled
    // points inside, one short of half.
    if (c.total == 80 && c.inside == 39) {
      // Samples at even indices: 19 inside, 21 outside.
      for (int i = 0; i < 80; ++i) s.points.edit()[size_t(i)].x = (i % 2 == 0 && i < 38) ? 50 : 500;
    }
    LassoIds ids = lassoPick(docOf({s}), kLoop);
    EXPECT_EQ(ids.strokes.count("s") == 1, c.picked) << c.total << " " << c.inside;
  }
}

// The pick over many strokes of every length against the plain count of the rule: the same
// strokes, whatever shortcuts the pick takes.
TEST(Lasso, PickMatchesCountingEverySample) {
  std::vector<notes::Stroke> strokes;
  std::uint32_t seed = 7;
  // A fixed seed and unsigned wraparound give the same strokes on each run. The shift drops the
  // low bits, which repeat quickly in a generator of this kind.
  auto next = [&] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
  for (int k = 0; k < 600; ++k) {
    notes::Stroke st(0xFF111111u);
    // Lengths of 1 to 170 cover the sampling steps 1, 2, 3 and 4, which change at 80, 120 and 160
    // points.
    const size_t n = 1 + next() % 170;
    double x = next() % 700, y = next() % 700;
    for (size_t i = 0; i < n; ++i) {
      st.points.push_back({x, y});
      x += double(next() % 21) - 10;
      y += double(next() % 21) - 10;
    }
    strokes.push_back(std::move(st));
  }
  Doc doc = Doc().withStrokes(strokes);
  std::vector<Point> loop;
  for (int i = 0; i < 90; ++i) {
    // The radius swings between 110 and 290 in five lobes, so the loop is not convex and many
    // strokes cross its edge. A shortcut that treated the loop as its bounding box would show up
    // here.
    const double a = i * 2 * 3.14159265358979 / 90, r = 200 + 90 * std::sin(5 * a);
    loop.push_back({350 + r * std::cos(a), 350 + r * std::sin(a)});
  }
  const LassoIds got = lassoPick(doc, loop);
  size_t expected = 0;
  for (const notes::Stroke& st : doc.strokes()) {
    // Below 40 points n / 40 is 0, and the loop would never advance without the minimum of 1. For
    // 170 points the step is 4, which takes 43 samples.
    const size_t n = st.points.size(), k = std::max<size_t>(1, n / 40);
    size_t samples = 0, inside = 0;
    for (size_t i = 0; i < n; i += k, ++samples) inside += inPolygon(loop, st.points[i]) ? 1 : 0;
    const bool picked = 2 * inside >= samples;
    expected += picked;
    EXPECT_EQ(got.strokes.count(st.id) == 1, picked) << n << " points, " << inside << " of " << samples;
  }
  // Guards against a comparison that agrees only because nearly nothing, or nearly everything, was
  // picked.
  EXPECT_GT(expected, 50u);
  EXPECT_LT(expected, 550u);
}

TEST(Lasso, BoxesAndPicturesNeedFiveOfNineGridPoints) {
  // Grid points at x = 10, 30, 50: a loop to x 40 holds 6; to x 20 holds 3.
  notes::Picture p{"p", "a.png", {0, 20, 60, 80}};
  EXPECT_EQ(lassoPick(docOf({}, {}, {p}), {{-5, 0}, {40, 0}, {40, 100}, {-5, 100}}).pictures.size(), 1u);
  EXPECT_EQ(lassoPick(docOf({}, {}, {p}), {{-5, 0}, {20, 0}, {20, 100}, {-5, 100}}).pictures.size(), 0u);
  // Four of nine: the top-left cell row and one more.
  std::vector<Point> four{{-5, -5}, {70, -5}, {70, 30}, {20, 30}, {20, 50}, {-5, 50}};
  notes::Picture q{"q", "b.png", {0, 0, 60, 60}};
  EXPECT_EQ(lassoPick(docOf({}, {}, {q}), four).pictures.size(), 0u);
  // Moving the notch from x 20 to x 40 adds the grid point (30, 30) to the top row's three and
  // (10, 30), which makes five. The row at y 50 lies exactly on the loop's lower edge and must not
  // count.
  std::vector<Point> five{{-5, -5}, {70, -5}, {70, 30}, {40, 30}, {40, 50}, {-5, 50}};
  EXPECT_EQ(lassoPick(docOf({}, {}, {q}), five).pictures.size(), 1u);
}

TEST(Lasso, TapPicksTheTopmostItem) {
  notes::Stroke a(0xFF000000u, "a"), b(0xFF000000u, "b");
  a.points = b.points = {{50, 50}};
  a.widths = b.widths = {4};
  notes::Picture pic{"p", "a.png", {0, 0, 200, 200}};
  Doc doc = docOf({a, b}, {}, {pic});
  // The tap is 11 away from both strokes and the reach is 10 / 1 + 4 / 2 = 12, so both are hit,
  // and so is the picture. The later stroke lies on top and is picked alone.
  EXPECT_EQ(lassoTapPick(doc, {61, 50}, 1).strokes, (std::set<std::string>{"b"}));
  // 10 / scale + width / 2: at scale 2 the reach is 7.
  EXPECT_TRUE(lassoTapPick(doc, {58, 50}, 2).pictures.count("p"));
  EXPECT_TRUE(lassoTapPick(doc, {150, 150}, 1).pictures.count("p"));
  EXPECT_TRUE(lassoTapPick(doc, {250, 150}, 1).isEmpty());
}

// A moved frame must keep 40 units on the paper at the left, right and top, so that it can be
// grabbed again. Far left, the right edge 200 may go no further than 40, an offset of -160.
// Downwards there is no such stop: 9000 - 150 passes through as 8850.
TEST(Lasso, DragLimitsAndScaleClamp) {
  LassoDrag move{{100, 100, 200, 200}, false, {150, 150}};
  EXPECT_DOUBLE_EQ(lassoDragXf(move, {-500, 150}, LassoPaper::Note).offset.x, 40 - 200);
  EXPECT_DOUBLE_EQ(lassoDragXf(move, {2000, 150}, LassoPaper::Note).offset.x, 720 - 40 - 100);
  EXPECT_DOUBLE_EQ(lassoDragXf(move, {2000, 150}, LassoPaper::Pdf).offset.x, 1200 - 40 - 100);
  EXPECT_DOUBLE_EQ(lassoDragXf(move, {150, -900}, LassoPaper::Note).offset.y, 40 - 200);
  EXPECT_DOUBLE_EQ(lassoDragXf(move, {150, 9000}, LassoPaper::Note).offset.y, 8850);
  LassoDrag handle{{100, 100, 200, 200}, true, {200, 200}};
  // The scale compares the pointer's distance from the frame's top left with the frame's size: 200
  // / 100 = 2. The next drag would give 49 and the last 0, so they end at the limits 6 and 0.2.
  EXPECT_DOUBLE_EQ(lassoDragXf(handle, {300, 300}, LassoPaper::Note).scale, 2);
  EXPECT_DOUBLE_EQ(lassoDragXf(handle, {5000, 5000}, LassoPaper::Note).scale, 6);
  EXPECT_DOUBLE_EQ(lassoDragXf(handle, {100, 100}, LassoPaper::Note).scale, 0.2);
}

TEST(Lasso, ApplyMapsItemsAndClampsTextSizes) {
  notes::Stroke s(0xFF000000u, "s");
  s.points = {{10, 10}, {20, 20}};
  s.widths = {2, 3};
  notes::Stroke other(0xFF000000u, "o");
  other.points = {{500, 500}};
  notes::TextBox big({10, 10}, "hi", 24, 1.55, "big", 100.0);
  notes::TextBox small({10, 10}, "hi", 8, 1.55, "small");
  notes::Picture pic{"p", "a.png", {10, 10, 30, 40}};
  Doc doc = docOf({s, other}, {big, small}, {pic});
  LassoIds ids{{"s"}, {"big", "small"}, {"p"}};
  // Items scale about the anchor (10, 10) and then shift: the point (20, 20) goes to 10 + 10 * 6 +
  // 5 = 75 and 10 + 10 * 6 = 70. Text size alone is clamped, here from 144 to 120, while the box's
  // width still grows the full six times.
  Doc six = lassoApply(doc, ids, {10, 10}, {{5, 0}, 6});
  EXPECT_EQ(six.texts()[0].size(), 120);
  EXPECT_EQ(six.texts()[0].fixedWidth(), 600);
  EXPECT_EQ(six.texts()[1].size(), 48);
  EXPECT_EQ(six.strokes()[0].points[1], (Point{75, 70}));
  EXPECT_EQ(six.strokes()[0].widths, (std::vector<double>{12, 18}));
  // Ids survive the change, so the same selection still names the items afterwards.
  EXPECT_EQ(six.strokes()[0].id, "s");
  EXPECT_EQ(six.strokes()[1], other);
  EXPECT_EQ(six.pictures()[0].rect, (Rect{15, 10, 135, 190}));
  // Half of 8 would be 4, below the smallest text size of 6.
  Doc half = lassoApply(doc, ids, {10, 10}, {{0, 0}, 0.5});
  EXPECT_EQ(half.texts()[1].size(), 6);

  Doc gone = lassoDelete(doc, {{"s"}, {}, {}});
  ASSERT_EQ(gone.strokes().size(), 1u);
  EXPECT_EQ(gone.strokes()[0].id, "o");
  EXPECT_EQ(gone.texts().size(), 2u);
}

TEST(Lasso, BoundsAndFrame) {
  notes::Stroke s(0xFF000000u, "s");
  s.points = {{10, 10}, {20, 30}};
  Doc doc = docOf({s});
  auto b = boundsOf(doc, {{"s"}, {}, {}});
  ASSERT_TRUE(b);
  EXPECT_EQ(*b, (Rect{8.5, 8.5, 21.5, 31.5}));  // no widths: 3 units wide
  EXPECT_FALSE(boundsOf(doc, {{"gone"}, {}, {}}));
  // The frame scales about its own top left: the right edge is 10 * 2 + 5 = 25, the bottom 20 * 2
  // + 5 = 45.
  EXPECT_EQ(frameAfter({0, 0, 10, 20}, LassoXf{{5, 5}, 2}), (Rect{5, 5, 25, 45}));
  EXPECT_FALSE(inPolygon({}, {0, 0}));
}

}  // namespace
}  // namespace vellumor::editor
