#include "editor/ink_painter.h"

#include <gtest/gtest.h>

namespace vellumor::editor {
namespace {

TEST(CharRects, MergeRunsOnALine) {
  using R = notes::Rect;
  // Two characters at the end of one line, two at the start of the next.
  const std::vector<R> lines{{100, 10, 108, 20}, {108, 10, 116, 20}, {10, 30, 18, 40}, {18, 30, 26, 40}};
  EXPECT_EQ(charRects(lines, 0, 4), (std::vector<R>{{100, 10, 116, 20}, {10, 30, 26, 40}}));
  // A zero-width character inside a word is skipped without breaking the run.
  const std::vector<R> zero{{10, 10, 18, 20}, {18, 10, 18, 20}, {18, 10, 26, 20}};
  EXPECT_EQ(charRects(zero, 0, 3), (std::vector<R>{{10, 10, 26, 20}}));
  // Starting 3 units left of the run starts a new one on the same line.
  const std::vector<R> back{{10, 10, 18, 20}, {7, 10, 9, 20}};
  EXPECT_EQ(charRects(back, 0, 2).size(), 2u);
  EXPECT_EQ(charRects(back, 0, 99).size(), 2u);  // an end past the last character is cut
  EXPECT_TRUE(charRects({}, 0, 5).empty());
}

TEST(InkCache, AStrokeListIsRecordedOnceAndDrawn) {
  notes::Stroke s(0xFF0000FFu);
  s.points = {{10, 10}, {40, 10}};
  s.widths = {6, 6};
  const std::vector<notes::Stroke> strokes{s};
  toolkit::Image img = toolkit::Image::create(60, 30);
  InkCache cache;
  {
    auto c = toolkit::Canvas::forImage(img);
    cache.paint(*c, strokes, &strokes);
    cache.paint(*c, strokes, &strokes);
  }
  EXPECT_EQ(img.pixel(25, 10).argb, 0xFF0000FFu);
  EXPECT_EQ(img.pixel(25, 25).alpha(), 0);
}

}  // namespace
}  // namespace vellumor::editor
