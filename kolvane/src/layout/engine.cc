// Entry, top-level lines, rows, atom classes, spacing and penalties.
#include "detail/engine.h"

#include <cmath>
#include <stdexcept>

#include "kolvane/layout/alphabets.h"
#include "kolvane/layout/layout.h"
#include "kolvane/parser/parser.h"

namespace kolvane::layout {

// Turns a parse result into one laid-out box, with an engine built for each call. The root row is
// split at its line breaks, every line is laid out by itself and the results are stacked. Inside a
// line, rowPieces and pieces flatten nodes into atoms, glue and break marks; chunks then adds
// class spacing and, in a breaking mode, penalties, and assemble joins the boxes. Nested content
// comes back through nodeBox and ends up as a single box. The recursion shares rowDepth,
// collecting and topLevelArrays, which are set before descending and restored afterwards.
MathLayout layoutFormula(const ParseResult& parse, const LayoutOptions& options, ParagraphTextShaper& shaper) {
  detail::Engine engine(parse, options, shaper);
  return engine.run();
}

MathLayout layoutFormula(std::shared_ptr<const ParseResult> parse, const LayoutOptions& options,
                         ParagraphTextShaper& shaper) {
  // The pointer goes in a second time as the owner, so the node references made by info carry it
  // along with the raw addresses. The overload above passes none, which leaves the lifetime of the
  // tree to the caller.
  detail::Engine engine(*parse, options, shaper, parse);
  return engine.run();
}

MathLayout renderLatex(const std::u16string& source, const LayoutOptions& options, ParagraphTextShaper& shaper) {
  // The parse result is created here and has no other holder, so it has to go through the owning
  // overload.
  return layoutFormula(std::make_shared<const ParseResult>(parseLatex(source)), options, shaper);
}

namespace detail {

// Null items are dropped, so an index into the result may not match the same index in row.items.
// The pointers are borrowed from the row.
NodeList kids(const RowNode& row) {
  NodeList out;
  out.reserve(row.items.size());
  for (const auto& c : row.items)
    if (c) out.push_back(c.get());
  return out;
}

// The stretcher is built from main, so main has to be declared before it in the class.
Engine::Engine(const ParseResult& p, const LayoutOptions& o, ParagraphTextShaper& s,
               std::shared_ptr<const ParseResult> owner)
    : parse(p), options(o), main(MathFont::latinModern()), shaper(s), stretcher(main), owner_(std::move(owner)) {}

// Built on first use and then kept. The context holds the address of this engine's own main font,
// so neither it nor a context copied from it may be used after the engine is gone.
const LayoutContext& Engine::ctx0() {
  if (!ctx0_) {
    LayoutContext c;
    c.font = &main;
    ctx0_ = c;
  }
  return *ctx0_;
}

ItemInfo Engine::info(const MathNode& node) {
  ItemInfo i;
  i.span = node.span;
  // Only the node's address is looked up when the id is read, so a node the layout made itself
  // (not in the tree, possibly gone) safely gets no id.
  i.id = NodeRef{&parse, &node, owner_};
  return i;
}

MathLayout Engine::run() {
  availableWidth.reset();
  return MathLayout{layoutUnbroken()};
}

Box Engine::layoutUnbroken() {
  // Restarting the count here makes a second run on the same engine number its equations from the
  // beginning again.
  equationCounter = 0;
  const LayoutContext& ctx = ctx0();
  std::vector<NodeList> lines(1);
  std::vector<std::optional<Dimension>> gaps;
  for (const auto& child : parse.root().items) {
    if (!child) continue;
    if (const auto* br = child->as<LineBreakNode>()) {
      // Vertical space inside a line takes effect at the break that ends it, added to the break's
      // own gap: a gap of 1 em after a line holding 0.5 em of space becomes 1.5 em. Negative space
      // counts too. One gap is pushed per break, so gaps stays one shorter than lines.
      const double v = vspaceIn(lines.back());
      if (v != 0)
        gaps.push_back(Dimension{(br->gap ? ctx.length(*br->gap) : 0) + v, LengthUnit::em});
      else
        gaps.push_back(br->gap);
      lines.emplace_back();
    } else {
      lines.back().push_back(child.get());
    }
  }
  std::vector<Box> boxes;
  boxes.reserve(lines.size());
  for (const auto& l : lines) boxes.push_back(rowWithNumbers(l, ctx));
  Box result = boxes.size() == 1 ? boxes[0] : stackLines(boxes, gaps, ctx);
  // No break follows the last line, so its vertical space has no gap to join and deepens the whole
  // box instead. Here a negative sum is ignored.
  const double last = vspaceIn(lines.back());
  if (last > 0) result = result.withSize(result.depth + last * ctx.scale());
  if (parse.tag()) (void)tagBox(*parse.tag(), ctx);
  return result;
}

Box Engine::stackLines(const std::vector<Box>& lines, const std::vector<std::optional<Dimension>>& gaps,
                       const LayoutContext& ctx) {
  std::vector<Box::Placed> placed;
  double y = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) {
      // Baselines stand 1.2 em apart unless the boxes would overlap. With scale 1, depth 0.3 over
      // height 0.7 fits and keeps 1.2, while depth 0.5 over height 1.0 does not, so the distance
      // becomes 0.5 + 1.0 + 0.1 = 1.6. The explicit gap is added after this choice, so it also
      // widens lines that were already pushed apart.
      double b = 1.2 * ctx.scale();
      if (b - lines[i - 1].depth - lines[i].height < 0) b = lines[i - 1].depth + lines[i].height + 0.1;
      const auto& gap = i - 1 < gaps.size() ? gaps[i - 1] : std::nullopt;
      y += b + (gap ? ctx.length(*gap) : 0);
    }
    placed.push_back({lines[i], y, 0});
  }
  return Box::vbox(placed);
}

