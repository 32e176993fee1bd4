// Font copies for the text renderer, glyphs drawn as text, and the licence notices.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "kolvane/font/math_font.h"
#include "kolvane/font/opentype.h"
#include "kolvane_paint/engine_font.h"
#include "kolvane_paint/font_copy.h"
#include "kolvane_paint/licenses.h"
#include "kolvane_paint/math_painter.h"
#include "toolkit/canvas.h"
#include "toolkit/licenses.h"
#include "toolkit/text.h"

namespace kolvane::paint {
namespace {

// Checks the path from a source font to glyphs on the canvas. The first tests compare the bytes of
// the character map and of the built font copy with expected fields, read back through the
// big-endian helpers below, and parse the result again. Later ones load the copies as engine
// fonts, compare text drawing with outline drawing pixel by pixel, and count licence notices.
// EngineFont::of hands out one object per font that outlives a test, so a copy may already be
// loaded when a test begins; tests that need loaded copies therefore wait for them first and never
// assume a fresh start.
uint32_t be32(const std::vector<uint8_t>& b, size_t at) {
  return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) | b[at + 3];
}
uint32_t be16(const std::vector<uint8_t>& b, size_t at) { return (uint32_t(b[at]) << 8) | b[at + 1]; }

// Adds the data up as big-endian 32-bit words, wrapping on overflow. A last word that runs past
// the end is filled with zero bytes on the right, so a tail of 01 02 counts as 0x01020000.
uint32_t wholeChecksum(const std::vector<uint8_t>& b) {
  uint32_t sum = 0;
  for (size_t i = 0; i < b.size(); i += 4) {
    uint32_t w = 0;
    for (size_t k = 0; k < 4; ++k) w = (w << 8) | (i + k < b.size() ? b[i + k] : 0);
    sum += w;
  }
  return sum;
}

TEST(CmapGroups, SequentialPairsShareAGroupAndEveryGlyphGetsACodePoint) {
  struct Case {
    std::vector<std::pair<uint32_t, uint32_t>> chars;
    uint32_t glyphs;
    std::vector<CmapGroup> want;
  };
  // Code points and glyph ids must both rise by one for a pair to join a group: 0x43 with glyph 40
  // starts a new one because 36 would have been next. A glyph count of 100 adds 0xF0000 to
  // 0xF0063, as 0x63 is 99. With 140000 glyphs the range would end at 0x1122DF, so it is cut at
  // 0x10FFFD.
  const std::vector<Case> cases = {
      {{{0x41, 34}, {0x42, 35}}, 0, {{0x41, 0x42, 34}}},
      {{{0x41, 34}, {0x42, 35}, {0x43, 40}}, 0, {{0x41, 0x42, 34}, {0x43, 0x43, 40}}},
      {{{0x41, 34}, {0x43, 36}}, 0, {{0x41, 0x41, 34}, {0x43, 0x43, 36}}},  // a gap in the code points
      {{{0x41, 1}}, 100, {{0x41, 0x41, 1}, {0xF0000, 0xF0063, 0}}},
      {{}, 140000, {{0xF0000, 0x10FFFD, 0}}},  // clamped to the last code point
  };
  for (const auto& c : cases) EXPECT_EQ(cmapGroups(c.chars, c.glyphs), c.want);
}

TEST(CmapTable, OneFormat12SubtableSharedByBothRecords) {
  const std::vector<CmapGroup> groups = {{0x41, 0x42, 34}, {0xF0000, 0xF0009, 0}};
  const auto t = cmapTable(groups);
  // 4 bytes of header and two 8-byte records put the subtable at 20. Its own header takes 16
  // bytes, so the groups start at 36, at 12 bytes each. Both records hold offset 20, which is how
  // they share the one subtable.
  ASSERT_EQ(t.size(), 36u + 24);
  EXPECT_EQ(be16(t, 2), 2u);
  EXPECT_EQ(be16(t, 4), 0u);
  EXPECT_EQ(be16(t, 6), 4u);
  EXPECT_EQ(be32(t, 8), 20u);
  EXPECT_EQ(be16(t, 12), 3u);
  EXPECT_EQ(be16(t, 14), 10u);
  EXPECT_EQ(be32(t, 16), 20u);
  EXPECT_EQ(be16(t, 20), 12u);
  EXPECT_EQ(be32(t, 24), 16u + 24);
  EXPECT_EQ(be32(t, 32), 2u);
  EXPECT_EQ(be32(t, 36 + 12), 0xF0000u);
  EXPECT_EQ(be32(t, 40 + 12), 0xF0009u);
}

TEST(FontCopy, HeaderFollowsTheTableCountAndTheOutlineKind) {
  struct Case {
    std::vector<const char*> tags;
    uint32_t version, searchRange, entrySelector, rangeShift;
  };
  // The search fields come from the largest power of two that fits the table count. For 13 tables
  // that is 8: searchRange is 8 * 16 = 128, entrySelector is 3, and rangeShift is 13 * 16 - 128 =
  // 80. The version depends on whether a CFF or CFF2 table is present.
  const std::vector<Case> cases = {
      {{"CFF ", "head", "maxp"}, 0x4F54544F, 32, 1, 16},
      {{"CFF2", "maxp"}, 0x4F54544F, 32, 1, 0},
      {{"glyf", "head", "loca", "maxp"}, 0x00010000, 64, 2, 0},
      {{"a001", "a002", "a003", "a004", "a005", "a006", "a007", "a008", "a009", "a010", "a011", "a012", "a013"},
       0x00010000, 128, 3, 80},
  };
  for (const auto& c : cases) {
    FontCopyRequest r;
    r.bytes.assign(64, 7);
    // A length of 6 is not a multiple of 4, so the next table can only be aligned if padding
    // follows each one.
    for (const char* tag : c.tags) r.tables.push_back({tagOf(tag), 8, 6});
    const auto out = buildFontCopy(r);
    EXPECT_EQ(be32(out, 0), c.version) << c.tags.size();
    // None of the tags is a cmap, so the count also shows that the copy gains no table the request
    // did not list.
    EXPECT_EQ(be16(out, 4), c.tags.size());
    EXPECT_EQ(be16(out, 6), c.searchRange);
    EXPECT_EQ(be16(out, 8), c.entrySelector);
    EXPECT_EQ(be16(out, 10), c.rangeShift);
    // Tables start on multiples of 4 and keep their unpadded length.
    for (size_t i = 0; i < c.tags.size(); ++i) {
      // Directory records are 16 bytes each after the 12-byte header, with the table's offset at
      // byte 8 of the record and its length at byte 12.
      EXPECT_EQ(be32(out, 12 + 16 * i + 8) % 4, 0u);
      EXPECT_EQ(be32(out, 12 + 16 * i + 12), 6u);
    }
  }
}

TEST(FontCopy, CopiesOfTheEmbeddedFontsMapEveryGlyphAndCheckOut) {
  for (const font::MathFont* font : {&font::MathFont::latinModern(), &font::MathFont::stixTwo()}) {
    auto request = FontCopyRequest::of(font->font());
    ASSERT_TRUE(request);
    EXPECT_GT(request->glyphCount, 1000u);
    // Strictly rising tags rule out duplicates too. Readers may search the table directory by
    // halving, which needs this order.
    for (size_t i = 1; i < request->tables.size(); ++i) EXPECT_LT(request->tables[i - 1].tag, request->tables[i].tag);
    const auto bytes = buildFontCopy(*request);
    EXPECT_EQ(be32(bytes, 0), 0x4F54544Fu);  // both are CFF fonts
    // OpenType fixes this total for a whole font file. It comes out only if the adjustment in the
    // head table was computed after all the other bytes were final.
    EXPECT_EQ(wholeChecksum(bytes), 0xB1B0AFBAu);
    auto copy = font::OpenTypeFont::parse(bytes);
    ASSERT_TRUE(copy);
    for (int64_t cp : {0x41, 0x3B1, 0x2211, 0x1D44E}) EXPECT_EQ(copy->glyphForCodePoint(cp), font->glyph(cp)) << cp;
    for (uint32_t g : {1u, 500u, request->glyphCount - 1}) EXPECT_EQ(copy->glyphForCodePoint(kGlyphBase + g), int(g));
    // Ids run from 0 to glyphCount - 1, so this is the first code point past the glyph group, and
    // it must give glyph 0, the missing glyph.
    EXPECT_EQ(copy->glyphForCodePoint(kGlyphBase + request->glyphCount), 0);
    // Everything but the character map and the checksum adjustment is unchanged.
    EXPECT_EQ(copy->tableRecord("MATH")->length, font->font().tableRecord("MATH")->length);
  }
}

TEST(FontCopy, PrivateCodePointsOfTheSourceAreNotCarriedOver) {
  FontCopyRequest r = *FontCopyRequest::of(font::MathFont::latinModern().font());
  // Groups in a format 12 subtable must be sorted and must not overlap, so a source mapping at or
  // above kGlyphBase would collide with the glyph group.
  for (const auto& [c, g] : r.chars) EXPECT_LT(c, kGlyphBase);
  // A request that arrives with one is still mapped only by the glyph group.
  r.chars.emplace_back(0xF0005, 9);
  auto copy = font::OpenTypeFont::parse(buildFontCopy(r));
  EXPECT_NE(copy->glyphForCodePoint(0xF0005), 0);
}

TEST(EngineFont, OneCopyPerFontRegisteredUnderItsOwnFamily) {
  const auto& lm = font::MathFont::latinModern();
  EngineFont& a = EngineFont::of(lm);
  EXPECT_EQ(&EngineFont::of(lm), &a);
  EngineFont& b = EngineFont::of(font::MathFont::stixTwo());
  EXPECT_NE(&a, &b);
  EXPECT_EQ(a.family().rfind("kolvane_math_", 0), 0u);
  EXPECT_NE(a.family(), b.family());
  const uint64_t before = EngineFont::loadedFonts().count();
  int told = 0;
  // Listening starts before the waits so that no load in between is missed.
  const int id = EngineFont::loadedFonts().listen([&] { ++told; });
  a.waitLoaded();
  b.waitLoaded();
  // The callback holds a reference to a local variable, so it has to be removed before the test
  // returns.
  EngineFont::loadedFonts().unlisten(id);
  EXPECT_TRUE(a.ready());
  EXPECT_TRUE(b.ready());
  EXPECT_TRUE(toolkit::hasFontFamily(a.family()));
  // The count may rise by 0, 1 or 2, depending on which copies were loaded earlier in the same
  // process. The next check holds in each case: one call to the listener per step of the counter.
  EXPECT_LE(EngineFont::loadedFonts().count(), before + 2);
  EXPECT_EQ(uint64_t(told), EngineFont::loadedFonts().count() - before);
}

// The copies cover Latin, Greek and the math symbols; other text must never fall back onto them.
TEST(EngineFont, CopiesAreNeverAFallbackForOtherText) {
  const auto& lm = font::MathFont::latinModern();
  const auto& stix = font::MathFont::stixTwo();
  EngineFont::of(lm).waitLoaded();
  EngineFont::of(stix).waitLoaded();
  ASSERT_TRUE(EngineFont::of(lm).ready());
  for (const char* family : {"Nunito", "Latin Modern Roman", "Inter", "DejaVu Sans Mono", "no such family"}) {
    toolkit::TextStyle style;
    style.family = family;
    // These are characters of the kinds the copies cover, so a wrong fallback would have a glyph
    // to offer and would show up here.
    for (char32_t c : {U'A', U'\u03B1', U'\u2211', U'\u222B', U'\u27E8', U'\U0001D44E', U'\U0001D538'}) {
      const std::string used = toolkit::fontFamilyForCharacter(style, c);
      EXPECT_EQ(used.rfind("kolvane_math_", 0), std::string::npos) << family << " U+" << std::hex << uint32_t(c);
    }
  }
  // Asked by name, a copy still draws its glyphs.
  for (const font::MathFont* f : {&lm, &stix}) {
    toolkit::TextStyle style;
    style.family = EngineFont::of(*f).family();
    EXPECT_EQ(toolkit::fontFamilyForCharacter(style, kGlyphBase + uint32_t(f->glyph(U'\u2211'))), style.family);
    EXPECT_EQ(toolkit::fontFamilyForCharacter(style, kGlyphBase + 1), style.family);
  }
}

TEST(EngineFont, AFontWithoutMaxpGetsNoCopy) {
  // A minimal font: only a head table (read from a copy of the real one).
  const auto& lm = font::MathFont::latinModern().font();
  auto head = *lm.tableRecord("head");
  // Header, one directory record, and the 54 bytes of the head table padded to 56.
  std::vector<uint8_t> bytes(12 + 16 + 56, 0);
  bytes[1] = 1;  // TrueType
  bytes[5] = 1;  // one table
  const char* tag = "head";
  for (int i = 0; i < 4; ++i) bytes[12 + i] = uint8_t(tag[i]);
  // Offset and length are big-endian 32-bit fields, and both values fit in the low byte, at 23 and
  // 27. The record's checksum stays zero, which the parser has to accept for this test to get
  // further.
  bytes[12 + 11] = 28;  // offset
  bytes[12 + 15] = 54;  // length
  std::copy(lm.bytes().begin() + head.offset, lm.bytes().begin() + head.offset + 54, bytes.begin() + 28);
  auto parsed = font::OpenTypeFont::parse(bytes);
  ASSERT_TRUE(parsed);
  EXPECT_FALSE(FontCopyRequest::of(*parsed));
}

// Ink of one glyph painted at 48 px per em.
int inkOf(MathPainter& painter, const std::vector<layout::DisplayItem>& items, std::vector<uint8_t>* grey = nullptr) {
  auto img = toolkit::Image::create(120, 100);
  {
    auto canvas = toolkit::Canvas::forImage(img);
    canvas->clear(toolkit::colors::kWhite);
    painter.paint(*canvas, {20, 70}, items, toolkit::colors::kBlack, 1, 48);
  }
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      auto c = img.pixel(x, y);
      if (grey) grey->push_back(uint8_t(c.red()));
      n += c.red() < 128;
    }
  return n;
}

