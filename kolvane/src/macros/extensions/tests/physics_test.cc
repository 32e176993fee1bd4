/*
 * Checks the physics package by expanding one command from its own map and comparing the token
 * text with a normalised expectation. The suites go from brackets through operators, derivatives
 * and bra-ket forms to matrices, and much of their content is about optional parts: stars, sizes,
 * bracketed orders and arguments that are missing or cut off. The remaining tests guard the list
 * of names and the limit on generated matrix sizes.
 */
#include <gtest/gtest.h>

#include "kolvane/macros/extensions/core.h"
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
void PrintTo(const Case& c, std::ostream* os) { *os << toUtf8(c.input); }

class Physics : public ::testing::TestWithParam<Case> {};

// Uses the physics map directly, so names that the fallback map leaves out, such as \qty, \div and
// \bra, are covered here.
TEST_P(Physics, ExpandsToItsText) {
  EXPECT_EQ(toUtf8(expandOnce(physicsDefinitions().map(), GetParam().input).text), toUtf8(norm(GetParam().text)));
}

// The first delimiter after the command decides the form, and what follows it stays in the input:
// "\qty{a}(b)" fences a and leaves (b). A star on \abs smashes the content, so the fences keep
// their normal size, and adds a \vphantom so the line still gets the full height. A bare \qty
// yields empty parentheses.
INSTANTIATE_TEST_SUITE_P(
    Brackets, Physics,
    ::testing::Values(Case{u"\\qty", u"()"}, Case{u"\\qty*", u"()*"}, Case{u"\\qty\\Big(x)", u"\\Bigl({x}\\Bigr)"},
                      Case{u"\\qty{a}(b)", u"\\left\\lbrace{a}\\right\\rbrace(b)"},
                      Case{u"\\qty|x|", u"\\left\\lvert{x}\\right\\rvert"},
                      Case{u"\\abs*{x}", u"\\left\\lvert\\smash{x}\\right\\rvert\\vphantom{x}"},
                      Case{u"\\comm{A}{B}", u"\\left\\lbrack{A,B}\\right\\rbrack"},
                      Case{u"\\order\\big{x}", u"\\mathcal{O}\\mathopen{}\\mathclose{\\bigl({x}}\\bigr)"},
                      Case{u"\\braces<>{x}", u"\\left<{x}\\right>"},
                      Case{u"\\eval{x}_0^1", u"\\left.x\\vphantom{\\int}\\right\\rvert_0^1"},
                      Case{u"\\eval*[x|", u"\\vphantom{x}\\left[\\smash{x}\\vphantom{\\int}\\right\\rvert"},
                      Case{u"\\eval", u"\\mathopen{}\\mathclose{\\left.\\vphantom{\\int}\\right\\rvert}"}));

// The power in \sin[2] counts only when a parenthesised argument follows; before a plain x the
// "[2]" is given back as text. \grad{f} drops the braces, while \grad(x) builds growing fences.
// The star on \qif removes the leading \quad.
INSTANTIATE_TEST_SUITE_P(
    OperatorsAndVectors, Physics,
    ::testing::Values(
        Case{u"\\sin[2](x)", u"\\operatorname{sin}^{2}\\mathopen{}\\mathclose{\\left(x\\right)}"},
        Case{u"\\sin[2] x", u"\\operatorname{sin}[2]x"},
        Case{u"\\grad{f}", u"\\boldsymbol{\\nabla}f"},
        Case{u"\\div(x)", u"\\boldsymbol{\\nabla}\\vdot\\left(x\\right)"},
        Case{u"\\grad(x)", u"\\boldsymbol{\\nabla}\\mathopen{}\\mathclose{\\left\\lparen{x}\\right\\rparen}"},
        Case{u"\\opbraces{\\operatorname{foo}}[x]",
             u"\\operatorname{foo}\\mathopen{}\\mathclose{\\left\\lbrack{x}\\right\\rbrack}"},
        Case{u"\\trigbraces{\\operatorname{f}}(x)", u"\\operatorname{f}\\mathopen{}\\mathclose{\\left(x\\right)}"},
        Case{u"\\Re{z}", u"\\operatorname{Re}\\mathopen{}\\mathclose{\\left\\lbrace{z}\\right\\rbrace}"},
        Case{u"\\vb*{v}", u"\\boldsymbol{v}"}, Case{u"\\vu{x}", u"\\mathbf{\\hat{x}}"},
        // Typing: the output stops after the cut-off argument.
        Case{u"\\vb", u"\\mathbf{"}, Case{u"\\qif*", u"\\text{if}\\quad"}, Case{u"\\qcc", u"\\quad\\text{c.c.}\\quad"},
        Case{u"\\qq{all}", u"\\quad\\text{all}\\quad"}));

