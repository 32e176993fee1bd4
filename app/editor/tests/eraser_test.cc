/*
 * Checks erasing at three levels: rubOut on a plain list of strokes, eraseAt on a whole page, and
 * layerTouchedBy on a grid of covered cells. The helpers space points evenly, so each expected cut
 * can be worked out by hand. eraseAt answers with a new page, or with no value when nothing was
 * erased. A press is played by handing the page of one answer to the next call, which the last
 * test does over a crowded page.
 */
#include "editor/eraser.h"

#include <gtest/gtest.h>

#include <memory>

namespace vellumor::editor {
namespace {

using notes::Doc;
using notes::Point;
using notes::Stroke;

// Gives n + 1 points, so 20 over 100 units puts one every 5; n must be at least 1, as 0 would
// divide zero by zero. Widths count up from 2, so a width tells which point it belongs to.
Stroke line(Point a, Point b, int n, std::optional<std::string> id = std::nullopt) {
  Stroke s(0xFF202020u, std::move(id));
  for (int i = 0; i <= n; ++i) {
    double t = double(i) / n;
    s.points.push_back({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t});
    s.widths.push_back(2 + i);
  }
  return s;
}

Doc docOf(std::vector<Stroke> strokes, std::vector<notes::PdfHighlight> hl = {},
          std::vector<Stroke> cuts = {}) {
  return Doc(std::make_shared<const notes::StrokeList>(std::move(strokes)),
             std::make_shared<const std::vector<notes::TextBox>>(),
             std::make_shared<const std::vector<notes::PdfHighlight>>(std::move(hl)),
             std::make_shared<const notes::StrokeList>(std::move(cuts)),
             std::make_shared<const std::vector<notes::Picture>>());
}

TEST(Eraser, RadiusIsTheSameOnScreenAtEveryZoom) {
  for (double scale : {0.5, 1.0, 2.0, 4.0}) {
    EXPECT_DOUBLE_EQ(eraserRadius(true, scale) * scale, 10);
    EXPECT_DOUBLE_EQ(eraserRadius(false, scale) * scale, 12);
  }
}

TEST(Eraser, RubbingThroughTheMiddleLeavesTwoPieces) {
  std::vector<Stroke> in{line({0, 0}, {100, 0}, 20, "s1")};
  // The points at 45, 50 and 55 lie within 6 of the centre and go; 40 and 60 are 10 away and
  // become the new ends. 60 is point 12, hence the width of 14 below.
  auto out = rubOut(in, {50, 0}, 6);
  ASSERT_TRUE(out);
  ASSERT_EQ(out->size(), 2u);
  EXPECT_EQ((*out)[0].id, "s1");
  EXPECT_NE((*out)[1].id, "s1");
  EXPECT_EQ((*out)[0].points.back(), (Point{40, 0}));
  EXPECT_EQ((*out)[1].points.front(), (Point{60, 0}));
  EXPECT_EQ((*out)[1].widths.front(), 2 + 12);  // widths stay with their points
  EXPECT_EQ((*out)[0].color, in[0].color);

  // The points at 0 and 5 go, so nothing is left before the cut and the rest keeps the stroke's
  // own id.
  auto end = rubOut(in, {0, 0}, 6);
  ASSERT_TRUE(end);
  ASSERT_EQ(end->size(), 1u);
  EXPECT_EQ((*end)[0].id, "s1");
  EXPECT_FALSE(rubOut(in, {50, 30}, 6));
}

TEST(Eraser, SegmentsCountForRubbingButNotForWholeLines) {
  // Two points 200 apart; the eraser sits on the segment between them.
  Doc doc = docOf({line({0, 100}, {200, 100}, 1, "long"), line({0, 0}, {10, 0}, 5, "other")});
  // Both ends are 100 away, yet the crossed segment counts; cutting it leaves two single points,
  // and neither stays behind as a piece.
  auto rub = eraseAt(doc, {100, 100}, 10, true, false, std::nullopt);
  ASSERT_TRUE(rub);
  ASSERT_EQ(rub->doc.strokes().size(), 1u);
  EXPECT_EQ(rub->doc.strokes()[0].id, "other");
  // Whole-line erasing measures to the points only, so the same spot misses even with a larger
  // radius.
  EXPECT_FALSE(eraseAt(doc, {100, 100}, 12, false, false, std::nullopt));
  auto whole = eraseAt(doc, {3, 1}, 12, false, false, std::nullopt);
  ASSERT_TRUE(whole);
  ASSERT_EQ(whole->doc.strokes().size(), 1u);
  EXPECT_EQ(whole->doc.strokes()[0].id, "long");
}

TEST(Eraser, HighlightsGoWithinHalfTheRadiusOfTheirRectangles) {
  notes::PdfHighlight h(0x66FFEE00u, 0, 5, {{100, 100, 200, 120}});
  Doc doc = docOf({}, {h});
  // Half of 10 lets the mark reach from 95 to 205 across: 204.9 is inside, 205 itself is not. The
  // later press at y = 95 sits right on the top limit and does count.
  EXPECT_TRUE(eraseAt(doc, {204.9, 110}, 10, true, false, std::nullopt));
  EXPECT_FALSE(eraseAt(doc, {205, 110}, 10, true, false, std::nullopt));
  auto gone = eraseAt(doc, {150, 95}, 10, false, false, std::nullopt);
  ASSERT_TRUE(gone);
  EXPECT_TRUE(gone->doc.highlights().empty());
}

TEST(Eraser, OnePressGrowsOneLayerCut) {
  Stroke old(0xFF111111u, "old");
  old.points = {{1, 1}};
  old.widths = {4};
  Doc doc = docOf({line({0, 0}, {100, 0}, 20)}, {}, {old});
  auto first = eraseAt(doc, {50, 0}, 10, true, true, std::nullopt);
  ASSERT_TRUE(first && first->rubbed);
  EXPECT_EQ(first->doc.strokes().size(), 2u);  // stroke and layer in one step
  // Handing back the first answer's cut makes this call lengthen it instead of starting another.
  // The spot is 40 away from the stroke, so only the layer cut changes.
  auto second = eraseAt(first->doc, {70, 40}, 10, true, true, first->rubbed);
  ASSERT_TRUE(second);
  ASSERT_EQ(second->doc.cuts().size(), 2u);
  const Stroke& cut = second->doc.cuts()[1];
  EXPECT_EQ(cut.id, first->rubbed->id);
  EXPECT_EQ(cut.points, (std::vector<Point>{{50, 0}, {70, 40}}));
  EXPECT_EQ(cut.widths, (std::vector<double>{20, 20}));
  EXPECT_EQ(cut.color, 0xFF111111u);
}

TEST(Eraser, LayerCoverageGrid) {
  std::vector<std::uint8_t> cells(10 * 10, 0);
  cells[5 * 10 + 5] = 1;  // cell (5, 5): page 50..60
  LayerCoverage layer{&cells, 10, 10, {0, 0, 100, 100}};
  EXPECT_TRUE(layerTouchedBy(layer, {55, 55}, 1));
  // From 70 to the cell's edge at 60 is exactly the radius, and that still touches.
  EXPECT_TRUE(layerTouchedBy(layer, {70, 55}, 10));
  EXPECT_FALSE(layerTouchedBy(layer, {90, 90}, 5));
  LayerCoverage empty{&cells, 10, 10, {0, 0, 0, 100}};
  EXPECT_FALSE(layerTouchedBy(empty, {55, 55}, 10));
  LayerCoverage none{};
  EXPECT_FALSE(layerTouchedBy(none, {55, 55}, 10));
}

// A press keeps erasing on the lists its own earlier moves made; each answer must be the one a
// page with the same strokes in fresh buffers gets (no box of a gone stroke is reused).
TEST(Eraser, APressOverManyStrokesErasesAsIfEachListWereNew) {
  auto fresh = [](const Doc& d) {
    std::vector<Stroke> copy;
    for (const Stroke& s : d.strokes()) {
      Stroke c(s.color, s.id);
      // Copied into new vectors, since copying the stroke itself could go on sharing its point
      // buffer with the page under test.
      c.points = std::vector<Point>(s.points.begin(), s.points.end());
      c.widths = std::vector<double>(s.widths.begin(), s.widths.end());
      copy.push_back(std::move(c));
    }
    return Doc().withStrokes(std::move(copy));
  };
  for (bool rub : {false, true}) {
    std::vector<Stroke> strokes;
    for (int k = 0; k < 400; ++k) {
      Stroke s(0xFF111111u);
      const double x0 = (k % 20) * 30.0, y0 = (k / 20) * 12.0;
      // Every third stroke runs back over its start, so rubbing splits it in several places.
      for (int i = 0; i < 30; ++i) s.points.push_back({x0 + (k % 3 ? i : (i < 15 ? i : 30 - i)) * 1.0, y0 + (k % 3 ? 0 : i * 0.2)});
      s.widths.assign(s.points.size(), 2);
      strokes.push_back(std::move(s));
    }
    Doc doc = Doc().withStrokes(std::move(strokes));
    // The press first, on its own lists; the answers are checked afterwards.
    struct Step {
      Doc before;
      Point at;
      std::optional<EraseResult> got;
    };
    std::vector<Step> steps;
    // The 80 moves run from (5, 3) to about (582, 232), a diagonal across the grid of 20 by 20
    // strokes.
    for (int i = 0; i < 80; ++i) {
      const Point at{5.0 + i * 7.3, 3.0 + i * 2.9};
      steps.push_back({doc, at, eraseAt(doc, at, 6, rub, false, std::nullopt)});
      if (steps.back().got) doc = steps.back().got->doc;
    }
    int changes = 0;
    for (size_t i = 0; i < steps.size(); ++i) {
      const Step& st = steps[i];
      auto expected = eraseAt(fresh(st.before), st.at, 6, rub, false, std::nullopt);
      ASSERT_EQ(st.got.has_value(), expected.has_value()) << rub << " move " << i;
      if (!st.got) continue;
      ++changes;
      const auto& a = st.got->doc.strokes();
      const auto& b = expected->doc.strokes();
      ASSERT_EQ(a.size(), b.size()) << rub << " move " << i;
      // Points are compared but not ids, because a split gives its later piece an id other than
      // the stroke's.
      for (size_t k = 0; k < a.size(); ++k) ASSERT_EQ(a[k].points, b[k].points) << rub << " move " << i;
    }
    // Guards against a press that hits too little, which would agree with the fresh pages without
    // proving anything.
    EXPECT_GT(changes, 20) << rub;
  }
}

}  // namespace
}  // namespace vellumor::editor
