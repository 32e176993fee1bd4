#include <gtest/gtest.h>

#include "rich/lines.h"
#include "test_util.h"

namespace vellumor::rich {
namespace {

const std::u16string B = u"\u2022 ";
const std::u16string BOX = u"\uE45E ";

TEST(SelLines, EndRightAfterBreak) {
  const std::u16string t = u"one\ntwo two\nthree\nfour";
  EXPECT_EQ(selLines(t, {6, 18}), std::make_pair(4, 17));  // middle of line 2 to just after line 3
  EXPECT_EQ(selLines(t, TextSelection::collapsed(18)), std::make_pair(18, 22));
  EXPECT_EQ(selLines(u"a\n\nb", TextSelection::collapsed(2)), std::make_pair(2, 2));
}

TEST(LineStyle, HeadingCycle) {
  Styled s{u"line", {}};
  const char* names[] = {"Title", "Heading", "Subheading", "Normal text"};
  for (const char* name : names) {
    s = toggleLineStyle(s, TextSelection::collapsed(2), Kind::heading, std::nullopt).styled;
    EXPECT_EQ(lineStyleName(s, TextSelection::collapsed(2), std::nullopt), name);
  }
  EXPECT_TRUE(s.marks.empty());
  // Mixed levels step from the highest; a quote is replaced by level 1.
  const Styled mixed{u"a\nb", {mk(Kind::heading, 0, 1, 1), mk(Kind::heading, 2, 3, 2)}};
  EXPECT_EQ(toggleLineStyle(mixed, {0, 3}, Kind::heading, std::nullopt).styled.marks,
            (std::vector<Mark>{mk(Kind::heading, 0, 1, 3), mk(Kind::heading, 2, 3, 3)}));
  const Styled quoted{u"q", {mk(Kind::quote, 0, 1)}};
  EXPECT_EQ(toggleLineStyle(quoted, TextSelection::collapsed(0), Kind::heading, std::nullopt).styled.marks,
            (std::vector<Mark>{mk(Kind::heading, 0, 1, 1)}));
}

TEST(LineStyle, EmptyLineGoesPending) {
  const Styled s{u"a\n\nb", {}};
  const StyleSet quote{StylePair{Kind::quote, {}}, StylePair{Kind::bold, {}}};
  for (int round = 0; round < 2; ++round) {
    const auto r = toggleLineStyle(s, TextSelection::collapsed(2), Kind::heading, quote);
    EXPECT_EQ(r.styled, s);
    ASSERT_TRUE(r.pending);
    EXPECT_EQ(*r.pending, (StyleSet{StylePair{Kind::bold, {}}, StylePair{Kind::heading, 1}}));
    EXPECT_EQ(lineStyleName(s, TextSelection::collapsed(2), r.pending), "Title");
  }
}

TEST(LineStyle, QuoteOverMixedLines) {
  const Styled s{u"a\nb\nc", {mk(Kind::quote, 2, 3)}};
  const auto on = toggleLineStyle(s, {0, 5}, Kind::quote, std::nullopt);
  EXPECT_EQ(on.styled.marks, (std::vector<Mark>{mk(Kind::quote, 0, 1), mk(Kind::quote, 2, 3), mk(Kind::quote, 4, 5)}));
  EXPECT_TRUE(toggleLineStyle(on.styled, {0, 5}, Kind::quote, std::nullopt).styled.marks.empty());
  // Set directly: level 2, then none.
  auto set = setLineStyle(s, {0, 5}, Kind::heading, 2, std::nullopt);
  EXPECT_EQ(lineStyleName(set.styled, TextSelection::collapsed(0), std::nullopt), "Heading");
  set = setLineStyle(set.styled, {0, 5}, std::nullopt, {}, std::nullopt);
  EXPECT_TRUE(set.styled.marks.empty());
  EXPECT_EQ(lineStyleName(s, TextSelection::collapsed(2), std::nullopt), "Quote");
}

TEST(Lists, NumberBulletTask) {
  const Styled plain{u"a\nb\nc", {}};
  auto r = toggleList(plain, {0, 5}, ListStyle::number);
  EXPECT_EQ(r.styled.text, u"1. a\n2. b\n3. c");
  EXPECT_FALSE(r.pending);
  EXPECT_EQ(toggleList(r.styled, {0, 14}, ListStyle::number).styled.text, u"a\nb\nc");
  const Styled bullets{B + u"x\n" + B + u"y", {}};
  EXPECT_EQ(toggleList(bullets, {0, 6}, ListStyle::number).styled.text, u"1. x\n2. y");
  EXPECT_EQ(toggleList(plain, TextSelection::collapsed(2), ListStyle::task).styled.text, u"a\n" + BOX + u"b\nc");
  // One empty line among them: prefixes go on, the empty line gets one too.
  EXPECT_EQ(toggleList(Styled{B + u"x\n\n" + B + u"y", {}}, {0, 8}, ListStyle::bullet).styled.text, B + u"x\n" + B + u"\n" + B + u"y");
  // Removal keeps the indentation; other marks move with the text.
  const Styled indented{u"  " + B + u"deep", {mk(Kind::bold, 4, 8)}};
  const auto off = toggleList(indented, TextSelection::collapsed(6), ListStyle::bullet);
  EXPECT_EQ(off.styled, (Styled{u"  deep", {mk(Kind::bold, 2, 6)}}));
  EXPECT_EQ(kindOf(u"(iv) x"), ListStyle::number);
  EXPECT_EQ(kindOf(u"\uE186 x"), ListStyle::task);
  EXPECT_EQ(kindOf(u"x"), std::nullopt);
}

TEST(Lists, CaretRemapping) {
  const Styled s{u"  " + B + u"item", {}};  // prefix [2, 4)
  struct C { int caret, want; } cases[] = {
      {3, 2},  // inside the removed prefix: right after the indentation
      {6, 4},  // after the prefix: moves by the change in length
      {4, 2},  // exactly at the prefix end
      {1, 1},  // inside the indentation: stays
  };
  for (const C& c : cases)
    EXPECT_EQ(toggleList(s, TextSelection::collapsed(c.caret), ListStyle::bullet).selection,
              TextSelection::collapsed(c.want))
        << c.caret;
  // Numbers over a bullet: the prefix grows by one, a later caret follows, base and extent apart.
  const Styled two{B + u"a\n" + B + u"b", {}};
  EXPECT_EQ(toggleList(two, {7, 3}, ListStyle::number).selection, (TextSelection{9, 4}));
}

TEST(Tasks, ToggleAt) {
  const TextValue v{u"x\n  \uE45E milk", TextSelection::collapsed(1), {}};
  auto r = toggleTaskAt(v, 4);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->text, u"x\n  \uE186 milk");
  EXPECT_EQ(r->selection, v.selection);
  r = toggleTaskAt(*r, 5);  // just after the box
  ASSERT_TRUE(r);
  EXPECT_EQ(r->text, v.text);
  EXPECT_FALSE(toggleTaskAt(v, 6));
  EXPECT_FALSE(toggleTaskAt(v, 0));
  EXPECT_FALSE(toggleTaskAt(v, 99));
  EXPECT_FALSE(toggleTaskAt(v, -1));
}

}  // namespace
}  // namespace vellumor::rich
