/*
 * Runs TeX macro source through the expander, the length scanner and the whole parser, then
 * compares the output text, diagnostics and limits with written expectations. The table-driven
 * suites pair an input with its expected text and diagnostic codes, and a fresh lexer and macro
 * table per run keep definitions from leaking between cases. Lengths are checked both straight
 * from the scanner and in the dumped parse tree, including whether they keep the unit they were
 * written in. The later tests cover isolated scans, expansion and nesting limits, cut-off input,
 * and the lookup layers and contents of the macro table.
 */
#include <gtest/gtest.h>

#include "kolvane/macros/builtins.h"
#include "kolvane/macros/mathchar.h"
#include "kolvane/macros/tex.h"
#include "kolvane/parser/parser.h"
#include "kolvane/source/utf.h"

namespace kolvane {
namespace {

// What one run left behind. Diagnostics are collected while expansion runs, so those reported
// before a limit stopped it are still here.
struct Outcome {
  std::u16string text;
  std::vector<Diagnostic> diagnostics;
  // Set only when expansion threw; an empty value means the run came to its own end.
  std::optional<LimitExceeded> limit;
  bool reachedEnd = false;
};

// Expands a formula with the builtin table; \frac, \relax and \matrix stand for names the parser knows.
Outcome expand(const std::u16string& source) {
  Lexer lexer(source);
  // A new table for each call, so a \def or register change in one case can't reach the next.
  MacroTable table(&builtinMacros());
  Outcome r;
  // The expander works on lexer and table, and its diagnostic callback writes into r, so all three
  // are declared before it and outlive it. The parser-known names decide cases such as
  // \newcommand\frac, which reports a redefinition, and \providecommand\frac, which leaves \frac
  // alone. An environment is listed in braces, as {matrix}, not with a backslash.
  MacroExpander x(
      lexer, table, [](const std::u16string& n) { return n == u"\\frac" || n == u"\\relax" || n == u"{matrix}"; },
      [&](const Diagnostic& d) { r.diagnostics.push_back(d); });
  std::vector<Token> tokens;
  // If expandAll throws, the assignment never happens and tokens stays empty. The text is then
  // empty too, so a test that expects non-empty text also proves that no limit was hit.
  try {
    tokens = expandAll(x);
  } catch (const LimitExceeded& e) {
    r.limit = e;
  }
  r.text = expandedText(tokens);
  r.reachedEnd = x.reachedEnd;
  return r;
}

// Joins the codes in report order, so a case pins their number and sequence as well as their kind:
// two undefined counters give "undefinedCounter,undefinedCounter".
std::string codes(const Outcome& r) {
  std::string s;
  for (const auto& d : r.diagnostics) s += (s.empty() ? "" : ",") + toUtf8(d.code);
  return s;
}

struct Case {
  const char16_t* input;
  const char16_t* text;
  // Expected codes in the comma-joined form of codes(). The empty default is a check in itself:
  // the input must raise no diagnostic.
  const char* codes = "";
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
// It makes a failing case show its TeX input.
void PrintTo(const Case& c, std::ostream* os) { *os << toUtf8(c.input); }

class Expands : public ::testing::TestWithParam<Case> {};

TEST_P(Expands, ToText) {
  const Case& c = GetParam();
  Outcome r = expand(c.input);
  // No table case may run into a limit; the tests for limits call expand() themselves.
  EXPECT_FALSE(r.limit.has_value());
  // Both sides are turned into UTF-8 so that a mismatch prints as readable text instead of UTF-16
  // code units.
  EXPECT_EQ(toUtf8(r.text), toUtf8(c.text));
  EXPECT_EQ(codes(r), c.codes);
}

// Covers parameter matching, \let, the \newcommand family and scope. A delimited argument loses
// its braces only when it is one single group: \m{x}.{y}; gives (x|y), but \m{x}{z}.y; keeps
// {x}{z}. In the \edef case \d becomes DD at once while \noexpand keeps \c, which is defined later
// as C, hence CDD. A bad definition is reported and its remaining tokens are typeset, as in
// "x{y}". A \def inside a group ends with it; \gdef and \global\def survive it.
INSTANTIATE_TEST_SUITE_P(Definitions, Expands, ::testing::Values(
    Case{u"\\def\\a#1#2{[#2,#1]}\\a xy", u"[y,x]"},
    Case{u"\\def\\a#1#{\\hbox#1}\\a to 3pt{x}", u"\\hbox to 3pt{x}"},
    Case{u"\\def\\a#2{}", u"{}", "invalidDefinition"},
    Case{u"\\def x{y}", u"x{y}", "invalidDefinition"},
    Case{u"\\def\\a", u""},
    Case{u"\\def\\m#1.#2;{(#1|#2)}\\m x.y;\\m{x}.{y};\\m{x}{z}.y;", u"(x|y)(x|y)({x}{z}|y)"},
    Case{u"\\def\\m.#1{#1}\\m x", u"x", "macroDelimiterMismatch"},
    Case{u"\\def\\d{DD}\\edef\\b{\\noexpand\\c\\d}\\def\\c{C}\\b", u"CDD"},
    Case{u"\\let\\a= b\\a\\let\\a b\\a", u"bb"},
    Case{u"\\def\\y{Y}\\futurelet\\n\\x\\y\\n", u"\\x YY"},
    Case{u"\\global\\long\\def\\a{x}{}\\a", u"{}x"},
    Case{u"\\global\\relax x", u"\\relax x", "invalidGlobal"},
    Case{u"\\newcommand\\frac{x}\\frac", u"x", "redefinition"},
    Case{u"\\renewcommand\\zz{x}\\zz", u"x", "redefinition"},
    Case{u"\\providecommand\\frac{x}\\frac", u"\\frac"},
    Case{u"\\newcommand\\a[10]{x}\\a", u"x", "invalidDefinition"},
    Case{u"\\newcommand\\a[2][d]{#1#2}\\a x\\a[y]z", u"dxyz"},
    Case{u"\\newcommand{x}{y}", u"{y}", "invalidDefinition"},
    Case{u"\\newcommand", u""},
    Case{u"\\@ifnextchar[{A}{B}  [", u"A["},
    Case{u"\\@ifstar{A}{B}*\\@ifstar{A}{B}x", u"ABx"},
    Case{u"\\DeclareMathOperator\\op{op}\\op", u"\\operatorname{op}"},
    Case{u"\\expandafter\\a\\b\\def\\b{B}", u"\\a\\b"},
    Case{u"\\def\\b{B}\\expandafter\\a\\b", u"\\a B"},
    Case{u"{\\def\\x{A}}\\x", u"{}\\x"},
    Case{u"{\\gdef\\x{A}}\\x", u"{}A"},
    Case{u"\\def\\x{L}{\\def\\x{M}{\\global\\def\\x{G}}}\\x", u"{{}}G"}));

// The starred form gives \left and \right and drops the braces around the argument. An optional
// size such as \Big is split into \Bigl and \Bigr, and the plain form uses \mathopen and
// \mathclose; both keep the braces. \delimsize inside a body follows the same choice, so with the
// star it becomes \middle.
INSTANTIATE_TEST_SUITE_P(PairedDelimiters, Expands, ::testing::Values(
    Case{u"\\DeclarePairedDelimiter\\abs{\\lvert}{\\rvert}\\abs*{x}", u"\\left\\lvert x\\right\\rvert"},
    Case{u"\\DeclarePairedDelimiter\\abs{\\lvert}{\\rvert}\\abs[\\Big]{x}", u"\\Bigl\\lvert{x}\\Bigr\\rvert"},
    Case{u"\\DeclarePairedDelimiter\\abs{\\lvert}{\\rvert}\\abs{x}", u"\\mathopen{\\lvert}{x}\\mathclose{\\rvert}"},
    Case{u"\\DeclarePairedDelimiterX\\brk[1]{\\{}{\\}}{#1\\delimsize\\vert}\\brk*{a}",
         u"\\left\\{a\\middle\\vert\\right\\}"}));

INSTANTIATE_TEST_SUITE_P(Registers, Expands, ::testing::Values(
    Case{u"\\the\\arraycolsep", u"5.0pt"},
    Case{u"\\the\\medmuskip", u"4.0mu plus 2.0mu minus 4.0mu"},
    Case{u"\\the\\fill", u"0.0pt plus 1.0fill"},
    Case{u"\\the\\medskipamount", u"6.0pt plus 2.0pt minus 2.0pt"},
    Case{u"\\the\\year", u"2026"},
    Case{u"\\the\\numexpr 7*3\\relax", u"21"},
    // Glue expressions, and lengths read where a number is wanted (in scaled points).
    Case{u"\\the\\glueexpr 1pt plus 2fil*2 + 3pt minus 1pt\\relax", u"5.0pt plus 4.0fil minus 1.0pt"},
    Case{u"\\the\\glueexpr 1pt plus 1fil + 2pt plus 3pt\\relax", u"3.0pt plus 1.0fil"},
    Case{u"\\the\\muexpr 3mu plus 1mu*2\\relax", u"6.0mu plus 2.0mu"},
    Case{u"\\skip0=\\glueexpr\\medskipamount*2\\relax\\the\\skip0", u"12.0pt plus 4.0pt minus 4.0pt"},
    Case{u"\\dimen0=\\glueexpr 2pt plus 1fil\\relax\\the\\dimen0", u"2.0pt"},
    Case{u"\\count0=\\dimexpr1pt\\relax\\the\\count0", u"65536"},
    Case{u"\\ifnum\\dimexpr1sp\\relax=1 T\\else F\\fi\\the\\numexpr\\glueexpr 2sp plus 1fil\\relax*3\\relax", u"T6"},
    Case{u"\\dimen0=1.5pt \\advance\\dimen0 by 1pt \\multiply\\dimen0 2 \\divide\\dimen0 by 3 \\the\\dimen0",
         u"1.66667pt"},
    Case{u"\\count1=-7 \\divide\\count1 2 \\the\\count1", u"-3"},
    Case{u"\\count5 3 \\the\\count5", u"3"},
    // The number is still open when \\the comes, so its digits join it, as in TeX.
    Case{u"\\count5 3\\the\\count5\\relax\\the\\count5", u"\\relax30"},
    Case{u"\\count1=4 \\divide\\count1 by 0 \\the\\count1", u"4", "arithmeticOverflow"},
    Case{u"\\dimen0=10000pt \\advance\\dimen0 by 10000pt \\the\\dimen0", u"10000.0pt", "arithmeticOverflow"},
    Case{u"\\advance\\foo by 1", u"\\foo by 1", "invalidRegister"},
    Case{u"\\advance\\fo", u"\\fo"},
    Case{u"{\\global\\advance\\count0 1}\\the\\count0", u"{}1"},
    Case{u"{\\advance\\count0 1}\\the\\count0", u"{}0"},
    Case{u"\\newlength\\mylen\\setlength{\\mylen}{2pt}\\addtolength{\\mylen}{1pt}\\the\\mylen", u"3.0pt"},
    Case{u"\\setlength{\\nolen}{1pt}", u"", "undefinedLength"},
    Case{u"\\setlength{\\jot}{2pt x}\\the\\jot", u"2.0pt", "invalidSize"},
    // Macros in a scanned argument end with it; the rest of the formula stays.
    Case{u"\\setlength{\\jot}{\\def}xyz\\the\\jot", u"xyz3.0pt"},
    Case{u"\\setlength{\\jot}{\\y\\def\\y{\\def}}xyz", u"xyz"},
    Case{u"\\setlength{\\jot}{\\numexpr`}xyz", u"xyz"},
    Case{u"\\setlength{\\jot}{\\def\\w{7pt}\\w}x\\the\\jot", u"x7.0pt"},
    Case{u"\\newcounter{c}\\setcounter{c}{\\newcommand}xyz\\arabic{c}", u"xyz0"},
    Case{u"\\the\\foo x", u"\\foo x", "invalidThe"},
    Case{u"\\the", u""}));

// A token register takes another register's whole value and hands it on unchanged.
INSTANTIATE_TEST_SUITE_P(TokenRegisters, Expands, ::testing::Values(
    Case{u"\\toks0={a\\b}\\toks1=\\toks0 \\the\\toks1", u"a\\b"},
    Case{u"\\toks0=\\medskipamount \\skip1=\\toks0 \\the\\skip1", u"6.0pt plus 2.0pt minus 2.0pt"},
    Case{u"\\toks0=\\medskipamount \\toks1=\\toks0 \\skip1=\\toks1 \\the\\skip1", u"6.0pt plus 2.0pt minus 2.0pt"},
    Case{u"\\dimen0=1.5pt \\toks0=\\dimen0 \\dimen1=\\toks0 \\the\\dimen1", u"1.5pt"},
    Case{u"\\toks0=\\year \\count1=\\toks0 \\the\\count1", u"2026"},
    // An unassigned register copies its default, not nothing.
    Case{u"\\skip3=1pt plus 1fil \\toks0=\\skip4 \\skip3=\\toks0 \\the\\skip3", u"0.0pt"},
    // \the of a copied number or length gives its integer form (scaled points for a length).
    Case{u"\\toks0=\\count9 \\the\\toks0,\\toks0=\\p@ \\the\\toks0", u"0,65536"},
    Case{u"{\\toks0=\\jot}\\dimen0=\\toks0 \\the\\dimen0", u"{}0.0pt"},
    Case{u"\\toks0={x}\\count1=\\toks0 \\the\\count1", u"0"}));

INSTANTIATE_TEST_SUITE_P(Scanner, Expands, ::testing::Values(
    Case{u"\\count1=99999999999 \\the\\count1", u"2147483647"},
    Case{u"\\count1=-99999999999 \\the\\count1", u"-2147483647"},
    Case{u"\\count1='17 \\the\\count1", u"15"},
    Case{u"\\count1=\"1F \\the\\count1", u"31"},
    Case{u"\\count1=\"1f\\the\\count1", u"f1"},
    Case{u"\\count1=`a \\the\\count1", u"97"},
    Case{u"\\dimen0=1.2.3pt\\the\\dimen0", u".3pt1.2pt", "invalidSize"},
    Case{u"\\dimen0= - -3.5 em \\the\\dimen0", u"35.0pt"},
    Case{u"\\dimen0=1 true PT \\the\\dimen0", u"1.0pt"},
    Case{u"\\the\\numexpr 7/2\\relax,\\the\\numexpr -7/2\\relax", u"4,-4"},
    Case{u"\\the\\numexpr 2*(3+4)\\relax", u"14"},
    Case{u"\\the\\numexpr 2147483647+1\\relax", u"2147483648"},
    Case{u"\\the\\numexpr 1/0\\relax x", u"1x", "arithmeticOverflow"},
    Case{u"\\the\\numexpr 2147483647*2147483647*2147483647\\relax x", u"4611686014132420609x",
         "arithmeticOverflow"},
    Case{u"\\the\\numexpr -(-(-(5)))\\relax", u"-5"},
    Case{u"\\the\\dimexpr 1pt*3/4\\relax", u"0.75pt"},
    Case{u"\\dimen0=1p", u"p"},
    Case{u"\\count0='8", u"8", "missingNumber"}));

// Skipped branches still count nested conditionals, so the inner \else and \fi of \iffalse \iftrue
// don't end the outer one. Skipping goes by meaning, not by name: \myfi, let to \fi, closes the
// \iffalse. \repeat closes one as well, which makes the \fi after it an extra one. An \ifcase
// number that is negative or too large takes the \else branch, or gives nothing without one. 1pt
// and 1.00001pt differ by less than a scaled point, 1/65536pt, and so compare equal.
INSTANTIATE_TEST_SUITE_P(Conditionals, Expands, ::testing::Values(
    Case{u"\\iftrue a\\else b\\fi", u"a"},
    Case{u"\\iffalse a\\else b\\fi", u"b"},
    Case{u"\\iffalse \\iftrue x\\else y\\fi z\\else w\\fi", u"w"},
    Case{u"\\ifcase 2 a\\or b\\or c\\else d\\fi", u"c"},
    Case{u"\\ifcase 5 a\\or b\\else d\\fi", u"d"},
    Case{u"\\ifcase -1 a\\or b\\else d\\fi", u"d"},
    Case{u"\\ifcase 7 a\\or b\\fi", u""},
    Case{u"\\ifnum 1=1 a\\or b\\fi", u"a"},
    Case{u"\\fi", u"", "extraFi"},
    Case{u"\\or", u"", "extraElse"},
    Case{u"\\ifnum 1 2 x\\fi", u"", "missingRelation"},
    Case{u"\\ifdim 1pt=1.00001pt T\\else F\\fi", u"T"},
    Case{u"\\ifdim 1pt<1.00001pt T\\else F\\fi", u"F"},
    Case{u"\\ifdim 1em=10pt T\\else F\\fi", u"T"},
    Case{u"\\ifodd -3 T\\else F\\fi", u"T"},
    Case{u"\\ifx\\undefA\\undefB T\\else F\\fi", u"T"},
    Case{u"\\ifx\\bgroup{T\\else F\\fi", u"T"},
    // Let to a primitive means that primitive; \csname of an undefined name is \relax.
    Case{u"\\let\\x\\relax\\ifx\\x\\relax T\\else F\\fi", u"T"},
    Case{u"\\let\\x\\relax\\let\\y\\relax\\ifx\\x\\y T\\else F\\fi\\ifx\\x\\frac T\\else F\\fi", u"TF"},
    Case{u"\\expandafter\\ifx\\csname foo\\endcsname\\relax U\\else D\\fi", u"U"},
    Case{u"\\expandafter\\ifx\\csname frac\\endcsname\\relax U\\else D\\fi", u"D"},
    Case{u"\\ifx\\undefA\\relax T\\else F\\fi\\let\\x\\undefB\\ifx\\x\\undefA T\\else F\\fi", u"FT"},
    Case{u"\\def\\p{ab}\\def\\q{ab}\\ifx\\p\\q T\\else F\\fi", u"T"},
    Case{u"\\newif\\iffoo \\footrue\\iffoo A\\else B\\fi", u"A"},
    Case{u"\\newif\\foo", u"", "invalidDefinition"},
    Case{u"\\unless\\ifx aa X\\else Y\\fi", u"Y"},
    Case{u"\\ifcsname foo\\endcsname T\\else F\\fi\\ifdefined\\foo D\\fi", u"F"},
    Case{u"\\let\\myfi\\fi\\iffalse a\\myfi b", u"b"},
    Case{u"\\iffalse \\loop a\\repeat\\fi", u"", "extraFi"}));

// A step resets the counters below it: with section 4 and subsection 2, stepping section prints 5
// and 0. Counter changes are global, so page set to 7 inside a group is still 7 after it. \alph
// has no letter for 27 and prints nothing. Declaring a counter again is reported and keeps its
// value of 5. An undefined counter is reported at each use and reads as 0.
INSTANTIATE_TEST_SUITE_P(Counters, Expands, ::testing::Values(
    Case{u"\\arabic{page}\\arabic{section}", u"10"},
    Case{u"\\setcounter{section}{4}\\setcounter{subsection}{2}\\stepcounter{section}\\arabic{section}"
         u"\\arabic{subsection}",
         u"50"},
    Case{u"\\setcounter{section}{1994}\\roman{section}\\Roman{section}", u"mcmxcivMCMXCIV"},
    Case{u"\\setcounter{section}{27}\\alph{section}\\setcounter{section}{3}\\Alph{section}", u"C"},
    Case{u"\\setcounter{section}{2}\\fnsymbol{section}", u"\\dagger"},
    Case{u"\\setcounter{foo}{1}\\value{foo}", u"0", "undefinedCounter,undefinedCounter"},
    Case{u"\\newcounter{c}\\setcounter{c}{3x}\\arabic{c}", u"3", "invalidSize"},
    Case{u"\\newcounter{c}[section]\\setcounter{c}{5}\\stepcounter{section}\\arabic{c}", u"0"},
    Case{u"\\newcounter{c}\\setcounter{c}{5}\\newcounter{c}\\arabic{c}", u"5", "redefinition"},
    Case{u"\\numberwithin[\\roman]{equation}{chapter}\\setcounter{chapter}{2}\\setcounter{equation}{4}"
         u"\\theequation",
         u"2.iv"},
    Case{u"{\\setcounter{page}{7}}\\arabic{page}", u"{}7"},
    Case{u"\\setcounter{section}", u""}));

INSTANTIATE_TEST_SUITE_P(Primitives, Expands, ::testing::Values(
    Case{u"\\def\\foo{F}\\csname foo\\endcsname", u"F"},
    Case{u"\\csname fo\\relax o\\endcsname", u"\\relax\\relax o", "missingEndcsname,extraEndcsname"},
    Case{u"\\csname\\endcsname", u"\\relax"},  // a lone backslash, now \\relax
    Case{u"\\expandafter\\string\\csname x\\endcsname", u"\\x"},
    Case{u"\\detokenize{\\foo bar}", u"\\foo bar"},
    Case{u"\\number 0042 \\number -7 \\romannumeral 0 x", u"42-7x"},
    Case{u"\\uppercase{a\\beta c}\\lowercase{ABC}", u"A\\beta Cabc"},
    // Full Unicode mapping: letters beyond ASCII, one to many, and beyond the BMP.
    Case{u"\\MakeUppercase{éaßǆ}\\MakeLowercase{ÉΣİ}", u"ÉASSǄéσi\u0307"},
    Case{u"\\uppercase{\U00010428}\\lowercase{\U00010400x}", u"\U00010400\U00010428x"},
    Case{u"\\catcode`\\@=11 x", u"x"},
    Case{u"\\newlength\\foo\\newlength\\foo\\newcount\\bar\\newcount\\bar", u"", "redefinition"},
    Case{u"\\chardef\\x=65 \\the\\x\\x\\x=3", u"65AA=3"},
    Case{u"\\mathchardef\\s=\"1350 \\s", u"\\sum"},
    Case{u"\\toks0={a\\b c}\\newtoks\\t\\t=\\toks0 \\the\\t", u"a\\b c"},
    Case{u"\\toksdef\\q=2 \\q{x}\\the\\toks2", u"x"},
    Case{u"\\countdef\\c=3 \\c=7 \\the\\count3", u"7"},
    Case{u"\\newlength\\w\\settowidth\\w{abc}\\the\\w\\settowidth\\u{abc}", u"15.0pt"},
    Case{u"\\long\\def\\a{x}\\a", u"x"},
    Case{u"\\afterassignment\\x \\count0=1 \\count0=2 ", u"\\x"},
    Case{u"\\def\\d{D}\\edef\\e{\\unexpanded{\\d}\\d}\\def\\d{N}\\e", u"ND"},
    Case{u"\\endcsname", u"", "extraEndcsname"},
    Case{u"\\string\\alpha", u"\\alpha"},
    Case{u"\\romannumeral 14 x", u"xivx"}));

// Nine parameters are the most a command can have, and each token of an e list takes one, so ten
// m's and a ten-token e list are both refused. A d() argument balances its delimiters: ((a)b)
// gives (a)b. Each e token matches once, so in \foo^{a}^{c} the second ^ stays in the formula. A
// missing r or R argument is reported and filled with -NoValue- or the given default. An
// environment's arguments are also available in its end code.
INSTANTIATE_TEST_SUITE_P(DocumentCommands, Expands, ::testing::Values(
    Case{u"\\NewDocumentCommand\\foo{s m}{\\IfBooleanTF{#1}{[#2]}{(#2)}}\\foo*{x}\\foo{x}", u"[x](x)"},
    Case{u"\\NewDocumentCommand\\foo{O{1} m}{#1/#2}\\foo{a}\\foo[2]{a}", u"1/a2/a"},
    Case{u"\\NewDocumentCommand\\foo{o}{\\IfNoValueTF{#1}{none}{#1}}\\foo\\foo[x]", u"nonex"},
    Case{u"\\NewDocumentCommand\\foo{d()}{<#1>}\\foo((a)b)", u"<(a)b>"},
    Case{u"\\NewDocumentCommand\\foo{r()}{<#1>}\\foo x", u"<-NoValue->x", "missingArgument"},
    Case{u"\\NewDocumentCommand\\foo{R(){0}}{<#1>}\\foo x", u"<0>x", "missingArgument"},
    Case{u"\\NewDocumentCommand\\foo{e{^_}}{<#1,#2>}\\foo^{a}_{b}\\foo_{b}\\foo^{a}^{c}",
         u"<a,b><-NoValue-,b><a,-NoValue->^{c}"},
    Case{u"\\NewDocumentCommand\\foo{E{^_}{{x}{y}}}{<#1,#2>}\\foo", u"<x,y>"},
    Case{u"\\NewDocumentCommand\\foo{v}{<#1>}\\foo|a{b|\\foo{a{b}c}", u"<a{b><a{b}c>"},
    Case{u"\\NewDocumentCommand\\foo{mmmmmmmmmm}{x}", u"", "invalidArgumentSpec"},
    Case{u"\\NewDocumentCommand\\foo{e{abcdefghij}}{x}", u"", "invalidArgumentSpec"},
    Case{u"\\NewDocumentCommand\\foo{q}{x}", u"", "invalidArgumentSpec"},
    Case{u"\\NewDocumentCommand\\frac{m}{x}\\frac", u"x", "redefinition"},
    Case{u"\\ProvideDocumentCommand\\frac{m}{x}\\frac", u"\\frac"},
    Case{u"\\newenvironment{foo}[1][d]{(#1}{)}\\begin{foo}x\\end{foo}\\begin{foo}[e]x\\end{foo}",
         u"\\begingroup(dx)\\endgroup\\begingroup(ex)\\endgroup"},
    Case{u"\\newenvironment{foo}[10]{a}{b}\\begin{foo}x\\end{foo}", u"\\begingroup axb\\endgroup",
         "invalidDefinition"},
    Case{u"\\NewDocumentEnvironment{baz}{m}{<#1|}{|#1>}\\begin{baz}{x}y\\end{baz}",
         u"\\begingroup<x|y|x>\\endgroup"},
    Case{u"\\newenvironment{foo}{a}{b}\\begin{matrix}1\\end{matrix}", u"\\begin{matrix}1\\end{matrix}"},
    Case{u"{\\newenvironment{foo}{a}{b}}\\begin{foo}x\\end{foo}", u"{}\\begin{foo}x\\end{foo}"}));

// A math code holds a class digit, a family digit and two character digits, all hexadecimal: "1350
// is class 1, family 3, character 50, which maps to \sum. The class matters when it differs from
// the symbol's own, so "303D is a plain = but "003D needs \mathord{=}. Unknown codes are reported;
// a \mathchar or \mathaccent then gives nothing, while a \delimiter gives the null delimiter ".",
// because a delimiter has to stand there.
INSTANTIATE_TEST_SUITE_P(MathCodes, Expands, ::testing::Values(
    Case{u"\\mathchar\"0141 ", u"A"},
    Case{u"\\mathchar\"7041 ", u"\\mathrm{A}"},
    Case{u"\\mathchar\"0100 \\mathchar\"0000 ", u"\\mathit{Γ}Γ"},
    Case{u"\\mathchar\"0241 ", u"\\mathcal{A}"},
    Case{u"\\mathchar\"1350 ", u"\\sum"},
    Case{u"\\mathchar\"003D \\mathchar\"303D ", u"\\mathord{=}="},
    Case{u"\\mathchar\"0023 \\mathchar\"0123 ", u"#ϑ"},
    Case{u"\\mathchar\"0020 ", u"", "unsupportedMathChar"},
    Case{u"\\delimiter\"426830A ", u"⟨"},
    Case{u"\\delimiter 0 ", u"."},
    Case{u"\\delimiter\"4162304 ", u".", "unsupportedMathChar"},
    Case{u"\\mathaccent\"017E \\mathaccent\"7013 ", u"\\vec\\acute"},
    Case{u"\\mathaccent\"0041 ", u"", "unsupportedMathChar"},
    Case{u"\\radical\"270370 ", u"\\sqrt"}));

// 65, "41 and '101 are the same code in decimal, hex and octal, and "110000 lies just past the
// last Unicode code point. \dots looks at the next token to choose \cdots or \ldots. \set turns
// only the first bar into \mid, whereas \Braket turns each bar into a \middle\vert. \fontsize
// picks the size command from the number: 6 gives \tiny, 12pt gives \large, and 1em counts as 10pt
// and gives \normalsize. \openup adds to \jot: 3pt + 2pt = 5pt.
INSTANTIATE_TEST_SUITE_P(Formatting, Expands, ::testing::Values(
    Case{u"\\char65 \\char\"41\\char'101\\char`\\%", u"AAA%"},
    Case{u"\\char x", u"x", "invalidChar"},
    Case{u"\\char\"110000 ", u"", "invalidChar"},
    Case{u"\\char", u""},
    Case{u"\\char\"", u""},
    Case{u"\\dots+\\dots,\\dots\\int", u"\\cdots+\\ldots,\\cdots\\int"},
    Case{u"\\set{x|x>0|y}", u"\\{\\,x\\mid x>0|y\\,\\}"},
    Case{u"\\Braket{a|b|c}", u"\\left\\langle a\\,\\middle\\vert\\,b\\,\\middle\\vert\\,c\\right\\rangle"},
    Case{u"\\fontsize{11}{13}\\fontsize{6}{7}\\fontsize{12pt}{1}\\fontsize{1em}{1}x",
         u"\\normalsize\\tiny\\large\\normalsize x"},
    Case{u"\\fontsize{abc}{1}x", u"\\normalsize x", "invalidSize"},
    Case{u"\\makebox[2cm][l]{x}", u"\\mbox{\\rlap{x}\\hspace{2cm}}"},
    Case{u"\\framebox[2cm]{x}", u"\\fbox{\\hspace{0.5\\dimexpr2cm\\relax}\\clap{x}\\hspace{0.5\\dimexpr2cm\\relax}}"},
    Case{u"\\makebox[\\width]{x}", u"\\mbox{x}"},
    Case{u"\\@firstoftwo{a}{b}", u"a{b}"},
    Case{u"\\caption[short]{long}", u"\\\\\\text{long}\\\\"},
    Case{u"\\buildrel A \\over B", u"\\mathrel{\\mathop{\\kern0pt B}\\limits^{A }}"},
    Case{u"\\openup 2pt \\the\\jot", u"5.0pt"},
    Case{u"\\TextOrMath{t}{m}\\usefont{T1}{cmss}{b}{it}", u"m\\sffamily\\bfseries\\itshape"}));

// Scans one dimension straight from a formula; `box` accepts the box-size factors.
struct ScannedLength {
  // Empty when the scanner found no number at all; a number without a usable unit still gives a
  // length.
  std::optional<TexLength> length;
  std::string codes;
};

// Bypasses expandAll: the scanner pulls its tokens from the expander itself, so macros and
// expressions such as \dimexpr are still expanded on the way. No name counts as known to the
// parser here.
ScannedLength scanLength(const std::u16string& source, bool box) {
  Lexer lexer(source);
  MacroTable table(&builtinMacros());
  ScannedLength r;
  MacroExpander x(
      lexer, table, [](const std::u16string&) { return false; },
      [&](const Diagnostic& d) { r.codes += (r.codes.empty() ? "" : ",") + toUtf8(d.code); });
  // The last argument decides whether \height, \depth, \width and \totalheight may stand as units.
  r.length = TexScanner(x, nullptr, false, box).scanDimen();
  return r;
}

struct BoxCase {
  const char16_t* input;
  bool box;
  // height, depth and width are multiples of the box's own sizes, not points. 2\totalheight is
  // therefore height 2 and depth 2, since the total height is the sum of both.
  double pt, height, depth, width;
  const char* codes = "";
};

void PrintTo(const BoxCase& c, std::ostream* os) { *os << toUtf8(c.input) << (c.box ? " (box)" : ""); }

class BoxFactors : public ::testing::TestWithParam<BoxCase> {};

// Compares the diagnostics first, then each part of the length by itself, so a factor stored in
// the wrong part can't pass.
TEST_P(BoxFactors, ReadOnlyInBoxSizes) {
  const BoxCase& c = GetParam();
  ScannedLength r = scanLength(c.input, c.box);
  EXPECT_EQ(r.codes, c.codes);
  // A missing number leaves no length to look into, so the case ends before the optional is read.
  if (std::string(c.codes) == "missingNumber") {
    EXPECT_FALSE(r.length.has_value());
    return;
  }
  // ASSERT leaves the test here on failure; the lines below read the optional without a check.
  ASSERT_TRUE(r.length.has_value());
  EXPECT_DOUBLE_EQ(r.length->pt, c.pt);
  EXPECT_DOUBLE_EQ(r.length->height, c.height);
  EXPECT_DOUBLE_EQ(r.length->depth, c.depth);
  EXPECT_DOUBLE_EQ(r.length->width, c.width);
  // The factors never count as points, so the length prints and converts without them.
  EXPECT_DOUBLE_EQ(r.length->points(), c.pt);
}

// A sign or number before a factor scales it, so -\depth is depth -1, and inside \dimexpr the
// points and factors add up side by side. With box off, a bare \width is no number at all, while
// 2\height still has its 2, which is read as 2pt with an error about the unit.
INSTANTIATE_TEST_SUITE_P(Scanner, BoxFactors, ::testing::Values(
    BoxCase{u"\\height x", true, 0, 1, 0, 0},
    BoxCase{u"-\\depth x", true, 0, 0, -1, 0},
    BoxCase{u"0.5\\width x", true, 0, 0, 0, 0.5},
    BoxCase{u"2\\totalheight x", true, 0, 2, 2, 0},
    BoxCase{u"\\dimexpr\\width*3\\relax x", true, 0, 0, 0, 3},
    BoxCase{u"\\dimexpr 2pt+\\height\\relax x", true, 2, 1, 0, 0},
    BoxCase{u"\\width x", false, 0, 0, 0, 0, "missingNumber"},
    // Outside a box size the number stands alone, in points.
    BoxCase{u"2\\height x", false, 2, 0, 0, 0, "invalidSize"}));

TEST(Expansion, LengthsKeepTheirWrittenForm) {
  // Scans outside a box size and expects no diagnostics. If nothing was read it returns -1sp, a
  // value no check below expects, so the comparison fails instead of reading an empty optional.
  auto dim = [](const std::u16string& s) {
    ScannedLength r = scanLength(s, false);
    EXPECT_EQ(r.codes, "") << toUtf8(s);
    return r.length ? toDimension(*r.length) : Dimension{-1, LengthUnit::sp};
  };
  // A plain length keeps its number and unit instead of going through points.
  EXPECT_EQ(dim(u"1cm x"), (Dimension{1, LengthUnit::cm}));
  // A comma works as the decimal sign.
  EXPECT_EQ(dim(u"-1,5in x"), (Dimension{-1.5, LengthUnit::inch}));
  // A factor before an expression scales the written form as well: 2 times 3mm stays in mm as 6mm.
  EXPECT_EQ(dim(u"2\\dimexpr 3mm\\relax x"), (Dimension{6, LengthUnit::mm}));
  // Computed lengths lose the form: one part stays in its unit, a mix goes to em.
  EXPECT_EQ(dim(u"\\dimexpr 1cm+1pt\\relax x"), (Dimension{29.45276, LengthUnit::pt}));
  // One em counts as 10pt here, so 2em+3pt is 23pt, or 2.3em.
  EXPECT_EQ(dim(u"\\dimexpr 2em+3pt\\relax x"), (Dimension{2.3, LengthUnit::em}));
  // 1em-10pt cancels to zero, and adding 2ex to a zero length hands back the 2ex.
  EXPECT_EQ(dim(u"\\dimexpr 1em-10pt+2ex\\relax x"), (Dimension{2, LengthUnit::ex}));

  TexLength cm = TexLength::of(LengthUnit::cm, 1);
  EXPECT_DOUBLE_EQ(cm.pt, 28.45275590551181);
  // Scaling multiplies the written number, so 3 times 1cm is exactly 3cm and doesn't pass through
  // 85.358pt.
  EXPECT_EQ(toDimension(cm.scaled(3)), (Dimension{3, LengthUnit::cm}));
  // A zero side hands back the other operand, written form included.
  TexLength zeroMix{-10, 1};
  // zeroMix is -10pt plus 1em. Neither part is zero, but together they are, and that sum is what
  // the addition tests. Both orders are tried because either operand can be the zero one.
  EXPECT_EQ(toDimension(cm + zeroMix), (Dimension{1, LengthUnit::cm}));
  EXPECT_EQ(toDimension(zeroMix + cm), (Dimension{1, LengthUnit::cm}));
  // A sum of two non-zero lengths drops the written form even when the units agree, so 1cm + 1cm
  // is known only in points.
  EXPECT_FALSE((cm + cm).source.has_value());
  EXPECT_EQ(cm, (TexLength{28.45275590551181}));  // equality ignores the written form
  // The seventh value alone makes a length non-zero. If isZero overlooked it, an addition could
  // take this length for zero and drop it.
  EXPECT_FALSE((TexLength{0, 0, 0, 0, 0, 0, 1}).isZero());
}

// Follows a length through a register into the parse tree, where losing the written form would
// show up as points in the dump.
TEST(Expansion, StoredLengthsReachLayoutAsWritten) {
  auto dump = [](const std::u16string& s) { return toUtf8(parseLatex(s).root().toString()); };
  const std::u16string def = u"\\newlength\\l\\setlength{\\l}{1cm}";
  // The second \hspace scales the stored 1cm by 2 and must arrive as 2cm, not as 56.9pt.
  EXPECT_EQ(dump(def + u"\\hspace{\\l}\\hspace{2\\l}"),
            "(row (space width=1cm cmd=\"\\\\hspace\") (space width=2cm cmd=\"\\\\hspace\"))");
  // Adding zero keeps the written form; a real sum is computed in points.
  EXPECT_EQ(dump(def + u"\\addtolength{\\l}{0pt}\\advance\\l by 0em\\hspace{\\l}"),
            "(row (space width=1cm cmd=\"\\\\hspace\"))");
  // 1cm is 28.45276pt, so adding 1pt gives 29.45276pt.
  EXPECT_EQ(dump(def + u"\\addtolength{\\l}{1pt}\\hspace{\\l}"), "(row (space width=29.45276pt cmd=\"\\\\hspace\"))");
}

struct UnbracedCase {
  const char16_t* input;
  const char* bar;  // the dumped thickness, "" when none was read
  const char* diagnostic = "";
  // Whether the parser must regard the formula as cut off, so that more typing could still
  // complete it.
  bool incomplete = false;
};

void PrintTo(const UnbracedCase& c, std::ostream* os) { *os << toUtf8(c.input); }

// Goes through parseLatex, so it also covers how \above passes the formula to the scanner and
// picks up again after the length.
class UnbracedLengths : public ::testing::TestWithParam<UnbracedCase> {};

// An unbraced length argument is read by the TeX scanner straight from the formula.
TEST_P(UnbracedLengths, ReadByTheScanner) {
  const UnbracedCase& c = GetParam();
  ParseResult r = parseLatex(c.input);
  std::string dump = toUtf8(r.root().toString());
  // The blanks around the pattern pin the whole attribute: with an expected 1pt, neither a longer
  // value nor another attribute whose name ends in bar can match.
  if (c.bar[0]) EXPECT_NE(dump.find(std::string(" bar=") + c.bar + " "), std::string::npos) << dump;
  else EXPECT_EQ(dump.find(" bar="), std::string::npos) << dump;
  // Compares the full message with its severity and span, unlike the code-only checks above. The
  // separator is a bar because the messages contain commas themselves.
  std::string diagnostics;
  for (const auto& d : r.diagnostics()) diagnostics += (diagnostics.empty() ? "" : "|") + toUtf8(d.toString());
  EXPECT_EQ(diagnostics, c.diagnostic);
  EXPECT_EQ(r.incomplete(), c.incomplete);
}

// The span [1, 7) is \above itself: it starts after the a and is six characters long. In "3 x" no
// unit starts with x, so pt is inserted with an error, while in "3 b" the b may still grow into a
// unit, so the result is 3pt, quiet and incomplete.
INSTANTIATE_TEST_SUITE_P(Parser, UnbracedLengths, ::testing::Values(
    UnbracedCase{u"a\\above 1cm b", "1cm"},
    UnbracedCase{u"a\\above ,5em b", "0.5em"},
    UnbracedCase{u"a\\above 2\\arraycolsep b", "10pt"},
    UnbracedCase{u"a\\above\\dimexpr 1pt*3\\relax b", "3pt"},
    UnbracedCase{u"\\def\\t{2pt}a\\above\\t b", "2pt"},
    UnbracedCase{u"a\\above 3 x", "3pt",
                 "error invalidSize at [1, 7): Illegal unit of measure (pt inserted) for \\above"},
    UnbracedCase{u"a\\above b", "", "error invalidSize at [1, 7): Missing number, treated as zero for \\above"},
    // Cut off inside a unit keyword ("b" may become "bp"), or before any unit: quiet.
    UnbracedCase{u"a\\above 3 b", "3pt", "", true},
    UnbracedCase{u"a\\above 1p", "1pt", "", true},
    UnbracedCase{u"a\\above 2", "2pt", "", true}));

// Turns text into raw tokens without expanding them. The end token is left out, so a list holds
// nothing but what an isolated scan may read.
std::vector<Token> lexed(const std::u16string& text) {
  Lexer l(text);
  std::vector<Token> out;
  for (Token t = l.next(); !t.isEof(); t = l.next()) out.push_back(t);
  return out;
}

// An isolated scan reads only its own tokens: whatever they expand to, the input after them is
// untouched and the push-back stack is as it was.
TEST(Expansion, IsolatedScansStopAtTheirEnd) {
  // leftover is the result of scanInIsolation: true when tokens of the isolated list remain
  // unread, as the x in "2pt x". value is the scanned length, or "none" if there was no number.
  // Several lists end where a macro or primitive still wants input, such as \a without its
  // argument; these would swallow \rest if the scan ran past its end.
  struct Case {
    const char16_t* tokens;
    bool leftover;
    const char* value;
  } cases[] = {
      {u"2pt", false, "2pt"},
      {u"2pt x", true, "2pt"},
      {u"\\def", false, "none"},
      {u"\\def\\a#1{#1pt}\\a", false, "none"},
      {u"\\def\\a#1{#1pt}\\a3", false, "3pt"},
      {u"\\y\\def\\y{\\def}", false, "none"},
      {u"\\numexpr`", false, "0pt"},
      {u"`", false, "none"},
      {u"\\iftrue 4pt", false, "4pt"},
  };
  for (const Case& c : cases) {
    // The token after the scan can wait in two places: still unread in the lexer, or already read
    // and pushed back. Both have to survive the scan.
    for (bool readAhead : {false, true}) {
      Lexer lexer(u"\\rest x");
      MacroTable table(&builtinMacros());
      // Runs with neither a known-name check nor a diagnostic callback, so the expander has to
      // cope with both being null.
      MacroExpander x(lexer, table, nullptr, nullptr);
      // popRaw takes \rest from the lexer without expanding it, and push puts it on the push-back
      // stack.
      if (readAhead) x.push(x.popRaw());
      // Measured after the optional push, so it is 0 or more depending on the mode; the scan has
      // to come back to this depth, not to an empty stack.
      int depth = x.stackDepth();
      std::optional<TexLength> value;
      bool left = scanInIsolation(x, lexed(c.tokens), {0, 0}, [&](TexScanner& s) { value = s.scanDimen(); });
      EXPECT_EQ(left, c.leftover) << toUtf8(c.tokens);
      EXPECT_EQ(value ? toUtf8(toDimension(*value).toString()) : "none", c.value) << toUtf8(c.tokens);
      EXPECT_EQ(x.stackDepth(), depth) << toUtf8(c.tokens);
      // The depth alone wouldn't notice a swapped token or one taken from the lexer, so the next
      // token itself is checked too.
      EXPECT_EQ(toUtf8(x.popRaw().text), "\\rest") << toUtf8(c.tokens);
    }
  }
}

// A scan with its own report callback must keep its messages away from the expander's callback,
// yet a limit inside the scan still has to stop the caller.
TEST(Expansion, IsolatedScansReportThroughTheCallerAndKeepLimits) {
  Lexer lexer(u"rest");
  MacroTable table(&builtinMacros());
  std::vector<Diagnostic> seen;
  MacroExpander x(lexer, table, nullptr, [&](const Diagnostic& d) { seen.push_back(d); });
  std::vector<std::u16string> messages;
  auto keep = [&](const std::u16string&, const std::u16string& m, SourceSpan) { messages.push_back(m); };
  // The 3 has no unit. The message arrives in keep and, as the check on seen shows further down,
  // not in the expander's own callback.
  scanInIsolation(x, lexed(u"3"), {0, 0}, [](TexScanner& s) { s.scanDimen(); }, keep, false, false);
  EXPECT_EQ(messages, std::vector<std::u16string>{u"Illegal unit of measure (pt inserted)"});
  std::optional<TexLength> box;
  // The same call with box sizes switched on reads 2\height as a factor of 2 instead of
  // complaining about the unit.
  scanInIsolation(x, lexed(u"2\\height"), {0, 0}, [&](TexScanner& s) { box = s.scanDimen(); }, nullptr, true, true);
  ASSERT_TRUE(box);
  EXPECT_EQ(box->height, 2);
  EXPECT_TRUE(seen.empty());
  // \y expands to itself for ever. The exception has to leave the scan; if it were caught inside,
  // the endless macro would look like a missing number. This check comes last, since the expander
  // has used up its limit by then.
  EXPECT_THROW(scanInIsolation(x, lexed(u"\\def\\y{\\y}\\y"), {0, 0}, [](TexScanner& s) { s.scanDimen(); }),
               LimitExceeded);
}

// Code "0023 is the character #, which would start a macro parameter if the expander read it
// again. The noexpand mark prevents that, and the token takes the span passed in, so errors point
// at the source.
TEST(Expansion, MathCodeDetails) {
  auto t = mathCharTokens(0x0023, {1, 2});
  ASSERT_EQ(t.size(), 1u);
  EXPECT_TRUE(t[0].noexpand);  // typeset, never read as a parameter
  EXPECT_EQ(t[0].span, SourceSpan(1, 2));
  // The message has to show the code as the user wrote it, in hex with the TeX quote mark.
  Outcome r = expand(u"\\mathchar\"7FFF x");
  ASSERT_EQ(r.diagnostics.size(), 1u);
  EXPECT_EQ(r.diagnostics[0].message, u"\\mathchar\"7FFF is not a character this renderer knows");
}

// Two separate limits stop runaway input: one counts expansions, the other counts the tokens they
// produce.
TEST(Expansion, RunawayMacrosHitOneLimit) {
  Outcome loop = expand(u"\\def\\a{\\a}\\a");
  ASSERT_TRUE(loop.limit.has_value());
  EXPECT_EQ(loop.limit->code, u"maxExpand");
  EXPECT_EQ(loop.limit->message, u"Too many macro expansions (limit 1000); the input may contain an infinite loop");
  // Points at the \a used in the formula, characters 10 and 11, and not at the one in the macro
  // body at 7, so the user sees which call ran away.
  EXPECT_EQ(loop.limit->span, SourceSpan(10, 12));

  // A 1000-token body: the 500th use reaches exactly 500000 tokens, the 501st is refused.
  std::u16string wide = u"\\def\\w{";
  for (int i = 0; i < 1000; ++i) wide += u"x";
  wide += u"}";
  std::u16string uses;
  // 500 uses also stay well under the 1000 expansions allowed, so it is the token count that the
  // next use breaks.
  for (int i = 0; i < 500; ++i) uses += u"\\w";
  EXPECT_FALSE(expand(wide + uses).limit.has_value());
  Outcome over = expand(wide + uses + u"\\w");
  ASSERT_TRUE(over.limit.has_value());
  EXPECT_EQ(over.limit->code, u"maxTokens");
}

TEST(Expansion, DeepInputStaysBounded) {
  // Deep parentheses in an expression end in a limit, not a stack overflow.
  std::u16string deep = u"\\the\\numexpr ";
  // Far deeper than the call stack could bear if each parenthesis recursed without a bound.
  for (int i = 0; i < 100000; ++i) deep += u"(";
  Outcome r = expand(deep + u"1");
  ASSERT_TRUE(r.limit.has_value());
  EXPECT_EQ(r.limit->code, u"maxNesting");

  std::u16string minus = u"\\the\\numexpr ";
  for (int i = 0; i < 100000; ++i) minus += u"-";
  // Signs have to be read in a loop, without nesting, so 100000 of them hit no limit. Their number
  // is even, so they cancel out and leave 1.
  EXPECT_EQ(expand(minus + u"1\\relax").text, u"1");

  // Each of these words wants a number or length next and finds itself again, so the scanner nests
  // once per word until the limit stops it.
  for (const char16_t* word : {u"\\numexpr", u"\\count", u"\\dimexpr"}) {
    std::u16string nested = u"\\the";
    for (int i = 0; i < 100000; ++i) nested += word;
    Outcome n = expand(nested + u" 1");
    ASSERT_TRUE(n.limit.has_value());
    EXPECT_EQ(n.limit->code, u"maxNesting");
  }

  // Chains of expanding primitives nest through the expander; the expansion limit bounds them.
  for (const char16_t* word : {u"\\expandafter", u"\\csname", u"\\number", u"\\noexpand"}) {
    std::u16string chain;
    for (int i = 0; i < 5000; ++i) chain += word;
    // The result isn't compared: coming back at all is the check, since unbounded recursion would
    // crash the test program. A LimitExceeded is caught inside expand().
    expand(chain + u" 1\\endcsname");
  }

  std::u16string globals;
  for (int i = 0; i < 100000; ++i) globals += u"\\global";
  // Prefixes are also taken in a loop and don't use up the expansion limit, which 100000 of them
  // would exceed a hundred times over. The x shows that the definition after them still worked.
  EXPECT_EQ(expand(globals + u"\\def\\a{x}\\a").text, u"x");
}

TEST(Expansion, MutualCounterParentsStepOnce) {
  // Five counters that are each other's parents: a step resets the others without blowing up.
  std::u16string s;
  const char16_t* names[] = {u"a", u"b", u"c", u"d", u"e"};
  for (auto n : names) s += u"\\newcounter{" + std::u16string(n) + u"}";
  // Links each of the 20 ordered pairs, so the parent relation is full of cycles. A reset that
  // followed each path without remembering visited counters would never end.
  for (auto p : names)
    for (auto c : names)
      if (p != c) s += u"\\numberwithin{" + std::u16string(c) + u"}{" + std::u16string(p) + u"}";
  // b starts at 4 so that its reset to 0 can be seen.
  s += u"\\setcounter{b}{4}\\stepcounter{a}\\arabic{a}\\arabic{b}";
  Outcome r = expand(s);
  EXPECT_FALSE(r.limit.has_value());
  EXPECT_EQ(r.text, u"00");  // a is its own grandchild, so it is reset too
}

// Checks the number formatting helpers directly, including values that are awkward to reach from
// TeX input.
TEST(Expansion, RomanNumerals) {
  EXPECT_EQ(romanNumeral(1994), u"mcmxciv");
  EXPECT_EQ(romanNumeral(0), u"");
  // 250000 would need 250 m's; the output stops at 100, so a huge counter can't produce a huge
  // string.
  EXPECT_EQ(romanNumeral(250000), std::u16string(100, u'm'));
  // Lengths print with at most five decimals.
  EXPECT_EQ(texNumber(1.0 / 3), u"0.33333");
  // Too small for five decimals, so it rounds to zero, and the minus sign must go as well: "0.0",
  // not "-0.0".
  EXPECT_EQ(texNumber(-0.000001), u"0.0");
  EXPECT_EQ(texNumber(2.5), u"2.5");
}

TEST(Expansion, CutOffInputIsQuiet) {
  // Each input stops in the middle of a construct, as it does while someone is typing: an open
  // brace or bracket, half a unit, a missing operand or an unfinished name. An error here would
  // flicker with each keystroke.
  for (const char16_t* s : {u"\\def\\a#1{", u"\\newcommand\\a[", u"\\ifcase", u"\\the\\numexpr 1+", u"\\csname ab",
                            u"\\NewDocumentCommand\\foo{m}{", u"\\begin{", u"\\setlength{\\jot}{1p",
                            u"\\dimen0=1", u"\\count\\fo"}) {
    Outcome r = expand(s);
    EXPECT_TRUE(r.diagnostics.empty()) << toUtf8(s) << ": " << codes(r);
    EXPECT_FALSE(r.limit.has_value()) << toUtf8(s);
  }
}

}  // namespace
}  // namespace kolvane

namespace kolvane {
namespace {

// Checks the lookup order of the layers, that tables using the same extensions get the same
// macros, and that the cache of merged maps has an upper size.
TEST(MacroTable, MergedBaseIsSharedAndBounded) {
  // Overrides \def on purpose, a name the builtin table has too, so the lookup shows which layer
  // wins.
  auto ext = std::make_shared<MacroMap>(MacroMap{{u"\\def", TokenMacro::parse(u"override")}});
  // Registers the map as one that doesn't change, which is what allows a merged lookup map to be
  // cached for it.
  const MacroMap& fixed = MacroTable::fixedMacros(ext);
  MacroTable a(&builtinMacros()), b(&builtinMacros());
  a.setExtensions(&fixed);
  b.setExtensions(&fixed);
  // Compares addresses, not contents: the table must hand out the very macro stored in the
  // extension map.
  EXPECT_EQ(a.lookup(u"\\def"), ext->at(u"\\def").get());  // extension over builtin
  EXPECT_EQ(a.lookup(u"\\def"), b.lookup(u"\\def"));
  // The extension adds to the builtins and doesn't replace them, so names it doesn't mention are
  // still found.
  EXPECT_NE(a.lookup(u"\\iftrue"), nullptr);
  // Twenty different maps are more than the cache may hold, so a cache that only grew would fail
  // in the later rounds.
  for (int i = 0; i < 20; ++i) {
    const MacroMap& m = MacroTable::fixedMacros(std::make_shared<MacroMap>(MacroMap{{u"\\q", nullptr}}));
    MacroTable t(&builtinMacros());
    t.setFallbacks(&m);
    // The table has to be used before the size is checked; the name doesn't exist, and only the
    // lookup itself matters.
    t.lookup(u"\\x");
    EXPECT_LE(MacroTable::mergedCacheSize(), 16u);
  }
  // An unregistered map is searched layer by layer and still gives the same answers.
  MacroMap loose{{u"\\only", TokenMacro::parse(u"L")}};
  // loose goes in without fixedMacros, so nothing promises that it stays unchanged.
  MacroTable c(&builtinMacros());
  c.setFallbacks(&loose);
  EXPECT_EQ(c.lookup(u"\\only"), loose.at(u"\\only").get());
  // Compares with table a on purpose: after twenty more maps have passed through the cache, a must
  // still give the same builtin macro.
  EXPECT_EQ(c.lookup(u"\\iftrue"), a.lookup(u"\\iftrue"));
}

}  // namespace
}  // namespace kolvane

namespace kolvane {
namespace {

// Guards against a builtin getting lost or renamed. It works in one direction only: a name missing
// from the table fails, but a new builtin goes unnoticed until it is added to this list.
TEST(BuiltinMacros, HoldEveryPrimitiveAndFormattingName) {
  const char16_t* names[] = {
      u"\\fi", u"\\else", u"\\or", u"\\ifcase", u"\\iftrue", u"\\iffalse", u"\\ifnum", u"\\ifdim", u"\\ifodd",
      u"\\ifmmode", u"\\ifhmode", u"\\ifvmode", u"\\ifinner", u"\\ifvoid", u"\\ifx", u"\\if", u"\\ifcat",
      u"\\ifdefined", u"\\ifcsname", u"\\unless", u"\\newif", u"\\csname", u"\\endcsname", u"\\string",
      u"\\detokenize", u"\\unexpanded", u"\\number", u"\\romannumeral", u"\\the", u"\\showthe", u"\\uppercase",
      u"\\lowercase", u"\\MakeUppercase", u"\\MakeLowercase", u"\\long", u"\\outer", u"\\protected",
      u"\\afterassignment", u"\\aftergroup", u"\\ignorespaces", u"\\catcode", u"\\mathcode", u"\\lccode",
      u"\\uccode", u"\\sfcode", u"\\delcode", u"\\newcount", u"\\newdimen", u"\\newskip", u"\\newmuskip",
      u"\\newtoks", u"\\newlength", u"\\countdef", u"\\dimendef", u"\\skipdef", u"\\muskipdef", u"\\toksdef",
      u"\\chardef", u"\\mathchardef", u"\\advance", u"\\multiply", u"\\divide", u"\\setlength",
      u"\\addtolength", u"\\settowidth", u"\\settoheight", u"\\settodepth", u"\\settototalheight",
      u"\\stretch", u"\\@plus", u"\\@minus", u"\\newcounter", u"\\setcounter", u"\\addtocounter",
      u"\\stepcounter", u"\\refstepcounter", u"\\value", u"\\arabic", u"\\roman", u"\\Roman", u"\\alph",
      u"\\Alph", u"\\fnsymbol", u"\\numberwithin", u"\\theequation", u"\\thepage", u"\\thepart",
      u"\\thechapter", u"\\thesection", u"\\thesubsection", u"\\thesubsubsection", u"\\theparagraph",
      u"\\thesubparagraph", u"\\thefigure", u"\\thetable", u"\\thefootnote", u"\\thempfootnote", u"\\theenumi",
      u"\\theenumii", u"\\theenumiii", u"\\theenumiv", u"\\loop", u"\\iterate", u"\\repeat", u"\\mathpalette",
      u"\\def", u"\\gdef", u"\\edef", u"\\xdef", u"\\global", u"\\show", u"\\message", u"\\errmessage",
      u"\\let", u"\\futurelet", u"\\newcommand", u"\\renewcommand", u"\\providecommand",
      u"\\DeclareRobustCommand", u"\\DeclareMathOperator", u"\\DeclarePairedDelimiter",
      u"\\DeclarePairedDelimiterX", u"\\DeclarePairedDelimiterXPP", u"\\delimsize", u"\\expandafter",
      u"\\noexpand", u"\\@ifstar", u"\\@ifnextchar", u"\\@firstoftwo", u"\\@secondoftwo", u"\\TextOrMath",
      u"\\char", u"~", u"\\iff", u"\\caption", u"\\centering", u"\\raggedright", u"\\raggedleft",
      u"\\arraybackslash", u"\\textsuperscript", u"\\textsubscript", u"\\vfill", u"\\implies", u"\\impliedby",
      u"\\thinspace", u"\\medspace", u"\\thickspace", u"\\negthinspace", u"\\mathstrut", u"\\strut",
      u"\\hdots", u"\\dotsb", u"\\dotsm", u"\\dotsi", u"\\dotsc", u"\\dotso", u"\\dotsx", u"\\dots",
      u"\\DOTSB", u"\\DOTSI", u"\\DOTSX", u"\\bmod", u"\\pod", u"\\pmod", u"\\mod", u"\\argmax", u"\\argmin",
      u"\\plim", u"\\injlim", u"\\projlim", u"\\varlimsup", u"\\varliminf", u"\\varinjlim", u"\\varprojlim",
      u"\\TeX", u"\\LaTeX", u"\\KaTeX", u"\\bra", u"\\ket", u"\\braket", u"\\Bra", u"\\Ket", u"\\Braket",
      u"\\set", u"\\Set", u"\\ensuremath", u"\\protect", u"\\makeatletter", u"\\makeatother", u"\\LaTeXe",
      u"\\BibTeX", u"\\pageref", u"\\xspace", u"\\sp", u"\\sb", u"\\Tiny", u"\\fontsize", u"\\selectfont",
      u"\\fontfamily", u"\\fontseries", u"\\fontshape", u"\\usefont", u"\\fontencoding", u"\\mathversion",
      u"\\makebox", u"\\framebox", u"\\parbox", u"\\extracolsep", u"\\newcolumntype", u"\\smallskip",
      u"\\medskip", u"\\bigskip", u"\\openup", u"\\hidewidth", u"\\oldstyle", u"\\slash", u"\\buildrel",
      u"\\crcr", u"\\bgroup", u"\\egroup", u"\\textcopyright", u"\\registered", u"\\Rule", u"\\angln",
      u"\\tmspace", u"\\blue", u"\\orange", u"\\pink", u"\\red", u"\\green", u"\\purple", u"\\gray",
      u"\\blueA", u"\\blueB", u"\\blueC", u"\\blueD", u"\\blueE", u"\\tealA", u"\\tealB", u"\\tealC",
      u"\\tealD", u"\\tealE", u"\\greenA", u"\\greenB", u"\\greenC", u"\\greenD", u"\\greenE", u"\\goldA",
      u"\\goldB", u"\\goldC", u"\\goldD", u"\\goldE", u"\\redA", u"\\redB", u"\\redC", u"\\redD", u"\\redE",
      u"\\maroonA", u"\\maroonB", u"\\maroonC", u"\\maroonD", u"\\maroonE", u"\\purpleA", u"\\purpleB",
      u"\\purpleC", u"\\purpleD", u"\\purpleE", u"\\mintA", u"\\mintB", u"\\mintC", u"\\grayA", u"\\grayB",
      u"\\grayC", u"\\grayD", u"\\grayE", u"\\grayF", u"\\grayG", u"\\grayH", u"\\grayI", u"\\kaBlue",
      u"\\kaGreen", u"\\providecolor"};
  // Collects the missing names first, so one failure lists them together instead of stopping at
  // the first.
  std::vector<std::string> missing;
  for (const char16_t* n : names)
    if (!builtinMacros().count(n)) missing.push_back(toUtf8(n));
  EXPECT_TRUE(missing.empty()) << ::testing::PrintToString(missing);
}

}  // namespace
}  // namespace kolvane