TEST(GlyphText, GlyphsDrawnAsTextMatchTheirOutlines) {
  const auto& lm = font::MathFont::latinModern();
  EngineFont::of(lm).waitLoaded();
  ASSERT_TRUE(EngineFont::of(lm).ready());
  ParagraphTextShaper shaper;
  MathPainter painter(shaper);
  GlyphText text;
  EngineFont::of(font::MathFont::stixTwo()).waitLoaded();
  // Glyphs with code points, and size variants and assembly parts that have none.
  std::vector<std::pair<const font::MathFont*, int>> glyphs;
  for (const font::MathFont* f : {&lm, &font::MathFont::stixTwo()}) {
    for (char32_t c : {U'x', U'\u2211', U'\u222B', U'\U0001D44E'}) glyphs.emplace_back(f, f->glyph(c));
    auto stretch = f->verticalStretch(f->glyph(U'('));
    ASSERT_TRUE(stretch);
    ASSERT_GE(stretch->variants.size(), 3u);
    glyphs.emplace_back(f, stretch->variants[2].first);
    ASSERT_FALSE(stretch->parts.empty());
    glyphs.emplace_back(f, stretch->parts.front().glyph);
  }
  for (const auto& [f, id] : glyphs) {
    const int c = id;
    layout::GlyphItem g;
    g.font = f;
    g.glyph = id;
    ASSERT_GT(g.glyph, 0);
    // Drawn as text through the painter ...
    std::vector<uint8_t> asText, asOutline;
    const int textInk = inkOf(painter, {g}, &asText);
    // ... and as the outline: two mirrorable pieces that share their item information.
    layout::GlyphItem piece = g;
    piece.mirrorable = true;
    layout::GlyphItem far = piece;
    // Positions are in ems, so 100 is 4800 pixels to the right at this size, and the second piece
    // adds no ink to the 120-pixel picture.
    far.x = 100;  // off the picture
    const int outlineInk = inkOf(painter, {piece, far}, &asOutline);
    ASSERT_GT(outlineInk, 30) << int(c);
    EXPECT_NEAR(textInk, outlineInk, outlineInk * 0.08) << int(c);
    int differ = 0;
    // Equal ink counts would not reveal a shifted glyph, so pixels are compared in place too. Only
    // differences above 128 count, which lets edge smoothing vary. With 500 inked pixels, fewer
    // than 500 / 8 + 4 = 66 may differ.
    for (size_t i = 0; i < asText.size(); ++i) differ += std::abs(int(asText[i]) - int(asOutline[i])) > 128;
    EXPECT_LT(differ, outlineInk / 8 + 4) << int(c);
  }
}

