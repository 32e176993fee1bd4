/*
 * Runs TeX snippets against the fallback macro map and compares the resulting token text with an
 * expected source. The parameterised cases share one pair of strings: input is expanded, either by
 * one step through expandOnce or fully through expandAll, and the expected side passes through
 * norm, so blanks after control words cannot cause a mismatch. Both sides become UTF-8 so that a
 * failure prints readably. Two plain tests cover which names the map holds and how bold
 * definitions follow groups.
 */
#include <gtest/gtest.h>

#include "kolvane/macros/extensions/core.h"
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
// googletest finds this overload by argument-dependent lookup, so a failing case shows its TeX
// input instead of the struct's raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << toUtf8(c.input); }

class Fallback : public ::testing::TestWithParam<Case> {};

TEST_P(Fallback, ExpandsToItsText) {
  EXPECT_EQ(toUtf8(expandOnce(fallbackDefinitions().map(), GetParam().input).text), toUtf8(norm(GetParam().text)));
}

// A readable "[...]" selects the sized form: 3 and 0x3 both give \biggl, 0 gives bare bars, and an
// empty, too large or unreadable size falls back to \left and \right. For \eval, 3.5 already
// yields \Biggr. An unclosed bracket, as in "\abs[2", becomes the one-token argument "[" and the 2
// stays in the input.
INSTANTIATE_TEST_SUITE_P(
    CommathOrPhysics, Fallback,
    ::testing::Values(
        Case{u"\\abs [3]{x}", u"\\mathinner{\\!\\biggl\\lvert{x}\\biggr\\rvert}"},
        Case{u"\\abs[]{x}", u"\\mathinner{\\!\\left\\lvert{x}\\right\\rvert}"},
        Case{u"\\abs[0]{x}", u"\\mathinner{\\lvert{x}\\rvert}"},
        Case{u"\\abs[0x3]{x}", u"\\mathinner{\\!\\biggl\\lvert{x}\\biggr\\rvert}"},
        Case{u"\\abs[5]{x}", u"\\mathinner{\\!\\left\\lvert{x}\\right\\rvert}"},
        Case{u"\\abs[{]}]{x}", u"\\mathinner{\\!\\left\\lvert{x}\\right\\rvert}"},
        // "|" before "]": the physics form reads the bracket as ordinary input; nothing is lost.
        Case{u"\\abs[x|y]", u"\\left\\lvert{[}\\right\\rvert x|y]"},
        Case{u"\\abs[2", u"\\left\\lvert{[}\\right\\rvert 2"},
        Case{u"\\norm{x}", u"\\left\\lVert{x}\\right\\rVert"},
        Case{u"\\eval[1]{x}_0^1", u"\\mathinner{{x}\\bigr\\rvert}_0^1"}, Case{u"\\eval[0]{x}", u"\\mathinner{{x}\\rvert}"},
        Case{u"\\eval[3.5]{x}", u"\\mathinner{{x}\\Biggr\\rvert}"},
        Case{u"\\eval[f|", u"\\left[f\\vphantom{\\int}\\right\\rvert"}));

// Runs of brackets: each "[" is decided by the "]" or "|" that follows it at its own brace depth,
// whatever the brackets before it were decided.
class BracketRun : public ::testing::TestWithParam<Case> {};

// Full expansion matters here: a later \abs is decided after the earlier ones have already
// consumed or returned their brackets.
TEST_P(BracketRun, ExpandsFullyToItsText) {
  Lexer lexer(GetParam().input);
  MacroTable table(&builtinMacros());
  table.setExtensions(&fallbackDefinitions().map());
  MacroExpander x(lexer, table, nullptr, nullptr);
  EXPECT_EQ(toUtf8(expandedText(expandAll(x))), toUtf8(norm(GetParam().text)));
}

