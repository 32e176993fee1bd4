/*
 * Feeds hand-built byte buffers to the low-level reader and the font directory parser, and checks
 * both the values and the exact error texts. failure() turns a thrown format error into its
 * message, so good and bad input can be tested with plain string comparisons. The later tests
 * build directories by hand or with the font builder and check that parsing reads the directory
 * first, while table contents are read on demand and may fail only then.
 */
#include <gtest/gtest.h>

#include "kolvane/font/opentype.h"
#include "kolvane/font/reader.h"
#include "font_builder.h"

namespace kolvane::font {
namespace {

using testing::Bytes;

// Only format errors are turned into text; any other exception escapes and fails the test. The
// fixed fallback text keeps a call that did not throw apart from one with an empty message.
std::string failure(const std::function<void()>& f) {
  try {
    f();
  } catch (const FontFormatException& e) {
    return e.message();
  }
  return "(no failure)";
}

TEST(FontReader, ReadsBigEndianValues) {
  const std::vector<uint8_t> b = {0x01, 0x02, 0x03, 0xFF, 0xFE, 0x00, 0x01, 0x80, 0x00, 0x4F, 0x53, 0x2F, 0x32};
  FontReader r(b);
  EXPECT_EQ(r.u24(0), 66051u);
  EXPECT_EQ(r.i16(3), -2);
  EXPECT_EQ(r.u16(3), 0xFFFEu);
  // Bytes 00 01 80 00 are 16.16 fixed point: 1 + 0x8000 / 65536 = 1.5.
  EXPECT_EQ(r.fixed(5), 1.5);
  EXPECT_EQ(r.tag(9), "OS/2");
  EXPECT_EQ(r.u32(0), 0x010203FFu);
  EXPECT_EQ(r.i32(3), static_cast<int32_t>(0xFFFE0001u));
  EXPECT_EQ(r.uN(0, 1), 1u);
  EXPECT_EQ(r.uN(0, 3), 66051u);
}

TEST(FontReader, RefusesReadsOutsideTheBufferWithTheirPosition) {
  const std::vector<uint8_t> b = {1, 2, 3, 4};
  FontReader r(b);
  EXPECT_EQ(failure([&] { r.u32(1); }), "Read of 4 bytes at 1 is outside the font (4 bytes)");
  EXPECT_EQ(failure([&] { r.u16(-1); }), "Read of 2 bytes at -1 is outside the font (4 bytes)");
  // Position plus length would overflow a signed 64-bit integer here, so the bounds check has to
  // come out right without that sum.
  EXPECT_EQ(failure([&] { r.u8(INT64_MAX); }),
            "Read of 1 bytes at 9223372036854775807 is outside the font (4 bytes)");
  EXPECT_EQ(failure([&] { r.uN(0, 0); }), "Invalid offset size 0");
  EXPECT_EQ(failure([&] { r.uN(0, 5); }), "Invalid offset size 5");
  EXPECT_EQ(FontFormatException("x").toString(), "FontFormatException: x");
}

struct ParseCase {
  std::vector<uint8_t> bytes;
  std::string message;
};

class ParseFailure : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseFailure, ReportsTheFixedMessage) {
  EXPECT_EQ(failure([&] { OpenTypeFont::parse(GetParam().bytes); }), GetParam().message);
}

// The cases stop parsing at successive points: the version, the table count at byte 4, an unknown
// version, an empty collection and a cut-off record. In the last one the header takes 12 bytes and
// the record's tag, checksum and offset 12 more, so the length field at 24 is missing.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseFailure,
    ::testing::Values(ParseCase{{}, "Read of 4 bytes at 0 is outside the font (0 bytes)"},
                      ParseCase{{0, 1, 0}, "Read of 4 bytes at 0 is outside the font (3 bytes)"},
                      ParseCase{{0, 1, 0, 0}, "Read of 2 bytes at 4 is outside the font (4 bytes)"},
                      ParseCase{{0x4D, 0x5A, 0x90, 0x00}, "Not an OpenType font (0x4d5a9000)"},
                      ParseCase{{'t', 'y', 'p', '1', 0, 0}, "Not an OpenType font (0x74797031)"},
                      ParseCase{{'w', 'O', 'F', 'F', 0, 0}, "Not an OpenType font (0x774f4646)"},
                      ParseCase{{0, 0, 0, 1}, "Not an OpenType font (0x1)"},
                      ParseCase{Bytes().tag("ttcf").u32(0x00010000).u32(0), "The collection has 0 fonts; there is no font 0"},
                      ParseCase{Bytes().u32(0x00010000).u16(2).zeros(6).tag("head").zeros(8),
                                "Read of 4 bytes at 24 is outside the font (24 bytes)"}));

