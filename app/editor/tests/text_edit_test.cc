#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "editor/text_rules.h"

namespace vellumor::editor {
namespace {

TEST(PageTextContinuation, OneLineFeedPerStartedLineBelowTheTextAtMostForty) {
  struct Case {
    double y, textHeight;
    int lines;
  };
  const Case cases[] = {
      {40 + 12, 0, 0},                       // within 12 units of the text's end
      {40 + 12.5, 0, 1},                     // just past: one line
      {100 + 40 + 26.35 * 3 + 5, 100, 4},    // floor(84.05 / 26.35) + 1
      {100 + 40 + 26.35 * 2 + 1, 100, 3},    // just into the third line
      {30, 100, 0},                          // above the end of the text
      {1e6, 0, 40},                          // far below: capped
      {std::numeric_limits<double>::quiet_NaN(), 0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(continueLines(c.y, c.textHeight), c.lines) << c.y << " " << c.textHeight;
}

std::vector<notes::TextBox> stack() {
  // Three boxes over one point, stored bottom to top.
  return {notes::TextBox({100, 100}, "low", 17, 1.55, "a", 200.0), notes::TextBox({100, 100}, "mid", 17, 1.55, "b", 200.0),
          notes::TextBox({100, 100}, "top", 17, 1.55, "c", 200.0)};
}

TEST(StackedBoxes, RepeatedTapsStepDownThroughTheStackAndWrapAround) {
  const notes::Point p{110, 110};
  const auto under = boxesAt(stack(), p);
  ASSERT_EQ(under.size(), 3u);
  EXPECT_EQ(under[0].id(), "c");  // topmost first
  std::optional<BoxTap> last;
  std::vector<std::string> opened;
  for (int i = 0; i < 4; ++i) {
    const auto k = boxToOpen(under, last, {p.x + i, p.y});
    ASSERT_TRUE(k);
    opened.push_back(under[*k].id());
    last = BoxTap{under[*k].id(), {p.x + i, p.y}};
  }
  EXPECT_EQ(opened, (std::vector<std::string>{"c", "b", "a", "c"}));
  // Ten units or more from the last tap: the topmost again.
  EXPECT_EQ(under[*boxToOpen(under, BoxTap{"c", {p.x - 10, p.y}}, p)].id(), "c");
  EXPECT_EQ(under[*boxToOpen(under, BoxTap{"b", {p.x - 10, p.y}}, p)].id(), "c");
  EXPECT_FALSE(boxToOpen({}, last, p));
}

TEST(StackedBoxes, RightAndBottomEdgesAreOutside) {
  const notes::TextBox b({10, 20}, "x", 17, 1.55, "e", 100.0);
  const notes::Rect r = b.rect();
  EXPECT_EQ(boxesAt({b}, {r.left, r.top}).size(), 1u);
  EXPECT_TRUE(boxesAt({b}, {r.right, r.top}).empty());
  EXPECT_TRUE(boxesAt({b}, {r.left, r.bottom}).empty());
}

TEST(NewBoxes, FirstLineCentredOnTheTapAndAnswerLinesGiveAtLeast48) {
  const notes::Point at = newBoxPosition({200, 300}, 17, 1.55);
  EXPECT_DOUBLE_EQ(at.x, 196);
  EXPECT_DOUBLE_EQ(at.y, 300 - (17 * 1.55 / 2 + 4));
  const LineBox shortLine = boxOnLine({100, 500, 130, 502}, 17, 1.55);
  EXPECT_DOUBLE_EQ(shortLine.width, 48);
  EXPECT_DOUBLE_EQ(shortLine.position.x, 96);
  const double baseline = ((1.55 - 1.364) / 2 + 1.011) * 17;
  EXPECT_NEAR(shortLine.position.y, 500 - 17.0 / 6 - baseline - 4, 1e-9);
  EXPECT_DOUBLE_EQ(boxOnLine({100, 500, 400, 502}, 17, 1.55).width, 300);
}

TEST(Indent, TabPutsFourSpacesShiftTabTakesThemBack) {
  struct Case {
    std::u16string text;
    int start, end;
    bool in;
    std::optional<std::u16string> result;
    int caret;
  };
  const Case cases[] = {
      {u"abc", 0, 3, true, u"    ", 4},                 // replaces the selection
      {u"ab", 1, 1, true, u"a    b", 5},
      {u"  x", 3, 3, false, u"x", 1},                    // leading spaces, caret stays after x
      {u"      ", 6, 6, false, u"  ", 2},                // four spaces before the caret
      {u"a\n   b", 6, 6, false, u"a\nb", 3},             // the second line's leading spaces
      {u"a\n  b", 2, 2, false, u"a\nb", 2},              // caret at the line start, before its spaces
      {u"a\n  b", 3, 3, false, u"a\n b", 2},             // spaces before the caret go first
      {u"abc", 1, 1, false, std::nullopt, 0},            // nothing to take
  };
  for (const Case& c : cases) {
    const auto r = indented(c.text, c.start, c.end, c.in);
    ASSERT_EQ(r.has_value(), c.result.has_value());
    if (!r) continue;
    EXPECT_EQ(r->text, *c.result);
    EXPECT_EQ(r->caret, c.caret);
  }
  EXPECT_FALSE(indented(u"abc", -1, -1, true));
}

// In list items Tab nests the item and Shift+Tab brings it back out, wherever the caret stands.
TEST(Indent, TabNestsListItemsAndShiftTabUnnestsThem) {
  struct Case {
    std::u16string text;
    int start, end;
    bool in;
    std::optional<std::u16string> result;
    int caret;
  };
  const Case cases[] = {
      {u"\u2022 item", 4, 4, true, u"    \u2022 item", 8},                      // caret inside the item
      {u"    \u2022 item", 10, 10, false, u"\u2022 item", 6},
      {u"  \u2022 a", 1, 1, false, u"\u2022 a", 0},                           // caret inside the indent
      {u"1. a", 4, 4, true, u"    1. a", 8},
      {u"x\n\u2022 a\n\u2022 b", 2, 7, true, u"x\n    \u2022 a\n    \u2022 b", 15},  // both items
      {u"\u2022 a", 3, 3, false, std::nullopt, 0},                           // not nested: nothing to take
      {u"a\n\u2022 b", 0, 5, true, u"    ", 4},                             // not all items: plain Tab
  };
  for (const Case& c : cases) {
    const auto r = indented(c.text, c.start, c.end, c.in);
    ASSERT_EQ(r.has_value(), c.result.has_value()) << c.start;
    if (!r) continue;
    EXPECT_EQ(r->text, *c.result);
    EXPECT_EQ(r->caret, c.caret);
  }
}

TEST(TextHighlight, SameColourAgainRemovesItOtherColourReplacesIt) {
  const rich::Color yellow{0xFFFFE066}, blue{0xFF9DB8FF};
  rich::Styled s{u"one two three", {}};
  const auto on = toggleHighlight(s, 4, 7, yellow);
  ASSERT_EQ(on.marks.size(), 1u);
  EXPECT_EQ(on.marks[0].kind, rich::Kind::highlight);
  EXPECT_EQ(on.marks[0].start, 4);
  EXPECT_EQ(on.marks[0].end, 7);
  EXPECT_TRUE(toggleHighlight(on, 4, 7, yellow).marks.empty());
  const auto other = toggleHighlight(on, 0, 13, blue);
  ASSERT_EQ(other.marks.size(), 1u);
  EXPECT_EQ(other.marks[0].value, rich::Value(blue));
  EXPECT_EQ(other.marks[0].end, 13);
}

TEST(TextHighlight, PressesWidenToWholeWords) {
  EXPECT_EQ(widenToWords(u"one two three", 5, 5), std::make_pair(4, 7));    // a tap inside a word
  EXPECT_EQ(widenToWords(u"one two three", 3, 4), std::make_pair(0, 7));    // a space between two words
  EXPECT_EQ(widenToWords(u"one two three", 9, 2), std::make_pair(0, 13));
  EXPECT_EQ(widenToWords(u"a, b", 2, 2), std::make_pair(2, 2));            // nothing but a space
}

}  // namespace
}  // namespace vellumor::editor