// Looks through rows, text groups, fonts and colours, but not into other nodes, so a vertical
// space inside a fraction is not counted. Lengths are measured in the base context, whatever size
// applies around the space.
double Engine::vspaceIn(const NodeList& nodes) {
  double sum = 0;
  for (const MathNode* n : nodes) {
    if (const auto* s = n->as<SpaceNode>()) {
      if (s->role == SpaceRole::vertical && s->width) sum += ctx0().length(*s->width);
    } else if (const auto* r = n->as<RowNode>()) {
      sum += vspaceIn(kids(*r));
    } else if (const auto* t = n->as<TextGroupNode>()) {
      if (t->body) sum += vspaceIn(kids(*t->body));
    } else if (const auto* f = n->as<FontNode>()) {
      if (f->body) sum += vspaceIn({f->body.get()});
    } else if (const auto* c = n->as<ColorNode>()) {
      if (c->body) sum += vspaceIn({c->body.get()});
    }
  }
  return sum;
}

Box Engine::rowWithNumbers(const NodeList& nodes, const LayoutContext& ctx) {
  std::vector<const ArrayNode*> arrays;
  collectTopLevelArrays(nodes, arrays);
  // The list must be in place before row runs, because the layout of the line can consult it. The
  // guard puts the former list back on return.
  Restore<std::vector<const ArrayNode*>> guard(topLevelArrays, std::move(arrays));
  Box b = row(nodes, ctx);
  topLevelArrays.clear();
  return b;
}

// Collects arrays in reading order. A braced row hides its arrays, and an array's own cells are
// not searched, so nested arrays stay off the list.
void Engine::collectTopLevelArrays(const NodeList& nodes, std::vector<const ArrayNode*>& out) {
  for (const MathNode* n : nodes) {
    if (const auto* a = n->as<ArrayNode>())
      out.push_back(a);
    else if (const auto* r = n->as<RowNode>()) {
      if (!r->braced) collectTopLevelArrays(kids(*r), out);
    } else if (const auto* e = n->as<EncloseNode>()) {
      if (e->body) collectTopLevelArrays({e->body.get()}, out);
    } else if (const auto* lr = n->as<LeftRightNode>()) {
      if (lr->body) collectTopLevelArrays(kids(*lr->body), out);
    }
  }
}

// ---------------------------------------------------------------- rows

Box Engine::row(const NodeList& nodes, const LayoutContext& ctx) {
  // Raising the depth marks everything below as nested: pieces collects break points only at depth
  // 0, so whatever is laid out through here becomes unbreakable.
  Restore<int> depth(rowDepth, rowDepth + 1);
  Pieces ps;
  ps.reserve(nodes.size());
  rowPieces(nodes, ctx, ps);
  return assemble(std::move(ps), ctx);
}

Box Engine::nodeBox(const MathNode& node, const LayoutContext& ctx) {
  if (const auto* r = node.as<RowNode>()) {
    // An empty row flagged incomplete gets its placeholder box; a row that is merely empty goes on
    // and gives an empty box. Rows leave the depth to row, so it rises once for either kind of
    // node.
    if (r->items.empty() && r->incomplete) return incomplete(*r, ctx);
    return row(kids(*r), ctx);
  }
  Restore<int> depth(rowDepth, rowDepth + 1);
  Pieces ps;
  pieces(node, ctx, ps);
  return assemble(std::move(ps), ctx);
}

