/*
 * Tests the unit and chemistry commands at two levels: expansion to tokens and complete parsing.
 * The helper lexes a source string, expands it against the built-in macros with both packages
 * enabled, and keeps the tokens and their text. Table cases compare that text, while separate
 * tests look at source spans, the sharing of \qty with the physics package, size limits and
 * caching. The parser tests then confirm that the output is accepted, also when the input stops at
 * an arbitrary point.
 */
#include <gtest/gtest.h>

#include "kolvane/lexer/lexer.h"
#include "kolvane/macros/builtins.h"
#include "kolvane/macros/extensions/core.h"
#include "kolvane/macros/extensions/siunitx.h"
#include "expand.h"
#include "kolvane/parser/parser.h"
#include "kolvane/source/utf.h"

namespace kolvane::extensions {
namespace {

using testing::norm;

// The text serves comparisons of content; the tokens are kept for tests that need spans or counts.
struct Expanded {
  std::string text;
  std::vector<Token> tokens;
};

// The whole input expanded with the default packages, braces opening and closing groups.
Expanded expand(const std::u16string& src) {
  // A new lexer, table and expander are made per call, so \sisetup or a declaration in one input
  // has no effect on the next.
  Lexer lexer(src);
  MacroTable table(&builtinMacros());
  // Physics is left out of the set on purpose for the tests below: \qty has to recognise
  // physics-style arguments even then.
  table.setExtensions(&extensionMacros({LatexExtension::mhchem, LatexExtension::siunitx}, PhysicsOptions{}));
  table.setFallbacks(&fallbackDefinitions().map());
  MacroExpander x(lexer, table, nullptr, nullptr);
  Expanded e;
  e.tokens = expandAll(x);
  e.text = toUtf8(expandedText(e.tokens));
  return e;
}

// The expected text is written as TeX source and may have unbalanced braces, since cut-off input
// leaves its group open.
struct Case {
  const char16_t* input;
  const char16_t* text;
};
void PrintTo(const Case& c, std::ostream* os) { *os << toUtf8(c.input); }

class Commands : public ::testing::TestWithParam<Case> {};
// The expected string is lexed and turned back into text by the same function as the result, so
// both sides follow the same spelling of blanks and commands.
TEST_P(Commands, ExpandToTheirText) {
  EXPECT_EQ(expand(GetParam().input).text, toUtf8(expandedText(Lexer(GetParam().text).tokenize())));
}

// Settings have three scopes here: a bracket argument affects one command, \sisetup lasts to the
// end of its group, and without a group it stays in force. A declaration follows the group too, so
// \foo prints as typed once the group is closed. Where an argument is cut off, the output keeps
// the opening brace and what was complete so far, and the closing brace is missing.
INSTANTIATE_TEST_SUITE_P(
    Units, Commands,
    ::testing::Values(
        Case{u"\\num{12345}", u"{12\\,345}"},
        Case{u"{\\sisetup{group-digits=false}\\num{12345}}\\num{12345}", u"{{12345}}{12\\,345}"},
        Case{u"\\num[group-digits=false]{12345}\\num{12345}", u"{12345}{12\\,345}"},
        Case{u"\\sisetup{group-digits=false}\\num{12345}", u"{12345}"},
        Case{u"\\num[group-dig", u"{"},
        Case{u"\\num{3.5\\tim", u"{3.5"},
        Case{u"\\num{3.5\\", u"{3.5"},
        Case{u"\\ce{A \\\\", u"{\\mathrm{A}}\\\\{"},
        Case{u"\\SI{5}", u"{5"},
        Case{u"\\SI{9.81}{m/s^2}", u"{9.81\\,\\mathrm{m}/\\mathrm{s}^{2}}"},
        Case{u"\\SI{10}[\\$]{\\metre}", u"{\\$10\\,\\mathrm{m}}"},
        Case{u"\\SI{30}{\\degree}", u"{30\\mathrm{\u00B0}}"},
        Case{u"\\SI{1.2(3)e3}[]{\\metre}", u"{1.2(3)\\times 10^{3}\\,\\mathrm{m}}"},
        Case{u"\\qty{3}{kg}", u"{3\\,\\mathrm{kg}}"},
        Case{u"\\qty[per-mode=symbol]{1}{\\metre\\per\\second}", u"{1\\,\\mathrm{m}/\\mathrm{s}}"},
        Case{u"\\qty[]{1}{\\metre}", u"{1\\,\\mathrm{m}}"},
        Case{u"\\qty[round-mode]{1}{\\metre}", u"{1\\,\\mathrm{m}}"},
        Case{u"\\qty[per-mode", u"{"},
        Case{u"\\unit{\\kWh}", u"{\\mathrm{kWh}}"},
        Case{u"\\si{\\kilo\\metre\\per\\second}", u"{\\mathrm{km}\\,\\mathrm{s}^{-1}}"},
        Case{u"\\ang{10;30;15}", u"{10\\text{\u00B0}30\\mathrm{\u2032}15\\mathrm{\u2033}}"},
        Case{u"\\numlist{1;2;3}", u"{1\\text{, }2\\text{ and }3}"},
        Case{u"\\qtyrange{1}{5}{\\metre}", u"{1\\,\\mathrm{m}\\text{ to }5\\,\\mathrm{m}}"},
        Case{u"\\complexnum{1+2i}", u"{1+2\\mathrm{i}}"},
        Case{u"\\tablenum{12345}", u"{12\\,345}"},
        Case{u"\\DeclareSIUnit\\foo{fo}\\si{\\foo}", u"{\\mathrm{fo}}"},
        Case{u"{\\DeclareSIUnit\\foo{fo}}\\si{\\foo}", u"{}{\\foo}"},
        Case{u"\\DeclareSIUnit[quantity-product={}]\\foo{fo}\\SI{1}{\\foo}", u"{1\\mathrm{fo}}"},
        Case{u"\\DeclareSIUnit\\foo", u""},
        Case{u"\\DeclareSIPrefix\\kilo{K}{3}\\si{\\kilo\\metre}", u"{\\mathrm{Km}}"},
        Case{u"\\DeclareSIQualifier\\wet{w}\\si{\\metre\\wet}", u"{\\mathrm{m}_{\\mathrm{w}}}"},
        Case{u"\\DeclareSIPostPower\\tothefour{4}\\si{\\metre\\tothefour}", u"{\\mathrm{m}^{4}}"},
        Case{u"\\sisetup{group-digits=", u""}));

INSTANTIATE_TEST_SUITE_P(
    Chemistry, Commands,
    ::testing::Values(
        Case{u"\\ce{2H2 + O2 -> 2H2O}",
             u"{2\\,\\mathrm{H}_{2} + \\mathrm{O}_{2} \\xrightarrow{} 2\\,\\mathrm{H}_{2}\\mathrm{O}}"},
        Case{u"\\ce{H2O}", u"{\\mathrm{H}_{2}\\mathrm{O}}"},
        Case{u"\\ce{H2", u"{\\mathrm{H}_{2}"},
        Case{u"\\ce{H2O ->[\\al", u"{\\mathrm{H}_{2}\\mathrm{O} \\xrightarrow{}"},
        Case{u"\\cf[x]{NaCl}", u"{\\mathrm{NaCl}}"},
        Case{u"\\cf[x", u"{"},
        Case{u"\\ce{A & B \\\\[2pt] C}", u"{\\mathrm{A}}&{\\mathrm{B}}\\\\[2pt]{\\mathrm{C}}"},
        Case{u"\\pu{1.2e3 kJ}", u"{1.2\\cdot 10^{3}\\,\\mathrm{kJ}}"},
        Case{u"\\pu{1.2E3 kJ}", u"{1.2\\times 10^{3}\\,\\mathrm{kJ}}"},
        Case{u"\\pu{}", u"{}"},
        Case{u"\\mhchemoptions{anything}", u""},
        Case{u"\\xRightleftharpoons[a]{b}", u"\\xrightequilibrium[a]{b}"},
        Case{u"\\longrightleftharpoons", u"\\mathrel{\\xrightleftharpoons{}}"}));

// These argument forms belong to physics: round brackets, a sized delimiter, bars, and square
// brackets that do not form unit options before a number and a unit. The expected text comes from
// a second expander that knows only the physics definitions.
TEST(UnitCommands, QtyGoesToPhysicsWhenItsArgumentsSaySo) {
  for (const char16_t* physics : {u"\\qty(x)", u"\\qty\\big(x\\big)", u"\\qty[x]{y}", u"\\qty[per-mode=symbol]",
                                  u"\\qty|x|"}) {
    Lexer la(physics);
    MacroTable ta(&builtinMacros());
    ta.setExtensions(&physicsDefinitions().map());
    MacroExpander xa(la, ta, nullptr, nullptr);
    EXPECT_EQ(expand(physics).text, toUtf8(expandedText(expandAll(xa)))) << toUtf8(physics);
  }
}

// Both packages define \qty, and the units one must win whatever the order in the set. The check
// on \quantity shows that the rest of physics stays available under its own name.
TEST(UnitCommands, QtyOfTheUnitsStaysWhenPhysicsIsOnToo) {
  const MacroMap& both =
      extensionMacros({LatexExtension::siunitx, LatexExtension::physics}, PhysicsOptions{});
  EXPECT_EQ(both.at(u"\\qty"), siunitxDefinitions().find(u"\\qty"));
  EXPECT_EQ(both.at(u"\\quantity"), physicsDefinitions().find(u"\\quantity"));
}

// The command covers the half-open range from 1 to 12: four characters for \num and seven for the
// braced number. Its output has no text of its own in the source, so all of its tokens point to
// the whole command.
TEST(UnitCommands, OutputSpansTheCommand) {
  Expanded e = expand(u"a\\num{12345} b");
  ASSERT_GE(e.tokens.size(), 9u);
  // "a", then the eight tokens of {12\,345}, then the blank and "b" with their own spans.
  EXPECT_EQ(e.tokens[9].span.start, 12);
  for (size_t i = 1; i <= 8; ++i) {
    EXPECT_EQ(e.tokens[i].span.start, 1) << i;
    EXPECT_EQ(e.tokens[i].span.end, 12) << i;
  }
}

// A bracket text counts as bare keys only if each comma-separated item is a complete known key.
// Blanks around an item are allowed, while a trailing comma, a mere beginning of a key such as
// per, or a different letter case is refused.
TEST(UnitCommands, TablesHaveTheirCommands) {
  EXPECT_EQ(siunitxDefinitions().names().size(), 26u);
  EXPECT_EQ(mhchemDefinitions().names().size(), 13u);
  EXPECT_TRUE(siKeysAlone(u" per-mode , sticky-per "));
  EXPECT_FALSE(siKeysAlone(u"per-mode,"));
  EXPECT_FALSE(siKeysAlone(u"x"));
  EXPECT_FALSE(siKeysAlone(u"per"));
  EXPECT_FALSE(siKeysAlone(u"Per-mode"));
  // A long bracket text is matched in one pass.
  std::u16string long_(200000, u'a');
  EXPECT_FALSE(siKeysAlone(long_));
}

// A width of 999,999,999 digits is not carried out and the number stays 1. The exponent is beyond
// 32 bits but is still printed digit for digit, with its eleven digits grouped in threes.
TEST(UnitCommands, HugeSettingsReturnAtOnce) {
  EXPECT_EQ(expand(u"\\num[minimum-integer-digits=999999999]{1}").text, "{1}");
  EXPECT_EQ(expand(u"\\num[exponent-mode=scientific]{1e99999999999}").text,
            toUtf8(expandedText(Lexer(u"{1\\times 10^{99\\,999\\,999\\,999}}").tokenize())));
}

// Unlike the prefix test, this one rejects warnings as well, since the inputs are complete.
TEST(UnitCommands, ParsesWithoutDiagnostics) {
  for (const char16_t* src : {u"\\SI{9.81}{m/s^2}", u"\\qty{3}{kg}", u"\\ce{2H2 + O2 -> 2H2O}", u"\\pu{5 kg}",
                              u"\\ce{[Cu(NH3)4]^2+}", u"\\ce{->[H2O][heat]}", u"\\complexnum[complex-mode=polar]{3+4i}",
                              u"\\ang[angle-mode=arc]{1.2345}", u"\\ce{Cl-(aq)}", u"\\SI{1.2(3)e3}{\\metre}"}) {
    ParseResult r = parseLatex(src);
    // The streamed message is evaluated only when the check fails, so front() is not reached on an
    // empty list.
    EXPECT_TRUE(r.diagnostics().empty()) << toUtf8(src) << ": " << toUtf8(r.diagnostics().front().code);
  }
}

}  // namespace
}  // namespace kolvane::extensions

