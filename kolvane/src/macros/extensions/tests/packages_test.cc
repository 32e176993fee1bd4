/*
 * Exercises the package macros at three depths: a single expansion step compared as text, whole
 * formulas compared by their diagnostic codes, and hand-built lexer, table and expander sets whose
 * stored definitions are inspected. The text cases look names up in the fallback map, not in
 * packageDefinitions(). Definition commands such as \newcases produce no text, so their effect
 * shows only in the macro table or in a later use, and the expander has to run past the definition
 * before anything is looked up.
 */
#include <gtest/gtest.h>

#include "kolvane/macros/extensions/core.h"
#include "kolvane/macros/extensions/maps.h"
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
void PrintTo(const Case& c, std::ostream* os) { *os << toUtf8(c.input); }

class Package : public ::testing::TestWithParam<Case> {};

// One step is taken, so an expected text may still contain macros, such as \nicefrac or
// \xLeftarrow, that a further step would expand.
TEST_P(Package, ExpandsToItsText) {
  EXPECT_EQ(toUtf8(expandOnce(fallbackDefinitions().map(), GetParam().input).text), toUtf8(norm(GetParam().text)));
}

// Commands without a visible effect vanish together with their arguments: "\setOptions[a]{b}x"
// leaves x. \mathtip keeps its first argument in braces and drops the tip.
INSTANTIATE_TEST_SUITE_P(
    Texts, Package,
    ::testing::Values(Case{u"\\shoveleft{x}", u"x"}, Case{u"\\vdotswithin{=}", u"\\vdots"},
                      Case{u"\\mathtip{a}{b}", u"{a}"},
                      Case{u"\\stackbin{*}{=}", u"\\mathbin{\\mathop{=}\\limits^{*}}"},
                      Case{u"\\empheqbiglbrace", u"\\left\\lbrace\\mkern-3mu\\right.\\kern-1.2pt"},
                      Case{u"\\empheqrangle", u"\\kern-1.2pt\\left.\\mkern-3mu\\right\\rangle"},
                      Case{u"\\RaggedRight x", u"x"}, Case{u"\\setOptions[a]{b}x", u"x"}, Case{u"\\require{cancel}", u""},
                      Case{u"\\xLongleftarrow{a}", u"\\xLeftarrow{a}"}, Case{u"\\secref{s1}", u"\\text{\\S}\\ref{s1}"},
                      Case{u"\\thmref{t}", u"\\text{Theorem~}\\ref{t}"}, Case{u"\\Vec{x}", u"\\vec{x}"}));

