// TrueType outlines and glyph variations.
#include <gtest/gtest.h>

#include "detail/glyf.h"
#include "kolvane/font/opentype.h"
#include "font_builder.h"

namespace kolvane::font {
namespace {

using namespace testing;
using Points = std::vector<std::tuple<int, int, bool>>;

std::string text(const GlyphPath& p) {
  std::string s;
  for (const PathCommand& c : p.commands()) {
    if (!s.empty()) s += ' ';
    s += toString(c);
  }
  return s;
}

std::shared_ptr<OpenTypeFont> glyfFont(const std::vector<Bytes>& glyphs, Tables extra = {}) {
  auto [glyf, loca] = glyfLoca(glyphs);
  std::vector<std::pair<int, int>> metrics(glyphs.size(), {500, 0});
  Tables t = {{"head", head()},
              {"maxp", maxp(static_cast<int>(glyphs.size()))},
              {"hhea", hhea(static_cast<int>(glyphs.size()))},
              {"hmtx", hmtx(metrics)},
              {"glyf", glyf},
              {"loca", loca}};
  t.insert(t.end(), extra.begin(), extra.end());
  return OpenTypeFont::parse(sfnt(t));
}

struct ContourCase {
  const char* name;
  Points points;
  std::string path;
};

class Contours : public ::testing::TestWithParam<ContourCase> {};

TEST_P(Contours, BecomeLinesAndQuadratics) {
  auto font = glyfFont({simpleGlyph({GetParam().points})});
  EXPECT_EQ(text(font->outline(0)), GetParam().path);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Contours,
    ::testing::Values(
        ContourCase{"OffOnOffOn", {{0, 0, false}, {10, 0, true}, {10, 10, false}, {0, 10, true}},
                    "M10.0,0.0 Q10.0,10.0 0.0,10.0 Q0.0,0.0 10.0,0.0 Z"},
        ContourCase{"AllOff", {{0, 0, false}, {10, 0, false}, {10, 10, false}, {0, 10, false}},
                    "M5.0,0.0 Q10.0,0.0 10.0,5.0 Q10.0,10.0 5.0,10.0 Q0.0,10.0 0.0,5.0 Q0.0,0.0 5.0,0.0 Z"},
        ContourCase{"SingleOff", {{4, 6, false}}, "M4.0,6.0 Q4.0,6.0 4.0,6.0 Z"},
        ContourCase{"Square", {{0, 0, true}, {10, 0, true}, {10, 10, true}, {0, 10, true}},
                    "M0.0,0.0 L10.0,0.0 L10.0,10.0 L0.0,10.0 L0.0,0.0 Z"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Glyf, Composites) {
  const Bytes square = simpleGlyph({{{0, 0, true}, {10, 0, true}, {0, 10, true}}});
  auto font = glyfFont({square,
                        compositeGlyph({{0, 100, 0, true, 0.5}}),
                        compositeGlyph({{0, 3, 4, false}}),  // point-number arguments: no offset
                        compositeGlyph({{3, 0, 0}, {0, 1, 1}}),  // includes itself first
                        Bytes()});
  EXPECT_EQ(text(font->outline(1)), "M100.0,0.0 L105.0,0.0 L100.0,5.0 L100.0,0.0 Z");
  EXPECT_EQ(text(font->outline(2)), text(font->outline(0)));
  EXPECT_EQ(text(font->outline(3)), "M1.0,1.0 L11.0,1.0 L1.0,11.0 L1.0,1.0 Z");
  EXPECT_TRUE(font->outline(4).empty());
}

TEST(Glyf, NestingStopsAtNineLevels) {
  // Glyph k (k < 12) is a composite of glyph k + 1 moved by (1, 0); glyph 12 is a point.
  std::vector<Bytes> glyphs;
  for (int k = 0; k < 12; ++k) glyphs.push_back(compositeGlyph({{k + 1, 1, 0}}));
  glyphs.push_back(simpleGlyph({{{0, 0, true}}}));
  auto font = glyfFont(glyphs);
  EXPECT_TRUE(font->outline(0).empty());  // the point lies 12 levels down
  EXPECT_EQ(text(font->outline(4)), "M8.0,0.0 L8.0,0.0 Z");  // 8 levels down: drawn
  EXPECT_TRUE(font->outline(3).empty());  // 9 levels down: not drawn
}

TEST(Glyf, FlagRepeatPastThePointCountKeepsTheCoordinates) {
  Bytes g;
  g.i16(1).i16(0).i16(0).i16(10).i16(10).u16(1).u16(0);  // one contour, points 0..1
  g.u8(0x01 | 0x08).u8(3);  // on-curve, repeated 3 more times (2 extra flags)
  g.i16(10).i16(0).i16(0).i16(10);  // x: 10, +0 ; y: 0, +10
  auto font = glyfFont({g});
  EXPECT_EQ(text(font->outline(0)), "M10.0,0.0 L10.0,10.0 L10.0,0.0 Z");
}

// ---- gvar ----

// gvar for one axis and `count` glyphs; glyph 0 carries the given serialized variation data.
Bytes gvar(int count, const Bytes& glyph0) {
  Bytes b;
  const uint32_t offsetsSize = 2 * (count + 1);
  const uint32_t dataAt = 20 + offsetsSize + (offsetsSize % 4);
  b.u16(1).u16(0).u16(1).u16(0).u32(dataAt).u16(count).u16(0).u32(dataAt);
  const uint32_t len = static_cast<uint32_t>(glyph0.size() + (glyph0.size() & 1));
  b.u16(0);
  for (int i = 1; i <= count; ++i) b.u16(len / 2);
  while (b.size() < dataAt) b.u8(0);
  b.append(glyph0);
  if (glyph0.size() & 1) b.u8(0);
  return b;
}

std::vector<uint8_t> bytesOf(const Bytes& b) { return b.bytes(); }

TEST(GlyphVariations, TupleScalars) {
  // Header only: one axis; tuples are read from the buffer at the given offsets.
  const std::vector<uint8_t> b = Bytes().u16(1).u16(0).u16(1).u16(0).u32(0).u16(0).u16(0).u32(0)
                                     .f2dot14(1.0).f2dot14(-0.5).f2dot14(0.5).f2dot14(1.0);
  FontReader r(b);
  auto scalarAt = [&](double coord, bool intermediate) {
    detail::GlyphVariations v(r, 0, {coord});
    return intermediate ? v.scalar(24, int64_t{22}, int64_t{26}) : v.scalar(20, std::nullopt, std::nullopt);
  };
  EXPECT_EQ(scalarAt(0.5, false), 0.5);
  EXPECT_EQ(scalarAt(1.0, false), 1);
  EXPECT_EQ(scalarAt(-0.5, false), 0);
  // Intermediate start -0.5, peak 0.5, end 1.0 crosses zero: ignored except at 0.
  EXPECT_EQ(scalarAt(0.9, true), 1);
  EXPECT_EQ(scalarAt(-0.3, true), 1);
  EXPECT_EQ(scalarAt(0, true), 0);
}

TEST(GlyphVariations, InfersUntouchedPoints) {
  std::vector<double> d = {0, 10, 0, 30, 0};
  const std::vector<double> x = {0, 100, 50, 200, 150};
  detail::GlyphVariations::infer(d, x, {false, true, false, true, false}, {4});
  EXPECT_EQ(d, (std::vector<double>{10, 10, 10, 30, 20}));
  std::vector<double> one = {0, 0, 7, 0, 5};
  detail::GlyphVariations::infer(one, x, {false, false, true, false, true}, {3, 4});
  EXPECT_EQ(one, (std::vector<double>{7, 7, 7, 7, 5}));
}

TEST(GlyphVariations, PackedPointsAndDeltas) {
  const std::vector<uint8_t> b = bytesOf(Bytes().zeros(20).u8(3).u8(0x02).u8(1).u8(2).u8(3)  // points 1, 3, 6
                                             .u8(0xC0).i32(70000).u8(0x81).u8(0x40).i16(-300).u8(0x00).u8(0xFF));
  detail::GlyphVariations v(FontReader(b), 0, {1});
  auto [points, after] = v.points(20);
  ASSERT_TRUE(points);
  EXPECT_EQ(*points, (std::vector<int>{1, 3, 6}));
  auto [deltas, end] = v.deltas(after, 5);
  EXPECT_EQ(deltas, (std::vector<int32_t>{70000, 0, 0, -300, -1}));
  EXPECT_EQ(end, static_cast<int64_t>(b.size()));
}

TEST(GlyphVariations, MovesPointsOfAnInstance) {
  // A triangle at (0,0) (100,0) (0,100); one tuple peaking at wght = 1 with private points [1]:
  // point 1 moves by (40, 0), the others follow it (one touched point moves the whole contour);
  // the advance phantom moves by 20.
  Bytes data;
  data.u16(1).u16(4 + 4 + 2);  // one tuple; serialized data after the header and peak
  Bytes serialized;
  serialized.u8(2).u8(0x01).u8(1).u8(3);                  // private points 1 and 4 (pp2)
  serialized.u8(0x01).u8(40).u8(20).u8(0x01).u8(0).u8(0);  // x deltas 40, 20; y deltas 0, 0
  data.u16(static_cast<uint32_t>(serialized.size())).u16(0x8000 | 0x2000).f2dot14(1.0);
  data.append(serialized);
  auto root = glyfFont({simpleGlyph({{{0, 0, true}, {100, 0, true}, {0, 100, true}}})},
                       {{"gvar", gvar(1, data)}, {"fvar", fvar({{"wght", 100, 400, 900}})}});
  EXPECT_EQ(text(root->outline(0)), "M0.0,0.0 L100.0,0.0 L0.0,100.0 L0.0,0.0 Z");
  auto half = root->instance({{"wght", 650}});
  EXPECT_EQ(text(half->outline(0)), "M20.0,0.0 L120.0,0.0 L20.0,100.0 L20.0,0.0 Z");
  EXPECT_EQ(half->advance(0), 510);
  EXPECT_EQ(root->advance(0), 500);
  EXPECT_EQ(text(root->instance({{"wght", 300}})->outline(0)), text(root->outline(0)));
}

}  // namespace
}  // namespace kolvane::font

namespace kolvane::font {
namespace {

TEST(Glyf, AnOutlineDecodesABoundedNumberOfPoints) {
  // A 20,000-point glyph used 100 times would be two million points: drawing stops once an
  // outline has decoded 262,144 of them, and the glyphs after that add nothing.
  Points many;
  for (int i = 0; i < 20000; ++i) many.emplace_back(i % 100, i / 100, true);
  std::vector<ComponentRef> uses(100, ComponentRef{0, 0, 0});
  auto font = glyfFont({simpleGlyph({many}), compositeGlyph(uses)});
  EXPECT_EQ(font->outline(0).commands().size(), 20002u);
  const size_t n = font->outline(1).commands().size();
  EXPECT_EQ(n, 13u * 20002u);
}

}  // namespace
}  // namespace kolvane::font
