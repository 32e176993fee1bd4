/*
 * Checks colour parsing by running tables of input strings through parseColor and parseModelColor
 * and comparing the packed result. An expected nullopt means the input has to be rejected. The
 * argb helper reduces both outcomes to one comparable value, and narrow makes the failing input
 * printable.
 */
#include "kolvane/symbols/colors.h"

#include <gtest/gtest.h>

namespace kolvane::symbols {
namespace {

// Expected values are packed as 0xAARRGGBB.
struct ColorCase {
  const char16_t* text;
  std::optional<uint32_t> argb;
};

std::optional<uint32_t> argb(std::optional<LatexColor> c) { return c ? std::optional(c->argb) : std::nullopt; }
// Cuts each unit down to a char, which is enough for the ASCII inputs used here.
std::string narrow(const char16_t* s) { return std::string(s, s + std::char_traits<char16_t>::length(s)); }

// Letter case matters when an exact name exists: "Green" and "green" differ, while "GREEN" falls
// back to the latter. Eight hex digits carry alpha last, so "#12345680" moves 80 to the front.
TEST(ParseColor, NamesHexAndMixes) {
  // A missing second colour means white: "red!30" has green 0.7 * 255 = 178.5, rounded to B3. The
  // minus sign applies after mixing, so "-red!30" is the complement of FFB3B3, 004C4C. Mixes chain
  // from the left: "red!50!blue!20" takes 20% of 800080 and 80% of white, giving E6CCE6.
  const ColorCase cases[] = {
      {u"red", 0xFFFF0000},       {u"Red", 0xFFFF0000},       {u"RED", 0xFFFF0000},    {u"Green", 0xFF00FF00},
      {u"green", 0xFF008000},     {u"GREEN", 0xFF008000},     {u" green ", 0xFF008000}, {u"rebeccapurple", 0xFF663399},
      {u"Grey", 0xFF808080},      {u"RoyalPurple", 0xFF4019FF}, {u"royalpurple", std::nullopt},
      {u"#f0a", 0xFFFF00AA},      {u"f0a", 0xFFFF00AA},       {u"#12345680", 0x80123456}, {u"#12345", std::nullopt},
      {u"#ggg", std::nullopt},    {u"bad", 0xFFBBAADD},       {u"##fff", std::nullopt}, {u"", std::nullopt},
      {u"red!30", 0xFFFFB3B3},    {u"red!50!blue", 0xFF800080}, {u"-red", 0xFF00FFFF}, {u"--red", 0xFFFF0000},
      {u"-red!30", 0xFF004C4C},   {u"- red", 0xFF00FFFF},     {u"red ! 30", 0xFFFFB3B3}, {u"red!50!blue!20", 0xFFE6CCE6},
      {u"red!0", 0xFFFFFFFF},     {u"red!100", 0xFFFF0000},   {u"red!101", std::nullopt}, {u"red!-1", std::nullopt},
      {u"red!x!blue", std::nullopt}, {u"red!50!nosuch", std::nullopt}, {u"red!30!", std::nullopt},
      {u"red!nan", std::nullopt}, {u"red!inf", std::nullopt}, {u"!30", std::nullopt},    {u"-", std::nullopt},
      {u"#00000000!50", 0x80808080},
  };
  for (const auto& c : cases) EXPECT_EQ(argb(parseColor(c.text)), c.argb) << narrow(c.text);
}

TEST(ParseColor, DefinedColorsComeFirstAndRoundTrip) {
  // \definecolor stores RRGGBBAA; reading it back goes through the eight-digit rule.
  DefinedColors defined = [](std::u16string_view name) -> std::optional<LatexColor> {
    if (name == u"c") return parseColor(u"ff0000ff");
    // Differs from the built-in red on purpose, so the result shows which source was asked first.
    if (name == u"red") return LatexColor{0xFF112233};
    return std::nullopt;
  };
  EXPECT_EQ(argb(parseColor(u"c", defined)), 0xFFFF0000u);
  EXPECT_EQ(argb(parseColor(u"red", defined)), 0xFF112233u);
  EXPECT_EQ(argb(parseColor(u"c!50", defined)), 0xFFFF8080u);
  EXPECT_EQ(argb(parseColor(u"c")), std::nullopt);  // one hexadecimal digit is no colour
}

struct ModelCase {
  const char16_t* model;
  const char16_t* value;
  std::optional<uint32_t> argb;
};

TEST(ParseModelColor, Models) {
  // The cmyk case 0.5,0,0,0.6 tells two formulas apart: black is added to each ink and capped at
  // 1, so red is 0 and green is 0.4 * 255 = 102, or 66. Multiplying would give red 33. In lists
  // split by a slash, the first model goes with the first value.
  const ModelCase cases[] = {
      {u"rgb", u"1,0.5,0", 0xFFFF8000},       {u"rgb", u"1,0.5", std::nullopt},    {u"rgb", u"1.2,0,0", std::nullopt},
      {u"rgb", u" 1 , 0 , 0 ", 0xFFFF0000},   {u"rgb", u"1,0,0,0", std::nullopt},  {u"rgb", u"nan,0,0", std::nullopt},
      {u"rgb", u"1,,0", std::nullopt},        {u"RGB", u"255,128,0", 0xFFFF8000},  {u"RGB", u"256,0,0", std::nullopt},
      {u"RGB", u"0xff,0x80,0", 0xFFFF8000},   {u"RGB", u"1.5,0,0", std::nullopt},  {u"RGB", u"-1,0,0", std::nullopt},
      {u"HTML", u"ff8800", 0xFFFF8800},       {u"HTML", u"#ff8800", std::nullopt}, {u"HTML", u"ff880", std::nullopt},
      {u"gray", u"0.5", 0xFF808080},          {u"gray", u"0.5,0.5", std::nullopt}, {u"Gray", u"0.5", std::nullopt},
      {u"cmyk", u"0,1,1,0", 0xFFFF0000},      {u"cmyk", u"0.5,0,0,0.6", 0xFF006666}, {u"cmyk", u"0,0,0", std::nullopt},
      {u"rgb/cmyk", u"1,0,0/0,1,1,0", 0xFFFF0000}, {u"cmyk/rgb", u"0,1,1,0/1,1,1", 0xFFFF0000},
      {u"named", u"red!50", 0xFFFF8080},      {u"hsb", u"0,1,1", std::nullopt},    {u"", u"1,0,0", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(argb(parseModelColor(c.model, c.value)), c.argb) << narrow(c.model) << " " << narrow(c.value);
}

}  // namespace
}  // namespace kolvane::symbols
