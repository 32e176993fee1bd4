#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "kolvane/ast/enums.h"
#include "kolvane/ast/values.h"
#include "kolvane/source/span.h"

namespace kolvane {

class MathNode;
using NodePtr = std::unique_ptr<MathNode>;

// The concrete node classes, one value each: `as` compares these instead of asking the type
// system, which is far cheaper on the layout's hot path.
enum class NodeType : unsigned char {
    RowNode, SymbolNode, TextNode, SpaceNode, RuleNode, VerbNode, GraphicsNode, FracNode, ScriptsNode,
    SqrtNode, OpNode, LeftRightNode, MiddleNode, DelimSizeNode, AccentNode, LineNode, BraceNode,
    OverUnderNode, ExtArrowNode, EncloseNode, PhantomNode, SmashNode, LapNode, ReflectNode, RaiseNode,
    VCenterNode, StyleNode, SizeNode, FontNode, ColorNode, TextGroupNode, ClassNode, MathChoiceNode, TagNode,
    RefNode, LinkNode, HtmlNode, LineBreakNode, BreakNode, ErrorNode, IncompleteNode, CellColorNode,
    CdArrowNode, ArrayNode, MultiColumnNode, MultiRowNode, DiagramNode, ProofTreeNode,
};


// A property value: none, bool, int, double, string, Dimension or colour. Enumeration members are
// stored as their names (strings).
using PropValue = std::variant<std::monostate, bool, int, double, std::u16string, Dimension, LatexColor>;
using Props = std::vector<std::pair<std::u16string_view, PropValue>>;

struct Slot {
  std::u16string name;  // empty for an unnamed slot
  const MathNode* node;  // null for an empty slot
};

// Base of the 48 syntax-tree node classes. Trees are plain trees owned top-down; they are not
// changed after the parse, so the layout may read them from several places.
class MathNode {
 public:
  MathNode(SourceSpan s, NodeType t) : span(s), type_(t) {}
  virtual ~MathNode() = default;
  MathNode(const MathNode&) = delete;
  MathNode& operator=(const MathNode&) = delete;

  SourceSpan span;

  NodeType type() const { return type_; }
  virtual std::u16string_view kind() const = 0;
  virtual Props props() const { return {}; }
  virtual std::vector<Slot> slots() const { return {}; }
  std::vector<const MathNode*> children() const;

  // Appends the tree text of this node and its subtree.
  virtual void dump(std::u16string& out) const;
  std::u16string toString() const {
    std::u16string s;
    dump(s);
    return s;
  }

  // The node as a T (a concrete node class), or null.
  template <typename T>
  const T* as() const {
    return type_ == T::kType ? static_cast<const T*>(this) : nullptr;
  }
  template <typename T>
  T* as() {
    return type_ == T::kType ? static_cast<T*>(this) : nullptr;
  }

 protected:
  void dumpHead(std::u16string& out) const;  // "(" kind and the props

 private:
  NodeType type_;
};

// Writes a property value as the dump does (strings quoted and escaped).
void dumpValue(const PropValue& v, std::u16string& out);
void dumpQuoted(std::u16string_view s, std::u16string& out);

// Property helpers.
inline PropValue opt(const std::optional<std::u16string>& s) { return s ? PropValue(*s) : PropValue(); }
inline PropValue opt(const std::optional<Dimension>& d) { return d ? PropValue(*d) : PropValue(); }
inline PropValue opt(const std::optional<LatexColor>& c) { return c ? PropValue(*c) : PropValue(); }
inline PropValue opt(const std::optional<double>& d) { return d ? PropValue(*d) : PropValue(); }
inline PropValue str(std::u16string_view s) { return PropValue(std::u16string(s)); }

}  // namespace kolvane
