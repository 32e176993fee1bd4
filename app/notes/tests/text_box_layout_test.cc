// Text box measuring with the bundle's Nunito.
#include "text_box_layout.h"

#include <gtest/gtest.h>

// The font set lives until exit and fontconfig does not free it: not ours to fix.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace vellumor::notes {
namespace {

class BoxLayout : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { (void)toolkit::loadFontFolder(NOTES_TEST_FONT_DIR); }
  void SetUp() override {
    // Without Nunito a fallback font would change every width, and the failures below would say
    // nothing about the layout.
    ASSERT_EQ(toolkit::resolvedFontFamily(textBoxStyle(14, 1.55)), "Nunito")
        << "the bundle's fonts are missing from " NOTES_TEST_FONT_DIR;
  }
  // The height of one unwrapped line, without the 8 units of padding that a box's rect adds.
  static double lineHeightOf(double size, double lineHeight) {
    return measureText("x", textBoxStyle(size, lineHeight), std::nullopt).height();
  }
};

TEST_F(BoxLayout, OutlineFollowsTheText) {
  const TextBox fixed({10, 20}, "word", 14, 1.55, std::nullopt, 300.0);
  // A fixed width counts as it is, however short the word: 300 + 8 of padding.
  EXPECT_EQ(fixed.rect().width(), 308);
  EXPECT_EQ(fixed.rect().left, 10);
  EXPECT_EQ(fixed.rect().top, 20);

  const TextBox natural({10, 20}, "word", 14, 1.55);
  const double wordWidth = measureText("word", textBoxStyle(14, 1.55), std::nullopt).width();
  EXPECT_GT(wordWidth, 14);
  EXPECT_LT(wordWidth, 100);
  EXPECT_DOUBLE_EQ(natural.rect().width(), wordWidth + 8);
  EXPECT_DOUBLE_EQ(natural.rect().height(), lineHeightOf(14, 1.55) + 8);

  const TextBox empty({0, 0}, "", 14, 1.55);
  EXPECT_EQ(empty.rect().width(), 8);
  EXPECT_GT(empty.rect().height(), 8 + 14);
}

TEST_F(BoxLayout, EmptyTextIsOneLineTall) {
  const TextBox empty({0, 0}, "", 14, 1.55);
  EXPECT_DOUBLE_EQ(empty.rect().height(), lineHeightOf(14, 1.55) + 8);
}

TEST_F(BoxLayout, AutomaticWidthWraps) {
  const std::string text = "a sentence long enough to wrap near the right edge of the page";
  const TextBox nearEdge({500, 0}, text, 14, 1.0);
  // From x = 500 there are 720 - 500 = 220 units to the page edge; 8 go to padding, so the text
  // wraps at 212.
  EXPECT_LE(nearEdge.rect().width(), 212 + 8);
  EXPECT_GT(nearEdge.rect().height(), 2 * lineHeightOf(14, 1.0));
  EXPECT_LE(Doc().withBoxes({nearEdge}).right(), 720);

  const TextBox roomy({0, 0}, text, 14, 1.0);
  EXPECT_DOUBLE_EQ(roomy.rect().height(), lineHeightOf(14, 1.0) + 8);
  // The same text on one line is wider than 220, which proves that the box above really had to
  // wrap.
  EXPECT_GT(roomy.rect().width(), 220);
}

TEST_F(BoxLayout, LineHeightIsAMultipleOfTheSize) {
  // The factor applies to the font size, not to the font's own line spacing: 20 * 2.0 = 40, give
  // or take 1 for rounding.
  EXPECT_NEAR(lineHeightOf(20, 2.0), 40, 1);
  EXPECT_NEAR(lineHeightOf(20, 1.0), 20, 1);
}

TEST_F(BoxLayout, LineHeightScalesLines) {
  EXPECT_NEAR(lineHeightOf(20, 2.0) / lineHeightOf(20, 1.0), 2.0, 0.05);
}

TEST_F(BoxLayout, IndexAtIsTheNearestOffset) {
  const TextBox box({100, 50}, "hello world", 14, 1.55);
  EXPECT_EQ(box.indexAt({100, 50}), 0);
  EXPECT_EQ(box.indexAt({0, 0}), 0) << "left of and above the inset";
  const Rect r = box.rect();
  // A point beyond the right edge gives the end of the text, and "hello world" has 11 characters.
  EXPECT_EQ(box.indexAt({r.right + 50, r.top + 10}), 11);
  const int middle = box.indexAt({(r.left + r.right) / 2, r.top + 10});
  EXPECT_GT(middle, 3);
  EXPECT_LT(middle, 8);
  // Offsets are UTF-16: a character outside the BMP counts twice.
  const TextBox emoji({0, 0}, "\xF0\x9F\x98\x80x", 14, 1.55);
  EXPECT_EQ(emoji.indexAt({1000, 10}), 3);
}

// A box is measured as it shows: its markup takes no room, escaped markup does.
TEST_F(BoxLayout, MarkupIsNotMeasured) {
  const TextBox styled({0, 0}, "**word**", 17, 1.55);
  // The C++ literal holds \*\*word\*\*, which shows as **word** with its four stars, so it must be
  // clearly wider than the bold word alone.
  const TextBox literal({0, 0}, "\\*\\*word\\*\\*", 17, 1.55);
  EXPECT_LT(styled.rect().width() + 10, literal.rect().width());
}

}  // namespace
}  // namespace vellumor::notes
