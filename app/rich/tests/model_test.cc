/*
 * Checks the rich text value model through pure function calls, with no field or host set up.
 * Table rows feed marks into normalize and compare the exact list that comes back, while the later
 * tests cover splitting text into lines, finding fences and list prefixes, printing values and
 * finding grapheme boundaries. Offsets count UTF-16 code units, and ranges are half-open.
 */
#include <gtest/gtest.h>

#include "rich/rich.h"
#include "test_util.h"

namespace vellumor::rich {
namespace {

// One row of the table. The input marks may be unsorted, overlapping, empty or out of range; the
// expected marks must be listed in canonical order, because the vectors are compared element by
// element.
struct NormCase {
  const char* name;
  std::u16string text;
  std::vector<Mark> in;
  std::vector<Mark> out;
};

class NormalizeTest : public ::testing::TestWithParam<NormCase> {};

TEST_P(NormalizeTest, Canonical) {
  const NormCase& c = GetParam();
  EXPECT_EQ(normalize(c.text, c.in), c.out);
  // Normalising twice changes nothing.
  EXPECT_EQ(normalize(c.text, normalize(c.text, c.in)), c.out);
}

// A std::u16string rather than a literal, so that rows can join it to literals with +. A formula
// mark survives only when it covers exactly one of these characters.
const std::u16string F = u"\uFFFC";

// Inline marks are cut at line breaks: bold 0-5 over "ab\ncd" becomes 0-2 and 3-5. Line marks grow
// to their whole line instead, so heading 1-2 becomes 0-2, and on one line the mark given last
// wins. In the sorting row bold 0-1 and 1-3 first merge to 0-3, then precede italic 0-2 because
// kind ranks before end. The lambda supplies the test name suffixes, so row names must be unique
// and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Table, NormalizeTest,
    ::testing::Values(
        NormCase{"EmptyText", u"", {mk(Kind::bold, 0, 3), mk(Kind::heading, 0, 1, 1)}, {}},
        NormCase{"CutAtLineBreak", u"ab\ncd", {mk(Kind::bold, 0, 5)}, {mk(Kind::bold, 0, 2), mk(Kind::bold, 3, 5)}},
        NormCase{"LoneLineBreak", u"a\nb", {mk(Kind::bold, 1, 2)}, {}},
        NormCase{"MergeTouching", u"abcd", {mk(Kind::bold, 2, 4), mk(Kind::bold, 0, 2)}, {mk(Kind::bold, 0, 4)}},
        NormCase{"MergeOverlapping", u"abcdef", {mk(Kind::italic, 0, 3), mk(Kind::italic, 1, 6)},
                 {mk(Kind::italic, 0, 6)}},
        NormCase{"OtherKindsStayApart", u"abcd", {mk(Kind::bold, 0, 2), mk(Kind::italic, 2, 4)},
                 {mk(Kind::bold, 0, 2), mk(Kind::italic, 2, 4)}},
        NormCase{"OverlappingColours", u"abcdef", {mk(Kind::color, 2, 6, col(0xFF0000FF)), mk(Kind::color, 0, 4, col(0xFFFF0000))},
                 {mk(Kind::color, 0, 4, col(0xFFFF0000)), mk(Kind::color, 2, 6, col(0xFF0000FF))}},
        NormCase{"SameRangeDifferentValuesSortByValue", u"ab",
                 {mk(Kind::link, 0, 2, str(u"z")), mk(Kind::link, 0, 2, str(u"a"))},
                 {mk(Kind::link, 0, 2, str(u"a")), mk(Kind::link, 0, 2, str(u"z"))}},
        NormCase{"HeadingWidens", u"ab\ncd", {mk(Kind::heading, 1, 2, 2)}, {mk(Kind::heading, 0, 2, 2)}},
        NormCase{"HeadingOnBreakDrops", u"ab\ncd", {mk(Kind::heading, 2, 3, 1)}, {}},
        NormCase{"QuoteSkipsEmptyLine", u"a\n\nb", {mk(Kind::quote, 0, 4)}, {mk(Kind::quote, 0, 1), mk(Kind::quote, 3, 4)}},
        NormCase{"LastLineMarkWins", u"title", {mk(Kind::heading, 0, 5, 2), mk(Kind::quote, 1, 2)}, {mk(Kind::quote, 0, 5)}},
        NormCase{"FormulaOffPlaceholderDrops", u"xy", {mk(Kind::formula, 1, 2, str(u"a"))}, {}},
        NormCase{"FormulaOnPlaceholderStays", u"x" + F + u"y", {mk(Kind::formula, 1, 2, str(u"a"))},
                 {mk(Kind::formula, 1, 2, str(u"a"))}},
        NormCase{"EqualFormulasOnce", u"x" + F, {mk(Kind::formula, 1, 2, str(u"a")), mk(Kind::formula, 1, 2, str(u"a"))},
                 {mk(Kind::formula, 1, 2, str(u"a"))}},
        NormCase{"FormulaOverTwoCharsDrops", F + F, {mk(Kind::formula, 0, 2, str(u"a"))}, {}},
        NormCase{"Clamp", u"0123456789", {mk(Kind::strike, -5, 100)}, {mk(Kind::strike, 0, 10)}},
        NormCase{"EmptyDrops", u"abc", {mk(Kind::bold, 2, 2), mk(Kind::bold, 3, 1)}, {}},
        NormCase{"SortedStartKindEnd", u"abcdef",
                 {mk(Kind::italic, 0, 2), mk(Kind::bold, 1, 3), mk(Kind::bold, 0, 1, {}), mk(Kind::heading, 0, 6, 1)},
                 {mk(Kind::bold, 0, 3), mk(Kind::italic, 0, 2), mk(Kind::heading, 0, 6, 1)}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Lines, LinesOf) {
  // Even empty text has one line, so callers get at least one range here.
  EXPECT_EQ(linesOf(u""), (std::vector<LineRange>{{0, 0}}));
  // A trailing break opens an empty last line at 2, one past the break at 1.
  EXPECT_EQ(linesOf(u"a\n"), (std::vector<LineRange>{{0, 1}, {2, 2}}));
  EXPECT_EQ(linesOf(u"ab\n\ncd"), (std::vector<LineRange>{{0, 2}, {3, 3}, {4, 6}}));
}

TEST(Lines, FencedLines) {
  // The opening and closing fence lines count as fenced too, not just the code between them.
  EXPECT_EQ(fencedLines(u"```\ncode\n```\nplain"), (std::vector<bool>{true, true, true, false}));
  EXPECT_EQ(fencedLines(u"  ```x\nplain"), (std::vector<bool>{true, true}));  // unclosed
  EXPECT_EQ(fencedLines(u"\u3000```\nx"), (std::vector<bool>{true, true}));     // Unicode white space
  // Backquotes do not add up across a line break: two on one line and one on the next make no
  // fence.
  EXPECT_EQ(fencedLines(u"a``\n`"), (std::vector<bool>{false, false}));
}

// The result is where the text after a list prefix begins, or the line's start when there is no
// prefix. A marker needs its closing "." or ")" and a blank after it, so "iv x", "1.x" and "1."
// give 0. "viii" passes as a numeral, but "ab" and "iiiii" do not.
TEST(Lines, ContentStart) {
  struct C { std::u16string line; int start; } cases[] = {
      {u"  1) item", 5}, {u"\u2022 x", 2}, {u"(iv) x", 5}, {u"iv x", 0}, {u"1.x", 0},
      {u"\uE45E milk", 2}, {u"\uE186 done", 2}, {u"a. b", 3}, {u"ab. c", 0}, {u"viii. x", 6},
      {u"iiiii. x", 0}, {u"(12) x", 5}, {u"\t- x", 0}, {u"1.", 0}, {u"", 0}, {u"(a. x", 4},
  };
  for (const C& c : cases) {
    EXPECT_EQ(contentStart(c.line, 0, static_cast<int>(c.line.size())), c.start) << toUtf8(c.line);
  }
  // With a line that starts at 2, the result is still an offset into the whole text: two blanks,
  // "2." and a blank take 2 to 6, giving 7 rather than 5.
  const std::u16string two = u"x\n  2. y";
  EXPECT_EQ(contentStart(two, 2, static_cast<int>(two.size())), 7);
}

TEST(Model, Strings) {
  EXPECT_EQ(mk(Kind::bold, 0, 4).toString(), "bold[0,4]");
  EXPECT_EQ(mk(Kind::heading, 0, 5, 2).toString(), "heading[0,5 2]");
  EXPECT_EQ((Styled{u"ab", {mk(Kind::bold, 0, 1), mk(Kind::link, 1, 2, str(u"x"))}}).toString(),
            "\"ab\" [bold[0,1], link[1,2 x]]");
  EXPECT_EQ(toString(Kind::quote), "Kind.quote");
  EXPECT_EQ(toString(ListStyle::task), "ListStyle.task");
  // sameStyle compares kind and value and ignores the range.
  EXPECT_TRUE(mk(Kind::color, 0, 1, col(1)).sameStyle(mk(Kind::color, 5, 9, col(1))));
  EXPECT_FALSE(mk(Kind::color, 0, 1, col(1)).sameStyle(mk(Kind::color, 0, 1, col(2))));
  EXPECT_NE(mk(Kind::link, 0, 1), mk(Kind::link, 0, 1, str(u"")));  // none equals only none
}

TEST(Model, Graphemes) {
  // An emoji with a skin tone (two surrogate pairs) and "e" with a combining accent.
  const std::u16string t = u"a\U0001F44D\U0001F3FDe\u0301";
  // Both ends of the text are included. The emoji with its skin tone takes four code units, 1 to
  // 5, and "e" with its accent two, 5 to 7.
  EXPECT_EQ(graphemeBoundaries(t), (std::vector<int>{0, 1, 5, 7}));
  EXPECT_EQ(fromUtf8(toUtf8(t)), t);
}

}  // namespace
}  // namespace vellumor::rich
