/*
 * Covers the path of a number from settings and typed text to printed TeX. SiOptions turns
 * key-value text into settings, parseNumber and parseComplex split the input into string fields,
 * and numToTex applies the settings and prints. Numbers remain digit strings in these results,
 * which is why very long values keep their digits. The table suites test the printed text from end
 * to end, and the tests after them look at the parsers, the option copies and the key-value
 * splitter on their own.
 */
#include <gtest/gtest.h>

#include "kolvane/macros/extensions/si_numbers.h"
#include "kolvane/macros/extensions/si_options.h"
#include "kolvane/source/utf.h"

namespace kolvane {
namespace {

struct Case {
  const char* settings;
  const char* input;
  const char* output;
};

// Shows the settings before the input, since many cases repeat an input under different settings.
void PrintTo(const Case& c, std::ostream* os) { *os << "[" << c.settings << "] " << c.input; }

class NumToTex : public testing::TestWithParam<Case> {};

TEST_P(NumToTex, Prints) {
  const Case& c = GetParam();
  // apply returns a changed copy, so the settings of one case cannot leak into the next.
  SiOptions o = SiOptions().apply(toUtf16(c.settings));
  // The output is compared character for character, so the blank in "\times 10" is part of the
  // contract.
  EXPECT_EQ(toUtf8(numToTex(toUtf16(c.input), o)), c.output);
}

// Grouping starts at five digits, so 1234 stays whole. A bracketed uncertainty counts units of the
// last digit: 1.23(4) separates into 1.23 and 0.04. The other way round, 1.2 +- 0.05 first pads
// the value to 1.20 and then prints (5). A zero uncertainty disappears. Input that cannot be read,
// such as 1.2.3 or an exponent without digits, comes back as typed.
INSTANTIATE_TEST_SUITE_P(Reading, NumToTex, testing::Values(
    Case{"", "12345", "12\\,345"},
    Case{"", "12345.67891", "12\\,345.678\\,91"},
    Case{"", "1234", "1234"},
    Case{"", "-1.5", "-1.5"},
    Case{"", "+1.5", "1.5"},
    Case{"", "1,5", "1.5"},
    Case{"", "1 234,5", "1234.5"},
    Case{"", ".5", "0.5"},
    Case{"", "007", "7"},
    Case{"", "1.23(4)e5", "1.23(4)\\times 10^{5}"},
    Case{"uncertainty-mode=separate", "1.23(4)e5", "(1.23\\pm 0.04)\\times 10^{5}"},
    Case{"uncertainty-mode=full", "1.5(12)", "1.5(1.2)"},
    Case{"", "1.23 +- 0.04", "1.23(4)"},
    Case{"", "1.2 +- 0.05", "1.20(5)"},
    Case{"", "1(0)", "1"},
    Case{"", "1e5", "1\\times 10^{5}"},
    Case{"print-unity-mantissa=false", "1e5", "10^{5}"},
    Case{"", "e5", "10^{5}"},
    Case{"", "-e5", "-10^{5}"},
    Case{"", "e0", "1"},
    Case{"", "<5", "\\mathord{<}5"},
    Case{"", "<-5", "\\mathord{<}\\mathord{-}5"},
    Case{"", "\\geq 5", "\\mathord{\\geq}5"},
    Case{"", ">=5", "\\mathord{\\geq}5"},
    Case{"", "\u22655", "\\mathord{\\geq}5"},
    Case{"output-decimal-marker={,}", "1,5", "1\\mathord{,}5"},
    Case{"bracket-negative-numbers=true", "-1.5e3", "(1.5\\times 10^{3})"},
    Case{"negative-color=red", "-2", "\\textcolor{red}{-2}"},
    Case{"parse-numbers=false", " 1.5 ", " 1.5 "},
    Case{"", "abc", "abc"},
    Case{"", "\\geqslant5", "\\geqslant5"},
    Case{"", "1.2.3", "1.2.3"},
    Case{"", "1e", "1e"},
    Case{"", "1e\\pm5", "1e\\pm5"},
    Case{"", "  ", ""}));

// The default precision is 2. 1.005 giving 1.01 depends on decimal digits, because the nearest
// binary double lies slightly below 1.005. Rounding to even gives 1.00, as the kept 0 is even. A
// negative precision rounds left of the marker: -2 turns 1234.5 into 1200. In uncertainty mode
// (67) becomes (7) one place further left, so the value is cut to match, 1.235. A value rounded to
// zero loses its minus sign.
INSTANTIATE_TEST_SUITE_P(Rounding, NumToTex, testing::Values(
    Case{"round-mode=places", "1.005", "1.01"},
    Case{"round-mode=places, round-half=even", "1.005", "1.00"},
    Case{"round-mode=places", "1.2", "1.20"},
    Case{"round-mode=places, round-pad=false", "1.2", "1.2"},
    Case{"round-mode=places", "0.001", "0.00"},
    Case{"round-mode=places, round-minimum=0.01", "0.001", "\\mathord{<}0.01"},
    Case{"round-mode=places", "-0.001", "0.00"},
    Case{"round-mode=places", "9.999", "10.00"},
    Case{"round-mode=figures", "9.96", "10"},
    Case{"round-mode=figures", "0.012345", "0.012"},
    Case{"round-mode=figures", "123456", "120\\,000"},
    Case{"round-mode=uncertainty, round-precision=1", "1.2345(67)", "1.235(7)"},
    Case{"round-mode=places, round-precision=-2", "1234.5", "1200"},
    Case{"round-mode=places, round-direction=down", "1.239", "1.23"},
    Case{"round-mode=places, round-direction=up", "1.231", "1.24"},
    Case{"round-mode=places", "1234567890123456789012345678901234567890", "1\\,234\\,567\\,890\\,123\\,456\\,789\\,012\\,345\\,678\\,901\\,234\\,567\\,890.00"},
    Case{"", "1234567890123456789012345678901234567890", "1\\,234\\,567\\,890\\,123\\,456\\,789\\,012\\,345\\,678\\,901\\,234\\,567\\,890"}));

// Engineering mode keeps the exponent a multiple of three, so 0.5 becomes 500 with -3. Fixed mode
// moves the marker to reach the given exponent: 12345 with 2 gives 123.45. drop-exponent simply
// omits the power, so 1.5e3 prints as 1.5. Long exponents are grouped like other digits.
INSTANTIATE_TEST_SUITE_P(Exponents, NumToTex, testing::Values(
    Case{"exponent-mode=scientific", "0.00123", "1.23\\times 10^{-3}"},
    Case{"exponent-mode=engineering", "12345", "12.345\\times 10^{3}"},
    Case{"exponent-mode=engineering", "0.5", "500\\times 10^{-3}"},
    Case{"exponent-mode=threshold", "123.4", "123.4"},
    Case{"exponent-mode=threshold", "12345.6", "1.234\\,56\\times 10^{4}"},
    Case{"exponent-mode=fixed, fixed-exponent=2", "12345", "123.45\\times 10^{2}"},
    Case{"exponent-mode=fixed", "5", "5"},
    Case{"exponent-mode=fixed, print-zero-exponent", "5", "5\\times 10^{0}"},
    Case{"exponent-mode=scientific", "0", "0"},
    Case{"exponent-mode=scientific", "1e99999999999", "1\\times 10^{99\\,999\\,999\\,999}"},
    Case{"output-exponent-marker=E", "1e-5", "1E\\mathord{-}5"},
    Case{"drop-exponent", "1.5e3", "1.5"},
    Case{"minimum-integer-digits=3, minimum-decimal-digits=2", "1.5", "001.50"},
    Case{"drop-zero-decimal", "2.00", "2"},
    Case{"tight-spacing", "2e3", "2\\mathord{\\times}10^{3}"}));

// Settings that would pad or shift a number past the digit cap leave it as typed, at once.
INSTANTIATE_TEST_SUITE_P(Caps, NumToTex, testing::Values(
    Case{"minimum-integer-digits=999999999", "1", "1"},
    Case{"minimum-decimal-digits=999999999", "1", "1"},
    Case{"round-mode=places, round-precision=999999999", "1.5", "1.5"},
    Case{"round-mode=places, round-precision=-999999999", "1.5", "1.5"},
    Case{"round-mode=places, round-precision=99999999999999999999", "1.005", "1.01"},
    Case{"exponent-mode=fixed, fixed-exponent=-999999999", "1", "1"},
    Case{"exponent-mode=fixed", "1e99999999999", "1e99999999999"},
    Case{"exponent-mode=scientific", "1e9999999999999999999999", "1e9999999999999999999999"},
    Case{"digit-group-size=99999999999", "123456", "123456"}));

TEST(ParseNumber, FieldsAndAbsence) {
  SiOptions o;
  auto n = parseNumber(u"1.23(4)", o);
  ASSERT_TRUE(n);
  EXPECT_EQ(*n->integer, u"1");
  EXPECT_EQ(*n->decimal, u"23");
  // The uncertainty is kept in units of the last decimal digit, so the three spellings below, with
  // 0.04 beside two decimals, must also give 4.
  EXPECT_EQ(n->uncertainty, u"4");
  for (auto same : {u"1.23(0.04)", u"1.23 +- 0.04", u"1.23\u00B10.04"}) {
    auto m = parseNumber(same, o);
    ASSERT_TRUE(m) << toUtf8(same);
    EXPECT_EQ(m->uncertainty, u"4");
    EXPECT_EQ(*m->decimal, u"23");
  }
  EXPECT_EQ(parseNumber(u"1.2(34)", o)->uncertainty, u"34");
  EXPECT_EQ(parseNumber(u"12(3)", o)->uncertainty, u"3");
  auto e = parseNumber(u"e5", o);
  // A missing mantissa is an absent value, not an empty or zero one, which lets "e5" print without
  // a factor.
  EXPECT_FALSE(e->integer);
  EXPECT_EQ(*e->exponent, u"5");
  // Absent and empty decimals differ: "5." normally has none, and the option keeps an empty one so
  // that the marker can still be printed.
  EXPECT_FALSE(parseNumber(u"5.", o)->decimal);
  EXPECT_EQ(*parseNumber(u"5.", o.apply(u"retain-explicit-decimal-marker"))->decimal, u"");
  EXPECT_EQ(parseNumber(u"+5", o.apply(u"retain-explicit-plus"))->sign, u"+");
  // Zero loses its minus sign unless the option asks to keep it.
  EXPECT_EQ(parseNumber(u"-0.0", o)->sign, u"");
  EXPECT_EQ(parseNumber(u"-0.0", o.apply(u"retain-negative-zero"))->sign, u"-");
  // Trailing letters, a lone comparator and an unclosed bracket each make the whole parse fail,
  // with no partial result.
  EXPECT_FALSE(parseNumber(u"12a", o));
  EXPECT_FALSE(parseNumber(u"<", o));
  EXPECT_FALSE(parseNumber(u"1.2(3", o));
}

TEST(ParseComplex, Terms) {
  SiOptions o;
  auto a = parseComplex(u"1+2i", o);
  ASSERT_TRUE(a);
  EXPECT_EQ(*a->first, u"1");
  // The second part keeps its explicit sign, because it also serves as the joining operator.
  EXPECT_EQ(a->second, u"+2");
  auto b = parseComplex(u"-i", o);
  // A bare unit has no real part and an implied coefficient of one, so "-i" gives "-1".
  EXPECT_FALSE(b->first);
  EXPECT_EQ(b->second, u"-1");
  // The minus after "e" belongs to the exponent and does not split the terms; the next one does.
  auto c = parseComplex(u"1e-3-2j", o);
  EXPECT_EQ(*c->first, u"1e-3");
  EXPECT_EQ(c->second, u"-2");
  // Without an imaginary unit or a colon the input is not complex, and a second imaginary term is
  // refused.
  EXPECT_FALSE(parseComplex(u"3", o));
  EXPECT_FALSE(parseComplex(u"1+2i+3i", o));
  auto p = parseComplex(u"2:45", o);
  EXPECT_TRUE(p->polar);
  EXPECT_EQ(*p->first, u"2");
  EXPECT_EQ(p->second, u"45");
}

TEST(SiOptions, DefaultsAndApply) {
  SiOptions o;
  EXPECT_EQ(siDefaults().size(), 90u);
  EXPECT_EQ(o[u"group-separator"], u"\\,");
  EXPECT_EQ(o[u"no-such-key"], u"");
  // The second argument is returned when the stored value is not a usable integer.
  EXPECT_EQ(o.intValue(u"digit-group-first-size", 7), 7);
  EXPECT_EQ(toString(o.perMode()), u"PerMode.power");

  SiOptions a = o.apply(u"round-mode=places, round-precision=3");
  EXPECT_EQ(a[u"round-mode"], u"places");
  EXPECT_EQ(a.intValue(u"round-precision", 2), 3);
  // This key is a switch that writes another one: it stores a minimum of 4 when on and 5 when off.
  EXPECT_EQ(o.apply(u"group-four-digits")[u"group-minimum-digits"], u"4");
  EXPECT_EQ(o.apply(u"group-four-digits=false")[u"group-minimum-digits"], u"5");
  EXPECT_EQ(o.apply(u"quantity-product={}")[u"quantity-product"], u"");
  // Braces shield the comma and the blank from the splitter, then are removed.
  EXPECT_EQ(o.apply(u"list-separator={, }")[u"list-separator"], u", ");
  EXPECT_EQ(o.apply(u"per-mode=fraction").perMode(), PerMode::fraction);
  SiOptions r = o.apply(u"per-mode=reciprocal");
  EXPECT_EQ(r[u"per-mode"], u"power");
  EXPECT_EQ(r.perMode(), PerMode::power);
  SiOptions q = o.apply(u"qualifier-mode=space");
  EXPECT_EQ(q[u"qualifier-mode"], u"phrase");
  EXPECT_EQ(q[u"qualifier-phrase"], u"\\ ");
  SiOptions b = o.apply(u"bracket-negative-numbers={ true }");
  // Removing braces does not trim the inside, so " true " is stored with its blanks and does not
  // count as a set flag.
  EXPECT_EQ(b[u"bracket-negative-numbers"], u" true ");
  EXPECT_FALSE(b.flag(u"bracket-negative-numbers"));
  // A key that was never set and a value that is no number both give the fallback, while 0x1F is
  // read as 31.
  EXPECT_EQ(o.intValue(u"x", 1), 1);
  EXPECT_EQ(o.apply(u"x=0x1F").intValue(u"x", 1), 31);
  EXPECT_EQ(o.apply(u"x=abc").intValue(u"x", 1), 1);

  // A change copies only the map it changes.
  SiOptions d = a.declareUnit(u"\\foo", u"fo", std::nullopt);
  // Declaring a unit replaces the unit map and leaves the values shared with the source object;
  // applying a value does the reverse.
  EXPECT_TRUE(d.sharesValuesWith(a));
  EXPECT_FALSE(d.sharesUnitsWith(a));
  EXPECT_TRUE(a.apply(u"color=red").sharesUnitsWith(a));
  // Declaring a unit again without options must erase the earlier ones, or color=red would stick
  // to the new meaning.
  SiOptions e = o.declareUnit(u"\\foo", u"fo", u"color=red").declareUnit(u"\\foo", u"fa", std::nullopt);
  EXPECT_FALSE(e.unitOptions().contains(u"\\foo"));
}

TEST(KeyValues, SplitAndUnbrace) {
  // Commas inside braces do not split, and the empty piece between ",," is skipped, which leaves
  // a, b, c, the nameless =e and f. One outer pair of braces is removed, so {{d}} keeps {d};
  // {a}{b} is left alone, since its first and last braces are not partners.
  auto kv = keyValues(u" a = {x,y} , b ,, c={{d}}, =e, f={a}{b}");
  ASSERT_EQ(kv.size(), 5u);
  EXPECT_EQ(kv[0].key, u"a");
  EXPECT_EQ(*kv[0].value, u"x,y");
  EXPECT_EQ(kv[1].key, u"b");
  EXPECT_FALSE(kv[1].value);
  EXPECT_EQ(*kv[2].value, u"{d}");
  EXPECT_EQ(kv[3].key, u"");
  EXPECT_EQ(*kv[4].value, u"{a}{b}");
  EXPECT_EQ(unbrace(u"{ x }"), u" x ");
  // Unbalanced braces only move the split points.
  EXPECT_EQ(keyValues(u"a=}, b=1").size(), 1u);
}

}  // namespace
}  // namespace kolvane
