/*
 * Pins the exact text that dimensions, colours, doubles, diagnostics and syntax nodes print, and
 * checks which strings are read as a dimension. The value tests mostly run tables of input and
 * expected result, some streaming the UTF-8 text so that a failure names its row. The node tests
 * build small trees by hand, without a parser, and compare whole dumps, so a change in field
 * order, quoting or omitted properties fails a string comparison. Arrays and proof trees are also
 * checked through their named child slots.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "kolvane/ast/diagnostic.h"
#include "kolvane/ast/nodes.h"
#include "kolvane/source/utf.h"

namespace kolvane {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// Infinities and NaN print as 16383.99999pt, negative only for minus infinity, and lose their own
// unit: an infinite em value comes out in pt. Below 0.0001 the number is rounded to five decimals,
// so 1/65536 (about 0.0000153) gives 0.00002 and -0.000004 gives a plain 0 without a sign.
TEST(Dimension, TextForms) {
  struct Case {
    Dimension d;
    std::u16string text;
  } cases[] = {
      {{1.5, LengthUnit::em}, u"1.5em"},
      {{-3, LengthUnit::pt}, u"-3pt"},
      {{2.54, LengthUnit::inch}, u"2.54in"},
      {{1, LengthUnit::sp}, u"1sp"},
      {{1.0 / 65536, LengthUnit::pt}, u"0.00002pt"},
      {{0.00005, LengthUnit::pt}, u"0.00005pt"},
      {{0.000004, LengthUnit::pt}, u"0pt"},
      {{-0.000004, LengthUnit::pt}, u"0pt"},
      {{-0.0, LengthUnit::mm}, u"0mm"},
      {{kInf, LengthUnit::em}, u"16383.99999pt"},
      {{-kInf, LengthUnit::cm}, u"-16383.99999pt"},
      {{std::nan(""), LengthUnit::em}, u"16383.99999pt"},
      {{1e21, LengthUnit::pt}, u"1000000000000000000000pt"},
      {{72.27, LengthUnit::mu}, u"72.27mu"},
      {{0.1, LengthUnit::ex}, u"0.1ex"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.d.toString(), c.text) << toUtf8(c.text);
}

TEST(Dimension, EqualityAndUnits) {
  // Equality compares number and unit as stored, with no conversion, so 1cm and 10mm differ. The
  // extra parentheses keep the macro from splitting the braced values at their commas.
  EXPECT_NE((Dimension{1, LengthUnit::cm}), (Dimension{10, LengthUnit::mm}));
  EXPECT_EQ((Dimension{1, LengthUnit::em}), (Dimension{1.0, LengthUnit::em}));
  // NaN is unequal to itself, so two dimensions built alike from it still differ.
  EXPECT_NE((Dimension{std::nan(""), LengthUnit::em}), (Dimension{std::nan(""), LengthUnit::em}));
  EXPECT_EQ((-Dimension{2, LengthUnit::bp}), (Dimension{-2, LengthUnit::bp}));
  EXPECT_EQ(toString(LengthUnit::inch), u"LengthUnit.inch");
  EXPECT_TRUE(std::isnan(points(LengthUnit::mu)));
  EXPECT_DOUBLE_EQ(points(LengthUnit::inch), 72.27);
}

// Two minus signs cancel, and a comma serves as a decimal point. Spaces may surround the number
// and the unit but not split the number, so "3 mu" passes and "1 . 5pt" fails. Unit names are
// case-sensitive and must end the text, which rejects 3PT and 3pts.
TEST(ParseDimension, Cases) {
  struct Case {
    std::u16string text;
    std::optional<Dimension> d;
  } cases[] = {
      {u" 12pt ", Dimension{12, LengthUnit::pt}},
      {u"--1.5em", Dimension{1.5, LengthUnit::em}},
      {u"-+-,5cm", Dimension{0.5, LengthUnit::cm}},
      {u"1,25in", Dimension{1.25, LengthUnit::inch}},
      {u"3 mu", Dimension{3, LengthUnit::mu}},
      {u"1.pt", Dimension{1, LengthUnit::pt}},
      {u"-3pt", Dimension{-3, LengthUnit::pt}},
      {u"\u00A02pt\u3000", Dimension{2, LengthUnit::pt}},
      {u"3", std::nullopt},
      {u"3pts", std::nullopt},
      {u"3PT", std::nullopt},
      {u"pt", std::nullopt},
      {u"3xy", std::nullopt},
      {u".pt", std::nullopt},
      {u"1 . 5pt", std::nullopt},
      // More digits than a double holds: huge, not zero.
      {std::u16string(400, u'9') + u"pt", Dimension{std::numeric_limits<double>::infinity(), LengthUnit::pt}},
      {u"-" + std::u16string(400, u'9') + u"pt", Dimension{-std::numeric_limits<double>::infinity(), LengthUnit::pt}},
  };
  for (const auto& c : cases) EXPECT_EQ(parseDimension(c.text), c.d) << toUtf8(c.text);
}

TEST(LatexColor, TextForm) {
  // The stored value has alpha in its top byte while the text puts it last, and a full alpha of
  // 0xFF is left out.
  EXPECT_EQ(LatexColor{0xFF00FF00}.toString(), u"#00ff00");
  EXPECT_EQ(LatexColor{0x8000FF00}.toString(), u"#00ff0080");
}

// Exponent form covers magnitudes below 1e-6 and from 1e21 up, so 0.000001 and 1e20 still print in
// plain digits. Plain whole numbers end in .0, but 1e-7 gets no such ending.
TEST(FormatDouble, DumpForm) {
  struct Case {
    double v;
    std::u16string text;
  } cases[] = {{1, u"1.0"}, {0.5, u"0.5"}, {-2.25, u"-2.25"}, {1e-7, u"1e-7"}, {1.5e-7, u"1.5e-7"},
               {0.000001, u"0.000001"}, {1e21, u"1e+21"}, {1e20, u"100000000000000000000.0"},
               {123.456, u"123.456"}, {0.1 + 0.2, u"0.30000000000000004"}};
  for (const auto& c : cases) EXPECT_EQ(formatDouble(c.v), c.text);
}

TEST(Diagnostic, TextForm) {
  Diagnostic d{u"doubledBackslashes", u"msg", SourceSpan(0, 6), Severity::warning};
  EXPECT_EQ(d.toString(), u"warning doubledBackslashes at [0, 6): msg");
  Diagnostic e{u"x", u"y", std::nullopt, Severity::error};
  EXPECT_EQ(e.toString(), u"error x at null: y");
  EXPECT_EQ(SourceSpan::between(7, 3), SourceSpan(3, 7));
  // The covering span also takes in the gap from 4 to 6 that belongs to neither span.
  EXPECT_EQ(SourceSpan(2, 4).cover({6, 9}), SourceSpan(2, 9));
  EXPECT_EQ(SourceSpan(3, 7).toString(), u"[3, 7)");
}

// Dumps do not show spans, so most tests can leave the position at 0.
NodePtr sym(std::u16string t, int at = 0) {
  return std::make_unique<SymbolNode>(std::move(t), AtomType::ord, SourceSpan(at, at + 1));
}

TEST(Nodes, PropsAndDumps) {
  auto x = sym(u"x");
  Props p = x->props();
  ASSERT_EQ(p.size(), 4u);
  EXPECT_EQ(p[0].first, u"text");
  // An unset property keeps its place in the list as monostate, so indexes stay fixed, while the
  // dump leaves it out.
  EXPECT_TRUE(std::holds_alternative<std::monostate>(p[2].second));
  EXPECT_EQ(x->toString(), u"(sym text=\"x\" atom=\"ord\")");

  RaiseNode raise({0, 1});
  Props rp = raise.props();
  ASSERT_EQ(rp.size(), 4u);
  for (int i = 1; i < 4; ++i) EXPECT_TRUE(std::holds_alternative<std::monostate>(rp[i].second));

  StyleNode style({0, 1});
  // With keepStyle set, the dump shows the cramped flag but no style name.
  style.keepStyle = true;
  style.cramped = true;
  style.body = std::make_unique<RowNode>(std::vector<NodePtr>{}, SourceSpan(0, 0));
  EXPECT_EQ(style.toString(), u"(style cramped (row))");

  EncloseNode enc({0, 1});
  // Given with box second, yet the property text lists box first.
  enc.notation = {u"updiagonalstrike", u"box"};
  EXPECT_EQ(std::get<std::u16string>(enc.props()[0].second), u"box,updiagonalstrike");

  LineNode under({0, 1});
  under.over = false;
  EXPECT_EQ(under.kind(), u"underline");

  // The text is four characters: a, backslash, quote, b. The dump puts a backslash before each of
  // the middle two.
  SymbolNode quote(u"a\\\"b", AtomType::ord, {0, 1});
  EXPECT_EQ(quote.toString(), u"(sym text=\"a\\\\\\\"b\" atom=\"ord\")");

  std::vector<NodePtr> kids;
  kids.push_back(sym(u"a"));
  RowNode row(std::move(kids), {0, 1}, false, true);
  EXPECT_EQ(row.toString(), u"(row incomplete (sym text=\"a\" atom=\"ord\"))");

  FracNode frac({0, 3});
  frac.num = sym(u"a");
  frac.den = sym(u"b", 2);
  frac.bar = Dimension{0.5, LengthUnit::pt};
  EXPECT_EQ(frac.toString(),
            u"(frac bar=0.5pt num:(sym text=\"a\" atom=\"ord\") den:(sym text=\"b\" atom=\"ord\"))");

  AccentNode acc({0, 1});
  acc.base = sym(u"e");
  acc.accent = u"^";
  acc.skew = 1;
  EXPECT_EQ(acc.toString(), u"(accent accent=\"^\" skew=1.0 (sym text=\"e\" atom=\"ord\"))");
}

TEST(Nodes, ArrayDump) {
  ArrayNode arr({0, 10});
  arr.env = u"array";
  auto col = std::make_unique<AlignColumn>();
  col->align = u"p";
  col->width = Dimension{2, LengthUnit::cm};
  arr.columnsGiven.push_back(std::move(col));
  arr.columnsGiven.push_back(std::make_unique<SeparatorColumn>());
  ArrayRow r;
  r.cells.push_back(sym(u"a"));
  r.cells.push_back(sym(u"b"));
  r.rules.push_back(HLine{});
  // The label is dumped as it stands, so its inner quote lacks the backslash that symbol text
  // gets.
  r.label = u"q\"x";
  r.numbered = true;
  r.gap = Dimension{1, LengthUnit::ex};
  arr.rows.push_back(std::move(r));
  HLine mid;
  // The dump drops the backslash and joins the column range, giving cmidrule2-3; a default HLine
  // prints as hline.
  mid.cmd = u"\\cmidrule";
  mid.from = 2;
  mid.to = 3;
  arr.trailingRules.push_back(mid);
  EXPECT_EQ(arr.toString(),
            u"(array env=\"array\" kind=\"array\" cols=\"p{2cm}|\" (tr hline gap=1ex numbered label=\"q\"x\" "
            u"(sym text=\"a\" atom=\"ord\") (sym text=\"b\" atom=\"ord\")) cmidrule2-3)");
  auto slots = arr.slots();
  ASSERT_EQ(slots.size(), 2u);
  EXPECT_EQ(slots[1].name, u"r0c1");
}

TEST(Nodes, DiagramsAndProofTrees) {
  DiagramNode cd({0, 1});
  // Rows of 2, 3 and 1 cells: the count follows the longest row, not the first or last.
  cd.rows.resize(3);
  cd.rows[0].push_back(sym(u"a"));
  cd.rows[0].push_back(sym(u"b"));
  for (int i = 0; i < 3; ++i) cd.rows[1].push_back(sym(u"c"));
  cd.rows[2].push_back(sym(u"d"));
  EXPECT_EQ(cd.columnCount(), 3);

  ProofTreeNode tree({0, 1});
  ProofStep root;
  root.cmd = u"\\BinaryInfC";
  root.conclusion = sym(u"c");
  for (int i = 0; i < 2; ++i) {
    ProofStep p;
    p.cmd = u"\\AxiomC";
    p.conclusion = sym(i ? u"b" : u"a");
    root.premises.push_back(std::move(p));
  }
  tree.roots.push_back(std::move(root));
  auto slots = tree.slots();
  // Each step takes four slots, with its conclusion third, and premises come before the step they
  // support. The first premise a is therefore at 2 and the root c at 2 * 4 + 2 = 10. Empty slots
  // count here but not in children().
  ASSERT_EQ(slots.size(), 12u);
  EXPECT_EQ(slots[2].name, u"s0");
  EXPECT_EQ(slots[2].node->as<SymbolNode>()->text, u"a");
  EXPECT_EQ(slots[10].name, u"s2");
  EXPECT_EQ(slots[10].node->as<SymbolNode>()->text, u"c");
  EXPECT_EQ(tree.children().size(), 3u);
}

// The one notion of a fill, read by the parser (cell trimming) and the layout (fill widths).
TEST(SpaceNode, FillsAreTheStretchingRoles) {
  // Nothing checks that these two lists cover the whole enum, so a new role has to be added to one
  // of them by hand.
  for (SpaceRole r : {SpaceRole::stretch, SpaceRole::rightArrowFill, SpaceRole::leftArrowFill, SpaceRole::dotFill,
                      SpaceRole::ruleFill, SpaceRole::dotsForColumns, SpaceRole::downBraceFill,
                      SpaceRole::upBraceFill}) {
    SpaceNode s(SourceSpan(0, 1));
    s.role = r;
    EXPECT_TRUE(s.isFill()) << static_cast<int>(r);
  }
  for (SpaceRole r : {SpaceRole::plain, SpaceRole::vertical, SpaceRole::rootLeft, SpaceRole::rootUp}) {
    SpaceNode s(SourceSpan(0, 1));
    s.role = r;
    s.cmd = u"\\hfill";  // the spelling does not count
    EXPECT_FALSE(s.isFill()) << static_cast<int>(r);
  }
  EXPECT_FALSE(SpaceNode(SourceSpan(0, 1)).isFill());
}

}  // namespace
}  // namespace kolvane
