// Axes, normalization, avar, item variation stores and GSUB feature variations.
#include <gtest/gtest.h>

#include "kolvane/font/opentype.h"
#include "kolvane/font/variations.h"
#include "font_builder.h"

namespace kolvane::font {
namespace {

using namespace testing;

std::shared_ptr<OpenTypeFont> weightFont(std::optional<Bytes> avarTable = std::nullopt) {
  Tables t = {{"fvar", fvar({{"wght", 100, 400, 900}, {"wdth", 50, 100, 100}})}};
  if (avarTable) t.emplace_back("avar", *avarTable);
  return OpenTypeFont::parse(sfnt(t));
}

TEST(Variations, NormalizesUserLocations) {
  auto font = weightFont();
  EXPECT_EQ(font->axes().size(), 2u);
  EXPECT_EQ(font->axes()[0].toString(), "FontAxis(wght, 100.0\u2026400.0\u2026900.0)");
  const FontVariationAxes& axes = *font->variationAxes();
  EXPECT_EQ(axes.normalize({{"wght", 250}}), (std::vector<double>{-0.5, 0}));
  EXPECT_EQ(axes.normalize({{"wght", 900}}), (std::vector<double>{1, 0}));
  EXPECT_EQ(axes.normalize({{"wght", 2000}}), (std::vector<double>{1, 0}));
  EXPECT_EQ(axes.normalize({{"wdth", 75}, {"zzzz", 3}}), (std::vector<double>{0, -0.5}));
  EXPECT_EQ(axes.normalize({{"wdth", 200}}), (std::vector<double>{0, 0}));  // max = default
}

TEST(Variations, InstancesAreCachedByNormalizedCoordinates) {
  auto font = weightFont();
  EXPECT_EQ(font->instance({{"wght", 400}}).get(), font.get());
  auto a = font->instance({{"wght", 900}});
  auto b = font->instance({{"wght", 1200}});
  EXPECT_NE(a.get(), font.get());
  EXPECT_EQ(a.get(), b.get());
  EXPECT_EQ(a->base(), font.get());
  EXPECT_EQ(a->normalizedCoordinates(), (std::vector<double>{1, 0}));
  EXPECT_EQ(a->variations(), (std::vector<std::pair<std::string, double>>{{"wght", 900}, {"wdth", 100}}));
  EXPECT_EQ(a->instance({{"wght", 250}})->base(), font.get());  // instances of instances come from the root
  // The handle keeps the root alive.
  std::weak_ptr<OpenTypeFont> weak = font;
  font.reset();
  EXPECT_FALSE(weak.expired());
  EXPECT_EQ(a->variations().size(), 2u);
  a.reset();
  b.reset();
  EXPECT_TRUE(weak.expired());
}

TEST(Variations, FontWithoutAxes) {
  auto font = OpenTypeFont::parse(sfnt({{"head", head()}}));
  EXPECT_TRUE(font->axes().empty());
  EXPECT_TRUE(font->variations().empty());
  EXPECT_EQ(font->instance({{"wght", 700}}).get(), font.get());
}

TEST(Variations, AvarSegmentMaps) {
  const Bytes map = avar({{{-1, -1}, {0, 0}, {0.5, 0.25}, {1, 1}}, {}});
  auto font = weightFont(map);
  const FontVariationAxes& axes = *font->variationAxes();
  EXPECT_EQ(axes.avarMap(0, 8192), 4096);
  EXPECT_EQ(axes.avarMap(0, 12288), 10240);
  EXPECT_EQ(axes.avarMap(0, -8192), -8192);
  EXPECT_EQ(axes.avarMap(1, 1234), 1234);  // an empty map passes values unchanged
  EXPECT_EQ(axes.normalize({{"wght", 650}}), (std::vector<double>{0.25, 0}));
  // An avar whose axis count differs from fvar's is ignored.
  auto ignored = weightFont(avar({{{-1, -1}, {0, 0}, {0.5, 0.25}, {1, 1}}}));
  EXPECT_EQ(ignored->variationAxes()->normalize({{"wght", 650}}), (std::vector<double>{0.5, 0}));
}

TEST(Variations, InvalidAxisRangeFailsOnlyWhenNamed) {
  auto font = OpenTypeFont::parse(sfnt({{"fvar", fvar({{"wght", 900, 400, 100}})}}));
  EXPECT_EQ(font->instance({{"wdth", 3}}).get(), font.get());
  EXPECT_THROW(font->instance({{"wght", 300}}), FontFormatException);
}

TEST(DeltaSetIndex, MapsEntries) {
  // Format 0, entry format 0x10: 2-byte entries, 1 inner bit.
  const std::vector<uint8_t> map = Bytes().u8(0).u8(0x10).u16(2).u16(1).u16(5);
  FontReader r(map);
  EXPECT_EQ(deltaSetIndex(r, 0, 1), 0x00020001u);
  EXPECT_EQ(deltaSetIndex(r, 0, 9), 0x00020001u);  // past the count: the last entry
  EXPECT_EQ(deltaSetIndex(r, 0, 0), 0x00000001u);
  const std::vector<uint8_t> empty = Bytes().u8(1).u8(0).u32(0);
  EXPECT_EQ(deltaSetIndex(FontReader(empty), 0, 0), 0xFFFFFFFFu);
}

// An item variation store with the given regions (one axis each: start, peak, end) and one data
// table whose rows hold the deltas.
Bytes store(const std::vector<std::array<double, 3>>& regions, bool longWords, int wordCount,
            const std::vector<std::vector<int32_t>>& rows, int axisCount = 1) {
  Bytes regionList;
  regionList.u16(axisCount).u16(static_cast<uint32_t>(regions.size()));
  for (const auto& r : regions)
    for (int a = 0; a < axisCount; ++a) regionList.f2dot14(r[0]).f2dot14(r[1]).f2dot14(r[2]);
  const uint32_t n = static_cast<uint32_t>(regions.size());
  Bytes data;
  data.u16(static_cast<uint32_t>(rows.size())).u16((longWords ? 0x8000 : 0) | wordCount).u16(n);
  for (uint32_t k = 0; k < n; ++k) data.u16(k);
  for (const auto& row : rows) {
    for (uint32_t k = 0; k < n; ++k) {
      const bool word = static_cast<int>(k) < wordCount;
      if (longWords) word ? data.i32(row[k]) : data.i16(row[k]);
      else word ? data.i16(row[k]) : data.u8(static_cast<uint8_t>(row[k]));
    }
  }
  Bytes b;
  b.u16(1).u32(12).u16(1).u32(12 + static_cast<uint32_t>(regionList.size()));
  return b.append(regionList).append(data);
}

TEST(ItemVariationStore, RegionScalarsAndDeltas) {
  const std::vector<uint8_t> bytes = store({{0, 1, 1}, {-1, 0.5, 1}, {-1, -1, 0}}, false, 1, {{100, 10, 20}, {-4, -2, 1}});
  FontReader r(bytes);
  ItemVariationStore at(r, 0, {0.5});
  // Region 0 scales by 0.5; region 1 is invalid (start < 0 < end) and counts fully; region 2 is 0.
  EXPECT_EQ(at.regionScalars(0), (std::vector<double>{0.5, 1, 0}));
  EXPECT_DOUBLE_EQ(at.delta(0x00000000), 100 * 0.5 + 10);
  EXPECT_DOUBLE_EQ(at.delta(0x00000001), -4 * 0.5 - 2);
  EXPECT_EQ(at.delta(0x00000002), 0);  // inner index past the items
  EXPECT_EQ(at.delta(0x00010000), 0);  // outer index past the data
  EXPECT_EQ(at.delta(0xFFFFFFFF), 0);
  EXPECT_EQ(at.regionCount(0), 3);
  EXPECT_EQ(at.regionCount(1), 0);
  ItemVariationStore zero(r, 0, {0.0});
  EXPECT_EQ(zero.regionScalars(0), (std::vector<double>{0, 0, 0}));  // coordinate 0, peak not 0
  ItemVariationStore none(r, 0, {});
  EXPECT_EQ(none.regionScalars(0), (std::vector<double>{0, 0, 0}));
  EXPECT_EQ(none.delta(0), 0);
}

TEST(ItemVariationStore, LongWords) {
  const std::vector<uint8_t> bytes = store({{0, 1, 1}, {0, 1, 1}}, true, 1, {{100000, -3}});
  ItemVariationStore s(FontReader(bytes), 0, {1.0});
  EXPECT_DOUBLE_EQ(s.delta(0), 100000 - 3);
}

// ---- GSUB feature variations ----

Bytes axisRange(int axis, double lo, double hi) { return Bytes().u16(1).u16(axis).f2dot14(lo).f2dot14(hi); }

// GSUB 1.1 whose feature variations hold one record: the condition set (one condition) and a
// substitution of feature 0 by the table at `alternate`.
Bytes gsubWithCondition(const std::optional<Bytes>& condition, uint32_t minor = 1) {
  Bytes fv;
  fv.u16(1).u16(0).u32(1);
  const uint32_t recordEnd = 16;
  Bytes set;
  if (condition) set.u16(1).u32(6).append(*condition);
  const uint32_t setOffset = condition ? recordEnd : 0;
  const uint32_t substOffset = recordEnd + static_cast<uint32_t>(set.size());
  fv.u32(setOffset).u32(substOffset).append(set);
  fv.u16(1).u16(0).u16(1).u16(0).u32(12).u16(0).u16(0);  // subst table: version, count 1, (0 -> +12)
  Bytes g;
  g.u16(1).u16(minor).u16(0).u16(0).u16(0).u32(14);
  return g.append(fv);
}

TEST(FeatureVariations, ConditionsPickTheSubstitution) {
  auto subs = [](const Bytes& table, std::vector<double> coords) {
    const std::vector<uint8_t>& b = table.bytes();
    return featureVariationSubstitutions(FontReader(b), int64_t{0}, coords, nullptr);
  };
  EXPECT_EQ(subs(gsubWithCondition(axisRange(0, 0.5, 1)), {0.75}).size(), 1u);
  EXPECT_TRUE(subs(gsubWithCondition(axisRange(0, 0.5, 1)), {0.25}).empty());
  EXPECT_TRUE(subs(gsubWithCondition(axisRange(0, 0.5, 1)), {}).empty());
  EXPECT_EQ(subs(gsubWithCondition(std::nullopt), {}).size(), 1u);   // condition set offset 0 holds
  EXPECT_TRUE(subs(gsubWithCondition(std::nullopt, 0), {}).empty());  // GSUB 1.0
  // "and" nested 16 levels deep still evaluates its range; at 17 levels the range does not hold.
  auto nested = [](int levels) {
    Bytes c;
    for (int i = 0; i < levels; ++i) c.u16(3).u8(1).u24(6);
    c.append(axisRange(0, -1, 1));
    return c;
  };
  EXPECT_EQ(subs(gsubWithCondition(nested(16)), {0.5}).size(), 1u);
  EXPECT_TRUE(subs(gsubWithCondition(nested(17)), {0.5}).empty());
  Bytes notRange;
  notRange.u16(5).u24(5).append(axisRange(0, 0.5, 1));
  EXPECT_EQ(subs(gsubWithCondition(notRange), {0.25}).size(), 1u);
  // Damage anywhere gives no substitutions.
  Bytes broken = gsubWithCondition(axisRange(0, 0.5, 1));
  EXPECT_TRUE(featureVariationSubstitutions(FontReader(std::span(broken.bytes().data(), 30)), int64_t{0}, {0.75},
                                            nullptr).empty());
}

}  // namespace
}  // namespace kolvane::font

