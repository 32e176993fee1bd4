/*
 * Checks the conversion between Markdown files and the editor's Styled value in both directions.
 * parseMarkdown takes delimiters and tags out of the text and returns them as marks, and
 * toMarkdown writes marks back in whichever form reads correctly. The two bullet functions work by
 * line and translate only list markers between file and editor. Most write cases are parsed again,
 * so a change on one side that the other does not follow fails here. The last tests feed long runs
 * of unfinished forms to the parser.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "rich/markdown.h"
#include "test_util.h"

namespace vellumor::rich {
namespace {

const std::u16string F = u"\uFFFC";
// The editor shows a task as one box character where the file has "- [ ]" or "- [x]"; this one is
// open, the next is done.
const std::u16string OPEN = u"\uE45E";
const std::u16string DONE = u"\uE186";

// The name becomes part of the test's name through the generator at the end of the table, so it
// must be unique there and made of letters, digits or underscores.
struct ParseCase {
  const char* name;
  std::u16string file;
  Styled want;
};

class ParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseTest, Reads) {
  const ParseCase& c = GetParam();
  EXPECT_EQ(parseMarkdown(c.file), c.want);
}

// Inline forms may cross a plain line break but not a blank line; a mark that crosses one is
// split, as in [3, 4) and [5, 6) of "1. a\nb". Underscores next to letters do nothing, while stars
// between digits do work. A dollar form followed by a digit stays text, which keeps prices intact.
// In HighlightHole the inner highlight replaces the outer one over [2, 3) and leaves it in two
// pieces, as two highlights never overlap in the result. Malformed colours and tags whose names
// differ stay in the text as written.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseTest,
    ::testing::Values(
        ParseCase{"Heading1", u"# Title", {u"Title", {mk(Kind::heading, 0, 5, 1)}}},
        ParseCase{"DeepHeadingIsLevel3", u"#### Deep", {u"Deep", {mk(Kind::heading, 0, 4, 3)}}},
        ParseCase{"NoBlankNoHeading", u"#Title", {u"#Title", {}}},
        ParseCase{"SevenHashesPlain", u"####### x", {u"####### x", {}}},
        ParseCase{"EmptyHeading", u"# ", {u"", {}}},
        ParseCase{"Quote", u">> quoted", {u"quoted", {mk(Kind::quote, 0, 6)}}},
        ParseCase{"QuoteOneLine", u"> a\nb", {u"a\nb", {mk(Kind::quote, 0, 1)}}},
        ParseCase{"Bullets", u"- item\n* item\n+ item", {u"\u2022 item\n\u2022 item\n\u2022 item", {}}},
        ParseCase{"Tasks", u"- [ ] milk\n* [X] done", {OPEN + u" milk\n" + DONE + u" done", {}}},
        ParseCase{"ListJoinsPlainLines", u"1. **a\nb**", {u"1. a\nb", {mk(Kind::bold, 3, 4), mk(Kind::bold, 5, 6)}}},
        ParseCase{"BlankLineSplitsBlocks", u"*a\n\nb*", {u"*a\n\nb*", {}}},
        ParseCase{"BlockAfterBlank", u"a\n\n*b*", {u"a\n\nb", {mk(Kind::italic, 3, 4)}}},
        ParseCase{"Escape", u"a\\*b", {u"a*b", {}}},
        ParseCase{"EscapedHeading", u"\\# x", {u"# x", {}}},
        ParseCase{"EscapedBullet", u"\\- x", {u"- x", {}}},
        ParseCase{"SnakeCase", u"snake_case_name", {u"snake_case_name", {}}},
        ParseCase{"UnderscoreItalic", u"_a_ b", {u"a b", {mk(Kind::italic, 0, 1)}}},
        ParseCase{"Formula", u"$x^2$", {F, {mk(Kind::formula, 0, 1, str(u"x^2"))}}},
        ParseCase{"FormulaKeepsEscapes", u"$\\{a\\}$", {F, {mk(Kind::formula, 0, 1, str(u"\\{a\\}"))}}},
        ParseCase{"Money", u"$5 and $10", {u"$5 and $10", {}}},
        ParseCase{"FormulaBeforeDigit", u"$a$1", {u"$a$1", {}}},
        ParseCase{"FormulaInnerBlank", u"$ a$", {u"$ a$", {}}},
        ParseCase{"FormulaTag", u"<tex>x$y</tex>2", {F + u"2", {mk(Kind::formula, 0, 1, str(u"x$y"))}}},
        ParseCase{"CodeHidesBold", u"`**x**`", {u"**x**", {mk(Kind::code, 0, 5)}}},
        ParseCase{"CodeTagWithBackquote", u"<code>a`b</code>", {u"a`b", {mk(Kind::code, 0, 3)}}},
        ParseCase{"CodeKeepsEscapes", u"`a\\*b`", {u"a\\*b", {mk(Kind::code, 0, 4)}}},
        ParseCase{"Nested", u"**a *b* c**", {u"a b c", {mk(Kind::bold, 0, 5), mk(Kind::italic, 2, 3)}}},
        ParseCase{"BoldItalic", u"***x***", {u"x", {mk(Kind::bold, 0, 1), mk(Kind::italic, 0, 1)}}},
        ParseCase{"HighlightHole", u"<mark style=\"background:#ff0000\">a ==b== c</mark>",
                  {u"a b c", {mk(Kind::highlight, 0, 2, col(0xFFFF0000)), mk(Kind::highlight, 2, 3, col(0xFFFEEAB7)),
                              mk(Kind::highlight, 3, 5, col(0xFFFF0000))}}},
        ParseCase{"ColourTag", u"<span style=\"color:#4F7CF7\">hi</span>", {u"hi", {mk(Kind::color, 0, 2, col(0xFF4F7CF7))}}},
        ParseCase{"BadColourIsText", u"<span style=\"color:#4F7CF\">hi</span>", {u"<span style=\"color:#4F7CF\">hi</span>", {}}},
        ParseCase{"TagNamesMustAgree", u"<b>x</i>", {u"<b>x</i>", {}}},
        ParseCase{"LinkEscapedParen", u"[see](a\\)b)", {u"see", {mk(Kind::link, 0, 3, str(u"a)b"))}}},
        ParseCase{"LinkEmptyTarget", u"[see]()", {u"see", {mk(Kind::link, 0, 3, str(u""))}}},
        ParseCase{"LinkStyledText", u"[**a**](t)", {u"a", {mk(Kind::bold, 0, 1), mk(Kind::link, 0, 1, str(u"t"))}}},
        ParseCase{"FenceVerbatim", u"```\n**x**\na\\*b\n```", {u"```\n**x**\na\\*b\n```", {}}},
        ParseCase{"Crlf", u"a\r\n**b**", {u"a\nb", {mk(Kind::bold, 2, 3)}}},
        ParseCase{"LoneCrStays", u"a\rb\r", {u"a\rb\r", {}}},
        ParseCase{"ReservedCharacters", u"\uE02A`\uE02A`", {u"*\\*", {mk(Kind::code, 1, 3)}}},
        ParseCase{"StarsBetweenDigits", u"2*3*4", {u"234", {mk(Kind::italic, 1, 2)}}},
        ParseCase{"BoldWithSingleStar", u"**a*b**", {u"a*b", {mk(Kind::bold, 0, 3)}}},
        ParseCase{"StrikeAndHighlight", u"~~x~~ ==y==",
                  {u"x y", {mk(Kind::strike, 0, 1), mk(Kind::highlight, 2, 3, col(0xFFFEEAB7))}}},
        ParseCase{"UnicodeLettersBlockUnderscore", u"\u00E9_a_", {u"\u00E9_a_", {}}},
        ParseCase{"BomIsSpaceForDelimiters", u"*\uFEFFa*", {u"*\uFEFFa*", {}}},
        ParseCase{"NextLineIsNoSpaceForDelimiters", u"*\u0085a*", {u"\u0085a", {mk(Kind::italic, 0, 2)}}}),
    [](const auto& info) { return std::string(info.param.name); });

struct WriteCase {
  const char* name;
  Styled value;
  std::u16string file;
};

class WriteTest : public ::testing::TestWithParam<WriteCase> {};

// Two checks in one: the exact file text, and that parsing it returns the same value. A new row
// therefore needs a value the format can fully express; others belong in the separate write tests
// below.
TEST_P(WriteTest, WritesAndReadsBack) {
  const WriteCase& c = GetParam();
  const std::u16string file = toMarkdown(c.value);
  EXPECT_EQ(file, c.file);
  EXPECT_EQ(parseMarkdown(file), c.value);
}

// The plainest form that reads back correctly is expected. "a*b" needs no escape, but a backslash
// before a star does. Bold over [0, 4) with italic over [2, 4) would close in one run of stars, so
// tags are used. A formula before a digit needs <tex>, since the parser leaves "$x$2" as text.
// Only the default highlight colour has the short "==" form. Where bold ends inside code, the code
// is written in two pieces, because nothing inside backquotes is read as bold.
INSTANTIATE_TEST_SUITE_P(
    Table, WriteTest,
    ::testing::Values(
        WriteCase{"Bold", {u"Hello", {mk(Kind::bold, 0, 5)}}, u"**Hello**"},
        WriteCase{"StarNeedsNoEscape", {u"a*b", {}}, u"a*b"},
        WriteCase{"BackslashStar", {u"a \\*b", {}}, u"a \\\\\\*b"},
        WriteCase{"DashLine", {u"- x", {}}, u"\\- x"},
        WriteCase{"HashLine", {u"# x", {}}, u"\\# x"},
        WriteCase{"Tag", {u"#tag", {}}, u"#tag"},
        WriteCase{"Bullet", {u"\u2022 item", {}}, u"- item"},
        WriteCase{"Task", {OPEN + u" milk", {}}, u"- [ ] milk"},
        WriteCase{"Heading2", {u"Title", {mk(Kind::heading, 0, 5, 2)}}, u"## Title"},
        WriteCase{"Quote", {u"x", {mk(Kind::quote, 0, 1)}}, u"> x"},
        WriteCase{"BoldItalic", {u"ab", {mk(Kind::bold, 0, 2), mk(Kind::italic, 0, 2)}}, u"***ab***"},
        WriteCase{"NestedNeedsTags", {u"abcd", {mk(Kind::bold, 0, 4), mk(Kind::italic, 2, 4)}}, u"<b>ab<i>cd</i></b>"},
        WriteCase{"InnerBlank", {u"a b", {mk(Kind::bold, 0, 3)}}, u"**a b**"},
        WriteCase{"Formula", {u"x" + F + u"y", {mk(Kind::formula, 1, 2, str(u"\\frac{1}{2}"))}}, u"x$\\frac{1}{2}$y"},
        WriteCase{"CodeWithBackquote", {u"a`b", {mk(Kind::code, 0, 3)}}, u"<code>a`b</code>"},
        WriteCase{"DefaultHighlight", {u"hi", {mk(Kind::highlight, 0, 2, col(0xFFFEEAB7))}}, u"==hi=="},
        WriteCase{"Highlight", {u"hi", {mk(Kind::highlight, 0, 2, col(0xFF22B8CF))}},
                  u"<mark style=\"background:#22B8CF\">hi</mark>"},
        WriteCase{"Colour", {u"hi", {mk(Kind::color, 0, 2, col(0xFF4F7CF7))}}, u"<span style=\"color:#4F7CF7\">hi</span>"},
        WriteCase{"Link", {u"see", {mk(Kind::link, 0, 3, str(u"page"))}}, u"[see](page)"},
        WriteCase{"LinkOnListItem", {u"1. see", {mk(Kind::link, 3, 6, str(u"page"))}}, u"1. [see](page)"},
        WriteCase{"LinkTargetParenAndBackslash", {u"see", {mk(Kind::link, 0, 3, str(u"a)b\\c"))}}, u"[see](a\\)b\\\\c)"},
        WriteCase{"FormulaBeforeDigit", {F + u"2", {mk(Kind::formula, 0, 1, str(u"x"))}}, u"<tex>x</tex>2"},
        WriteCase{"FormulaWithDollar", {F, {mk(Kind::formula, 0, 1, str(u"a$b"))}}, u"<tex>a$b</tex>"},
        WriteCase{"FormulaInCode", {u"a" + F + u"b", {mk(Kind::code, 0, 1), mk(Kind::formula, 1, 2, str(u"x")), mk(Kind::code, 2, 3)}},
                  u"`a`$x$`b`"},
        WriteCase{"LinkOverCode", {u"ab", {mk(Kind::code, 0, 2), mk(Kind::link, 0, 2, str(u"t"))}}, u"[`ab`](t)"},
        WriteCase{"BoldIntoCode", {u"abcd", {mk(Kind::bold, 0, 3), mk(Kind::code, 2, 4)}}, u"**ab`c`**`d`"},
        WriteCase{"HighlightAroundCodeWithBackquote", {u"a`b", {mk(Kind::code, 0, 3), mk(Kind::highlight, 0, 3, col(0xFF22B8CF))}},
                  u"<mark style=\"background:#22B8CF\"><code>a`b</code></mark>"},
        WriteCase{"Fence", {u"```\n**x**\n```", {}}, u"```\n**x**\n```"},
        WriteCase{"BulletInFenceStays", {u"```\n\u2022 x\n```", {}}, u"```\n\u2022 x\n```"}),
    [](const auto& info) { return std::string(info.param.name); });

// These values hold something the file cannot say, so parsing would not return them unchanged and
// only the written text is compared.
TEST(Write, NotExpressedParts) {
  // Blanks at the ends of bold, and bold on a fenced line, are not written.
  EXPECT_EQ(toMarkdown({u" a ", {mk(Kind::bold, 0, 3)}}), u" **a** ");
  // The mark covers the whole line inside the fence. Stars written there would read back as plain
  // text, so the style is dropped.
  EXPECT_EQ(toMarkdown({u"```\nab\n```", {mk(Kind::bold, 4, 6)}}), u"```\nab\n```");
  // A bold mark over a list prefix starts at the content.
  EXPECT_EQ(toMarkdown({u"\u2022 ab", {mk(Kind::bold, 0, 4)}}), u"- **ab**");
  // A formula inside code keeps its LaTeX: the code is written around it.
  const Styled inCode{u"a" + F + u"b", {mk(Kind::code, 0, 3), mk(Kind::formula, 1, 2, str(u"x"))}};
  // The code mark is closed before the placeholder and opened again after it, because a dollar
  // form inside backquotes would be read as literal text.
  EXPECT_EQ(toMarkdown(inCode), u"`a`$x$`b`");
}

TEST(Write, FormatLimitsStayClean) {
  // Two colours over one stretch: the later one is written there, no tag leaks into the text.
  const Styled two{u"abcd", {mk(Kind::color, 0, 3, col(0xFFFF0000)), mk(Kind::color, 2, 4, col(0xFF0000FF))}};
  // The marks overlap on [2, 3). Blue comes later in the list and wins there, so the red tag
  // closes after "ab" and the tags never cross.
  EXPECT_EQ(toMarkdown(two), u"<span style=\"color:#FF0000\">ab</span><span style=\"color:#0000FF\">cd</span>");
  // Reading back gives the ranges as written, with red ending at 2 instead of 3.
  EXPECT_EQ(parseMarkdown(toMarkdown(two)),
            (Styled{u"abcd", {mk(Kind::color, 0, 2, col(0xFFFF0000)), mk(Kind::color, 2, 4, col(0xFF0000FF))}}));
  // Code ending in a backslash: the backslash leaves the code instead of escaping its delimiter.
  const Styled slash{u"a\\", {mk(Kind::code, 0, 2)}};
  // The text survives in full; only the code mark shrinks to [0, 1).
  EXPECT_EQ(parseMarkdown(toMarkdown(slash)), (Styled{u"a\\", {mk(Kind::code, 0, 1)}}));
  // A mark edge inside a surrogate pair moves to the pair's edge.
  const Styled emoji{u"a\U0001F600b", {mk(Kind::bold, 0, 2)}};
  // The emoji fills units 1 and 2, so an end at 2 would split it; the end moves on to 3.
  EXPECT_EQ(toMarkdown(emoji), u"**a\U0001F600**b");
  // One placeholder, two formula marks: one LaTeX is written.
  const Styled both{F, {mk(Kind::formula, 0, 1, str(u"a")), mk(Kind::formula, 0, 1, str(u"b"))}};
  EXPECT_EQ(toMarkdown(both), u"$a$");
}

// One value, three results: mode 0 writes short delimiters and leaves the star alone, mode 1
// escapes the star too, and mode 2 also uses tags instead of delimiters.
TEST(Write, ModesAreDistinct) {
  const Styled v{u"a*b", {mk(Kind::bold, 0, 3)}};
  EXPECT_EQ(detail::write(v, 0).text, u"**a*b**");
  EXPECT_EQ(detail::write(v, 1).text, u"**a\\*b**");
  EXPECT_EQ(detail::write(v, 2).text, u"<b>a\\*b</b>");
}

// A marker needs a blank after it, so "-a" and "--- " stay. A box needs exactly one blank before
// it and one after it; otherwise only the dash changes and the brackets remain text, as in "- [
// ]a".
TEST(Bullets, ForEditor) {
  struct C { std::u16string in, out; } cases[] = {
      {u"  - a", u"  \u2022 a"}, {u"\t* a", u"\t\u2022 a"}, {u"+ a", u"\u2022 a"}, {u"-a", u"-a"},
      {u"--- ", u"--- "}, {u"- ", u"\u2022 "}, {u"- [ ] a", OPEN + u" a"}, {u"- [x] a", DONE + u" a"},
      {u"* [X] a", DONE + u" a"}, {u"\u2022 [ ] a", OPEN + u" a"}, {u"- [ ]a", u"\u2022 [ ]a"},
      {u"-  [ ] a", u"\u2022  [ ] a"}, {u"1. a", u"1. a"},
  };
  for (const C& c : cases) EXPECT_EQ(bulletsForEditor(c.in), c.out) << toUtf8(c.in);
}

// Only a marker at the start of the line, after any indentation, is translated, and only with a
// blank behind it; a bullet in running text stays.
TEST(Bullets, ForFile) {
  struct C { std::u16string in, out; } cases[] = {
      {OPEN + u" a", u"- [ ] a"}, {u"  " + DONE + u" a", u"  - [x] a"}, {u"\u2022 a", u"- a"},
      {u"\u2022a", u"\u2022a"}, {u"x \u2022 a", u"x \u2022 a"},
  };
  for (const C& c : cases) EXPECT_EQ(bulletsForFile(c.in), c.out) << toUtf8(c.in);
}

TEST(Bullets, FencesUntouched) {
  // The first fence closes after two lines, so "- d" is converted again. The indented fence line
  // opens another one that runs to the end of the text, which is why "+ e" stays.
  const std::u16string text = u"- a\n```\n- b\n\u2022 c\n```\n- d\n  ```\n+ e";
  EXPECT_EQ(bulletsForEditor(text), u"\u2022 a\n```\n- b\n\u2022 c\n```\n\u2022 d\n  ```\n+ e");
  // The other direction obeys the same fences: a bullet and a box between them go to the file as
  // they are.
  const std::u16string editor = u"\u2022 a\n```\n\u2022 c\n" + OPEN + u" x\n```\n" + DONE + u" d";
  EXPECT_EQ(bulletsForFile(editor), u"- a\n```\n\u2022 c\n" + OPEN + u" x\n```\n- [x] d");
}

TEST(Bullets, EditorFileEditorIsIdentity) {
  const std::u16string lines[] = {
      u"\u2022 a", u"  \u2022 b", OPEN + u" c", u"\t" + DONE + u" d", u"- x", u"\u2022 [ ] y", u"\u2022\u2022 ", u"",
      u"1. z", u"\u2022 ", OPEN + u" ", u"```", u"\u2022 in fence", u"```",
  };
  std::u16string text;
  for (const auto& l : lines) text += l + u"\n";
  // "- x" and "• [ ] y" are the only lines whose editor form is not a fixed point of the trip.
  for (const auto& l : lines) {
    // "- x" is also the file form of a bullet and returns as one. "• [ ] y" goes out as "- [ ] y",
    // which returns as a box.
    if (l == u"- x" || l == u"\u2022 [ ] y") continue;
    EXPECT_EQ(bulletsForEditor(bulletsForFile(l)), l) << toUtf8(l);
  }
  // File form to editor form and back normalises "*", "+" and "X".
  EXPECT_EQ(bulletsForFile(bulletsForEditor(u"* a\n+ b\n* [X] c")), u"- a\n- b\n- [x] c");
}

TEST(Read, HostileInputStaysText) {
  // Unclosed delimiters everywhere: the text survives, whatever the styles.
  std::u16string t;
  // Every form is opened here and the order never lets them close neatly. Which marks come out is
  // left open; only the text must not be lost.
  for (int i = 0; i < 4000; ++i) t += u"**a*_$[<b>`~~==";
  const Styled s = parseMarkdown(t);
  EXPECT_FALSE(s.text.empty());
  // Deep nesting of tags reads without exhausting the stack.
  std::u16string deep;
  // Reading each nested tag by a recursive call would go 20000 levels deep, so this holds the
  // parser to a bounded stack depth.
  for (int i = 0; i < 20000; ++i) deep += u"<b>";
  deep += u"x";
  for (int i = 0; i < 20000; ++i) deep += u"</b>";
  EXPECT_FALSE(parseMarkdown(deep).text.empty());
}

TEST(Read, ManyHostileBlocksLeaveTheRestFormatted) {
  std::u16string block;
  // None of the 3000 tags in a block is closed, so the whole block must come back as literal text.
  for (int i = 0; i < 3000; ++i) block += u"<b>x";
  std::u16string t;
  // The blank line ends each block, so the unclosed tags cannot reach the next one or the bold
  // tail.
  for (int i = 0; i < 60; ++i) t += block + u"\n\n";
  t += u"**tail**";
  const Styled s = parseMarkdown(t);
  // Nothing is removed from the blocks, so text and source match unit for unit up to the tail: 60
  // times the block's 12000 units plus two breaks.
  EXPECT_EQ(s.text.substr(0, 60 * (block.size() + 2)), t.substr(0, 60 * (block.size() + 2)));
  ASSERT_TRUE(s.text.ends_with(u"tail"));
  ASSERT_FALSE(s.marks.empty());
  // The tail must still be bold after all the unfinished blocks before it. Its mark is the last
  // one and covers exactly the four units of "tail".
  EXPECT_EQ(s.marks.back(), (Mark{Kind::bold, static_cast<int>(s.text.size()) - 4, static_cast<int>(s.text.size()), {}}));
}

// Runs of half-made forms (link texts holding code, unclosed tags and colours) read the same
// however long they are and whatever the machine: the forms around them keep their marks.
TEST(Read, HalfMadeFormsDoNotCostTheFormsAroundThem) {
  // Each run leaves something open, and some hold complete code or links as well, so repeats can
  // combine in many ways across their borders.
  const std::u16string runs[] = {u"[`e`<", u"[<code>", u"[`a`](", u"<mark style=\"background:#aabbcc\">x",
                                 u"<span style=\"color:#123456\">", u"[<code>x</code>", u"*a **b ~~c ==d $e _f",
                                 u"[[[`]`"};
  for (const std::u16string& run : runs)
    for (int count : {16, 4000}) {
      // The run stands in the same block as both bold words, with no blank line to shield them.
      // The expectations are equal for 16 and 4000 repeats, so a limit that only long runs reach
      // would show up as a missing mark.
      std::u16string t = u"**bold** ";
      for (int i = 0; i < count; ++i) t += run;
      t += u" **after**";
      const Styled s = parseMarkdown(t);
      const std::string what = toUtf8(run) + " x " + std::to_string(count);
      // These two stop the test on failure, because the offsets checked below make sense only if
      // the text begins with "bold " and ends with " after".
      ASSERT_TRUE(s.text.starts_with(u"bold ")) << what;
      ASSERT_TRUE(s.text.ends_with(u" after")) << what;
      const int n = static_cast<int>(s.text.size());
      // The run may yield marks of its own between the two, so each expected mark is searched for
      // and not looked up by position.
      EXPECT_NE(std::find(s.marks.begin(), s.marks.end(), Mark{Kind::bold, 0, 4, {}}), s.marks.end()) << what;
      // "after" is five units long, which gives the range from n - 5 to n.
      EXPECT_NE(std::find(s.marks.begin(), s.marks.end(), Mark{Kind::bold, n - 5, n, {}}), s.marks.end()) << what;
    }
}

}  // namespace
}  // namespace vellumor::rich