namespace kolvane::extensions {
namespace {

// A formula being typed: every prefix of these parses without an error.
TEST(UnitCommands, EveryPrefixParsesWithoutErrors) {
  // Chosen so that cuts fall inside optional arguments, nested braces, declarations, arrows and an
  // alignment. A new command with an unusual argument form belongs in this list.
  const char16_t* formulas[] = {
      u"\\SI[per-mode=symbol]{1.2(3)e3}[\\$]{\\kilo\\metre\\per\\second\\squared}",
      u"{\\sisetup{group-digits=false}\\num{12345}}\\num[round-mode=places]{1.005}",
      u"\\qty[per-mode=fraction]{3}{\\kilogram\\of{water}} + \\qty(x) + \\qty[x]{y}",
      u"\\ang[angle-mode=arc]{1.2345} \\numlist{1;2;3} \\qtyrange{1}{5}{\\metre} \\complexqty{1+2i}{\\volt}",
      u"\\DeclareSIUnit\\foo{\\kilo\\metre}\\si{\\foo\\per\\hour} \\unit{kg.m/s^2}",
      u"\\ce{2H2 + O2 -> 2H2O} \\ce{[Cu(NH3)4]^2+} \\ce{->[H2O][heat]}",
      u"\\ce{SO4^2- + Ba^2+ -> BaSO4 v} \\ce{A <=>> B} \\ce{CH3-CH=CH2 + $x$} \\ce{\\bond{~}}",
      u"\\pu{1.2e3 kJ//mol} \\cf[x]{NaCl} \\cesplit{{+}{\\quad+}}{A+B}",
      u"\\begin{aligned}\\ce{A &-> B \\\\ &-> C}\\end{aligned}",
  };
  for (const char16_t* f : formulas) {
    std::u16string src = f;
    // Runs from the empty string to the full formula. Only errors count, because an unfinished
    // formula may well give milder diagnostics.
    for (size_t n = 0; n <= src.size(); ++n) {
      ParseResult r = parseLatex(src.substr(0, n));
      for (const auto& d : r.diagnostics())
        if (d.severity == Severity::error)
          ADD_FAILURE() << "prefix \"" << toUtf8(src.substr(0, n)) << "\": " << toUtf8(d.toString());
    }
  }
}

}  // namespace
}  // namespace kolvane::extensions

