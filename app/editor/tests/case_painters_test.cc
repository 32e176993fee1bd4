/*
 * Paints pen icons and the snip shade into small off-screen images and checks single pixels, so a
 * change in geometry or colour shows up as a wrong sample. The repaint and highlighter edge checks
 * need no image.
 */
#include "editor/case_painters.h"

#include <gtest/gtest.h>

namespace vellumor::editor {
namespace {

toolkit::Image paintIcon(const CasePainter& p, int width = 40) {
  toolkit::Image img = toolkit::Image::create(width, 72);
  auto c = toolkit::Canvas::forImage(img);
  p.paint(*c, {static_cast<double>(width), 72});
  return img;
}

// Icon units to slot pixels.
toolkit::Point at(const CasePainter& p, double x, double y, double width = 40) {
  // With width 40 and lift 10, the band point (14, 35.5) maps to x = 4 + 16 = 20 and y = 10 +
  // 40.49, so pixel (20, 50) is read.
  return {(width - 32) / 2 + x * 32 / 28, p.lift + y * 73 / 64};
}

TEST(CasePainter, PenTipAndBandShowThePenColour) {
  CasePainter p;
  p.kind = CaseKind::pen;
  p.lift = 10;
  p.penColour = 0xFFFF0000;
  for (double width : {40.0, 60.0}) {
    toolkit::Image img = paintIcon(p, static_cast<int>(width));
    const toolkit::Point band = at(p, 14, 35.5, width);
    EXPECT_EQ(img.pixel(static_cast<int>(band.x), static_cast<int>(band.y)).argb, 0xFFFF0000u) << width;
    const toolkit::Point tip = at(p, 14, 10, width);
    EXPECT_EQ(img.pixel(static_cast<int>(tip.x), static_cast<int>(tip.y)).argb, 0xFFFF0000u) << width;
  }
  CasePainter q = p;
  q.penColour = 0xFF00FF00;
  EXPECT_TRUE(q.shouldRepaint(p));
  // Starting again from p leaves lift as the only difference.
  q = p;
  q.lift = 20;
  EXPECT_TRUE(q.shouldRepaint(p));
  EXPECT_FALSE(p.shouldRepaint(p));
}

TEST(CasePainter, HighlighterEdgeIsItsColourTowardsInk) {
  CasePainter p;
  p.hlColour = 0xFFFFFFFF;
  // 147.9 must round up to 148, which is 0x94; truncating would give 0x93.
  EXPECT_EQ(p.hlEdge(), 0xFF949494u);  // 255 + (17 - 255) * 0.45 = 147.9
}

TEST(SnipShade, DimsAllButTheRegion) {
  toolkit::Image img = toolkit::Image::create(100, 80);
  {
    auto c = toolkit::Canvas::forImage(img);
    c->clear(toolkit::Color{0xFFFFFFFF});
    paintSnipShade(*c, {100, 80}, toolkit::Rect{20, 20, 40, 30});
  }
  EXPECT_EQ(img.pixel(40, 35).argb, 0xFFFFFFFFu);
  EXPECT_NE(img.pixel(5, 5).argb, 0xFFFFFFFFu);
  // x = 20 is the region's left edge; the mask keeps only blue.
  EXPECT_EQ(img.pixel(20, 35).argb & 0xFF, 0xF7u);  // the outline
  toolkit::Image all = toolkit::Image::create(10, 10);
  {
    auto c = toolkit::Canvas::forImage(all);
    c->clear(toolkit::Color{0xFFFFFFFF});
    paintSnipShade(*c, {10, 10}, std::nullopt);
  }
  EXPECT_NE(all.pixel(5, 5).argb, 0xFFFFFFFFu);
}

}  // namespace
}  // namespace vellumor::editor