INSTANTIATE_TEST_SUITE_P(
    Functions, Package,
    ::testing::Values(
        Case{u"\\bigstrut", u"\\rule[-0.56em]{0pt}{1.60em}"}, Case{u"\\bigstrut[t]", u"\\rule[-0.36em]{0pt}{1.40em}"},
        Case{u"\\bigstrut[b]", u"\\rule[-0.56em]{0pt}{1.40em}"},
        Case{u"\\tensor{T}{^a_b^c}", u"{T}{}^{a}{}_{b}{}^{c}"}, Case{u"\\tensor*{T}{^a_b}", u"T^a_b"},
        Case{u"\\tensor[^{14}_6]{C}{}", u"{}^{{14}}{}_{6}{C}"}, Case{u"\\indices{^{ab}_c}", u"{}^{{ab}}{}_{c}"},
        Case{u"\\indices*{^a_b}", u"^a_b"}, Case{u"\\unicode{U+41}", u"\\char\"41"}, Case{u"\\unicode{0x41}", u"\\char\"41"},
        Case{u"\\unicode{65}", u"\\char\"41"}, Case{u"\\unicode{abc}", u""},
        Case{u"\\toggle{a}{b}{c}\\endtoggle x", u"{a}x"}, Case{u"\\toggle{a}{b} y", u"{a}y"},
        Case{u"\\sVert[2]", u"\\mathinner{\\Bigr\\rvert}"}, Case{u"\\sVert", u"\\mathinner{\\rvert}"},
        Case{u"\\mathmakebox[2em][l]{x}", u"\\mathrlap{x}\\hspace{2em}"},
        Case{u"\\mathmakebox[4pt]{x}", u"\\hspace{2.0pt}\\mathclap{x}\\hspace{2.0pt}"},
        Case{u"\\mathmakebox[wide]{x}", u"x"},
        Case{u"\\Aboxed{a &= b}",
             u"\\mathrlap{\\boxed{a = b}}\\hphantom{\\boxed{a }}\\mkern-6.12mu&\\hphantom{{}= b}\\mkern6.12mu"},
        Case{u"\\Aboxed{x}", u"\\boxed{x}"}, Case{u"\\MoveEqLeft[3]", u"\\kern3em&\\kern-3em"},
        Case{u"\\ArrowBetweenLines", u"\\Updownarrow"}, Case{u"\\eqno(1) & x", u"\\tag*{$(1) $}& x"},
        Case{u"\\nuclide[14]{C}", u"\\prescript{14}{}{\\mathrm{C}}"},
        Case{u"\\unitfrac[3]{m}{s}", u"3\\,\\nicefrac{\\mathrm{m}}{\\mathrm{s}}"},
        Case{u"\\columncolor[HTML]{ff0000}", u"\\cellcolor[HTML]{ff0000}"},
        Case{u"\\crampedclap{x}", u"\\mathclap{\\cramped{x}}"},
        Case{u"\\od[2]{y}{x}", u"\\frac{\\mathrm{d}^{2}y}{\\mathrm{d}x^{2}}"},
        Case{u"\\dpd{f}{x}", u"{\\displaystyle\\frac{\\partial f}{\\partial x}}"},
        Case{u"\\md{f}{3}{x}{2}{y}{}", u"\\frac{\\partial^{3} f}{\\partial x^{2}\\partial y}"},
        Case{u"\\md{f}{}{x}{}{y}{}", u"\\frac{\\partial f}{\\partial x\\partial y}"},
        Case{u"\\del[1]{x}", u"\\mathinner{\\bigl({x}\\bigr)}"}, Case{u"\\difsfrac{a}{b}", u"{}^{a}/{}_{b}"}));

// Options change the fences one side at a time: "open right" keeps the left "[" and turns the
// right one into "[". A bare "scaled" acts like "scaled=auto". Cut-off input stops the output at
// the gap, as in "\interval{a}{", which ends after the comma. \mleft looks for the \mright of its
// own nesting level, skipping one inside braces and leaving an inner pair for a later step; with
// no partner it becomes a plain \left.
INSTANTIATE_TEST_SUITE_P(
    IntervalAndMleft, Package,
    ::testing::Values(Case{u"\\interval{a}{b}", u"\\mathopen{[}a,b\\mathclose{]}"},
                      Case{u"\\ointerval{a}{b}", u"\\mathopen{]}a,b\\mathclose{[}"},
                      Case{u"\\interval[scaled]{a}{b}", u"\\mathopen{}\\mathclose{\\left[ a,b\\right]}"},
                      Case{u"\\interval[scaled=auto]{a}{b}", u"\\mathopen{}\\mathclose{\\left[ a,b\\right]}"},
                      Case{u"\\interval[open right, scaled=\\big]{a}{b}", u"\\mathopen{\\big[}a,b\\mathclose{\\big[}"},
                      Case{u"\\ointerval[soft open fences]{a}{b}", u"\\mathopen{(}a,b\\mathclose{)}"},
                      Case{u"\\interval[colorize=\\color{red}]{a}{b}",
                           u"{\\color{red} \\mathopen{[}a,b\\mathclose{]}}"},
                      Case{u"\\interval[open", u"{"}, Case{u"\\interval{a}{", u"\\mathopen{[}a,"},
                      Case{u"\\mleft( x \\mright)", u"\\mathopen{}\\mathclose{\\left( x \\right)}"},
                      Case{u"\\mleft( {\\mright)} \\mright)", u"\\mathopen{}\\mathclose{\\left( {\\mright)} \\right)}"},
                      Case{u"\\mleft( a \\mleft[ b \\mright] c \\mright)",
                           u"\\mathopen{}\\mathclose{\\left( a \\mleft[ b \\mright] c \\right)}"},
                      Case{u"\\mleft( a", u"\\left( a"}));