TEST(OpenTypeFont, OpensEveryAcceptedVersion) {
  for (uint32_t version : {0x00010000u, 0x4F54544Fu, 0x74727565u}) {
    auto font = OpenTypeFont::parse(testing::sfnt({{"head", testing::head()}}, version));
    EXPECT_EQ(font->tableTags(), std::vector<std::string>{"head"});
    EXPECT_EQ(font->unitsPerEm(), 1000);
  }
}

TEST(OpenTypeFont, OpensTheFirstFontOfACollectionWithOffsetsFromTheCollectionStart) {
  // Collection header (16 bytes) then the font; its table offsets are absolute.
  std::vector<uint8_t> inner = testing::sfnt({{"maxp", testing::maxp(7)}});
  Bytes ttc;
  // The header claims two fonts but gives only the first offset, which is enough because font 0 is
  // the one opened.
  ttc.tag("ttcf").u32(0x00020000).u32(2).u32(16);
  // Shift the table offset by the 16 bytes of the collection header.
  inner[12 + 8 + 3] += 16;
  ttc.append(inner);
  auto font = OpenTypeFont::parse(ttc);
  EXPECT_EQ(font->glyphCount(), 7);
  EXPECT_EQ(font->tableOffset("maxp"), 16 + 28);
}

TEST(OpenTypeFont, DirectoryLookups) {
  // A repeated tag keeps its first place and its last values.
  Bytes dir;
  dir.u32(0x00010000).u16(3).zeros(6);
  dir.tag("cmap").u32(0).u32(100).u32(1);
  dir.tag("head").u32(0).u32(200).u32(2);
  dir.tag("cmap").u32(0).u32(300).u32(3);
  auto font = OpenTypeFont::parse(dir);
  EXPECT_EQ(font->tableTags(), (std::vector<std::string>{"cmap", "head"}));
  EXPECT_EQ(font->tableOffset("cmap"), 300);
  EXPECT_EQ(font->tableRecord("cmap")->length, 3u);
  EXPECT_EQ(font->tableOffset("GSUB"), std::nullopt);
  EXPECT_FALSE(font->has("GSUB"));
  EXPECT_EQ(failure([&] { font->table("GSUB"); }), "Missing 'GSUB' table");
  // Tables past the end open; the first read fails.
  EXPECT_EQ(failure([&] { font->unitsPerEm(); }), "Read of 2 bytes at 218 is outside the font (60 bytes)");
  EXPECT_EQ(failure([&] { font->glyphCount(); }), "Missing 'maxp' table");
}

// Ten bytes end before the units field at offset 18, so the read fails. The second call must fail
// as well, and not return a value left behind by the first.
TEST(OpenTypeFont, AFailedLazyValueIsComputedAgain) {
  auto font = OpenTypeFont::parse(testing::sfnt({{"head", Bytes().zeros(10)}}));
  EXPECT_NE(failure([&] { font->unitsPerEm(); }), "(no failure)");
  EXPECT_NE(failure([&] { font->unitsPerEm(); }), "(no failure)");
}

}  // namespace
}  // namespace kolvane::font
