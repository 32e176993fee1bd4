/*
 * Tests the layout of tables, their rules and fills, and commutative diagrams. Tables are built by
 * hand or parsed from LaTeX, laid out by an engine with a fake shaper, and returned as a box. The
 * helpers then pick glyphs, rules or texts from the box's item list, and the tests compare their
 * positions with sums of measured symbol widths and fixed gaps. Lengths are in em of the root
 * context and item y grows downward, so the top of a box is at minus its height. Recurring numbers
 * are half gaps of 0.5, row struts of 0.84 above and 0.36 below the baseline, and 0.3 between the
 * rows of alignments.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>

#include "helpers.h"
#include "detail/array_layout.h"
#include "detail/engine.h"

namespace kolvane::layout {
namespace {

using namespace testing;
using detail::Engine;
constexpr double kEps = 1e-6;
const SourceSpan kSpan(0, 1);

// An engine over a parse result; hand-built nodes are laid out in its root context.
struct Rig {
  // Without an argument the parse result is empty, which suits tests that build their nodes by
  // hand and only need a root context.
  explicit Rig(ParseResult p = resultOf({})) : parse(std::move(p)), engine(parse, options, shaper) {}
  explicit Rig(const std::u16string& src) : Rig(parseLatex(src)) {}
  // For rigs made from source whose first root item is a table. The result of the cast is
  // dereferenced unchecked, so anything else in front of the table breaks the test.
  const ArrayNode& first() const { return *parse.root().items.at(0)->as<ArrayNode>(); }
  const LayoutContext& ctx() { return engine.ctx0(); }
  Box table(const ArrayNode& n) { return engine.arrayBox(n, ctx()); }
  double width(const MathNode& n) { return engine.nodeBox(n, ctx()).width; }

  // The engine is declared last on purpose of initialisation: members are built in declaration
  // order, and its constructor receives the parse result, the options and the shaper.
  ParseResult parse;
  FakeShaper shaper;
  LayoutOptions options;
  Engine engine;
};

NodePtr rowOf(std::vector<NodePtr> kids, bool braced = false) {
  return std::make_unique<RowNode>(std::move(kids), kSpan, braced);
}
NodePtr cell(const char16_t* t) {
  // Nodes are held by unique pointers, which an initializer list could not hand over because it
  // copies. That is why node lists throughout these tests are filled with `push_back`.
  std::vector<NodePtr> k;
  k.push_back(sym(t));
  return rowOf(std::move(k));
}
NodePtr ruleOf(double wEm, double hEm) {
  // A rule gives a cell content of an exactly known size. One em counts as 10 pt here, so
  // `ruleOf(4, 0.1)` is 40 pt by 1 pt and measures 4 by 0.1.
  auto r = std::make_unique<RuleNode>(kSpan);
  r->width = Dimension{wEm * 10, LengthUnit::pt};  // unscaled em, also in script style
  r->height = Dimension{hEm * 10, LengthUnit::pt};
  return r;
}
// The value is a width in em for most roles, but for `dotsForColumns` it acts as the spacing
// factor between the dots.
std::unique_ptr<SpaceNode> fill(SpaceRole role, double value = 1) {
  auto s = std::make_unique<SpaceNode>(kSpan);
  s->role = role;
  s->width = Dimension{value, LengthUnit::em};
  return s;
}
std::unique_ptr<AlignColumn> col(const char16_t* a) {
  auto c = std::make_unique<AlignColumn>();
  c->align = a;
  return c;
}
std::unique_ptr<SeparatorColumn> bar(LineStyle s = LineStyle::solid) {
  auto c = std::make_unique<SeparatorColumn>();
  c->style = s;
  return c;
}
std::unique_ptr<SpacerColumn> spacer() {
  auto c = std::make_unique<SpacerColumn>();
  // The body is an empty row, which corresponds to `@{}`: it adds nothing of its own but takes
  // away the gap between its neighbours.
  c->body = std::make_unique<RowNode>(kSpan);
  return c;
}
// The weight is a multiple of the normal rule thickness of 0.04 em, so 1.25 gives 0.05. `above`
// and `below` are extra space in em.
HLine hline(double weight = 1, double above = 0, double below = 0) {
  HLine h;
  h.thickness = weight;
  h.above = above;
  h.below = below;
  return h;
}

// A table of one-symbol cells; an empty string gives an empty cell.
std::unique_ptr<ArrayNode> grid(ArrayKind kind, const char16_t* env,
                                const std::vector<std::vector<std::u16string>>& rows) {
  auto a = std::make_unique<ArrayNode>(kSpan);
  a->setEnv(env);
  a->arrayKind = kind;
  for (const auto& r : rows) {
    ArrayRow row;
    // An empty string still makes a cell, so it holds its column. An empty inner list makes a row
    // without cells, which several tests fill afterwards with special nodes. Rows may differ in
    // length.
    for (const auto& t : r) row.cells.push_back(t.empty() ? rowOf({}) : cell(t.c_str()));
    a->rows.push_back(std::move(row));
  }
  return a;
}

// The glyphs keep the order of the item list, and tests rely on it: cells come row by row, left to
// right, so index 0 is the first symbol of the first row.
std::vector<GlyphItem> glyphsOf(const Box& b) {
  std::vector<GlyphItem> out;
  for (const auto& it : b.list())
    if (const auto* g = std::get_if<GlyphItem>(&it)) out.push_back(*g);
  return out;
}
template <typename T>
std::vector<T> all(const Box& b) {
  // The same selection for any item type. Solid rules and colour backgrounds are found as
  // `RectItem`, dashed rules as `LineItem` and shaped text as `TextItem`.
  std::vector<T> out;
  for (const auto& it : b.list())
    if (const auto* g = std::get_if<T>(&it)) out.push_back(*g);
  return out;
}

// Symbols are measured with the engine under test, so the expected positions do not depend on
// particular font metrics.
double symWidth(Rig& r, const char16_t* t) { return r.width(*cell(t)); }

// ---------------------------------------------------------------- helpers

TEST(ArrayHelpers, DefaultAlignAndStyleByKind) {
  struct Case {
    ArrayKind kind;
    const char16_t* env;
    std::u16string expected;  // letters for indexes 0..5
    MathStyle style;
  };
  const Case cases[] = {
      {ArrayKind::matrix, u"matrix", u"cccccc", MathStyle::text},
      {ArrayKind::cases, u"cases", u"llllll", MathStyle::text},
      {ArrayKind::aligned, u"aligned", u"rlrlrl", MathStyle::display},
      {ArrayKind::aligned, u"eqnarray*", u"rclrcl", MathStyle::display},
      {ArrayKind::gathered, u"gather", u"cccccc", MathStyle::display},
      {ArrayKind::equation, u"equation", u"cccccc", MathStyle::display},
      {ArrayKind::multline, u"multline", u"cccccc", MathStyle::display},
      {ArrayKind::array, u"array", u"cccccc", MathStyle::text},
      {ArrayKind::substack, u"substack", u"cccccc", MathStyle::text},
  };
  for (const auto& c : cases) {
    auto n = grid(c.kind, c.env, {});
    std::u16string got;
    // Six indexes are enough to show that a pattern repeats: an alignment goes on as r, l and an
    // `eqnarray*` as r, c, l.
    for (size_t i = 0; i < 6; ++i) got += detail::defaultAlign(*n, i, {});
    EXPECT_EQ(got, c.expected) << std::string(c.env, c.env + std::char_traits<char16_t>::length(c.env));
    EXPECT_EQ(detail::arrayStyle(*n), c.style);
  }
  // Given letters win while they last; a matrix takes its first column letter; a given style wins.
  auto n = grid(ArrayKind::matrix, u"matrix*", {});
  // The bar comes first to show that separators are skipped in the search for the matrix's letter.
  // At index 1 the given p wins; index 2 lies past the two given letters, so the r of the matrix
  // applies again.
  n->columnsGiven.push_back(bar());
  n->columnsGiven.push_back(col(u"r"));
  EXPECT_EQ(detail::defaultAlign(*n, 0, {}), u"r");
  EXPECT_EQ(detail::defaultAlign(*n, 1, {u"l", u"p"}), u"p");
  EXPECT_EQ(detail::defaultAlign(*n, 2, {u"l", u"p"}), u"r");
  n->style = MathStyle::script;
  EXPECT_EQ(detail::arrayStyle(*n), MathStyle::script);
}

TEST(ArrayHelpers, EdgeRulesDropInnerSeparators) {
  std::vector<ColumnPtr> cols;
  cols.push_back(bar());
  cols.push_back(bar(LineStyle::dashed));
  cols.push_back(col(u"c"));
  cols.push_back(bar());
  cols.push_back(col(u"c"));
  cols.push_back(bar(LineStyle::dashed));
  // Only the bars before the first column and after the last one belong to the edges, and both
  // lists keep their order. The bar between the two columns appears in neither.
  const auto [left, right] = detail::edgeRules(cols);
  EXPECT_EQ(left, (std::vector<LineStyle>{LineStyle::solid, LineStyle::dashed}));
  EXPECT_EQ(right, (std::vector<LineStyle>{LineStyle::dashed}));
}

TEST(ArrayHelpers, LineAlignAndInterText) {
  // Two of the cases hold a pair of commands. In one the first command decides and in the other
  // the second, so position alone does not settle the result: `\raggedright` gives way to both
  // others.
  const std::pair<const char16_t*, const char16_t*> cases[] = {
      {u"", u"j"},
      {u"\\raggedright", u"l"},
      {u"\\raggedleft\\raggedright", u"r"},
      {u"\\raggedright\\centering", u"c"},
  };
  for (const auto& [before, want] : cases) {
    AlignColumn c;
    c.align = u"p";
    // The first case leaves `before` unset instead of setting it to empty text.
    if (*before) c.before = std::u16string(before);
    EXPECT_EQ(c.lineAlign(), want);
  }
  for (InterText kind : {InterText::normal, InterText::shortGaps, InterText::none}) {
    auto t = std::make_unique<TextGroupNode>(kSpan);
    t->cmd = u"\\intertext";  // the spelling does not count
    t->interText = kind;
    t->body = std::make_unique<RowNode>(kSpan);
    std::vector<NodePtr> kids;
    kids.push_back(std::move(t));
    const NodePtr r = rowOf(std::move(kids));
    // The short form answers yes to both questions, so code that treats the two differently must
    // ask for the short form as well.
    EXPECT_EQ(detail::isInterText(*r), kind != InterText::none);
    EXPECT_EQ(detail::isShortInterText(*r), kind == InterText::shortGaps);
  }
}

// ---------------------------------------------------------------- columns

TEST(ArrayColumns, MatrixGapsOnlyBetweenColumns) {
  Rig r(u"\\begin{matrix}a&b\\\\c\\end{matrix}");
  const double wa = symWidth(r, u"a"), wb = symWidth(r, u"b"), wc = symWidth(r, u"c");
  const Box t = r.table(r.first());
  const auto g = glyphsOf(t);
  ASSERT_EQ(g.size(), 3u);
  // The second row has one cell only, but its c still counts for the width of column 0. The a is
  // then centred in the wider of the two.
  const double col0 = std::max(wa, wc);
  EXPECT_NEAR(g[0].x, (col0 - wa) / 2, kEps);
  EXPECT_NEAR(g[1].x, col0 + 1.0, kEps);  // 0.5 after column 0, 0.5 before column 1
  EXPECT_NEAR(t.width, col0 + 1.0 + wb, kEps);  // no gap before the first or after the last
}

TEST(ArrayColumns, CasesAndAlignedGaps) {
  Rig r;
  const double wa = symWidth(r, u"a"), wb = symWidth(r, u"b");
  const Box two = r.table(*grid(ArrayKind::cases, u"cases", {{u"a", u"b"}}));
  // The 1.0 is a half gap after column 0 and another before column 1. The single-column table
  // below has neither, so its width is that of the symbol alone.
  EXPECT_NEAR(two.width, wa + 1.0 + wb, kEps);
  EXPECT_NEAR(glyphsOf(two)[1].x, wa + 1.0, kEps);
  EXPECT_NEAR(r.table(*grid(ArrayKind::cases, u"cases", {{u"a"}})).width, wa, kEps);

  // eqnarray: r c l with the matrix gaps.
  const Box eqn = r.table(*grid(ArrayKind::aligned, u"eqnarray", {{u"a", u"=", u"b"}, {u"", u"=", u"c"}}));
  const auto eg = glyphsOf(eqn);
  // The first cell of the second row is empty, so there are five glyphs, not six.
  ASSERT_EQ(eg.size(), 5u);
  const double weq = symWidth(r, u"=");
  // Only the column gap separates a from the equals sign. No relation spacing is added here,
  // unlike in the `aligned` test below.
  EXPECT_NEAR(eg[1].x, wa + 1.0, kEps);
  EXPECT_NEAR(eg[2].x, wa + 1.0 + weq + 1.0, kEps);
}

TEST(ArrayColumns, SizesGapsAndMultlineAlignment) {
  Rig r;
  const double wa = symWidth(r, u"a");
  // medsize shrinks the whole table, its gaps included; colsep replaces the half gap.
  auto med = grid(ArrayKind::matrix, u"matrix", {{u"a", u"a"}});
  med->setContainer(u"medsize");
  // Two symbols and one gap give 2 wa + 1, and the factor 0.8 applies to the whole sum. With
  // `colsep` of 1 em the gap is made of two halves of 1 em each, hence 2.0 further down.
  EXPECT_NEAR(r.table(*med).width, 0.8 * (2 * wa + 1.0), kEps);
  auto sep = grid(ArrayKind::matrix, u"matrix", {{u"a", u"a"}});
  sep->colsep = Dimension{1, LengthUnit::em};
  EXPECT_NEAR(r.table(*sep).width, 2 * wa + 2.0, kEps);

  // multline: first row left, last row right, the rows between centred; at least the given width.
  auto ml = grid(ArrayKind::multline, u"multline", {{u"a"}, {u"a"}, {u"a"}});
  // For a multline the width of the first given column is the line width. The middle row is
  // centred in these 5 em and the last one ends at their right edge.
  auto width = col(u"c");
  width->width = Dimension{5, LengthUnit::em};
  ml->columnsGiven.push_back(std::move(width));
  const auto g = glyphsOf(r.table(*ml));
  ASSERT_EQ(g.size(), 3u);
  EXPECT_NEAR(g[0].x, 0, kEps);
  EXPECT_NEAR(g[1].x, (5 - wa) / 2, kEps);
  EXPECT_NEAR(g[2].x, 5 - wa, kEps);
  auto one = grid(ArrayKind::multline, u"multline", {{u"a"}});
  // A single row is first and last at once; it starts at 0.
  EXPECT_NEAR(glyphsOf(r.table(*one))[0].x, 0, kEps);
}

TEST(ArrayColumns, AlignedPairsWithRelationSpacing) {
  Rig r(u"\\begin{aligned}a&=b&c&=d\\\\aa&=b\\end{aligned}");
  const double wa = symWidth(r, u"a");
  // The empty group in front gives the equals sign a left neighbour, so it gets its relation
  // spacing just as at the start of an aligned cell. The width of this formula is therefore the
  // width of column 1.
  Rig spaced(u"{}=b");
  const double col1 = spaced.engine.nodeBox(spaced.parse.root(), spaced.ctx()).width;
  const Box t = r.table(r.first());
  const auto g = glyphsOf(t);
  // Six glyphs in the first row and four in the second, so index 6 is the first a of the second
  // row. The two letters there fill column 0 and so start at 0.
  ASSERT_EQ(g.size(), 10u);
  const double col0 = 2 * wa;
  EXPECT_NEAR(g[0].x, col0 - wa, kEps);                // right aligned
  // A thick space is 5/18 em. It comes on top of the column edge, because there is no column gap
  // inside a pair.
  EXPECT_NEAR(g[1].x, col0 + 5.0 / 18, kEps);          // "=" after a thick space
  EXPECT_NEAR(g[3].x, col0 + col1 + 1.0, kEps);        // 1 em between the pairs; "c" fills its column
  EXPECT_NEAR(g[4].x, col0 + col1 + 1.0 + symWidth(r, u"c") + 5.0 / 18, kEps);
  EXPECT_NEAR(g[6].x, 0, kEps);
}

TEST(ArrayColumns, MultiColumnSpansAreClamped) {
  Rig r;
  const double wx = symWidth(r, u"x"), wb = symWidth(r, u"b");
  // One row in a table of two columns: a spanning cell with x, then b. Only the span count
  // changes, so the place of b shows how many columns the span really took.
  auto make = [&](int count) {
    auto n = grid(ArrayKind::array, u"array", {{}});
    n->columnsGiven.push_back(col(u"c"));
    n->columnsGiven.push_back(col(u"c"));
    auto mc = std::make_unique<MultiColumnNode>(kSpan);
    mc->count = count;
    mc->cols.push_back(col(u"c"));
    mc->body = cell(u"x");
    n->rows[0].cells.push_back(std::move(mc));
    n->rows[0].cells.push_back(cell(u"b"));
    return n;
  };
  // Counts below 1 act like 1. The x takes column 0 with half a gap on each side, and b follows
  // after another half gap.
  for (int count : {0, -3, 1}) {
    const Box t = r.table(*make(count));
    const auto g = glyphsOf(t);
    ASSERT_EQ(g.size(), 2u);
    EXPECT_NEAR(g[1].x, 0.5 + wx + 1.0, kEps) << count;  // "b" stays in column 1
    EXPECT_NEAR(t.width, wx + wb + 2.0, kEps) << count;
  }
  // A span past the span limit (2 here) is cut to it; "b" then opens a third column.
  const Box t = r.table(*make(99));
  const auto g = glyphsOf(t);
  ASSERT_EQ(g.size(), 2u);
  // Needed for the numbers below. The two spanned columns have no width of their own, so only the
  // 1 em gap between them holds x; a wider x would widen a column and move b.
  ASSERT_LT(wx, 1.0);
  EXPECT_NEAR(g[0].x, 0.5 + (1.0 - wx) / 2, kEps);
  // Half a gap, two empty columns and two full gaps give 0.5 + 1.0 + 1.0.
  EXPECT_NEAR(g[1].x, 2.5, kEps);
  EXPECT_NEAR(t.width, 3.0 + wb, kEps);
}

TEST(ArrayColumns, WideMultiColumnWidensItsLastColumn) {
  Rig r;
  auto n = grid(ArrayKind::array, u"array", {{u"a", u"b", u"c"}, {}});
  for (int i = 0; i < 3; ++i) n->columnsGiven.push_back(col(u"l"));
  auto mc = std::make_unique<MultiColumnNode>(kSpan);
  mc->count = 2;
  mc->cols.push_back(col(u"l"));
  // The spanning cell is 5 em wide while column 0 is only as wide as a. Column 1 has to supply the
  // rest, 5 - wa - 1.0, since the gap between the columns also counts towards the span.
  mc->body = ruleOf(5, 0.1);
  n->rows[1].cells.push_back(std::move(mc));
  n->rows[1].cells.push_back(cell(u"c"));
  const double wa = symWidth(r, u"a");
  const auto g = glyphsOf(r.table(*n));
  ASSERT_EQ(g.size(), 4u);
  EXPECT_NEAR(g[1].x, 0.5 + wa + 1.0, kEps);  // column 0 keeps its width
  // The c of the first row stands after half a gap, the 5 em span and a full gap, so at 6.5.
  EXPECT_NEAR(g[2].x, 0.5 + 5.0 + 1.0, kEps);  // column 1 took the rest of the 5 em
}

TEST(ArrayColumns, SeparatorsAndSpacers) {
  Rig r;
  const double wa = symWidth(r, u"a");
  struct Case {
    const char* name;
    std::vector<int> spec;  // 0 = column c, 1 = solid bar, 2 = dashed bar, 3 = @{}
    std::vector<double> ruleX;
    double bX;
  };
  // The right end of column 0 with half a gap on both sides, which is where a rule after that
  // column begins.
  const double s1 = 0.5 + wa + 0.5;
  const Case cases[] = {
      {"c|c", {0, 1, 0}, {s1}, s1 + 0.04 + 0.5},
      {"c||c", {0, 1, 1, 0}, {s1, s1 + 0.24}, s1 + 0.28 + 0.5},
      {"c@{}c", {0, 3, 0}, {}, 0.5 + wa},
      {"|c", {1, 0, 0}, {0}, 0.04 + 0.5 + wa + 1.0},
  };
  for (const auto& c : cases) {
    auto n = grid(ArrayKind::array, u"array", {{u"a", u"b"}, {u"a", u"b"}, {u"a", u"b"}});
    for (int k : c.spec) {
      if (k == 0) n->columnsGiven.push_back(col(u"c"));
      if (k == 1) n->columnsGiven.push_back(bar());
      if (k == 2) n->columnsGiven.push_back(bar(LineStyle::dashed));
      if (k == 3) n->columnsGiven.push_back(spacer());
    }
    const Box t = r.table(*n);
    const auto rects = all<RectItem>(t);
    // Each bar must be one rectangle over the full height, not one piece per row.
    ASSERT_EQ(rects.size(), c.ruleX.size()) << c.name;  // one rule over all three rows
    for (size_t i = 0; i < rects.size(); ++i) {
      EXPECT_NEAR(rects[i].x, c.ruleX[i], kEps) << c.name;
      EXPECT_NEAR(rects[i].width, 0.04, kEps) << c.name;
      EXPECT_NEAR(rects[i].y, -t.height, kEps) << c.name;
      EXPECT_NEAR(rects[i].height, t.height + t.depth, kEps) << c.name;
    }
    EXPECT_NEAR(glyphsOf(t)[1].x, c.bX, kEps) << c.name;
  }
}

TEST(ArrayColumns, MultiColumnRulesOverrideTheSpecification) {
  Rig r;
  auto n = grid(ArrayKind::array, u"array", {{}, {u"a", u"b"}});
  n->columnsGiven.push_back(col(u"c"));
  n->columnsGiven.push_back(bar());
  n->columnsGiven.push_back(col(u"c"));
  // The spanning cell brings its own bars, and they replace what the table's column list would
  // draw in that row.
  auto mc = std::make_unique<MultiColumnNode>(kSpan);
  mc->count = 2;
  mc->cols.push_back(bar(LineStyle::dashed));
  mc->cols.push_back(col(u"c"));
  mc->cols.push_back(bar(LineStyle::dashed));
  mc->body = cell(u"x");
  n->rows[0].cells.push_back(std::move(mc));
  const Box t = r.table(*n);
  // Row 0: no rule crosses the spanning cell; dashed rules at both outer edges.
  const auto lines = all<LineItem>(t);
  ASSERT_EQ(lines.size(), 2u);
  // A dashed rule is a line given by its centre, so the 0.04 em rule at the left edge has x =
  // 0.02. A solid rule is a rectangle given by its left edge.
  EXPECT_NEAR(lines[0].x1, 0.02, kEps);
  EXPECT_TRUE(lines[0].dashed);
  EXPECT_NEAR(lines[0].y1, -t.height, kEps);
  EXPECT_NEAR(lines[0].y2, lines[1].y2, kEps);
  // Row 1 only keeps the column list's bar.
  const auto rects = all<RectItem>(t);
  ASSERT_EQ(rects.size(), 1u);
  // The lower end of the dashed lines is the border between the rows. The solid bar begins exactly
  // there and runs to the bottom of the table.
  EXPECT_NEAR(rects[0].y, lines[0].y2, kEps);
  EXPECT_NEAR(rects[0].y + rects[0].height, t.depth, kEps);
}

// ---------------------------------------------------------------- rows and rules

TEST(ArrayRows, RuleSpaceBetweenRows) {
  Rig r;
  // Lays out a over b with the given rules between and after them. It returns the distance of the
  // two baselines, the box, and the first baseline, from which the positions of the rules are
  // counted.
  auto baselines = [&](std::vector<HLine> rules, std::vector<HLine> trailing = {}) {
    auto n = grid(ArrayKind::array, u"array", {{u"a"}, {u"b"}});
    n->columnsGiven.push_back(col(u"c"));
    n->rows[1].rules = std::move(rules);
    n->trailingRules = std::move(trailing);
    const Box t = r.table(*n);
    const auto g = glyphsOf(t);
    return std::make_tuple(g.at(1).y - g.at(0).y, t, g.at(0).y);
  };
  const auto [plain, t0, y0] = baselines({});
  EXPECT_NEAR(plain, 1.2, kEps);  // struts 0.84 + 0.36, no row gap in an array
  {
    const auto [one, t, y] = baselines({hline()});
    EXPECT_NEAR(one, plain, kEps);
  }
  {
    const auto [three, t, y] = baselines({hline(), hline(), hline()});
    // The first rule needs no room of its own and each further one adds 0.2 em, so three rules add
    // 0.4. Their centres lie at the bottom of the first row and then 0.2 and 0.4 below it.
    EXPECT_NEAR(three - plain, 0.4, kEps);
    const auto rects = all<RectItem>(t);
    ASSERT_EQ(rects.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_NEAR(rects[i].height, 0.04, kEps);
      EXPECT_NEAR(rects[i].y + 0.02, y + 0.36 + 0.2 * static_cast<double>(i), kEps);
      EXPECT_NEAR(rects[i].x, 0, kEps);
      EXPECT_NEAR(rects[i].width, t.width, kEps);
    }
  }
  {
    // \midrule between, \bottomrule after, \addlinespace draws nothing.
    const auto [mid, t, y] = baselines({hline(1.25, 0.15, 0.15), hline(0, 0.25, 0)}, {hline(2, 0.15, 0)});
    // The 0.2 is the step between two entries in the rule list. The 0.55 is 0.15 above and 0.15
    // below the first rule plus the 0.25 of the added space.
    EXPECT_NEAR(mid - plain, 0.2 + 0.55, kEps);
    const auto rects = all<RectItem>(t);
    // The entry of weight 0 only adds space, so two rectangles remain. Their heights are 1.25 and
    // 2 times 0.04.
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_NEAR(rects[0].height, 0.05, kEps);
    EXPECT_NEAR(rects[1].height, 0.08, kEps);
    // Two rows of 1.2, the 0.75 between them and the 0.15 above the closing rule make 3.3.
    EXPECT_NEAR(t.height + t.depth, 2.4 + 0.75 + 0.15, kEps);
  }
  {
    // Negative weights draw nothing visible but still take their place.
    const auto [neg, t, y] = baselines({hline(-3), hline(-3)});
    EXPECT_NEAR(neg - plain, 0.2, kEps);
    // The height is held at 0, so a negative weight cannot give a rectangle with negative height.
    for (const auto& rc : all<RectItem>(t)) EXPECT_EQ(rc.height, 0);
  }
}

TEST(ArrayRows, GapsStrutsAndJot) {
  Rig r;
  auto n = grid(ArrayKind::aligned, u"aligned", {{u"a"}, {u"b"}, {u"c"}});
  // 6 pt are 0.6 em at 10 pt. This extra space follows the first row only and is added to the 0.3
  // em that alignments have between all rows.
  n->rows[0].gap = Dimension{6, LengthUnit::pt};
  const auto g = glyphsOf(r.table(*n));
  EXPECT_NEAR(g[1].y - g[0].y, 1.2 + 0.3 + 0.6, kEps);
  EXPECT_NEAR(g[2].y - g[1].y, 1.2 + 0.3, kEps);

  // smallmatrix: struts of 0.42 and 0.18 em, half gaps of 0.2778 em, all at script size.
  auto small = grid(ArrayKind::matrix, u"smallmatrix", {{u"-", u"-"}, {u"-", u"-"}});
  small->style = MathStyle::script;
  const Box sb = r.table(*small);
  const auto gs = glyphsOf(sb);
  const double k = constant("scriptPercentScaleDown");
  EXPECT_NEAR(gs[2].y - gs[0].y, 0.6 * k, kEps);
  EXPECT_NEAR(sb.height + sb.depth, 1.2 * k, kEps);
  // The symbol is measured in script style, because the table is set in that style and its cells
  // inherit it.
  const double wm = r.engine.nodeBox(*cell(u"-"), r.ctx().withStyle(MathStyle::script, false)).width;
  EXPECT_NEAR(gs[1].x - gs[0].x, wm + 2 * 0.2777777777777778 * k, kEps);
}

TEST(ArrayRows, InterTextRows) {
  Rig r;
  auto n = grid(ArrayKind::aligned, u"align", {{u"a", u"b"}});
  // Builds a row whose only cell is a text group marked as intertext, the form in which such a
  // line reaches the table.
  auto text = [&](const char16_t* cmd, InterText kind) {
    auto t = std::make_unique<TextGroupNode>(kSpan);
    t->cmd = std::u16string(cmd);
    t->interText = kind;
    std::vector<NodePtr> words;
    words.push_back(std::make_unique<TextNode>(u"some words here", kSpan));
    t->body = std::make_unique<RowNode>(std::move(words), kSpan);
    std::vector<NodePtr> kids;
    kids.push_back(std::move(t));
    ArrayRow row;
    row.cells.push_back(rowOf(std::move(kids)));
    return row;
  };
  // The final order is normal intertext, the row with a and b, short intertext, and the row with
  // c.
  n->rows.insert(n->rows.begin(), text(u"\\intertext", InterText::normal));
  n->rows.push_back(text(u"\\shortintertext", InterText::shortGaps));
  n->rows.emplace_back();
  n->rows.back().cells.push_back(cell(u"c"));
  const Box t = r.table(*n);
  // The fake shaper gives each character 0.5 em and the text has 15 of them. The text, not the
  // columns, sets the width of this table.
  EXPECT_NEAR(t.width, 15 * 0.5, kEps);  // the text is wider than the columns
  const auto texts = all<TextItem>(t);
  ASSERT_EQ(texts.size(), 2u);
  const auto g = glyphsOf(t);
  ASSERT_EQ(g.size(), 3u);
  EXPECT_NEAR(texts[0].x, 0, kEps);
  // Intertext first: no space above; 1 em below, then the row strut; jot after every row but the last.
  EXPECT_NEAR(texts[0].y + t.height, 0.84, kEps);
  // From the text's baseline down to the next row: its own strut depth 0.36, the 0.3 between rows,
  // 1.0 below the text and the next strut height 0.84, so 2.5 in all.
  EXPECT_NEAR(g[0].y - texts[0].y, 0.36 + 0.3 + 1.0 + 0.84, kEps);
  // Short intertext: nothing above, 0.7 em below.
  EXPECT_NEAR(texts[1].y - g[0].y, 0.36 + 0.3 + 0.84, kEps);
  EXPECT_NEAR(g[2].y - texts[1].y, 0.36 + 0.3 + 0.7 + 0.84, kEps);
}

TEST(ArrayRows, ColoursAndMultiRow) {
  Rig r;
  // Row 0 gets its cells below: one with three colour nodes and the letter a, and one with a rule
  // that spans two rows.
  auto n = grid(ArrayKind::array, u"array", {{}, {u"", u"b"}, {u"c", u"d"}});
  n->columnsGiven.push_back(col(u"c"));
  n->columnsGiven.push_back(col(u"c"));
  auto colour = [](uint32_t argb, bool rowWide) {
    auto c = std::make_unique<CellColorNode>(kSpan);
    c->color = LatexColor{argb};
    c->row = rowWide;
    return c;
  };
  std::vector<NodePtr> first;
  first.push_back(colour(0xFF00FF00, true));
  first.push_back(colour(0xFFFF0000, false));
  first.push_back(colour(0xFF0000FF, false));
  first.push_back(sym(u"a"));
  n->rows[0].cells.push_back(rowOf(std::move(first)));
  auto mr = std::make_unique<MultiRowNode>(kSpan);
  mr->count = 2;
  mr->body = ruleOf(0.2, 2.0);
  n->rows[0].cells.push_back(std::move(mr));
  const Box t = r.table(*n);
  const auto rects = all<RectItem>(t);
  // Rectangles come in painting order, so backgrounds must be listed before the content they lie
  // under.
  ASSERT_GE(rects.size(), 3u);
  EXPECT_EQ(rects[0].color->argb, 0xFF00FF00u);  // row colour first, across the table
  EXPECT_NEAR(rects[0].x, 0, kEps);
  EXPECT_NEAR(rects[0].width, t.width, kEps);
  EXPECT_NEAR(rects[0].y, -t.height, kEps);
  // One plain row high, although the cell beside it holds a rule of 2 em. The spanning cell does
  // not count for its first row.
  EXPECT_NEAR(rects[0].height, 1.2, kEps);
  EXPECT_EQ(rects[1].color->argb, 0xFF0000FFu);  // the last \cellcolor wins, over the gaps too
  EXPECT_NEAR(rects[1].x, 0, kEps);
  const double wc = symWidth(r, u"c");
  EXPECT_NEAR(rects[1].width, 0.5 + std::max(symWidth(r, u"a"), wc) + 0.5, kEps);
  // The multirow rule (2 em high) is centred on rows 0 and 1 and makes no row taller.
  const RectItem& m = rects[2];
  EXPECT_NEAR(m.height, 2.0, kEps);
  // m.y is the top of the rule and the rule is 2 em high, so m.y + 1.0 is its middle. It must fall
  // on the border of the two 1.2 em rows.
  EXPECT_NEAR(m.y + 1.0, -t.height + 1.2, kEps);
  EXPECT_NEAR(t.height + t.depth, 3.6, kEps);
}

TEST(ArrayRows, RangedRulesMultiRowPlacesAndVspace) {
  Rig r;
  const double wa = symWidth(r, u"a");
  auto n = grid(ArrayKind::array, u"array", {{}, {u"a", u"a", u"a"}, {u"a", u"a", u"a"}});
  for (int i = 0; i < 3; ++i) n->columnsGiven.push_back(col(u"c"));
  HLine cl = hline();
  cl.style = LineStyle::dashed;
  cl.from = 2;
  cl.to = 7;  // clamped to the last column
  n->rows[1].rules.push_back(cl);
  // Both cells span all three rows. The first is placed by the top row; the second by the bottom
  // row and then raised by 0.5 em.
  for (auto [pos, move] : {std::pair<const char16_t*, double>{u"t", 0}, {u"b", 0.5}}) {
    auto mr = std::make_unique<MultiRowNode>(kSpan);
    mr->count = 3;
    mr->pos = std::u16string(pos);
    if (move) mr->move = Dimension{move, LengthUnit::em};
    mr->body = cell(u"x");
    n->rows[0].cells.push_back(std::move(mr));
  }
  n->rows[0].cells.push_back(cell(u"a"));
  std::vector<NodePtr> kids;
  kids.push_back(sym(u"a"));
  auto vs = std::make_unique<SpaceNode>(kSpan);
  vs->role = SpaceRole::vertical;
  vs->width = Dimension{1, LengthUnit::em};
  kids.push_back(std::move(vs));
  n->rows[2].cells[0] = rowOf(std::move(kids));
  const Box t = r.table(*n);
  const auto g = glyphsOf(t);
  // The two spanning x come first, then the plain a of row 0 and six more from the other rows.
  ASSERT_EQ(g.size(), 9u);
  const double b0 = g[2].y;  // the plain "a" of row 0
  EXPECT_NEAR(g[0].y, b0, kEps);                     // "t": first row's baseline
  // The last baseline is two rows of 1.2 further down, and `move` lifts the symbol: 2.4 - 0.5 =
  // 1.9 below the first baseline.
  EXPECT_NEAR(g[1].y, b0 + 2 * 1.2 - 0.5, kEps);     // "b": last row's baseline, moved up
  // The space adds its full 1 em to the depth of the row it stands in. As the row is the last one,
  // the baselines above are not affected.
  EXPECT_NEAR(t.height + t.depth, 3 * 1.2 + 1.0, kEps);  // \vspace deepens the last row
  const auto lines = all<LineItem>(t);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].dashed);
  // From the gap before column 2; the multirow placeholders widen column 1.
  EXPECT_NEAR(lines[0].x1, 0.5 + std::max(wa, symWidth(r, u"x")) + 0.5, kEps);
  EXPECT_NEAR(lines[0].x2, t.width, kEps);         // to the gap after column 3
  // The rule belongs to row 1 and lies on the border above it, one strut depth below the first
  // baseline.
  EXPECT_NEAR(lines[0].y1, b0 + 0.36, kEps);
}

TEST(ArrayRows, ReversedAndOutOfRangeRuleRanges) {
  // A reversed range covers the same columns; column numbers out of range are clamped.
  Rig r(u"\\begin{array}{ccc}a&b&c\\\\\\cline{3-1}\\cline{1-3}\\cline{0-99999}\\cline{3-2}\\cline{2-3}"
        u"\\cmidrule{2-1}\\cmidrule{1-2}\\end{array}");
  const Box t = r.table(r.first());
  const auto rects = all<RectItem>(t);
  ASSERT_EQ(rects.size(), 7u);
  for (const auto& rc : rects) EXPECT_GT(rc.width, 0);
  // Pairs of rules that must cover the same columns: 3-1 and 1-3, 1-3 and the clamped 0-99999, 3-2
  // and 2-3, and the same for the two `\cmidrule` ranges.
  const std::pair<size_t, size_t> same[] = {{0, 1}, {1, 2}, {3, 4}, {5, 6}};
  for (const auto& [i, j] : same) {
    EXPECT_NEAR(rects[i].x, rects[j].x, kEps) << i;
    EXPECT_NEAR(rects[i].width, rects[j].width, kEps) << i;
  }
  EXPECT_NEAR(rects[0].x, 0, kEps);
  EXPECT_NEAR(rects[0].width, t.width, kEps);
  // Column 2 starts after half a gap, the a and another half gap. A range from column 2 begins
  // there and takes in the half gap in front of the b.
  EXPECT_NEAR(rects[3].x, 0.5 + symWidth(r, u"a") + 0.5, kEps);
}

TEST(ArrayRows, NegativeStretchGivesNoStrut) {
  Rig r(u"\\renewcommand\\arraystretch{-1365}\\begin{array}{c}a\\\\b\\end{array}");
  // The table is the last item of the root, after the redefinition of the stretch.
  const ArrayNode& parsed = *r.parse.root().items.back()->as<ArrayNode>();
  ASSERT_TRUE(parsed.stretch);
  const Box a = r.engine.nodeBox(*cell(u"a"), r.ctx()), b = r.engine.nodeBox(*cell(u"b"), r.ctx());
  const Box t = r.table(parsed);
  // With a negative stretch the struts have no effect, so each row is exactly as high and deep as
  // its own symbol.
  EXPECT_NEAR(t.height + t.depth, a.height + a.depth + b.height + b.depth, kEps);
  // A row without cells takes no room at all, never a negative one.
  auto n = grid(ArrayKind::array, u"array", {{u"a"}, {}});
  n->rows[1].cells.clear();
  n->stretch = -1365;
  const Box e = r.table(*n);
  // The empty row must add 0. Were a negative strut let through, the table would come out smaller
  // than its only symbol.
  EXPECT_NEAR(e.height + e.depth, a.height + a.depth, kEps);
}

TEST(ArrayRows, TextCellsAndParagraphColumns) {
  Rig r;
  // A tabular cell keeps its colour inside its text group.
  auto n = grid(ArrayKind::array, u"tabular", {{}});
  n->columnsGiven.push_back(col(u"c"));
  auto colour = std::make_unique<CellColorNode>(kSpan);
  colour->color = LatexColor{0xFF123456};
  std::vector<NodePtr> inner;
  inner.push_back(std::move(colour));
  inner.push_back(std::make_unique<TextNode>(u"ab", kSpan));
  auto t = std::make_unique<TextGroupNode>(kSpan);
  t->body = std::make_unique<RowNode>(std::move(inner), kSpan);
  std::vector<NodePtr> kids;
  kids.push_back(std::move(t));
  n->rows[0].cells.push_back(rowOf(std::move(kids)));
  const auto rects = all<RectItem>(r.table(*n));
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_EQ(rects[0].color->argb, 0xFF123456u);
  // Two characters of 0.5 em plus the half gap on each side, so the background is 2 em wide.
  EXPECT_NEAR(rects[0].width, 1.0 + 2 * 0.5, kEps);

  // A paragraph column is as wide as given, its text broken and centred by \centering.
  auto p = grid(ArrayKind::array, u"tabular", {{}});
  auto pc = col(u"p");
  pc->width = Dimension{3, LengthUnit::em};
  // The code before the column decides how its lines are aligned. The text is 9 characters or 4.5
  // em long, too wide for 3 em, so it breaks at the space into two lines of 2 em.
  pc->before = u"\\centering";
  p->columnsGiven.push_back(std::move(pc));
  std::vector<NodePtr> words;
  words.push_back(std::make_unique<TextNode>(u"aaaa bbbb", kSpan));
  auto tg = std::make_unique<TextGroupNode>(kSpan);
  tg->body = std::make_unique<RowNode>(std::move(words), kSpan);
  p->rows[0].cells.push_back(std::move(tg));
  const Box pb = r.table(*p);
  // The given 3 em and two half gaps, whatever the length of the text.
  EXPECT_NEAR(pb.width, 4.0, kEps);
  const auto texts = all<TextItem>(pb);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_NEAR(texts[0].x, 0.5 + 0.5, kEps);  // 2 em of text centred in 3 em
  EXPECT_NEAR(texts[1].y - texts[0].y, 1.2, kEps);
}

TEST(ArrayPlacement, ReferenceLine) {
  Rig r;
  const double axis = constant("axisHeight");
  auto n = grid(ArrayKind::array, u"array", {{u"a"}, {u"b"}, {u"c"}});
  Box t = r.table(*n);
  EXPECT_NEAR(t.height + t.depth, 3.6, kEps);
  // By default the middle of the table lies on the math axis, so half of the 3.6 em plus the axis
  // height is above the baseline.
  EXPECT_NEAR(t.height, 1.8 + axis, kEps);
  n->pos = u"t";
  // With "t" the baseline of the table is that of its first row, so the height is one strut
  // height. With "b" the depth is one strut depth.
  EXPECT_NEAR(r.table(*n).height, 0.84, kEps);
  n->pos = u"b";
  EXPECT_NEAR(r.table(*n).depth, 0.36, kEps);
  // `pos` is still "b" here. The last argument, which marks a nested list, takes precedence over
  // it.
  EXPECT_NEAR(r.engine.arrayBox(*n, r.ctx(), true).height, 0.84, kEps);  // a nested list hangs
  // Without rows: as high as the trailing rules' space, centred even with "t".
  auto none = grid(ArrayKind::array, u"array", {});
  none->pos = u"t";
  none->trailingRules = {hline(0, 0.25, 0)};
  t = r.table(*none);
  // The only content is 0.25 em of space from a rule of weight 0. Half of it goes above the axis
  // and half below, as there is no first row to align to.
  EXPECT_NEAR(t.height, 0.125 + axis, kEps);
  EXPECT_NEAR(t.depth, 0.125 - axis, kEps);
}

TEST(ArrayPlacement, ListsSpaceItemsAndHangWhenNested) {
  Rig r;
  auto list = grid(ArrayKind::gathered, u"itemize", {{u"a"}, {u"b"}, {u""}});
  const auto g = glyphsOf(r.engine.array(*list, r.ctx()));
  // One row of 1.2, the 0.3 between rows and 0.4 of extra space between items, so 1.9.
  EXPECT_NEAR(g[1].y - g[0].y, 1.2 + 0.3 + 0.4, kEps);
  // `array` may count the nesting while it works but must leave the counter as it found it.
  EXPECT_EQ(r.engine.listDepth, 0);
  // The continuation of an item after a nested list follows without the item space.
  const Box top = r.engine.array(*list, r.ctx());
  // Three rows and two row gaps, but the item space only once: the third row starts with an empty
  // cell and so begins no new item.
  EXPECT_NEAR(top.height + top.depth, 3 * 1.2 + 2 * 0.3 + 0.4, kEps);
  // Pretends that layout is already inside a list. The table must then hang from its first row,
  // with a height of 0.84, and leave the depth at 1.
  r.engine.listDepth = 1;
  EXPECT_NEAR(r.engine.array(*list, r.ctx()).height, 0.84, kEps);
  EXPECT_EQ(r.engine.listDepth, 1);
}

TEST(ArrayPlacement, OuterDelimitersAndBorderMatrix) {
  Rig r(u"\\begin{pmatrix}a&b\\\\c&d\\end{pmatrix}");
  const Box withDelims = r.table(r.first());
  const Box inner = r.table(*grid(ArrayKind::matrix, u"matrix", {{u"a", u"b"}, {u"c", u"d"}}));
  const double axis = constant("axisHeight");
  // A delimiter is centred on the axis, so it has to cover twice the larger distance from the axis
  // to an edge. It may fall a little short: for req = 2.4 the size is max(2.162, 1.9) = 2.162.
  const double req = 2 * std::max(inner.height - axis, inner.depth + axis);
  const double size = std::max(0.901 * req, req - 0.5);
  const Box open = r.engine.delimiter(u"(", r.ctx(), {}, size);
  const Box close = r.engine.delimiter(u")", r.ctx(), {}, size);
  // The inner table has no outer gaps, so the delimiters stand directly against its columns.
  EXPECT_NEAR(withDelims.width, open.width + inner.width + close.width, kEps);
  EXPECT_NEAR(withDelims.height, std::max(inner.height, open.height), kEps);

  auto bm = grid(ArrayKind::matrix, u"\\bordermatrix", {{u"", u"1", u"2"}, {u"x", u"1", u"2"}, {u"y", u"3", u"4"}});
  const Box b = r.table(*bm);
  const auto g = glyphsOf(b);
  // The corner cell is empty, so the cells hold eight glyphs. The opening parenthesis is drawn
  // after them, at index 8.
  ASSERT_GT(g.size(), 8u);
  const double w0 = std::max(symWidth(r, u"x"), symWidth(r, u"y"));
  // The first glyph is the 1 of the border row, in column 1. The gap in front of it is wider than
  // the usual 1 em, which leaves room for the parenthesis.
  EXPECT_NEAR(g[0].x, w0 + 0.5 + 0.65 + 0.5, kEps);  // 0.65 em more after the border column
  // The parentheses enclose only the two rows below the border row, 2 times 1.2 em.
  const Box paren = r.engine.delimiter(u"(", r.ctx(), {}, 2.4);
  EXPECT_NEAR(g[8].x, w0 + 0.5, kEps);  // "(" in front of column 1's gap
  // The axis runs through the middle of rows 1 and 2, 2.4 em below the top.
  const double reach = std::max(0.0, (paren.height + paren.depth - 2.4) / 2);
  EXPECT_NEAR(b.height, 2.4 + axis + std::max(0.0, reach - 1.2), kEps);
  EXPECT_NEAR(b.depth, 1.2 - axis + reach, kEps);
  // A single cell is all border and leaves no inner matrix to enclose.
  EXPECT_NO_THROW(r.table(*grid(ArrayKind::matrix, u"\\bordermatrix", {{u"a"}})));
}

TEST(ArrayPlacement, SmallTablesAndDelimiterSizesByKind) {
  // Only smallmatrix is small: the delimited small matrices keep the 0.5 em half gaps and struts.
  Rig r(u"\\begin{smallmatrix}x&x\\\\x&x\\end{smallmatrix}\\begin{psmallmatrix}x&x\\\\x&x\\end{psmallmatrix}");
  const double k = constant("scriptPercentScaleDown");
  const Box xb = r.engine.nodeBox(*cell(u"x"), r.ctx().withStyle(MathStyle::script, false));
  const double wm = xb.width;
  const struct {
    size_t index;
    double half, rowPitch;
  } small[] = {{0, 0.2777777777777778, 0.6}, {1, 0.5, 1.2}};
  for (const auto& c : small) {
    const Box t = r.table(*r.parse.root().items.at(c.index)->as<ArrayNode>());
    auto g = glyphsOf(t);
    // The parentheses are the first and last glyphs of the second table. Without them both tables
    // have the same four symbols and can share the checks.
    if (c.index == 1) g = std::vector<GlyphItem>(g.begin() + 1, g.end() - 1);  // drop the parentheses
    ASSERT_EQ(g.size(), 4u) << c.index;
    EXPECT_NEAR(g[1].x - g[0].x, wm + 2 * c.half * k, kEps) << c.index;
    // 0.6 / 1.2 gives 0.5 for `smallmatrix`, so struts of 0.42 and 0.18, and 1 for the other. Both
    // are then scaled by k.
    const double strut = c.rowPitch / 1.2;  // the stretch factor
    // The symbol itself may be taller than a halved strut, so each part of the row distance takes
    // the larger of the two.
    EXPECT_NEAR(g[2].y - g[0].y, std::max(0.84 * strut * k, xb.height) + std::max(0.36 * strut * k, xb.depth), kEps)
        << c.index;
  }
  // Delimiters: alignments take max(0.95 x, x - 0.1 em), everything else max(0.901 x, x - 0.5 em).
  const double axis = constant("axisHeight");
  for (const auto kind : {ArrayKind::aligned, ArrayKind::matrix, ArrayKind::gathered, ArrayKind::cases}) {
    auto plain = grid(kind, u"x", {{u"a"}, {u"b"}, {u"c"}, {u"d"}});
    const Box inner = r.table(*plain);
    plain->left = u"(";
    plain->right = u"]";
    const Box t = r.table(*plain);
    const double req = 2 * std::max(inner.height - axis, inner.depth + axis);
    const bool align = kind == ArrayKind::aligned || kind == ArrayKind::gathered;
    // The two formulas part clearly for tall tables. With req = 5.7 an alignment asks for
    // max(5.415, 5.6) = 5.6 and a matrix for max(5.136, 5.2) = 5.2.
    const double size = align ? std::max(0.95 * req, req - 0.1) : std::max(0.901 * req, req - 0.5);
    const Box open = r.engine.delimiter(u"(", r.ctx(), {}, size);
    const Box close = r.engine.delimiter(u"]", r.ctx(), {}, size);
    EXPECT_NEAR(t.width, open.width + inner.width + close.width, kEps) << static_cast<int>(kind);
    EXPECT_NEAR(t.height, std::max({inner.height, open.height, close.height}), kEps) << static_cast<int>(kind);
  }
}

// ---------------------------------------------------------------- fills

TEST(Fills, CountingSkipsOtherStructures) {
  std::vector<NodePtr> kids;
  kids.push_back(fill(SpaceRole::stretch));
  kids.push_back(sym(u"a"));
  kids.push_back(fill(SpaceRole::vertical));
  auto t = std::make_unique<TextGroupNode>(kSpan);
  std::vector<NodePtr> inner;
  inner.push_back(fill(SpaceRole::dotFill));
  t->body = std::make_unique<RowNode>(std::move(inner), kSpan);
  kids.push_back(std::move(t));
  auto f = std::make_unique<FracNode>(kSpan);
  f->num = fill(SpaceRole::stretch);
  kids.push_back(std::move(f));
  const NodePtr r = rowOf(std::move(kids));
  // Counted are the stretch at the top level and the dots inside the text group. Vertical space is
  // no horizontal fill, and a fraction has a width of its own, so the fill in its numerator cannot
  // take part.
  EXPECT_EQ(detail::countFills(*r), 2);
}

TEST(Fills, DotsBracesArrowsAndRules) {
  Rig r;
  // \dotfill outside a table: 2 em, 4 dots, 0.12 em margins.
  const auto dots = fill(SpaceRole::dotFill);
  const Box d = r.engine.fillBox(*dots, r.ctx());
  const auto g = glyphsOf(d);
  ASSERT_EQ(g.size(), 4u);
  // Each dot has a cell of 0.44 em and four of them fit into 2 em. The remaining 0.24 is split
  // into margins of 0.12, and 0.081 is the space to the left of the dot within its cell.
  EXPECT_NEAR(g[0].x, 0.12 + 0.081, kEps);
  EXPECT_NEAR(g[1].x - g[0].x, 0.44, kEps);

  // \hdotsfor with factor 2: 0.1667 em on each side of a dot.
  const auto hd = fill(SpaceRole::dotsForColumns, 2);
  const auto* row = r.engine.withFills(*hd, 3)->as<RowNode>();
  ASSERT_NE(row, nullptr);
  // The pitch is about 0.611, so four dots fit into 3 em and leave margins of about 0.277. Each
  // dot brings three items, space, dot and space, and the two margins make 14 in all.
  const double a = 2 * 1.5 / 18, pitch = 2 * a + 0.278;
  ASSERT_EQ(row->items.size(), 2 + 3 * 4u);
  EXPECT_NEAR(row->items[1]->as<SpaceNode>()->width->value, a, kEps);
  EXPECT_NEAR(row->items[0]->as<SpaceNode>()->width->value, (3 - 4 * pitch) / 2, kEps);

  // The dot count is capped.
  const auto* many = r.engine.withFills(*dots, 1e9)->as<RowNode>();
  // The cap of 10000 dots bounds the number of nodes whatever width is asked for.
  EXPECT_EQ(many->items.size(), 2 + 3 * 10000u);

  // Arrows: the shortest extensible arrow up to 0.7 em; nothing at width 0.
  const auto arrow = fill(SpaceRole::rightArrowFill);
  const auto* x = r.engine.withFills(*arrow, 0.5)->as<ExtArrowNode>();
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->cmd, u"\\xrightarrow");
  EXPECT_EQ(x->above->as<SpaceNode>()->width->value, 0);
  // The arrow is 0.7 em long by itself. The rest of the wanted width comes from an empty label
  // above it, here 2 - 0.7 = 1.3.
  EXPECT_NEAR(r.engine.withFills(*arrow, 2)->as<ExtArrowNode>()->above->as<SpaceNode>()->width->value, 1.3, kEps);
  EXPECT_EQ(r.engine.withFills(*fill(SpaceRole::leftArrowFill), 1)->as<ExtArrowNode>()->cmd, u"\\xleftarrow");
  EXPECT_EQ(r.engine.withFills(*fill(SpaceRole::leftArrowFill), 1)->as<ExtArrowNode>()->arrow, u"\u2190");

  // Braces: the font's stretchable brace below 1.8 em, four pieces and two rules from there on.
  const auto down = fill(SpaceRole::downBraceFill);
  const auto* narrow = r.engine.withFills(*down, 1.0)->as<BraceNode>();
  ASSERT_NE(narrow, nullptr);
  EXPECT_TRUE(narrow->over);
  EXPECT_EQ(narrow->brace, u"\u23DE");
  const auto* wide = r.engine.withFills(*down, 2.0)->as<RowNode>();
  ASSERT_NE(wide, nullptr);
  // The order is piece, rule, piece, piece, rule, piece.
  ASSERT_EQ(wide->items.size(), 6u);
  EXPECT_EQ(wide->items[0]->as<SymbolNode>()->text, u"\U000F0029");
  EXPECT_EQ(wide->items[3]->as<SymbolNode>()->cmd, u"\\bracelu");
  // Four pieces of 0.45 em take 1.8 em, and the two rules share what is left: (2.0 - 1.8) / 2.
  // This is also why the pieces cannot be used below 1.8 em.
  EXPECT_NEAR(wide->items[1]->as<RuleNode>()->width.value, 0.1, kEps);
  const auto* up = r.engine.withFills(*fill(SpaceRole::upBraceFill), 1.0)->as<BraceNode>();
  EXPECT_FALSE(up->over);

  // At width 0 nothing is drawn and nothing takes space.
  for (SpaceRole role : {SpaceRole::dotFill, SpaceRole::dotsForColumns, SpaceRole::rightArrowFill,
                         SpaceRole::downBraceFill, SpaceRole::upBraceFill, SpaceRole::stretch, SpaceRole::ruleFill}) {
    const auto f = fill(role);
    const Box b = r.engine.nodeBox(*r.engine.withFills(*f, 0), r.ctx());
    EXPECT_EQ(b.width, 0);
    // A rectangle of width 0 may remain in the list, but no glyph or other item.
    for (const auto& it : b.list()) {
      const auto* rect = std::get_if<RectItem>(&it);
      ASSERT_NE(rect, nullptr);
      EXPECT_EQ(rect->width, 0);
    }
  }
}

TEST(Fills, CellsShareTheirSpareWidth) {
  Rig r;
  const double wa = symWidth(r, u"a");
  auto n = grid(ArrayKind::array, u"array", {{}, {}});
  n->columnsGiven.push_back(col(u"l"));
  std::vector<NodePtr> kids;
  kids.push_back(fill(SpaceRole::stretch));
  kids.push_back(sym(u"a"));
  kids.push_back(fill(SpaceRole::dotFill));
  n->rows[0].cells.push_back(rowOf(std::move(kids)));
  n->rows[1].cells.push_back(ruleOf(4, 0.1));
  const Box t = r.table(*n);
  const auto g = glyphsOf(t);
  // The rule in the second row makes the column 4 em wide. What a leaves free is split evenly
  // between the two fills on its sides.
  const double each = (4 - wa) / 2;
  // One glyph is the a itself; the rest are dots, one for each full 0.44 em of the second share.
  ASSERT_EQ(g.size(), 1 + static_cast<size_t>(std::floor(each / 0.44)));
  EXPECT_NEAR(g[0].x, 0.5 + each, kEps);
  EXPECT_GT(g[1].x, 0.5 + each + wa);

  // A fill inside a fraction keeps its plain width and the cell keeps its alignment.
  auto m = grid(ArrayKind::array, u"array", {{}, {}});
  m->columnsGiven.push_back(col(u"r"));
  auto f = std::make_unique<FracNode>(kSpan);
  f->num = fill(SpaceRole::stretch);
  f->den = cell(u"a");
  m->rows[0].cells.push_back(std::move(f));
  m->rows[1].cells.push_back(ruleOf(4, 0.1));
  const auto fg = glyphsOf(r.table(*m));
  ASSERT_EQ(fg.size(), 1u);
  // The cell is right aligned in 4 em, so the a of the denominator lies in the right half. Had the
  // fraction been stretched, the letter would sit near the middle.
  EXPECT_GT(fg[0].x, 0.5 + 2);
}

// The horizontal extent of the items that are not glyphs of the given objects.
std::pair<double, double> spanOf(const std::vector<DisplayItem>& items) {
  // The limits start reversed so that the first item sets both. An empty list returns them
  // unchanged, so the result means something only for a list with items.
  double l = 1e9, rt = -1e9;
  for (const auto& it : items) {
    const EmRect b = itemBounds(it);
    l = std::min(l, b.left), rt = std::max(rt, b.right);
  }
  return {l, rt};
}

TEST(Fills, ArrowAndPlainFillsSpanTheirCellInEveryStyle) {
  // The cell is 4 em wide (a 4 em rule below it); its fills take all of it, in text and script style.
  for (const MathStyle style : {MathStyle::text, MathStyle::script}) {
    Rig r;
    // The gaps of the table shrink with its style but the 4 em rule does not. That is why k
    // multiplies the 0.5 below and not the 4.
    const double k = style == MathStyle::script ? constant("scriptPercentScaleDown") : 1.0;
    for (SpaceRole role : {SpaceRole::rightArrowFill, SpaceRole::leftArrowFill}) {
      auto n = grid(ArrayKind::array, u"array", {{}, {}});
      n->style = style;
      n->columnsGiven.push_back(col(u"c"));
      n->rows[0].cells.push_back(fill(role));
      n->rows[1].cells.push_back(ruleOf(4, 0.1));
      const Box t = r.table(*n);
      std::vector<DisplayItem> arrow;
      // Leaves out the 4 em rule of the second row, recognised by its width, and keeps all that
      // belongs to the arrow, including short rules it may be built from.
      for (const auto& it : t.list())
        if (!std::holds_alternative<RectItem>(it) || std::get<RectItem>(it).width < 3.9) arrow.push_back(it);
      ASSERT_FALSE(arrow.empty());
      const auto [l, rt] = spanOf(arrow);
      EXPECT_GE(l, 0.5 * k - kEps);
      EXPECT_LE(rt, 0.5 * k + 4 + kEps);
      // The drawn arrow must cover at least 98 percent of the cell. The two checks above keep it
      // from sticking out on either side.
      EXPECT_GE(rt - l, 0.98 * 4) << static_cast<int>(style);
    }
    // Dots are centred in the cell, whatever the width of a dot in this style.
    {
      auto n = grid(ArrayKind::array, u"array", {{}, {}});
      n->style = style;
      n->columnsGiven.push_back(col(u"c"));
      n->rows[0].cells.push_back(fill(SpaceRole::dotFill));
      n->rows[1].cells.push_back(ruleOf(4, 0.1));
      const auto g = glyphsOf(r.table(*n));
      ASSERT_GE(g.size(), 8u);
      const double x0 = 0.5 * k, right = g.back().x + g.back().advance();
      // The free space to the left of the first dot equals that to the right of the last one.
      EXPECT_NEAR(g.front().x - x0, x0 + 4 - right, kEps) << static_cast<int>(style);
      EXPECT_LE(right, x0 + 4);
    }
    // "a \hfill b": b ends where the column ends.
    auto n = grid(ArrayKind::array, u"array", {{}, {}});
    n->style = style;
    n->columnsGiven.push_back(col(u"c"));
    std::vector<NodePtr> kids;
    kids.push_back(sym(u"a"));
    kids.push_back(fill(SpaceRole::stretch));
    kids.push_back(sym(u"b"));
    n->rows[0].cells.push_back(rowOf(std::move(kids)));
    n->rows[1].cells.push_back(ruleOf(4, 0.1));
    const auto g = glyphsOf(r.table(*n));
    ASSERT_EQ(g.size(), 2u);
    EXPECT_NEAR(g[0].x, 0.5 * k, kEps);
    const double wb = r.engine.nodeBox(*cell(u"b"), r.ctx().withStyle(style, false)).width;
    // The right edge of b is checked and not its origin, so its width is measured in the same
    // style as the table.
    EXPECT_NEAR(g[1].x + wb, 0.5 * k + 4, kEps);
  }
}

TEST(Fills, OneColumnDotsFillTheirColumn) {
  Rig r(u"\\begin{matrix}\\rule{2em}{1pt}\\\\\\hdotsfor{1}\\end{matrix}\\begin{matrix}\\hdotsfor{1}&b\\end{matrix}");
  // With factor 1 the pitch is about 0.445, so four dots fit into the 2 em given by the rule and
  // the margins are about 0.111.
  const double a = 1.5 / 18, pitch = 2 * a + 0.278;
  const auto dots = glyphsOf(r.table(*r.parse.root().items.at(0)->as<ArrayNode>()));
  ASSERT_EQ(dots.size(), 4u);
  EXPECT_NEAR(dots[0].x, (2 - 4 * pitch) / 2 + a, kEps);
  EXPECT_NEAR(dots[3].x - dots[0].x, 3 * pitch, kEps);
  // A column holding only the dots has no width to fill.
  EXPECT_EQ(glyphsOf(r.table(*r.parse.root().items.at(1)->as<ArrayNode>())).size(), 1u);
}

// ---------------------------------------------------------------- CD

std::unique_ptr<CdArrowNode> cdArrow(const char16_t* dir, NodePtr a = nullptr, NodePtr b = nullptr) {
  auto n = std::make_unique<CdArrowNode>(kSpan);
  // The direction is a word: right, left, up, down or none. The labels `a` and `b` may be null.
  n->dir = dir;
  n->a = std::move(a);
  n->b = std::move(b);
  return n;
}

TEST(CdGrid, HorizontalArrowColumns) {
  Rig r;
  const double wA = symWidth(r, u"A"), wB = symWidth(r, u"B");
  auto n = grid(ArrayKind::cd, u"CD", {{u"A"}});
  n->rows[0].cells.push_back(cdArrow(u"right"));
  n->rows[0].cells.push_back(cell(u"B"));
  const Box b = r.table(*n);
  // The arrow cell is a column of 4 em of its own, and a diagram adds no gaps between its columns.
  EXPECT_NEAR(b.width, wA + 4 + wB, kEps);
  EXPECT_NEAR(glyphsOf(b).back().x, wA + 4, kEps);
  // Called directly, `cdArrow` fills exactly the length it is given.
  EXPECT_NEAR(r.engine.cdArrow(*cdArrow(u"right"), r.ctx(), 3).width, 3, kEps);
  Rig parsed(u"\\begin{CD} A @>>> B \\end{CD}");
  EXPECT_NEAR(parsed.table(parsed.first()).width, wA + 4 + wB, kEps);

  // A label wider than 2.3 em widens the column to label + 1.7 em.
  n->rows[0].cells[1] = cdArrow(u"right", ruleOf(3, 0.1));
  const Box wide = r.table(*n);
  // The label is 3 em wide, so the arrow column becomes 3 + 1.7 = 4.7. At 2.3 em both rules give
  // 4, so the width grows without a jump.
  EXPECT_NEAR(wide.width, wA + 4.7 + wB, kEps);
  EXPECT_NEAR(r.engine.cdArrow(*cdArrow(u"left", ruleOf(3, 0.1)), r.ctx(), 3.7).width, 3.7, kEps);
}

TEST(CdGrid, VerticalArrowRows) {
  Rig r;
  // Objects and arrows alternate in both directions, so the middle row has arrows in the object
  // columns and an empty place between them.
  auto n = grid(ArrayKind::cd, u"CD", {{u"A", u"", u"B"}, {}, {u"C", u"", u"D"}});
  n->rows[1].cells.push_back(cdArrow(u"down"));
  n->rows[1].cells.push_back(cdArrow(u"none"));
  n->rows[1].cells.push_back(cdArrow(u"up"));
  const Box b = r.table(*n);
  const auto g = glyphsOf(b);
  const double hA = r.engine.nodeBox(*cell(u"A"), r.ctx()).height;
  const double dA = r.engine.nodeBox(*cell(u"A"), r.ctx()).depth;
  // Rows: objects (0.84 / 0.36 struts), arrows (1.5 / 0.8), objects; 0.3 em between rows.
  const double h0 = std::max(0.84, hA), d0 = std::max(0.36, dA);
  ASSERT_GE(g.size(), 6u);
  // From the baseline of A to that of D: the depth of the object row, 0.3, the arrow row of 1.5 +
  // 0.8, 0.3 and the height of the next object row. With plain struts this is 4.1.
  EXPECT_NEAR(g.back().y - g.front().y, d0 + 0.3 + 2.3 + 0.3 + h0, kEps);
  EXPECT_NEAR(b.height + b.depth, 2 * (h0 + d0) + 2.3 + 0.6, kEps);
  // The down arrow is in column 0, the up arrow in column 4 (past the 4 em arrow column).
  const double wA = symWidth(r, u"A");
  // Cuts off A and B at the front and C and D at the back, so that only the glyphs of the two
  // arrows remain.
  std::vector<GlyphItem> arrows(g.begin() + 2, g.end() - 2);
  ASSERT_FALSE(arrows.empty());
  EXPECT_LT(arrows.front().x, wA);
  EXPECT_GT(arrows.back().x, wA + 4);
  // Vertical arrows reach 0.9 of the row's height plus depth.
  const Box down = r.engine.cdArrow(*cdArrow(u"down"), r.ctx(), 2.3);
  // The length passed in is the height plus depth of the row, and the arrow has to reach nine
  // tenths of it, here 2.07.
  EXPECT_GE(down.height + down.depth, 0.9 * 2.3 - kEps);
  const double axis = constant("axisHeight");
  EXPECT_NEAR((down.height - down.depth) / 2, axis, kEps);
}

TEST(CdGrid, ArrowLengthsInsideTheGrid) {
  Rig r(u"\\begin{CD}A @>>> B\\end{CD}\\begin{CD}A\\\\@VVV\\\\A\\end{CD}\\begin{CD}f@>>>f\\end{CD}");
  const auto& kids = r.parse.root().items;
  const double wA = symWidth(r, u"A");
  {
    // The arrow column is 4 em; the arrow in it 3 em, centred.
    const Box b = r.table(*kids.at(0)->as<ArrayNode>());
    // The objects A and B are the first and last items, so everything between them belongs to the
    // arrow.
    std::vector<DisplayItem> arrow(b.list().begin() + 1, b.list().end() - 1);
    const auto [l, rt] = spanOf(arrow);
    EXPECT_GE(l, wA + 0.5 - kEps);
    EXPECT_LE(rt, wA + 3.5 + kEps);
    EXPECT_GE(rt - l, 0.98 * 3);
    EXPECT_NEAR(b.width, wA + 4 + symWidth(r, u"B"), kEps);
  }
  {
    // The arrow row is 1.5 em high and 0.8 em deep; the arrow reaches 0.9 of that, on the axis.
    const Box b = r.table(*kids.at(1)->as<ArrayNode>());
    const auto g = glyphsOf(b);
    ASSERT_GE(g.size(), 3u);
    const Box A = r.engine.nodeBox(*cell(u"A"), r.ctx());
    // The baseline of the arrow row: from A's baseline down by the depth of its row, the 0.3
    // between rows and the arrow row's height of 1.5.
    const double base = g.front().y + std::max(0.36, A.depth) + 0.3 + 1.5;
    double top = 1e9, bottom = -1e9;
    for (size_t i = 1; i + 1 < g.size(); ++i) {
      const EmRect e = itemBounds(g[i]);
      top = std::min(top, e.top), bottom = std::max(bottom, e.bottom);
    }
    EXPECT_GE(bottom - top, 0.9 * 2.3 - kEps);
    // y grows downward, so the axis is found by subtracting its height from the baseline.
    EXPECT_NEAR((top + bottom) / 2, base - constant("axisHeight"), kEps);
    EXPECT_GE(top, base - 1.5 - kEps);
    EXPECT_LE(bottom, base + 0.8 + kEps);
    EXPECT_NEAR(g.back().y - base, 0.8 + 0.3 + std::max(0.84, A.height), kEps);
  }
  // The box takes in arrows that stick out, never the ink of the objects.
  EXPECT_NEAR(r.table(*kids.at(2)->as<ArrayNode>()).width, 2 * symWidth(r, u"f") + 4, kEps);
  auto edge = grid(ArrayKind::cd, u"CD", {{u"A"}, {}});
  edge->rows[1].cells.push_back(cdArrow(u"down", ruleOf(2, 0.1)));
  const Box e = r.table(*edge);
  const double aw = r.engine.cdArrow(*cdArrow(u"down", ruleOf(2, 0.1)), r.ctx(), 2.3).width;
  ASSERT_GT(aw, wA);
  // The label makes the arrow wider than the A above it. The box takes the arrow's width and the A
  // moves in, so that both share the same centre.
  EXPECT_NEAR(e.width, aw, kEps);
  EXPECT_NEAR(glyphsOf(e).front().x, (aw - wA) / 2, kEps);
}

TEST(CdGrid, ArrowRowsAndLabelsPadding) {
  Rig r;
  // A "none" arrow makes a row of horizontal arrows an arrow row.
  auto n = grid(ArrayKind::cd, u"CD", {{u"A"}});
  n->rows[0].cells.push_back(cdArrow(u"right"));
  n->rows[0].cells.push_back(cell(u"B"));
  n->rows[0].cells.push_back(cdArrow(u"none"));
  const Box b = r.table(*n);
  // An arrow row is 1.5 + 0.8 high and deep. As an object row, with plain struts, it would come to
  // 1.2.
  EXPECT_NEAR(b.height + b.depth, 2.3, kEps);

  // A vertical arrow with a left label only is padded on the right.
  const Box plain = r.engine.cdArrow(*cdArrow(u"down"), r.ctx(), 2.3);
  const Box labelled = r.engine.cdArrow(*cdArrow(u"down", ruleOf(1, 0.1)), r.ctx(), 2.3);
  // The label of 1 em and a space of 0.15 stand on the left. The same 1.15 is added on the right,
  // so the arrow stays in the middle of its box.
  EXPECT_NEAR(labelled.width, plain.width + 2 * 1.15, kEps);
  EXPECT_EQ(r.engine.cdArrow(*cdArrow(u"none"), r.ctx(), 2.3).width, 0);

  // A label sticking out of the grid stays inside the box.
  auto edge = grid(ArrayKind::cd, u"CD", {{u"A"}, {}});
  // The label is 3 em high, more than the 2.3 em of an arrow row, so it sticks out vertically as
  // well as sideways. All its items must still fall inside the box.
  edge->rows[1].cells.push_back(cdArrow(u"down", ruleOf(2, 3)));
  const Box e = r.table(*edge);
  for (const auto& it : e.list()) {
    const EmRect rc = itemBounds(it);
    EXPECT_GE(rc.left, -kEps);
    EXPECT_LE(rc.right, e.width + kEps);
    EXPECT_GE(rc.top, -e.height - kEps);
    EXPECT_LE(rc.bottom, e.depth + kEps);
  }

  // Outside a grid an arrow is 2.5 em long.
  std::vector<NodePtr> root;
  root.push_back(cdArrow(u"right"));
  FakeShaper shaper;
  // Laid out as a formula of its own, the arrow has no column to give it a length.
  EXPECT_NEAR(layoutFormula(resultOf(std::move(root)), {}, shaper).root.width, 2.5, kEps);
}

// ---------------------------------------------------------------- hostile input

TEST(ArrayRobustness, MalformedTablesLayOut) {
  Rig r;
  std::vector<std::unique_ptr<ArrayNode>> tables;
  tables.push_back(grid(ArrayKind::array, u"array", {}));
  tables.push_back(grid(ArrayKind::matrix, u"matrix", {{u"a"}, {u"a", u"b", u"c"}, {}}));
  {
    auto n = grid(ArrayKind::array, u"tabular", {{u"a"}});
    // One row with a null cell, a spanning cell without a body and a span of the largest int.
    // Adding to such a count before clamping it would overflow.
    n->rows[0].cells.push_back(nullptr);
    n->rows[0].cells.push_back(std::make_unique<MultiColumnNode>(kSpan));  // no body
    auto mc = std::make_unique<MultiColumnNode>(kSpan);
    mc->count = 2147483647;
    mc->body = cell(u"x");
    n->rows[0].cells.push_back(std::move(mc));
    HLine cl = hline(-1);
    // Both ends of the range lie outside the table, and the weight is negative. The same rule is
    // used above the row and at the end.
    cl.from = -5;
    cl.to = 100;
    n->rows[0].rules.push_back(cl);
    n->trailingRules.push_back(cl);
    n->columnsGiven.push_back(bar());
    n->columnsGiven.push_back(bar());
    tables.push_back(std::move(n));
  }
  {
    // A ranged rule in a table with bars but without any row or column to measure it by.
    auto n = grid(ArrayKind::array, u"array", {});
    HLine cl = hline();
    cl.from = 1;
    cl.to = 2;
    n->trailingRules.push_back(cl);
    n->columnsGiven.push_back(bar());
    tables.push_back(std::move(n));
  }
  // Spans of zero, below zero and far past the last row, each with a negative width.
  for (int count : {0, -7, 50}) {
    auto n = grid(ArrayKind::array, u"array", {{}, {u"b"}});
    auto mr = std::make_unique<MultiRowNode>(kSpan);
    mr->count = count;
    mr->pos = count < 0 ? u"b" : u"t";
    mr->width = Dimension{-3, LengthUnit::em};
    mr->body = cell(u"x");
    n->rows[0].cells.push_back(std::move(mr));
    tables.push_back(std::move(n));
  }
  {
    auto n = grid(ArrayKind::cd, u"CD", {{}, {u"a"}});
    n->rows[0].cells.push_back(cdArrow(u"up"));
    n->rows[0].cells.push_back(nullptr);
    tables.push_back(std::move(n));
  }
  for (auto kind : {ArrayKind::cases, ArrayKind::aligned, ArrayKind::substack, ArrayKind::multline}) {
    tables.push_back(grid(kind, u"x", {{u"a", u"", u"b"}, {}, {u"c"}}));
    tables.back()->stretch = -1;
  }
  for (const auto& n : tables) {
    Box b;
    ASSERT_NO_THROW(b = r.table(*n));
    // No NaN or infinity may come out, and the width must not be negative. A table without content
    // may have width 0.
    EXPECT_TRUE(std::isfinite(b.width) && std::isfinite(b.height) && std::isfinite(b.depth));
    EXPECT_GE(b.width, 0);
  }
  // Tables nested in cells with fills, and CD grids nested in arrow labels, lay out each level
  // once more only, not twice per level.
  std::u16string deep, cd;
  for (int k = 0; k < 40; ++k) {
    // The first ten levels hold a rule of 9 em and the deeper ones of 99 em, so the inner content
    // must reach the outermost width. The fill in each level needs the final column width, which
    // is what could cause repeated work.
    deep += uR"(\begin{array}{c}\rule{)" + std::u16string(k < 10 ? 1 : 2, u'9') + uR"(em}{1pt}\\a\dotfill )";
    cd += uR"(\begin{CD}A@>)";
  }
  deep += u"x";
  cd += u"x";
  // Forty levels are enough to expose doubling: two layouts per level would mean 2 to the power 40
  // for the innermost cell, and the test would not finish.
  for (int k = 0; k < 40; ++k) deep += uR"(\end{array})", cd += uR"(>>B\end{CD})";
  EXPECT_GT(lay(deep).root.width, 99);
  // Every level adds at least its two script-size objects.
  EXPECT_GT(lay(cd).root.width, 40 * 2);
  // Cut-off formulas lay out.
  const std::u16string srcs[] = {u"\\begin{pmatrix}a&b\\\\c&d\\end{pmatrix}", u"\\begin{cases}x&y\\\\z\\end{cases}",
                                 u"\\begin{aligned}a&=b\\\\&=c\\end{aligned}",
                                 u"\\begin{CD}A@>f>>B\\\\@VgVV@AAA\\\\C@=D\\end{CD}",
                                 u"\\begin{array}{c|@{}c:l}\\hline a&\\multicolumn{2}{|c|}{b\\dotfill}\\\\"
                                 u"\\cline{1-2}\\multirow{2}{*}{x}&\\cellcolor{red}y\\end{array}"};
  // Goes through each prefix, from the empty text to the complete formula, so a break inside a
  // command, an argument or an environment name is tried too.
  for (const auto& s : srcs)
    for (size_t i = 0; i <= s.size(); ++i) EXPECT_NO_THROW(lay(s.substr(0, i)));
}

}  // namespace
}  // namespace kolvane::layout
