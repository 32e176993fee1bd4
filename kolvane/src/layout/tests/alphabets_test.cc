/*
 * Checks how characters are mapped to styled code points, how characters and text are classified,
 * and how option values are printed. One parameterised test runs a table of commands, characters
 * and expected code points through the variant choice and then the mapping. The remaining tests
 * call the classifying and printing functions directly and share no state.
 */
#include "kolvane/layout/alphabets.h"

#include <gtest/gtest.h>

namespace kolvane::layout {
namespace {

struct StyleCase {
  const char16_t* command;  // empty: the default alphabet
  char32_t c;
  char32_t expected;
};

class Styled : public ::testing::TestWithParam<StyleCase> {};

TEST_P(Styled, MapsThroughTheAlphabet) {
  const auto& p = GetParam();
  // An empty command takes the path of a formula without an alphabet command, where the variant
  // depends on the character alone.
  const std::u16string_view cmd(p.command);
  const MathVariant v = cmd.empty() ? defaultVariant(p.c) : variantFor(cmd, p.c);
  EXPECT_EQ(static_cast<uint32_t>(styledCodePoint(p.c, v)), static_cast<uint32_t>(p.expected));
}

// The table favours exceptions: h maps to U+210E because Unicode has no italic h in the main
// block, capital gamma stays upright by default while small alpha turns italic, and characters
// without a styled form, such as a plus under `boldsymbol`, come back unchanged.
INSTANTIATE_TEST_SUITE_P(Alphabets, Styled,
                         ::testing::Values(StyleCase{u"", 'x', 0x1D465}, StyleCase{u"", 'h', 0x210E},
                                           StyleCase{u"", 0x393, 0x393}, StyleCase{u"", 0x3B1, 0x1D6FC},
                                           StyleCase{u"mathbb", 'A', 0x1D538}, StyleCase{u"mathbb", 'R', 0x211D},
                                           StyleCase{u"mathcal", 'B', 0x212C}, StyleCase{u"mathbf", '2', 0x1D7D0},
                                           StyleCase{u"mathit", '2', '2'}, StyleCase{u"mathsf", 0x3B1, 0x1D770},
                                           StyleCase{u"mathsfup", 0x3B1, 0x1D6FC},
                                           StyleCase{u"boldsymbol", 0x393, 0x1D6AA},
                                           StyleCase{u"boldsymbol", 'x', 0x1D499}, StyleCase{u"boldsymbol", '+', '+'},
                                           StyleCase{u"mathbbit", 'd', 0x2146}, StyleCase{u"mathbbit", 'x', 0x1D465},
                                           StyleCase{u"mathfrak", 'Z', 0x2128}, StyleCase{u"mathtt", 'a', 0x1D68A},
                                           StyleCase{u"mathit", 0x131, 0x1D6A4}, StyleCase{u"mathbf", 0x131, 0x131},
                                           StyleCase{u"mathrm", 'x', 'x'}));

TEST(Alphabets, CharacterClasses) {
  EXPECT_TRUE(invisibleText(u"\u200B"));
  EXPECT_TRUE(invisibleText(u""));
  // One visible character is enough to make the text visible, while empty text counts as
  // invisible.
  EXPECT_FALSE(invisibleText(u"a\u200B"));
  EXPECT_FALSE(isInvisible(0xAC));
  EXPECT_TRUE(isCombiningMark(0x301));
  EXPECT_EQ(wideForm(0xFF0B), std::optional<char32_t>('+'));
  EXPECT_EQ(wideForm(0xFF0D), std::optional<char32_t>(0x2212));
  EXPECT_FALSE(wideForm(0xFF21).has_value());
  EXPECT_EQ(wideAtom(0xFF0B), std::optional<AtomType>(AtomType::bin));
  EXPECT_EQ(wideAtom(0xFF08), std::optional<AtomType>(AtomType::open));
  EXPECT_EQ(wideAtom(0x3001), std::optional<AtomType>(AtomType::punct));
  EXPECT_TRUE(hasDirection('(', AtomType::ord));
  EXPECT_TRUE(hasDirection(0x2192, AtomType::rel));
  EXPECT_FALSE(hasDirection('x', AtomType::ord));
}

TEST(Alphabets, ScriptsAndDirection) {
  EXPECT_EQ(scriptOf(0x5D0), 1);
  EXPECT_EQ(scriptOf(0x628), 2);
  // Digits give 0 even inside a script's own block, unlike the letters around them. The other
  // values are distinct powers of two.
  EXPECT_EQ(scriptOf(0x660), 0);
  EXPECT_EQ(scriptOf(0x905), 16);
  EXPECT_EQ(scriptOf(0x966), 0);  // Devanagari digit
  EXPECT_EQ(scriptOf(0xE01), 32);
  EXPECT_FALSE(isRtlText(u"123 abc"));
  // The leading digits do not settle the direction; the Hebrew letters after them do.
  EXPECT_TRUE(isRtlText(u"123 \u05E9\u05DC\u05D5\u05DD"));
  EXPECT_FALSE(isRtlText(u"123"));
}

}  // namespace
}  // namespace kolvane::layout

#include "kolvane/layout/options.h"
#include "kolvane/layout/text_font.h"

namespace kolvane::layout {
namespace {
TEST(Printing, EnumerationsAndFonts) {
  EXPECT_EQ(toString(MathVariant::doubleStruck), "MathVariant.doubleStruck");
  EXPECT_EQ(toString(LineBreaking::automatic), "LineBreaking.auto");
  EXPECT_EQ(TextFont{}.toString(), "roman");
  // Family and switches are joined with plus signs, and only those that are set appear.
  EXPECT_EQ((TextFont{TextFamily::sans, true, true, true, false}).toString(), "sans+bold+italic+sc");
}
}  // namespace
}  // namespace kolvane::layout
