/*
 * Checks how unit expressions, written as macros or as plain text, become TeX, and how
 * declarations and settings alter that. The table cases apply settings to default options and
 * compare the converted result. The later tests build options step by step, feeding the value
 * returned by one declaration into the next, and also pin table sizes, per-unit settings and the
 * limits on recursive expansion.
 */
#include <gtest/gtest.h>

#include "kolvane/macros/extensions/si_options.h"
#include "kolvane/macros/extensions/si_units.h"
#include "kolvane/source/utf.h"

namespace kolvane {
namespace {

// Settings text, unit expression and expected TeX, all in UTF-8; empty settings keep the defaults.
struct Case {
  const char* settings;
  const char* input;
  const char* output;
};

// Shown by GoogleTest for a failing case; the settings come first because the same input appears
// under several of them.
void PrintTo(const Case& c, std::ostream* os) { *os << "[" << c.settings << "] " << c.input; }

class UnitToTex : public testing::TestWithParam<Case> {};

// Parsing the settings is part of what is tested here: a misread key shows up as the wrong unit
// output.
TEST_P(UnitToTex, Prints) {
  const Case& c = GetParam();
  SiOptions o = SiOptions().apply(toUtf16(c.settings));
  EXPECT_EQ(toUtf8(unitToTex(toUtf16(c.input), o)), c.output);
}

// A \per reaches only the next unit, so \per\metre\second gives exponents -1 and 1, while
// sticky-per makes both -1. A following \squared combines with it: \per\second\squared is -2, and
// the symbol and fraction modes print that as a positive 2 below the line. Input that cannot be
// used, such as a power of x or a lone \of, still gives output instead of failing.
INSTANTIATE_TEST_SUITE_P(Macros, UnitToTex, testing::Values(
    Case{"", "\\kilo\\metre\\per\\second\\squared", "\\mathrm{km}\\,\\mathrm{s}^{-2}"},
    Case{"per-mode=symbol", "\\kilo\\metre\\per\\second\\squared", "\\mathrm{km}/\\mathrm{s}^{2}"},
    Case{"per-mode=fraction", "\\kilo\\metre\\per\\second\\squared", "\\frac{\\mathrm{km}}{\\mathrm{s}^{2}}"},
    Case{"per-mode=symbol", "\\per\\metre\\per\\second", "1/(\\mathrm{m}\\,\\mathrm{s})"},
    Case{"per-mode=symbol, bracket-unit-denominator=false", "\\per\\metre\\per\\second", "1/\\mathrm{m}\\,\\mathrm{s}"},
    Case{"per-mode=repeated-symbol", "\\joule\\per\\mole\\per\\kelvin", "\\mathrm{J}/\\mathrm{mol}/\\mathrm{K}"},
    Case{"per-mode=power-positive-first", "\\per\\second\\metre", "\\mathrm{m}\\,\\mathrm{s}^{-1}"},
    Case{"per-mode=reciprocal-positive-first", "\\per\\second\\metre", "\\mathrm{m}\\,\\mathrm{s}^{-1}"},
    Case{"", "\\per\\second\\metre", "\\mathrm{s}^{-1}\\,\\mathrm{m}"},
    Case{"sticky-per=true", "\\per\\metre\\second", "\\mathrm{m}^{-1}\\,\\mathrm{s}^{-1}"},
    Case{"", "\\per\\metre\\second", "\\mathrm{m}^{-1}\\,\\mathrm{s}"},
    Case{"", "\\square\\metre", "\\mathrm{m}^{2}"},
    Case{"", "\\metre\\squared", "\\mathrm{m}^{2}"},
    Case{"", "\\metre\\tothe{3}", "\\mathrm{m}^{3}"},
    Case{"", "\\raiseto{x}\\metre", "\\mathrm{m}"},
    Case{"", "\\metre\\tothe{0.5}", "\\mathrm{m}^{0.5}"},
    Case{"power-half-as-sqrt=true", "\\metre\\tothe{0.5}", "\\sqrt{\\mathrm{m}}"},
    Case{"power-half-as-sqrt=true", "\\per\\metre\\tothe{0.5}", "\\sqrt{\\mathrm{m}}^{-1}"},
    Case{"", "\\kilogram\\of{water}", "\\mathrm{kg}_{\\mathrm{water}}"},
    Case{"qualifier-mode=bracket", "\\kilogram\\of{water}", "\\mathrm{kg}(\\mathrm{water})"},
    Case{"qualifier-mode=combine", "\\kilogram\\of{water}", "\\mathrm{kg}\\mathrm{water}"},
    Case{"", "\\kWh", "\\mathrm{kWh}"},
    Case{"", "\\kilo\\watt\\hour", "\\mathrm{kW}\\,\\mathrm{h}"},
    Case{"", "\\kilo", "\\mathrm{k}"},
    Case{"", "\\percent", "\\%"},
    Case{"", "\\kilo\\percent", "\\mathrm{k}\\%"},
    Case{"", "\\ohm", "\\mathrm{\u03A9}"},
    Case{"", "\\micro\\ohm", "\\mathrm{\u00B5\u03A9}"},
    Case{"", "\\kHz", "\\mathrm{kHz}"},
    Case{"", "\\umol", "\\mathrm{\u00B5mol}"},
    Case{"", "\\mL", "\\mathrm{mL}"},
    Case{"", "\\cancel\\metre", "\\cancel{\\mathrm{m}}"},
    Case{"", "\\highlight{red}\\metre", "\\textcolor{red}{\\mathrm{m}}"},
    Case{"unit-color=blue", "\\metre", "\\textcolor{blue}{\\mathrm{m}}"},
    Case{"parse-units=false", "  \\metre ", "\\metre"},
    Case{"", "  ", ""},
    Case{"", "\\of", "\\of"},
    Case{"", "\\bohr", "\\text{$a$}_{0}"}));

// In plain text a dot or a blank separates factors, and a doubled dot does not create an empty
// one. An unknown command is passed through with its argument, and a dangling caret or backslash
// at the end is dropped.
INSTANTIATE_TEST_SUITE_P(Literal, UnitToTex, testing::Values(
    Case{"", "kg.m/s^2", "\\mathrm{kg}\\,\\mathrm{m}/\\mathrm{s}^{2}"},
    Case{"", "m^{-1}", "\\mathrm{m}^{-1}"},
    Case{"", "m s", "\\mathrm{m}\\,\\mathrm{s}"},
    Case{"", "m..s", "\\mathrm{m}\\,\\mathrm{s}"},
    Case{"", "\\metre/s", "\\mathrm{m}/\\mathrm{s}"},
    Case{"", "\\foo{x}m", "\\foo{x}\\mathrm{m}"},
    Case{"", "\\foo{x", "\\foo{x"},
    Case{"", "m^", "\\mathrm{m}"},
    Case{"", "m\\", "\\mathrm{m}"}));

// The sizes are exact, so adding or removing an entry means updating the count here. The lookups
// show that an abbreviation maps to unit macros and not to finished text, so it goes on to be
// printed like typed input.
TEST(Units, Tables) {
  EXPECT_EQ(siUnitSymbols().size(), 62u);
  EXPECT_EQ(siPrefixSymbols().size(), 33u);
  EXPECT_EQ(siUnitAbbreviations().size(), 110u);
  EXPECT_EQ(*siUnitAbbreviations().find(u"\\kHz"), u"\\kilo\\hertz");
  EXPECT_EQ(*siUnitAbbreviations().find(u"\\Hz"), u"\\hertz");
  EXPECT_EQ(*siUnitAbbreviations().find(u"\\uL"), u"\\micro\\liter");
}

// Covers user declarations and the two things that stop their expansion: nesting depth and the
// total amount of work.
TEST(Units, DeclaredUnitsAndLimits) {
  SiOptions o;
  EXPECT_EQ(unitToTex(u"\\foo", o.declareUnit(u"\\foo", u"fo", std::nullopt)), u"\\mathrm{fo}");
  EXPECT_EQ(unitToTex(u"\\bar", o.declareUnit(u"\\bar", u"\\kilo\\metre", std::nullopt)), u"\\mathrm{km}");
  // A self-referring declaration stops after eight levels and prints its definition.
  EXPECT_EQ(unitToTex(u"\\x", o.declareUnit(u"\\x", u"\\x", std::nullopt)), u"\\x");
  // The prefix \foo, the qualifier \wet and two spellings of the fourth power are declared
  // together: \quad stands before its unit, \tofour after it. The last check below combines \per
  // with the trailing form, so 4 becomes -4.
  SiOptions prefix = o.declarePrefix(u"\\foo", u"F").declareQualifier(u"\\wet", u"w").declarePower(u"\\quad", u"\\tofour", u"4");
  EXPECT_EQ(unitToTex(u"\\foo\\metre\\wet", prefix), u"\\mathrm{Fm}_{\\mathrm{w}}");
  EXPECT_EQ(unitToTex(u"\\quad\\metre", prefix), u"\\mathrm{m}^{4}");
  EXPECT_EQ(unitToTex(u"\\per\\metre\\tofour", prefix), u"\\mathrm{m}^{-4}");

  // A fan-out of declarations is cut by the expansion budget instead of growing without bound.
  SiOptions fan = o;
  // The result is assigned back because the declaration is carried by the returned options.
  fan = fan.declareUnit(u"\\aa", u"\\metre", std::nullopt);
  // Builds \ab to \ah, each defined as twelve uses of the one before. \ad therefore stands for 12
  // * 12 * 12 = 1,728 metres and \ah for 12 to the seventh, more than 35 million, although no
  // definition is longer than 36 characters.
  for (int i = 1; i < 8; ++i) {
    std::u16string prev = u"\\a" + std::u16string(1, static_cast<char16_t>(u'a' + i - 1));
    std::u16string def;
    for (int k = 0; k < 12; ++k) def += prev;
    fan = fan.declareUnit(u"\\a" + std::u16string(1, static_cast<char16_t>(u'a' + i)), def, std::nullopt);
  }
  // Twelve to the seventh units are too many: the argument prints as typed.
  EXPECT_EQ(unitToTex(u"\\ah", fan), u"\\ah");
  // Three levels (1,728 units) are within the budget.
  std::u16string three = unitToTex(u"\\ad", fan);
  // Two printed metres of ten characters and the two-character thin space between them make 22,
  // enough to show that expansion took place.
  EXPECT_EQ(three.substr(0, 22), u"\\mathrm{m}\\,\\mathrm{m}");
}

// A degree sign alone sits directly on its number, but the special spacing ends as soon as another
// unit follows. A quantity-product set by the user wins over the built-in one, and settings given
// with a declaration apply when that unit is printed.
TEST(Units, PerUnitSettings) {
  SiOptions o;
  EXPECT_EQ(o.forUnit(u"\\degree")[u"quantity-product"], u"");
  EXPECT_EQ(o.forUnit(u"\\degree\\celsius")[u"quantity-product"], u"\\,");
  SiOptions user = o.apply(u"quantity-product=\\;");
  EXPECT_EQ(user.forUnit(u"\\degree")[u"quantity-product"], u"\\;");
  SiOptions declared = o.declareUnit(u"\\foo", u"fo", u"unit-color=red");
  EXPECT_EQ(unitToTex(u"\\foo", declared), u"\\textcolor{red}{\\mathrm{fo}}");
}

}  // namespace
}  // namespace kolvane

namespace kolvane {
namespace {

// Many uses of a long self-referring declaration: the output stays bounded and quick.
TEST(Units, WideDeclarationsStayBounded) {
  // A thousand uses and 5,000 blanks make a definition of 7,000 characters. Replacing each use by
  // the whole definition just once would already give seven million characters, far above the
  // limit checked below.
  std::u16string def;
  for (int i = 0; i < 1000; ++i) def += u"\\u";
  def += std::u16string(5000, u' ');
  SiOptions o = SiOptions().declareUnit(u"\\u", def, std::nullopt);
  std::u16string out = unitToTex(def, o);
  EXPECT_LT(out.size(), 200000u);
  EXPECT_EQ(unitToTex(u"\\u", SiOptions().declareUnit(u"\\u", u"\\u", std::nullopt)), u"\\u");
}

}  // namespace
}  // namespace kolvane
