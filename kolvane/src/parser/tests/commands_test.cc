/*
 * Feeds short LaTeX sources to parseLatex and checks what comes back: the node tree, the
 * diagnostics and the incomplete flag. Trees are mostly compared as dump text, while spans and
 * single fields are read by casting nodes with as<>. Other tests walk the command and symbol
 * tables themselves, so adding, dropping or moving a row can break them. One rule recurs
 * throughout: input that stops short at its very end sets the incomplete flag without an error,
 * whereas the same gap followed by more input is reported. Spans are half-open offsets in UTF-16
 * units, so they can be worked out by counting characters in the source literal.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "detail/command_table.h"
#include "detail/tables.h"
#include "parser_test_util.h"

namespace kolvane {
namespace {

using namespace kolvane::testing;
using Strings = std::vector<std::string>;

// The reference points into the tree owned by r, so the ParseResult must outlive every use of it.
// A wrong item count is reported with the dump but does not stop the test; an empty root then
// throws from at(0) instead of reading past the end.
const MathNode& only(const ParseResult& r) {
  EXPECT_EQ(r.root().items.size(), 1u) << dumpOf(r);
  return *r.root().items.at(0);
}

// The size is pinned exactly, so adding or removing a row means changing 263 here. Checking the
// first and last rows as well catches rows added outside the two ends.
TEST(CommandTable, HasEveryRowOnceInTableOrder) {
  const CommandTable& t = commands();
  EXPECT_EQ(t.size(), 263u);
  ASSERT_FALSE(t.entries().empty());
  EXPECT_EQ(t.entries().front().first, u"\\frac");
  EXPECT_EQ(t.entries().back().first, u"\\rowcolor");
  // Order is what settles suggestion ties, so check a few seams between runs.
  auto index = [&](const char16_t* name) {
    // A linear scan is used because the test needs the position of a row, not just its presence.
    // The cast to int lets an absent name be -1.
    for (size_t i = 0; i < t.entries().size(); ++i)
      if (t.entries()[i].first == name) return static_cast<int>(i);
    return -1;
  };
  EXPECT_LT(index(u"\\not"), index(u"\\left"));
  // These neighbour checks also prove that both names exist. If the left one were missing, -1 + 1
  // would give 0, and row 0 is \frac.
  EXPECT_EQ(index(u"\\Biggm") + 1, index(u"\\overline"));
  EXPECT_EQ(index(u"\\symliteral") + 1, index(u"\\Bbb"));
  EXPECT_EQ(index(u"\\bm") + 1, index(u"\\textcolor"));
  EXPECT_LT(index(u"\\vline"), index(u"\\*"));
  // "\ " and the backslash with a no-break space are different rows.
  EXPECT_NE(index(u"\\ "), -1);
  EXPECT_NE(index(u"\\\u00A0"), -1);
  // The undefined-name test below relies on \bigml having no row, since it uses that name as a
  // misspelling.
  EXPECT_EQ(index(u"\\bigml"), -1);
}

// Each listed row must be usable in math; only text mode differs between them. A name missing from
// the table makes find return null, and the ASSERT stops the test before the pointer is read.
TEST(CommandTable, ModesOfRows) {
  struct Case {
    const char16_t* name;
    bool textOk;
  };
  const Case cases[] = {
      {u"\\mathbb", false},  {u"\\symbb", false},   {u"\\mathllap", false}, {u"\\overline", false},
      {u"\\frac", false},    {u"\\*", false},       {u"\\tag", false},      {u"\\underline", true},
      {u"\\fbox", true},     {u"\\phantom", true},  {u"\\smash", true},     {u"\\rule", true},
      {u"\\raisebox", true}, {u"\\llap", true},     {u"\\text", true},      {u"\\nobreak", true},
      {u"\\sout", true},     {u"\\cancel", false},  {u"\\oalign", true},    {u"\\matrix", false},
  };
  for (const Case& c : cases) {
    const CommandSpec* s = commands().find(c.name);
    ASSERT_NE(s, nullptr) << toUtf8(c.name);
    EXPECT_EQ(s->textOk, c.textOk) << toUtf8(c.name);
    EXPECT_TRUE(s->mathOk);
  }
}

// A row whose handler source is neither registered nor inlined fails here, and the message gives
// the handler name it still waits for.
TEST(CommandTable, EveryRowHasAHandler) {
  for (const auto& [name, spec] : commands().entries()) {
    EXPECT_TRUE(spec.source == HandlerSource::registered || spec.source == HandlerSource::inlined)
        << toUtf8(name) << " still on a stand-in for " << spec.handlerName;
  }
}

// The mode check is a warning, not a refusal: the fraction must still be in the tree. The nodes
// are gathered with collect because the FracNode sits inside the text group and not directly under
// the root.
TEST(CommandDispatch, MathCommandInTextWarnsAndStillBuilds) {
  ParseResult r = parseLatex(u"\\text{\\frac12}");
  std::vector<const MathNode*> all;
  collect(r.root(), all);
  int fracs = 0;
  for (const MathNode* n : all) fracs += n->as<FracNode>() != nullptr;
  EXPECT_EQ(fracs, 1) << dumpOf(r);
  // The span covers the command name only: \text{ takes offsets 0 to 5, so \frac runs from 6 up to
  // 11.
  EXPECT_EQ(diagnosticsOf(r), Strings{"warning mathCommandInText at [6, 11): \\frac is a math command used in text mode"});
  EXPECT_EQ(codesOf(u"\\text{\\text{a}}"), Strings{});
  EXPECT_EQ(codesOf(u"\\text{\\underline{a}}"), Strings{});
  EXPECT_EQ(codesOf(u"\\text{\\overline{a}}"), Strings{"mathCommandInText"});
}

// Three outcomes are told apart: an error with a suggestion, an error without one, and no error
// but an incomplete result. The last needs both that the name touches the end of the input and
// that some longer known name starts with it.
TEST(CommandDispatch, UndefinedNamesAndNamesBeingTyped) {
  struct Case {
    const char16_t* src;
    Strings diagnostics;
    bool incomplete;
  };
  // Offsets count from the backslash of the bad name. In x\qqqqqqqqqq the x takes offset 0, the
  // backslash offset 1 and the ten letters offsets 2 to 11, which gives [1, 12).
  const Case cases[] = {
      // \bigl and \bigm are equally near; the earlier row wins.
      {u"\\bigml x", {"error undefinedControlSequence at [0, 6): Undefined control sequence: \\bigml (did you mean \\bigl?)"},
       false},
      {u"\\qqqqqqqqqq", {"error undefinedControlSequence at [0, 11): Undefined control sequence: \\qqqqqqqqqq"}, false},
      // The name is cut off at the end of the input: the user is still typing it.
      {u"x+\\fra", {}, true},
      {u"\\text{a \\textb", {}, true},
      // Builtin and user macro names count as names still being typed.
      {u"\\newcomm", {}, true},
      {u"x\\arraycol", {}, true},
      {u"\\def\\myvector{v}\\myvec", {}, true},
      // Builtin macros are candidates for the suggestion too.
      {u"\\newcomand{x}", {"error undefinedControlSequence at [0, 10): Undefined control sequence: \\newcomand (did you "
                           "mean \\newcommand?)"},
       false},
      // Nothing longer starts with the name: it is undefined even at the very end.
      {u"x\\qqqqqqqqqq", {"error undefinedControlSequence at [1, 12): Undefined control sequence: \\qqqqqqqqqq"}, false},
      // Builtin registers are candidates; a known name run into letters is offered before a far edit.
      {u"\\arraycolsepp", {"error undefinedControlSequence at [0, 13): Undefined control sequence: \\arraycolsepp (did "
                           "you mean \\arraycolsep?)"},
       false},
      {u"\\fracerr", {"error undefinedControlSequence at [0, 8): Undefined control sequence: \\fracerr (did you mean "
                      "\\frac?)"},
       false},
      {u"\\alphabeta x", {"error undefinedControlSequence at [0, 10): Undefined control sequence: \\alphabeta (did you "
                          "mean \\alpha?)"},
       false},
      // A name known only in math mode is not offered as its own correction.
      {u"\\text{\\sin} x", {"error undefinedControlSequence at [6, 10): Undefined control sequence: \\sin"}, false},
  };
  for (const Case& c : cases) {
    ParseResult r = parseLatex(c.src);
    EXPECT_EQ(diagnosticsOf(r), c.diagnostics) << toUtf8(c.src);
    EXPECT_EQ(r.incomplete(), c.incomplete) << toUtf8(c.src);
  }
}

TEST(CommandDispatch, UserMacroNamesAreSuggestedToo) {
  // \def\myvector{v} is 4 + 9 + 3 = 16 units long, so the misspelt use starts at 16 and its 8
  // units end at 24.
  EXPECT_EQ(diagnosticsOf(u"\\def\\myvector{v}\\myvectr"),
            Strings{"error undefinedControlSequence at [16, 24): Undefined control sequence: \\myvectr (did you mean "
                    "\\myvector?)"});
  // What is kept between parses is the search among known names: another parse's macros stay out.
  EXPECT_EQ(diagnosticsOf(u"x \\myvectr"),
            Strings{"error undefinedControlSequence at [2, 10): Undefined control sequence: \\myvectr"});
}

TEST(CommandDispatch, BreaksAndCommandsWithoutNode) {
  struct Case {
    const char16_t* src;
    int penalty;
  };
  // The source is just the command, so one string serves as input, as the expected cmd and,
  // through its length, as the expected span.
  const Case cases[] = {{u"\\nobreak", 10000}, {u"\\allowbreak", 0}, {u"\\*", 700}};
  for (const Case& c : cases) {
    ParseResult r = parseLatex(c.src);
    const auto* b = only(r).as<BreakNode>();
    ASSERT_NE(b, nullptr) << toUtf8(c.src);
    EXPECT_EQ(b->penalty, c.penalty);
    EXPECT_EQ(b->cmd, c.src);
    EXPECT_EQ(b->span, SourceSpan(0, static_cast<int>(std::u16string(c.src).size())));
  }
  // These commands are accepted silently and leave no node, so only the letters a and b remain
  // under the root.
  for (const char16_t* src : {u"a\\relax b", u"a\\/b", u"a\\@ b", u"a\\-b", u"a\\nonscript b"}) {
    ParseResult r = parseLatex(src);
    EXPECT_EQ(r.root().items.size(), 2u) << toUtf8(src) << " " << dumpOf(r);
    EXPECT_TRUE(r.diagnostics().empty()) << toUtf8(src);
  }
}

// The node records the command as a backslash and an ordinary space, not as it was typed, so both
// spellings look the same to later code. The width stays unset because the space is described by
// its kind.
TEST(CommandDispatch, NoBreakSpaceCommandIsTheInterwordSpace) {
  ParseResult r = parseLatex(u"\\\u00A0");
  const auto* s = only(r).as<SpaceNode>();
  ASSERT_NE(s, nullptr) << dumpOf(r);
  EXPECT_EQ(s->spaceKind, SpaceKind::interword);
  EXPECT_EQ(s->cmd, u"\\ ");
  EXPECT_FALSE(s->width);
}

TEST(CommandDispatch, InlineMathIslandInBothModes) {
  ParseResult r = parseLatex(u"\\(x\\)");
  const auto* row = only(r).as<RowNode>();
  ASSERT_NE(row, nullptr) << dumpOf(r);
  // The row covers both fences: two units for \(, one for x and two for \).
  EXPECT_EQ(row->span, SourceSpan(0, 5));
  EXPECT_TRUE(r.diagnostics().empty());
  ParseResult cut = parseLatex(u"\\text{a \\(x");
  EXPECT_TRUE(cut.incomplete());
  // The message operand of a gtest check is evaluated only when the check fails. That is why
  // front() can be called here: it runs only if there is at least one diagnostic.
  EXPECT_TRUE(cut.diagnostics().empty()) << diagnosticsOf(cut).front();
}

// Both the \newcount binding and the assignment are consumed without leaving a node, so x is the
// single item left. If \kern still went to its own row, the =5 would not be read as a counter
// assignment.
TEST(CommandDispatch, UserRegisterWinsOverARow) {
  // \kern has a row; once bound to a counter it is read as that counter.
  ParseResult r = parseLatex(u"\\newcount\\kern \\kern=5 x");
  EXPECT_TRUE(r.diagnostics().empty()) << diagnosticsOf(r).front();
  ASSERT_EQ(r.root().items.size(), 1u) << dumpOf(r);
  EXPECT_NE(r.root().items[0]->as<SymbolNode>(), nullptr);
  // The plain register commands go to their row and still assign.
  ParseResult c = parseLatex(u"\\count3=7 x");
  EXPECT_TRUE(c.diagnostics().empty()) << diagnosticsOf(c).front();
  EXPECT_EQ(c.root().items.size(), 1u) << dumpOf(c);
}

// Each symbol is parsed in a source of its own, so one bad entry cannot hide another, and the
// failure message names the entry.
TEST(Symbols, EveryMathAndTextSymbolParses) {
  // A name with a command row of its own never reaches the symbol tables.
  int checked = 0;
  for (const auto& [name, info] : mathSymbols().entries()) {
    if (commands().contains(name)) continue;
    // The space ends the name before the end of the input. Without it, an unknown name that begins
    // a longer known one would count as still being typed and produce no diagnostic, so the loop
    // would miss it.
    ParseResult r = parseLatex(name + u" ");
    // The failure is recorded and the loop moves on, so one run lists all the bad symbols. Only
    // entries that parse cleanly are added to the count.
    if (!r.diagnostics().empty()) {
      ADD_FAILURE() << toUtf8(name) << ": " << diagnosticsOf(r).front();
      continue;
    }
    ++checked;
  }
  // Guards against a loop that passes because it had almost nothing to check, for example when the
  // table is empty or nearly every name is skipped as a command.
  EXPECT_GT(checked, 2000);
  for (const auto& [name, text] : textSymbols().entries()) {
    if (commands().contains(name)) continue;
    ParseResult r = parseLatex(u"\\text{" + name + u" }");
    EXPECT_TRUE(r.diagnostics().empty()) << toUtf8(name) << ": " << diagnosticsOf(r).front();
  }
  // The two names are run together with no space: the backslash of \Game ends \alpha.
  EXPECT_EQ(dumpOf(u"\\alpha\\Game"), "(row (sym text=\"α\" atom=\"ord\" cmd=\"\\\\alpha\") "
                                      "(sym text=\"⅁\" atom=\"ord\" cmd=\"\\\\Game\"))");
}

// One table row: the source, the exact dump of the whole tree and the diagnostic codes in order.
// An empty list of codes means the parse must be silent, warnings included.
struct DumpCase {
  const char16_t* src;
  const char* dump;
  Strings codes;
};

// The dump is compared as a whole string, so a change to the dump format or to any printed field
// affects every case that shows it. Failures do not stop the loop, and each one names its source.
void expectDumps(const std::vector<DumpCase>& cases) {
  for (const DumpCase& c : cases) {
    ParseResult r = parseLatex(c.src);
    EXPECT_EQ(dumpOf(r), c.dump) << toUtf8(c.src);
    EXPECT_EQ(codesOf(r), c.codes) << toUtf8(c.src);
  }
}

// A 0pt thickness removes the bar, while an empty one leaves the default. A size without a unit,
// such as 2, is reported, yet the fraction is still built with the default bar. Style 1 gives text
// style, an empty style prints none, and an argument written in braces appears as a braced row
// where a single character appears bare.
TEST(Fractions, FracBinomCfracGenfrac) {
  expectDumps({
      {u"\\dbinom ab", "(row (frac nobar left=\"(\" right=\")\" style=\"display\" num:(sym text=\"a\" atom=\"ord\") "
                       "den:(sym text=\"b\" atom=\"ord\")))", {}},
      {u"\\tfrac12", "(row (frac style=\"text\" num:(sym text=\"1\" atom=\"ord\") den:(sym text=\"2\" atom=\"ord\")))",
       {}},
      {u"\\genfrac{}{}{0pt}{}ab", "(row (frac nobar bar=0pt num:(sym text=\"a\" atom=\"ord\") "
                                  "den:(sym text=\"b\" atom=\"ord\")))", {}},
      {u"\\genfrac(]{}{1}ab", "(row (frac left=\"(\" right=\"]\" style=\"text\" num:(sym text=\"a\" atom=\"ord\") "
                              "den:(sym text=\"b\" atom=\"ord\")))", {}},
      // Unknown delimiters and styles are dropped without a word.
      {u"\\genfrac{x}.{}{7}ab", "(row (frac num:(sym text=\"a\" atom=\"ord\") den:(sym text=\"b\" atom=\"ord\")))", {}},
      {u"\\genfrac{}{}{2}{}{a}{b}", "(row (frac num:(row braced (sym text=\"a\" atom=\"ord\")) "
                                    "den:(row braced (sym text=\"b\" atom=\"ord\"))))", {"invalidSize"}},
      {u"\\cfrac[c]12", "(row (frac style=\"display\" continued num:(sym text=\"1\" atom=\"ord\") "
                        "den:(sym text=\"2\" atom=\"ord\")))", {}},
      {u"\\cfrac[x]12", "(row (frac style=\"display\" continued num:(sym text=\"1\" atom=\"ord\") "
                        "den:(sym text=\"2\" atom=\"ord\")))", {"invalidAlign"}},
      {u"\\cfrac[ r ]12", "(row (frac style=\"display\" continued align=\"r\" num:(sym text=\"1\" atom=\"ord\") "
                          "den:(sym text=\"2\" atom=\"ord\")))", {}},
  });
  // The error points at the command, the 8 units of \genfrac, and not at the faulty thickness
  // argument.
  EXPECT_EQ(diagnosticsOf(u"\\genfrac{}{}{2}{}{a}{b}"),
            Strings{"error invalidSize at [0, 8): Invalid bar thickness '2'"});
}

TEST(Fractions, SpanRunsThroughTheLastArgument) {
  ParseResult r = parseLatex(u"\\frac{a}{bc} x");
  // \frac is 5 units, {a} brings the end to 8 and {bc} to 12. The space and x that follow stay
  // outside.
  EXPECT_EQ(r.root().items.at(0)->span, SourceSpan(0, 12));
}

// An index in square brackets becomes a plain row, while the one between \root and \of is a braced
// row. The nudge commands turn into spaces measured in mu, and a value that is not a number
// becomes 0mu without a diagnostic.
TEST(Radicals, SqrtRootAndNudges) {
  expectDumps({
      {u"\\sqrt[3]x", "(row (sqrt index:(row (sym text=\"3\" atom=\"ord\")) body:(sym text=\"x\" atom=\"ord\")))", {}},
      {u"\\root 3\\of x", "(row (sqrt index:(row braced (sym text=\"3\" atom=\"ord\")) "
                          "body:(sym text=\"x\" atom=\"ord\")))", {}},
      {u"\\leftroot{-2}\\uproot3", "(row (space width=-2mu cmd=\"\\\\leftroot\") (space width=3mu cmd=\"\\\\uproot\"))",
       {}},
      {u"\\uproot{x}", "(row (space width=0mu cmd=\"\\\\uproot\"))", {}},
      // Only an \of outside braces ends the index; a stray '}' ends it and closes its own group.
      {u"\\root {a\\of b} \\of c", "(row (sqrt index:(row braced (row braced (sym text=\"a\" atom=\"ord\") "
                                "(error code=\"undefinedControlSequence\" raw=\"\\\\of\") (sym text=\"b\" atom=\"ord\"))) "
                                "body:(sym text=\"c\" atom=\"ord\")))", {"undefinedControlSequence"}},
      {u"{\\root a}b", "(row (row braced (sqrt index:(row braced (sym text=\"a\" atom=\"ord\")) "
                      "body:(error code=\"missingArgument\" raw=\"\"))) (sym text=\"b\" atom=\"ord\"))",
       {"missingArgument"}},
  });
  // Groups left open in the index end where the index stops, never before they start; so do
  // indexes that run into tokens pushed back with earlier spans (\eqno's closers).
  for (const char16_t* src : {u"\\root {", u"\\root {{", u"\\root {a}{", u"\\eqno\\root\\r"}) {
    ParseResult open = parseLatex(src);
    std::vector<const MathNode*> all;
    collect(open.root(), all);
    // An equation number is kept apart from the root, so its nodes must be collected separately or
    // their spans would go unchecked.
    if (open.tag()) collect(*open.tag(), all);
    for (const MathNode* n : all) EXPECT_LE(n->span.start, n->span.end) << toUtf8(src) << " " << dumpOf(open);
    // The \eqno source is here for its spans only; the checks for silence and incompleteness apply
    // to the plain \root sources.
    if (std::u16string_view(src).starts_with(u"\\eqno")) continue;
    EXPECT_TRUE(open.diagnostics().empty()) << toUtf8(src);
    EXPECT_TRUE(open.incomplete()) << toUtf8(src);
  }
  // An index with no \of before the end of the input is unfinished typing, not a missing argument.
  // Compare {\root a}b above, where the closing brace makes it an error.
  ParseResult r = parseLatex(u"\\root 3");
  EXPECT_TRUE(r.incomplete());
  EXPECT_TRUE(r.diagnostics().empty());
  // A nudge spans its command only, not its argument.
  EXPECT_EQ(only(parseLatex(u"\\uproot{3}")).span, SourceSpan(0, 7));
}

// \mathop around something that is already an operator does not nest a second one:
// \mathop{\operatorname{f}} gives a single op holding f. A lone symbol such as \sum sets the
// symbol flag, while letters do not. \smashoperator around content with no operator leaves just
// that content in a row.
TEST(Operators, OperatornameMathopSmashoperatorLimits) {
  expectDumps({
      {u"\\operatorname*{ab}", "(row (op defaultLimits cmd=\"\\\\operatorname\" (row braced (sym text=\"a\" "
                               "atom=\"ord\") (sym text=\"b\" atom=\"ord\"))))", {}},
      // The starred definer gives \operatorname followed by a star, not one starred name.
      {u"\\DeclareMathOperator*{\\am}{ab}\\am", "(row (op defaultLimits cmd=\"\\\\operatorname\" (row braced "
                                                 "(sym text=\"a\" atom=\"ord\") (sym text=\"b\" atom=\"ord\"))))", {}},
      {u"\\operatornamewithlimits{a}", "(row (op defaultLimits cmd=\"\\\\operatornamewithlimits\" (row braced "
                                       "(sym text=\"a\" atom=\"ord\"))))", {}},
      {u"\\mathop{\\sum}", "(row (op symbol defaultLimits cmd=\"\\\\mathop\" (sym text=\"∑\" atom=\"op\" "
                           "cmd=\"\\\\sum\")))", {}},
      {u"\\mathop{\\operatorname{f}}", "(row (op defaultLimits cmd=\"\\\\mathop\" (row braced (sym text=\"f\" "
                                       "atom=\"ord\"))))", {}},
      {u"\\mathop{ab}", "(row (op defaultLimits cmd=\"\\\\mathop\" (row braced (sym text=\"a\" atom=\"ord\") "
                        "(sym text=\"b\" atom=\"ord\"))))", {}},
      {u"\\smashoperator[r]{x}", "(row (row (sym text=\"x\" atom=\"ord\")))", {}},
      {u"\\limits", "(row (error code=\"limitsWithoutOperator\" raw=\"\\\\limits\"))", {"limitsWithoutOperator"}},
      {u"\\mathrel{x}\\mathinner x", "(row (class atom=\"rel\" (row braced (sym text=\"x\" atom=\"ord\"))) "
                                     "(class atom=\"inner\" (sym text=\"x\" atom=\"ord\")))", {}},
  });
  EXPECT_EQ(diagnosticsOf(u"\\nolimits"),
            Strings{"error limitsWithoutOperator at [0, 9): \\nolimits must follow a large operator"});
  // The operator inside the scripts is smashed; the group no longer acts as one atom.
  ParseResult r = parseLatex(u"\\smashoperator{\\sum_{i}}");
  const auto* row = only(r).as<RowNode>();
  ASSERT_NE(row, nullptr) << dumpOf(r);
  EXPECT_FALSE(row->braced);
  ASSERT_EQ(row->items.size(), 1u);
  const auto* scripts = row->items[0]->as<ScriptsNode>();
  ASSERT_NE(scripts, nullptr);
  const auto* op = scripts->base->as<OpNode>();
  ASSERT_NE(op, nullptr);
  // With no option both sides are smashed, written lr; the [l] form further down keeps only the
  // left.
  EXPECT_EQ(op->smash, u"lr");
  // The command itself is left out: \smashoperator takes offsets 0 to 13, and its braced argument
  // is 10 units long, from 14 up to 24.
  EXPECT_EQ(row->span, SourceSpan(14, 24));
  // Without braces there is no row around the result: the operator node itself is the root item.
  ParseResult bare = parseLatex(u"\\smashoperator[l]\\sum");
  const auto* smashed = only(bare).as<OpNode>();
  ASSERT_NE(smashed, nullptr) << dumpOf(bare);
  EXPECT_EQ(smashed->smash, u"l");
}

// A relation with a ready-made negated character, such as = or \in, is replaced by that character.
// Other single symbols get U+0338 appended and keep their atom class. A group cannot take the mark
// that way, so a separate sign is placed before it.
TEST(Negation, TableCombiningMarkAndCommands) {
  expectDumps({
      {u"\\not=", "(row (sym text=\"≠\" atom=\"rel\" cmd=\"\\\\not=\"))", {}},
      {u"\\not\\in", "(row (sym text=\"∉\" atom=\"rel\" cmd=\"\\\\not\\\\in\"))", {}},
      {u"\\not x", "(row (sym text=\"x\u0338\" atom=\"ord\" cmd=\"\\\\not x\"))", {}},
      {u"\\not\\preceq", "(row (sym text=\"⪯\u0338\" atom=\"rel\" cmd=\"\\\\not\\\\preceq\"))", {}},
      {u"\\not{ab}", "(row (row (sym text=\"\u0338\" atom=\"rel\" cmd=\"\\\\not\") (row braced (sym text=\"a\" "
                     "atom=\"ord\") (sym text=\"b\" atom=\"ord\"))))", {}},
      {u"{\\not}", "(row (row braced (sym text=\"\u0338\" atom=\"rel\" cmd=\"\\\\not\")))", {}},
  });
  ParseResult r = parseLatex(u"a\\not =b");
  // The node runs from the backslash through the negated symbol, including the space between them:
  // \not is 1 to 4, the space 5 and = is 6.
  EXPECT_EQ(r.root().items.at(1)->span, SourceSpan(1, 7));
  // At the end of the input the symbol to negate may still be coming, so this is incomplete. In
  // {\not} the closing brace settles it, and the sign stands alone.
  ParseResult cut = parseLatex(u"a\\not");
  EXPECT_TRUE(cut.incomplete());
  EXPECT_TRUE(cut.diagnostics().empty());
  // The lone sign spans the command alone.
  ParseResult lone = parseLatex(u"{\\not }");
  const auto* group = only(lone).as<RowNode>();
  ASSERT_NE(group, nullptr) << dumpOf(lone);
  EXPECT_EQ(group->items.at(0)->span, SourceSpan(1, 5));
}

// The definition of \a is dropped at \endgroup, so the later use is undefined. The definition
// leaves no node either, which is why the first row is empty.
TEST(Groups, BegingroupScopesDefinitions) {
  expectDumps({
      {u"\\begingroup \\def\\a{1} \\endgroup \\a x",
       "(row (row) (error code=\"undefinedControlSequence\" raw=\"\\\\a\") (sym text=\"x\" atom=\"ord\"))",
       {"undefinedControlSequence"}},
      {u"\\begingroup x", "(row (row incomplete (sym text=\"x\" atom=\"ord\")))", {}},
  });
  ParseResult r = parseLatex(u"\\begingroup x\\endgroup y");
  // Both commands belong to the group: \begingroup ends at 11, the space and x take it to 13, and
  // the 9 units of \endgroup end at 22.
  EXPECT_EQ(r.root().items.at(0)->span, SourceSpan(0, 22));
}

// \linebreak gives zero or negative penalties and \nolinebreak positive ones. A missing or
// unreadable level means the strongest, 10000 in size. Levels out of range are pulled to the
// nearest end: 9 yields -10000 and -3 yields 0. For \penalty one plus and one minus are accepted,
// but a doubled minus, a trailing sign or a number too large is an error. The malformed number is
// consumed with it, so only x follows.
TEST(Breaks, LinebreakLevelsAndPenalties) {
  expectDumps({
      {u"\\linebreak\\linebreak[2]\\nolinebreak[1]\\linebreak[9]\\linebreak[-3]\\nolinebreak[x]",
       "(row (break penalty=-10000 cmd=\"\\\\linebreak\") (break penalty=-151 cmd=\"\\\\linebreak\") "
       "(break penalty=51 cmd=\"\\\\nolinebreak\") (break penalty=-10000 cmd=\"\\\\linebreak\") "
       "(break penalty=0 cmd=\"\\\\linebreak\") (break penalty=10000 cmd=\"\\\\nolinebreak\"))",
       {}},
      {u"\\penalty 10000 \\penalty-50 \\penalty+-5",
       "(row (break penalty=10000 cmd=\"\\\\penalty\") (break penalty=-50 cmd=\"\\\\penalty\") "
       "(break penalty=-5 cmd=\"\\\\penalty\"))",
       {}},
      {u"\\penalty--5 x", "(row (error code=\"invalidPenalty\" raw=\"\\\\penalty\") (sym text=\"x\" atom=\"ord\"))",
       {"invalidPenalty"}},
      {u"\\penalty5- x", "(row (error code=\"invalidPenalty\" raw=\"\\\\penalty\") (sym text=\"x\" atom=\"ord\"))",
       {"invalidPenalty"}},
      {u"\\penalty x", "(row (error code=\"invalidPenalty\" raw=\"\\\\penalty\") (sym text=\"x\" atom=\"ord\"))",
       {"invalidPenalty"}},
      {u"\\penalty99999999999999999999 x",
       "(row (error code=\"invalidPenalty\" raw=\"\\\\penalty\") (sym text=\"x\" atom=\"ord\"))", {"invalidPenalty"}},
  });
  EXPECT_EQ(diagnosticsOf(u"\\penalty x"), Strings{"error invalidPenalty at [0, 8): \\penalty needs a number"});
  ParseResult r = parseLatex(u"a\\penalty 5");
  // The span covers the 8 units of \penalty from offset 1; the space and the number are not part
  // of it.
  EXPECT_EQ(r.root().items.at(1)->span, SourceSpan(1, 9));
}

// \bm drops the braces around a single symbol but keeps them around several, while \mathbf wraps
// even a bare letter in a braced row. Aliases appear under the name of the font they select, so
// \bold prints mathbf. An unknown colour is reported and its argument kept without a colour node.
// The move commands put a space before the content and the opposite one after it, so the total
// width does not change.
TEST(Styles, FontsColoursChoicesAndMoves) {
  expectDumps({
      {u"\\bm{x}\\bm{xy}\\mathbf x\\symbf{x}\\Bbb R",
       "(row (font font=\"boldsymbol\" (sym text=\"x\" atom=\"ord\")) (font font=\"boldsymbol\" (row braced "
       "(sym text=\"x\" atom=\"ord\") (sym text=\"y\" atom=\"ord\"))) (font font=\"mathbf\" (row braced "
       "(sym text=\"x\" atom=\"ord\"))) (font font=\"symbf\" (row braced (sym text=\"x\" atom=\"ord\"))) "
       "(font font=\"mathbb\" (row braced (sym text=\"R\" atom=\"ord\"))))",
       {}},
      {u"\\bold a\\frak b", "(row (font font=\"mathbf\" (row braced (sym text=\"a\" atom=\"ord\"))) (font "
                            "font=\"mathfrak\" (row braced (sym text=\"b\" atom=\"ord\"))))", {}},
      {u"\\textcolor{red}{x}", "(row (color color=#ff0000 (row braced (sym text=\"x\" atom=\"ord\"))))", {}},
      {u"\\textcolor{nosuchcolour}{x}", "(row (row braced (sym text=\"x\" atom=\"ord\")))", {"invalidColor"}},
      {u"\\mathchoice{a}bcd", "(row (mathchoice d:(row braced (sym text=\"a\" atom=\"ord\")) t:(sym text=\"b\" "
                              "atom=\"ord\") s:(sym text=\"c\" atom=\"ord\") ss:(sym text=\"d\" atom=\"ord\")))", {}},
      {u"\\moveright 3pt {x}", "(row (row (space width=3pt cmd=\"\\\\hspace\") (row braced (sym text=\"x\" "
                               "atom=\"ord\")) (space width=-3pt cmd=\"\\\\hspace\")))", {}},
      {u"\\moveleft 1em x", "(row (row (space width=-1em cmd=\"\\\\hspace\") (sym text=\"x\" atom=\"ord\") "
                            "(space width=1em cmd=\"\\\\hspace\")))", {}},
  });
  ParseResult r = parseLatex(u"\\mathchoice{a}bcd");
  // \mathchoice is 11 units, {a} ends at 14, and the three bare letters bring the end to 17.
  EXPECT_EQ(only(r).span, SourceSpan(0, 17));
}

TEST(VerticalBoxes, LinesBecomeRows) {
  expectDumps({
      {u"\\vbox{a\\\\b}", "(row (array env=\"\\\\vbox\" kind=\"array\" cols=\"@{(row)}l@{(row)}\" pos=\"b\" "
                          "(tr (row (textgroup (row (text text=\"a\"))))) (tr (row (textgroup (row (text text=\"b\")))))))",
       {}},
      {u"\\vtop to 2cm{a}", "(row (array env=\"\\\\vtop\" kind=\"array\" cols=\"@{(row)}l@{(row)}\" pos=\"t\" "
                            "(tr (row (textgroup (row (text text=\"a\")))))))", {}},
      {u"\\vbox spread 1pt{a\\\\ \\\\b}", "(row (array env=\"\\\\vbox\" kind=\"array\" cols=\"@{(row)}l@{(row)}\" "
                                          "pos=\"b\" (tr (row (textgroup (row (text text=\"a\"))))) (tr (row "
                                          "(textgroup (row (text text=\"b\")))))))", {}},
      {u"\\vbox x", "(row (error code=\"missingArgument\" raw=\"\\\\vbox\") (sym text=\"x\" atom=\"ord\"))",
       {"missingArgument"}},
  });
  EXPECT_EQ(diagnosticsOf(u"\\vtop x"), Strings{"error missingArgument at [0, 5): \\vtop needs {…}"});
  // Boxes stand on lines of their own.
  ParseResult boxes = parseLatex(u"\\vbox{\\hbox{a}\\hbox{b}}");
  const auto* hboxes = only(boxes).as<ArrayNode>();
  ASSERT_NE(hboxes, nullptr) << dumpOf(boxes);
  ASSERT_EQ(hboxes->rows.size(), 2u) << dumpOf(boxes);
  for (const ArrayRow& row : hboxes->rows) {
    const auto* cell = row.cells.at(0)->as<RowNode>();
    ASSERT_NE(cell, nullptr);
    ASSERT_EQ(cell->items.size(), 1u);
    const auto* g = cell->items[0]->as<TextGroupNode>();
    ASSERT_NE(g, nullptr) << dumpOf(boxes);
    // The command name shows that the cell holds the \hbox itself, since the groups made for plain
    // text lines carry no command in the dump.
    EXPECT_EQ(g->cmd, u"\\hbox");
  }
  ParseResult nested = parseLatex(u"\\vbox{a\\vbox{b}c}");
  const auto* box = only(nested).as<ArrayNode>();
  ASSERT_NE(box, nullptr) << dumpOf(nested);
  // The inner box splits the text around it, giving one row for a, one for the box and one for c.
  EXPECT_EQ(box->rows.size(), 3u) << dumpOf(nested);
  EXPECT_EQ(box->span, SourceSpan(0, 17));
  // The end of the input may come before the brace, inside the body, after to with no size yet, or
  // after a line break. Each is unfinished input, unlike \vbox x above, where another character
  // already stands in place of the brace.
  for (const char16_t* cut : {u"\\vbox", u"\\vbox{a", u"\\vbox to", u"\\vtop{a\\\\"}) {
    ParseResult r = parseLatex(cut);
    EXPECT_TRUE(r.incomplete()) << toUtf8(cut);
    EXPECT_TRUE(r.diagnostics().empty()) << toUtf8(cut) << ": " << diagnosticsOf(r).front();
  }
}

// The warning marks only the two units of the opening fence, while the content is still read and
// wrapped in a display style.
TEST(DisplayIslands, WarnAndReadAsDisplayStyle) {
  expectDumps({
      {u"\\[x\\]", "(row (style style=\"display\" (row (sym text=\"x\" atom=\"ord\"))))", {"displayMathInMath"}},
      {u"\\text{a\\[x\\]}", "(row (textgroup cmd=\"\\\\text\" (row braced (text text=\"a\") (row (style "
                            "style=\"display\" (row (sym text=\"x\" atom=\"ord\")))))))", {"displayMathInMath"}},
  });
  EXPECT_EQ(diagnosticsOf(u"\\[x\\]"),
            Strings{"warning displayMathInMath at [0, 2): \\[…\\] inside a formula: read as display-style math"});
  ParseResult r = parseLatex(u"a\\[x");
  EXPECT_TRUE(r.incomplete());
  // An island that is never closed ends where the input ends: \[ starts at 1 and x ends at 4.
  EXPECT_EQ(r.root().items.at(1)->span, SourceSpan(1, 4));
}

// Imitates typing each source one character at a time. The full sources are not parsed here,
// because n stops one short of the length; \[x\] is tried at lengths 1 to 4.
TEST(Prefixes, CutOffCommandsRaiseNoError) {
  const char16_t* const full[] = {
      u"\\genfrac(]{0.5pt}{1}{a}{b}", u"\\cfrac[l]{1}{2}", u"\\root 3\\of{x}",     u"\\sqrt[3]{x}",
      u"\\operatorname*{ab}",         u"\\smashoperator[r]{\\sum}", u"\\not\\in",  u"\\begingroup x\\endgroup",
      u"\\linebreak[2]",              u"\\penalty-50",         u"\\textcolor[rgb]{1,0,0}{x}",
      u"\\mathchoice{a}{b}{c}{d}",    u"\\moveright 3pt{x}",   u"\\vtop to 2cm{a\\\\b}", u"\\[x\\]",
      u"\\mathbf{x}",                 u"\\leftroot{2}",        u"\\mathrel{x}",
  };
  for (const char16_t* src : full) {
    std::u16string s = src;
    for (size_t n = 1; n < s.size(); ++n) {
      ParseResult r = parseLatex(s.substr(0, n));
      // Only errors are forbidden. A prefix may still warn, as \[ does as soon as it is read.
      for (const Diagnostic& d : r.diagnostics())
        EXPECT_NE(d.severity, Severity::error) << toUtf8(s.substr(0, n)) << ": " << toUtf8(d.toString());
    }
  }
}

TEST(CommandTable, SuggestionCandidatesStartWithTheRowsInOrder) {
  const std::vector<std::u16string>& names = LatexParser::allCommandNames();
  const auto& rows = commands().entries();
  // There must be more names than rows, which also keeps names[i] in range in the loop below.
  ASSERT_GT(names.size(), rows.size());
  for (size_t i = 0; i < rows.size(); ++i) ASSERT_EQ(names[i], rows[i].first) << i;
  // Gives the position of the first match. A name that is absent yields names.size(), which is
  // larger than any real position.
  auto first = [&](const char16_t* n) {
    return static_cast<long>(std::find(names.begin(), names.end(), n) - names.begin());
  };
  // Builtin macros come after the extensible arrows and before the switches.
  EXPECT_LT(first(u"\\xleftequilibrium"), first(u"\\newcommand"));
  EXPECT_LT(first(u"\\newcommand"), first(u"\\rm"));
  EXPECT_LT(first(u"\\ifnum"), first(u"\\displaystyle"));
  EXPECT_LT(first(u"\\over"), first(u"\\muexpr"));
}

// Every row in text mode: math-only rows warn, the others do not, and all of them still parse.
TEST(CommandTable, TextModeAcceptanceOfEveryRow) {
  int mathOnly = 0;
  for (const auto& [name, spec] : commands().entries()) {
    // The command is followed directly by the closing brace, so many rows lack their arguments and
    // may raise other diagnostics. Only the mode warning is counted, and it must appear exactly
    // once for a math-only row.
    ParseResult r = parseLatex(u"\\text{" + name + u"}");
    Strings codes = codesOf(r);
    const long warned = std::count(codes.begin(), codes.end(), "mathCommandInText");
    EXPECT_EQ(warned, spec.textOk ? 0 : 1) << toUtf8(name);
    mathOnly += !spec.textOk;
  }
  // Pinned like the table size: a new math-only row, or a change to a row's text flag, has to be
  // matched here. With 263 rows, 120 accept text mode.
  EXPECT_EQ(mathOnly, 143);
}

// A wrong letter inside the bracket is not judged until the bracket closes, as more may still be
// typed.
TEST(Fractions, CfracAlignmentCutOffIsQuiet) {
  for (const char16_t* src : {u"\\cfrac[x", u"\\cfrac[ xy", u"\\cfrac["}) {
    ParseResult r = parseLatex(src);
    EXPECT_TRUE(r.incomplete()) << toUtf8(src);
    EXPECT_TRUE(r.diagnostics().empty()) << toUtf8(src) << ": " << diagnosticsOf(r).front();
  }
  // Once the bracket is closed the alignment is known to be wrong.
  EXPECT_EQ(diagnosticsOf(u"\\cfrac[x]"), Strings{"error invalidAlign at [0, 6): \\cfrac alignment must be l, c or r"});
}

// The incomplete flag of the result and the incomplete mark on a leftright node are separate. For
// \left( x \right the result is incomplete, but the node is not marked, because \right has already
// closed the pair. A delimiter that is missing or could not be read is dumped as a dot.
TEST(Delimiters, ReadThroughTheParser) {
  struct Case {
    const char16_t* src;
    const char* dump;
    Strings codes;
    bool incomplete;
  };
  const Case cases[] = {
      // A macro that stands for a delimiter is expanded first.
      {u"\\def\\lp{(}\\left\\lp x\\right)", "(row (leftright left=\"(\" right=\")\" (row (sym text=\"x\" atom=\"ord\"))))",
       {}, false},
      // A delimiter name still being typed, after \left, \big or \middle.
      {u"\\left\\langl", "(row (leftright left=\".\" right=\".\" incomplete (row)))", {}, true},
      {u"x\\big\\lan", "(row (sym text=\"x\" atom=\"ord\") (delimsize delim=\".\" size=1 atom=\"ord\"))", {}, true},
      {u"\\left( x \\middle\\vert", "(row (leftright left=\"(\" right=\".\" incomplete (row (sym text=\"x\" atom=\"ord\") "
                                   "(middle delim=\"∣\"))))", {}, true},
      // \right typed but its delimiter not yet: the pair is closed.
      {u"\\left( x \\right", "(row (leftright left=\"(\" right=\".\" (row (sym text=\"x\" atom=\"ord\"))))", {}, true},
      {u"\\left( x \\rig", "(row (leftright left=\"(\" right=\".\" incomplete (row (sym text=\"x\" atom=\"ord\") "
                          "(incomplete partial=\"\\\\rig\"))))", {}, true},
      // Not a delimiter: left in the input, where it is read as the first atom of the body.
      {u"\\left x\\right)", "(row (leftright left=\".\" right=\")\" (row (sym text=\"x\" atom=\"ord\"))))",
       {"invalidDelimiter"}, false},
      {u"\\left\\[ x\\right\\]", "(row (leftright left=\"[\" right=\"]\" (row (sym text=\"x\" atom=\"ord\"))))",
       {"escapedBracket", "escapedBracket"}, false},
      {u"\\Biggr\\rangle\\bigm\\vert", "(row (delimsize delim=\"⟩\" size=4 atom=\"close\") (delimsize delim=\"∣\" size=1 "
                                      "atom=\"rel\"))", {}, false},
  };
  for (const Case& c : cases) {
    ParseResult r = parseLatex(c.src);
    EXPECT_EQ(dumpOf(r), c.dump) << toUtf8(c.src);
    EXPECT_EQ(codesOf(r), c.codes) << toUtf8(c.src);
    EXPECT_EQ(r.incomplete(), c.incomplete) << toUtf8(c.src);
  }
  // The pair ends with its right delimiter, not with \right.
  ParseResult r = parseLatex(u"\\left(x\\right\\rangle y");
  // \left( is 6 units, x ends at 7, \right at 13 and \rangle at 20. The space and y are outside.
  EXPECT_EQ(r.root().items.at(0)->span, SourceSpan(0, 20));
}

// The limit must be reported once for the whole parse, not once for each of the levels beyond it.
TEST(Limits, DeeplyNestedRadicalsStopAtTheNestingLimit) {
  std::u16string s;
  for (int i = 0; i < 200; ++i) s += u"\\sqrt{";
  ParseResult r = parseLatex(s);
  Strings codes = codesOf(r);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), "maxNesting"), 1) << ::testing::PrintToString(codes);
}

// These sources nest or repeat far past ordinary use, some through braces and others through
// commands that take the next command as their argument. Reaching the end of each parse is part of
// the test, since unlimited recursion would exhaust the stack.
TEST(Limits, RepeatedCommandsOfEveryGroupStayBounded) {
  auto times = [](const char16_t* piece, int n) {
    std::u16string s;
    for (int i = 0; i < n; ++i) s += piece;
    return s;
  };
  const std::u16string cases[] = {
      times(u"\\not", 1000) + u"=",
      times(u"\\root", 1000) + times(u"\\of", 1000) + u"x",
      times(u"\\left(", 1000) + u"x" + times(u"\\right)", 1000),
      times(u"\\bigl", 1000),
      times(u"\\begingroup", 1000),
      times(u"\\vbox{", 1000),
      times(u"\\[", 1000),
      times(u"\\substack{", 1000),
      times(u"\\sideset{", 1000),
      times(u"\\smashoperator{", 1000) + u"\\sum" + times(u"}", 1000),
      u"\\penalty" + times(u"9", 5000),
      u"\\genfrac{}{}{" + times(u"9", 5000) + u"pt}{}ab",
  };
  for (const std::u16string& src : cases) {
    ParseResult r = parseLatex(src);
    Strings codes = codesOf(r);
    EXPECT_LE(std::count(codes.begin(), codes.end(), "maxNesting"), 1) << toUtf8(src.substr(0, 20));
    // The number of diagnostics may not exceed the number of input units, so errors cannot
    // multiply as levels are unwound. The message shows only the first 20 units because the
    // sources run to thousands.
    EXPECT_LE(codes.size(), src.size()) << toUtf8(src.substr(0, 20));
  }
}

// The \big... operators are marked for enlarging; other operators, symbol or word, are not.
TEST(CommandDispatch, BigOperatorsAreMarkedForEnlarging) {
  // The word operator spelled big is included to show that the mark does not come from the
  // operator's text. The result is kept in a local in the loop because op points into its tree.
  const std::pair<const char16_t*, bool> cases[] = {
      {u"\\bigcup", true},  {u"\\bigoplus", true}, {u"\\bigwedge", true},        {u"\\sum", false},
      {u"\\int", false},    {u"\\lim", false},     {u"\\operatorname{big}", false}, {u"\\mathop{x}", false},
  };
  for (const auto& [src, enlarge] : cases) {
    const ParseResult r = parseLatex(src);
    const auto* op = only(r).as<OpNode>();
    ASSERT_NE(op, nullptr) << dumpOf(r);
    EXPECT_EQ(op->enlarge, enlarge) << dumpOf(r);
  }
}

// Primes written as apostrophes (after a base or in \sideset) or as \prime are marked; a prime
// character typed as it is, or reached through \char, is an ordinary symbol.
TEST(CommandDispatch, PrimesAreMarked) {
  // The number is how many marked symbols the tree holds: each apostrophe gives a symbol of its
  // own, so f''_1 counts 2.
  const std::pair<const char16_t*, int> cases[] = {
      {u"f'", 1}, {u"f''_1", 2}, {u"f^\\prime", 1}, {u"f^{\\prime\\prime}", 2}, {u"\\sideset{}{'}\\sum", 1},
      {u"f\u2032", 0}, {u"f^\\char\"2032", 0}, {u"f^{x}", 0},
  };
  for (const auto& [src, count] : cases) {
    const ParseResult r = parseLatex(src);
    std::vector<const MathNode*> nodes;
    // Primes end up in superscripts or side scripts, so the whole tree is gathered instead of
    // looking at the root items alone.
    collect(r.root(), nodes);
    int primes = 0;
    for (const MathNode* n : nodes)
      if (const auto* sym = n->as<SymbolNode>(); sym && sym->prime) ++primes;
    EXPECT_EQ(primes, count) << dumpOf(r);
  }
}

}  // namespace
}  // namespace kolvane
