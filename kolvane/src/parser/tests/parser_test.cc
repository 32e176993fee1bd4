/*
 * Checks what the parser gives back for short formulas, including broken and cut-off ones. Most
 * tests run a table of sources through parseLatex and compare the dumped tree and the diagnostic
 * codes, so a case fixes both the recovery and the report. A recurring distinction is between
 * input that is wrong, which gives a diagnostic, and input that merely stops early, which sets the
 * incomplete flag and stays quiet. Other tests build a LatexParser directly, call one reader or
 * helper on it, and then look at the diagnostics and flags it left behind.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "detail/tables.h"
#include "parser_test_util.h"

namespace kolvane {
namespace {

using namespace kolvane::testing;
using Strings = std::vector<std::string>;

// An id reads kind@start:depth, with the root at depth 0. The plus sign starts at 1 and is a child
// of the root, so it is sym@1:1.
TEST(ParseResult, IdsFollowKindStartAndDepth) {
  ParseResult r = parseLatex(u"x+y");
  const RowNode& root = r.root();
  ASSERT_EQ(root.items.size(), 3u);
  EXPECT_EQ(r.idOf(root), u"row@0:0");
  EXPECT_EQ(r.idOf(*root.items[0]), u"sym@0:1");
  EXPECT_EQ(r.idOf(*root.items[1]), u"sym@1:1");
  EXPECT_EQ(r.idOf(*root.items[2]), u"sym@2:1");
  // This node has the same kind, text and span as the first child, so the lookup has to go by the
  // node itself and not by its content.
  SymbolNode foreign(u"x", AtomType::ord, {0, 1});
  try {
    r.idOf(foreign);
    FAIL() << "no error for a foreign node";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "node is not part of this tree");
  }
  EXPECT_EQ(r.idOf(*root.items[2]), u"sym@2:1");  // the map is kept
}

TEST(ParseResult, SameKeyGetsCounter) {
  // \sin gives an operator whose three letters all start at 0 and sit at depth 3.
  ParseResult r = parseLatex(u"\\sin");
  // The first node with a given key keeps it bare and the counter starts at #2, in the order in
  // which collect visits the nodes. The two rows start at the same place but differ in depth, so
  // they need no counter.
  std::vector<const MathNode*> all;
  collect(r.root(), all);
  std::vector<std::u16string> ids;
  for (auto* n : all) ids.push_back(r.idOf(*n));
  EXPECT_EQ(ids, (std::vector<std::u16string>{u"row@0:0", u"op@0:1", u"row@0:2", u"sym@0:3", u"sym@0:3#2",
                                              u"sym@0:3#3"}));
}

TEST(ParseResult, TagIsWalkedAfterRoot) {
  ParseResult r = parseLatex(u"x\\tag{1}");
  ASSERT_NE(r.tag(), nullptr);
  // The tag hangs outside the root, so its depth starts again at 0. Its start is 1, right after
  // the x.
  EXPECT_EQ(r.idOf(*r.tag()), u"tag@1:0");
}

TEST(Parser, OverDump) {
  EXPECT_EQ(dumpOf(u"a\\over b"),
            "(row (frac num:(row (sym text=\"a\" atom=\"ord\")) den:(row (sym text=\"b\" atom=\"ord\"))))");
  // With nothing before \over the numerator is still a real, empty row, with a zero-width span at
  // 0, so code that walks the tree finds a child there.
  ParseResult r = parseLatex(u"\\over b");
  const auto* frac = r.root().items[0]->as<FracNode>();
  ASSERT_NE(frac, nullptr);
  EXPECT_EQ(frac->num->span, SourceSpan(0, 0));
  EXPECT_TRUE(frac->num->as<RowNode>()->items.empty());
}

TEST(Parser, FaultsNeverEscapeTheEntry) {
  // The error covers the whole source, three units here, and the tree is a row with one error
  // node, so callers still get a usable result.
  ParseResult r = guardedParse(u"x+y", []() -> ParseResult { throw std::runtime_error("boom"); });
  EXPECT_EQ(diagnosticsOf(r), Strings{"error internalError at [0, 3): The formula could not be read: boom"});
  EXPECT_EQ(dumpOf(r), "(row (error code=\"internalError\" raw=\"\"))");
  // An int is not a std::exception, so this passes only if the guard catches other thrown types as
  // well.
  ParseResult odd = guardedParse(u"", []() -> ParseResult { throw 42; });
  EXPECT_EQ(codesOf(odd), Strings{"internalError"});
}

TEST(Parser, EmptyInput) {
  // Empty input is a valid formula: an empty root row and no diagnostic.
  ParseResult r = parseLatex(u"");
  EXPECT_TRUE(r.root().items.empty());
  EXPECT_EQ(r.root().span, SourceSpan(0, 0));
  EXPECT_TRUE(r.diagnostics().empty());
}

TEST(Parser, DoubledBackslashes) {
  // The C++ literal escapes each backslash, so the parser sees two of them before frac. The
  // reported span [0, 6) is those two plus the four letters.
  ParseResult r = parseLatex(u"\\\\frac{1}{2}");
  ASSERT_EQ(r.root().items.size(), 1u);
  EXPECT_NE(r.root().items[0]->as<FracNode>(), nullptr);
  Strings d = diagnosticsOf(r);
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0], "warning doubledBackslashes at [0, 6): Every backslash is doubled (\\frac); read as single "
                  "backslashes");
  // Four backslashes and nothing else, or a mix of doubled and single: not doubled.
  EXPECT_EQ(codesOf(u"\\\\\\\\"), Strings{});
  // The single \alpha shows that backslashes are not doubled throughout, so the leading pair keeps
  // its meaning as a line break and nothing is reported.
  EXPECT_EQ(codesOf(u"\\\\frac{1}{2}\\alpha").size(), 0u);
  std::optional<SourceSpan> span;
  // Stands in for the command table, so that the check depends on one known name. The doubled
  // command starts at 2 after "x " and ends at 8. The two false cases fail for different reasons:
  // one has a single backslash elsewhere, the other doubles a name that is not defined.
  auto defined = [](const std::u16string& n) { return n == u"\\frac"; };
  EXPECT_TRUE(LatexParser::looksDoubledTest(u"x \\\\frac", defined, span));
  EXPECT_EQ(span, SourceSpan(2, 8));
  EXPECT_FALSE(LatexParser::looksDoubledTest(u"\\\\frac \\x", defined, span));
  EXPECT_FALSE(LatexParser::looksDoubledTest(u"\\\\foo", defined, span));
}

// A switch at the top reaches every line, and the lines stay lines; inside a group they stay put.
TEST(Parser, TopLevelSwitchesKeepLineBreaks) {
  // In the second case the break comes last, so the colour and size are opened again around an
  // empty row. In the third the braces hold the break inside the one style node.
  struct Case {
    std::u16string src;
    std::string dump;
  } cases[] = {
      {u"\\displaystyle a \\\\ b",
       "(row (style style=\"display\" (row (sym text=\"a\" atom=\"ord\"))) (newline) "
       "(style style=\"display\" (row (sym text=\"b\" atom=\"ord\"))))"},
      {u"x\\color{red}\\large a \\\\",
       "(row (sym text=\"x\" atom=\"ord\") (color color=#ff0000 (row (size size=7 (row (sym text=\"a\" atom=\"ord\"))))) "
       "(newline) (color color=#ff0000 (row (size size=7 (row)))))"},
      {u"{\\displaystyle a \\\\ b}",
       "(row (row braced (style style=\"display\" (row (sym text=\"a\" atom=\"ord\") (newline) "
       "(sym text=\"b\" atom=\"ord\")))))"},
  };
  for (const auto& c : cases) EXPECT_EQ(dumpOf(c.src), c.dump) << toUtf8(c.src);
  ParseResult r = parseLatex(u"\\displaystyle a \\\\ b");
  ASSERT_EQ(r.root().items.size(), 3u);
  // The first style runs from the switch to the a: 13 units for \displaystyle, a space and the
  // letter. The style repeated after the break has no switch of its own in the source, so its span
  // is just the b at 19.
  EXPECT_EQ(r.root().items[0]->span, SourceSpan(0, 15));
  EXPECT_EQ(r.root().items[2]->span, SourceSpan(19, 20));
}

// Garbage stays small: a hundred diagnostics and one more that says so, and once there are a
// hundred error nodes, a run of one error joins the last of them.
TEST(Parser, ErrorsAndDiagnosticsAreBounded) {
  // The first 99 braces get a node each and the hundredth node takes all the others: it starts at
  // 99 and its raw text holds 100000 - 99 = 99901 braces. The node before it still covers one
  // brace, which shows that joining starts no earlier.
  const std::u16string src(100000, u'}');
  ParseResult r = parseLatex(src);
  ASSERT_EQ(r.diagnostics().size(), LatexParser::kMaxDiagnostics + 1);
  EXPECT_EQ(toUtf8(r.diagnostics().back().code), "tooManyDiagnostics");
  // The closing notice is a warning although the diagnostics it cuts off are errors.
  EXPECT_EQ(r.diagnostics().back().severity, Severity::warning);
  const auto& items = r.root().items;
  const int last = LatexParser::kMaxErrorNodes - 1;
  ASSERT_EQ(items.size(), static_cast<size_t>(LatexParser::kMaxErrorNodes));
  const auto* rest = items.back()->as<ErrorNode>();
  ASSERT_NE(rest, nullptr);
  EXPECT_EQ(rest->raw.size(), src.size() - last);
  EXPECT_EQ(rest->span, SourceSpan(last, static_cast<int>(src.size())));
  EXPECT_EQ(items[last - 1]->span, SourceSpan(last - 1, last));
  // Different errors in turn are never joined.
  std::u16string mixed;
  // Neighbours here always differ, a brace and then a command, so 150 rounds leave 300 nodes, well
  // past the limit at which a run would be joined.
  for (int i = 0; i < 150; ++i) mixed += u"}\\zzq";
  EXPECT_EQ(parseLatex(mixed).root().items.size(), 300u);
}

TEST(Parser, ImplicitAlignment) {
  // A bare & at the top level turns the whole formula into one aligned array, and both root and
  // diagnostic span all of it.
  ParseResult r = parseLatex(u"a&b");
  ASSERT_EQ(r.root().items.size(), 1u);
  const auto* arr = r.root().items[0]->as<ArrayNode>();
  ASSERT_NE(arr, nullptr);
  EXPECT_EQ(arr->arrayKind, ArrayKind::aligned);
  EXPECT_EQ(r.root().span, SourceSpan(0, 3));
  ASSERT_FALSE(r.diagnostics().empty());
  EXPECT_EQ(toUtf8(r.diagnostics()[0].code), "implicitAlignment");
  EXPECT_EQ(r.diagnostics()[0].span, SourceSpan(0, 3));
  // Inside braces or \left...\right the & cannot be rescued that way, so it is reported as
  // misplaced instead.
  EXPECT_EQ(codesOf(u"{a&b}"), Strings{"misplacedAlignment"});
  EXPECT_EQ(codesOf(u"\\left( a&b \\right)"), Strings{"misplacedAlignment"});
  // The second pass drops the first pass's diagnostics.
  EXPECT_EQ(codesOf(u"\\alpah & b"), (Strings{"implicitAlignment", "undefinedControlSequence"}));
}

// Tokens in places where they have no meaning. A stray closer becomes an error node and the parse
// goes on after it, as the a after the extra brace shows.
TEST(Parser, Misplaced) {
  // The raw text is the command alone, but what belongs to it is consumed too: no symbol is left
  // over from the ")" after \right, the "|" after \middle or the name after \end. A blank line
  // acts as a line break at the top level and is dropped inside a group, with the same diagnostic.
  // The gap of a line break must follow at once: after a space, [2pt] is ordinary content.
  struct Case {
    std::u16string src;
    std::string dump;
    Strings codes;
  } cases[] = {
      {u"}a", "(row (error code=\"extraBrace\" raw=\"}\") (sym text=\"a\" atom=\"ord\"))", {"extraBrace"}},
      {u"\\right)", "(row (error code=\"unmatchedRight\" raw=\"\\\\right\"))", {"unmatchedRight"}},
      {u"\\middle|", "(row (error code=\"unmatchedMiddle\" raw=\"\\\\middle\"))", {"unmatchedMiddle"}},
      {u"\\end{foo}", "(row (error code=\"unexpectedEnd\" raw=\"\\\\end\"))", {"unexpectedEnd"}},
      {u"\\]", "(row (error code=\"unmatchedBracket\" raw=\"\\\\]\"))", {"unmatchedBracket"}},
      // Followed by more: at the very end "\cr" may still grow into "\cramped".
      {u"\\cr x", "(row (error code=\"misplacedCr\" raw=\"\\\\cr\") (sym text=\"x\" atom=\"ord\"))", {"misplacedCr"}},
      {u"\\endgroup", "(row (error code=\"unmatchedEndgroup\" raw=\"\\\\endgroup\"))", {"unmatchedEndgroup"}},
      {u"\\)", "(row (error code=\"unmatchedParen\" raw=\"\\\\)\"))", {"unmatchedParen"}},
      {u"a\n\nb", "(row (sym text=\"a\" atom=\"ord\") (newline) (sym text=\"b\" atom=\"ord\"))", {"paragraphInMath"}},
      {u"{a\n\nb}", "(row (row braced (sym text=\"a\" atom=\"ord\") (sym text=\"b\" atom=\"ord\")))",
       {"paragraphInMath"}},
      {u"a\\\\[2pt]b", "(row (sym text=\"a\" atom=\"ord\") (newline gap=2pt) (sym text=\"b\" atom=\"ord\"))", {}},
      {u"a\\\\*[2pt]", "(row (sym text=\"a\" atom=\"ord\") (newline gap=2pt))", {}},
      {u"a\\\\ [2pt]", "(row (sym text=\"a\" atom=\"ord\") (newline) (sym text=\"[\" atom=\"open\") "
                       "(sym text=\"2\" atom=\"ord\") (sym text=\"p\" atom=\"ord\") (sym text=\"t\" atom=\"ord\") "
                       "(sym text=\"]\" atom=\"close\"))",
       {}},
      {u"a$b$c", "(row (sym text=\"a\" atom=\"ord\") (row (sym text=\"b\" atom=\"ord\")) (sym text=\"c\" atom=\"ord\"))",
       {"mathShiftInMath"}},
      {u"a$$b$$c",
       "(row (sym text=\"a\" atom=\"ord\") (style style=\"display\" (row (sym text=\"b\" atom=\"ord\"))) "
       "(sym text=\"c\" atom=\"ord\"))",
       {"mathShiftInMath"}},
      {u"a$b", "(row (sym text=\"a\" atom=\"ord\") (row (sym text=\"b\" atom=\"ord\")))", {"misplacedDollar"}},
      {u"#", "(row (error code=\"parameterOutsideMacro\" raw=\"#\"))", {"parameterOutsideMacro"}},
  };
  // A dollar pair keeps its content, as a plain row for $ and in display style for $$. When the
  // second dollar is missing the content is still kept, but the code becomes misplacedDollar.
  for (const auto& c : cases) {
    ParseResult r = parseLatex(c.src);
    EXPECT_EQ(dumpOf(r), c.dump) << toUtf8(c.src);
    EXPECT_EQ(codesOf(r), c.codes) << toUtf8(c.src);
  }
  // The span marks \end alone, 4 units, while the message names the environment as well.
  EXPECT_EQ(diagnosticsOf(u"\\end{foo}")[0], "error unexpectedEnd at [0, 4): \\end{foo} without a matching \\begin");
}

// An infix command splits the row it stands in: what came before is the numerator and what follows
// is the denominator.
TEST(Parser, RowsAndInfix) {
  // A second \over is dropped, and its c simply joins the denominator. With \above, a thickness of
  // 0pt also sets nobar, while a missing size is reported and leaves a plain fraction with the b
  // intact. A style switch before the numerator ends up around the whole fraction, but one after
  // \over stays within the denominator.
  struct Case {
    std::u16string src;
    std::string dump;
    Strings codes;
  } cases[] = {
      {u"a\\over b\\over c",
       "(row (frac num:(row (sym text=\"a\" atom=\"ord\")) den:(row (sym text=\"b\" atom=\"ord\") "
       "(sym text=\"c\" atom=\"ord\"))))",
       {"multipleInfix"}},
      {u"a\\above 0pt b",
       "(row (frac nobar bar=0pt num:(row (sym text=\"a\" atom=\"ord\")) den:(row (sym text=\"b\" atom=\"ord\"))))",
       {}},
      {u"a\\above b",
       "(row (frac num:(row (sym text=\"a\" atom=\"ord\")) den:(row (sym text=\"b\" atom=\"ord\"))))",
       {"invalidSize"}},
      {u"{a\\choose b}",
       "(row (row braced (frac nobar left=\"(\" right=\")\" num:(row (sym text=\"a\" atom=\"ord\")) "
       "den:(row (sym text=\"b\" atom=\"ord\")))))",
       {}},
      {u"a\\overwithdelims[] b",
       "(row (frac left=\"[\" right=\"]\" num:(row (sym text=\"a\" atom=\"ord\")) den:(row (sym text=\"b\" atom=\"ord\"))))",
       {}},
      {u"\\displaystyle a\\over b",
       "(row (style style=\"display\" (row (frac num:(row (sym text=\"a\" atom=\"ord\")) "
       "den:(row (sym text=\"b\" atom=\"ord\"))))))",
       {}},
      {u"a\\over\\displaystyle b",
       "(row (frac num:(row (sym text=\"a\" atom=\"ord\")) den:(row (style style=\"display\" "
       "(row (sym text=\"b\" atom=\"ord\"))))))",
       {}},
  };
  for (const auto& c : cases) {
    ParseResult r = parseLatex(c.src);
    EXPECT_EQ(dumpOf(r), c.dump) << toUtf8(c.src);
    EXPECT_EQ(codesOf(r), c.codes) << toUtf8(c.src);
  }
  // The second \over is the one blamed: "a\over b" takes 8 units, so it sits at [8, 13).
  EXPECT_EQ(diagnosticsOf(u"a\\over b\\over c")[0], "error multipleInfix at [8, 13): Only one infix operator (\\over) per group");
}

// Scripts gather on the atom before them. When a slot is already taken, the finished scripts node
// is wrapped in a braced row, and that row is the base of the new script.
TEST(Parser, Scripts) {
  // Primes share one superscript row with a ^ that follows them, but a prime after a ^ is an error
  // and wraps. The Unicode script characters are gentler: in x^a² the 2 joins the a without a
  // diagnostic, where x^a^b reports one. A prime with no atom before it is an ordinary character,
  // whereas ^ with no base gives a scripts node without one.
  struct Case {
    std::u16string src;
    std::string dump;
    Strings codes;
  } cases[] = {
      {u"x^a^b",
       "(row (scripts base:(row braced (scripts base:(sym text=\"x\" atom=\"ord\") sup:(sym text=\"a\" atom=\"ord\"))) "
       "sup:(sym text=\"b\" atom=\"ord\")))",
       {"doubleSuperscript"}},
      {u"x_a_b",
       "(row (scripts base:(row braced (scripts base:(sym text=\"x\" atom=\"ord\") sub:(sym text=\"a\" atom=\"ord\"))) "
       "sub:(sym text=\"b\" atom=\"ord\")))",
       {"doubleSubscript"}},
      {u"x'", "(row (scripts base:(sym text=\"x\" atom=\"ord\") sup:(row (sym text=\"′\" atom=\"ord\" cmd=\"'\"))))", {}},
      {u"x''^2",
       "(row (scripts base:(sym text=\"x\" atom=\"ord\") sup:(row (sym text=\"′\" atom=\"ord\" cmd=\"'\") "
       "(sym text=\"′\" atom=\"ord\" cmd=\"'\") (sym text=\"2\" atom=\"ord\"))))",
       {}},
      {u"x^a'",
       "(row (scripts base:(row braced (scripts base:(sym text=\"x\" atom=\"ord\") sup:(sym text=\"a\" atom=\"ord\"))) "
       "sup:(row (sym text=\"′\" atom=\"ord\" cmd=\"'\"))))",
       {"primeAfterSuperscript"}},
      {u"x_a'",
       "(row (scripts base:(sym text=\"x\" atom=\"ord\") sub:(sym text=\"a\" atom=\"ord\") "
       "sup:(row (sym text=\"′\" atom=\"ord\" cmd=\"'\"))))",
       {}},
      {u"x²³",
       "(row (scripts base:(sym text=\"x\" atom=\"ord\") sup:(row (sym text=\"2\" atom=\"ord\") "
       "(sym text=\"3\" atom=\"ord\"))))",
       {}},
      {u"x^a²",
       "(row (scripts base:(sym text=\"x\" atom=\"ord\") sup:(row (sym text=\"a\" atom=\"ord\") "
       "(sym text=\"2\" atom=\"ord\"))))",
       {}},
      {u"x₁₋", "(row (scripts base:(sym text=\"x\" atom=\"ord\") sub:(row (sym text=\"1\" atom=\"ord\") "
               "(sym text=\"−\" atom=\"bin\"))))",
       {}},
      {u"^2", "(row (scripts sup:(sym text=\"2\" atom=\"ord\")))", {}},
      {u"\\sum\\limits_0",
       "(row (scripts base:(op symbol defaultLimits limits=\"limits\" cmd=\"\\\\sum\" (sym text=\"∑\" atom=\"op\" "
       "cmd=\"\\\\sum\")) sub:(sym text=\"0\" atom=\"ord\")))",
       {}},
      {u"x\\limits", "(row (sym text=\"x\" atom=\"ord\"))", {"limitsWithoutOperator"}},
      {u"x^", "(row (scripts base:(sym text=\"x\" atom=\"ord\") sup:(incomplete)))", {}},
      {u"{x^}", "(row (row braced (scripts base:(sym text=\"x\" atom=\"ord\") sup:(error code=\"missingScript\" raw=\"^\"))))",
       {"missingScript"}},
      {u"'", "(row (sym text=\"'\" atom=\"ord\"))", {}},
      // A script or prime character given by \char stands for itself and ends the atom.
      {u"x\\char\"00B2", "(row (sym text=\"x\" atom=\"ord\") (sym text=\"²\" atom=\"ord\"))", {}},
      {u"x\\char\"2081", "(row (sym text=\"x\" atom=\"ord\") (sym text=\"₁\" atom=\"ord\"))", {}},
      {u"\\NewDocumentCommand\\vv{v}{x#1}\\vv|²|", "(row (sym text=\"x\" atom=\"ord\") (sym text=\"²\" atom=\"ord\"))",
       {}},
      {u"x\\char\"27", "(row (sym text=\"x\" atom=\"ord\") (sym text=\"'\" atom=\"ord\"))", {}},
  };
  // A script missing at the end of the input is an incomplete node and stays quiet. The same gap
  // before a closing brace can no longer be filled, so it is a missingScript error.
  for (const auto& c : cases) {
    ParseResult r = parseLatex(c.src);
    EXPECT_EQ(dumpOf(r), c.dump) << toUtf8(c.src);
    EXPECT_EQ(codesOf(r), c.codes) << toUtf8(c.src);
  }
  EXPECT_TRUE(parseLatex(u"x^").incomplete());
}

// Covers arguments, groups and delimiters that are absent, unbraced or cut off.
TEST(Parser, ArgumentsAndGroups) {
  struct Case {
    std::u16string src;
    std::string dump;
    Strings codes;
    // Checked apart from the codes because the two are independent: a lone \frac is incomplete
    // without any diagnostic, and {\frac} has two diagnostics without being incomplete.
    bool incomplete;
  } cases[] = {
      {u"\\frac", "(row (frac num:(incomplete) den:(incomplete)))", {}, true},
      {u"{\\frac}", "(row (row braced (frac num:(error code=\"missingArgument\" raw=\"\") den:(error "
                    "code=\"missingArgument\" raw=\"\"))))",
       {"missingArgument", "missingArgument"}, false},
      {u"\\frac12", "(row (frac num:(sym text=\"1\" atom=\"ord\") den:(sym text=\"2\" atom=\"ord\")))", {}, false},
      {u"\\frac x^2",
       "(row (scripts base:(frac num:(sym text=\"x\" atom=\"ord\") den:(error code=\"missingArgument\" raw=\"\")) "
       "sup:(sym text=\"2\" atom=\"ord\")))",
       {"missingArgument"}, false},
      {u"{a", "(row (row braced incomplete (sym text=\"a\" atom=\"ord\")))", {}, true},
      {u"\\sqrt[3", "(row (sqrt index:(row incomplete (sym text=\"3\" atom=\"ord\")) body:(incomplete)))", {}, true},
      {u"\\left\\[ x \\right\\]", "(row (leftright left=\"[\" right=\"]\" (row (sym text=\"x\" atom=\"ord\"))))",
       {"escapedBracket", "escapedBracket"}, false},
      {u"\\left\\alp", "(row (leftright left=\".\" right=\".\" incomplete (row)))", {}, true},
      {u"\\left x\\right)", "(row (leftright left=\".\" right=\")\" (row (sym text=\"x\" atom=\"ord\"))))",
       {"invalidDelimiter"}, false},
      {u"\\overbrace{x}", "(row (brace brace=\"⏞\" over (row braced (sym text=\"x\" atom=\"ord\"))))", {}, false},
  };
  // In \frac x^2 the ^ cannot serve as an argument, so the denominator is missing and the script
  // goes to the fraction as a whole. After \left an x is no delimiter: the side becomes ".", and
  // the x stays in the body instead of being lost.
  for (const auto& c : cases) {
    ParseResult r = parseLatex(c.src);
    EXPECT_EQ(dumpOf(r), c.dump) << toUtf8(c.src);
    EXPECT_EQ(codesOf(r), c.codes) << toUtf8(c.src);
    EXPECT_EQ(r.incomplete(), c.incomplete) << toUtf8(c.src);
  }
  ParseResult missing = parseLatex(u"{\\frac}");
  // The diagnostic points at the closing brace, [6, 7), where the argument was expected. The node
  // put in its place has zero width at 6, since no source belongs to it.
  EXPECT_EQ(missing.diagnostics()[0].span, SourceSpan(6, 7));
  const auto* frac = missing.root().items[0]->as<RowNode>()->items[0]->as<FracNode>();
  EXPECT_EQ(frac->num->span, SourceSpan(6, 6));
}

TEST(Parser, Commands) {
  // Named operators such as \sin hold a row of letters, while \int and \sum-like signs hold one
  // symbol and are marked so. A sign typed directly has no cmd. Marks nest outwards, so in x with
  // an acute and then a dieresis the acute is the inner accent.
  struct Case {
    std::u16string src;
    std::string dump;
    Strings codes;
  } cases[] = {
      {u"\\sin", "(row (op cmd=\"\\\\sin\" (row (sym text=\"s\" atom=\"ord\") (sym text=\"i\" atom=\"ord\") "
                 "(sym text=\"n\" atom=\"ord\"))))",
       {}},
      {u"\\lim", "(row (op defaultLimits cmd=\"\\\\lim\" (row (sym text=\"l\" atom=\"ord\") (sym text=\"i\" atom=\"ord\") "
                 "(sym text=\"m\" atom=\"ord\"))))",
       {}},
      {u"\\int", "(row (op symbol cmd=\"\\\\int\" (sym text=\"∫\" atom=\"op\" cmd=\"\\\\int\")))", {}},
      {u"∑", "(row (op symbol defaultLimits (sym text=\"∑\" atom=\"op\")))", {}},
      {u"-*", "(row (sym text=\"−\" atom=\"bin\") (sym text=\"∗\" atom=\"bin\"))", {}},
      {u"\\textdollar", "(row (sym text=\"$\" atom=\"ord\" cmd=\"\\\\textdollar\"))", {"textSymbolInMath"}},
      {u"\\text{\\alpha}", "(row (textgroup cmd=\"\\\\text\" (row braced (text text=\"α\"))))", {"mathSymbolInText"}},
      {u"\\text{\\frac12}", "(row (textgroup cmd=\"\\\\text\" (row braced (frac num:(text text=\"1\") den:(text text=\"2\")))))",
       {"mathCommandInText"}},
      {u"\\verb|x|", "(row (verb text=\"x\"))", {}},
      {u"\\verb*|x", "(row (verb text=\"x\" starred))", {}},
      {u"x\u20D7", "(row (accent accent=\"⃗\" (sym text=\"x\" atom=\"ord\")))", {}},
      {u"\u1EBD", "(row (accent accent=\"~\" (sym text=\"e\" atom=\"ord\")))", {}},
      {u"x\u0301\u0308", "(row (accent accent=\"¨\" (accent accent=\"´\" (sym text=\"x\" atom=\"ord\"))))", {}},
      // NFC composes e with the acute first, so only the dieresis is left as a mark.
      {u"e\u0301\u0308", "(row (accent accent=\"¨\" (sym text=\"é\" atom=\"ord\")))", {}},
      {u"x\\tag{1}\\tag{2}", "(row (sym text=\"x\" atom=\"ord\"))", {"multipleTag"}},
  };
  // Commands used in the wrong mode are reported but still give output: \alpha in text becomes the
  // letter, and \frac in text reads its arguments as text. The dump covers the root alone, so the
  // tag does not show in the \tag case.
  for (const auto& c : cases) {
    ParseResult r = parseLatex(c.src);
    EXPECT_EQ(dumpOf(r), c.dump) << toUtf8(c.src);
    EXPECT_EQ(codesOf(r), c.codes) << toUtf8(c.src);
  }
  // The dump of an unclosed \verb looks like that of a closed one, so the flag has to be checked
  // separately.
  EXPECT_TRUE(parseLatex(u"\\verb|x").incomplete());
}

TEST(Parser, UndefinedAndIncompleteCommands) {
  EXPECT_EQ(diagnosticsOf(u"\\alhpa"),
            Strings{"error undefinedControlSequence at [0, 6): Undefined control sequence: \\alhpa (did you mean \\alpha?)"});
  // \alph (a builtin macro) is as near as \alpha and shorter.
  EXPECT_EQ(diagnosticsOf(u"\\alpah"),
            Strings{"error undefinedControlSequence at [0, 6): Undefined control sequence: \\alpah (did you mean \\alph?)"});
  // At the very end of the input \alp may still grow into \alpha, so it is incomplete and not an
  // error. The space in the later "\alp " finishes the name and makes it undefined.
  ParseResult partial = parseLatex(u"\\alp");
  EXPECT_EQ(dumpOf(partial), "(row (incomplete partial=\"\\\\alp\"))");
  EXPECT_TRUE(partial.incomplete());
  EXPECT_TRUE(partial.diagnostics().empty());
  EXPECT_EQ(codesOf(u"\\alp "), Strings{"undefinedControlSequence"});
  // No known name is near enough, so the message ends without a suggestion.
  EXPECT_EQ(diagnosticsOf(u"\\qqqqqqq"), Strings{"error undefinedControlSequence at [0, 8): Undefined control sequence: \\qqqqqqq"});
}

TEST(Suggestions, Distance) {
  using P = LatexParser;
  EXPECT_EQ(P::distance(u"\\alhpa", u"\\alpha", 2), 1);  // a swap is one edit
  EXPECT_EQ(P::distance(u"abc", u"abc", 1), 0);
  // All four letters differ, but counting stops once the bound of 2 is passed and the answer is 3.
  EXPECT_EQ(P::distance(u"abcd", u"wxyz", 2), 3);        // bound passed: bound + 1
  EXPECT_EQ(P::distance(u"ab", u"ba", 1), 1);
  // Full Damerau would reach abc in 2 edits, a swap and then an insertion between the swapped
  // letters. OSA may not edit a swapped pair again, so it needs 3.
  EXPECT_EQ(P::distance(u"ca", u"abc", 3), 3);            // OSA, not Damerau
  // Four units allow one edit; five or more allow two.
  EXPECT_EQ(P::suggestCommand(u"\\pix", {u"\\pi"}), std::u16string(u"\\pi"));
  // The backslash counts as a unit, so \pxy has four and may be one edit away. It needs two, x to
  // i and the y removed. The next name has seven units, and its swap plus one removal is just
  // within the two allowed.
  EXPECT_EQ(P::suggestCommand(u"\\pxy", {u"\\pi"}), std::nullopt);
  EXPECT_EQ(P::suggestCommand(u"\\alhpaa", {u"\\alpha"}), std::u16string(u"\\alpha"));
  // Ties: nearer wins, then shorter, then earlier.
  EXPECT_EQ(P::suggestCommand(u"\\abcde", {u"\\abcdef", u"\\abcdf"}), std::u16string(u"\\abcdf"));
  // Same distance and same length, so the order of the candidates decides.
  EXPECT_EQ(P::suggestCommand(u"\\abcde", {u"\\abcdx", u"\\abcdy"}), std::u16string(u"\\abcdx"));
  // The first candidate is three edits away and the second is one, so being earlier does not help.
  EXPECT_EQ(P::suggestCommand(u"\\abcde", {u"\\abxyz", u"\\abcdy"}), std::u16string(u"\\abcdy"));
}

// Ligatures take the longest match first: four hyphens are an em dash and one hyphen left over. An
// accent on a group goes on its first letter, and on an empty group it stands alone as a spacing
// mark.
TEST(TextMode, LigaturesAndAccents) {
  struct Case {
    std::u16string src;
    std::string text;
  } cases[] = {
      {u"\\text{a---b--c``d''}", "a\u2014b\u2013c\u201Cd\u201D"},
      {u"\\text{----}", "\u2014-"},
      {u"\\text{?`!`'`}", "\u00BF\u00A1\u2019\u2018"},
      {u"\\text{a  b}", "a b"},
      {u"\\text{\\textquotesingle}", "'"},
      {u"\\text{\\'{ab}}", "\u00E1b"},
      {u"\\text{\\'e}", "\u00E9"},
      {u"\\text{\\'{}}", "\u00B4"},
      {u"\\text{\\\"u\\ss}", "\u00FC\u00DF"},
  };
  for (const auto& c : cases) {
    std::string d = dumpOf(c.src);
    // The closing quote is part of the search, so the expected text must be the entire content of
    // one text node and not a piece of a longer one.
    EXPECT_NE(d.find("(text text=\"" + c.text + "\")"), std::string::npos) << toUtf8(c.src) << " -> " << d;
  }
  // The typewriter font keeps the two hyphens apart.
  EXPECT_NE(dumpOf(u"\\texttt{--}").find("(text text=\"--\")"), std::string::npos);
}

TEST(TextMode, SwitchesAndIslands) {
  // The same \bf gives a math font here and, in text below, textbf inside textnormal: there the
  // font is reset before bold is applied.
  EXPECT_EQ(dumpOf(u"{\\bf x}"), "(row (row braced (font font=\"mathbf\" (row (sym text=\"x\" atom=\"ord\")))))");
  EXPECT_EQ(dumpOf(u"\\text{{\\bf x}}"),
            "(row (textgroup cmd=\"\\\\text\" (row braced (row braced (font font=\"textnormal\" "
            "(font font=\"textbf\" (row (text text=\"x\"))))))))");
  EXPECT_EQ(dumpOf(u"\\text{a $x$}"),
            "(row (textgroup cmd=\"\\\\text\" (row braced (text text=\"a \") (row (sym text=\"x\" atom=\"ord\")))))");
  // The text group and the math inside it are both open. The inner row must carry its own
  // incomplete mark.
  ParseResult open = parseLatex(u"\\text{$x");
  EXPECT_TRUE(open.incomplete());
  EXPECT_NE(dumpOf(open).find("(row incomplete (sym text=\"x\" atom=\"ord\"))"), std::string::npos);
  EXPECT_EQ(codesOf(u"\\text{a^b}"), Strings{"scriptInText"});
  EXPECT_EQ(codesOf(u"\\boldmath x"), Strings{"boldmathInMath"});
  EXPECT_EQ(dumpOf(u"\\color{red}x"), "(row (color color=#ff0000 (row (sym text=\"x\" atom=\"ord\"))))");
  EXPECT_EQ(diagnosticsOf(u"\\color{nocolor}x"), Strings{"error invalidColor at [0, 6): Invalid colour 'nocolor'"});
  // A colour that cannot be read still has its argument consumed, so x sits in a plain row and the
  // letters of the name do not leak into the formula.
  EXPECT_EQ(dumpOf(u"\\color{nocolor}x"), "(row (row (sym text=\"x\" atom=\"ord\")))");
  EXPECT_TRUE(parseLatex(u"\\color{re").diagnostics().empty());
  // Components are scaled to 255 and rounded: 0.5 gives 127.5, which becomes 128, or 80 in hex.
  EXPECT_EQ(dumpOf(u"\\color[rgb]{1,0.5,0}x"), "(row (color color=#ff8000 (row (sym text=\"x\" atom=\"ord\"))))");
  EXPECT_EQ(dumpOf(u"\\color[HTML]{00FF00}x"), "(row (color color=#00ff00 (row (sym text=\"x\" atom=\"ord\"))))");
  // In this model a component must lie between 0 and 1, so 2 is refused and not clamped.
  EXPECT_EQ(codesOf(u"\\color[rgb]{2,0,0}x"), Strings{"invalidColor"});
}

TEST(ValueArguments, Sizes) {
  EXPECT_EQ(dumpOf(u"\\hspace{3pt}"), "(row (space width=3pt cmd=\"\\\\hspace\"))");
  EXPECT_EQ(diagnosticsOf(u"\\hspace{20000pt}"),
            Strings{"error dimensionTooLarge at [0, 7): Dimension too large for \\hspace (the largest is \\maxdimen, "
                    "16383.99999pt)"});
  // The oversized value is reported and then clamped, so the space is still there.
  EXPECT_EQ(dumpOf(u"\\hspace{20000pt}"), "(row (space width=16383.99999pt cmd=\"\\\\hspace\"))");
  // The limit is converted to the unit in use and the unit is kept. At 10pt to the em,
  // 16383.99999pt is 1638.399999em.
  EXPECT_EQ(dumpOf(u"\\hspace{2000em}"), "(row (space width=1638.399999em cmd=\"\\\\hspace\"))");
  EXPECT_EQ(dumpOf(u"\\hspace{-20000pt}"), "(row (space width=-16383.99999pt cmd=\"\\\\hspace\"))");
  // A closed argument with no size in it is an error. In the next case the brace is still open, so
  // more text could follow and the parse stays quiet.
  EXPECT_EQ(diagnosticsOf(u"\\hspace{abc}"), Strings{"error invalidSize at [0, 7): Invalid size 'abc' for \\hspace"});
  ParseResult cut = parseLatex(u"\\hspace{ab");
  EXPECT_TRUE(cut.diagnostics().empty());
  EXPECT_TRUE(cut.incomplete());
  // The stretch part of a glue value is accepted and dropped.
  EXPECT_EQ(dumpOf(u"\\hspace{3pt plus 1fil}"), "(row (space width=3pt cmd=\"\\\\hspace\"))");
}

TEST(ValueArguments, ClampAndFactor) {
  // The source is empty because the helpers are called directly. The token supplies the name for
  // messages, and passing none to clampSize keeps it silent.
  LatexParser p(u"");
  Token cmd(TokenKind::controlWord, u"\\skew", {0, 5});
  // NaN compares false with everything, so a plain range test would let it through. It has to come
  // out as the limit, and without a diagnostic even though a command is given.
  EXPECT_EQ(p.clampSize({std::nan(""), LengthUnit::pt}, &cmd).toString(), u"16383.99999pt");
  EXPECT_TRUE(p.diagnostics.empty());
  EXPECT_EQ(p.clampSize({std::numeric_limits<double>::infinity(), LengthUnit::pt}).toString(), u"16383.99999pt");
  EXPECT_TRUE(p.diagnostics.empty());  // no command: silent
  // Numbers without a unit have the same limit in both directions. The two overflows account for
  // both diagnostics counted below, so the unreadable "x" returns nothing and leaves the report to
  // the caller.
  EXPECT_EQ(p.factor(u"20000", cmd), 16383.99999);
  EXPECT_EQ(p.factor(u"-20000", cmd), -16383.99999);
  EXPECT_EQ(p.factor(u"0", cmd), 0.0);
  EXPECT_EQ(p.factor(u"x", cmd), std::nullopt);
  ASSERT_EQ(p.diagnostics.size(), 2u);
  EXPECT_EQ(toUtf8(p.diagnostics[0].message), "Number too large for \\skew (the largest is 16383.99999)");
  // A dimension goes through the same clamp, while text that is no dimension gives an empty
  // result.
  EXPECT_EQ(p.dimensionOf(u"20000pt", cmd)->toString(), u"16383.99999pt");
  EXPECT_EQ(p.dimensionOf(u"x", cmd), std::nullopt);
}

TEST(Options, EqualityAndHash) {
  ParseOptions a, b;
  EXPECT_EQ(a, b);
  // Options that compare equal must have equal hashes, or a lookup keyed on them would miss. No
  // test demands that unequal ones hash differently.
  EXPECT_EQ(a.hash(), b.hash());
  b.macros[u"\\x"] = u"y";
  EXPECT_NE(a, b);
  a.macros[u"\\x"] = u"y";
  EXPECT_EQ(a.hash(), b.hash());
  // The other object still has its default set, so this pair written out must equal the default.
  b.extensions = {LatexExtension::siunitx, LatexExtension::mhchem};
  EXPECT_EQ(a, b);
  b.maxNesting = 5;
  EXPECT_NE(a, b);
}

TEST(Macros, UserDefinitionsExpand) {
  ParseOptions o;
  o.macros[u"\\R"] = u"\\mathbb{R}";
  // The map holds just the body, so the number of arguments follows from the highest parameter
  // used in it, two here.
  o.macros[u"\\pair"] = u"(#1,#2)";
  ParseResult r = parseLatex(u"\\R\\pair ab", o);
  EXPECT_EQ(dumpOf(r),
            "(row (font font=\"mathbb\" (row braced (sym text=\"R\" atom=\"ord\"))) (sym text=\"(\" atom=\"open\") "
            "(sym text=\"a\" atom=\"ord\") (sym text=\",\" atom=\"punct\") (sym text=\"b\" atom=\"ord\") "
            "(sym text=\")\" atom=\"close\"))");
  // Body tokens carry the span of the whole use; argument tokens keep their own.
  EXPECT_EQ(r.root().items[1]->span, SourceSpan(2, 10));
  // The use runs from \pair at 2 to the end of its second argument at 10, and the a within it
  // keeps its own place at 8.
  EXPECT_EQ(r.root().items[2]->span, SourceSpan(8, 9));
}

// Raw readers return the source text of an argument without parsing it as math. They strip the
// outer braces and keep the inner ones.
TEST(RawArguments, Readers) {
  struct Case {
    std::u16string src;
    bool optional;
    std::u16string text;
    // Set when the input ends before the argument does. The text read so far is still returned and
    // no diagnostic is added.
    bool cut;
    size_t diagnostics;
  } cases[] = {
      {u"x rest", false, u"x", false, 0},
      {u"{a{b}c}", false, u"a{b}c", false, 0},
      {u"{a b}", false, u"a b", false, 0},
      {u"{\\alpha}", false, u"\\alpha", false, 0},
      {u"&", false, u"", false, 1},
      {u"\\\\", false, u"", false, 1},
      {u"{ab", false, u"ab", true, 0},
      {u"", false, u"", true, 0},
      {u"[x]", true, u"x", false, 0},
      {u"[a{]}b]", true, u"a{]}b", false, 0},
      {u"{x}", true, u"", false, 0},
  };
  // A bracket inside braces does not close an optional argument, so [a{]}b] yields a{]}b. An
  // optional argument that is not there is neither cut nor an error, but a required one that meets
  // & or a line break is reported.
  for (const auto& c : cases) {
    LatexParser p(c.src);
    EXPECT_EQ(p.rawStringArg(c.optional), c.text) << toUtf8(c.src);
    EXPECT_EQ(p.rawCut, c.cut) << toUtf8(c.src);
    EXPECT_EQ(p.diagnostics.size(), c.diagnostics) << toUtf8(c.src);
  }
  LatexParser amp(u"&");
  amp.rawStringArg();
  EXPECT_EQ(toUtf8(amp.diagnostics[0].message), "Expected an argument");
  EXPECT_TRUE(amp.expander().peekRaw().isChar(u'&'));  // not taken

  LatexParser group(u"{a{b}}[c");
  // The calls share one position: the first stops after its closing brace, and the second goes on
  // with the bracket and runs into the end of the input.
  std::vector<Token> tokens = group.rawGroupTokens();
  EXPECT_EQ(tokenText(tokens), u"a{b}");
  tokens = group.rawGroupTokens(true);
  EXPECT_EQ(tokenText(tokens), u"c");
  EXPECT_TRUE(group.rawCut);
  EXPECT_FALSE(group.isIncomplete);  // the caller decides
}

TEST(TextMode, LineBreaksAndSpaces) {
  // Spaces after the break are swallowed, so the next text starts with b.
  EXPECT_EQ(dumpOf(u"\\text{a\\\\  b}"),
            "(row (textgroup cmd=\"\\\\text\" (row braced (text text=\"a\") (newline) (text text=\"b\"))))");
  EXPECT_EQ(dumpOf(u"a\\newline b"), "(row (sym text=\"a\" atom=\"ord\") (newline) (sym text=\"b\" atom=\"ord\"))");
  // The escaped space, the dropped \/ and the no-break space all stay within one text node.
  EXPECT_EQ(dumpOf(u"\\text{a\\ b\\/c\\nobreakspace d}"),
            "(row (textgroup cmd=\"\\\\text\" (row braced (text text=\"a bc\u00A0d\"))))");
  // A size may stand without braces. The space that ends it is consumed with it.
  EXPECT_EQ(dumpOf(u"\\hspace 3pt x"), "(row (space width=3pt cmd=\"\\\\hspace\") (sym text=\"x\" atom=\"ord\"))");
}

// Typing passes through states like these, so none may report an error. They stop inside
// arguments, delimiters, environment names, sizes, colours and command names that could still
// grow.
TEST(Parser, CutOffInputIsQuiet) {
  for (const char16_t* src : {u"\\frac{1}{", u"\\left(", u"\\left", u"\\sqrt[", u"\\text{a", u"\\begin{pmatrix} a",
                              u"\\begin{pm", u"\\hspace{3p", u"\\color{re", u"\\verb|x", u"x^{", u"\\right",
                              u"\\en", u"a\\over", u"\\text{$x", u"\\overbracket[", u"\\xrightarrow["}) {
    ParseResult r = parseLatex(src);
    // The streamed message is evaluated only when the check fails, so indexing the first
    // diagnostic is fine although the list should be empty.
    EXPECT_TRUE(r.diagnostics().empty()) << toUtf8(src) << ": " << toUtf8(r.diagnostics()[0].toString());
    // The source a\over is exempt because an empty denominator is allowed, so it need not count as
    // incomplete.
    EXPECT_TRUE(r.incomplete() || std::u16string(src) == u"a\\over") << toUtf8(src);
  }
}

}  // namespace
}  // namespace kolvane