// In the first case the nearest "]" belongs to the second \abs, so the size reads "x\abs[2", which
// is no number, and {y} becomes the argument. In the fourth, the closing brace ends the search
// before any "]" is met.
INSTANTIATE_TEST_SUITE_P(
    Fallback, BracketRun,
    ::testing::Values(
        Case{u"\\abs[x\\abs[2]{y}", u"\\mathinner{\\!\\left\\lvert{y}\\right\\rvert}"},
        Case{u"\\abs[x\\abs[y|z]\\abs[w]{v}",
             u"\\left\\lvert{[}\\right\\rvert x\\left\\lvert{[}\\right\\rvert y|z]\\mathinner{\\!\\left\\lvert{v}\\right\\rvert}"},
        Case{u"\\abs[{\\abs[1]{a}}|\\abs[0]{b}",
             u"\\left\\lvert{[}\\right\\rvert{\\mathinner{\\!\\bigl\\lvert{a}\\bigr\\rvert}}|\\mathinner{\\lvert{b}\\rvert}"},
        Case{u"{\\abs[x}\\abs[0]{y}]", u"{\\left\\lvert{[}\\right\\rvert x}\\mathinner{\\lvert{y}\\rvert}]"},
        Case{u"\\norm[1]{x}\\abs[\\abs[\\abs[",
             u"\\mathinner{\\!\\bigl\\lVert{x}\\bigr\\rVert}\\left\\lvert{[}\\right\\rvert\\left\\lvert{[}\\right\\rvert"
             u"\\left\\lvert{[}\\right\\rvert"},
        Case{u"\\abs[{]}\\abs[{|}]{x}|", u"\\mathinner{\\!\\left\\lvert{x}\\right\\rvert}|"}));

INSTANTIATE_TEST_SUITE_P(
    OwnEntries, Fallback,
    ::testing::Values(Case{u"\\Span{}", u"\\operatorname{span}{}"}, Case{u"\\Corr", u"\\operatorname{\\rho}"},
                      Case{u"\\sfrac{1}{2}", u"\\mathord{{}^{1}\\mkern-2mu/\\mkern-1mu{}_{2}}"},
                      Case{u"\\sfrac{a}[:]{b}", u"\\mathord{{}^{a}\\mkern-2mu{:}\\mkern-1mu{}_{b}}"},
                      Case{u"\\sfrac{1}{", u"\\mathord{{}^{1}\\mkern-2mu/\\mkern-1mu{}_{"},
                      Case{u"\\nicefrac[\\mathrm]{a}{b}",
                           u"\\mathord{{}^{\\mathrm{a}}\\mkern-2mu/\\mkern-1mu{}_{\\mathrm{b}}}"},
                      Case{u"\\vv*{x}{i}", u"\\overrightarrow{x}_{\\mkern-1mu i}"}, Case{u"\\vv{x}", u"\\overrightarrow{x}"},
                      Case{u"\\upvarphi", u"\\mathrm{\\varphi}"}, Case{u"\\Upgamma", u"\\mathrm{\\Gamma}"},
                      Case{u"\\mupepsilon", u"\\mathrm{\u03F5}"}, Case{u"\\updigamma", u"\\mathrm{\u03DD}"},
                      Case{u"\\floor{x}", u"{\\left\\lfloor x\\right\\rfloor}"}));

TEST(FallbackMap, LeavesOutSurprisingPhysicsNames) {
  for (const char16_t* n : {u"\\div", u"\\Re", u"\\Im", u"\\qty", u"\\bra", u"\\ket", u"\\braket"})
    EXPECT_FALSE(fallbackDefinitions().find(n)) << toUtf8(n);
  EXPECT_TRUE(fallbackDefinitions().find(u"\\mqty"));
}

// The lone error is the last \ba, at 62 up to but excluding 65: its definition ended with the
// braces, while \bx, defined outside them, resolves.
TEST(BoldDefinitions, DefineInTheCurrentGroupOnly) {
  auto r = parseLatex(u"\\bmdefine{\\bx}{x}\\bx{\\DeclareBoldMathCommand[bold]{\\ba}{a}\\ba}\\ba x");
  ASSERT_EQ(r.diagnostics().size(), 1u);
  EXPECT_EQ(toUtf8(r.diagnostics()[0].code), "undefinedControlSequence");
  EXPECT_EQ(r.diagnostics()[0].span, SourceSpan(62, 65));
  // A name argument that is no control sequence is passed over silently.
  EXPECT_TRUE(parseLatex(u"\\bmdefine{x}{y}").diagnostics().empty());
}

}  // namespace
}  // namespace kolvane::extensions
