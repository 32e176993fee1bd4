/*
 * Checks what happens to text right after a character is typed: autoformat turns finished Markdown
 * signs into marks, and typedFormula turns dollar signs into formulas. Each case passes the text
 * with the new character already in it and the caret behind it. An empty result means the text
 * stays as typed; otherwise the new text, the caret and either the pending styles or the formula
 * state are compared. Caret numbers are UTF-16 offsets, so they must follow a change to a sample.
 */
#include <gtest/gtest.h>

#include "rich/autoformat.h"
#include "test_util.h"

namespace vellumor::rich {
namespace {

// The one character that holds a formula's place in the text; its LaTeX lives in the mark that
// covers it.
const std::u16string F = u"\uFFFC";

// The text after the last character went in, caret after it.
struct Typed {
  Styled s;
  int caret;
};
Typed typed(std::u16string before, std::u16string after = u"") {
  return {Styled{before + after, {}}, static_cast<int>(before.size())};
}

TEST(Autoformat, LinePrefixes) {
  auto r = autoformat(typed(u"# ").s, 2);
  ASSERT_TRUE(r);
  // With the prefix removed the line is empty and no mark can cover it, so the heading is returned
  // as pending for the next typed character.
  EXPECT_EQ(r->styled, (Styled{u"", {}}));
  EXPECT_EQ(r->caret, 0);
  EXPECT_EQ(r->pending, (StyleSet{StylePair{Kind::heading, 1}}));
  r = autoformat(typed(u"x\n### ").s, 6);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->pending, (StyleSet{StylePair{Kind::heading, 3}}));
  // Headings stop at level 3, so four signs stay plain text.
  EXPECT_FALSE(autoformat(typed(u"#### ").s, 5));
  r = autoformat(typed(u"> ").s, 2);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->pending, (StyleSet{StylePair{Kind::quote, {}}}));
  // The blank typed before existing text makes the whole line a heading.
  const Typed rest = typed(u"# ", u"rest");
  r = autoformat(rest.s, rest.caret);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->styled, (Styled{u"rest", {mk(Kind::heading, 0, 4, 1)}}));
  EXPECT_EQ(r->caret, 0);
}

TEST(Autoformat, Link) {
  const auto r = autoformat(typed(u"see [docs](intro)").s, 17);
  ASSERT_TRUE(r);
  // The label moves left by one as the bracket goes: "docs" ends up at 4 to 8, and the caret lands
  // behind it.
  EXPECT_EQ(r->styled, (Styled{u"see docs", {mk(Kind::link, 4, 8, str(u"intro"))}}));
  EXPECT_EQ(r->caret, 8);
  EXPECT_TRUE(r->pending.empty());
}

TEST(Autoformat, InlineDelimiters) {
  struct C { std::u16string in; Styled want; } cases[] = {
      {u"*word*", {u"word", {mk(Kind::italic, 0, 4)}}},
      {u"**word**", {u"word", {mk(Kind::bold, 0, 4)}}},
      {u"~~old~~", {u"old", {mk(Kind::strike, 0, 3)}}},
      {u"==key==", {u"key", {mk(Kind::highlight, 0, 3, col(0xFFFEEAB7))}}},
      {u"`code`", {u"code", {mk(Kind::code, 0, 4)}}},
      {u"_word_", {u"word", {mk(Kind::italic, 0, 4)}}},
      {u"a **b c**", {u"a b c", {mk(Kind::bold, 2, 5)}}},
  };
  for (const C& c : cases) {
    const auto r = autoformat(Styled{c.in, {}}, static_cast<int>(c.in.size()));
    ASSERT_TRUE(r) << toUtf8(c.in);
    EXPECT_EQ(r->styled, c.want) << toUtf8(c.in);
    EXPECT_EQ(r->caret, static_cast<int>(c.want.text.size()));
    EXPECT_TRUE(r->pending.empty());  // typing on is outside the style
  }
  // Refused in turn: an opener after a digit, an opener inside a word, a blank after the opener,
  // nothing between the signs, and an opener after a letter.
  for (std::u16string in : {u"2*3*", u"snake_case_", u"* word*", u"**", u"a*b*"})
    EXPECT_FALSE(autoformat(Styled{in, {}}, static_cast<int>(in.size()))) << toUtf8(in);
  // Typing on after bold keeps other styles of the caret, not the closed one.
  const Styled boldItalic{u"**ab**", {mk(Kind::italic, 0, 6)}};
  const auto r = autoformat(boldItalic, 6);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->pending, (StyleSet{StylePair{Kind::italic, {}}}));
}

TEST(Autoformat, NotInCodeOrFence) {
  const Styled code{u"x*a*", {mk(Kind::code, 0, 4)}};
  EXPECT_FALSE(autoformat(code, 4));
  EXPECT_FALSE(typedFormula(Styled{u"`$x", {mk(Kind::code, 0, 3)}}, 3));
  // The fence is never closed, yet the line below it already counts as code.
  const Styled fence{u"```\n**a**", {}};
  EXPECT_FALSE(autoformat(fence, 9));
  EXPECT_FALSE(typedFormula(Styled{u"```\n$x", {}}, 6));
}

TEST(TypedFormula, Cases) {
  auto r = typedFormula(Styled{u"$$", {}}, 2);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->styled, (Styled{F, {mk(Kind::formula, 0, 1, str(u""))}}));
  EXPECT_TRUE(r->open);
  // The caret is the offset of the formula character, not the place behind it.
  EXPECT_EQ(r->caret, 0);

  r = typedFormula(Styled{u"a $x", {}}, 4);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->styled, (Styled{u"a " + F, {mk(Kind::formula, 2, 3, str(u""))}}));
  EXPECT_TRUE(r->open);
  // The typed x is not put into the LaTeX, which stays empty; it is handed over in keys, to be
  // entered into the open formula.
  EXPECT_EQ(r->keys, u"x");
  EXPECT_EQ(r->caret, 2);

  r = typedFormula(Styled{u"$5x", {}}, 3);
  ASSERT_TRUE(r);
  // A digit alone may be a price, but a letter after it makes this a formula, and both characters
  // are handed on.
  EXPECT_EQ(r->keys, u"5x");

  // Prices, a blank after the dollar, a letter before it and an escaped dollar do not start a
  // formula. "$5 + 3" stays text only until the closing dollar arrives, as the next case shows.
  for (std::u16string in : {u"$5", u"$5,50", u"$ 5$", u"a$x", u"\\$x", u"$5 + 3"})
    EXPECT_FALSE(typedFormula(Styled{in, {}}, static_cast<int>(in.size()))) << toUtf8(in);

  r = typedFormula(Styled{u"$5 + 3$", {}}, 7);
  ASSERT_TRUE(r);
  EXPECT_FALSE(r->open);
  EXPECT_EQ(r->styled, (Styled{F, {mk(Kind::formula, 0, 1, str(u"5 + 3"))}}));
  EXPECT_EQ(r->caret, 0);

  // The conversion decides; an empty LaTeX leaves the text alone.
  const LatexFromTyped squeeze = [](std::u16string_view t) {
    std::u16string out;
    for (char16_t c : t)
      if (c != u' ') out += c;
    return out;
  };
  r = typedFormula(Styled{u"$5 + 3$", {}}, 7, squeeze);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->styled.marks, (std::vector<Mark>{mk(Kind::formula, 0, 1, str(u"5+3"))}));
  EXPECT_FALSE(typedFormula(Styled{u"$x$", {}}, 3, [](std::u16string_view) { return std::u16string(); }));
}

}  // namespace
}  // namespace vellumor::rich