TEST(GlyphText, DeclinesWhatItCannotDrawAndKeepsAtMost2048Paragraphs) {
  const auto& lm = font::MathFont::latinModern();
  EngineFont& copy = EngineFont::of(lm);
  copy.waitLoaded();
  auto img = toolkit::Image::create(8, 8);
  auto canvas = toolkit::Canvas::forImage(img);
  GlyphText text;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    int glyph;
    Placement m;
    bool drawn;
  };
  // The refused cases are glyph 0, a negative id, the first id past the last glyph, a placement
  // that shrinks everything to nothing, and one that holds a NaN.
  const std::vector<Case> cases = {
      {lm.glyph('x'), {0.048, 0, 0, -0.048, 0, 0}, true},
      {0, {0.048, 0, 0, -0.048, 0, 0}, false},
      {-3, {0.048, 0, 0, -0.048, 0, 0}, false},
      {int(copy.glyphCount()), {0.048, 0, 0, -0.048, 0, 0}, false},
      {lm.glyph('x'), {0, 0, 0, 0, 0, 0}, false},
      {lm.glyph('x'), {nan, 0, 0, -0.048, 0, 0}, false},
      {lm.glyph('x'), {0.03, 0.02, -0.02, -0.03, 1, 1}, true},  // rotated: drawn through a transform
  };
  for (const auto& c : cases)
    EXPECT_EQ(text.draw(*canvas, lm, c.glyph, c.m, toolkit::colors::kBlack), c.drawn) << c.glyph;
  const size_t before = text.size();
  // Each id needs a paragraph of its own, so 2100 of them exceed the limit by 52. This relies on
  // the font having at least 2048 glyphs that can be drawn.
  for (int g = 1; g <= 2100; ++g) text.draw(*canvas, lm, g, {0.01, 0, 0, -0.01, 0, 0}, toolkit::colors::kBlack);
  EXPECT_EQ(text.size(), GlyphText::kCapacity);
  // The cache was not yet full before the loop, so it was the loop that brought it to its limit.
  EXPECT_GT(GlyphText::kCapacity, before);
}

TEST(Licenses, BothPackagesRegisterTheirNoticesOnce) {
  registerKolvaneLicenses();
  // The second call must add nothing, or the exact counts at the end would double. Those counts
  // have to be updated whenever a notice is added or removed.
  registerKolvaneLicenses();
  int kolvane = 0, paint = 0;
  for (const auto& e : toolkit::collectLicenses()) {
    ASSERT_EQ(e.packages.size(), 1u);
    if (e.packages[0] == "kolvane") ++kolvane;
    if (e.packages[0] == "kolvane_paint") ++paint;
    // name, blank line, what it covers, blank line, licence text
    const auto first = e.text.find("\n\n");
    ASSERT_NE(first, std::string::npos);
    // The search resumes behind the first blank line, because starting at first would find the
    // same one again.
    EXPECT_NE(e.text.find("\n\n", first + 2), std::string::npos);
  }
  EXPECT_EQ(kolvane, 6);
  EXPECT_EQ(paint, 1);
}

}  // namespace
}  // namespace kolvane::paint
