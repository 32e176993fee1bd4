/*
 * Feeds hand-built ink streams to readIsf and checks the strokes or the error text that come out.
 * Bytes collects the body piece by piece, block() nests one body inside another, and stream()
 * finally puts the header in front. Tests that expect success go through decode(), while the
 * failure tables call readIsf themselves and compare the message.
 */
#include "onenote/isf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace vellumor::onenote {
namespace {

// Builds ISF bytes by hand: tags and numbers as multi-byte values, blocks with their sizes.
struct Bytes {
  // Holds the body without a header, so that one Bytes can serve as the inside of another's block.
  std::vector<std::uint8_t> b;
  // Seven bits go into each byte, lowest first, and the high bit says that more follow: 300
  // becomes 0xAC 0x02. The loop runs at least once, so 0 still writes one byte.
  Bytes& mb(std::uint64_t v) {
    do {
      std::uint8_t c = v & 0x7F;
      v >>= 7;
      b.push_back(v ? c | 0x80 : c);
    } while (v);
    return *this;
  }
  // The sign sits in the lowest bit with the magnitude above it: 3 is written as 6 and -7 as 15.
  Bytes& smb(std::int64_t v) { return mb(v < 0 ? (std::uint64_t(-v) << 1) | 1 : std::uint64_t(v) << 1); }
  Bytes& raw(std::initializer_list<std::uint8_t> r) {
    b.insert(b.end(), r);
    return *this;
  }
  // Copies the float as it lies in memory, without swapping bytes.
  Bytes& f32(float f) {
    std::uint8_t c[4];
    std::memcpy(c, &f, 4);
    b.insert(b.end(), c, c + 4);
    return *this;
  }
  // The size is measured from inner at the time of the call, so inner has to be complete before it
  // is passed.
  Bytes& block(std::uint64_t tag, const Bytes& inner) {
    mb(tag).mb(inner.b.size());
    b.insert(b.end(), inner.b.begin(), inner.b.end());
    return *this;
  }
  // Writes version 0 and the body length before the body; an empty body gives the two bytes {0,
  // 0}. The object itself stays unchanged.
  std::vector<std::uint8_t> stream() const {
    Bytes s;
    s.mb(0).mb(b.size());
    s.b.insert(s.b.end(), b.begin(), b.end());
    return s.b;
  }
};

// A stroke of 8-bit packed x and y values.
Bytes stroke8(std::initializer_list<std::uint8_t> xs, std::initializer_list<std::uint8_t> ys) {
  Bytes s;
  // The point count is taken from xs alone, so ys and any column appended later need the same
  // number of values. The 0x08 before each column selects plain packing with 8 bits a value.
  s.mb(xs.size()).raw({0x08}).raw(xs).raw({0x08}).raw(ys);
  return s;
}

std::vector<IsfStroke> decode(const std::vector<std::uint8_t>& bytes) {
  auto r = readIsf(bytes);
  EXPECT_TRUE(r) << (r ? "" : r.error().message);
  // A failed read has already been reported above, and the empty list then stops the caller at its
  // size check.
  return r ? std::move(*r) : std::vector<IsfStroke>{};
}

TEST(Isf, EmptyStreamHasNoStrokes) { EXPECT_TRUE(decode({0, 0}).empty()); }

TEST(Isf, StrokeBeforeAnyAttributesUsesTheDefaults) {
  auto s = decode(Bytes().block(10, stroke8({1, 2}, {3, 0xFF})).stream());
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].xs, (std::vector<double>{1, 2}));
  // Packed values are signed, so the byte 0xFF comes out as -1.
  EXPECT_EQ(s[0].ys, (std::vector<double>{3, -1}));
  EXPECT_EQ(s[0].colour, 0u);
  EXPECT_EQ(s[0].width, 53);
  EXPECT_FALSE(s[0].highlighter);
  EXPECT_FALSE(s[0].pressures);
}

