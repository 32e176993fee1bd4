// Fills: spaces that take up spare width. There is no glue in this engine, so a fill is given its
// width by rewriting the tree around it into fixed material of that width.
#include <cmath>

#include "detail/array_layout.h"
#include "detail/engine.h"

namespace kolvane::layout::detail {

namespace {

// Counts the fills in a subtree, then copies the nodes from its root down to them and puts rules,
// dots, arrows, brace pieces or plain spaces of the asked width in their place. Subtrees without a
// fill are reused by pointer, so a rebuilt tree mixes input nodes with new ones and is good only
// while both live. New nodes go through keepNode into the arena at Engine::fillNodes, or to the
// engine when none is set. The label and dot scales come from fillScale and must match the context
// the result is laid out in.
constexpr int kMaxDots = 10000;

NodePtr fixedSpace(double em, SourceSpan span) {
  auto s = std::make_unique<SpaceNode>(span);
  s->width = Dimension{em, LengthUnit::em};
  s->spaceKind = SpaceKind::fixed;
  return s;
}

NodePtr piece(const char16_t* text, const char16_t* cmd, SourceSpan span) {
  return std::make_unique<SymbolNode>(text, AtomType::ord, span, std::u16string(cmd));
}

NodePtr braceRule(double em, SourceSpan span) {
  auto r = std::make_unique<RuleNode>(span);
  r->width = Dimension{em, LengthUnit::em};
  r->height = Dimension{0.08, LengthUnit::em};
  // Minus half the height, so that the rule straddles the baseline.
  r->shift = Dimension{-0.04, LengthUnit::em};
  return r;
}

// Repeats space, dot, space as often as it fits in x and splits the rest into two equal margins,
// so the row is x em wide. With a dot 0.278 em wide and a = 0.081 the pitch is 0.44; x = 2 gives 4
// dots and margins of 0.12.
NodePtr dots(const SpaceNode& n, double x, double dotWidth) {
  const bool hdots = n.role == SpaceRole::dotsForColumns;
  // The node's width serves here as a bare factor on the gap, whatever its unit; without one the
  // factor is 1.
  const double f = hdots && n.width ? n.width->value : 1;
  const double a = hdots ? f * 1.5 / 18 : 0.081;
  const double pitch = 2 * a + dotWidth;
  int count = 0;
  // The cap is applied while the value is still a double, so a huge quotient cannot overflow the
  // cast to int. Past the cap the margins take up the remaining width.
  if (pitch > 0 && x > 0) count = static_cast<int>(std::min<double>(std::floor(x / pitch), kMaxDots));
  const double margin = (x - count * pitch) / 2;
  std::vector<NodePtr> items;
  items.reserve(3 * static_cast<size_t>(count) + 2);
  items.push_back(fixedSpace(margin, n.span));
  for (int i = 0; i < count; ++i) {
    items.push_back(fixedSpace(a, n.span));
    items.push_back(std::make_unique<SymbolNode>(u".", AtomType::ord, n.span));
    items.push_back(fixedSpace(a, n.span));
  }
  items.push_back(fixedSpace(margin, n.span));
  return std::make_unique<RowNode>(std::move(items), n.span);
}

NodePtr brace(const SpaceNode& n, double x) {
  // Written as a negated test so that a NaN width also ends up as an empty space.
  if (!(x > 0)) return fixedSpace(0, n.span);
  const bool down = n.role == SpaceRole::downBraceFill;
  // The four end pieces are counted as 1.8 em together and the two rules share the rest: x = 3
  // gives rules of 0.6 em. Below 1.8 em the rules would be negative, so a brace over or under a
  // blank of width x is used instead.
  const double a = (x - 1.8) / 2;
  if (a < 0) {
    auto b = std::make_unique<BraceNode>(n.span);
    b->body = fixedSpace(x, n.span);
    b->brace = down ? u"\u23DE" : u"\u23DF";
    b->over = down;
    return b;
  }
  const SourceSpan s = n.span;
  std::vector<NodePtr> items;
  if (down) {
    items.push_back(piece(u"\U000F0029", u"\\braceld", s));
    items.push_back(braceRule(a, s));
    items.push_back(piece(u"\U000F002C", u"\\braceru", s));
    items.push_back(piece(u"\U000F002B", u"\\bracelu", s));
    items.push_back(braceRule(a, s));
    items.push_back(piece(u"\U000F002A", u"\\bracerd", s));
  } else {
    items.push_back(piece(u"\U000F002B", u"\\bracelu", s));
    items.push_back(braceRule(a, s));
    items.push_back(piece(u"\U000F002A", u"\\bracerd", s));
    items.push_back(piece(u"\U000F0029", u"\\braceld", s));
    items.push_back(braceRule(a, s));
    items.push_back(piece(u"\U000F002C", u"\\braceru", s));
  }
  return std::make_unique<RowNode>(std::move(items), s);
}

NodePtr replacement(const SpaceNode& n, double x, double labelScale, double dotWidth) {
  switch (n.role) {
    case SpaceRole::ruleFill: {
      auto r = std::make_unique<RuleNode>(n.span);
      r->width = Dimension{x, LengthUnit::em};
      r->height = Dimension{0.04, LengthUnit::em};
      return r;
    }
    case SpaceRole::rightArrowFill:
    case SpaceRole::leftArrowFill: {
      if (!(x > 0)) return fixedSpace(0, n.span);
      auto a = std::make_unique<ExtArrowNode>(n.span);
      const bool right = n.role == SpaceRole::rightArrowFill;
      a->cmd = right ? u"\\xrightarrow" : u"\\xleftarrow";
      a->arrow = right ? u"\u2192" : u"\u2190";
      // The label is set in script style; undo that so the arrow is x em long, not shorter.
      const double k = labelScale > 0 && std::isfinite(labelScale) ? labelScale : 1;
      // For x = 2 and a label scale of 0.7 the blank is 1.3 / 0.7 = 1.857 em, which shrinks back
      // to 1.3 em when set. Fills narrower than 0.7 em get a blank of zero width.
      a->above = fixedSpace(std::max(0.0, x - 0.7) / k, n.span);
      return a;
    }
    case SpaceRole::dotFill:
    case SpaceRole::dotsForColumns:
      return dots(n, x, dotWidth);
    case SpaceRole::downBraceFill:
    case SpaceRole::upBraceFill:
      return brace(n, x);
    default:
      return fixedSpace(x, n.span);
  }
}

}  // namespace

// The returned pointer stays valid when the arena grows, since the vector moves only the
// unique_ptrs and not the nodes. It dies with the arena.
const MathNode* keepNode(Engine& e, NodePtr n) {
  if (!e.fillNodes) return e.make(std::move(n));
  e.fillNodes->push_back(std::move(n));
  return e.fillNodes->back().get();
}

// Both results are ratios to the current scale, because the replacements are measured in em of the
// current size. A scale or dot width that is not positive and finite leaves the defaults of
// FillScale in place.
FillScale fillScale(Engine& e, const LayoutContext& ctx) {
  FillScale f;
  const double s = ctx.scale();
  if (!(s > 0) || !std::isfinite(s)) return f;
  f.label = ctx.sup().scale() / s;
  // Script sizes draw a relatively wider dot than the text size.
  const double dot = e.symbolOf(u".", AtomType::ord, SourceSpan(0, 0), ctx).width / s;
  if (dot > 0 && std::isfinite(dot)) f.dot = dot;
  return f;
}

bool isFill(const MathNode& n) {
  const auto* s = n.as<SpaceNode>();
  return s && s->isFill();
}

// Looks only inside text groups, colours, fonts and rows; a fill under another kind of node counts
// as none. withFills must rebuild exactly the kinds entered here, or a counted fill would keep its
// place without getting a width.
int countFills(const MathNode& n) {
  if (isFill(n)) return 1;
  if (const auto* t = n.as<TextGroupNode>()) return t->body ? countFills(*t->body) : 0;
  if (const auto* c = n.as<ColorNode>()) return c->body ? countFills(*c->body) : 0;
  if (const auto* f = n.as<FontNode>()) return f->body ? countFills(*f->body) : 0;
  if (const auto* r = n.as<RowNode>()) {
    int sum = 0;
    for (const auto& k : r->items)
      if (k) sum += countFills(*k);
    return sum;
  }
  return 0;
}

// Gives every fill found the same full width, so a caller with several fills has to divide the
// spare width first. A result equal to &n means that nothing was replaced.
const MathNode* Engine::withFills(const MathNode& n, double width, double labelScale, double dotWidth) {
  if (countFills(n) == 0) return &n;
  if (isFill(n)) return keepNode(*this, replacement(*n.as<SpaceNode>(), width, labelScale, dotWidth));
  if (const auto* r = n.as<RowNode>()) {
    NodeList items;
    items.reserve(r->items.size());
    for (const auto& k : r->items)
      if (k) items.push_back(withFills(*k, width, labelScale, dotWidth));
    return keepNode(*this, std::make_unique<BorrowedRow>(items, r->span, r->braced));
  }
  // The body of these three counts fills only when it is there.
  auto rowOf = [&](const RowNode& body) {
    // A row that holds a fill comes back as a BorrowedRow, so the cast to RowNode finds a row. The
    // new body already belongs to keepNode's owner, hence the Borrowed copies, which must not
    // delete it.
    return const_cast<RowNode*>(withFills(body, width, labelScale, dotWidth)->as<RowNode>());
  };
  if (const auto* t = n.as<TextGroupNode>()) {
    auto c = std::make_unique<Borrowed<TextGroupNode>>(t->span);
    c->cmd = t->cmd;
    c->interText = t->interText;
    c->body.reset(rowOf(*t->body));
    return keepNode(*this, std::move(c));
  }
  if (const auto* col = n.as<ColorNode>()) {
    auto c = std::make_unique<Borrowed<ColorNode>>(col->span);
    c->color = col->color;
    c->body.reset(rowOf(*col->body));
    return keepNode(*this, std::move(c));
  }
  if (const auto* f = n.as<FontNode>()) {
    auto c = std::make_unique<Borrowed<FontNode>>(f->span);
    c->font = f->font;
    c->command = f->command;
    // A font's body can be any node, even the fill itself, so it is not forced into a row as
    // above.
    c->body.reset(const_cast<MathNode*>(withFills(*f->body, width, labelScale, dotWidth)));
    return keepNode(*this, std::move(c));
  }
  return &n;
}

Box Engine::fillBox(const SpaceNode& n, const LayoutContext& ctx) {
  std::vector<NodePtr> arena;
  // Declared after the arena and so destroyed before it: fillNodes no longer points at the arena
  // when its nodes go.
  Restore<std::vector<NodePtr>*> keep(fillNodes, &arena);
  const FillScale fs = fillScale(*this, ctx);
  // A fill boxed by itself is made 2 em wide. A space that is no fill comes back unchanged and
  // takes its own width below, or 0 without one.
  const MathNode* filled = withFills(n, 2, fs.label, fs.dot);
  if (filled == &n) return Box::blank(n.width ? ctx.length(*n.width) : 0);
  return nodeBox(*filled, ctx);
}

}  // namespace kolvane::layout::detail
