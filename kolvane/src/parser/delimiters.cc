// Sized and paired delimiters, over- and under-lines, stacked material and side scripts.
#include <algorithm>

#include "detail/arrays.h"
#include "detail/boxes.h"
#include "kolvane/parser/parser.h"

namespace kolvane::boxes {

namespace {

// \left ... \middle ... \right. A pair cut off by the end of the input is incomplete without a
// diagnostic; one closed by anything else reports "Missing \right" and leaves the closer.
NodePtr leftRight(LatexParser& p, const Token& t) {
  auto node = std::make_unique<LeftRightNode>(t.span);
  node->left = p.delimiter(t);
  std::vector<NodePtr> items;
  int end = p.length();
  // The group keeps macro definitions made between the delimiters local to the pair. The guard
  // ends it in its destructor, so the group is also closed when parseRow or delimiter throws.
  p.macros.beginGroup();
  struct GroupCloser {
    MacroTable& m;
    ~GroupCloser() { m.endGroup(); }
  } closer{p.macros};
  // Built once from the stops in force on entry and reused for each stretch of the body between
  // \middle delimiters.
  const Stops stops = p.stops.withRight();
  for (;;) {
    RowResult r = p.parseRow(stops);
    // All stretches go into one flat list: \left( a \middle| b \right) gives a, a MiddleNode and b
    // as siblings in a single row.
    for (auto& c : r.row->items) items.push_back(std::move(c));
    if (r.stop.isCommand(u"\\middle")) {
      Token m = p.pop();
      auto mid = std::make_unique<MiddleNode>(m.span);
      mid->delim = p.delimiter(m);
      items.push_back(std::move(mid));
      continue;
    }
    if (r.stop.isCommand(u"\\right")) {
      Token right = p.pop();
      end = right.span.end;
      // Cleared so that an offset left by an earlier delimiter cannot stretch this span. If the
      // call leaves it at 0, the max below keeps the end of the \right token.
      p.delimiterEnd = 0;
      node->right = p.delimiter(right);
      end = std::max(end, p.delimiterEnd);
    } else {
      node->right = u".";
      node->incomplete = true;
      if (r.stop.isEof()) {
        p.incomplete();
        end = p.length();
      } else {
        p.error(u"missingRight", u"Missing \\right", t.span);
        // The closer belongs to an enclosing reader, so the span stops where it starts. In {\left(
        // a} the closing brace is at offset 9 and the node ends at 9.
        end = std::max(t.span.end, r.stop.span.start);
      }
    }
    break;
  }
  node->span = SourceSpan(t.span.start, end);
  node->body = std::make_unique<RowNode>(std::move(items), node->span);
  return node;
}

// Handles the whole \big family by taking the command name apart: an optional last letter l, r or
// m gives the atom type, and the rest gives the size. \Biggl becomes an opening delimiter of size
// 4, and plain \big an ordinary one of size 1. The four size names all end in g, so removing the
// letter cannot damage them.
NodePtr bigDelimiter(LatexParser& p, const Token& t) {
  std::u16string word = t.text.substr(1);
  AtomType atom = AtomType::ord;
  if (!word.empty()) {
    char16_t last = word.back();
    if (last == u'l' || last == u'r' || last == u'm') {
      atom = last == u'l' ? AtomType::open : last == u'r' ? AtomType::close : AtomType::rel;
      word.pop_back();
    }
  }
  int size = word == u"big" ? 1 : word == u"Big" ? 2 : word == u"bigg" ? 3 : word == u"Bigg" ? 4 : 1;
  auto n = std::make_unique<DelimSizeNode>(t.span);
  n->delim = p.delimiter(t);
  n->size = size;
  n->atom = atom;
  return n;
}

NodePtr line(LatexParser& p, const Token& t) {
  auto n = std::make_unique<LineNode>(t.span);
  // One handler serves the whole line group. Any command other than \overline gives a line below
  // the body.
  n->over = t.text == u"\\overline";
  n->body = p.mathArgument(t);
  n->span = t.span.cover(n->body->span);
  return n;
}

// \overset, \underset and \stackrel: the stacked material first, then the base.
NodePtr stacked(LatexParser& p, const Token& t) {
  NodePtr extra = p.mathArgument(t);
  NodePtr base = p.mathArgument(t);
  // The span is computed while base is still owned here; the next line moves it away.
  auto n = std::make_unique<OverUnderNode>(t.span.cover(base->span));
  n->base = std::move(base);
  if (t.text == u"\\underset") n->under = std::move(extra);
  else n->over = std::move(extra);
  if (t.text == u"\\stackrel") n->atom = AtomType::rel;
  return n;
}

// Accepts a braced list of rows or a single argument. Both give an ArrayNode of kind substack in
// script style, so users of the tree meet one shape. Input that ends right after the command gives
// an empty-width incomplete node instead of an error.
NodePtr substack(LatexParser& p, const Token& t) {
  p.skipSpaces();
  const Token& next = p.peek();
  if (next.isEof()) {
    p.incomplete();
    return std::make_unique<IncompleteNode>(u"", SourceSpan(next.span.start, next.span.start));
  }
  if (next.isChar(u'{')) {
    p.pop();
    ArrayOptions o;
    o.untilBrace = true;
    o.style = MathStyle::script;
    return arrayNode(p, t, u"\\substack", ArrayKind::substack, o);
  }
  if (LatexParser::stopsArgument(next)) return p.errorNode(u"missingArgument", u"\\substack needs {\u2026}", t);
  // Without a brace the argument is the only cell of the only row: \substack x is a 1 by 1 array.
  NodePtr cell = p.mathArgument(t);
  auto arr = std::make_unique<ArrayNode>(t.span.cover(cell->span));
  arr->setEnv(u"\\substack");
  arr->arrayKind = ArrayKind::substack;
  arr->style = MathStyle::script;
  ArrayRow row;
  row.cells.push_back(std::move(cell));
  arr->rows.push_back(std::move(row));
  return arr;
}

// Accepts null, so callers can pass a base or list item without checking it first.
bool isApostrophe(const MathNode* n) {
  const auto* s = n ? n->as<SymbolNode>() : nullptr;
  return s && s->text == u"'";
}

// Primes as the parser writes them after a base: one U+2032 per apostrophe.
NodePtr primes(size_t count, SourceSpan span) {
  std::vector<NodePtr> items;
  for (size_t i = 0; i < count; ++i)
    items.push_back(std::make_unique<SymbolNode>(u"\u2032", AtomType::ord, span, u"'"));
    items.back()->as<SymbolNode>()->prime = true;
  return std::make_unique<RowNode>(std::move(items), span);
}

// The scripts of a base-less script group such as {_a^b}. Apostrophes without a base ({'} and
// {'_a}, as in \sideset{}{'}\sum) are primes: dropping them would lose what was written.
std::pair<NodePtr, NodePtr> scriptsOf(NodePtr& arg) {
  MathNode* inner = arg.get();
  auto* r = arg->as<RowNode>();
  // The emptiness test matters because all_of is true for an empty list. An empty {} must fall
  // through and give no scripts.
  if (r && !r->items.empty() && std::all_of(r->items.begin(), r->items.end(), [](const NodePtr& c) {
        return isApostrophe(c.get());
      }))
    return {nullptr, primes(r->items.size(), r->span)};
  // A braced group with one item is looked through, so that {_a^b} is recognised by the
  // ScriptsNode inside its row.
  if (r && r->items.size() == 1) inner = r->items[0].get();
  if (auto* s = inner->as<ScriptsNode>()) {
    if (!s->base) return {std::move(s->sub), std::move(s->sup)};
    if (isApostrophe(s->base.get())) {
      // {''} reads as an apostrophe with one prime after it: all of them are primes.
      size_t count = 1;
      if (s->sup) {
        const auto* sup = s->sup->as<RowNode>();
        // Primes carry U+2032 as their text, so they are recognised by their cmd, which stays an
        // apostrophe.
        const bool allPrimes = sup && std::all_of(sup->items.begin(), sup->items.end(), [](const NodePtr& c) {
          const auto* y = c ? c->as<SymbolNode>() : nullptr;
          return y && y->cmd == u"'";
        });
        if (!allPrimes) return {nullptr, nullptr};
        // The base apostrophe counts as one and its superscript adds the rest: {'''} gives 1 + 2 =
        // 3 primes.
        count += sup->items.size();
      }
      return {std::move(s->sub), primes(count, s->base->span.cover(s->span))};
    }
  }
  return {nullptr, nullptr};
}

// Reads left scripts, right scripts and base in that order. The scripts are moved out of the first
// two arguments into the four corners of one ScriptsNode; what remains of those arguments is
// discarded.
NodePtr sideset(LatexParser& p, const Token& t) {
  NodePtr left = p.mathArgument(t);
  NodePtr right = p.mathArgument(t);
  NodePtr base = p.mathArgument(t);
  auto n = std::make_unique<ScriptsNode>(t.span.cover(base->span));
  std::tie(n->presub, n->presup) = scriptsOf(left);
  std::tie(n->sub, n->sup) = scriptsOf(right);
  if (auto* op = base->as<OpNode>()) {
    // Ownership passes from the NodePtr to a unique_ptr of the concrete type that withLimits
    // takes. The release must come before the new owner is made, or two owners would delete the
    // operator. The span is copied beforehand.
    SourceSpan span = op->span;
    base.release();
    base = OpNode::withLimits(std::unique_ptr<OpNode>(op), LimitsMode::limits, span);
  }
  n->base = std::move(base);
  return n;
}

bool isEmptyRow(const NodePtr& n) {
  auto* r = n->as<RowNode>();
  return r && r->items.empty();
}

// The superscript is read before the subscript. An empty group leaves its corner null, so
// \prescript{}{2}{X} has a presub and no presup.
NodePtr prescript(LatexParser& p, const Token& t) {
  NodePtr presup = p.mathArgument(t);
  NodePtr presub = p.mathArgument(t);
  NodePtr base = p.mathArgument(t);
  auto n = std::make_unique<ScriptsNode>(t.span.cover(base->span));
  if (!isEmptyRow(presup)) n->presup = std::move(presup);
  if (!isEmptyRow(presub)) n->presub = std::move(presub);
  n->base = std::move(base);
  return n;
}

}  // namespace

void addDelimiterHandlers(HandlerRegistry& r) {
  r["_left"] = leftRight;
  r["_bigDelimiter"] = bigDelimiter;
  r["_line"] = line;
  // These three names share a handler that tells them apart by the token's text, so a new name
  // added here also needs its case in stacked.
  r["_overset"] = stacked;
  r["_underset"] = stacked;
  r["_stackrel"] = stacked;
  r["_substack"] = substack;
  r["_sideset"] = sideset;
  r["_prescript"] = prescript;
}

}  // namespace kolvane::boxes