// Tries the cases that consume several nodes before handing a single node to pieces. Numbers,
// script words and typed radicals are tried in math mode alone, the negation sign in both modes.
void Engine::rowPieces(const NodeList& nodes, const LayoutContext& ctx, Pieces& out) {
  size_t i = 0;
  while (i < nodes.size()) {
    const MathNode& n = *nodes[i];
    if (!ctx.textMode) {
      const size_t end = numberEnd(nodes, i);
      // The whole run becomes one ord atom, so neither class spacing nor a break can fall between
      // its digits.
      if (end > i) {
        out.push_back(Piece::makeAtom(number(nodes, i, end, ctx), AtomType::ord, ctx));
        i = end;
        continue;
      }
      if (const auto* s = n.as<SymbolNode>(); s && !s->cmd && !s->text.empty()) {
        // A word extends over following symbols of the same script; a command, an empty text or
        // another script ends it. The loop resumes at the index word returns, which has to lie
        // past i for the loop to advance.
        if (s->text[0] > 1423) {
          const int script = wordScript(*s);
          if (script != 0) {
            size_t j = i + 1;
            while (j < nodes.size()) {
              const auto* t = nodes[j]->as<SymbolNode>();
              if (!t || t->cmd || t->text.empty() || scriptOf(firstCodePoint(t->text)) != script) break;
              ++j;
            }
            i = word(nodes, i, j, ctx, out);
            continue;
          }
        }
        const char16_t u = s->text[0];
        // A typed square, cube or fourth root sign takes the next node as its radicand, and both
        // are consumed. When typedRadical gives null, or nothing follows, the sign is set as an
        // ordinary symbol.
        if ((u == 0x221A || u == 0x221B || u == 0x221C) && i + 1 < nodes.size()) {
          if (const MathNode* r = typedRadical(*s, *nodes[i + 1])) {
            pieces(*r, ctx, out);
            i += 2;
            continue;
          }
        }
      }
    }
    if (i + 1 < nodes.size() && isLoneNegation(n)) {
      i += negated(*nodes[i], *nodes[i + 1], ctx, out);
      continue;
    }
    pieces(n, ctx, out);
    ++i;
  }
}

// The symbol must come from a command: the same combining character typed directly has no cmd and
// is left to the normal path.
bool Engine::isLoneNegation(const MathNode& n) {
  const auto* s = n.as<SymbolNode>();
  return s && s->text == u"\u0338" && s->cmd;
}

// \not before something that is no single symbol: the slash is centred over what follows, which
// keeps its own class. What lays out as more than one atom gets the sign as it stands.
size_t Engine::negated(const MathNode& sign, const MathNode& next, const LayoutContext& ctx, Pieces& out) {
  // The following node is laid out into a list of its own first, since the number of pieces it
  // yields decides where the sign goes.
  Pieces ps;
  pieces(next, ctx, ps);
  if (ps.size() != 1 || ps[0].kind != Piece::atom) {
    pieces(sign, ctx, out);
    for (auto& p : ps) out.push_back(std::move(p));
    return 2;
  }
  const Box& base = ps[0].box;
  const Box slash = symbolOf(u"/", AtomType::ord, sign.span, ctx).decorate(std::nullopt, ctx.color);
  std::vector<DisplayItem> list = base.list();
  {
    // Half the width difference centres the slash: base 1.0 and slash 0.5 shift it by 0.25. A
    // slash wider than its base gets a negative shift and sticks out equally on both sides, as the
    // result keeps the base's width.
    const ItemList moved = slash.itemsAt((base.width - slash.width) / 2, 0);
    list.insert(list.end(), moved->begin(), moved->end());
  }
  // The size has to be taken before ps[0] is moved from, because base is a reference into it.
  Box r(base.width, std::max(base.height, slash.height), std::max(base.depth, slash.depth));
  Piece p = std::move(ps[0]);
  p.box = r.withItems(std::move(list));
  // With the symbol flag off, chunks adds no italic correction; with the text gone, a negated plus
  // is no longer priced as additive when penalties are set.
  p.symbol = false;
  p.text.reset();
  p.refit = nullptr;  // a refitted box would lose the slash
  out.push_back(std::move(p));
  return 2;
}

namespace {
// Sizes 1 to 11 index the table, so 6 gives 1.0 and 7 gives 1.2. Any other size keeps the current
// multiplier.
double sizeFactor(int size, double old) {
  static const double f[] = {0.5, 0.6, 0.7, 0.8, 0.9, 1.0, 1.2, 1.44, 1.728, 2.074, 2.488};
  return size >= 1 && size <= 11 ? f[size - 1] : old;
}
}  // namespace