// Whole formulas: definitions that live in the macro table, with their groups.
struct Formula {
  const char16_t* input;
  // Expected diagnostic codes in report order, joined by commas; an empty string demands a formula
  // without diagnostics.
  const char* codes;
};

class Formulas : public ::testing::TestWithParam<Formula> {};

// The whole list is compared, so an extra diagnostic fails a case just as a missing one does.
TEST_P(Formulas, ParseWithTheseDiagnostics) {
  auto r = parseLatex(GetParam().input);
  std::string codes;
  for (const auto& d : r.diagnostics()) codes += (codes.empty() ? "" : ",") + toUtf8(d.code);
  EXPECT_EQ(codes, GetParam().codes);
}

INSTANTIATE_TEST_SUITE_P(
    Scoped, Formulas,
    ::testing::Values(
        Formula{u"\\definecolor{c}{rgb}{1,0,0}\\color{c} x", ""},
        Formula{u"{\\definecolor{c}{rgb}{1,0,0}}\\color{c} x", "invalidColor"},
        Formula{u"\\definecolor{c}{rgb}{1,0,0}\\colorlet{d}{c!50}\\textcolor{d}{x}", ""},
        Formula{u"\\definecolor{c}{rgb}{2,x}", "invalidColor"},
        Formula{u"\\intervalconfig{open}\\interval{a}{b}", ""},
        Formula{u"\\newcases{mycases}{\\quad}{$\\m@th{##}$\\hfil}{$\\m@th{##}$\\hfil}{\\lbrace}{.}"
                u"\\begin{mycases} a & b \\\\ c & d \\\\ \\end{mycases}",
                ""},
        Formula{u"{\\newcases{mycases}{\\quad}{$##$}{$##$}{\\lbrace}{.}}\\begin{mycases} a \\end{mycases}",
                "unknownEnvironment"},
        Formula{u"\\newgathered{cgath}{\\hfil}{\\hfil}{}\\begin{cgath} a \\\\ b \\end{cgath}", ""},
        Formula{u"\\newextarrow{\\xr}{5,5,0,0}{\\relbar\\joinrel\\rightarrow}\\xr{a}", ""},
        Formula{u"\\Newextarrow{\\xz}{0,0,0,0}{0x27F6}\\xz{a}", ""},
        Formula{u"\\mleftright\\left( a \\right)\\mleftrightrestoredefault\\left( b \\right)", ""},
        Formula{u"\\unicode{0x110000}", "invalidCharacter"}, Formula{u"\\unicode{-5}", "invalidCharacter"},
        Formula{u"\\unicode{0xD800}", "invalidCharacter"}, Formula{u"\\unicode{65}", ""}));

// Popping until the end runs both definitions for their side effect on the table; the tokens
// themselves are discarded.
TEST(DefineColor, StoresEightHexDigits) {
  Lexer lexer(u"\\definecolor{c}{rgb}{1,0,0}\\definecolor{h}{HTML}{0000FF}");
  MacroTable table(&builtinMacros());
  table.setFallbacks(&fallbackDefinitions().map());
  MacroExpander x(lexer, table, nullptr, nullptr);
  while (!x.peek().isEof()) x.pop();
  // The colour c lives in the macro table under the name \color@c, which is how it follows groups
  // like other macros. The cast gives null for a missing entry or another kind of macro, and the
  // assertion stops the test before it is dereferenced.
  const auto* c = dynamic_cast<const TokenMacro*>(table.lookup(u"\\color@c"));
  ASSERT_TRUE(c);
  // The stored order is red, green, blue, alpha: 1,0,0 gives ff, 00, 00 and then ff for full
  // opacity.
  EXPECT_EQ(toUtf8(text(c->body())), "ff0000ff");
  // argb puts alpha first, so blue 0000FF reads 0xFF0000FF. The digits equal those stored for red
  // above, but their meaning differs: here the last two are blue.
  EXPECT_EQ(definedColor(table, u"h")->argb, 0xFF0000FFu);
}

