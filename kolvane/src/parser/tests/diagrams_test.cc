/*
 * Checks how tikzcd diagrams and bussproofs trees are parsed, from finished input down to input
 * cut off in the middle of a command. Source text goes through run(), directly or by way of cd()
 * and tree(), which builds one environment with a fresh parser and returns the node, the parser
 * and the row that follows as an Env. The tests then compare grid cells, arrows, proof steps,
 * source spans and diagnostics with expected values. Expected rows and columns count from zero,
 * although the source text counts from one in forms such as from=1-1. Tables of cases cover the
 * option and command vocabularies, and prefix loops replay the typing of a source one character at
 * a time.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "detail/diagrams.h"
#include "parser_test_util.h"

namespace kolvane {
namespace {

using namespace kolvane::testing;
using Strings = std::vector<std::string>;
using diagrams::keyValue;
using diagrams::splitKeys;
using diagrams::tokensText;

// One environment read the way \begin hands it over: the \begin{name} is taken, then the builder
// runs one nesting level deeper. Whatever follows the environment is parsed as one more row.
struct Env {
  // Kept on the heap and handed back with the result, because the tests read diagnostics,
  // isIncomplete, mode and macros after run() has returned.
  std::unique_ptr<LatexParser> parser;
  NodePtr node;
  RowPtr rest;

  // Dereferences the cast without a check, so the node must really be a diagram. Tests that expect
  // an ErrorNode look at node directly instead.
  const DiagramNode& diagram() const { return *node->as<DiagramNode>(); }
  const ProofTreeNode& tree() const { return *node->as<ProofTreeNode>(); }
  Strings codes() const {
    Strings out;
    for (const auto& d : parser->diagnostics) out.push_back(toUtf8(d.code));
    return out;
  }
  Strings messages() const {
    Strings out;
    for (const auto& d : parser->diagnostics) out.push_back(toUtf8(d.message));
    return out;
  }
  // Keeps only diagnostics of error severity, each as "code: message". An empty codes() is
  // therefore the stronger claim, since it rules out warnings as well.
  Strings errors() const {
    Strings out;
    for (const auto& d : parser->diagnostics)
      if (d.severity == Severity::error) out.push_back(toUtf8(d.code) + ": " + toUtf8(d.message));
    return out;
  }
};

// The order follows the input: pop takes \begin, rawStringArg takes the name, the builder consumes
// the body up to its end, and parseRow reads what remains. Any name except prooftree, including
// one cut short while typing, goes to tikzcdNode, so callers that feed short prefixes must not
// assume which node type comes back.
Env run(const std::u16string& src, ParseOptions options = {}) {
  Env e;
  e.parser = std::make_unique<LatexParser>(src, options);
  LatexParser& p = *e.parser;
  // This group stays open until the remaining row is parsed, so it encloses both the environment
  // and whatever follows it.
  p.macros.beginGroup();
  Token begin = p.pop();
  std::u16string name = p.rawStringArg();
  e.node = p.nestedOrNull(begin, [&] { return name == u"prooftree" ? proofTreeNode(p, begin) : tikzcdNode(p, begin); });
  e.rest = p.parseRow(Stops{}).row;
  p.macros.endGroup();
  return e;
}

// Nothing is inserted between the parts, so without options the body starts at offset 14, the
// length of \begin{tikzcd}. Span expectations depend on that.
Env cd(const std::u16string& body, const std::u16string& options = u"") {
  return run(u"\\begin{tikzcd}" + options + body + u"\\end{tikzcd}");
}

// Accepts null so that a failure message can be built even when no node came back.
std::string dumped(const MathNode* n) { return n ? toUtf8(n->toString()) : "(none)"; }

// ---------------------------------------------------------------- tikz-cd grid

TEST(Tikzcd, OneArrowWithSwappedLabel) {
  const std::u16string src = u"\\begin{tikzcd} A \\arrow[r, \"f\"'] & B \\end{tikzcd}";
  Env e = run(src);
  ASSERT_TRUE(e.node->as<DiagramNode>()) << dumped(e.node.get());
  const DiagramNode& d = e.diagram();
  EXPECT_TRUE(e.codes().empty());
  EXPECT_FALSE(d.incomplete);
  EXPECT_FALSE(e.parser->isIncomplete);
  EXPECT_EQ(d.span, SourceSpan(0, static_cast<int>(src.size())));
  ASSERT_EQ(d.rows.size(), 1u);
  ASSERT_EQ(d.rows[0].size(), 2u);
  // The arrow command leaves nothing in its cell.
  const auto* a = d.rows[0][0]->as<RowNode>();
  ASSERT_TRUE(a);
  ASSERT_EQ(a->items.size(), 1u);
  EXPECT_EQ(a->items[0]->as<SymbolNode>()->text, u"A");
  ASSERT_EQ(d.arrows.size(), 1u);
  const DiagramArrow& arrow = d.arrows[0];
  // Order is fromRow, fromCol, toRow, toCol. The arrow is written in cell (0, 0), and r adds one
  // column, giving (0, 1).
  EXPECT_EQ(std::vector<int>({arrow.fromRow, arrow.fromCol, arrow.toRow, arrow.toCol}), std::vector<int>({0, 0, 0, 1}));
  EXPECT_EQ(arrow.head, DiagramTip::arrow);
  EXPECT_EQ(arrow.tail, DiagramTip::none);
  EXPECT_EQ(arrow.line, DiagramLine::solid);
  EXPECT_TRUE(arrow.drawn);
  EXPECT_TRUE(arrow.options.empty());
  // From \arrow through its closing bracket.
  EXPECT_EQ(arrow.span, SourceSpan(17, 32));
  ASSERT_EQ(arrow.labels.size(), 1u);
  const DiagramLabel& l = arrow.labels[0];
  // The apostrophe after the closing quote is an option of the label: it sets swap and is also
  // kept as text in the label's options, while the arrow's own list stays empty.
  EXPECT_TRUE(l.swap);
  EXPECT_EQ(l.pos, 0.5);
  EXPECT_EQ(l.placement, DiagramLabelPlacement::automatic);
  EXPECT_EQ(l.options, std::vector<std::u16string>{u"'"});
  const auto* body = l.body->as<RowNode>();
  ASSERT_TRUE(body);
  // The quotes delimit the label without turning its body into a braced group, though the body's
  // span does include them.
  EXPECT_FALSE(body->braced);
  ASSERT_EQ(body->items.size(), 1u);
  EXPECT_EQ(body->items[0]->as<SymbolNode>()->text, u"f");
  EXPECT_EQ(body->span, SourceSpan(27, 30));  // opening through closing quote
}

// The last row is dropped when it is empty, holds no arrow and is not the only row. Dropping a row
// that an arrow starts from would leave that arrow with a start outside the grid.
TEST(Tikzcd, TrailingRowBreak) {
  struct Case {
    const char16_t* body;
    size_t rows;
  };
  const Case cases[] = {
      {u"A & B \\\\ C \\\\", 2},           // the empty last row goes
      {u"A & B \\\\ C \\\\[2pt]", 2},      // also with a gap
      {u"A \\\\ \\arrow[u] \\\\", 2},      // the arrow is in the middle row; the last one goes
      {u"A \\\\ \\arrow[u]", 2},           // an arrow in the last cell keeps the row
      {u"", 1},                            // one empty row stays
      {u"\\\\", 1},                        // two rows, the last empty: dropped
      {u"A \\cr B \\tabularnewline C", 3},
  };
  for (const Case& c : cases) {
    Env e = cd(c.body);
    EXPECT_EQ(e.diagram().rows.size(), c.rows) << toUtf8(c.body);
    EXPECT_TRUE(e.codes().empty()) << toUtf8(c.body);
  }
  Env kept = cd(u"A \\\\ \\arrow[u]");
  // The second row survives with a single cell whose only content was the arrow command. From row
  // 1, u leads to row 0.
  ASSERT_EQ(kept.diagram().rows.size(), 2u);
  ASSERT_EQ(kept.diagram().rows[1].size(), 1u);
  EXPECT_EQ(kept.diagram().arrows[0].toRow, 0);
}

TEST(Tikzcd, EnvironmentOptions) {
  struct Case {
    const char16_t* options;
    std::optional<Dimension> rowSep, columnSep;
    bool rowBetween, columnBetween;
  };
  // A size word means different lengths for rows and columns: small is 0.9em between rows but
  // 1.2em between columns. In a braced list only the first item is read as the size, so {between
  // origins,1cm} sets the flag and no length. A later, narrower key overrides sep for its own
  // axis, and a value that cannot be read leaves the length unset without a diagnostic.
  const Case cases[] = {
      {u"[row sep=huge]", Dimension{3.6, LengthUnit::em}, std::nullopt, false, false},
      {u"[column sep=2cm]", std::nullopt, Dimension{2, LengthUnit::cm}, false, false},
      {u"[sep=small]", Dimension{0.9, LengthUnit::em}, Dimension{1.2, LengthUnit::em}, false, false},
      {u"[row sep={1cm,between origins}]", Dimension{1, LengthUnit::cm}, std::nullopt, true, false},
      {u"[row sep={between origins,1cm}]", std::nullopt, std::nullopt, true, false},
      {u"[sep=tiny, column sep=large]", Dimension{0.45, LengthUnit::em}, Dimension{3.6, LengthUnit::em}, false, false},
      {u"[column sep = {scriptsize, between origins}]", std::nullopt, Dimension{1.8, LengthUnit::em}, false, true},
      {u"[row sep=abc]", std::nullopt, std::nullopt, false, false},
      {u"[row sep]", std::nullopt, std::nullopt, false, false},
  };
  for (const Case& c : cases) {
    Env e = cd(u"A", c.options);
    const DiagramNode& d = e.diagram();
    EXPECT_EQ(d.rowSep, c.rowSep) << toUtf8(c.options);
    EXPECT_EQ(d.columnSep, c.columnSep) << toUtf8(c.options);
    EXPECT_EQ(d.rowSepBetweenOrigins, c.rowBetween) << toUtf8(c.options);
    EXPECT_EQ(d.columnSepBetweenOrigins, c.columnBetween) << toUtf8(c.options);
    EXPECT_TRUE(e.codes().empty());
  }
  // Every item stays in the options, known or not.
  Env e = cd(u"A", u"[row sep=huge, foo, bar=baz]");
  EXPECT_EQ(e.diagram().options, (std::vector<std::u16string>{u"row sep=huge", u"foo", u"bar=baz"}));
}

TEST(Tikzcd, AmpersandReplacementAndDiagramWideOptions) {
  // With the replacement set, \& separates cells, so the body has three of them. The arrow stands
  // in column 1, and l takes it to column 0.
  Env e = cd(u"A \\& B \\arrow[l] \\& C", u"[ampersand replacement=\\&]");
  ASSERT_EQ(e.diagram().rows.size(), 1u);
  EXPECT_EQ(e.diagram().rows[0].size(), 3u);
  EXPECT_EQ(e.diagram().arrows[0].fromCol, 1);
  EXPECT_EQ(e.diagram().arrows[0].toCol, 0);
  EXPECT_TRUE(e.codes().empty());

  // A replacement that is no control sequence is ignored, and "&" keeps separating cells.
  Env plain = cd(u"A & B x C", u"[ampersand replacement=x]");
  ASSERT_EQ(plain.diagram().rows.size(), 1u);
  EXPECT_EQ(plain.diagram().rows[0].size(), 2u);
  EXPECT_EQ(plain.diagram().options, std::vector<std::u16string>{u"ampersand replacement=x"});

  // Diagram-wide label options reach every label; the arrow's own options come after the
  // diagram-wide ones.
  Env labels = cd(u"A \\arrow[r, \"f\", \"g\" above] & B", u"[labels={description, near end}]");
  const auto& la = labels.diagram().arrows[0].labels;
  ASSERT_EQ(la.size(), 2u);
  // Both labels start from the diagram-wide description and near end, which puts them at 0.75. The
  // second label's own above then replaces the placement and leaves the position alone.
  EXPECT_EQ(std::tie(la[0].placement, la[0].pos), std::make_tuple(DiagramLabelPlacement::description, 0.75));
  EXPECT_EQ(std::tie(la[1].placement, la[1].pos), std::make_tuple(DiagramLabelPlacement::above, 0.75));
  EXPECT_TRUE(la[0].options.empty());  // only the label's own options are kept

  // Swap toggles rather than sets: the diagram-wide swap turns it on for both labels, and the
  // apostrophe on "g" turns it off again. For line styles the last one wins, so solid beats the
  // diagram-wide dashed.
  Env w = cd(u"A \\arrow[r] \\arrow[r, solid] \\arrow[r, \"f\", \"g\"'] & B", u"[arrows={dashed}, labels={swap}]");
  const auto& arrows = w.diagram().arrows;
  ASSERT_EQ(arrows.size(), 3u);
  EXPECT_EQ(arrows[0].line, DiagramLine::dashed);
  EXPECT_EQ(arrows[1].line, DiagramLine::solid);
  ASSERT_EQ(arrows[2].labels.size(), 2u);
  EXPECT_TRUE(arrows[2].labels[0].swap);
  EXPECT_FALSE(arrows[2].labels[1].swap);  // swapped twice
  EXPECT_TRUE(arrows[2].options.empty());  // diagram-wide options are not copied in
}

TEST(Tikzcd, EndOfEnvironment) {
  // Only the closing brace of \end{tikzcd} is absent. That counts as unfinished typing: no
  // diagnostic, both incomplete flags set, and the span reaching the end of the input.
  Env cut = run(u"\\begin{tikzcd} A & B \\end{tikzcd");
  EXPECT_TRUE(cut.codes().empty());
  EXPECT_TRUE(cut.diagram().incomplete);
  EXPECT_TRUE(cut.parser->isIncomplete);
  EXPECT_EQ(cut.diagram().span.end, cut.parser->length());

  Env wrong = run(u"\\begin{tikzcd} A \\end{array} x");
  EXPECT_EQ(wrong.errors(), Strings{"mismatchedEnvironment: \\begin{tikzcd} ended by \\end{array}"});
  EXPECT_FALSE(wrong.diagram().incomplete);
  // The wrong \end still closes the diagram and belongs to its span: 17 characters come before it
  // and \end{array} takes 11, which gives 28.
  EXPECT_EQ(wrong.diagram().span, SourceSpan(0, 28));
  ASSERT_EQ(wrong.rest->items.size(), 1u);  // x is outside

  // While typing, every prefix is quiet.
  const std::u16string full =
      u"\\begin{tikzcd}[row sep=small] A \\arrow[r, \"f\"', bend left=20] \\arrow[d]{g} & B \\rar{h}"
      u" \\\\ C \\arrow[ur, phantom, \"\\times\" description] & D \\end{tikzcd}";
  // Starts at 1 because run() pops a \begin token before anything else.
  for (size_t n = 1; n <= full.size(); ++n) {
    Env e = run(full.substr(0, n));
    // Indexing errors() in the message is fine when the list is empty, since gtest evaluates the
    // streamed part only after the expectation has failed.
    EXPECT_TRUE(e.errors().empty()) << toUtf8(full.substr(0, n)) << ": " << e.errors()[0];
    if (n < full.size()) {
      EXPECT_TRUE(e.parser->isIncomplete) << toUtf8(full.substr(0, n));
    }
  }
}

TEST(Tikzcd, ArrowCommandsAndShorthands) {
  // All eight commands stand in cell (0, 0), so each expected target equals the offset of its
  // direction. Targets may lie outside the one-cell grid, even at negative indices, without any
  // diagnostic.
  Env e = cd(u"A \\rar{f} \\arrow[swap]{d}{g} \\arrow{dr}{h} \\arrow[rr]{dl} \\arrow[r]{dashed} \\ar[u] \\dlar"
             u" \\arrow{dr}[near end]{k}[x]{m}");
  const auto& a = e.diagram().arrows;
  ASSERT_EQ(a.size(), 8u);
  auto to = [&](size_t i) { return std::pair{a[i].toRow, a[i].toCol}; };
  EXPECT_EQ(to(0), std::pair(0, 1));
  ASSERT_EQ(a[0].labels.size(), 1u);
  EXPECT_EQ(dumped(a[0].labels[0].body.get()), dumped(a[0].labels[0].body.get()));
  EXPECT_EQ(to(1), std::pair(1, 0));
  ASSERT_EQ(a[1].labels.size(), 1u);
  EXPECT_TRUE(a[1].labels[0].swap);
  EXPECT_EQ(to(2), std::pair(1, 1));
  EXPECT_EQ(to(3), std::pair(1, -1));  // the braced direction wins
  // A braced group that is no direction is read as options: {dashed} sets the line style and the r
  // in the brackets still gives the target. The direction itself is not recorded in options.
  EXPECT_EQ(to(4), std::pair(0, 1));
  EXPECT_EQ(a[4].line, DiagramLine::dashed);
  EXPECT_EQ(a[4].options, std::vector<std::u16string>{u"dashed"});
  EXPECT_EQ(to(5), std::pair(-1, 0));
  EXPECT_EQ(to(6), std::pair(1, -1));
  ASSERT_EQ(a[7].labels.size(), 2u);
  // Brackets between braced groups apply to the label that follows them, so near end moves k to
  // 0.75 while m stays at the default 0.5.
  EXPECT_EQ(a[7].labels[0].pos, 0.75);
  EXPECT_EQ(a[7].labels[0].options, std::vector<std::u16string>{u"near end"});
  EXPECT_EQ(a[7].labels[1].pos, 0.5);
  EXPECT_TRUE(e.codes().empty());

  // \arrow{dr}{f} and \arrow[dr, "f"] agree but for the spans of the label.
  Env braced = cd(u"A \\arrow{dr}{f}"), quoted = cd(u"A \\arrow[dr, \"f\"]");
  const DiagramArrow &x = braced.diagram().arrows[0], &y = quoted.diagram().arrows[0];
  EXPECT_EQ(std::tie(x.toRow, x.toCol), std::tie(y.toRow, y.toCol));
  ASSERT_EQ(x.labels.size(), 1u);
  ASSERT_EQ(y.labels.size(), 1u);
  EXPECT_EQ(x.labels[0].body->as<RowNode>()->items[0]->as<SymbolNode>()->text, u"f");
  EXPECT_EQ(y.labels[0].body->as<RowNode>()->items[0]->as<SymbolNode>()->text, u"f");
  // A braced label's span covers only the text between the braces, here the single character at
  // offset 27, unlike a quoted label's span.
  EXPECT_EQ(x.labels[0].body->span, SourceSpan(27, 28));
}

TEST(Tikzcd, ArrowsRecordTheirCell) {
  // The last two arrows are written in row 1, column 2. With from=1-1 the start becomes (0, 0),
  // and a bare r then counts from that start and ends at (0, 1).
  Env e = cd(u"A & B \\arrow[d] \\\\ C \\arrow[u] & & D \\arrow[from=1-1, r] \\arrow[from=1-1, to=ur]");
  const auto& a = e.diagram().arrows;
  ASSERT_EQ(a.size(), 4u);
  EXPECT_EQ(std::vector<int>({a[0].fromRow, a[0].fromCol, a[0].toRow, a[0].toCol}), std::vector<int>({0, 1, 1, 1}));
  EXPECT_EQ(std::vector<int>({a[1].fromRow, a[1].fromCol, a[1].toRow, a[1].toCol}), std::vector<int>({1, 0, 0, 0}));
  EXPECT_EQ(std::vector<int>({a[2].fromRow, a[2].fromCol, a[2].toRow, a[2].toCol}), std::vector<int>({0, 0, 0, 1}));
  // "ur" counts from the arrow's own cell, not from the one "from" named.
  EXPECT_EQ(std::vector<int>({a[3].fromRow, a[3].fromCol, a[3].toRow, a[3].toCol}), std::vector<int>({0, 0, 0, 3}));
  // The empty cell between the two ampersands counts, which is what puts D in column 2.
  EXPECT_EQ(e.diagram().rows[1].size(), 3u);
}

TEST(Tikzcd, ArrowMacroOutlivingTheDiagramRecordsNothing) {
  // \global lets the copied meaning of \arrow outlive the diagram's own group. Running \keep
  // afterwards must neither add to the finished diagram nor stop the rest of the row from being
  // parsed.
  Env e = run(u"\\begin{tikzcd} A \\global\\let\\keep\\arrow \\end{tikzcd} \\keep[r] x");
  EXPECT_TRUE(e.diagram().arrows.empty());
  ASSERT_TRUE(e.rest);
}

TEST(Tikzcd, NestedDiagramKeepsItsOwnArrows) {
  // Uses parseLatex, so the outer environment also passes through the parser's own \begin
  // handling. The row break and arrow of the inner grid must not disturb the outer one's position
  // or arrow list.
  ParseResult r = parseLatex(
      u"\\begin{tikzcd} A & \\begin{tikzcd} X \\arrow[r] & Y \\\\ Z \\end{tikzcd} \\arrow[l] \\end{tikzcd}");
  EXPECT_TRUE(r.diagnostics().empty());
  ASSERT_EQ(r.root().items.size(), 1u);
  const auto* outer = r.root().items[0]->as<DiagramNode>();
  ASSERT_TRUE(outer);
  ASSERT_EQ(outer->arrows.size(), 1u);
  // Written after the inner grid, the outer arrow still starts in row 0, column 1.
  EXPECT_EQ(std::tie(outer->arrows[0].fromRow, outer->arrows[0].fromCol), std::make_tuple(0, 1));
  const auto* cell = outer->rows[0][1]->as<RowNode>();
  ASSERT_TRUE(cell && cell->items.size() == 1);
  const auto* inner = cell->items[0]->as<DiagramNode>();
  ASSERT_TRUE(inner);
  ASSERT_EQ(inner->arrows.size(), 1u);
  EXPECT_EQ(inner->rows.size(), 2u);
}

TEST(Tikzcd, EveryCellCountsAsANode) {
  ParseOptions o;
  o.maxNodes = 6;
  // Eight separators make nine cells with nothing in them, so the limit of 6 can be reached only
  // if the cells themselves are counted.
  Env e = run(u"\\begin{tikzcd} & & & & & & & & \\end{tikzcd}", o);
  ASSERT_TRUE(e.node->as<ErrorNode>());
  EXPECT_EQ(e.node->as<ErrorNode>()->code, u"maxNodes");
  // Giving up halfway must restore the state the diagram changed: the mode is math again and
  // \arrow is undefined outside it.
  EXPECT_EQ(e.parser->mode, Mode::math);
  EXPECT_FALSE(e.parser->macros.lookup(u"\\arrow"));  // the diagram's group was closed
}

// ---------------------------------------------------------------- arrow options

struct ArrowCase {
  const char16_t* options;
  std::function<void(const DiagramArrow&)> check;
};

// A bare shift is 0.56ex and a plain number multiplies it, so shift right=2 gives -1.12ex, right
// being negative. A number with a unit is taken as it is. Unreadable values leave shift unset and
// bend at 0.
TEST(DiagramArrow, OptionVocabulary) {
  using T = DiagramTip;
  // Label positions are held between 0 and 1: pos=1.7 gives 1 and pos=-2 gives 0. Text that is no
  // number keeps the default 0.5, whereas NaN ends up as 1.
  const ArrowCase cases[] = {
      {u"r, \"f\"", [](const DiagramArrow& a) {
         EXPECT_EQ(std::tie(a.toRow, a.toCol), std::make_tuple(1, 2));
         ASSERT_EQ(a.labels.size(), 1u);
         EXPECT_EQ(a.labels[0].placement, DiagramLabelPlacement::automatic);
       }},
      {u"dr, \"g\"', near end", [](const DiagramArrow& a) {
         EXPECT_EQ(std::tie(a.toRow, a.toCol), std::make_tuple(2, 2));
         ASSERT_EQ(a.labels.size(), 1u);
         EXPECT_TRUE(a.labels[0].swap);
         // An option given to the arrow after a label still reaches that label, and it is recorded
         // in the arrow's list rather than the label's.
         EXPECT_EQ(a.labels[0].pos, 0.75);
         EXPECT_EQ(a.options, std::vector<std::u16string>{u"near end"});
       }},
      {u"rr, \"h\" description, bend right", [](const DiagramArrow& a) {
         // A bend without a number is 30, and right makes it negative.
         EXPECT_EQ(a.bend, -30);
         EXPECT_EQ(a.labels[0].placement, DiagramLabelPlacement::description);
       }},
      {u"\"g\"{above, very near start}", [](const DiagramArrow& a) {
         EXPECT_EQ(a.labels[0].placement, DiagramLabelPlacement::above);
         EXPECT_EQ(a.labels[0].pos, 0.125);
       }},
      {u"bend left=45", [](const DiagramArrow& a) { EXPECT_EQ(a.bend, 45); }},
      {u"bend left=abc", [](const DiagramArrow& a) { EXPECT_EQ(a.bend, 0); }},
      {u"shift left", [](const DiagramArrow& a) { EXPECT_EQ(a.shift, (Dimension{0.56, LengthUnit::ex})); }},
      {u"shift right=2", [](const DiagramArrow& a) { EXPECT_EQ(a.shift, (Dimension{-1.12, LengthUnit::ex})); }},
      {u"shift left=2pt", [](const DiagramArrow& a) { EXPECT_EQ(a.shift, (Dimension{2, LengthUnit::pt})); }},
      {u"shift left=xy", [](const DiagramArrow& a) { EXPECT_FALSE(a.shift); }},
      {u"phantom, \"x\"", [](const DiagramArrow& a) {
         // Phantom hides the arrow and also centres its labels. The next case, draw=none, hides
         // the arrow but leaves the placement automatic.
         EXPECT_FALSE(a.drawn);
         EXPECT_EQ(a.labels[0].placement, DiagramLabelPlacement::center);
       }},
      {u"draw=none, \"x\"", [](const DiagramArrow& a) {
         EXPECT_FALSE(a.drawn);
         EXPECT_EQ(a.labels[0].placement, DiagramLabelPlacement::automatic);
       }},
      {u"to=2-3", [](const DiagramArrow& a) { EXPECT_EQ(std::tie(a.toRow, a.toCol), std::make_tuple(1, 2)); }},
      {u"to=99999999999999999999999-1, r", [](const DiagramArrow& a) {
         // A cell number too large to represent makes the whole target ignored, so the following r
         // decides: from (1, 1) to (1, 2).
         EXPECT_EQ(std::tie(a.toRow, a.toCol), std::make_tuple(1, 2));
       }},
      {u"from=1-1, r", [](const DiagramArrow& a) {
         EXPECT_EQ(std::tie(a.fromRow, a.fromCol, a.toRow, a.toCol), std::make_tuple(0, 0, 0, 1));
       }},
      {u"to, from", [](const DiagramArrow& a) { EXPECT_EQ(std::tie(a.toRow, a.toCol), std::make_tuple(1, 1)); }},
      {u"red", [](const DiagramArrow& a) { EXPECT_EQ(a.color, LatexColor{0xFFFF0000}); }},
      {u"color=Red", [](const DiagramArrow& a) { EXPECT_EQ(a.color, LatexColor{0xFFFF0000}); }},
      {u"draw=blue", [](const DiagramArrow& a) { EXPECT_EQ(a.color, LatexColor{0xFF0000FF}); }},
      {u"OliveGreen", [](const DiagramArrow& a) { EXPECT_FALSE(a.color); }},
      {u"uu", [](const DiagramArrow& a) { EXPECT_EQ(a.toRow, -1); }},
      {u"\"a, b\"", [](const DiagramArrow& a) { EXPECT_EQ(a.labels.size(), 1u); }},
      {u"{\"a\"}", [](const DiagramArrow& a) {
         // Quotes inside braces do not open a label. The item is kept as an ordinary unknown
         // option with its braces intact.
         EXPECT_TRUE(a.labels.empty());
         EXPECT_EQ(a.options, std::vector<std::u16string>{u"{\"a\"}"});
       }},
      {u"\"x\", pos=1.7", [](const DiagramArrow& a) { EXPECT_EQ(a.labels[0].pos, 1); }},
      {u"\"x\", pos=-2", [](const DiagramArrow& a) { EXPECT_EQ(a.labels[0].pos, 0); }},
      {u"\"x\", pos=abc", [](const DiagramArrow& a) { EXPECT_EQ(a.labels[0].pos, 0.5); }},
      {u"\"x\", pos=NaN", [](const DiagramArrow& a) { EXPECT_EQ(a.labels[0].pos, 1); }},
      {u"\"x\" color=Blue, \"y\" teal", [](const DiagramArrow& a) {
         // A colour written after a label belongs to that label alone, which is why the arrow's
         // own colour stays unset.
         EXPECT_EQ(a.labels[0].color, LatexColor{0xFF0000FF});
         EXPECT_EQ(a.labels[1].color, LatexColor{0xFF008080});
         EXPECT_FALSE(a.color);
       }},
      {u"hook, rightarrow", [](const DiagramArrow& a) {
         // A whole-arrow name such as rightarrow sets both ends, so it wipes out an earlier hook.
         // In the reverse order the hook changes only the tail and both survive. The double line
         // is not reset this way: Rightarrow followed by rightarrow stays double.
         EXPECT_EQ(a.tail, T::none);
         EXPECT_EQ(a.head, T::arrow);
       }},
      {u"rightarrow, hook", [](const DiagramArrow& a) {
         EXPECT_EQ(a.tail, T::hook);
         EXPECT_EQ(a.head, T::arrow);
       }},
      {u"Rightarrow, rightarrow", [](const DiagramArrow& a) { EXPECT_TRUE(a.doubleLine); }},
      {u"|->", [](const DiagramArrow& a) { EXPECT_EQ(std::tie(a.head, a.tail), std::make_tuple(T::arrow, T::bar)); }},
      {u"<-|", [](const DiagramArrow& a) { EXPECT_EQ(std::tie(a.head, a.tail), std::make_tuple(T::bar, T::arrow)); }},
      {u"Mapsto", [](const DiagramArrow& a) {
         EXPECT_EQ(std::tie(a.head, a.tail), std::make_tuple(T::arrow, T::bar));
         EXPECT_TRUE(a.doubleLine);
       }},
      {u"mapsTo", [](const DiagramArrow& a) { EXPECT_EQ(a.tail, T::none); }},  // case matters
      {u"two heads, hook'", [](const DiagramArrow& a) {
         EXPECT_EQ(std::tie(a.head, a.tail), std::make_tuple(T::twoHeads, T::hookOpposite));
       }},
      {u">->", [](const DiagramArrow& a) { EXPECT_EQ(std::tie(a.head, a.tail), std::make_tuple(T::arrow, T::tail)); }},
      {u"leftharpoondown", [](const DiagramArrow& a) {
         // Left-pointing names put their tip at the tail, the end where the arrow starts, and
         // leave the head bare. The down variant selects the opposite half of the harpoon.
         EXPECT_EQ(std::tie(a.head, a.tail), std::make_tuple(T::none, T::harpoonOpposite));
       }},
      {u"equal", [](const DiagramArrow& a) {
         EXPECT_EQ(std::tie(a.head, a.tail), std::make_tuple(T::none, T::none));
         EXPECT_TRUE(a.doubleLine);
       }},
      {u"dash pattern=on 2pt off 2pt", [](const DiagramArrow& a) { EXPECT_EQ(a.line, DiagramLine::dashed); }},
      {u"densely   dotted", [](const DiagramArrow& a) { EXPECT_EQ(a.line, DiagramLine::dotted); }},
      {u"dashrightarrow", [](const DiagramArrow& a) { EXPECT_EQ(a.line, DiagramLine::dashed); }},
      {u"crossing over", [](const DiagramArrow& a) { EXPECT_TRUE(a.crossingOver); }},
      {u"\"f\"', swap", [](const DiagramArrow& a) { EXPECT_FALSE(a.labels[0].swap); }},
      {u"\"\\alpha\" marking", [](const DiagramArrow& a) {
         // A marking sits on the line itself, hence the centre placement. Its body is parsed as
         // mathematics, so \alpha arrives as the letter.
         EXPECT_EQ(a.labels[0].placement, DiagramLabelPlacement::center);
         EXPECT_EQ(a.labels[0].body->as<RowNode>()->items[0]->as<SymbolNode>()->text, u"α");
       }},
      {u"\"open", [](const DiagramArrow& a) { ASSERT_EQ(a.labels.size(), 1u); }},
  };
  for (const ArrowCase& c : cases) {
    SCOPED_TRACE(toUtf8(c.options));
    // The arrow sits in row 1, column 1.
    Env e = cd(u"A & B \\\\ C & D \\arrow[" + std::u16string(c.options) + u"] & E \\\\ F");
    ASSERT_EQ(e.diagram().arrows.size(), 1u);
    const DiagramArrow& a = e.diagram().arrows[0];
    // Cases that mention from may move the start, so their own check covers it. All others must
    // still start at the cell the arrow was written in.
    if (std::u16string_view(c.options).find(u"from") == std::u16string_view::npos) {
      EXPECT_EQ(std::tie(a.fromRow, a.fromCol), std::make_tuple(1, 1));
    }
    c.check(a);
    // Looks at errors only, so a warning about an odd option would not fail a case.
    EXPECT_TRUE(e.errors().empty());
  }
}

TEST(DiagramArrow, LabelSpansAndStrayBraces) {
  // A label's leftovers never leak into the formula after the diagram.
  Env e = run(u"\\begin{tikzcd} A \\arrow[r, \"f}{\"] \\end{tikzcd} x");
  // The label text f}{ has unbalanced braces. Exactly one item, the x, may remain after the
  // diagram.
  EXPECT_EQ(e.rest->items.size(), 1u);
}

TEST(DiagramKeys, SplitKeyValueAndTokenText) {
  // Commas split only outside braces and quotes. Items are trimmed and empty ones dropped, so the
  // doubled and the trailing comma add nothing. A stray closing brace, as in the third check, does
  // not stop later commas from splitting.
  EXPECT_EQ(splitKeys(u" a, {b, c} ,, \"d, e\" f,"), (std::vector<std::u16string>{u"a", u"{b, c}", u"\"d, e\" f"}));
  EXPECT_TRUE(splitKeys(u"  ").empty());
  EXPECT_EQ(splitKeys(u"x}, y"), (std::vector<std::u16string>{u"x}", u"y"}));
  using KV = std::pair<std::u16string, std::optional<std::u16string>>;
  EXPECT_EQ(keyValue(u" near    start "), (KV{u"near start", std::nullopt}));
  // Runs of spaces collapse in the key but not in the value, which loses just its outer braces and
  // the blanks around its content.
  EXPECT_EQ(keyValue(u"row  sep = { 1cm,  x } "), (KV{u"row sep", u"1cm,  x"}));
  EXPECT_EQ(keyValue(u"a=b=c"), (KV{u"a", u"b=c"}));
  // An equals sign with nothing after it gives an empty value, which differs from the missing
  // value of a key written alone. With several equals signs, only the first one splits.
  EXPECT_EQ(keyValue(u"a="), (KV{u"a", u""}));
  std::vector<Token> toks = Lexer(u"\\alpha b \\beta1 \\, c  d").tokenize();
  // A space must remain between \alpha and b, since joined they would read as one longer command.
  // None is needed before the 1, which cannot continue a command name, and the double space comes
  // out single.
  EXPECT_EQ(tokensText(toks), u"\\alpha b \\beta1 \\, c d");
}

// ---------------------------------------------------------------- proof trees

Env tree(const std::u16string& body, ParseOptions options = {}) {
  // The body starts at offset 17, the length of \begin{prooftree}, and the span expectations below
  // count from there.
  return run(u"\\begin{prooftree}" + body + u"\\end{prooftree}", options);
}

// Joins the text of a node with that of its children, depth first, and gives an empty string for
// null. Comparisons therefore depend on content and order, not on how the nodes are nested.
std::u16string textOf(const MathNode* n) {
  std::u16string out;
  if (!n) return out;
  if (const auto* t = n->as<TextNode>()) out += t->text;
  if (const auto* s = n->as<SymbolNode>()) out += s->text;
  for (const MathNode* c : n->children()) out += textOf(c);
  return out;
}

TEST(ProofTree, PremiseStack) {
  // Axioms are pushed on a stack; an inference takes its premises from the top, keeps them in
  // written order and becomes the new top. Whatever is left at the end becomes the roots.
  Env e = tree(u"\\AxiomC{A} \\AxiomC{B} \\BinaryInfC{C}");
  ASSERT_TRUE(e.node->as<ProofTreeNode>());
  const auto& roots = e.tree().roots;
  ASSERT_EQ(roots.size(), 1u);
  const ProofStep& c = roots[0];
  EXPECT_EQ(c.cmd, u"\\BinaryInfC");
  EXPECT_EQ(textOf(c.conclusion.get()), u"C");
  ASSERT_TRUE(c.conclusion->as<TextGroupNode>());
  // The conclusion is a text group that no text command introduced, so its cmd is unset.
  EXPECT_FALSE(c.conclusion->as<TextGroupNode>()->cmd);
  ASSERT_EQ(c.premises.size(), 2u);
  EXPECT_EQ(textOf(c.premises[0].conclusion.get()), u"A");
  EXPECT_EQ(textOf(c.premises[1].conclusion.get()), u"B");
  EXPECT_EQ(c.rule, ProofRule::single);
  EXPECT_EQ(c.line, DiagramLine::solid);
  // A step's span covers its own command and argument only, not its premises: \BinaryInfC{C} is 14
  // characters long and starts at 39.
  EXPECT_EQ(c.span, SourceSpan(39, 53));
  EXPECT_TRUE(e.codes().empty());
  EXPECT_FALSE(e.tree().incomplete);
  EXPECT_FALSE(e.tree().rootAtTop);

  // Several steps left over are several roots; an empty body has none.
  EXPECT_EQ(tree(u"\\AXC{A} \\AXC{B}").tree().roots.size(), 2u);
  EXPECT_TRUE(tree(u"").tree().roots.empty());
}

TEST(ProofTree, AllTwentyInferenceCommands) {
  struct Case {
    const char16_t* cmd;
    size_t premises;
    bool text;
  };
  const Case cases[] = {
      {u"\\AxiomC", 0, true},         {u"\\AXC", 0, true},       {u"\\UnaryInfC", 1, true},  {u"\\UIC", 1, true},
      {u"\\BinaryInfC", 2, true},     {u"\\BIC", 2, true},       {u"\\TrinaryInfC", 3, true}, {u"\\TIC", 3, true},
      {u"\\QuaternaryInfC", 4, true}, {u"\\QuinaryInfC", 5, true}, {u"\\Axiom", 0, false},   {u"\\AX", 0, false},
      {u"\\UnaryInf", 1, false},      {u"\\UI", 1, false},       {u"\\BinaryInf", 2, false}, {u"\\BI", 2, false},
      {u"\\TrinaryInf", 3, false},    {u"\\TI", 3, false},       {u"\\QuaternaryInf", 4, false},
      {u"\\QuinaryInf", 5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(toUtf8(c.cmd));
    // Six axioms: the command takes its share and leaves the rest as roots.
    Env e = tree(u"\\AXC{a}\\AXC{a}\\AXC{a}\\AXC{a}\\AXC{a}\\AXC{a}" + std::u16string(c.cmd) + u"{x}");
    const auto& roots = e.tree().roots;
    // A command with k premises removes k of the six axioms and adds one step: \BinaryInfC leaves
    // 5 roots, \Axiom 7. Six is one more than the largest share, so at least one axiom stays
    // unused in every case.
    ASSERT_EQ(roots.size(), 6 - c.premises + 1);
    EXPECT_EQ(roots.back().cmd, c.cmd);
    EXPECT_EQ(roots.back().premises.size(), c.premises);
    // Spellings that end in C build a text conclusion, the others a mathematical one.
    EXPECT_EQ(roots.back().conclusion->as<TextGroupNode>() != nullptr, c.text);
    EXPECT_EQ(textOf(roots.back().conclusion.get()), u"x");
    EXPECT_TRUE(e.codes().empty());
  }
  // The abbreviations build the same tree.
  Env a = tree(u"\\AXC{A} \\UIC{B}"), b = tree(u"\\AxiomC{A} \\UnaryInfC{B}");
  EXPECT_EQ(textOf(a.node.get()), textOf(b.node.get()));
  EXPECT_EQ(a.tree().roots[0].premises.size(), 1u);
}

TEST(ProofTree, LabelsAndLineStyles) {
  // Labels wait for the next inference, even across an axiom, and are used up by it. So B gets
  // both and C gets none.
  Env e = tree(u"\\LeftLabel{r} \\AxiomC{A} \\RL{s} \\UnaryInfC{B} \\UIC{C}");
  const ProofStep& c = e.tree().roots[0];
  const ProofStep& b = c.premises[0];
  ASSERT_TRUE(b.left);
  EXPECT_EQ(textOf(b.left.get()), u"r");
  EXPECT_TRUE(b.left->body);
  EXPECT_EQ(textOf(b.right.get()), u"s");
  EXPECT_FALSE(b.premises[0].left);  // the axiom left the label for the inference
  EXPECT_FALSE(c.left);
  EXPECT_FALSE(c.right);

  // The always form changes the default, while \singleLine overrides it for one inference. Reading
  // down from the root, D is double, C single and B double again.
  Env d = tree(u"\\alwaysDoubleLine \\AXC{A} \\UIC{B} \\singleLine \\UIC{C} \\UIC{D}");
  const ProofStep& dd = d.tree().roots[0];
  EXPECT_EQ(dd.rule, ProofRule::doubleLine);
  EXPECT_EQ(dd.premises[0].rule, ProofRule::single);
  EXPECT_EQ(dd.premises[0].premises[0].rule, ProofRule::doubleLine);
  EXPECT_EQ(dd.premises[0].premises[0].premises[0].rule, ProofRule::single);  // the axiom

  // The number of rules and the line style are separate settings, so \noLine and \dashedLine
  // combine on B, and C falls back to one dotted rule. The layout commands and separators after D
  // are accepted without a diagnostic.
  Env s = tree(u"\\alwaysDottedLine \\AXC{A} \\noLine \\dashedLine \\UIC{B} \\UIC{C} \\alwaysNoLine\\alwaysSolidLine "
               u"\\UIC{D} \\rootAtTop \\DisplayProof \\kernHyps{2pt} \\\\ & \\par");
  const ProofStep& sd = s.tree().roots[0];
  EXPECT_EQ(std::tie(sd.rule, sd.line), std::make_tuple(ProofRule::none, DiagramLine::solid));
  const ProofStep& sc = sd.premises[0];
  EXPECT_EQ(std::tie(sc.rule, sc.line), std::make_tuple(ProofRule::single, DiagramLine::dotted));
  const ProofStep& sb = sc.premises[0];
  EXPECT_EQ(std::tie(sb.rule, sb.line), std::make_tuple(ProofRule::none, DiagramLine::dashed));
  EXPECT_TRUE(s.tree().rootAtTop);
  EXPECT_TRUE(s.codes().empty());
  // The last of the root commands decides, wherever it stands among the steps.
  EXPECT_FALSE(tree(u"\\rootAtTop \\AXC{A} \\alwaysRootAtBottom").tree().rootAtTop);
}

TEST(ProofTree, StackUnderflow) {
  // An inference short of premises is still built from those available, and the shortage is only a
  // warning. Its span marks the command name alone, 11 characters from offset 17, without the
  // argument.
  Env none = tree(u"\\BinaryInfC{C}");
  EXPECT_EQ(none.messages(), Strings{"\\BinaryInfC needs 2 premises; none are available"});
  EXPECT_EQ(none.codes(), Strings{"proofStackUnderflow"});
  EXPECT_EQ(none.parser->diagnostics[0].severity, Severity::warning);
  EXPECT_EQ(none.parser->diagnostics[0].span, SourceSpan(17, 28));
  ASSERT_EQ(none.tree().roots.size(), 1u);
  EXPECT_TRUE(none.tree().roots[0].premises.empty());

  Env one = tree(u"\\AXC{A}\\QuinaryInf{C}");
  EXPECT_EQ(one.messages(), Strings{"\\QuinaryInf needs 5 premises; only 1 available"});
  EXPECT_EQ(one.tree().roots[0].premises.size(), 1u);
}

TEST(ProofTree, CentredFormulas) {
  // \fCenter divides the formula into the part before the centre and the conclusion. Standing
  // first, it gives a part that exists but is empty, whereas a formula without \fCenter has no
  // such part at all.
  Env c = tree(u"\\Axiom$A \\fCenter B$ \\UnaryInf$\\fCenter C$");
  const ProofStep& top = c.tree().roots[0];
  const ProofStep& ax = top.premises[0];
  ASSERT_TRUE(ax.before);
  EXPECT_EQ(textOf(ax.before.get()), u"A");
  EXPECT_EQ(textOf(ax.conclusion.get()), u"B");
  ASSERT_TRUE(top.before);
  EXPECT_TRUE(top.before->items.empty());
  EXPECT_EQ(textOf(top.conclusion.get()), u"C");
  EXPECT_TRUE(c.codes().empty());

  Env plain = tree(u"\\Axiom$A$ \\AX{x}");
  EXPECT_FALSE(plain.tree().roots[0].before);
  EXPECT_EQ(textOf(plain.tree().roots[0].conclusion.get()), u"A");
  EXPECT_FALSE(plain.tree().roots[1].before);
  EXPECT_EQ(textOf(plain.tree().roots[1].conclusion.get()), u"x");

  // A user's own \fCenter material ends the part before the centre.
  ParseOptions o;
  // The user's definition must both split the formula and show its symbol: the turnstile is added
  // to the part before the centre instead of being lost.
  o.macros[u"\\fCenter"] = u"\\vdash";
  Env user = tree(u"\\Axiom$A \\fCenter B$", o);
  const ProofStep& u = user.tree().roots[0];
  ASSERT_TRUE(u.before);
  EXPECT_EQ(textOf(u.before.get()), u"A⊢");
  EXPECT_EQ(textOf(u.conclusion.get()), u"B");
}

TEST(ProofTree, StrayMaterialAndEnds) {
  Env x = tree(u"\\AXC{A} x");
  EXPECT_EQ(x.codes(), Strings{"unexpectedInProof"});
  EXPECT_EQ(x.messages(), Strings{"Only bussproofs commands belong in a prooftree"});
  EXPECT_EQ(x.parser->diagnostics[0].span, SourceSpan(25, 26));
  EXPECT_EQ(x.tree().roots.size(), 1u);

  // An undefined command reports itself once.
  EXPECT_EQ(tree(u"\\AXC{A} \\nosuchthing").codes(), Strings{"undefinedControlSequence"});

  Env wrong = run(u"\\begin{prooftree} \\AXC{A} \\end{tikzcd}");
  EXPECT_EQ(wrong.errors(), Strings{"mismatchedEnvironment: \\begin{prooftree} ended by \\end{tikzcd}"});
  EXPECT_FALSE(wrong.tree().incomplete);

  // \Bina ends the input and begins a known command, so it counts as typing in progress. \Binaryx
  // below begins none and is reported although it also stands at the end.
  Env typing = run(u"\\begin{prooftree} \\AXC{A} \\Bina");
  EXPECT_TRUE(typing.codes().empty());
  EXPECT_TRUE(typing.tree().incomplete);
  EXPECT_EQ(typing.tree().span.end, typing.parser->length());

  Env notPrefix = run(u"\\begin{prooftree} \\AXC{A} \\Binaryx");
  EXPECT_EQ(notPrefix.codes(), Strings{"undefinedControlSequence"});

  const std::u16string full =
      u"\\begin{prooftree} \\AxiomC{A} \\LeftLabel{$r$} \\Axiom$B \\fCenter C$ \\doubleLine \\BinaryInfC{D} "
      u"\\rootAtTop \\end{prooftree}";
  for (size_t n = 1; n <= full.size(); ++n) {
    Env e = run(full.substr(0, n));
    EXPECT_TRUE(e.errors().empty()) << toUtf8(full.substr(0, n)) << ": " << e.errors()[0];
    // Checked by code because errors() would miss the diagnostic if its severity were lower. A
    // half-typed command must not be taken for stray material.
    for (const auto& d : e.parser->diagnostics) EXPECT_NE(d.code, u"unexpectedInProof") << toUtf8(full.substr(0, n));
    if (n < full.size()) {
      EXPECT_TRUE(e.parser->isIncomplete) << toUtf8(full.substr(0, n));
    }
  }
}

TEST(ProofTree, DeepChainsHitTheNestingLimit) {
  // Each \UIC wraps the previous step as its premise, so the tree gains a level per command
  // although the source itself nests nothing. Without a limit on this depth, recursive walks such
  // as textOf would go thousands of calls deep.
  std::u16string body = u"\\AXC{}";
  for (int i = 0; i < 5000; ++i) body += u"\\UIC{}";
  Env e = tree(body);
  ASSERT_TRUE(e.node->as<ErrorNode>());
  EXPECT_EQ(e.node->as<ErrorNode>()->code, u"maxNesting");
  EXPECT_TRUE(e.parser->aborted);

  std::u16string ok = u"\\AXC{}";
  // A chain of 100 inferences must stay within the limit and raise no diagnostic.
  for (int i = 0; i < 100; ++i) ok += u"\\UIC{}";
  EXPECT_TRUE(tree(ok).codes().empty());
}


// ---------------------------------------------------------------- typing

// Every option of the vocabulary, cut off at every point while it is typed: no error, and the
// parse stays incomplete until the environment is closed.
TEST(Tikzcd, EveryOptionTypedCharacterByCharacter) {
  const char16_t* const options[] = {
      u"to=2-3", u"from=1-1", u"rightarrow", u"->", u"leftarrow", u"<-", u"leftrightarrow", u"<->", u"dash", u"-",
      u"to head", u"no head", u"no tail", u"maps to", u"Rightarrow", u"=>", u"Leftarrow", u"<=", u"Leftrightarrow",
      u"<=>", u"equal", u"equals", u"double line", u"mapsto", u"|->", u"mapsfrom", u"<-|", u"Mapsto", u"Mapsfrom",
      u"hook", u"hook'", u"hookrightarrow", u"hookleftarrow", u"two heads", u"twoheadrightarrow", u"->>",
      u"twoheadleftarrow", u"<<-", u"tail", u"rightarrowtail", u">->", u"leftarrowtail", u"<-<", u"harpoon",
      u"harpoon'", u"rightharpoonup", u"rightharpoondown", u"leftharpoonup", u"leftharpoondown", u"dashrightarrow",
      u"dashleftarrow", u"dashed", u"densely dashed", u"loosely dashed", u"dash pattern=on 2pt off 1pt", u"dotted",
      u"densely dotted", u"loosely dotted", u"solid", u"rightsquigarrow", u"leftsquigarrow", u"leftrightsquigarrow",
      u"bend left=40", u"bend right", u"shift left=2pt", u"shift right=2", u"phantom", u"draw=none",
      u"crossing over", u"'", u"swap", u"near start", u"near end", u"very near start", u"very near end",
      u"at start", u"at end", u"midway", u"pos=0.3", u"color=Red", u"draw=blue", u"teal",
      u"\"\\frac{a}{b}\" {description, near start}", u"\"g\"' above", u"\"h\" marking",
  };
  for (const char16_t* option : options) {
    // The tested option sits between the direction and a label, and a second arrow in braced form
    // follows, so the cuts also fall in places where the option is already complete.
    const std::u16string full =
        u"\\begin{tikzcd} A \\arrow[r, " + std::u16string(option) + u", \"f\"] \\arrow{d}[swap]{g} & B \\end{tikzcd}";
    // The finished source must raise no diagnostic of any severity, so a misspelt entry that drew
    // a warning would show up here. The prefixes are held only to having no errors.
    Env whole = run(full);
    EXPECT_TRUE(whole.codes().empty()) << toUtf8(full);
    EXPECT_FALSE(whole.parser->isIncomplete) << toUtf8(full);
    // Starts after \begin{tikzcd} and its space, 15 characters, since the shorter prefixes do not
    // depend on the option. The full length is left out because it is complete.
    for (size_t n = 15; n < full.size(); ++n) {
      Env e = run(full.substr(0, n));
      EXPECT_TRUE(e.errors().empty()) << toUtf8(full.substr(0, n)) << ": " << e.errors()[0];
      EXPECT_TRUE(e.parser->isIncomplete) << toUtf8(full.substr(0, n));
    }
  }
}

TEST(ProofTree, EveryCommandTypedCharacterByCharacter) {
  const char16_t* const commands[] = {
      u"\\AxiomC{x}", u"\\AXC{x}", u"\\UnaryInfC{x}", u"\\UIC{x}", u"\\BinaryInfC{x}", u"\\BIC{x}",
      u"\\TrinaryInfC{x}", u"\\TIC{x}", u"\\QuaternaryInfC{x}", u"\\QuinaryInfC{x}", u"\\Axiom$a \\fCenter b$",
      u"\\AX{x}", u"\\UnaryInf$x$", u"\\UI{x}", u"\\BinaryInf{x}", u"\\BI$x$", u"\\TrinaryInf{x}", u"\\TI{x}",
      u"\\QuaternaryInf{x}", u"\\QuinaryInf{x}", u"\\LeftLabel{$l$}", u"\\LL{l}", u"\\RightLabel{r}", u"\\RL{r}",
      u"\\singleLine", u"\\doubleLine", u"\\noLine", u"\\solidLine", u"\\dashedLine", u"\\dottedLine",
      u"\\alwaysSingleLine", u"\\alwaysDoubleLine", u"\\alwaysNoLine", u"\\alwaysSolidLine",
      u"\\alwaysDashedLine", u"\\alwaysDottedLine", u"\\rootAtTop", u"\\alwaysRootAtTop", u"\\rootAtBottom",
      u"\\alwaysRootAtBottom", u"\\DisplayProof", u"\\DP", u"\\EnableBpAbbreviations", u"\\centerAlignProof",
      u"\\normalAlignProof", u"\\bottomAlignProof", u"\\kernHyps{2pt}", u"\\insertBetweenHyps{\\quad}",
  };
  for (const char16_t* command : commands) {
    // Five axioms are enough for the hungriest commands, \QuinaryInfC and \QuinaryInf, so no
    // underflow warning can spoil the check of the whole source. The closing \UIC gives labels and
    // line styles an inference to act on.
    const std::u16string full = u"\\begin{prooftree} \\AXC{a} \\AXC{b} \\AXC{c} \\AXC{d} \\AXC{e} " +
                                std::u16string(command) + u" \\UIC{z} \\end{prooftree}";
    Env whole = run(full);
    EXPECT_TRUE(whole.codes().empty()) << toUtf8(full);
    // The first 18 characters, \begin{prooftree} and its space, are the same for every command, so
    // the cuts begin there.
    for (size_t n = 18; n < full.size(); ++n) {
      Env e = run(full.substr(0, n));
      EXPECT_TRUE(e.errors().empty()) << toUtf8(full.substr(0, n)) << ": " << e.errors()[0];
      for (const auto& d : e.parser->diagnostics) EXPECT_NE(d.code, u"unexpectedInProof") << toUtf8(full.substr(0, n));
      EXPECT_TRUE(e.parser->isIncomplete) << toUtf8(full.substr(0, n));
    }
  }
}

}  // namespace
}  // namespace kolvane