// Wrappers that only change the context, such as colour or font, add their content to the same
// list, so class spacing sees through them: a coloured plus is still a binary operator to its
// neighbours. What no case here takes becomes one atom through atomFor.
void Engine::pieces(const MathNode& node, const LayoutContext& ctx, Pieces& out) {
  // Breaks matter only while pieces are being collected for breaking, at the outermost level.
  // Elsewhere a break node leaves nothing behind.
  const bool coll = collecting && rowDepth == 0;
  if (const auto* b = node.as<BreakNode>()) {
    if (coll) {
      Piece p;
      p.kind = Piece::brk;
      p.penalty = b->penalty;
      p.ctx = ctx;
      out.push_back(std::move(p));
    }
    return;
  }
  if (node.as<LineBreakNode>() || node.as<CellColorNode>()) return;
  if (const auto* h = node.as<HtmlNode>()) {
    LayoutContext c = ctx;
    // A class may also scale its content, and that has to be in the context before the body is
    // laid out. Other attributes are recorded as name and value joined by a colon, so attribute id
    // with value x is stored as id:x.
    if (h->attr == u"class") {
      const double f = classScale(h->value);
      if (f != 1) c.sizeMultiplier *= f;
    }
    const size_t start = out.size();
    if (h->body) pieces(*h->body, c, out);
    decorateFrom(out, start, h->attr == u"class" ? h->value : h->attr + u":" + h->value, std::nullopt);
    return;
  }
  if (const auto* l = node.as<LinkNode>()) {
    // Remembering the old end of the list confines the decoration to the pieces this body adds.
    const size_t start = out.size();
    if (l->body) pieces(*l->body, ctx, out);
    decorateFrom(out, start, std::nullopt, l->url);
    return;
  }
  if (const auto* m = node.as<MathChoiceNode>()) {
    const MathNode* branch = ctx.style == MathStyle::display  ? m->d.get()
                             : ctx.style == MathStyle::text   ? m->t.get()
                             : ctx.style == MathStyle::script ? m->s.get()
                                                              : m->ss.get();
    if (branch) pieces(*branch, ctx, out);
    return;
  }
  if (const auto* c = node.as<ColorNode>()) {
    LayoutContext cc = ctx;
    cc.color = c->color;
    if (c->body) pieces(*c->body, cc, out);
    return;
  }
  if (const auto* f = node.as<FontNode>()) {
    if (f->body) pieces(*f->body, withFont(ctx, f->command), out);
    return;
  }
  if (const auto* s = node.as<SizeNode>()) {
    LayoutContext cc = ctx.withSize(sizeFactor(s->size, ctx.sizeMultiplier));
    if (s->body)
      for (const MathNode* k : kids(*s->body)) pieces(*k, cc, out);
    return;
  }
  if (const auto* s = node.as<StyleNode>()) {
    // With keepStyle the current style stays, but the node's cramped flag still applies.
    LayoutContext cc = ctx.withStyle(s->keepStyle ? ctx.style : s->style, s->cramped);
    if (s->body)
      for (const MathNode* k : kids(*s->body)) pieces(*k, cc, out);
    return;
  }
  if (const auto* s = node.as<SpaceNode>()) {
    out.push_back(Piece::makeGlue(space(*s, ctx), ctx));
    return;
  }
  if (const auto* r = node.as<RowNode>()) {
    // An unbraced row is spliced into the surrounding list, so its atoms take part in spacing with
    // their neighbours. A braced one is sealed as a single ord: in a{+}b the plus gets no binary
    // spacing.
    if (!r->braced) {
      rowPieces(kids(*r), ctx, out);
    } else {
      Box b = r->items.empty() && r->incomplete ? incomplete(*r, ctx) : row(kids(*r), ctx);
      out.push_back(Piece::makeAtom(std::move(b), AtomType::ord, ctx));
    }
    return;
  }
  // At the breakable level, text and left-right groups are spread into several pieces so that a
  // line can break inside them. At other levels they fall through and become one box.
  if (coll && !ctx.textMode) {
    if (const auto* t = node.as<TextGroupNode>()) {
      textWords(*t, ctx, out);
      return;
    }
    if (const auto* lr = node.as<LeftRightNode>()) {
      Pieces ps = leftRightPieces(*lr, ctx);
      for (auto& p : ps) out.push_back(std::move(p));
      return;
    }
    if (const auto* sc = node.as<ScriptsNode>(); sc && sc->base && !sc->presub && !sc->presup) {
      if (const auto* lr = sc->base->as<LeftRightNode>()) {
        Pieces ps = leftRightPieces(*lr, ctx);
        // The scripts belong to the closing delimiter, so that last piece is taken off and rebuilt
        // with them attached. This relies on leftRightPieces returning at least one piece. Class
        // close and level -1 let the rebuilt atom still end the group when chunks counts nesting.
        Box closing = ps.back().box;
        ps.pop_back();
        for (auto& p : ps) out.push_back(std::move(p));
        Piece a = scripts(*sc, ctx, &closing);
        a.cls = AtomType::close;
        a.level = -1;
        out.push_back(std::move(a));
        return;
      }
    }
  }
  // In text mode everything left is glue, so no atom classes arise and no math spacing is added.
  if (ctx.textMode) {
    out.push_back(Piece::makeGlue(textNode(node, ctx), ctx));
    return;
  }
  if (const auto* s = node.as<SymbolNode>()) {
    // Invisible text adds no piece at all; even an empty atom would come between its neighbours
    // and alter their spacing.
    if (!s->text.empty() && s->text[0] > 0xAC && invisibleText(s->text)) return;
    if (s->text == u"\u3000") {
      out.push_back(Piece::makeGlue(Box::blank(ctx.scale()), ctx));
      return;
    }
  }
  out.push_back(atomFor(node, ctx));
}