// With one argument \dv gives the bare operator, and a following (f) is what it acts on; with two,
// the first is the function, and a following (t) is consumed without being printed. A mixed \pdv
// prints order 2 even when 3 is given. Unpaired braces are dropped so that the output stays
// balanced: "}}}x{{{" becomes the order x, and "}{" becomes an empty one.
INSTANTIATE_TEST_SUITE_P(
    Derivatives, Physics,
    ::testing::Values(Case{u"\\dv{x}", u"\\frac{\\mathrm{d}}{\\mathrm{d}x}"},
                      Case{u"\\dv[2]{f}{x}", u"\\frac{\\mathrm{d}^{2}f}{\\mathrm{d}x^{2}}"},
                      Case{u"\\dv*{f}{x}", u"\\flatfrac{\\mathrm{d}f}{\\mathrm{d}x}"},
                      Case{u"\\dv{f}{x}(t)", u"\\frac{\\mathrm{d}f}{\\mathrm{d}x}"},
                      Case{u"\\dv{x}(f)", u"\\frac{\\mathrm{d}}{\\mathrm{d}x}\\mathopen{}\\mathclose{\\left(f\\right)}"},
                      Case{u"\\pdv[3]{f}{x}{y}", u"\\frac{\\partial ^2f}{\\partial x\\partial y}"},
                      Case{u"\\dd{x}", u"\\mathinner{\\mathrm{d}x}"}, Case{u"\\dd", u"{\\mathrm{d}}"},
                      Case{u"\\dd(x)", u"\\mathinner{\\mathrm{d}\\mathopen{}\\mathclose{\\left(x\\right)}}"},
                      Case{u"\\var[2]{x}", u"\\mathinner{\\delta^{2}x}"},
                      // Braces of an order or a "()" argument that pair with nothing are left out.
                      Case{u"\\dv[}}}x{{{]{f}", u"\\frac{\\mathrm{d}^{x}}{\\mathrm{d}f^{x}}"},
                      Case{u"\\pdv[}{]{f}{x}", u"\\frac{\\partial ^{}f}{\\partial x^{}}"},
                      Case{u"\\dv{x}(}f{)", u"\\frac{\\mathrm{d}}{\\mathrm{d}x}\\mathopen{}\\mathclose{\\left(f\\right)}"},
                      Case{u"\\qty[}a{b]", u"\\left\\lbrack{ab}\\right\\rbrack"}));

// \bra looks ahead for \ket and joins with it through \middle, even when the ket has no argument
// yet; any other token, such as "*", is left alone. \braket{a} uses its argument on both sides. In
// \expval, one vphantom of the operator comes first and the operator is smashed, whereas "**" lets
// the fences grow with it.
INSTANTIATE_TEST_SUITE_P(
    BraKet, Physics,
    ::testing::Values(Case{u"\\bra{a}\\ket{b}", u"\\left\\langle{a}\\middle\\vert{b}\\right\\rangle"},
                      Case{u"\\bra{a}", u"\\left\\langle{a}\\right\\rvert"},
                      Case{u"\\bra{a}\\ket", u"\\left\\langle{a}\\middle\\vert{}\\right\\rangle"},
                      Case{u"\\bra{a}*x", u"\\left\\langle{a}\\right\\rvert*x"},
                      Case{u"\\braket{a}", u"\\left\\langle{a}\\middle\\vert{a}\\right\\rangle"},
                      Case{u"\\ketbra{a}{b}", u"\\left\\lvert{a}\\middle\\rangle\\!\\middle\\langle{b}\\right\\rvert"},
                      Case{u"\\ket*{x}", u"\\vphantom{x}\\left\\lvert\\smash{x}\\right\\rangle"},
                      Case{u"\\expval{A}{s}",
                           u"\\vphantom{A}\\left\\langle{s}\\middle\\vert\\smash{A}\\middle\\vert{s}\\right\\rangle"},
                      Case{u"\\expval**{A}{s}", u"\\left\\langle{s}\\middle\\vert{A}\\middle\\vert{s}\\right\\rangle"},
                      Case{u"\\mel*{a}{B}{c}",
                           u"\\vphantom{aBc}\\left\\langle\\smash{a}\\middle\\vert\\smash{B}\\middle\\vert\\smash{c}"
                           u"\\right\\rangle"}));