TEST(Isf, ColourReferenceBecomesRgb) {
  // The stored colour has red in its lowest byte and the result has it in the highest: 255 becomes
  // 0xFF0000.
  auto s = decode(Bytes().block(3, Bytes().mb(68).mb(255)).block(10, stroke8({1}, {1})).stream());
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].colour, 0xFF0000u);
}

TEST(Isf, HighlighterTakesTheLargerSideScaledByTheTransform) {
  Bytes da;
  // Width 50 and height 300 give a pen of 300, which the scale of 2 turns into 600. The points are
  // scaled by the same factor.
  da.mb(69).mb(50).mb(70).mb(300).mb(80).mb(1);
  Bytes ink;
  ink.block(3, da).mb(17).f32(2).block(10, stroke8({1, 2}, {3, 4}));
  auto s = decode(ink.stream());
  ASSERT_EQ(s.size(), 1u);
  EXPECT_TRUE(s[0].highlighter);
  EXPECT_DOUBLE_EQ(s[0].width, 600);
  EXPECT_EQ(s[0].xs, (std::vector<double>{2, 4}));
  EXPECT_EQ(s[0].ys, (std::vector<double>{6, 8}));

  // A raster operation starting with 9 marks a highlighter too; a mantissa after the width is skipped.
  Bytes ras;
  // The mantissa says size 1 but takes two bytes. Skipping one too few would read 0xBB as the next
  // tag and miss the raster operation.
  ras.mb(69).mb(40).mb(27).mb(1).raw({0xAA, 0xBB}).mb(87).raw({9, 0, 0, 0});
  auto h = decode(Bytes().block(3, ras).block(10, stroke8({1}, {1})).stream());
  ASSERT_EQ(h.size(), 1u);
  EXPECT_TRUE(h[0].highlighter);
  EXPECT_EQ(h[0].width, 53);  // the larger of width 40 and the default height
}

TEST(Isf, IndexPastTheTableTakesTheLastEntry) {
  Bytes table;
  for (std::uint64_t colour : {1, 2}) {
    Bytes da = Bytes().mb(68).mb(colour);
    // Each table entry is a size followed by its attributes. The size is pushed before
    // table.b.end() is evaluated, as C++17 orders a member call before its arguments, so the
    // iterator is not stale.
    table.mb(da.b.size()).b.insert(table.b.end(), da.b.begin(), da.b.end());
  }
  // Index 5 in a table of two picks the second entry, colour 2, whose low byte becomes red.
  auto s = decode(Bytes().block(2, table).mb(9).mb(5).block(10, stroke8({1}, {1})).stream());
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].colour, 0x020000u);
}

TEST(Isf, StrokesWithoutPointsOrWithoutXAreDropped) {
  EXPECT_TRUE(decode(Bytes().block(10, Bytes().mb(0)).stream()).empty());
  // This packet layout holds no x, so the stroke after it carries a single column. It is dropped
  // without an error.
  Bytes noX = Bytes().block(5, Bytes().mb(7));
  EXPECT_TRUE(decode(noX.block(10, Bytes().mb(1).raw({0x08, 5})).stream()).empty());
}

TEST(Isf, PressureIsScaledByTheMetricMaximum) {
  Bytes ink;
  ink.block(5, Bytes().mb(56));  // x, y, then normal pressure
  ink.block(25, Bytes().mb(56).mb(2).mb(0).smb(0));  // maximum 0 -> 1
  // With the maximum taken as 1, the values 0 and 5 give 0 and 5, and the second is capped at 1.
  ink.block(10, stroke8({1, 2}, {1, 2}).raw({0x08, 0, 5}));
  auto s = decode(ink.stream());
  ASSERT_EQ(s.size(), 1u);
  ASSERT_TRUE(s[0].pressures);
  EXPECT_EQ(*s[0].pressures, (std::vector<double>{0, 1}));

  Bytes deflt;
  deflt.block(5, Bytes().mb(56)).block(10, stroke8({1}, {1}).raw({0x08, 0x7F}));
  auto d = decode(deflt.stream());
  ASSERT_EQ(d.size(), 1u);
  // Without a metric block the maximum is 1023.
  EXPECT_DOUBLE_EQ((*d[0].pressures)[0], 127.0 / 1023);
}