namespace {
int levelOf(AtomType t) { return t == AtomType::open ? 1 : t == AtomType::close ? -1 : 0; }
}  // namespace

Piece Engine::atomFor(const MathNode& node, const LayoutContext& ctx) {
  auto atom = [&](Box b, AtomType t) { return Piece::makeAtom(std::move(b), t, ctx); };
  if (const auto* s = node.as<SymbolNode>()) {
    const AtomType t = symbolAtom(*s);
    Piece p = atom(symbol(*s, ctx), t);
    // This flag makes chunks widen the atom by its italic correction.
    p.symbol = true;
    p.text = s->text;
    p.level = levelOf(t);
    return p;
  }
  if (const auto* f = node.as<FracNode>()) {
    Piece p = atom(frac(*f, ctx), AtomType::inner);
    // The callback keeps the node's address and this engine, so both must outlive the chunk it
    // ends up in. The context is copied.
    if (collecting) p.refit = [this, f, ctx](double w) { return fracFit(*f, ctx, w); };
    return p;
  }
  if (const auto* s = node.as<SqrtNode>()) return atom(sqrt(*s, ctx), AtomType::ord);
  if (const auto* s = node.as<ScriptsNode>()) {
    Piece p = scripts(*s, ctx);
    // A closing bracket with a superscript must still lower the nesting level, so the level comes
    // from the base symbol.
    if (s->base)
      if (const auto* sym = s->base->as<SymbolNode>()) p.level = levelOf(sym->atom);
    return p;
  }
  if (const auto* o = node.as<OpNode>()) return atom(op(*o, ctx), AtomType::op);
  if (const auto* a = node.as<AccentNode>()) {
    // An accented letter keeps the letter's italic correction, as the letter alone would.
    Piece p = atom(accent(*a, ctx), AtomType::ord);
    const MathNode* base = a->base.get();
    // A row with one item is unwrapped, so an accent over a braced letter is treated like one over
    // the bare letter.
    if (const auto* r = base ? base->as<RowNode>() : nullptr; r && r->items.size() == 1) base = r->items[0].get();
    p.symbol = !a->under && base && base->as<SymbolNode>();
    return p;
  }
  if (const auto* l = node.as<LineNode>()) return atom(line(*l, ctx), AtomType::ord);
  if (const auto* b = node.as<BraceNode>()) return atom(brace(*b, ctx), AtomType::op);
  if (const auto* o = node.as<OverUnderNode>()) return atom(overUnder(*o, ctx), typeOf(*o));
  if (const auto* lr = node.as<LeftRightNode>()) return atom(leftRight(*lr, ctx), AtomType::inner);
  if (const auto* d = node.as<DelimSizeNode>()) {
    Piece p = atom(delimSize(*d, ctx), d->atom);
    p.level = levelOf(d->atom);
    return p;
  }
  if (const auto* m = node.as<MiddleNode>())
    return atom(delimiter(m->delim, ctx, info(*m), ctx.scale()), AtomType::ord);
  if (const auto* x = node.as<ExtArrowNode>()) return atom(extArrow(*x, ctx), AtomType::rel);
  if (node.as<TextNode>() || node.as<VerbNode>()) return atom(textNode(node, ctx), AtomType::ord);
  if (const auto* t = node.as<TextGroupNode>())
    return atom(t->body ? textGroup(*t->body, ctx.textModeHere()) : Box(), AtomType::ord);
  if (const auto* c = node.as<ClassNode>()) return atom(c->body ? nodeBox(*c->body, ctx) : Box(), c->atom);
  if (const auto* v = node.as<VCenterNode>())
    return atom(centerOnAxis(v->body ? nodeBox(*v->body, ctx) : Box(), ctx), AtomType::ord);
  if (const auto* r = node.as<RaiseNode>()) {
    Box b = r->body ? nodeBox(*r->body, ctx) : Box();
    // The shift is a fixed length plus multiples of the body's own dimensions: with no fixed
    // length, a height factor of 0.5 on a box 0.8 high raises it by 0.4.
    return atom(b.raise(ctx.length(r->shift) + r->height * b.height + r->depth * b.depth + r->width * b.width),
                AtomType::ord);
  }
  if (const auto* s = node.as<SmashNode>()) {
    Box b = s->body ? nodeBox(*s->body, ctx) : Box();
    return atom(b.withSize(s->depth ? 0 : b.depth, s->height ? std::optional<double>(0) : std::nullopt), AtomType::ord);
  }
  if (const auto* p = node.as<PhantomNode>()) return atom(phantom(*p, ctx), AtomType::ord);
  if (const auto* l = node.as<LapNode>()) return atom(lap(*l, ctx), AtomType::ord);
  if (const auto* r = node.as<ReflectNode>())
    return atom(reflect(r->body ? nodeBox(*r->body, ctx) : Box()), AtomType::ord);
  if (const auto* r = node.as<RuleNode>()) return atom(rule(*r, ctx), AtomType::ord);
  if (const auto* g = node.as<GraphicsNode>()) return atom(graphics(*g, ctx), AtomType::ord);
  if (const auto* r = node.as<RefNode>()) return atom(ref(*r, ctx), AtomType::ord);
  if (const auto* t = node.as<TagNode>()) return atom(tagBox(*t, ctx), AtomType::ord);
  if (const auto* e = node.as<ErrorNode>()) return atom(error(*e, ctx), AtomType::ord);
  if (node.as<IncompleteNode>()) return atom(incomplete(node, ctx), AtomType::ord);
  if (const auto* a = node.as<ArrayNode>()) return atom(array(*a, ctx), AtomType::ord);
  // The 2.5 em is a minimum, which cdArrow exceeds when a label needs more room.
  if (const auto* c = node.as<CdArrowNode>()) return atom(cdArrow(*c, ctx, 2.5 * ctx.scale()), AtomType::rel);
  if (const auto* e = node.as<EncloseNode>())
    return atom(enclose(*e, ctx), e->atom);
  if (const auto* d = node.as<DiagramNode>()) return atom(diagram(*d, ctx), AtomType::ord);
  if (const auto* p = node.as<ProofTreeNode>()) return atom(proofTree(*p, ctx), AtomType::ord);
  if (const auto* m = node.as<MultiRowNode>()) return atom(m->body ? nodeBox(*m->body, ctx) : Box(), AtomType::ord);
  if (const auto* m = node.as<MultiColumnNode>()) return atom(m->body ? nodeBox(*m->body, ctx) : Box(), AtomType::ord);
  return atom(nodeBox(node, ctx), AtomType::ord);
}

