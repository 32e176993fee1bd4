/*
 * Checks how MarkdownInput rewrites an edit as it is made: Enter continues or ends a list, a typed
 * blank turns markers into bullets and boxes, and pasted list markers are converted. Each edit is
 * given as the value before and the value after, and formatEditUpdate returns the value to use
 * instead, with its caret adjusted. The Roman numeral and fence helpers are tested directly at the
 * end.
 */
#include <gtest/gtest.h>

#include "rich/list_input.h"
#include "test_util.h"

namespace vellumor::rich {
namespace {

// Types one character at the caret of `before` (caret at the end of `head`).
TextValue typeAt(const std::u16string& head, const std::u16string& tail, char16_t ch) {
  const TextValue old{head + tail, TextSelection::collapsed(static_cast<int>(head.size())), {}};
  // The new value must look like a real keystroke, with one more character and the caret just
  // behind it.
  const TextValue neu{head + ch + tail, TextSelection::collapsed(static_cast<int>(head.size()) + 1), {}};
  return MarkdownInput::formatEditUpdate(old, neu);
}

struct EnterCase {
  std::u16string before;  // text up to the caret, the item line last
  std::u16string nextPrefix;  // empty: no new item
};

class EnterTest : public ::testing::TestWithParam<EnterCase> {};

TEST_P(EnterTest, NextMarker) {
  const EnterCase& c = GetParam();
  const TextValue r = typeAt(c.before, u"", u'\n');
  EXPECT_EQ(r.text, c.before + u"\n" + c.nextPrefix);
  EXPECT_EQ(r.selection, TextSelection::collapsed(static_cast<int>(r.text.size())));
}

// Single letters are ambiguous and the line above decides: "i." alone is Roman and gives "ii.",
// but after "h." it is a letter and gives "j.". "v." alone is a letter and gives "w.", but after
// "iv." it gives "vi.". A bracket closed by a full stop is no marker. The row of twenty nines goes
// beyond 64-bit integers, so counting must not depend on them. U+0085 does not end a line, so the
// item before it is still found.
INSTANTIATE_TEST_SUITE_P(Markers, EnterTest,
                         ::testing::Values(EnterCase{u"1. a", u"2. "}, EnterCase{u"9. a", u"10. "},
                                           EnterCase{u"a) a", u"b) "}, EnterCase{u"Z. a", u"AA. "},
                                           EnterCase{u"z. a", u"aa. "}, EnterCase{u"(iv) a", u"(v) "},
                                           EnterCase{u"i. a", u"ii. "}, EnterCase{u"I. a", u"II. "},
                                           EnterCase{u"h. a\ni. b", u"j. "}, EnterCase{u"iv. a\nv. b", u"vi. "},
                                           EnterCase{u"v. a", u"w. "}, EnterCase{u"u. a\nv. b", u"w. "},
                                           EnterCase{u"(1. a", u""}, EnterCase{u"007. a", u"8. "},
                                           EnterCase{u"  \u2022 a", u"  \u2022 "}, EnterCase{u"- a", u"\u2022 "},
                                           EnterCase{u"\uE186 done", u"\uE45E "},
                                           EnterCase{u"99999999999999999999. a", u"100000000000000000000. "},
                                           EnterCase{u"plain", u""},
                                           EnterCase{u"1. a\u0085b", u"2. "}));

// Enter on an item without content removes its marker and adds no second break; the caret stays on
// the emptied line at 5.
TEST(Enter, EmptyItemEndsList) {
  const TextValue r = typeAt(u"1. a\n2. ", u"\nrest", u'\n');
  EXPECT_EQ(r.text, u"1. a\n\nrest");
  EXPECT_EQ(r.selection, TextSelection::collapsed(5));
}

TEST(Enter, MidTextInsertsAfterBreak) {
  const TextValue r = typeAt(u"\u2022 a", u"\nz", u'\n');
  EXPECT_EQ(r.text, u"\u2022 a\n\u2022 \nz");
  EXPECT_EQ(r.selection, TextSelection::collapsed(6));
}

TEST(Typing, BulletAndBox) {
  TextValue r = typeAt(u"x\n-", u"", u' ');
  EXPECT_EQ(r.text, u"x\n\u2022 ");
  EXPECT_EQ(r.selection, TextSelection::collapsed(4));
  // The bullet and the brackets together become one box, so the caret lands at 4 although eight
  // characters stood before it.
  r = typeAt(u"  \u2022 [x]", u"", u' ');
  EXPECT_EQ(r.text, u"  \uE186 ");
  EXPECT_EQ(r.selection, TextSelection::collapsed(4));
  r = typeAt(u"\u2022 [ ]", u"tail", u' ');
  EXPECT_EQ(r.text, u"\uE45E tail");
  EXPECT_EQ(r.selection, TextSelection::collapsed(2));
  EXPECT_EQ(typeAt(u"a-", u"", u' ').text, u"a- ");
}

TEST(Typing, NothingInFence) {
  EXPECT_EQ(typeAt(u"```\n-", u"", u' ').text, u"```\n- ");
  EXPECT_EQ(typeAt(u"```\n1. a", u"", u'\n').text, u"```\n1. a\n");
  // The second fence line closes the first, so the typing rules apply again.
  EXPECT_EQ(typeAt(u"```\n```\n-", u"", u' ').text, u"```\n```\n\u2022 ");
}

TEST(Paste, ConvertsFileBullets) {
  const TextValue old{u"x", TextSelection::collapsed(1), {}};
  // The caret goes from 13 to 9, because "- [x]" shrinks by four characters to one box.
  const TextValue neu{u"x\n- a\n- [x] b", TextSelection::collapsed(13), {}};
  const TextValue r = MarkdownInput::formatEditUpdate(old, neu);
  EXPECT_EQ(r.text, u"x\n\u2022 a\n\uE186 b");
  EXPECT_EQ(r.selection, TextSelection::collapsed(static_cast<int>(r.text.size())));
  const TextValue same{u"x\nplain", TextSelection::collapsed(7), {}};
  EXPECT_EQ(MarkdownInput::formatEditUpdate(old, same), same);
}

TEST(Roman, Conversions) {
  EXPECT_EQ(MarkdownInput::toRoman(1994), u"mcmxciv");
  EXPECT_EQ(MarkdownInput::fromRoman(u"MCMXCIV"), 1994);
  // Only the standard spelling of a numeral is accepted: four equal signs in a row or "ic" for 99
  // give no value.
  EXPECT_EQ(MarkdownInput::fromRoman(u"iiii"), std::nullopt);
  EXPECT_EQ(MarkdownInput::fromRoman(u"ic"), std::nullopt);
  EXPECT_EQ(MarkdownInput::fromRoman(u"ab"), std::nullopt);
  EXPECT_TRUE(MarkdownInput::inFence(u"```\nx", 4));
  EXPECT_FALSE(MarkdownInput::inFence(u"```\n```\nx", 8));
}

}  // namespace
}  // namespace vellumor::rich