TEST(Isf, PackedValues) {
  // Width 0 means 32 bits; delta-delta reads two signed numbers, then packed differences.
  Bytes wide;
  // The 32-bit value has its highest byte first: 0, 0, 1, 0 is 256. With one point, delta-delta
  // has just one starting number to read, here -7.
  wide.mb(1).raw({0x00, 0, 0, 1, 0}).raw({0x20}).smb(-7);
  auto w = decode(Bytes().block(10, wide).stream());
  ASSERT_EQ(w.size(), 1u);
  EXPECT_EQ(w[0].xs[0], 256);
  EXPECT_EQ(w[0].ys[0], -7);

  Bytes dd;
  // Each value is the difference plus twice the previous value minus the one before that. For x
  // the differences are 3, 0, 0, which gives 3, then 0+6-0 = 6, then 0+12-3 = 9.
  dd.mb(3).raw({0x28}).smb(3).smb(0).raw({0}).raw({0x28}).smb(1).smb(1).raw({0xFF});
  auto s = decode(Bytes().block(10, dd).stream());
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].xs, (std::vector<double>{3, 6, 9}));
  EXPECT_EQ(s[0].ys, (std::vector<double>{1, 3, 4}));  // 1, 1+2-0, -1+6-1
}

TEST(Isf, HuffmanValuesAndTheEscape) {
  // Table 0: prefix of ten ones is the escape; q = 2 (prefix 110, bits 00), r = 1 (prefix 10,
  // bit 0): (2 >> 1) << 32 | 1.
  Bytes st;
  // After the byte 0x80 the bits run 1111111111 0, then 110 00, then 10 0, and the rest is
  // padding. The result needs more than 32 bits.
  st.mb(1).raw({0x80, 0xFF, 0xD8, 0x80}).raw({0x08, 0});
  auto s = decode(Bytes().block(10, st).stream());
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].xs[0], 4294967297.0);

  // Prefix 0 is the value 0; 10 + bit 1 is -1; delta-delta runs over them: -1, -2, -3.
  Bytes small;
  // The x codes use five bits, 101 0 0. The other three are padding, and the y column starts on a
  // fresh byte with its own 0x80.
  small.mb(3).raw({0x80, 0b10100000}).raw({0x80, 0b00000000});
  auto t = decode(Bytes().block(10, small).stream());
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].xs, (std::vector<double>{-1, -2, -3}));
  EXPECT_EQ(t[0].ys, (std::vector<double>{0, 0, 0}));
}

TEST(Isf, Failures) {
  // Ten bytes are enough for 64 bits, so a number that goes on into an eleventh byte is refused.
  std::vector<std::uint8_t> tooLong(10, 0x80);
  tooLong.push_back(0);
  Bytes hugeCount;
  // Nine 0xFF and a 0x01 spell 2^64 - 1 points. The size check has to catch that without
  // overflowing and before space is set aside for them.
  hugeCount.raw({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}).raw({0x08, 1, 0x08, 1});
  // bytes is a whole stream with its header, and message is the error text without its "ISF: "
  // prefix. {0, 5, 1} promises five bytes and has one; {0, 2, 10, 5} has a full body, but the
  // block inside claims five bytes that are not there.
  struct Case {
    std::vector<std::uint8_t> bytes;
    const char* message;
  } cases[] = {
      {{1, 0}, "not ISF 1.0"},
      {{0, 5, 1}, "shorter than it says"},
      {{0, 2, 10, 5}, "a block runs past the end"},
      {Bytes().mb(40).mb(9).stream(), "a block runs past the end"},
      {Bytes().block(3, Bytes().mb(87).raw({9})).stream(), "a block runs past the end"},
      {{0x80}, "ends in the middle of a number"},
      {Bytes().mb(17).raw({0, 0}).stream(), "ends in the middle of a number"},
      {tooLong, "number too long"},
      {Bytes().block(10, stroke8({1}, {1})).block(14, Bytes().raw({1})).stream(),
       "custom compression tables are not supported"},
      {Bytes().block(10, Bytes().mb(1).raw({0x88, 0})).stream(), "custom Huffman table"},
      {Bytes().block(10, Bytes().mb(1).raw({0x40, 0})).stream(), "unknown packet compression"},
      {Bytes().block(10, Bytes().mb(1).raw({0xC0, 0})).stream(), "unknown packet compression"},
      {Bytes().block(10, Bytes().mb(5).raw({0x08, 1, 2})).stream(), "packet data runs past its stroke"},
      {Bytes().block(10, hugeCount).stream(), "packet data runs past its stroke"},
      {Bytes().block(10, Bytes().mb(1).raw({0x87, 0xFF, 0xFF})).stream(), "bad Huffman code"},
  };
  for (const auto& c : cases) {
    auto r = readIsf(c.bytes);
    ASSERT_FALSE(r) << c.message;
    EXPECT_EQ(r.error().kind, base::ErrorKind::Format);
    EXPECT_EQ(r.error().message, std::string("ISF: ") + c.message);
  }
}