// Finds a node's class without laying it out. The answers have to stay in step with the classes
// atomFor assigns, or a node would be spaced differently depending on which of the two was asked.
AtomType Engine::typeOf(const MathNode& node) {
  if (const auto* c = node.as<ClassNode>()) return c->atom;
  if (const auto* e = node.as<EncloseNode>())
    return e->atom;
  if (node.as<ExtArrowNode>()) return AtomType::rel;
  if (const auto* o = node.as<OverUnderNode>()) {
    // An explicit class wins. Otherwise only bin and rel pass through from the base: something set
    // over an equals sign is still a relation, while over an opening bracket it becomes ord.
    if (o->atom) return *o->atom;
    if (!o->base) return AtomType::ord;
    const MathNode* b = o->base.get();
    if (const auto* r = b->as<RowNode>(); r && r->items.size() == 1 && r->items[0]) b = r->items[0].get();
    const AtomType t = typeOf(*b);
    return t == AtomType::bin || t == AtomType::rel ? t : AtomType::ord;
  }
  if (node.as<BraceNode>()) return AtomType::op;
  if (const auto* d = node.as<DelimSizeNode>()) return d->atom;
  if (const auto* s = node.as<ScriptsNode>()) return s->base ? typeOf(*s->base) : AtomType::ord;
  if (const auto* r = node.as<RowNode>()) {
    if (r->braced || r->items.size() != 1 || !r->items[0]) return AtomType::ord;
    return typeOf(*r->items[0]);
  }
  if (node.as<LeftRightNode>() || node.as<FracNode>()) return AtomType::inner;
  if (node.as<OpNode>()) return AtomType::op;
  if (const auto* s = node.as<SymbolNode>()) return symbolAtom(*s);
  return AtomType::ord;
}