TEST(NewCases, BuildsAnArrayOfFormattedCells) {
  auto s = expandOnce(fallbackDefinitions().map(),
                      u"\\newcases{mycases}{\\quad}{$\\m@th{##}$\\hfil}{$\\m@th{##}$\\hfil}{\\lbrace}{.}");
  // The definition produces nothing; the environment is built when it is used.
  EXPECT_EQ(toUtf8(s.text), "");
  // A fresh lexer starts again from the definition, because expandOnce has already read its own
  // input to the end.
  Lexer lexer(u"\\newcases{mycases}{\\quad}{$\\m@th{##}$\\hfil}{$\\m@th{##}$\\hfil}{\\lbrace}{.}"
              u"\\begin{mycases} a & b \\\\ c & d \\\\ \\end{mycases}");
  MacroTable table(&builtinMacros());
  table.setFallbacks(&fallbackDefinitions().map());
  MacroExpander x(lexer, table, nullptr, nullptr);
  x.expandOnce();  // \newcases
  x.expandOnce();  // the user \begin
  Tokens got;
  // popRaw hands out tokens without expanding them, so the array built by \begin stays visible as
  // it was produced.
  for (Token t = x.popRaw(); !t.isEof(); t = x.popRaw()) got.push_back(t);
  // Each cell replaces "##" in its column's format, so " a " in {##} becomes {{ a }}, the outer
  // braces standing for the $...$ group. The \quad argument lands between the columns inside
  // \text, the last two arguments become the \left and \right fences, and the trailing "\\" adds
  // no third row.
  EXPECT_EQ(toUtf8(text(got)),
            toUtf8(norm(u"\\left\\lbrace\\begin{array}{@{}l@{\\text{\\quad}}l@{}}{{ a }}&{{ b }}\\\\{{ c }}&{{ d }}"
                        u"\\end{array}\\right.")));
}

// The arrow is recognised from the definition's last argument, either a token sequence or a
// character code. A known one makes the new name an alias; an unknown one still defines a macro.
TEST(NewExtArrow, AliasesTableArrowsOrFallsBackToStackedText) {
  struct Row {
    const char16_t* definition;
    const char16_t* alias;  // null: the overset/underset fallback
  };
  // The spacing numbers leave no trace in an alias: {5,5,0,0} and {0,0,0,0} both end in a single
  // target token.
  const Row rows[] = {{u"\\newextarrow{\\xa}{5,5,0,0}{\\relbar\\joinrel\\rightarrow}", u"\\xrightarrow"},
                      {u"\\newextarrow{\\xa}{0,0,0,0}{\\mapstochar\\rightarrow}", u"\\xmapsto"},
                      {u"\\newextarrow{\\xa}{0,0,0,0}{\\Relbar\\Relbar}", u"\\xlongequal"},
                      {u"\\newextarrow{\\xa}{0,0,0,0}{\\leftarrow\\rightarrow}", nullptr},
                      {u"\\Newextarrow{\\xa}{0,0,0,0}{0x21D2}", u"\\xRightarrow"},
                      {u"\\Newextarrow{\\xa}{0,0,0,0}{0x27F6}", nullptr}};
  // A new table for each row keeps one definition of \xa from hiding the result of the next.
  for (const Row& r : rows) {
    Lexer lexer(r.definition);
    MacroTable table(&builtinMacros());
    table.setFallbacks(&fallbackDefinitions().map());
    MacroExpander x(lexer, table, nullptr, nullptr);
    x.expandOnce();
    const MacroDefinition* def = table.lookup(u"\\xa");
    ASSERT_TRUE(def) << toUtf8(r.definition);
    if (r.alias) {
      // The kind of definition tells the two outcomes apart: a LetMacro holds the target token,
      // while the fallback is an ordinary TokenMacro with a body.
      const auto* let = dynamic_cast<const LetMacro*>(def);
      ASSERT_TRUE(let) << toUtf8(r.definition);
      EXPECT_EQ(toUtf8(let->token.text), toUtf8(r.alias));
    } else {
      EXPECT_TRUE(dynamic_cast<const TokenMacro*>(def)) << toUtf8(r.definition);
    }
  }
  // Codes that are no characters define nothing.
  for (const char16_t* bad : {u"\\Newextarrow{\\xa}{0}{0xD800}", u"\\Newextarrow{\\xa}{0}{31}",
                              u"\\Newextarrow{\\xa}{0}{0x110000}", u"\\newextarrow{x}{0}{\\rightarrow}"}) {
    // The last input fails on its name instead: x is a letter, not a control sequence.
    Lexer lexer(bad);
    MacroTable table(&builtinMacros());
    table.setFallbacks(&fallbackDefinitions().map());
    MacroExpander x(lexer, table, nullptr, nullptr);
    x.expandOnce();
    EXPECT_FALSE(table.hasUserDefinition(u"\\xa")) << toUtf8(bad);
  }
}