// A transform that holds no number spoils the drawing as a whole (it would write "null" points); a
// block of zeros read as thousands of empty attribute sets is refused before it takes memory.
TEST(Isf, DamagedTransformsAndTablesFailTheDrawing) {
  // Table entries start with their size, so each zero byte stands for one empty entry: 20000 bytes
  // would make 20000 attribute sets.
  std::vector<std::uint8_t> zeros(20000, 0);
  // The third case has its bad value in the second table entry. No stroke selects that entry, yet
  // the whole drawing is refused.
  struct Case {
    std::vector<std::uint8_t> bytes;
    const char* message;
  } cases[] = {
      {Bytes().mb(16).f32(NAN).f32(0).f32(0).f32(1).f32(0).f32(0).block(10, stroke8({1}, {1})).stream(),
       "a transform holds a value that is no number"},
      {Bytes().mb(20).f32(INFINITY).f32(0).block(10, stroke8({1}, {1})).stream(),
       "a transform holds a value that is no number"},
      {Bytes().block(15, Bytes().mb(17).f32(1).mb(17).f32(NAN)).block(10, stroke8({1}, {1})).stream(),
       "a transform holds a value that is no number"},
      {Bytes().block(2, [&] {
         Bytes z;
         z.b = zeros;
         return z;
       }()).stream(),
       "too many drawing attributes"},
  };
  for (const auto& c : cases) {
    auto r = readIsf(c.bytes);
    ASSERT_FALSE(r) << c.message;
    EXPECT_EQ(r.error().message, std::string("ISF: ") + c.message);
  }
  // A huge but finite scale still decodes; the page fit keeps such content visible.
  auto big = decode(Bytes().mb(17).f32(3e38f).block(10, stroke8({1}, {1})).stream());
  ASSERT_EQ(big.size(), 1u);
  // Compared as float because the scale was stored as one; x is 1, so the product stays within
  // float range.
  EXPECT_FLOAT_EQ(static_cast<float>(big[0].xs[0]), 3e38f);
}

TEST(Isf, UnknownTagsAndPropertiesAreSkipped) {
  // Each item here has to be skipped by its exact length. One byte too many or too few and the
  // stroke at the end would be read from the wrong place.
  Bytes ink;
  ink.mb(0).mb(1).mb(2).mb(3).mb(4);    // ink space rectangle
  ink.block(1, Bytes().raw({1, 2, 3}));  // GUID table
  ink.mb(54).raw({1, 2, 3, 4, 5, 6, 7, 8});
  ink.mb(120).mb(1).raw({9, 9});         // custom property: size + 1 bytes
  ink.mb(40).mb(2).raw({7, 7});          // unknown tag with a size
  ink.mb(26).mb(3);
  ink.block(10, stroke8({4}, {5}));
  auto s = decode(ink.stream());
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].xs[0], 4);
}

}  // namespace
}  // namespace vellumor::onenote