Box Engine::assemble(Pieces ps, const LayoutContext& ctx) {
  // Text boxes are joined as they stand; going through chunks would put math spacing between them.
  if (ctx.textMode) {
    std::vector<Box> boxes;
    boxes.reserve(ps.size());
    for (auto& p : ps) boxes.push_back(std::move(p.box));
    return Box::hbox(boxes);
  }
  auto cs = chunks(std::move(ps), LineBreaking::none);
  if (cs.empty()) return Box();
  std::vector<Box> boxes;
  boxes.reserve(cs.size());
  for (auto& c : cs) boxes.push_back(std::move(c.box));
  return Box::hbox(boxes);
}

// A binary operator without an operand on both sides becomes ord, so the minus in (-1 gets no
// binary spacing. The first pass reads classes it has already changed: in --x the first minus
// turns ord, which lets the second stay binary. Glue and breaks are ignored, so a space does not
// count as an operand.
void Engine::binToOrd(Pieces& ps) {
  std::vector<Piece*> atoms;
  for (auto& p : ps)
    if (p.kind == Piece::atom) atoms.push_back(&p);
  for (size_t i = 0; i < atoms.size(); ++i) {
    if (atoms[i]->cls != AtomType::bin) continue;
    if (i == 0) {
      atoms[i]->cls = AtomType::ord;
      continue;
    }
    const AtomType b = atoms[i - 1]->cls;
    if (b == AtomType::bin || b == AtomType::op || b == AtomType::rel || b == AtomType::open || b == AtomType::punct)
      atoms[i]->cls = AtomType::ord;
  }
  for (size_t i = 1; i < atoms.size(); ++i) {
    const AtomType t = atoms[i]->cls;
    if ((t == AtomType::rel || t == AtomType::close || t == AtomType::punct) && atoms[i - 1]->cls == AtomType::bin)
      atoms[i - 1]->cls = AtomType::ord;
  }
  if (!atoms.empty() && atoms.back()->cls == AtomType::bin) atoms.back()->cls = AtomType::ord;
}

namespace {
// Rows: the earlier atom; columns: this atom. 1 = 3 mu, 2 = 4 mu, 3 = 5 mu; negative: display
// and text style only.
constexpr int kSpacing[8][8] = {
    {0, 1, -2, -3, 0, 0, 0, -1},     {1, 1, 0, -3, 0, 0, 0, -1},     {-2, -2, 0, 0, -2, 0, 0, -2},
    {-3, -3, 0, 0, -3, 0, 0, -3},    {0, 0, 0, 0, 0, 0, 0, 0},       {0, 1, -2, -3, 0, 0, 0, -1},
    {-1, -1, 0, -1, -1, -1, -1, -1}, {-1, 1, -2, -3, -1, 0, -1, -1},
};

bool isAdditive(const std::optional<std::u16string>& t) {
  if (!t) return false;
  return *t == u"+" || *t == u"-" || *t == u"\u2212" || *t == u"\u00B1" || *t == u"\u2213" || *t == u"\u2214";
}
// Only a text of exactly one UTF-16 unit can match, so a symbol carrying a combining mark does
// not.
bool isMultiplicative(const std::optional<std::u16string>& t) {
  if (!t) return false;
  static const std::u16string set = u"\u00D7\u00B7\u22C5\u2217*\u2218\u00F7\u2297\u2299\u2298\u22C6\u2219\u2A2F/";
  return t->size() == 1 && set.find((*t)[0]) != std::u16string::npos;
}
}  // namespace

