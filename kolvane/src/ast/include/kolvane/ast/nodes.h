/*
 * Declares the concrete node classes of the formula tree, with arrays, diagrams and proof trees
 * coming from structures.h, which is included while KOLVANE_NODE is still defined. The macro gives
 * a class its type tag, its span constructor and its kind name, and MathNode::as compares that tag
 * before it casts. A node owns its children through NodePtr or RowPtr, while slots() hands them
 * out as plain pointers that are valid only as long as the node lives. props() reports the values
 * that are not child nodes.
 */
#pragma once

// The syntax-tree node classes. Fields are public; nodes are built by the parser and the command
// handlers and only read afterwards. "or none" fields are null pointers or empty optionals.

#include <set>

#include "kolvane/ast/node.h"

namespace kolvane {

// Class must also be the name of a NodeType member, or kType does not compile. The constructor
// takes just the span, so the other fields start at the defaults written in the class. The macro
// begins with public:, which also makes the fields after it public.
#define KOLVANE_NODE(Class, Kind)                                        \
 public:                                                                 \
  static constexpr NodeType kType = NodeType::Class;                     \
  explicit Class(SourceSpan s) : MathNode(s, kType) {}                   \
  std::u16string_view kind() const override { return Kind; }

// The children are unique pointers, so a caller has to move its vector into the second
// constructor.
class RowNode : public MathNode {
  KOLVANE_NODE(RowNode, u"row")
  RowNode(std::vector<NodePtr> c, SourceSpan s, bool br = false, bool inc = false)
      : MathNode(s, kType), items(std::move(c)), braced(br), incomplete(inc) {}
  std::vector<NodePtr> items;  // the row's children
  bool braced = false;
  bool incomplete = false;
  Props props() const override;
  std::vector<Slot> slots() const override;
};
using RowPtr = std::unique_ptr<RowNode>;

// The constructor has no parameter for prime; code that makes a prime must set the field
// afterwards.
class SymbolNode : public MathNode {
  KOLVANE_NODE(SymbolNode, u"sym")
  SymbolNode(std::u16string t, AtomType a, SourceSpan s, std::optional<std::u16string> c = std::nullopt,
             bool v = false)
      : MathNode(s, kType), text(std::move(t)), atom(a), cmd(std::move(c)), variant(v) {}
  std::u16string text;
  AtomType atom = AtomType::ord;
  // None means that no command is recorded, which is distinct from an empty string.
  std::optional<std::u16string> cmd;
  bool variant = false;
  bool prime = false;  // written as an apostrophe or \prime: scripts set a run of primes together
  Props props() const override;
};

class TextNode : public MathNode {
  KOLVANE_NODE(TextNode, u"text")
  TextNode(std::u16string t, SourceSpan s) : MathNode(s, kType), text(std::move(t)) {}
  std::u16string text;
  Props props() const override;
};

class SpaceNode : public MathNode {
  KOLVANE_NODE(SpaceNode, u"space")
  std::optional<Dimension> width;
  SpaceKind spaceKind = SpaceKind::fixed;
  // isFill() compares by the order of SpaceRole: rootUp stands before stretch and is no fill,
  // dotFill stands after it and is one. A new role that is not a fill must therefore be declared
  // before stretch.
  SpaceRole role = SpaceRole::plain;
  std::optional<std::u16string> cmd;  // the spelling as written, for the dump
  Props props() const override;
  // A space that takes up what is left of a line or cell: \hfil, \hfill, \hfilll, \hss, the
  // arrow, dot, rule and brace fills and the dots of \hdotsfor.
  bool isFill() const { return role >= SpaceRole::stretch; }
};

class RuleNode : public MathNode {
  KOLVANE_NODE(RuleNode, u"rule")
  Dimension width, height;
  // Optional, unlike width and height, so a rule without a shift can be told from one with a shift
  // of zero.
  std::optional<Dimension> shift;
  Props props() const override;
};

class VerbNode : public MathNode {
  KOLVANE_NODE(VerbNode, u"verb")
  VerbNode(std::u16string t, bool st, SourceSpan s) : MathNode(s, kType), text(std::move(t)), starred(st) {}
  std::u16string text;
  bool starred = false;
  Props props() const override;
};

class GraphicsNode : public MathNode {
  KOLVANE_NODE(GraphicsNode, u"graphics")
  std::u16string src;
  // Each size may be missing on its own, so a reader must check all three separately.
  std::optional<Dimension> width, height, totalheight;
  std::optional<std::u16string> alt;
  Props props() const override;
};

class FracNode : public MathNode {
  KOLVANE_NODE(FracNode, u"frac")
  NodePtr num, den;
  // Kept apart from bar, so a fraction can have a bar without a dimension of its own; that is the
  // default.
  bool hasBar = true;
  std::optional<Dimension> bar;
  std::optional<std::u16string> left, right;
  // None here means that the fraction carries no style of its own, which differs from
  // MathStyle::display, the enum's first member.
  std::optional<MathStyle> style;
  bool continued = false;
  std::optional<std::u16string> align;
  Props props() const override;
  std::vector<Slot> slots() const override;
};

// Every pointer starts out null, so a reader has to test each one. There is no props() override:
// the base's empty list applies and the node is described by its slots alone.
class ScriptsNode : public MathNode {
  KOLVANE_NODE(ScriptsNode, u"scripts")
  NodePtr base, sub, sup, presub, presup;
  std::vector<Slot> slots() const override;
};

class SqrtNode : public MathNode {
  KOLVANE_NODE(SqrtNode, u"sqrt")
  NodePtr body, index;
  std::vector<Slot> slots() const override;
};

class OpNode : public MathNode {
  KOLVANE_NODE(OpNode, u"op")
  NodePtr body;
  bool symbol = false;
  bool defaultLimits = false;
  // The mode starts as automatic and is stored beside defaultLimits, so a mode set later does not
  // overwrite that flag.
  LimitsMode limits = LimitsMode::automatic;
  // One of the \big... operators: when the font has its symbol only at text size, the layout
  // enlarges it to an operator's size.
  bool enlarge = false;
  std::optional<std::u16string> cmd;  // the spelling as written, for the dump
  std::optional<std::u16string> smash;
  Props props() const override;
  std::vector<Slot> slots() const override;
  // Copies that take over the body of `op` (the original is consumed).
  static std::unique_ptr<OpNode> withLimits(std::unique_ptr<OpNode> op, LimitsMode mode, SourceSpan span);
  // Takes no span, unlike withLimits. Both take the pointer by value, so the caller must move it
  // in and holds null afterwards.
  static std::unique_ptr<OpNode> withSmashedLimits(std::unique_ptr<OpNode> op, std::u16string sides);
};

// A point is LaTeX's empty delimiter, so a fresh node has no visible delimiter on either side. The
// body is typed as a row, so even a single item has to be wrapped in a RowNode.
class LeftRightNode : public MathNode {
  KOLVANE_NODE(LeftRightNode, u"leftright")
  std::u16string left = u".", right = u".";
  RowPtr body;
  bool incomplete = false;
  Props props() const override;
  std::vector<Slot> slots() const override;
};

class MiddleNode : public MathNode {
  KOLVANE_NODE(MiddleNode, u"middle")
  std::u16string delim;
  Props props() const override;
};

class DelimSizeNode : public MathNode {
  KOLVANE_NODE(DelimSizeNode, u"delimsize")
  std::u16string delim;
  int size = 1;
  // Starts as ord, so an opening, closing or relation form must set its class explicitly.
  AtomType atom = AtomType::ord;
  Props props() const override;
};

class AccentNode : public MathNode {
  KOLVANE_NODE(AccentNode, u"accent")
  NodePtr base;
  std::u16string accent;
  // By default the accent is of fixed size and sits above the base.
  bool stretchy = false, under = false;
  std::optional<std::u16string> cmd;
  double skew = 0;
  Props props() const override;
  std::vector<Slot> slots() const override;
};

// Written out without KOLVANE_NODE because kind() depends on over. Both forms share one NodeType,
// so code that finds a LineNode through as() must still read over to tell them apart.
class LineNode : public MathNode {
 public:
  static constexpr NodeType kType = NodeType::LineNode;
  explicit LineNode(SourceSpan s) : MathNode(s, kType) {}
  std::u16string_view kind() const override { return over ? u"overline" : u"underline"; }
  NodePtr body;
  bool over = true;
  std::vector<Slot> slots() const override;
};

// Unlike LineNode, kind() is the same for both positions, so over is the field that separates
// them.
class BraceNode : public MathNode {
  KOLVANE_NODE(BraceNode, u"brace")
  NodePtr body;
  std::u16string brace;
  bool over = true;
  Props props() const override;
  std::vector<Slot> slots() const override;
};

class OverUnderNode : public MathNode {
  KOLVANE_NODE(OverUnderNode, u"overunder")
  NodePtr base, over, under;
  // None is not the same as ord: it leaves open which class the node takes.
  std::optional<AtomType> atom;
  Props props() const override;
  std::vector<Slot> slots() const override;
};

class ExtArrowNode : public MathNode {
  KOLVANE_NODE(ExtArrowNode, u"xarrow")
  std::u16string cmd;               // the spelling as written, for the dump
  // Separate from cmd so that the arrow to draw can be read without knowing the spelling; the
  // default is the rightwards arrow.
  std::u16string arrow = u"\u2192";  // the arrow that is stretched
  NodePtr above;
  RowPtr below;
  Props props() const override;
  std::vector<Slot> slots() const override;
};

class EncloseNode : public MathNode {
  KOLVANE_NODE(EncloseNode, u"enclose")
  NodePtr body;
  std::optional<Dimension> pad, rule;
  // A set, so naming a notation twice has no further effect, and iteration follows string order,
  // not the order in the source.
  std::set<std::u16string> notation;
  std::optional<LatexColor> bg, border;
  NodePtr to;
  std::optional<std::u16string> cmd;  // the spelling as written, for the dump
  AtomType atom = AtomType::ord;       // the class it takes in its row: \centernot makes a relation
  bool cancel = false;                 // a cancelling strike: past the body's corners, a heavier line
  Props props() const override;
  std::vector<Slot> slots() const override;
};

class PhantomNode : public MathNode {
  KOLVANE_NODE(PhantomNode, u"phantom")
  NodePtr body;
  // Both flags start on, so a form that concerns one direction has to clear the other.
  bool width = true, height = true;
  Props props() const override;
  std::vector<Slot> slots() const override;
};

class SmashNode : public MathNode {
  KOLVANE_NODE(SmashNode, u"smash")
  NodePtr body;
  // As in PhantomNode, both flags start on and a one-sided form clears one of them.
  bool height = true, depth = true;
  Props props() const override;
  std::vector<Slot> slots() const override;
};

class LapNode : public MathNode {
  KOLVANE_NODE(LapNode, u"lap")
  NodePtr body;
  std::u16string side = u"left";
  Props props() const override;
  std::vector<Slot> slots() const override;
};

class ReflectNode : public MathNode {
  KOLVANE_NODE(ReflectNode, u"reflect")
  std::u16string command;
  NodePtr body;
  Props props() const override;
  std::vector<Slot> slots() const override;
};

class RaiseNode : public MathNode {
  KOLVANE_NODE(RaiseNode, u"raise")
  NodePtr body;
  Dimension shift;
  // Plain numbers that start at zero, whereas shift is a Dimension.
  double height = 0, depth = 0, width = 0;
  Props props() const override;
  std::vector<Slot> slots() const override;
};

class VCenterNode : public MathNode {
  KOLVANE_NODE(VCenterNode, u"vcenter")
  NodePtr body;
  std::vector<Slot> slots() const override;
};

class StyleNode : public MathNode {
  KOLVANE_NODE(StyleNode, u"style")
  MathStyle style = MathStyle::display;
  RowPtr body;
  // style holds a value even when keepStyle is set, so style alone does not tell the whole story.
  bool cramped = false, keepStyle = false;
  Props props() const override;
  std::vector<Slot> slots() const override;
};

class SizeNode : public MathNode {
  KOLVANE_NODE(SizeNode, u"size")
  int size = 6;
  RowPtr body;
  Props props() const override;
  std::vector<Slot> slots() const override;
};

class FontNode : public MathNode {
  KOLVANE_NODE(FontNode, u"font")
  std::u16string font;
  FontCommand command = FontCommand::other;  // follows font; set both through setFont
  // Assigning font directly would leave command at its old value, at first FontCommand::other, and
  // the layout chooses its font by command.
  void setFont(std::u16string name);
  NodePtr body;
  Props props() const override;
  std::vector<Slot> slots() const override;
};

class ColorNode : public MathNode {
  KOLVANE_NODE(ColorNode, u"color")
  LatexColor color;
  RowPtr body;
  Props props() const override;
  std::vector<Slot> slots() const override;
};

class TextGroupNode : public MathNode {
  KOLVANE_NODE(TextGroupNode, u"textgroup")
  RowPtr body;
  std::optional<std::u16string> cmd;  // the spelling as written, for the dump
  // none marks an ordinary text group; the other values make it a text line between the rows of an
  // alignment.
  InterText interText = InterText::none;
  Props props() const override;
  std::vector<Slot> slots() const override;
};

class ClassNode : public MathNode {
  KOLVANE_NODE(ClassNode, u"class")
  AtomType atom = AtomType::ord;
  NodePtr body;
  Props props() const override;
  std::vector<Slot> slots() const override;
};

class MathChoiceNode : public MathNode {
  KOLVANE_NODE(MathChoiceNode, u"mathchoice")
  NodePtr d, t, s, ss;
  std::vector<Slot> slots() const override;
};

class TagNode : public MathNode {
  KOLVANE_NODE(TagNode, u"tag")
  RowPtr body;
  bool starred = false, left = false;
  Props props() const override;
  std::vector<Slot> slots() const override;
};

// Holds a name and no pointer to a target, so whoever reads the tree has to look the name up.
class RefNode : public MathNode {
  KOLVANE_NODE(RefNode, u"ref")
  std::u16string name;
  bool eq = false;
  Props props() const override;
};

class LinkNode : public MathNode {
  KOLVANE_NODE(LinkNode, u"link")
  std::u16string url;
  NodePtr body;
  Props props() const override;
  std::vector<Slot> slots() const override;
};

class HtmlNode : public MathNode {
  KOLVANE_NODE(HtmlNode, u"html")
  std::u16string attr, value;
  NodePtr body;
  Props props() const override;
  std::vector<Slot> slots() const override;
};

// An empty gap means that none was given, which can be told from a gap of zero.
class LineBreakNode : public MathNode {
  KOLVANE_NODE(LineBreakNode, u"newline")
  std::optional<Dimension> gap;
  Props props() const override;
};

class BreakNode : public MathNode {
  KOLVANE_NODE(BreakNode, u"break")
  int penalty = 0;
  // A plain string, not an optional as in most nodes with a cmd, so a missing spelling can only
  // appear as an empty one.
  std::u16string cmd;
  Props props() const override;
};

// Stands in the tree where input could not be understood, so the rest of the formula keeps its
// place. The span constructor from the macro exists too and leaves both strings empty.
class ErrorNode : public MathNode {
  KOLVANE_NODE(ErrorNode, u"error")
  ErrorNode(std::u16string c, std::u16string r, SourceSpan s) : MathNode(s, kType), code(std::move(c)), raw(std::move(r)) {}
  std::u16string code, raw;
  Props props() const override;
};

// A leaf that keeps unfinished input as text. RowNode and LeftRightNode mark the same state with a
// flag instead, as they still have contents to hold.
class IncompleteNode : public MathNode {
  KOLVANE_NODE(IncompleteNode, u"incomplete")
  IncompleteNode(std::u16string p, SourceSpan s) : MathNode(s, kType), partial(std::move(p)) {}
  std::u16string partial;
  Props props() const override;
};

// Has no body, unlike ColorNode: it is a mark inside a cell and wraps nothing, so the code that
// handles the cell has to look for it. row tells a colour for the row from one for a single cell.
class CellColorNode : public MathNode {
  KOLVANE_NODE(CellColorNode, u"cellcolor")
  LatexColor color;
  bool row = false;
  Props props() const override;
};

class CdArrowNode : public MathNode {
  // The direction is kept as a string, so a reader must compare text and be ready for a value it
  // does not know.
  KOLVANE_NODE(CdArrowNode, u"cdarrow")
  std::u16string dir;
  NodePtr a, b;
  Props props() const override;
  std::vector<Slot> slots() const override;
};

}  // namespace kolvane

#include "kolvane/ast/structures.h"  // arrays, diagrams and proof trees

#undef KOLVANE_NODE