namespace kolvane::font {
namespace {

TEST(Variations, InstancesShareTheBaseTablesTheyDoNotVary) {
  Bytes gsub;
  gsub.u16(1).u16(0).u16(0).u16(10).u16(12).u16(0).u16(0);  // GSUB 1.0 with empty lists
  auto root = OpenTypeFont::parse(sfnt({{"fvar", fvar({{"wght", 100, 400, 900}})}, {"GSUB", gsub},
                                        {"cmap", cmap({{3, 1, cmapFormat4({{'A', 'A', 4 - 'A', {}}})}})}}));
  auto bold = root->instance({{"wght", 700}});
  ASSERT_NE(root->gsub(), nullptr);
  EXPECT_EQ(bold->gsub(), root->gsub());
  EXPECT_EQ(bold->glyphForCodePoint('A'), 4);
  EXPECT_EQ(bold->variationAxes(), root->variationAxes());
  EXPECT_EQ(bold->gdefStore(), nullptr);  // no GDEF
}

}  // namespace
}  // namespace kolvane::font

namespace kolvane::font {
namespace {

TEST(Variations, OverlappingFvarRecordsAreRefused) {
  // Instance records of 2 bytes for 3 axes would overlap.
  Bytes f;
  f.u32(0x00010000).u16(16).u16(2).u16(3).u16(20).u16(60000).u16(2);
  for (int i = 0; i < 3; ++i) f.tag("wght").fixed(100).fixed(400).fixed(900).u16(0).u16(256);
  auto font = OpenTypeFont::parse(sfnt({{"fvar", f}}));
  EXPECT_THROW(font->axes(), FontFormatException);
}

}  // namespace
}  // namespace kolvane::font

