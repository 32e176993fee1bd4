/*
 * Checks glyph paths by their bounds, text forms and cubic extrema. A table of command lists runs
 * through one parameterized test, which builds a path and compares its box with the expected one;
 * separate tests cover the stored bounds, the printed commands and the extrema helper. The cases
 * centre on control points that lie outside the curve, since a box around the control points would
 * be too large.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "kolvane/font/path.h"

namespace kolvane::font {
namespace {

struct BoundsCase {
  const char* name;
  std::vector<PathCommand> commands;
  GlyphBounds expected;
};

class Bounds : public ::testing::TestWithParam<BoundsCase> {};

TEST_P(Bounds, AreTheTightBoxOfTheDrawnCurve) {
  const GlyphPath path(GetParam().commands);
  const GlyphBounds& b = path.bounds();
  EXPECT_NEAR(b.xMin, GetParam().expected.xMin, 1e-9);
  EXPECT_NEAR(b.yMin, GetParam().expected.yMin, 1e-9);
  EXPECT_NEAR(b.xMax, GetParam().expected.xMax, 1e-9);
  EXPECT_NEAR(b.yMax, GetParam().expected.yMax, 1e-9);
}

// Worked values: the quad reaches y = 2 * 0.25 * 10 = 5 at t = 0.5. In the S shape x = 30t(1 -
// t)(1 - 2t), with extrema where t(1 - t) = 1/6, so x = ±5/√3. A leading LineTo does not pull the
// origin into the box. A NaN x is skipped, but the y of the same point still counts.
INSTANTIATE_TEST_SUITE_P(
    Cases, Bounds,
    ::testing::Values(
        BoundsCase{"Empty", {}, {0, 0, 0, 0}},
        BoundsCase{"CloseOnly", {ClosePath{}}, {0, 0, 0, 0}},
        BoundsCase{"QuadControlOutside", {MoveTo{0, 0}, QuadTo{5, 10, 10, 0}}, {0, 0, 10, 5}},
        BoundsCase{"CubicArch", {MoveTo{0, 0}, CubicTo{0, 10, 10, 10, 10, 0}}, {0, 0, 10, 7.5}},
        BoundsCase{"CubicStraightOnOneAxis", {MoveTo{0, 3}, CubicTo{2, 3, 5, 3, 9, 3}}, {0, 3, 9, 3}},
        BoundsCase{"CubicSShape", {MoveTo{0, 0}, CubicTo{10, 10, -10, 10, 0, 0}}, {-2.8867513459481291, 0, 2.8867513459481291, 7.5}},
        BoundsCase{"LineFromImplicitOrigin", {LineTo{5, 6}, LineTo{7, 8}}, {5, 6, 7, 8}},
        BoundsCase{"ControlsInsideAddNothing", {MoveTo{0, 0}, QuadTo{5, 0, 10, 0}, LineTo{10, 2}}, {0, 0, 10, 2}},
        BoundsCase{"NaNNeverWins", {MoveTo{1, 1}, LineTo{std::nan(""), 4}, LineTo{3, 2}}, {1, 1, 3, 4}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GlyphPath, BoundsAreComputedOnceAndShared) {
  GlyphPath p({MoveTo{1, 2}, LineTo{3, 4}});
  const GlyphBounds* first = &p.bounds();
  EXPECT_EQ(first, &p.bounds());
  GlyphPath copy = p;
  EXPECT_TRUE(copy.sameCommands(p));
  EXPECT_TRUE(GlyphPath().empty());
}

TEST(GlyphPath, TextForms) {
  // Whole numbers print with ".0", and other values in their short decimal form.
  EXPECT_EQ(toString(MoveTo{12, -3.5}), "M12.0,-3.5");
  EXPECT_EQ(toString(LineTo{0.1, 2}), "L0.1,2.0");
  EXPECT_EQ(toString(QuadTo{1, 2, 3, 4}), "Q1.0,2.0 3.0,4.0");
  EXPECT_EQ(toString(CubicTo{1, 2, 3, 4, 5, 6.25}), "C1.0,2.0 3.0,4.0 5.0,6.25");
  EXPECT_EQ(toString(ClosePath{}), "Z");
  EXPECT_EQ((GlyphBounds{0, -1.5, 2, 3}).toString(), "GlyphBounds(0.0, -1.5, 2.0, 3.0)");
}

TEST(GlyphPath, CubicExtremaKeepOnlyInteriorParameters) {
  EXPECT_EQ(detail::cubicExtrema(0, 10, 10, 0), std::vector<double>{0.5});
  EXPECT_TRUE(detail::cubicExtrema(0, 1, 2, 3).empty());    // monotone, a = b = 0 there
  EXPECT_TRUE(detail::cubicExtrema(0, 0, 10, 10).empty());  // extrema at t = 0 and t = 1
  // The derivative is 60t² - 60t + 10, with roots near 0.211 and 0.789, both inside the curve.
  EXPECT_EQ(detail::cubicExtrema(0, 10, -10, 0).size(), 2u);
}

}  // namespace
}  // namespace kolvane::font