// The parsers are built only for their macro tables; the formula x is never parsed here.
TEST(Options, PhysicsPackageSwitchesTheExtensionLayer) {
  ParseOptions physics;
  physics.extensions.insert(LatexExtension::physics);
  // The physics \braket stands over the builtin macro of that name only with the package on.
  LatexParser plain(u"x", ParseOptions{});
  LatexParser withPhysics(u"x", physics);
  // Comparing addresses shows which definition object wins the lookup, even if two definitions
  // would expand alike. get() takes no share of ownership.
  const MacroDefinition* physicsBraket = physicsDefinitions().find(u"\\braket").get();
  EXPECT_NE(plain.macros.lookup(u"\\braket"), physicsBraket);
  EXPECT_EQ(withPhysics.macros.lookup(u"\\braket"), physicsBraket);
  // With the package on, \braket takes two arguments, and \Re and \div take the braced argument
  // that follows them.
  EXPECT_TRUE(parseLatex(u"\\braket{a}{b} + \\Re{z} + \\div{E}", physics).diagnostics().empty());
}

TEST(Unicode, BadCodesReportWithTheText) {
  auto r = parseLatex(u"\\unicode{0x110000}");
  ASSERT_EQ(r.diagnostics().size(), 1u);
  EXPECT_EQ(toUtf8(r.diagnostics()[0].message), "Invalid character code '0x110000' for \\unicode");
  EXPECT_EQ(r.diagnostics()[0].span, SourceSpan(0, 18));
}

}  // namespace
}  // namespace kolvane::extensions

namespace kolvane::extensions {
namespace {

// Counts names, not definition objects, so aliases such as \eqno and \leqno add two to the total.
// Adding or removing a row means changing this number.
TEST(PackageTable, HasEveryRowOnce) {
  EXPECT_EQ(packageDefinitions().names().size(), 227u);
  // Rows that share one definition object.
  for (const auto& [a, b] : {std::pair{u"\\eqno", u"\\leqno"}, std::pair{u"\\dl", u"\\difl"},
                             std::pair{u"\\jacob", u"\\difj"}, std::pair{u"\\newcases", u"\\renewcases"},
                             std::pair{u"\\newgathered", u"\\renewgathered"}, std::pair{u"\\newextarrow", u"\\Newextarrow"}})
    EXPECT_EQ(packageDefinitions().find(a), packageDefinitions().find(b)) << toUtf8(a);
}

}  // namespace
}  // namespace kolvane::extensions
