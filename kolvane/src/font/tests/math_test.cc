// The MATH table and MathFont on small built fonts.
#include <gtest/gtest.h>

#include "kolvane/font/math_font.h"
#include "kolvane/font/variations.h"
#include "kolvane/font/math_table.h"
#include "font_builder.h"

namespace kolvane::font {
namespace {

using namespace testing;

// Coverage format 1: a glyph's position in the list is its coverage index, so the order must match
// the order of the records it serves. The result takes 4 + 2n bytes, and mathTable() counts on 6
// bytes for a single glyph.
Bytes coverage1(const std::vector<int>& glyphs) {
  Bytes b;
  b.u16(1).u16(static_cast<uint32_t>(glyphs.size()));
  for (int g : glyphs) b.u16(g);
  return b;
}

// Constants: the i-th of the 56 holds 100 + i, the percentages 70, 50 and 60.
Bytes constants() {
  Bytes b;
  // The first four values and the last one are bare 16-bit numbers; the 51 between them are value
  // records with a device offset, here 0. That makes 8 + 51 * 4 + 2 = 214 bytes.
  b.i16(70).i16(50).u16(1300).u16(1500);
  for (int i = 0; i < 51; ++i) b.i16(104 + i).u16(0);
  b.i16(60);
  return b;
}

// Switches for the subtable offsets in the MATH header. A cleared flag writes offset 0, which
// marks the subtable absent, while its bytes stay in the table.
struct MathParts {
  bool glyphInfo = true;
  bool variants = true;
};

// Glyph info: italics for glyphs 5, 6 (count 1: glyph 6 has none), top accent for 5, kerns for 5
// (top right [100, 200] / [5, 10, 15], bottom right absent, bottom left [] / [7]).
// Variants: vertical construction of 5 (two variants and a three-part assembly), horizontal of 6
// (one variant, no assembly); min connector overlap 20.
Bytes mathTable(const MathParts& contents = {}) {
  // MathItalicsCorrectionInfo at its own offset.
  Bytes italics;
  // The coverage offset 8 skips the offset, the count and one 4-byte value record. The coverage
  // lists two glyphs against a count of 1, so glyph 6 gets index 1, one past the last record.
  italics.u16(8).u16(1).i16(-40).u16(0).append(coverage1({5, 6}));
  Bytes accents;
  accents.u16(8).u16(1).i16(250).u16(0).append(coverage1({5}));
  // MathKernInfo: coverage, count, one record of four offsets, then the kern tables.
  Bytes kerns;
  // A 2-byte coverage offset and a 2-byte count, then four 2-byte corner offsets, so the first
  // kern table starts at 12.
  const uint32_t recordEnd = 4 + 8;
  Bytes topRight;
  // Two heights need three kerns, one for each interval below, between and above them. Each value
  // carries an empty device offset, which gives 2 + 5 * 4 = 22 bytes and puts the bottom left
  // table at 12 + 22 = 34.
  topRight.u16(2).i16(100).u16(0).i16(200).u16(0).i16(5).u16(0).i16(10).u16(0).i16(15).u16(0);
  Bytes bottomLeft;
  bottomLeft.u16(0).i16(7).u16(0);
  const uint32_t trAt = recordEnd, blAt = recordEnd + static_cast<uint32_t>(topRight.size());
  const uint32_t covAt = blAt + static_cast<uint32_t>(bottomLeft.size());
  // The corner offsets run top right, top left, bottom right, bottom left; 0 marks an absent
  // corner. They count from the start of the kern info, not from their record.
  kerns.u16(covAt).u16(1).u16(trAt).u16(0).u16(0).u16(blAt).append(topRight).append(bottomLeft).append(coverage1({5}));
  Bytes glyphInfo;
  const uint32_t giHead = 8;
  // The offsets stand for italics, top accents, extended shapes (absent) and kerns. With 16 bytes
  // of italics and 14 of accents they come to 8, 24, 0 and 38, so the append order below must stay
  // the same.
  glyphInfo.u16(giHead).u16(giHead + static_cast<uint32_t>(italics.size())).u16(0)
      .u16(giHead + static_cast<uint32_t>(italics.size() + accents.size()));
  glyphInfo.append(italics).append(accents).append(kerns);

  // MathVariants: overlap, vcov, hcov, vcount 1, hcount 1, offsets [v], [h].
  Bytes vcons;  // at its own start
  // The assembly follows a 4-byte head and two 4-byte variant records, hence offset 12.
  vcons.u16(4 + 8).u16(2).u16(5).u16(800).u16(7).u16(1200);
  vcons.i16(33).u16(0).u16(3);  // assembly: italics 33, 3 parts
  // Each part is glyph, start connector, end connector, full advance and flags. Bit 1 marks an
  // extender; the last part sets only bit 2, to show that the reader tests the bit and not just
  // for a nonzero value.
  vcons.u16(8).u16(0).u16(50).u16(300).u16(0);
  vcons.u16(9).u16(50).u16(50).u16(200).u16(1);
  vcons.u16(10).u16(50).u16(0).u16(300).u16(2);
  Bytes hcons;
  hcons.u16(0).u16(1).u16(6).u16(600);
  Bytes variants;
  // Five 2-byte fields and two construction offsets take 14 bytes. The vertical construction is 48
  // bytes long and the horizontal one 8, so they start at 14 and 62 and the coverages at 70 and
  // 76.
  const uint32_t vHead = 14;
  const uint32_t vAt = vHead, hAt = vAt + static_cast<uint32_t>(vcons.size());
  const uint32_t vcovAt = hAt + static_cast<uint32_t>(hcons.size()), hcovAt = vcovAt + 6;
  variants.u16(20).u16(vcovAt).u16(hcovAt).u16(1).u16(1).u16(vAt).u16(hAt);
  variants.append(vcons).append(hcons).append(coverage1({5})).append(coverage1({6}));

  const Bytes c = constants();
  Bytes m;
  const uint32_t cAt = 10, giAt = cAt + static_cast<uint32_t>(c.size()),
                 vaAt = giAt + static_cast<uint32_t>(glyphInfo.size());
  // All three subtables are appended whatever the flags say, so switching one off changes its
  // header offset and leaves the other positions alone.
  m.u32(0x00010000).u16(cAt).u16(contents.glyphInfo ? giAt : 0).u16(contents.variants ? vaAt : 0);
  return m.append(c).append(glyphInfo).append(variants);
}

// Builds a seven-glyph TrueType font around mathTable(). Only three glyphs have full metrics;
// glyphs 3 to 6 repeat the last advance, 250. With variable set, a weight axis is added but no
// variation data, so a location can be chosen without changing a value.
std::shared_ptr<OpenTypeFont> mathFont(const MathParts& contents = {}, bool variable = false) {
  // Glyph 1: ink 100..300 wide, 0..500 high; glyph 2 empty (a space).
  auto [glyf, loca] = glyfLoca({Bytes(), simpleGlyph({{{100, 0, true}, {300, 0, true}, {200, 500, true}}}), Bytes(),
                                Bytes(), Bytes(), Bytes(), Bytes()});
  Tables t = {{"MATH", mathTable(contents)},
              {"head", head()},
              {"maxp", maxp(7)},
              {"hhea", hhea(3)},
              {"hmtx", hmtx({{0, 0}, {400, 100}, {250, 0}}, {0, 0, 0, 0})},
              {"glyf", glyf},
              {"loca", loca},
              {"name", name({{3, 0x409, 1, "Fixture"}})}};
  if (variable) t.emplace_back("fvar", fvar({{"wght", 100, 400, 900}}));
  return OpenTypeFont::parse(sfnt(t));
}

TEST(MathTable, Constants) {
  auto font = mathFont();
  const MathTable& m = *font->math();
  EXPECT_EQ(m.constants().entries().size(), 56u);
  EXPECT_EQ(m.constants()["scriptPercentScaleDown"], 70);
  EXPECT_EQ(m.constants()["displayOperatorMinHeight"], 1500);
  EXPECT_EQ(m.constants()["mathLeading"], 104);
  EXPECT_EQ(m.constants()["radicalKernAfterDegree"], 154);
  EXPECT_EQ(m.constants()["radicalDegreeBottomRaisePercent"], 60);
  // The enum follows the table order: every constant reads the same by enum and by name.
  ASSERT_EQ(MathConstants::names().size(), static_cast<size_t>(kMathConstantCount));
  // The 56 fixture values all differ, so an enum entry out of step with its name would read a
  // different number. Latin Modern repeats the check through the em-scaled accessor.
  for (int i = 0; i < kMathConstantCount; ++i) {
    const std::string& name = MathConstants::names()[static_cast<size_t>(i)];
    EXPECT_EQ(m.constants()[static_cast<MathConstant>(i)], m.constants()[name]) << name;
    EXPECT_EQ(MathFont::latinModern().constant(static_cast<MathConstant>(i)), MathFont::latinModern().constant(name))
        << name;
  }
  EXPECT_EQ(m.constants()[MathConstant::axisHeight], m.constants()["axisHeight"]);
  try {
    // FAIL() is reached only if the lookup returns; the catch then checks each field of the error,
    // not just its type.
    m.constants()["nope"];
    FAIL();
  } catch (const ArgumentError& e) {
    EXPECT_EQ(e.message(), "no such constant");
    EXPECT_EQ(e.name(), "name");
    EXPECT_EQ(e.invalidValue(), "nope");
  }
}

TEST(MathTable, GlyphInfo) {
  auto font = mathFont();
  const MathTable& m = *font->math();
  EXPECT_EQ(m.italicsCorrection(5), -40);
  EXPECT_EQ(m.italicsCorrection(6), std::nullopt);  // covered, but past the count
  EXPECT_EQ(m.topAccentAttachment(5), 250);
  EXPECT_EQ(m.topAccentAttachment(6), std::nullopt);
  const MathKernInfo* k = m.kernInfo(5);
  ASSERT_NE(k, nullptr);
  // A second lookup must return the same object, so callers may compare or keep the pointer while
  // the table lives.
  EXPECT_EQ(k, m.kernInfo(5));
  EXPECT_EQ(m.kernInfo(6), nullptr);
  ASSERT_TRUE((*k)[MathKernCorner::topRight]);
  EXPECT_FALSE((*k)[MathKernCorner::topLeft]);
  EXPECT_FALSE((*k)[MathKernCorner::bottomRight]);
  ASSERT_TRUE((*k)[MathKernCorner::bottomLeft]);
  const MathKern& tr = *(*k)[MathKernCorner::topRight];
  // The kern used is the one whose index equals the number of heights at or below the argument: 50
  // passes none and gives 5, 100 already passes the first and gives 10, 250 passes both and gives
  // 15. NaN must land on the last entry.
  EXPECT_EQ(tr.at(50), 5);
  EXPECT_EQ(tr.at(100), 10);
  EXPECT_EQ(tr.at(150), 10);
  EXPECT_EQ(tr.at(250), 15);
  EXPECT_EQ(tr.at(std::nan("")), 15);
  // With no heights there is a single kern, which applies at any height, however low.
  EXPECT_EQ((*k)[MathKernCorner::bottomLeft]->at(-1e9), 7);
  EXPECT_EQ(toString(MathKernCorner::bottomLeft), "MathKernCorner.bottomLeft");
}

TEST(MathTable, Constructions) {
  auto font = mathFont();
  const MathTable& m = *font->math();
  EXPECT_EQ(m.minConnectorOverlap(), 20);
  const GlyphConstruction* v = m.verticalConstruction(5);
  ASSERT_NE(v, nullptr);
  ASSERT_EQ(v->variants.size(), 2u);
  EXPECT_EQ(v->variants[1].glyph, 7);
  EXPECT_EQ(v->variants[1].advance, 1200);
  ASSERT_EQ(v->parts.size(), 3u);
  EXPECT_EQ(v->italicsCorrection, 33);
  EXPECT_FALSE(v->parts[0].extender);
  EXPECT_TRUE(v->parts[1].extender);
  EXPECT_FALSE(v->parts[2].extender);  // flag 0x0002 is not the extender
  EXPECT_EQ(v->parts[1].fullAdvance, 200);
  EXPECT_EQ(m.verticalConstruction(6), nullptr);
  const GlyphConstruction* h = m.horizontalConstruction(6);
  ASSERT_NE(h, nullptr);
  EXPECT_TRUE(h->parts.empty());
  // A construction without an assembly has no italics correction of its own and reports 0.
  EXPECT_EQ(h->italicsCorrection, 0);
}

// Absent subtables must read as "no data" and not throw. The connector overlap is stored in the
// variants subtable, so it falls back to 0 along with the constructions.
TEST(MathTable, AbsentParts) {
  auto font = mathFont({.glyphInfo = false, .variants = false});
  const MathTable& m = *font->math();
  EXPECT_EQ(m.italicsCorrection(5), std::nullopt);
  EXPECT_EQ(m.topAccentAttachment(5), std::nullopt);
  EXPECT_EQ(m.kernInfo(5), nullptr);
  EXPECT_EQ(m.verticalConstruction(5), nullptr);
  EXPECT_EQ(m.minConnectorOverlap(), 0);
}

TEST(Coverage, Formats) {
  // The second range starts at index 5 although the first ends at 2, so slots 3 and 4 belong to no
  // glyph and hold -1. Dropping them would shift glyphs 20 and 21 onto the wrong records.
  const std::vector<uint8_t> ranges = Bytes().u16(2).u16(2).u16(10).u16(12).u16(0).u16(20).u16(21).u16(5);
  EXPECT_EQ(readCoverage(FontReader(ranges), 0), (std::vector<int>{10, 11, 12, -1, -1, 20, 21}));
  // Here the second range claims index 1, which glyph 11 already holds. The list keeps glyph 11
  // and puts glyph 20 in the next free slot, 2.
  const std::vector<uint8_t> low = Bytes().u16(2).u16(2).u16(10).u16(11).u16(0).u16(20).u16(20).u16(1);
  EXPECT_EQ(readCoverage(FontReader(low), 0), (std::vector<int>{10, 11, 20}));
  const std::vector<uint8_t> bad = Bytes().u16(3).u16(0);
  try {
    readCoverage(FontReader(bad), 0);
    FAIL();
  } catch (const FontFormatException& e) {
    EXPECT_EQ(e.message(), "Unknown coverage format 3");
  }
}

TEST(MathFont, EmUnitsAndMetrics) {
  auto ot = mathFont();
  auto font = MathFont::fromBytes(std::vector<uint8_t>(ot->bytes().begin(), ot->bytes().end()));
  // Percentages are divided by 100 and lengths by the 1000 units per em: 70 becomes 0.7, 1500
  // becomes 1.5 and the axis height 105 becomes 0.105.
  EXPECT_DOUBLE_EQ(font->constant("scriptPercentScaleDown"), 0.7);
  EXPECT_DOUBLE_EQ(font->constant("radicalDegreeBottomRaisePercent"), 0.6);
  EXPECT_DOUBLE_EQ(font->constant("displayOperatorMinHeight"), 1.5);
  EXPECT_DOUBLE_EQ(font->constant("axisHeight"), 0.105);
  // Constant names are case-sensitive.
  EXPECT_THROW(font->constant("axisheight"), ArgumentError);
  const GlyphMetrics& ink = font->metrics(1);
  EXPECT_DOUBLE_EQ(ink.advance, 0.4);
  EXPECT_DOUBLE_EQ(ink.height, 0.5);
  EXPECT_DOUBLE_EQ(ink.depth, 0);
  EXPECT_DOUBLE_EQ(ink.inkLeft, 0.1);
  EXPECT_DOUBLE_EQ(ink.inkRight, 0.3);
  EXPECT_DOUBLE_EQ(ink.topAccent, 0.2);  // centre of the ink
  // Metrics are kept per glyph, and the reference must survive later calls.
  EXPECT_EQ(&font->metrics(1), &ink);
  const GlyphMetrics& space = font->metrics(2);
  EXPECT_EQ(space.height, 0);
  EXPECT_EQ(space.inkRight, 0);
  EXPECT_DOUBLE_EQ(space.topAccent, 0.125);  // half the advance
  const GlyphMetrics& g5 = font->metrics(5);
  EXPECT_DOUBLE_EQ(g5.italic, -0.04);
  // Glyph 5 has no ink and an advance of 250, so the fallback would give 0.125; the 0.25 shows
  // that the MATH entry comes first.
  EXPECT_DOUBLE_EQ(g5.topAccent, 0.25);
  // The height goes in as em and the kern comes back as em: 0.15 is 150 units, between the heights
  // 100 and 200, so the kern is 10 units or 0.01. A missing corner or glyph gives 0.
  EXPECT_DOUBLE_EQ(font->kernAt(5, MathKernCorner::topRight, 0.15), 0.01);
  EXPECT_EQ(font->kernAt(5, MathKernCorner::bottomRight, 0.15), 0);
  EXPECT_EQ(font->kernAt(6, MathKernCorner::topRight, 0.15), 0);
  EXPECT_DOUBLE_EQ(font->minConnectorOverlap(), 0.02);
  auto v = font->verticalStretch(5);
  ASSERT_TRUE(v);
  EXPECT_DOUBLE_EQ(v->variants[0].second, 0.8);
  EXPECT_DOUBLE_EQ(v->parts[1].startConnector, 0.05);
  EXPECT_TRUE(v->parts[1].extender);
  EXPECT_DOUBLE_EQ(v->italicsCorrection, 0.033);
  EXPECT_FALSE(font->horizontalStretch(5));
  EXPECT_EQ(font->scriptVariant(5, 1), 5);  // no GSUB
}

TEST(MathFont, InstancesShareTheMathTableWithoutAVariationStore) {
  auto root = MathFont::fromFont(mathFont({}, true));
  // 400 is the axis default, so no new font is made and the root itself comes back.
  EXPECT_EQ(root->instance({{"wght", 400}}).get(), root.get());
  auto bold = root->instance({{"wght", 800}});
  ASSERT_NE(bold.get(), root.get());
  EXPECT_EQ(bold.get(), root->instance({{"wght", 800}}).get());
  // Asking an instance for a location gives the same object as asking the root, so locations are
  // absolute and do not build on the instance's own.
  EXPECT_EQ(bold.get(), bold->instance({{"wght", 800}}).get());
  // Without a variation store the MATH values cannot change with the location, so the instance can
  // share the root's table.
  EXPECT_EQ(&bold->math(), &root->math());
  EXPECT_EQ(bold->variations(), (std::vector<std::pair<std::string, double>>{{"wght", 800}}));
  EXPECT_TRUE(root->variations() == (std::vector<std::pair<std::string, double>>{{"wght", 400}}));
  auto viaBytes = MathFont::fromBytes(std::vector<uint8_t>(root->font().bytes().begin(), root->font().bytes().end()),
                                      {{"wght", 900}});
  // 900 is the axis maximum, which normalizes to 1.0.
  EXPECT_EQ(viaBytes->font().normalizedCoordinates(), std::vector<double>{1.0});
}

TEST(MathFont, RefusesFontsWithoutMath) {
  // Returns the message of the refusal, or an empty string if the font is accepted, so a missing
  // throw shows up as a failed comparison.
  auto noMath = [](Tables t) {
    try {
      MathFont::fromBytes(sfnt(t));
    } catch (const FontFormatException& e) {
      return e.message();
    }
    return std::string();
  };
  EXPECT_EQ(noMath({{"name", name({{3, 0x409, 1, "Plain"}})}}), "'Plain' has no MATH table; it cannot be used as a math font");
  EXPECT_EQ(noMath({{"head", head()}}), "'null' has no MATH table; it cannot be used as a math font");
  // The non-throwing entry point must report the same text that parsing would throw, together with
  // the error kind.
  auto r = MathFont::tryFromBytes({0x4D, 0x5A, 0x90, 0x00});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, ErrorKind::Format);
  EXPECT_EQ(r.error().message, "Not an OpenType font (0x4d5a9000)");
}

}  // namespace
}  // namespace kolvane::font