std::vector<Chunk> Engine::chunks(Pieces ps, LineBreaking mode) {
  binToOrd(ps);
  std::vector<Chunk> out;
  // An atom adds at most one spacing chunk besides its own, so twice the piece count is enough.
  out.reserve(ps.size() * 2);
  const Piece* lastAtom = nullptr;
  std::vector<size_t> atomChunks;
  bool anyGluePenalty = false;
  for (auto& p : ps) {
    if (p.kind == Piece::brk) {
      // A break attaches to the chunk before it, so one at the very start has nothing to attach to
      // and is dropped. From 10000 upwards it forbids breaking there.
      if (out.empty()) continue;
      Chunk& c = out.back();
      if (p.breakBox) c.breakBox = p.breakBox;
      if (p.penalty < 10000)
        c.penalty = c.penalty ? std::min(*c.penalty, p.penalty) : p.penalty;
      else
        c.noBreak = true;
      continue;
    }
    if (p.kind == Piece::glue) {
      Chunk c;
      c.box = std::move(p.box);
      // Only glue with its own penalty can vanish at a break or stretch. Glue leaves lastAtom
      // alone, so the atoms on either side still get their class spacing, placed after the glue.
      c.penalty = p.ownPenalty;
      c.discardable = c.stretchable = p.ownPenalty.has_value();
      if (p.ownPenalty) anyGluePenalty = true;
      c.rtl = p.rtl;
      out.push_back(std::move(c));
      continue;
    }
    if (lastAtom) {
      // The classes index the table directly, so the order of the AtomType values must match its
      // rows and columns. Code -2 gives (2 + 2) / 18 = 0.222 em in display or text style and
      // nothing in script styles. The scale is that of the right-hand atom.
      const int code = kSpacing[static_cast<int>(lastAtom->cls)][static_cast<int>(p.cls)];
      if (code > 0 || (code < 0 && p.ctx.displayOrText())) {
        const int mag = code < 0 ? -code : code;
        Chunk sp;
        sp.box = Box::blank((mag + 2) / 18.0 * p.ctx.scale());
        sp.discardable = true;
        out.push_back(std::move(sp));
      }
    }
    Chunk c;
    // The pieces are this function's own: what a chunk takes is moved out of them.
    c.box = p.symbol && p.box.italic > 0 ? Box::hbox({p.box, Box::blank(p.box.italic)}) : std::move(p.box);
    c.cls = p.cls;
    c.text = std::move(p.text);
    c.level = p.level;
    c.refit = std::move(p.refit);
    c.rtl = p.rtl;
    atomChunks.push_back(out.size());
    out.push_back(std::move(c));
    lastAtom = &p;
  }
  if (mode != LineBreaking::none && !atomChunks.empty()) {
    // When the formula offers breakable glue, every operator break costs 400 more, so breaks at
    // the glue are preferred.
    const int base = anyGluePenalty ? 400 : 0;
    // Counts open brackets around each atom. In f(a+b) the depths are 0, 0, 1, 1, 1, 0, so the
    // plus costs 5000 + 300 where a top-level plus costs 300. A closing bracket without a partner
    // leaves the count at 0.
    std::vector<int> depth(atomChunks.size());
    int k = 0;
    for (size_t i = 0; i < atomChunks.size(); ++i) {
      const Chunk& c = out[atomChunks[i]];
      if (c.level < 0) k = std::max(0, k - 1);
      depth[i] = k;
      if (c.level > 0) ++k;
    }
    // Keeps the smaller penalty, so an explicit cheap break is not made dearer by these rules.
    auto give = [&](size_t idx, int p) { out[idx].penalty = out[idx].penalty ? std::min(*out[idx].penalty, p) : p; };
    for (size_t i = 0; i < atomChunks.size(); ++i) {
      const Chunk& c = out[atomChunks[i]];
      const Chunk* P = i > 0 ? &out[atomChunks[i - 1]] : nullptr;
      const Chunk* N = i + 1 < atomChunks.size() ? &out[atomChunks[i + 1]] : nullptr;
      int p = base + 5000 * depth[i];
      const AtomType t = *c.cls;
      if (t == AtomType::bin || t == AtomType::rel) {
        if (t == AtomType::bin) p += isAdditive(c.text) ? 300 : isMultiplicative(c.text) ? 600 : 400;
        // A penalty allows a break after its chunk. The tex mode therefore puts it on the
        // operator, which ends the line; the other mode puts it on the atom before, so the
        // operator starts the next line. An operator following another operator, an opening
        // bracket or punctuation gets no break before it.
        if (mode == LineBreaking::tex) {
          if (N && *N->cls != AtomType::rel && *N->cls != AtomType::close && *N->cls != AtomType::punct)
            give(atomChunks[i], p);
        } else {
          if (P && *P->cls != AtomType::bin && *P->cls != AtomType::rel && *P->cls != AtomType::open &&
              *P->cls != AtomType::punct)
            give(atomChunks[i - 1], p);
        }
        continue;
      }
      if (!N) continue;
      if (t == AtomType::punct && *N->cls != AtomType::close && *N->cls != AtomType::punct) {
        give(atomChunks[i], p + 500);
      } else if (c.level < 0 && N->level >= 1) {
        // Allows a break between a closing and an opening bracket, as in (a)(b), at a higher cost
        // than after punctuation.
        give(atomChunks[i], p + 1500);
      }
    }
  }
  // Done last because the rules above may have given a penalty to a chunk whose break was
  // forbidden earlier.
  for (auto& c : out)
    if (c.noBreak) c.penalty.reset();
  return out;
}

void Engine::decorateFrom(Pieces& ps, size_t start, const std::optional<std::u16string>& addClass,
                          const std::optional<std::u16string>& link) {
  for (size_t i = start; i < ps.size(); ++i)
    if (ps[i].kind != Piece::brk) ps[i].box = ps[i].box.decorate(addClass, std::nullopt, link);
}

}  // namespace detail
}  // namespace kolvane::layout