namespace kolvane::font {
namespace {

TEST(Variations, MvarMovesTheXHeightOfAnInstance) {
  Bytes os2;
  os2.u16(4).zeros(84).i16(400).zeros(10);
  Bytes mvar;
  mvar.u16(1).u16(0).u16(0).u16(8).u16(1).u16(20);
  mvar.tag("xhgt").u16(0).u16(0);
  mvar.append(store({{0, 1, 1}}, false, 0, {{40}}));
  auto root = OpenTypeFont::parse(sfnt({{"fvar", fvar({{"wght", 100, 400, 900}})}, {"OS/2", os2}, {"MVAR", mvar}}));
  EXPECT_EQ(root->xHeight(), 400);
  EXPECT_EQ(root->instance({{"wght", 900}})->xHeight(), 440);
  EXPECT_EQ(root->instance({{"wght", 650}})->xHeight(), 420);
  EXPECT_EQ(root->instance({{"wght", 100}})->xHeight(), 400);  // the region does not cover -1
}

}  // namespace
}  // namespace kolvane::font

namespace kolvane::font {
namespace {

Bytes hvar(const Bytes& itemStore, const Bytes& advanceMap) {
  Bytes b;
  const uint32_t storeAt = 20;
  const uint32_t mapAt = advanceMap.size() ? storeAt + static_cast<uint32_t>(itemStore.size()) : 0;
  b.u16(1).u16(0).u32(storeAt).u32(mapAt).u32(0).u32(0).append(itemStore).append(advanceMap);
  return b;
}

TEST(Variations, HvarVariesAdvances) {
  const Bytes deltas = store({{0, 1, 1}}, true, 1, {{10}, {-600}});
  auto font = [&](const Bytes& map) {
    return OpenTypeFont::parse(sfnt({{"fvar", fvar({{"wght", 100, 400, 900}})}, {"HVAR", hvar(deltas, map)},
                                     {"maxp", maxp(2)}, {"hhea", hhea(2)}, {"hmtx", hmtx({{500, 0}, {500, 0}})}}));
  };
  auto direct = font(Bytes())->instance({{"wght", 900}});
  EXPECT_EQ(direct->advance(0), 510);
  EXPECT_EQ(direct->advance(1), 0);  // a negative sum is 0
  EXPECT_EQ(font(Bytes())->instance({{"wght", 650}})->advance(0), 505);
  // A mapping swaps the two: glyph 0 -> inner 1, glyph 1 -> inner 0 (1-byte entries, 1 inner bit).
  auto mapped = font(Bytes().u8(0).u8(0x00).u16(2).u8(1).u8(0))->instance({{"wght", 900}});
  EXPECT_EQ(mapped->advance(0), 0);
  EXPECT_EQ(mapped->advance(1), 510);
}

TEST(Variations, Avar2MovesNormalizedCoordinates) {
  // Version 2: no segment maps, no axis index map; the store moves axis 0 by -0.5 at its maximum.
  Bytes a;
  a.u16(2).u16(0).u16(0).u16(2).u16(0).u16(0);
  const uint32_t storeAt = static_cast<uint32_t>(a.size()) + 8;
  Bytes st;  // one region: axis 0 (0, 1, 1), axis 1 ignored (peak 0); items -8192 and 0
  st.u16(1).u32(12).u16(1).u32(12 + 16);
  st.u16(2).u16(1).f2dot14(0).f2dot14(1).f2dot14(1).f2dot14(0).f2dot14(0).f2dot14(0);
  st.u16(2).u16(0x8001).u16(1).u16(0).i32(-8192).i32(0);
  a.u32(0).u32(storeAt).append(st);
  auto font = OpenTypeFont::parse(sfnt({{"fvar", fvar({{"wght", 100, 400, 900}, {"wdth", 50, 100, 200}})}, {"avar", a}}));
  EXPECT_EQ(font->variationAxes()->normalize({{"wght", 900}}), (std::vector<double>{0.5, 0}));
  EXPECT_EQ(font->variationAxes()->normalize({{"wght", 900}, {"wdth", 200}}), (std::vector<double>{0.5, 1}));
  EXPECT_EQ(font->variationAxes()->normalize({{"wdth", 200}}), (std::vector<double>{0, 1}));
}

}  // namespace
}  // namespace kolvane::font