namespace kolvane::font {
namespace {

TEST(MathTable, VariationDeltasApplyOnlyThroughVariationIndexTables) {
  // MATH at 0 with constants only: mathLeading carries a VariationIndex device (delta set 0/0),
  // axisHeight a hinting device (format 1), accentBaseHeight none. The store follows the table.
  Bytes m;
  m.u32(0x00010000).u16(10).u16(0).u16(0);
  const size_t mc = m.size();
  Bytes c;
  c.i16(70).i16(50).u16(0).u16(0);
  const uint32_t devices = 214;  // relative to the constants: right after them
  for (int i = 0; i < 51; ++i) {
    // Value record 0 points at the first device and record 1 at the second, 6 bytes further on.
    // The others keep offset 0.
    const uint32_t device = i == 0 ? devices : i == 1 ? devices + 6 : 0;
    c.i16(100 + i).u16(device);
  }
  c.i16(60);
  c.u16(0).u16(0).u16(0x8000);  // VariationIndex: outer 0, inner 0
  c.u16(12).u16(12).u16(1).u16(0x1234);  // hinting device, sizes 12..12
  m.append(c);
  // Offsets inside the store count from this position, not from the start of the MATH table.
  const size_t storeAt = m.size();
  // Store: one region peaking at 1 on one axis, one item with delta 7.
  m.u16(1).u32(12).u16(1).u32(12 + 10);
  // The region starts at 0 and peaks at 1, so at coordinate 0.5 its weight is 0.5 and the delta of
  // 7 adds 3.5.
  m.u16(1).u16(1).f2dot14(0).f2dot14(1).f2dot14(1);
  // One item, no 16-bit deltas, one region used (index 0), then the delta as a single signed byte.
  m.u16(1).u16(0).u16(1).u16(0).u8(7);
  const std::vector<uint8_t>& bytes = m.bytes();
  FontReader r(bytes);
  (void)mc;
  auto varied = MathTable::parse(r, 0, std::make_shared<ItemVariationStore>(r, storeAt, std::vector<double>{0.5}));
  EXPECT_EQ(varied->constants()["mathLeading"], 104);  // 100 + 7 * 0.5 = 103.5, rounded away from zero
  EXPECT_EQ(varied->constants()["axisHeight"], 101);   // hinting deltas never apply
  EXPECT_EQ(varied->constants()["accentBaseHeight"], 102);
  // With no store the VariationIndex device has nothing to look up, and the stored 100 comes back
  // unchanged.
  auto plain = MathTable::parse(r, 0, nullptr);
  EXPECT_EQ(plain->constants()["mathLeading"], 100);
}

}  // namespace
}  // namespace kolvane::font