namespace kolvane::extensions {
namespace {

// Two thousand factors make one very long expansion. One factor such as 1\,\mathrm{km} with its
// \times is eight tokens, hence the bound of 2000 * 8. The cache size is read before and after, as
// keeping such output would hold much memory for a text unlikely to return.
TEST(UnitCommands, LongOutputIsNotCached) {
  std::u16string items;
  for (int i = 0; i < 2000; ++i) items += u"1 x ";
  size_t before = lexCacheSize();
  Expanded e = expand(u"\\qtyproduct{" + items + u"}{\\kilo\\metre}");
  EXPECT_EQ(lexCacheSize(), before);
  EXPECT_GT(e.tokens.size(), 2000u * 8);
  // The command starts the source, so each token must point to 0. Leaving at the first mismatch
  // avoids thousands of identical failures.
  for (const Token& t : e.tokens) {
    EXPECT_EQ(t.span.start, 0);
    if (t.span.start != 0) break;
  }
}

// Inside \text the unit and chemistry commands set their output in math: the scripts are scripts,
// not a caret or an underscore printed as text.
TEST(UnitsInText, AreSetInMath) {
  // Each source has a subscript or a power inside \text, next to ordinary words that must stay
  // text.
  for (const char16_t* src : {u"\\text{Speed: \\SI{5}{\\metre\\per\\second}}", u"\\text{water is \\ce{H2O}}",
                              u"\\text{at \\qty{3}{\\metre\\squared}}"}) {
    // The printed tree is enough to tell the two outcomes apart: real scripts appear as a scripts
    // node, whereas characters set as text would leave a caret or an underscore in it.
    const std::string tree = toUtf8(parseLatex(src).root().toString());
    EXPECT_NE(tree.find("(scripts"), std::string::npos) << tree;
    EXPECT_EQ(tree.find('^'), std::string::npos) << tree;
    EXPECT_EQ(tree.find('_'), std::string::npos) << tree;
  }
}

}  // namespace
}  // namespace kolvane::extensions
