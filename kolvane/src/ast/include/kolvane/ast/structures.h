/*
 * Describes the grid-shaped and tree-shaped parts of a formula, whose node classes keep their
 * cells, labels and steps in plain structs that are not nodes themselves. Tree walks reach the
 * nodes inside those structs through slots(), while dump is overridden where a class has data that
 * slots and props do not carry. Column specifications form a small hierarchy apart from the nodes
 * and turn themselves back into text. The header includes nothing itself, so names such as
 * NodePtr, RowPtr, Dimension and TagNode must be declared before it.
 */
#pragma once

// Arrays, column specifications, multi-cells, commutative diagrams and proof trees. Included by
// nodes.h after the simple node classes.

namespace kolvane {

// The destructor has to be virtual because columns are deleted through ColumnPtr.
class ColumnSpec {
 public:
  virtual ~ColumnSpec() = default;
  virtual std::u16string toString() const = 0;
};
using ColumnPtr = std::unique_ptr<ColumnSpec>;

class AlignColumn : public ColumnSpec {
 public:
  std::u16string align = u"c";
  // Having a width at all makes this a paragraph column, even a width of zero.
  std::optional<Dimension> width;
  std::optional<std::u16string> before, after;
  bool isParagraph() const { return width.has_value(); }
  // Both sides must be given and come down to a single dollar sign once trimmed, so " $ " counts
  // and "$\displaystyle" does not.
  bool isMathColumn() const;
  // How a paragraph column sets its lines, from its `>` material: "c" (\centering), "r"
  // (\raggedleft), "l" (\raggedright) or "j" (justified, without any of them).
  std::u16string lineAlign() const;
  // An argument that is not given keeps the old value.
  AlignColumn withCode(std::optional<std::u16string> newBefore, std::optional<std::u16string> newAfter) const;
  std::u16string toString() const override;
};

class SeparatorColumn : public ColumnSpec {
 public:
  // Any style other than solid is written as a colon.
  LineStyle style = LineStyle::solid;
  std::u16string toString() const override { return style == LineStyle::solid ? u"|" : u":"; }
};

class SpacerColumn : public ColumnSpec {
 public:
  RowPtr body;
  std::u16string toString() const override;
};

struct HLine {
  LineStyle style = LineStyle::solid;
  // Thickness and the space above and below do not show in toString, so rules that differ only in
  // these print alike.
  double thickness = 1;
  double above = 0, below = 0;
  std::optional<std::u16string> cmd;
  // A partial rule needs both ends; with only one of them set, toString prints no range.
  std::optional<int> from, to;
  std::u16string toString() const;
};

struct TagForm {
  RowPtr left, right;
  std::optional<std::u16string> font;  // with its backslash
  FontCommand fontCommand = FontCommand::other;
};

// Move-only, since it owns its tag. The dump writes a row's rules ahead of its cells; rules that
// follow the last row belong in ArrayNode::trailingRules.
struct ArrayRow {
  std::vector<NodePtr> cells;
  std::optional<Dimension> gap;
  std::vector<HLine> rules;
  std::unique_ptr<TagNode> tag;
  std::optional<std::u16string> label;
  bool numbered = false;
};

std::u16string columnsText(const std::vector<ColumnPtr>& cols);

class ArrayNode : public MathNode {
  KOLVANE_NODE(ArrayNode, u"array")
  std::u16string env;
  ArrayEnv envKind = ArrayEnv::plain;  // follows env; set both through setEnv
  ArrayKind arrayKind = ArrayKind::array;
  std::vector<ArrayRow> rows;
  std::vector<ColumnPtr> columnsGiven;
  std::vector<HLine> trailingRules;
  std::optional<std::u16string> left, right;
  std::optional<MathStyle> style;
  std::optional<double> stretch;
  bool incomplete = false;
  std::optional<std::u16string> container, pos;
  bool mediumSize = false;  // wrapped in medsize; follows container, set both through setContainer
  std::optional<Dimension> colsep, jot;
  void setEnv(std::u16string name);
  void setContainer(std::optional<std::u16string> name);
  Props props() const override;
  std::vector<Slot> slots() const override;
  void dump(std::u16string& out) const override;
};

ArrayEnv arrayEnvOf(std::u16string_view env);

class MultiColumnNode : public MathNode {
  KOLVANE_NODE(MultiColumnNode, u"multicolumn")
  int count = 1;
  std::vector<ColumnPtr> cols;
  NodePtr body;
  Props props() const override;
  std::vector<Slot> slots() const override;
};

class MultiRowNode : public MathNode {
  KOLVANE_NODE(MultiRowNode, u"multirow")
  int count = 1;
  NodePtr body;
  std::optional<std::u16string> pos;
  std::optional<Dimension> width, move;
  Props props() const override;
  std::vector<Slot> slots() const override;
};

// Of these fields the dump shows only body and options, so a change to swap, pos, placement or
// color alone does not alter it.
struct DiagramLabel {
  NodePtr body;
  std::vector<std::u16string> options;
  bool swap = false;
  double pos = 0.5;
  DiagramLabelPlacement placement = DiagramLabelPlacement::automatic;
  std::optional<LatexColor> color;
};

struct DiagramArrow {
  SourceSpan span;
  int fromRow = 0, fromCol = 0, toRow = 0, toCol = 0;
  std::vector<DiagramLabel> labels;
  std::vector<std::u16string> options;
  DiagramTip head = DiagramTip::arrow, tail = DiagramTip::none;
  bool doubleLine = false;
  DiagramLine line = DiagramLine::solid;
  bool drawn = true;
  double bend = 0;
  std::optional<Dimension> shift;
  bool crossingOver = false;
  std::optional<LatexColor> color;
};

class DiagramNode : public MathNode {
  KOLVANE_NODE(DiagramNode, u"tikzcd")
  std::vector<std::vector<NodePtr>> rows;
  std::vector<DiagramArrow> arrows;
  std::vector<std::u16string> options;
  std::optional<Dimension> rowSep, columnSep;
  bool rowSepBetweenOrigins = false, columnSepBetweenOrigins = false;
  bool incomplete = false;
  int columnCount() const;
  Props props() const override;
  std::vector<Slot> slots() const override;
  void dump(std::u16string& out) const override;
};

// Holds its premises by value, which works because std::vector accepts an element type that is
// still incomplete at this point. The unique_ptr members make a step move-only, so a proof is
// moved into place, not copied.
struct ProofStep {
  std::u16string cmd;
  NodePtr conclusion;
  RowPtr before;
  std::vector<ProofStep> premises;
  std::unique_ptr<TextGroupNode> left, right;
  ProofRule rule = ProofRule::single;
  DiagramLine line = DiagramLine::solid;
  SourceSpan span;  // the inference command through its conclusion
};

class ProofTreeNode : public MathNode {
  KOLVANE_NODE(ProofTreeNode, u"prooftree")
  std::vector<ProofStep> roots;
  bool rootAtTop = false, incomplete = false;
  // All steps in post-order: premises before their conclusion, roots in order.
  std::vector<const ProofStep*> steps() const;
  Props props() const override;
  std::vector<Slot> slots() const override;
  void dump(std::u16string& out) const override;
};

}  // namespace kolvane
