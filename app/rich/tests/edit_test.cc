/*
 * Checks the editing functions that work on a Styled value, a text with marks over half-open
 * ranges of it. Edits go in as a value plus a selection or offsets and come back as a new value,
 * so the tests compare whole results or their mark lists. A style chosen where there is no text to
 * carry it travels as an optional pending StyleSet: toggleStyle returns it, and replace and
 * activeStyles take it in. The other tests cover link lookup, line and word bounds, copying and
 * pastel colours.
 */
#include <gtest/gtest.h>

#include "rich/edit.h"
#include "test_util.h"

namespace vellumor::rich {
namespace {

// One placeholder character holds a formula's place in the text; the LaTeX sits in the data of the
// formula mark over it.
const std::u16string F = u"\uFFFC";

// Without pending styles, inserted text takes no style from a mark that merely touches it, and
// later marks shift by the change in length. Replacing [0, 1) with "QQ" leaves bold on the old "b"
// alone, which moves from [1, 2) to [2, 3). With the styles from stylesAt pending, the new text is
// bold too and joins that rest as [0, 3). A link is not carried on past its end even then.
TEST(Replace, MarksFollow) {
  // Bold ends where the link starts, so one insertion at 2 tests both edges: bold must not grow
  // and the link must move to [3, 5).
  const Styled s{u"abcd", {mk(Kind::bold, 0, 2), mk(Kind::link, 2, 4, str(u"x"))}};
  struct C {
    const char* name;
    int a, b;
    std::u16string t;
    StyleSet pending;
    Styled want;
  } cases[] = {
      {"InsertAtBoldEndStaysPlain", 2, 2, u"Z", {}, {u"abZcd", {mk(Kind::bold, 0, 2), mk(Kind::link, 3, 5, str(u"x"))}}},
      {"InsertWithBoldPending", 2, 2, u"Z", stylesAt(s, 2, 2),
       {u"abZcd", {mk(Kind::bold, 0, 3), mk(Kind::link, 3, 5, str(u"x"))}}},
      {"InsertAtLinkEndNotLinked", 4, 4, u"Z", stylesAt(s, 4, 4),
       {u"abcdZ", {mk(Kind::bold, 0, 2), mk(Kind::link, 2, 4, str(u"x"))}}},
      {"ReplaceFromMarkStart", 0, 1, u"QQ", {},
       {u"QQbcd", {mk(Kind::bold, 2, 3), mk(Kind::link, 3, 5, str(u"x"))}}},
      {"ReplaceFromMarkStartWithPending", 0, 1, u"QQ", stylesAt(s, 0, 1),
       {u"QQbcd", {mk(Kind::bold, 0, 3), mk(Kind::link, 3, 5, str(u"x"))}}},
      {"SpanningMarkCoversInsert", 1, 3, u"Z", {}, {u"aZd", {mk(Kind::bold, 0, 1), mk(Kind::link, 2, 3, str(u"x"))}}},
      {"DeletionIgnoresPending", 1, 3, u"", {StylePair{Kind::italic, {}}},
       {u"ad", {mk(Kind::bold, 0, 1), mk(Kind::link, 1, 2, str(u"x"))}}},
  };
  for (const C& c : cases) EXPECT_EQ(replace(s, c.a, c.b, c.t, c.pending), c.want) << c.name;
  // A pending heading over two inserted lines takes only the first, widened to the whole line.
  EXPECT_EQ(replace(Styled{u"xy", {}}, 1, 1, u"ab\ncd", {StylePair{Kind::heading, 1}}),
            (Styled{u"xab\ncdy", {mk(Kind::heading, 0, 3, 1)}}));
}

// Only the kinds in the list are cut. The colour splits around [3, 5), both remainders keep its
// value and its place in the order, and bold stays whole.
TEST(Cut, LeavesRemainders) {
  EXPECT_EQ(cut({mk(Kind::color, 0, 10, col(5)), mk(Kind::bold, 0, 10)}, {Kind::color}, 3, 5),
            (std::vector<Mark>{mk(Kind::color, 0, 3, col(5)), mk(Kind::color, 5, 10, col(5)), mk(Kind::bold, 0, 10)}));
}

TEST(ToggleStyle, Cases) {
  // Caret inside a word: the whole word, caret kept.
  const Styled words{u"one two", {}};
  auto r = toggleStyle(words, TextSelection::collapsed(5), Kind::bold, std::nullopt);
  EXPECT_EQ(r.styled.marks, (std::vector<Mark>{mk(Kind::bold, 4, 7)}));
  EXPECT_EQ(r.selection, TextSelection::collapsed(5));
  EXPECT_FALSE(r.pending);
  // Caret between blanks: only pending changes.
  const Styled blanks{u"a  b", {mk(Kind::italic, 0, 1)}};
  r = toggleStyle(blanks, TextSelection::collapsed(2), Kind::bold, std::nullopt);
  EXPECT_EQ(r.styled, blanks);
  ASSERT_TRUE(r.pending);
  EXPECT_EQ(*r.pending, (StyleSet{StylePair{Kind::bold, {}}}));
  // Bold is already pending here, so the toggle takes it out again and leaves an empty set.
  r = toggleStyle(blanks, TextSelection::collapsed(2), Kind::bold, StyleSet{StylePair{Kind::bold, {}}});
  EXPECT_EQ(*r.pending, StyleSet{});
  // Half bold becomes bold; fully bold (blanks aside) loses bold inside the range only.
  const Styled half{u"abcdef", {mk(Kind::bold, 0, 3)}};
  // The range [1, 5) is bold only up to 3, so bold is added, and the result merges with the old
  // mark into one [0, 5).
  r = toggleStyle(half, {1, 5}, Kind::bold, std::nullopt);
  EXPECT_EQ(r.styled.marks, (std::vector<Mark>{mk(Kind::bold, 0, 5)}));
  r = toggleStyle(r.styled, {1, 4}, Kind::bold, std::nullopt);
  EXPECT_EQ(r.styled.marks, (std::vector<Mark>{mk(Kind::bold, 0, 1), mk(Kind::bold, 4, 5)}));
  // The blank at 2 carries no bold, yet the range counts as fully bold, so the toggle removes both
  // marks instead of filling the gap.
  const Styled gap{u"ab cd", {mk(Kind::bold, 0, 2), mk(Kind::bold, 3, 5)}};
  EXPECT_TRUE(toggleStyle(gap, {0, 5}, Kind::bold, std::nullopt).styled.marks.empty());
  // Colours: the same twice removes it, another replaces it; any highlight switches highlight off.
  const Styled red{u"abcd", {mk(Kind::color, 0, 4, col(0xFFFF0000))}};
  EXPECT_TRUE(toggleStyle(red, {0, 4}, Kind::color, std::nullopt, col(0xFFFF0000)).styled.marks.empty());
  EXPECT_EQ(toggleStyle(red, {0, 4}, Kind::color, std::nullopt, col(0xFF0000FF)).styled.marks,
            (std::vector<Mark>{mk(Kind::color, 0, 4, col(0xFF0000FF))}));
  // The mark covers one of four characters and has another colour than the one passed in, and
  // still the toggle removes it. Text colour differs: there only an equal value switches it off.
  const Styled hl{u"abcd", {mk(Kind::highlight, 1, 2, col(0xFF00FF00))}};
  EXPECT_TRUE(toggleStyle(hl, {0, 4}, Kind::highlight, std::nullopt, col(0xFFFEEAB7)).styled.marks.empty());
}

// Blanks are skipped when a range is tested, so a range of blanks alone has every style asked for,
// while an empty range has none. For colours, a given value must match as well.
TEST(HasStyle, BlanksDoNotCount) {
  const Styled s{u"a b", {mk(Kind::bold, 0, 1), mk(Kind::bold, 2, 3)}};
  EXPECT_TRUE(hasStyle(s, Kind::bold, 0, 3));
  EXPECT_FALSE(hasStyle(s, Kind::bold, 1, 1));
  EXPECT_TRUE(hasStyle(Styled{u"   ", {}}, Kind::strike, 0, 3));
  EXPECT_FALSE(hasStyle(Styled{u"ab", {mk(Kind::color, 0, 2, col(1))}}, Kind::color, 0, 2, col(2)));
}

TEST(ActiveStyles, Cases) {
  const Styled s{u"\u2022 a  b\nTitle", {mk(Kind::bold, 2, 3), mk(Kind::heading, 7, 12, 1)}};
  using V = std::vector<std::string>;
  // The caret at 3 stands at the end of the bold "a", so bold still counts. The bullet comes from
  // the line's prefix, not from a mark.
  EXPECT_EQ(activeStyles(s, TextSelection::collapsed(3), std::nullopt), (V{"bold", "bullet"}));
  // Pending styles replace the inline ones found in the text; the list kind is still read from the
  // line.
  EXPECT_EQ(activeStyles(s, TextSelection::collapsed(3), StyleSet{StylePair{Kind::italic, {}}}), (V{"italic", "bullet"}));
  // Only blanks selected: every inline kind is active.
  EXPECT_EQ(activeStyles(s, {3, 5}, std::nullopt),
            (V{"bold", "italic", "strike", "code", "highlight", "color", "link", "formula", "bullet"}));
  EXPECT_EQ(activeStyles(s, TextSelection::collapsed(9), std::nullopt), (V{"heading"}));
  // Selections that reach outside the text, below 0 or past its end, give an empty list.
  EXPECT_EQ(activeStyles(s, {-1, -1}, std::nullopt), V{});
  EXPECT_EQ(activeStyles(s, {0, 99}, std::nullopt), V{});
  EXPECT_EQ(activeStyles(Styled{u"\uE186 x\n1. y", {}}, TextSelection::collapsed(8), std::nullopt), V{"number"});
  EXPECT_EQ(activeStyles(Styled{u"\uE186 x", {}}, TextSelection::collapsed(3), std::nullopt), V{"task"});
}

TEST(Links, LinkAt) {
  const Styled two{u"abcd", {mk(Kind::link, 0, 2, str(u"one.org")), mk(Kind::link, 2, 4, str(u"two.org"))}};
  EXPECT_EQ(linkAt(two, 2), u"https://two.org");  // the following link wins at a shared boundary
  EXPECT_EQ(linkAt(two, 1), u"https://one.org");
  EXPECT_EQ(linkAt(two, 4), u"https://two.org");  // at the very end: the link that ends there
  EXPECT_EQ(linkAt(two, 5), std::nullopt);
  EXPECT_EQ(linkAt(two, -1), std::nullopt);
  EXPECT_EQ(linkAt(Styled{u"ab", {mk(Kind::link, 0, 2, str(u"url"))}}, 1), std::nullopt);
  EXPECT_EQ(linkAt(Styled{u"ab", {mk(Kind::link, 0, 2, str(u"mailto:a@b"))}}, 1), u"mailto:a@b");
  // Typed addresses are found without a mark. The first covers [4, 19), leaving out the full stop
  // after it, and the second covers [22, 33), without the closing bracket.
  const Styled typed{u"see https://x.org/a. (http://y.io) z", {}};
  EXPECT_EQ(linkAt(typed, 10), u"https://x.org/a");
  EXPECT_EQ(linkAt(typed, 19), u"https://x.org/a");  // at its end
  EXPECT_EQ(linkAt(typed, 25), u"http://y.io");
  EXPECT_EQ(linkAt(typed, 35), std::nullopt);
  EXPECT_EQ(linkAt(Styled{u"xhttps://a.b", {}}, 5), std::nullopt);  // not at a word boundary
  EXPECT_EQ(linkAt(Styled{u"\u00E9https://a.b", {}}, 5), u"https://a.b");  // word boundaries are ASCII
}

TEST(Links, SetLinkAndClean) {
  const Styled s{u"abc", {mk(Kind::link, 0, 3, str(u"old"))}};
  EXPECT_EQ(setLink(s, 0, 3, u"  new "), (Styled{u"abc", {mk(Kind::link, 0, 3, str(u"new"))}}));
  // A target of blanks removes the link from [1, 2) only; both remainders keep the old target.
  EXPECT_EQ(setLink(s, 1, 2, u"  "), (Styled{u"abc", {mk(Kind::link, 0, 1, str(u"old")), mk(Kind::link, 2, 3, str(u"old"))}}));
  EXPECT_EQ(clean(u" "), std::nullopt);
  EXPECT_EQ(clean(u"a+b.c-d:x"), u"a+b.c-d:x");
  EXPECT_EQ(clean(u"1a:x"), u"https://1a:x");
}

TEST(Lines, LineAt) {
  const std::u16string t = u"ab\ncd\n";
  EXPECT_EQ(lineAt(t, 0), std::make_pair(0, 2));
  EXPECT_EQ(lineAt(t, 2), std::make_pair(0, 2));  // on the break: the line it ends
  EXPECT_EQ(lineAt(t, 3), std::make_pair(3, 5));  // after the break: the next line
  // The text ends in a break, so offset 6 is an empty line of its own. The negative offset below
  // counts as 0.
  EXPECT_EQ(lineAt(t, 6), std::make_pair(6, 6));
  EXPECT_EQ(lineAt(t, -4), std::make_pair(0, 2));
}

TEST(Copy, PartsAndPlainText) {
  const Styled s{u"a" + F + u"b" + F, {mk(Kind::bold, 0, 2), mk(Kind::formula, 1, 2, str(u"x^2")), mk(Kind::formula, 3, 4, str(u"y"))}};
  // A copied part keeps the formula marks its placeholders need but drops the bold over [0, 2).
  // Its plain form puts dollars around the LaTeX, which plainText leaves out; a placeholder with
  // no formula mark vanishes there.
  const CopiedPart p = copyPart(s, 0, 3);
  EXPECT_EQ(p.part, (Styled{u"a" + F + u"b", {mk(Kind::formula, 1, 2, str(u"x^2"))}}));
  EXPECT_EQ(p.plain, u"a$x^2$b");
  EXPECT_EQ(plainText(s), u"ax^2by");
  EXPECT_EQ(plainText(Styled{u"a" + F + u"b", {}}), u"ab");
  EXPECT_EQ(plainText(Styled{u"plain", {mk(Kind::bold, 0, 1)}}), u"plain");
}

// A channel of 0x00 rises to 0xAA and 0xFF stays, so red turns pink, black turns light grey and
// white is unchanged.
TEST(Colours, Pastel) {
  EXPECT_EQ(pastelOf(Color{0xFFFF0000}).argb, 0xFFFFAAAAu);
  EXPECT_EQ(pastelOf(Color{0xFF000000}).argb, 0xFFAAAAAAu);
  EXPECT_EQ(pastelOf(Color{0xFFFFFFFF}).argb, 0xFFFFFFFFu);
}

TEST(Words, WordOr) {
  // Accented letters belong to words here, although they count as a boundary before a typed
  // address.
  EXPECT_EQ(wordOr(u"h\u00E9llo w", TextSelection::collapsed(2)), std::make_pair(0, 5));
  EXPECT_EQ(wordOr(u"a  b", TextSelection::collapsed(2)), std::make_pair(2, 2));
  EXPECT_EQ(wordOr(u"snake_case x", TextSelection::collapsed(0)), std::make_pair(0, 10));
  // A selection that is not collapsed is put in order, not widened: {2, 1} gives [1, 2), not the
  // whole word.
  EXPECT_EQ(wordOr(u"abc", {2, 1}), std::make_pair(1, 2));
}

}  // namespace
}  // namespace vellumor::rich
