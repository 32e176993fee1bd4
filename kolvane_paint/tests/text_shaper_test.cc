#include "kolvane_paint/text_shaper.h"

#include <gtest/gtest.h>

namespace kolvane::paint {
namespace {

TEST(MathTextFonts, StylePicksFamilyWeightAndSlope) {
  const auto& fonts = MathTextFonts::standard();
  struct Case {
    TextFont font;
    const char* family;
    int weight;
    bool italic;
  } cases[] = {
      {{TextFamily::roman}, "Latin Modern Roman", 400, false},
      {{TextFamily::sans, true}, "Latin Modern Sans", 700, false},
      {{TextFamily::mono, false, true}, "Latin Modern Mono", 400, true},
      // Small capitals win over the family.
      {{TextFamily::sans, false, false, true}, "Latin Modern Roman Caps", 400, false},
      // Slanting is the painter's job, not the style's.
      {{TextFamily::roman, false, false, false, true}, "Latin Modern Roman", 400, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.font.toString());
    auto style = fonts.styleFor(c.font, toolkit::Color(0xFF112233), 12);
    EXPECT_EQ(style.family, c.family);
    EXPECT_EQ(style.weight, c.weight);
    EXPECT_EQ(style.italic, c.italic);
    EXPECT_EQ(style.size, 12);
    EXPECT_EQ(style.color, toolkit::Color(0xFF112233));
    // The shipped fonts are what the matcher really uses.
    EXPECT_EQ(toolkit::resolvedFontFamily(style), c.family);
  }
}

TEST(ParagraphTextShaper, MeasuresRunsInEmAndCachesThem) {
  ParagraphTextShaper shaper;
  auto word = shaper.shape(u"word", {});
  EXPECT_GT(word.width, 1.0);
  EXPECT_LT(word.width, 4.0);
  EXPECT_GT(word.ascent, 0.5);
  EXPECT_LT(word.ascent, 1.5);
  EXPECT_GT(word.descent, 0.0);
  EXPECT_LT(word.descent, 0.6);
  EXPECT_EQ(shaper.cachedRuns(), 1u);
  auto again = shaper.shape(u"word", {});
  EXPECT_EQ(again.width, word.width);
  EXPECT_EQ(shaper.cachedRuns(), 1u);

  TextFont bold{TextFamily::roman, true};
  EXPECT_GT(shaper.shape(u"word", bold).width, word.width);
  EXPECT_EQ(shaper.cachedRuns(), 2u);
  // Twice the text is twice as wide, within shaping noise.
  EXPECT_NEAR(shaper.shape(u"wordword", {}).width, 2 * word.width, 0.02);
  EXPECT_EQ(shaper.shape(u"", {}).width, 0);
}

TEST(ParagraphTextShaper, ParagraphIsOneLineAtTheRequestedSize) {
  ParagraphTextShaper shaper;
  auto para = shaper.buildParagraph(u"a long run of text that never wraps", {}, std::nullopt, 20);
  EXPECT_EQ(para.lineCount(), 1);
  auto small = shaper.buildParagraph(u"a long run of text that never wraps", {}, std::nullopt, 10);
  EXPECT_NEAR(para.width(), 2 * small.width(), 1.0);
}

TEST(ParagraphTextShaper, FirstStrongDirection) {
  struct Case {
    std::u16string text;
    bool rtl;
  } cases[] = {
      {u"", false},
      {u"12 + 3.5!", false},
      {u"abc", false},
      {u"\u05D0\u05D1", true},             // Hebrew
      {u"1, \u0627", true},                // digits are passed over
      {u"x \u0627", false},                // the first strong one decides
      {u"\u0391", false},                  // Greek
      {u"\U00010900", true},               // Phoenician, outside the BMP
      {u"\U0001E900", true},               // Adlam
      {u"\xD802", false},                  // a lone surrogate stands for itself
      {u"\uFB1D", true},
      {u"\uAC00", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParagraphTextShaper::firstStrongIsRightToLeft(c.text), c.rtl) << toolkit::toUtf8(c.text);
  }
}

TEST(ParagraphTextShaper, RequestedDirectionOrdersMixedRuns) {
  ParagraphTextShaper shaper;
  const std::u16string mixed = u"ab \u05D0\u05D1";
  auto natural = shaper.buildParagraph(mixed, {}, std::nullopt, 20);
  auto ltr = shaper.buildParagraph(mixed, {}, std::nullopt, 20, false);
  auto rtl = shaper.buildParagraph(mixed, {}, std::nullopt, 20, true);
  EXPECT_LT(ltr.caretRect(int(ltr.text().size() - mixed.size())).x, 1.0);
  EXPECT_NEAR(rtl.width(), natural.width(), 0.5);
  // Left to right the Latin word starts the line; right to left it ends it.
  const double aLtr = natural.caretRect(0).x;
  const double aRtl = rtl.caretRect(int(rtl.text().size() - mixed.size())).x;
  EXPECT_LT(aLtr, 1.0);
  EXPECT_GT(aRtl, natural.width() / 3);
}

// Our own rule decides, also where the full Unicode classes would see an earlier strong letter.
TEST(ParagraphTextShaper, UnrequestedDirectionFollowsTheFirstStrongRule) {
  ParagraphTextShaper shaper;
  struct Case {
    std::u16string text;
    bool firstAtRight;
  } cases[] = {
      {u"ab \u05D0\u05D1", false},
      {u"\u05D0\u05D1 ab", true},
      {u"12 \u05D0", true},
      {u"\u2160 \u05D0", true},          // a Roman numeral is passed over
      {u"\U0001D400 \u05D0", true},      // so is a math letter
      {u"\u2160 ab", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(toolkit::toUtf8(c.text));
    auto para = shaper.buildParagraph(c.text, {}, std::nullopt, 20);
    const double first = para.caretRect(int(para.text().size() - c.text.size())).x;
    if (c.firstAtRight)
      EXPECT_GT(first, para.width() / 3);
    else
      EXPECT_LT(first, 1.0);
  }
}

// A line height factor of 1.0 makes every run one em high, shared in proportion to the font's
// own ascent and descent, so descenders and accents stay inside the run.
TEST(ParagraphTextShaper, RunsAreOneEmHighAndHoldTheirDescenders) {
  ParagraphTextShaper shaper;
  for (TextFont font : {TextFont{TextFamily::roman}, TextFont{TextFamily::sans, true}, TextFont{TextFamily::mono},
                        TextFont{TextFamily::roman, false, true}, TextFont{TextFamily::roman, false, false, true}}) {
    SCOPED_TRACE(font.toString());
    for (const char16_t* text : {u"pg", u"\u00C4", u""}) {
      auto m = shaper.shape(text, font);
      EXPECT_NEAR(m.ascent + m.descent, 1.0, 1e-9);
      // "p" and "g" reach about 0.2 em below the baseline.
      EXPECT_GT(m.descent, 0.19);
      EXPECT_GT(m.ascent, 0.7);
    }
  }
}

TEST(ParagraphTextShaper, OneShaperPerFontSet) {
  auto& a = ParagraphTextShaper::shaperFor(MathTextFonts::standard());
  auto& b = ParagraphTextShaper::shaperFor(MathTextFonts::standard());
  EXPECT_EQ(&a, &b);
  MathTextFonts other = MathTextFonts::standard();
  other.fallbacks.push_back("Nunito");
  EXPECT_NE(&ParagraphTextShaper::shaperFor(other), &a);
  EXPECT_NE(other.hash(), MathTextFonts::standard().hash());
}

}  // namespace
}  // namespace kolvane::paint
