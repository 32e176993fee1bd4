/*
 * Tests the derivative and differential commands, the simplifier that adds up mixed derivative
 * orders, and the conversion of spacing values. The command rows expand one use with the fallback
 * definitions and compare the resulting text with the expected one. A second group of rows feeds
 * the same test with input that has to end up in the physics definitions. The simplifier and the
 * spacing conversion are called directly.
 */
#include <gtest/gtest.h>

#include "kolvane/macros/extensions/core.h"
#include "kolvane/macros/extensions/derivative.h"
#include "expand.h"
#include "kolvane/source/utf.h"

namespace kolvane::extensions {
namespace {

using testing::expandOnce;
using testing::norm;

struct Case {
  const char16_t* input;
  const char16_t* text;
};
// The rows hold UTF-16, so the input is converted before GoogleTest prints it for a failing row.
void PrintTo(const Case& c, std::ostream* os) { *os << toUtf8(c.input); }

class Derivative : public ::testing::TestWithParam<Case> {};

// The definitions come straight from the fallback map, so no parser is involved and a failure
// points at the expansion itself.
TEST_P(Derivative, ExpandsToItsText) {
  EXPECT_EQ(toUtf8(expandOnce(fallbackDefinitions().map(), GetParam().input).text), toUtf8(norm(GetParam().text)));
}

// For \pdv[2,1]{f}{x,y} the orders add up to 3 on the top, x gets its 2, and the order 1 of y is
// not written. The variable x^2 is braced before it gets an exponent, because TeX rejects a double
// superscript. A blank subscript adds no evaluation bar, and the unknown key foo is ignored. The
// last rows stop while typing and leave their braces open.
INSTANTIATE_TEST_SUITE_P(
    Texts, Derivative,
    ::testing::Values(
        Case{u"\\odv{f}{x}", u"{\\frac{\\mathrm{d} f}{\\mathrm{d} x}}"},
        Case{u"\\odv[2]{f}{x}", u"{\\frac{\\mathrm{d} ^{2}f}{\\mathrm{d} x^{2}}}"},
        Case{u"\\odv*{f}{x}", u"{\\frac{\\mathrm{d} }{\\mathrm{d} x}f}"},
        Case{u"\\odv{f}/{x}", u"{\\slashfrac{\\mathrm{d} f}{\\mathrm{d} x}}"},
        Case{u"\\odv{f}{x}_{0}", u"{\\left.{\\frac{\\mathrm{d} f}{\\mathrm{d} x}}\\right\\rvert_{0}}"},
        Case{u"\\odv{f}{x}_{ }", u"{\\frac{\\mathrm{d} f}{\\mathrm{d} x}}"},
        Case{u"\\odv[delims-eval={[]}]{f}{x}_{0}", u"{\\left[{\\frac{\\mathrm{d} f}{\\mathrm{d} x}}\\right]_{0}}"},
        Case{u"\\pdv{f}{x,y}", u"{\\frac{\\partial ^{2}f}{\\partial x\\mathop{}\\! \\partial y}}"},
        Case{u"\\pdv[2,1]{f}{x,y}", u"{\\frac{\\partial ^{3}f}{\\partial x^{2}\\mathop{}\\! \\partial y}}"},
        Case{u"\\pdv[2]{f}{x^2}", u"{\\frac{\\partial ^{2}f}{\\partial {x^2}^{2}}}"},
        Case{u"\\pdv{f}!{x}", u"{\\partial _{x}f}"}, Case{u"\\odv{}{x}", u"{\\frac{\\mathrm{d} }{\\mathrm{d} x}}"},
        Case{u"\\jdv{f}{x,y}", u"{\\frac{\\partial \\left({f}\\right)}{\\partial \\left({x, y}\\right)}}"},
        Case{u"\\odv[frac]{f}{x}", u"{\\left({\\frac{\\mathrm{d} f}{\\mathrm{d} x}}\\right)}"},
        Case{u"\\odv[style-var=mixed,foo=1]{f}{x}", u"{\\frac{\\mathrm{d} f}{\\mathrm{d} x}}"},
        Case{u"\\odv[sep-var-inf=2, style-var=multiple]{f}{x,y}",
             u"{\\frac{\\mathrm{d} ^{2}f}{\\mathrm{d} x\\mskip 2mu \\mathrm{d} y}}"},
        Case{u"\\odif{x,y}", u"{\\mathop{}\\! \\mathrm{d} x\\mathop{}\\! \\mathrm{d} y}"},
        Case{u"\\odif[2]{x}", u"{\\mathop{}\\! \\mathrm{d} ^{2}x}"}, Case{u"\\pdif{x}", u"{\\mathop{}\\! \\partial _{x}}"},
        Case{u"\\odif*{x,y}", u"{\\mathop{}\\! \\mathrm{d} _{x, y}}"},
        Case{u"\\odif[var]{x}", u"{\\mathop{}\\! \\mathrm{d} \\left({x}\\right)}"},
        Case{u"\\slashfrac{a}{b}", u"\\left.{a}\\middle/{b}\\right."},
        Case{u"\\slashfrac[none]{a}{b}", u"{a}/{b}"}, Case{u"\\slashfrac[big]{a}{b}", u"\\bigl.{a}\\big/{b}\\bigr."},
        // \odv has no physics counterpart: the next token is the variables.
        Case{u"\\odv{x} y", u"{\\frac{\\mathrm{d} x}{\\mathrm{d} y}}"},
        // Typing: open output.
        Case{u"\\odv[", u"{"}, Case{u"\\odv{f}{x", u"{\\frac{\\mathrm{d} f}{\\mathrm{d} x"}));

// The physics shape goes to the physics definitions with the input unchanged.
INSTANTIATE_TEST_SUITE_P(
    PhysicsHandOver, Derivative,
    ::testing::Values(Case{u"\\pdv{x}", u"\\frac{\\partial }{\\partial x}"},
                      Case{u"\\pdv*[2] {x} +", u"\\flatfrac{\\partial ^{2}}{\\partial x^{2}}+"},
                      Case{u"\\pdv{f}{x}{y}", u"\\frac{\\partial ^2f}{\\partial x\\partial y}"},
                      Case{u"\\pdv{f} {x} z", u"{\\frac{\\partial f}{\\partial x}}z"},
                      Case{u"\\fdv{F}", u"\\frac{\\delta }{\\delta F}"},
                      Case{u"\\fdv{F}{x}{y}", u"{\\frac{\\delta F}{\\delta x}}{y}"}));

TEST(MixedOrder, SumsSimplifiesAndSorts) {
  using V = std::vector<std::u16string>;
  // One row is the list of orders and the sum they must simplify to.
  struct Row {
    V orders;
    const char* total;
  };
  // Terms with larger coefficients come first, so 2n and 3m give 3m+2n, and a negative term
  // follows a positive one, as in 2-n. Fractions are reduced after adding: n/(2m) twice is
  // 2n/(2m), which becomes n/m. The last row would overflow 64 bits if added, so both numbers stay
  // in the text.
  const Row rows[] = {{{u"n", u"1"}, "n+1"},       {{u"n", u"-1"}, "n-1"},   {{u"-n", u"2"}, "2-n"},
                      {{u"n", u"-n"}, "0"},        {{u"1/2", u"1/2"}, "1"},  {{u"n/2", u"n/2"}, "n"},
                      {{u"2n", u"3m"}, "3m+2n"},   {{u"1", u"1"}, "2"},      {{u"k", u"2n", u"-m"}, "2n+k-m"},
                      {{u"n/(2m)", u"n/(2m)"}, "n/m"},
                      {{u"9223372036854775807", u"9223372036854775807"}, "9223372036854775807+9223372036854775807"}};
  // Only the first order is printed on failure, enough to find the row.
  for (const Row& r : rows) EXPECT_EQ(toUtf8(mixedOrder(r.orders)), r.total) << toUtf8(r.orders[0]);
  MixedOrderSettings reversed;
  // Reversing the "abs" criterion puts the smaller coefficient first, so the same two orders now
  // give 2n+3m.
  reversed.reversed = {u"abs"};
  EXPECT_EQ(toUtf8(mixedOrder({u"2n", u"3m"}, reversed)), "2n+3m");
}

TEST(Rubber, MuskipsOrText) {
  // One to three numbers are read as the skip, its stretch and its shrink, in that order.
  EXPECT_EQ(toUtf8(rubber(u"3,1,1")), "\\mskip 3mu plus 1mu minus 1mu");
  EXPECT_EQ(toUtf8(rubber(u" 2 ")), "\\mskip 2mu");
  // A skip of zero gives no text at all, not a \mskip 0mu.
  EXPECT_EQ(toUtf8(rubber(u"0,0")), "");
  EXPECT_EQ(toUtf8(rubber(u"\\,")), "\\,");
  // Four numbers are not a skip, so the text passes through unchanged, as a command such as \,
  // does.
  EXPECT_EQ(toUtf8(rubber(u"1,2,3,4")), "1,2,3,4");
}

}  // namespace
}  // namespace kolvane::extensions