// Sizes that are zero or no number count as 1. \xmat* numbers along a dimension longer than one,
// so a 2 by 1 matrix gives a_{1} and a_{2}, while 1 by 1 leaves the subscript empty. \dmat wraps
// its entries in \mqty and puts the optional filler off the diagonal, but a single entry comes
// back unwrapped. \pmat ignores blanks around its letter and yields nothing for an unknown one.
INSTANTIATE_TEST_SUITE_P(
    Matrices, Physics,
    ::testing::Values(Case{u"\\imat{3}", u"1&0&0\\\\0&1&0\\\\0&0&1"}, Case{u"\\imat{x}", u"1"}, Case{u"\\imat{0}", u"1"},
                      Case{u"\\xmat*{a}{2}{1}", u"a_{1}\\\\a_{2}"}, Case{u"\\xmat*{a}{1}{1}", u"a_{}"},
                      Case{u"\\xmat{a}{1}{2}", u"a&a"}, Case{u"\\zmat{2}{1}", u"0\\\\0"}, Case{u"\\pmat{q}", u""},
                      Case{u"\\pmat{ y }", u"0&-i\\\\i&0"},
                      Case{u"\\dmat{1,2}", u"\\mqty{1}&\\\\&\\mqty{2}"}, Case{u"\\dmat[0]{1,2}", u"\\mqty{1}&0\\\\0&\\mqty{2}"},
                      Case{u"\\dmat{5}", u"5"}, Case{u"\\admat{1,2}", u"&\\mqty{1}\\\\\\mqty{2}&"},
                      Case{u"\\mqty", u"\\mathord{()}"}, Case{u"\\mqty(a)", u"\\mathord{\\pmqty{a}}"},
                      Case{u"\\mqty*(a)", u"\\mathord{\\Pmqty{a}}"}, Case{u"\\smqty[a]", u"\\mathord{\\sbmqty{a}}"},
                      Case{u"\\mqty{a}(b)", u"\\mathord{\\begin{matrix}a\\end{matrix}(b)}"}));

TEST(PhysicsMap, HasEveryEntryInOrder) {
  const auto& names = physicsDefinitions().names();
  // Asserted, not just expected, because front() and back() below must not run on an empty list.
  ASSERT_EQ(names.size(), 202u);
  EXPECT_EQ(toUtf8(names.front()), "\\varE");
  EXPECT_EQ(toUtf8(names.back()), "\\homework");
}

TEST(PhysicsMatrices, SizesAreBounded) {
  // A square matrix with n rows has n - 1 separators in each row, so counting "&" reveals its
  // size: n = 3 gives 6.
  auto cells = [](const std::u16string& t) { return std::count(t.begin(), t.end(), u'&'); };
  auto big = expandOnce(physicsDefinitions().map(), u"\\imat{1000}").text;
  // 1000 is cut to 256 rows of 255 separators, 65280 in all.
  EXPECT_EQ(cells(big), 256 * 255);
  // A number with too many digits is treated as unreadable and gives the 1 by 1 matrix, not the
  // capped one.
  auto huge = expandOnce(physicsDefinitions().map(), u"\\imat{99999999999999999999999}").text;
  EXPECT_EQ(toUtf8(huge), "1");
  // Thousands of diagonal entries are capped like the generated sizes.
  std::u16string many = u"\\dmat{";
  // Together with the final entry this makes 2001 diagonal entries, far more than the 256 that are
  // kept.
  for (int i = 0; i < 2000; ++i) many += u"1,";
  many += u"1}";
  EXPECT_EQ(cells(expandOnce(physicsDefinitions().map(), many).text), 256 * 255);
}

}  // namespace
}  // namespace kolvane::extensions
