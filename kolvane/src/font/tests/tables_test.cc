// Character map, metrics, names, OS/2 and GSUB on small built fonts.
#include <gtest/gtest.h>

#include "kolvane/font/gsub.h"
#include "kolvane/font/opentype.h"
#include "font_builder.h"

namespace kolvane::font {
namespace {

using namespace testing;

// Checks how a parsed font answers character, metric, name, x-height and substitution queries,
// using fonts assembled in memory. The tests build raw table bytes, wrap them through fontWith and
// ask the resulting font. A font carries just the tables its test supplies, so absent tables are
// exercised too. The GSUB helpers nest: coverage goes into a subtable, subtables into a lookup,
// and lookups and features into the table.
std::shared_ptr<OpenTypeFont> fontWith(Tables tables) { return OpenTypeFont::parse(sfnt(tables)); }

// ---- cmap record choice ----

struct CmapChoice {
  const char* name;
  // Each record is platform ID, encoding ID and subtable bytes, in the order they appear in the
  // cmap.
  std::vector<std::tuple<int, int, Bytes>> records;
  int glyphOfA;  // 0: nothing mapped
};

// The format 4 delta is added to the code point, so glyph - 0x41 makes 0x41 land on the wanted
// glyph: f4(3) stores -0x3E, and 0x41 - 0x3E = 3.
Bytes f4(int glyph) { return cmapFormat4({{0x41, 0x41, glyph - 0x41, {}}}); }
Bytes f12(int glyph) { return cmapFormat12({{0x41, 0x41, static_cast<uint32_t>(glyph)}}); }

class CmapRecordChoice : public ::testing::TestWithParam<CmapChoice> {};

// Rival records map the same character to different glyphs, so the glyph returned reveals which
// record was chosen.
TEST_P(CmapRecordChoice, PicksTheBestRankedUsableRecord) {
  auto font = fontWith({{"cmap", cmap(GetParam().records)}});
  EXPECT_EQ(font->glyphForCodePoint(0x41), GetParam().glyphOfA);
}

// Together the cases fix a ranking: 3/10 with format 12 beats 0/4 with format 12, which beats 3/1
// with format 4. In the first and third cases the winner comes last, so position decides only
// between equal ranks. The last three cases offer a single record each, so 0 shows that it was
// rejected rather than outranked.
INSTANTIATE_TEST_SUITE_P(
    Cases, CmapRecordChoice,
    ::testing::Values(
        CmapChoice{"EmbeddedFontLayout", {{0, 3, f4(1)}, {0, 4, f12(2)}, {1, 0, cmapFormat6()}, {3, 1, f4(3)}, {3, 10, f12(4)}}, 4},
        CmapChoice{"EqualRanksFirstWins", {{0, 3, f4(1)}, {0, 4, f4(2)}}, 1},
        CmapChoice{"UnicodeFormat12BeatsWindowsBmp", {{3, 1, f4(1)}, {0, 4, f12(2)}}, 2},
        CmapChoice{"SymbolEncodingIsUnused", {{3, 0, f4(1)}}, 0},
        CmapChoice{"Format6IsUnused", {{0, 3, cmapFormat6()}}, 0},
        CmapChoice{"MacRecordIsUnused", {{1, 0, f4(5)}}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Cmap, Format4Segments) {
  // Segments are start, end, delta and an optional glyph array. With an array, the delta is added
  // to the array entry instead of the code point: '0' gives 7 + 5 = 12 and '2' gives 9 + 5 = 14.
  auto font = fontWith({{"cmap", cmap({{3, 1, cmapFormat4({{0x41, 0x43, 3, {}}, {0x61, 0x63, -0x61, {}},
                                                           {0x30, 0x32, 5, {7, 0, 9}}})}})}});
  EXPECT_EQ(font->glyphForCodePoint('A'), 0x44);
  EXPECT_EQ(font->glyphForCodePoint('C'), 0x46);
  // idDelta -0x61 maps 'a' to glyph 0, which is not entered.
  EXPECT_EQ(font->glyphForCodePoint('a'), 0);
  EXPECT_EQ(font->glyphForCodePoint('b'), 1);
  // idRangeOffset: a zero entry stays unmapped despite the delta.
  EXPECT_EQ(font->glyphForCodePoint('0'), 12);
  EXPECT_EQ(font->glyphForCodePoint('1'), 0);
  EXPECT_EQ(font->glyphForCodePoint('2'), 14);
  // 0xFFFF closes the segment list in format 4, so it must not come out as a mapped character.
  EXPECT_EQ(font->glyphForCodePoint(0xFFFF), 0);
  // The list follows segment order, not numeric order, so the digits come after the letters. 'a'
  // and '1' are left out because they resolve to glyph 0.
  const std::vector<uint32_t> expected = {'A', 'B', 'C', 'b', 'c', '0', '2'};
  EXPECT_EQ(font->codePoints(), expected);
}

TEST(Cmap, Format12GroupsAndHostileSpans) {
  auto font = fontWith({{"cmap", cmap({{3, 10, cmapFormat12({{0x1D400, 0x1D402, 500},
                                                              {0x20, 0x20, 0},
                                                              {0x50, 0x40, 9},                  // end < start
                                                              {0x10FFF0, 0xFFFFFFFF, 1000}})}})}});  // clamped
  EXPECT_EQ(font->glyphForCodePoint(0x1D400), 500);
  EXPECT_EQ(font->glyphForCodePoint(0x1D402), 502);
  // The lookup result is the same as for an unmapped character; only the code point list below
  // tells the two apart.
  EXPECT_EQ(font->glyphForCodePoint(0x20), 0);
  EXPECT_EQ(font->glyphForCodePoint(0x45), 0);
  // The last group is cut at the end of Unicode, leaving 0x10FFF0 to 0x10FFFF, or 16 code points,
  // so the final one maps to 1000 + 15.
  EXPECT_EQ(font->glyphForCodePoint(0x10FFFF), 1015);
  EXPECT_EQ(font->glyphForCodePoint(0x110000), 0);
  const auto cps = font->codePoints();
  // The reversed group adds nothing to the count. This has to be an ASSERT, since the next check
  // indexes into the vector.
  ASSERT_EQ(cps.size(), 3u + 1u + 16u);
  EXPECT_EQ(cps[3], 0x20u);  // a group starting at glyph 0 counts among the code points
}

// An absent cmap and one without usable records behave differently: the first throws at lookup,
// after parsing has succeeded, while the second just maps nothing.
TEST(Cmap, MissingOrUnusableTable) {
  auto none = fontWith({{"head", head()}});
  EXPECT_THROW(none->glyphForCodePoint('A'), FontFormatException);
  auto empty = fontWith({{"cmap", cmap({})}});
  EXPECT_EQ(empty->glyphForCodePoint('A'), 0);
  EXPECT_TRUE(empty->codePoints().empty());
}

// ---- metrics ----

TEST(Metrics, AdvancesAndSideBearings) {
  auto font = fontWith({{"head", head(2048)},
                        {"maxp", maxp(5)},
                        {"hhea", hhea(3)},
                        {"hmtx", hmtx({{500, 10}, {600, 20}, {700, 30}}, {-5, 6})}});
  EXPECT_EQ(font->unitsPerEm(), 2048);
  EXPECT_EQ(font->glyphCount(), 5);
  EXPECT_EQ(font->advance(1), 600);
  EXPECT_EQ(font->advance(4), 700);  // past the long metrics: the last advance repeats
  EXPECT_EQ(font->advance(5), 0);    // == glyphCount
  EXPECT_EQ(font->advance(-1), 0);
  EXPECT_EQ(font->leftSideBearing(2), 30);
  // Three glyphs have full advance and bearing pairs; later ones have a bearing only, indexed from
  // the end of the pairs. Glyph 3 therefore reads trailing entry 3 - 3 = 0.
  EXPECT_EQ(font->leftSideBearing(3), -5);
  EXPECT_EQ(font->leftSideBearing(4), 6);
}

TEST(Names, PlatformRules) {
  // Records are platform, language, name ID and text. The Windows 0x409 record wins over the Mac
  // one before it and over the other Windows language after it.
  auto both = fontWith({{"name", name({{1, 0, 1, "MacName"}, {3, 0x409, 1, "WinName"}, {3, 0x407, 1, "Other"}})}});
  EXPECT_EQ(both->familyName(), "WinName");
  auto mac = fontWith({{"name", name({{1, 0, 1, "Old"}, {1, 0, 2, "Style"}, {1, 0, 1, "Mac\xE9"}})}});
  EXPECT_EQ(mac->familyName(), "Mac\u00E9");  // the byte as its character; the later record wins
  EXPECT_EQ(mac->name(2), "Style");
  EXPECT_EQ(mac->name(7), std::nullopt);
  EXPECT_EQ(fontWith({{"head", head()}})->familyName(), std::nullopt);
}

Bytes os2(int version, int sxHeight) {
  Bytes b;
  // The padding puts sxHeight at byte offset 86: 2 for the version plus 84 zeros.
  b.u16(version).zeros(84).i16(sxHeight).zeros(10);
  return b;
}

TEST(XHeight, FromOs2OrTheInkOfX) {
  auto v4 = fontWith({{"OS/2", os2(4, 431)}});
  EXPECT_EQ(v4->xHeight(), 431);
  // Version 1 (or a zero sxHeight) measures the glyph of "x": top at 455.6 rounds to 456.
  auto [glyf, loca] = glyfLoca({Bytes(), simpleGlyph({{{0, 0, true}, {100, 0, true}, {50, 456, true}}})});
  // The first table holds a nonzero height that must be ignored because of its version; the second
  // has a suitable version but no height. Both must reach the outline through cmap, where 'x' + (1
  // - 'x') gives glyph 1.
  for (auto table : {os2(1, 431), os2(4, 0)}) {
    auto font = fontWith({{"OS/2", table},
                          {"cmap", cmap({{3, 1, cmapFormat4({{'x', 'x', 1 - 'x', {}}})}})},
                          {"head", head()},
                          {"maxp", maxp(2)},
                          {"glyf", glyf},
                          {"loca", loca}});
    EXPECT_EQ(font->xHeight(), 456);
  }
  // With no usable height and no glyph for 'x', the answer is 0. The empty cmap matters, because a
  // code point lookup throws when the table is missing.
  EXPECT_EQ(fontWith({{"OS/2", os2(1, 431)}, {"cmap", cmap({})}})->xHeight(), 0);
}

// ---- GSUB ----

Bytes coverage1(const std::vector<int>& glyphs) {
  Bytes b;
  // A glyph's position in this list is its coverage index, which selects the matching set in
  // alternateSubst, so both must keep the same order.
  b.u16(1).u16(static_cast<uint32_t>(glyphs.size()));
  for (int g : glyphs) b.u16(g);
  return b;
}

Bytes alternateSubst(const std::vector<std::pair<int, std::vector<int>>>& entries) {
  std::vector<int> glyphs;
  for (const auto& e : entries) glyphs.push_back(e.first);
  const Bytes cov = coverage1(glyphs);
  Bytes sets;
  std::vector<uint32_t> offsets;
  const uint32_t head = 6 + 2 * static_cast<uint32_t>(entries.size());
  for (const auto& [g, alts] : entries) {
    // The offset is taken before the set is appended, so it marks the set's start. For {10: 11,
    // 12} and {20: 21}, head is 10, the sets start at 10 and 16, and the coverage follows at 20.
    offsets.push_back(head + static_cast<uint32_t>(sets.size()));
    sets.u16(static_cast<uint32_t>(alts.size()));
    for (int a : alts) sets.u16(a);
  }
  Bytes b;
  b.u16(1).u16(head + static_cast<uint32_t>(sets.size())).u16(static_cast<uint32_t>(entries.size()));
  for (uint32_t o : offsets) b.u16(o);
  return b.append(sets).append(cov);
}

Bytes singleSubstDelta(const std::vector<int>& glyphs, int delta) {
  Bytes b;
  // Coverage starts at 6, right after these three 16-bit fields.
  b.u16(1).u16(6).i16(delta);
  return b.append(coverage1(glyphs));
}

struct Lookup {
  int type;
  std::vector<Bytes> subtables;
};

// features: (tag, lookup indexes); a lookup offset can be made to point outside the font.
Bytes gsub(const std::vector<std::pair<std::string, std::vector<int>>>& features, const std::vector<Lookup>& lookups,
           int brokenLookup = -1) {
  Bytes featureList;
  featureList.u16(static_cast<uint32_t>(features.size()));
  Bytes featureTables;
  // Feature offsets count from the start of the feature list: 2 bytes of count, then 6 per record
  // for a tag and an offset.
  const uint32_t flHead = 2 + 6 * static_cast<uint32_t>(features.size());
  for (const auto& [tag, indexes] : features) {
    featureList.tag(tag).u16(flHead + static_cast<uint32_t>(featureTables.size()));
    featureTables.u16(0).u16(static_cast<uint32_t>(indexes.size()));
    for (int i : indexes) featureTables.u16(i);
  }
  featureList.append(featureTables);
  Bytes lookupList;
  lookupList.u16(static_cast<uint32_t>(lookups.size()));
  Bytes lookupTables;
  const uint32_t llHead = 2 + 2 * static_cast<uint32_t>(lookups.size());
  for (size_t i = 0; i < lookups.size(); ++i) {
    const uint32_t at = llHead + static_cast<uint32_t>(lookupTables.size());
    // The broken lookup's bytes are still written below, so the other lookups keep correct offsets
    // and only this one points past the data.
    lookupList.u16(static_cast<int>(i) == brokenLookup ? 0xFFF0 : at);
    Bytes lt;
    lt.u16(lookups[i].type).u16(0).u16(static_cast<uint32_t>(lookups[i].subtables.size()));
    // Subtable offsets are relative to their own lookup. All of them must precede the first
    // subtable body, hence the two loops.
    uint32_t subOffset = 6 + 2 * static_cast<uint32_t>(lookups[i].subtables.size());
    for (const Bytes& s : lookups[i].subtables) {
      lt.u16(subOffset);
      subOffset += static_cast<uint32_t>(s.size());
    }
    for (const Bytes& s : lookups[i].subtables) lt.append(s);
    lookupTables.append(lt);
  }
  lookupList.append(lookupTables);
  Bytes b;
  // The script list offset is 0, so features must be found by tag alone. The feature list follows
  // the 10-byte header.
  b.u16(1).u16(0).u16(0).u16(10).u16(10 + static_cast<uint32_t>(featureList.size()));
  return b.append(featureList).append(lookupList);
}

TEST(Gsub, AlternatesOfAFeature) {
  auto font = fontWith({{"GSUB", gsub({{"ssty", {0, 1}}, {"ss01", {2}}, {"ssty", {1, 2}}},
                                      {{3, {alternateSubst({{10, {11, 12}}, {20, {21}}})}},
                                       {3, {alternateSubst({{10, {99}}, {30, {31, 32, 33, 34}}})}},
                                       {1, {singleSubstDelta({0, 40}, -1)}}})}});
  const GsubTable* g = font->gsub();
  ASSERT_NE(g, nullptr);
  const auto& ssty = g->feature("ssty");
  EXPECT_EQ(ssty.at(10), (std::vector<int>{11, 12}));  // the first lookup covering a glyph wins
  EXPECT_EQ(ssty.at(30), (std::vector<int>{31, 32, 33, 34}));
  EXPECT_EQ(ssty.at(0), std::vector<int>{65535});  // delta -1 wraps
  EXPECT_EQ(ssty.at(40), std::vector<int>{39});
  // Both "ssty" records are merged: 10 and 20 come from lookup 0, 30 from lookup 1, and 0 and 40
  // from lookup 2, which only the second record names.
  EXPECT_EQ(ssty.size(), 5u);
  // A repeated query must return the same map object, so references held by callers stay usable.
  EXPECT_EQ(&g->feature("ssty"), &ssty);
  EXPECT_TRUE(g->feature("zzzz").empty());
  EXPECT_EQ(fontWith({{"head", head()}})->gsub(), nullptr);
}

TEST(Gsub, DamageLeavesThePartialMap) {
  auto font = fontWith({{"GSUB", gsub({{"ssty", {0, 1}}},
                                      {{3, {alternateSubst({{10, {11}}})}}, {3, {alternateSubst({{20, {21}}})}}}, 1)}});
  const auto& ssty = font->gsub()->feature("ssty");
  // The bad offset of lookup 1 neither throws nor discards what lookup 0 gave; only glyph 20 is
  // lost.
  EXPECT_EQ(ssty.size(), 1u);
  EXPECT_EQ(ssty.at(10), std::vector<int>{11});
  // The partial result is kept like a complete one, not rebuilt on the next query.
  EXPECT_EQ(&font->gsub()->feature("ssty"), &ssty);
}

TEST(Gsub, UnknownCoverageFormatIsReadAsRanges) {
  Bytes sub;
  sub.u16(1).u16(6).i16(100);
  // After the format come one range, its first and last glyph, and its starting coverage index.
  // The delta of 100 then turns 5 into 105.
  sub.u16(3).u16(1).u16(5).u16(7).u16(0);  // "format 3": ranges 5..7
  auto font = fontWith({{"GSUB", gsub({{"test", {0}}}, {{1, {sub}}})}});
  const auto& m = font->gsub()->feature("test");
  EXPECT_EQ(m.at(5), std::vector<int>{105});
  EXPECT_EQ(m.at(7), std::vector<int>{107});
}

}  // namespace
}  // namespace kolvane::font
