#include <gtest/gtest.h>

#include "rich/offsets.h"
#include "rich/rich.h"

namespace vellumor::rich {
namespace {

TEST(Offsets, EmojiAndCombiningMarks) {
  // a, thumbs up with a skin tone (two pairs), e + combining acute, ü, lone low surrogate, z
  const std::u16string t = u"a\U0001F44D\U0001F3FDe\u0301\u00FC\xDC00z";
  const Utf8Offsets m(t);
  EXPECT_EQ(m.utf8(), "a\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD" "e\xCC\x81\xC3\xBC\xEF\xBF\xBDz");
  struct C { int u16, byte; } cases[] = {{0, 0}, {1, 1}, {3, 5}, {5, 9}, {6, 10}, {7, 12}, {8, 14}, {9, 17}, {10, 18}};
  for (const C& c : cases) {
    EXPECT_EQ(m.toUtf8(c.u16), c.byte) << c.u16;
    EXPECT_EQ(m.toUtf16(c.byte), c.u16) << c.byte;
  }
  EXPECT_EQ(m.toUtf8(2), 1);    // inside a pair: its start
  EXPECT_EQ(m.toUtf16(3), 1);   // inside a four-byte character: its start
  EXPECT_EQ(m.toUtf16(11), 6);  // inside the combining mark's two bytes
  EXPECT_EQ(m.toUtf16(99), 10);
  EXPECT_EQ(m.toUtf8(-3), 0);
  // Every grapheme boundary maps there and back unchanged.
  for (int g : graphemeBoundaries(t)) EXPECT_EQ(m.toUtf16(m.toUtf8(g)), g);
}

TEST(Offsets, Empty) {
  const Utf8Offsets m(u"");
  EXPECT_EQ(m.toUtf8(0), 0);
  EXPECT_EQ(m.toUtf16(0), 0);
}

}  // namespace
}  // namespace vellumor::rich
