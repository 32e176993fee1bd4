/*
 * Tests the \diff family, its skip converter and \difdef. The expansion rows check one use against
 * the fallback definitions, and the \difdef tests expand whole sources, since a definition has to
 * act on a later command and end with its group. The final test parses formulas completely and
 * expects no diagnostics.
 */
#include <gtest/gtest.h>

#include "kolvane/macros/extensions/core.h"
#include "kolvane/macros/extensions/more_packages.h"
#include "expand.h"
#include "kolvane/parser/parser.h"
#include "kolvane/source/utf.h"

namespace kolvane::extensions {
namespace {

using testing::expandOnce;
using testing::norm;

struct Case {
  const char16_t* input;
  const char16_t* text;
};
// Failing rows are shown by their input, converted from UTF-16.
void PrintTo(const Case& c, std::ostream* os) { *os << toUtf8(c.input); }

class Diffcoeff : public ::testing::TestWithParam<Case> {};

// Only one use is expanded, so each row stands alone and no \difdef can affect it.
TEST_P(Diffcoeff, ExpandsToItsText) {
  EXPECT_EQ(toUtf8(expandOnce(fallbackDefinitions().map(), GetParam().input).text), toUtf8(norm(GetParam().text)));
}

// With \diffp[2,1] the top order is 2+1=3, and the exponent on x adds a skip of -1 on each side of
// the 2mu separator. \diff** takes the variable before the function. A name between dots picks a
// variant, and an unknown one such as "nothing" falls back to the plain form. The text in angle
// brackets is read but leaves no trace. A trailing [0] adds parentheses and a subscript.
INSTANTIATE_TEST_SUITE_P(
    Texts, Diffcoeff,
    ::testing::Values(
        Case{u"\\diff{f}{x}", u"{\\frac{\\mathrm{d}f}{\\mathrm{d} x}}"},
        Case{u"\\diffp{f}{x}", u"{\\frac{\\partial f}{\\partial x}}"},
        Case{u"\\diff[2]{f}{x}", u"{\\frac{\\mathrm{d}^{2}f}{\\mathrm{d} x^{\\mskip1mu2}}}"},
        Case{u"\\diffp{f}{x,y}", u"{\\frac{\\partial^{\\mskip1mu2}f}{\\partial x\\mskip2mu\\partial y}}"},
        Case{u"\\diffp[2,1]{f}{x,y}",
             u"{\\frac{\\partial^{\\mskip1mu3}f}{\\partial x^{\\mskip1mu2}\\mskip-1mu\\mskip2mu\\mskip-1mu\\partial y}}"},
        Case{u"\\diffp[m,1]{f}{x,y}",
             u"{\\frac{\\partial^{\\mskip1mum}f}{\\partial x^{\\mskip1mum}\\mskip-1mu\\mskip2mu\\mskip-1mu\\partial y}}"},
        Case{u"\\diffp[2,n]{f}{x,y}",
             u"{\\frac{\\partial^{\\mskip1mu2+n}f}{\\partial x^{\\mskip1mu2}\\mskip-1mu\\mskip2mu\\mskip-1mu\\partial "
             u"y^{\\mskip1mun}}}"},
        Case{u"\\diff{\\ln x}{x}", u"{\\frac{\\mathrm{d}\\mskip3mu\\ln x}{\\mathrm{d} x}}"},
        Case{u"\\diff*{f}{x}", u"{\\frac{\\mathrm{d}}{\\mathrm{d} x}\\mskip3muf}"},
        Case{u"\\diff**{x}{f}", u"{\\frac{\\mathrm{d}}{\\mathrm{d} x}\\mskip3muf}"},
        Case{u"\\diff{f}{x}[0]", u"{\\left(\\frac{\\mathrm{d}f}{\\mathrm{d} x}\\right)_{\\mskip-5mu0}}"},
        Case{u"\\difs{f}{x}", u"{\\mathrm{d}f/\\mathrm{d} x}"},
        Case{u"\\difc{f}{x}", u"{\\mathrm{d}_{{}x}\\mskip1muf}"},
        Case{u"\\dl{x}", u"{\\,\\mathrm{d} x}"},
        Case{u"\\jacob{u,v}{x,y}", u"\\frac{\\partial(u,v)}{\\partial(x,y)}"},
        Case{u"\\jacob.\u002F.{u,v}{x,y}", u"{\\partial(u,v)/\\partial(x,y)}"},
        Case{u"\\diff.n.{f}{x}", u"{\\frac{\\nabla f}{\\mathrm{d} x}}"},
        Case{u"\\diff.nothing.{f}{x}", u"{\\frac{\\mathrm{d}f}{\\mathrm{d} x}}"},
        Case{u"\\diff[2]<ignored>{f}{x}", u"{\\frac{\\mathrm{d}^{2}f}{\\mathrm{d} x^{\\mskip1mu2}}}"},
        // Typing: open output, nothing reported.
        Case{u"\\diff{f", u"\\frac{\\mathrm{d}f"}, Case{u"\\diff{f}{x", u"{\\frac{\\mathrm{d}f}{\\mathrm{d} x}"}));

TEST(DiffcoeffSkip, ConvertsSkipValues) {
  // Stretch and shrink are dropped, so only the leading 3 mu is left. A zero skip vanishes but the
  // text behind it stays, which is why "0 mu +" gives " +". Later skips in the same text are left
  // as they are, and 1.2.3 shows that the number is not checked for being well formed.
  const std::pair<const char16_t*, const char*> rows[] = {{u"3 mu plus 1 mu minus 2 mu", "\\mskip3mu"},
                                                          {u"0 mu", ""},
                                                          {u"-1 mu", "\\mskip-1mu"},
                                                          {u"0 mu +", " +"},
                                                          {u"3mu\\middle|\\mskip3mu", "\\mskip3mu\\middle|\\mskip3mu"},
                                                          {u"1.2.3 mu", "\\mskip1.2.3mu"},
                                                          {u"\\,", "\\,"}};
  for (const auto& [in, want] : rows) EXPECT_EQ(toUtf8(diffcoeffSkip(in)), want) << toUtf8(in);
}

TEST(Difdef, AppendsToBuiltInVariantsInTheCurrentGroup) {
  // Each call builds its own lexer and table, so a variant defined in one source cannot reach the
  // next.
  auto once = [](const std::u16string& src) {
    Lexer lexer(src);
    MacroTable table(&builtinMacros());
    // The packages sit behind the table as fallbacks, as a layer for names that it does not define
    // itself.
    table.setFallbacks(&fallbackDefinitions().map());
    MacroExpander x(lexer, table, nullptr, nullptr);
    Tokens all = expandAll(x);  // braces open and close groups here
    return text(all);
  };
  // The list "f,s" names two families; \diff uses the new symbol both above and below the line.
  EXPECT_EQ(toUtf8(once(u"\\difdef{f,s}{D}{op-symbol=\\mathcal{D}}\\diff.D.{f}{x}")),
            toUtf8(norm(u"{\\frac{\\mathcal{D}f}{\\mathcal{D} x}}")));
  // The built-in keys are kept: the slash family still uses its own style.
  EXPECT_EQ(toUtf8(once(u"\\difdef{s}{D}{}\\difs.D.{f}{x}")), toUtf8(norm(u"{\\mathrm{D}f/\\mathrm{D} x}")));
  // The change is made inside braces, so after the "}" the plain \mathrm{d} is back. The group
  // itself remains in the output as "{}".
  EXPECT_EQ(toUtf8(once(u"{\\difdef{}{}{op-symbol=\\delta}}\\diff{f}{x}")),
            toUtf8(norm(u"{}{\\frac{\\mathrm{d}f}{\\mathrm{d} x}}")));
}

TEST(Diffcoeff, ParsesWithoutDiagnostics) {
  // Covers evaluation points, stars, orders, variants and several variables, where an expansion
  // can match its expected text and still not parse.
  for (const char16_t* f : {u"\\diff{f}{x}[0]", u"\\diffp*[2]{f}{x}", u"\\difc[3]{f}{x,y}", u"\\difs.0.{f}{x}[1]",
                            u"\\dl[2]{x,y}", u"\\jacob{u}{x}"}) {
    auto r = parseLatex(f);
    // The message is built only on failure, when there is a first diagnostic to read.
    EXPECT_TRUE(r.diagnostics().empty()) << toUtf8(f) << ": " << toUtf8(r.diagnostics()[0].message);
  }
}

}  // namespace
}  // namespace kolvane::extensions
