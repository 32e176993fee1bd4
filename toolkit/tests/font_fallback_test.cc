// Text measuring when the bundle's fonts are missing: its own process, so no other test has
// loaded fonts before it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <vector>

#include "toolkit/host.h"
#include "toolkit/text.h"

using namespace toolkit;

namespace {

class NoBundleFonts : public ::testing::Test {
 protected:
  // Replaces the bundle folder the test set-up points at.
  static void SetUpTestSuite() { ::setenv("VELLUMOR_FONT_DIR", "/nonexistent-vellumor-fonts", 1); }
};

// Without a face at all every layout read memory Pango never set: the same word measured
// 26.35, then 46.5, then over a million pixels tall.
TEST_F(NoBundleFonts, TheSameTextAlwaysMeasuresTheSame) {
  struct Case {
    const char* text;
    double size, lineHeight;
  };
  const Case cases[] = {{"first", 17, 1.55}, {"first", 30, 1.55}, {"two\nlines", 14, 0}, {"", 12, 2.5}};
  auto measure = [](const Case& c) {
    TextStyle s;
    s.size = c.size;
    s.lineHeight = c.lineHeight;
    ParagraphStyle p;
    p.maxWidth = 600;
    return TextLayout::fromUtf8(c.text, s, p).size();
  };
  std::vector<Size> first;
  for (const Case& c : cases) first.push_back(measure(c));
  EXPECT_FALSE(fontFamilies().empty()) << "the system's fonts stand in for the bundle's";
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const double lines = c.text == std::string("two\nlines") ? 2 : 1;
    if (c.lineHeight > 0) {
      EXPECT_NEAR(first[i].height, c.size * c.lineHeight * lines, 0.5) << c.text << " at " << c.size;
    } else {
      EXPECT_GT(first[i].height, c.size * lines) << c.text;
      EXPECT_LT(first[i].height, 2 * c.size * lines) << c.text;
    }
  }
  for (int round = 0; round < 5; ++round) {
    TextStyle other;
    other.family = round % 2 ? "no such family" : "monospace";
    other.size = 9 + 11 * round;
    (void)TextLayout::fromUtf8("something else", other).height();
    if (round % 2) Host::instance().reset();
    for (size_t i = 0; i < std::size(cases); ++i) {
      const Size now = measure(cases[i]);
      EXPECT_DOUBLE_EQ(now.height, first[i].height) << cases[i].text << " round " << round;
      EXPECT_DOUBLE_EQ(now.width, first[i].width) << cases[i].text << " round " << round;
    }
  }
}

}  // namespace
