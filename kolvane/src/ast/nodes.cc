/*
 * Tells the generic tree code what each simple node class contains: props() lists its own values
 * and slots() its child nodes. The dump and children() in MathNode are built on these two lists,
 * so their order and labels decide the text that comes out. Values at their default are mostly
 * turned into an empty PropValue, which the dump skips, to keep the output short. A few functions
 * also change nodes, and they keep derived fields in step or reuse the node they are given.
 */
#include "kolvane/ast/nodes.h"

namespace kolvane {

namespace {
// The name arrives as a view, while PropValue holds a string of its own, so the characters are
// copied.
PropValue enumName(std::u16string_view n) { return PropValue(std::u16string(n)); }
// No value becomes an empty PropValue, which makes dumpHead leave out the key as well.
template <typename E>
PropValue optEnum(const std::optional<E>& e) { return e ? enumName(name(*e)) : PropValue(); }
// An empty slot name makes the dump write the child without a label; this suits nodes with a
// single main child.
Slot one(const NodePtr& n) { return {u"", n.get()}; }
template <typename T>
Slot one(const std::unique_ptr<T>& n) { return {u"", n.get()}; }
// A null child still gets a slot. MathNode::dump and children() test for null, so callers here
// need not, but other users of slots() must.
template <typename T>
Slot named(std::u16string_view name, const std::unique_ptr<T>& n) { return {std::u16string(name), n.get()}; }
}  // namespace

Props RowNode::props() const { return {{u"braced", braced}, {u"incomplete", incomplete}}; }
std::vector<Slot> RowNode::slots() const {
  std::vector<Slot> out;
  out.reserve(items.size());
  // Null items keep their place, so a slot index is also an index into items.
  for (const auto& c : items) out.push_back({u"", c.get()});
  return out;
}

Props SymbolNode::props() const {
  return {{u"text", text}, {u"atom", enumName(name(atom))}, {u"cmd", opt(cmd)}, {u"variant", variant}};
}
Props TextNode::props() const { return {{u"text", text}}; }
Props SpaceNode::props() const {
  // Only a kind other than fixed is written, so a plain space shows just its width and command.
  return {{u"width", opt(width)},
          {u"kind", spaceKind == SpaceKind::fixed ? PropValue() : enumName(name(spaceKind))},
          {u"cmd", opt(cmd)}};
}
Props RuleNode::props() const { return {{u"width", width}, {u"height", height}, {u"shift", opt(shift)}}; }
Props VerbNode::props() const { return {{u"text", text}, {u"starred", starred}}; }
Props GraphicsNode::props() const {
  return {{u"src", src}, {u"width", opt(width)}, {u"height", opt(height)}, {u"totalheight", opt(totalheight)},
          {u"alt", opt(alt)}};
}
Props FracNode::props() const {
  // The flag is stored as hasBar but reported inverted: an ordinary fraction prints nothing for
  // it, and one without a bar prints "nobar".
  return {{u"nobar", !hasBar},  {u"bar", opt(bar)},         {u"left", opt(left)},  {u"right", opt(right)},
          {u"style", optEnum(style)}, {u"continued", continued}, {u"align", opt(align)}};
}
std::vector<Slot> FracNode::slots() const { return {named(u"num", num), named(u"den", den)}; }
std::vector<Slot> ScriptsNode::slots() const {
  // This is the order in which children() and the dump visit the parts: scripts in front, then the
  // base, then the scripts behind it.
  return {named(u"presub", presub), named(u"presup", presup), named(u"base", base), named(u"sub", sub),
          named(u"sup", sup)};
}
std::vector<Slot> SqrtNode::slots() const { return {named(u"index", index), named(u"body", body)}; }

Props OpNode::props() const {
  // The automatic limits mode is left out, so a "limits" entry means that a mode was set
  // explicitly. The smash text is not among the props.
  return {{u"symbol", symbol},
          {u"defaultLimits", defaultLimits},
          {u"limits", limits == LimitsMode::automatic ? PropValue() : enumName(name(limits))},
          {u"cmd", opt(cmd)}};
}
std::vector<Slot> OpNode::slots() const { return {one(body)}; }
// Changes the given node in place and hands the same one back, so nothing is copied and the
// caller's pointer is empty after the move. The node must not be null, and its old span is
// replaced.
std::unique_ptr<OpNode> OpNode::withLimits(std::unique_ptr<OpNode> op, LimitsMode mode, SourceSpan span) {
  op->limits = mode;
  op->span = span;
  return op;
}
// Works like withLimits on a node that must not be null, but leaves the span and the limits mode
// as they were.
std::unique_ptr<OpNode> OpNode::withSmashedLimits(std::unique_ptr<OpNode> op, std::u16string sides) {
  op->smash = std::move(sides);
  return op;
}

Props LeftRightNode::props() const { return {{u"left", left}, {u"right", right}, {u"incomplete", incomplete}}; }
std::vector<Slot> LeftRightNode::slots() const { return {one(body)}; }
Props MiddleNode::props() const { return {{u"delim", delim}}; }
Props DelimSizeNode::props() const { return {{u"delim", delim}, {u"size", size}, {u"atom", enumName(name(atom))}}; }
Props AccentNode::props() const {
  // A skew of zero counts as not given and is left out.
  return {{u"accent", accent}, {u"stretchy", stretchy}, {u"under", under}, {u"cmd", opt(cmd)},
          {u"skew", skew == 0 ? PropValue() : PropValue(skew)}};
}
std::vector<Slot> AccentNode::slots() const { return {one(base)}; }
std::vector<Slot> LineNode::slots() const { return {one(body)}; }
Props BraceNode::props() const { return {{u"brace", brace}, {u"over", over}}; }
std::vector<Slot> BraceNode::slots() const { return {one(body)}; }
Props OverUnderNode::props() const { return {{u"atom", optEnum(atom)}}; }
std::vector<Slot> OverUnderNode::slots() const {
  return {named(u"over", over), named(u"base", base), named(u"under", under)};
}
Props ExtArrowNode::props() const { return {{u"cmd", cmd}}; }
std::vector<Slot> ExtArrowNode::slots() const { return {named(u"above", above), named(u"below", below)}; }
Props EncloseNode::props() const {
  std::u16string joined;
  for (const auto& n : notation) {
    // The test looks at the text so far, not at the index, so "a" and "b" give "a,b" while an
    // empty first entry adds no comma.
    if (!joined.empty()) joined.push_back(u',');
    joined += n;
  }
  // The joined text is passed as a string even when there are no notations, so the key then still
  // appears, with empty quotes.
  return {{u"notation", joined}, {u"bg", opt(bg)},   {u"border", opt(border)},
          {u"cmd", opt(cmd)},    {u"pad", opt(pad)}, {u"rule", opt(rule)}};
}
// Only the second child is labelled, so the dump can tell it from the body even if the body is
// null.
std::vector<Slot> EncloseNode::slots() const { return {one(body), named(u"to", to)}; }
Props PhantomNode::props() const { return {{u"width", width}, {u"height", height}}; }
std::vector<Slot> PhantomNode::slots() const { return {one(body)}; }
Props SmashNode::props() const { return {{u"height", height}, {u"depth", depth}}; }
std::vector<Slot> SmashNode::slots() const { return {one(body)}; }
Props LapNode::props() const { return {{u"side", side}}; }
std::vector<Slot> LapNode::slots() const { return {one(body)}; }
Props ReflectNode::props() const { return {{u"command", command}}; }
std::vector<Slot> ReflectNode::slots() const { return {one(body)}; }
Props RaiseNode::props() const {
  // Zero means not given for these three sizes and is dropped, whereas shift is written even when
  // it is zero.
  auto nz = [](double d) { return d == 0 ? PropValue() : PropValue(d); };
  return {{u"shift", shift}, {u"height", nz(height)}, {u"depth", nz(depth)}, {u"width", nz(width)}};
}
std::vector<Slot> RaiseNode::slots() const { return {one(body)}; }
std::vector<Slot> VCenterNode::slots() const { return {one(body)}; }
Props StyleNode::props() const {
  // With keepStyle set the style field has no say and is hidden; such a node may print nothing but
  // "cramped".
  return {{u"style", keepStyle ? PropValue() : enumName(name(style))}, {u"cramped", cramped ? PropValue(true) : PropValue()}};
}
std::vector<Slot> StyleNode::slots() const { return {one(body)}; }
Props SizeNode::props() const { return {{u"size", size}}; }
std::vector<Slot> SizeNode::slots() const { return {one(body)}; }
// The lookup must come before the move, because name no longer has reliable contents afterwards.
// Setting font directly would leave command pointing at the old font.
void FontNode::setFont(std::u16string name) {
  command = fontCommandOf(name);
  font = std::move(name);
}
Props FontNode::props() const { return {{u"font", font}}; }
std::vector<Slot> FontNode::slots() const { return {one(body)}; }
Props ColorNode::props() const { return {{u"color", color}}; }
std::vector<Slot> ColorNode::slots() const { return {one(body)}; }
Props TextGroupNode::props() const { return {{u"cmd", opt(cmd)}}; }
std::vector<Slot> TextGroupNode::slots() const { return {one(body)}; }
Props ClassNode::props() const { return {{u"atom", enumName(name(atom))}}; }
std::vector<Slot> ClassNode::slots() const { return {one(body)}; }
std::vector<Slot> MathChoiceNode::slots() const {
  return {named(u"d", d), named(u"t", t), named(u"s", s), named(u"ss", ss)};
}
Props TagNode::props() const { return {{u"starred", starred}, {u"left", left}}; }
std::vector<Slot> TagNode::slots() const { return {one(body)}; }
Props RefNode::props() const { return {{u"name", name}, {u"eq", eq}}; }
Props LinkNode::props() const { return {{u"url", url}}; }
std::vector<Slot> LinkNode::slots() const { return {one(body)}; }
Props HtmlNode::props() const { return {{u"attr", attr}, {u"value", value}}; }
std::vector<Slot> HtmlNode::slots() const { return {one(body)}; }
Props LineBreakNode::props() const { return {{u"gap", opt(gap)}}; }
Props BreakNode::props() const { return {{u"penalty", penalty}, {u"cmd", cmd}}; }
Props ErrorNode::props() const { return {{u"code", code}, {u"raw", raw}}; }
// An empty partial is dropped entirely instead of being printed as a pair of quotes.
Props IncompleteNode::props() const { return {{u"partial", partial.empty() ? PropValue() : PropValue(partial)}}; }
Props CellColorNode::props() const { return {{u"color", color}, {u"row", row}}; }
Props CdArrowNode::props() const { return {{u"dir", dir}}; }
std::vector<Slot> CdArrowNode::slots() const { return {named(u"a", a), named(u"b", b)}; }

}  // namespace kolvane
