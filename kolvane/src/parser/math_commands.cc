// Math commands: fractions, binomials, roots, operators, atom classes and negation; groups,
// breaks and penalties, colours, math fonts, moves, vertical boxes and display islands.
//
// Every handler is called with the command token already taken, reads its own arguments and
// returns one node; bad input becomes a diagnostic and a best-effort node, never an exception
// (only the parser's LimitExceeded passes through to the dispatcher).
#include <algorithm>
#include <climits>
#include <optional>

#include "kolvane/macros/tex.h"
#include "detail/arrays.h"
#include "detail/math_commands.h"
#include "detail/registry.h"
#include "detail/tables.h"
#include "kolvane/parser/parser.h"

namespace kolvane {

namespace {

// Strips every code unit up to U+0020 at both ends, so tabs and newlines go as well as spaces. The
// result may be empty, which the callers treat as "not given".
std::u16string trimmed(std::u16string_view s) {
  while (!s.empty() && s.front() <= u' ') s.remove_prefix(1);
  while (!s.empty() && s.back() <= u' ') s.remove_suffix(1);
  return std::u16string(s);
}

// From the command token to its last argument. Handlers call this before they move the argument
// into a node.
SourceSpan through(const Token& t, const MathNode& last) { return t.span.cover(last.span); }

// An optional sign and decimal digits, nothing else; none on overflow.
std::optional<long long> integerOf(std::u16string_view s) {
  // "-12" gives -12. An empty string or a sign with no digits gives none.
  bool negative = false;
  if (!s.empty() && (s[0] == u'-' || s[0] == u'+')) {
    negative = s[0] == u'-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  long long v = 0;
  for (char16_t c : s) {
    if (c < u'0' || c > u'9') return std::nullopt;
    // Tested before the multiplication: up to this bound v * 10 + 9 still fits, so signed overflow
    // cannot happen. It refuses a few values just below LLONG_MAX.
    if (v > (LLONG_MAX - 9) / 10) return std::nullopt;
    v = v * 10 + (c - u'0');
  }
  return negative ? -v : v;
}

// Restores the parser's mode when a handler leaves, also by an exception.
struct ModeGuard {
  LatexParser& p;
  Mode saved;
  // `saved` takes the old mode before setMode replaces it, so nested guards unwind in the right
  // order.
  ModeGuard(LatexParser& parser, Mode m) : p(parser), saved(parser.mode) { p.setMode(m); }
  ~ModeGuard() { p.setMode(saved); }
};

// A macro group open for the life of the guard.
struct GroupGuard {
  LatexParser& p;
  explicit GroupGuard(LatexParser& parser) : p(parser) { p.macros.beginGroup(); }
  ~GroupGuard() { p.macros.endGroup(); }
};

// --- Fractions and binomials ---

NodePtr fraction(LatexParser& p, const Token& t, bool bar, std::optional<MathStyle> style) {
  auto f = std::make_unique<FracNode>(t.span);
  // Arguments are consumed from the token stream as they are read, so the numerator must come
  // before the denominator.
  f->num = p.mathArgument(t);
  f->den = p.mathArgument(t);
  f->hasBar = bar;
  // A fraction without a bar is a binomial here and gets its parentheses at once; with a bar both
  // delimiters stay unset.
  if (!bar) f->left = u"(", f->right = u")";
  f->style = style;
  f->span = through(t, *f->den);
  return f;
}

NodePtr frac(LatexParser& p, const Token& t) {
  // Plain \frac leaves the style unset; only the \dfrac and \tfrac forms fix one.
  std::optional<MathStyle> style;
  if (t.text == u"\\dfrac") style = MathStyle::display;
  else if (t.text == u"\\tfrac") style = MathStyle::text;
  return fraction(p, t, true, style);
}

NodePtr binom(LatexParser& p, const Token& t) {
  std::optional<MathStyle> style;
  if (t.text == u"\\dbinom") style = MathStyle::display;
  else if (t.text == u"\\tbinom") style = MathStyle::text;
  return fraction(p, t, false, style);
}

NodePtr cfrac(LatexParser& p, const Token& t) {
  std::u16string align = trimmed(p.rawStringArg(true));
  // An alignment cut off by the end of the input is still being typed.
  const bool cut = p.rawCut;
  auto f = std::make_unique<FracNode>(t.span);
  f->num = p.mathArgument(t);
  f->den = p.mathArgument(t);
  // A wrong alignment is reported but does not lose the fraction: `align` stays unset, as it does
  // for "c" and for a missing option.
  if (!cut && !align.empty() && align != u"l" && align != u"r" && align != u"c")
    p.error(u"invalidAlign", u"\\cfrac alignment must be l, c or r", t.span);
  f->style = MathStyle::display;
  f->continued = true;
  if (align == u"l" || align == u"r") f->align = align;
  f->span = through(t, *f->den);
  return f;
}

std::optional<std::u16string> genfracDelimiter(LatexParser& p) {
  std::u16string text = trimmed(p.rawStringArg());
  // Empty braces and "." both mean no delimiter on that side.
  if (text.empty() || text == u".") return std::nullopt;
  return delimiterText(text);
}

NodePtr genfrac(LatexParser& p, const Token& t) {
  auto f = std::make_unique<FracNode>(t.span);
  // The six arguments are read in source order: left and right delimiter, thickness, style,
  // numerator, denominator.
  f->left = genfracDelimiter(p);
  f->right = genfracDelimiter(p);
  std::u16string thickness = trimmed(p.rawStringArg());
  if (!thickness.empty()) {
    bool cut = p.rawCut;
    f->bar = p.dimensionOf(thickness, t);
    // A thickness cut off by the end of the input is still being typed, so it is not reported as
    // invalid.
    if (!f->bar && !cut) p.error(u"invalidSize", u"Invalid bar thickness '" + thickness + u"'", t.span);
  }
  std::u16string style = trimmed(p.rawStringArg());
  // Anything other than 0 to 3, including empty braces, leaves the style unset.
  if (style == u"0") f->style = MathStyle::display;
  else if (style == u"1") f->style = MathStyle::text;
  else if (style == u"2") f->style = MathStyle::script;
  else if (style == u"3") f->style = MathStyle::scriptScript;
  f->num = p.mathArgument(t);
  f->den = p.mathArgument(t);
  // Only an explicit zero removes the bar. "0pt" gives no bar, while empty braces or an unreadable
  // thickness leave `bar` unset and so keep it.
  f->hasBar = !(f->bar && f->bar->value == 0);
  f->span = through(t, *f->den);
  return f;
}

// --- Radicals ---

NodePtr radical(LatexParser& p, const Token& t) {
  auto n = std::make_unique<SqrtNode>(t.span);
  n->index = p.optionalArgument();
  n->body = p.mathArgument(t);
  n->span = through(t, *n->body);
  return n;
}

// \root index \of body: the index is everything up to an \of outside braces, read as one braced
// group. The closing brace we add sits where the index stopped, so that a group left open in the
// index never ends before it starts.
NodePtr rootOf(LatexParser& p, const Token& t) {
  // For \root 3 \of x, the loop collects "{", "3" and "}" and pushes them back, so the first
  // mathArgument reads the index as a group and the second reads x. The \of itself is dropped.
  MacroExpander& x = p.expander();
  std::vector<Token> index;
  index.emplace_back(TokenKind::character, u"{", t.span);
  int depth = 0;
  int stop = t.span.end;
  std::optional<Token> stray;  // a '}' of an enclosing group: it ends the index and is read again
  for (;;) {
    // After a limit was hit, the tokens collected so far are still closed and parsed, so the
    // handler returns a node as usual.
    if (p.aborted) break;
    Token k = x.popRaw();
    // Tokens pushed back by other commands (\eqno's closers) may carry earlier spans: never go back.
    stop = std::max(stop, k.span.start);
    if (k.isEof()) {
      x.reachedEnd = true;
      p.incomplete();
      break;
    }
    // An \of inside braces is kept in the index, so a braced inner \root can have its own.
    if (depth == 0 && k.isControl() && k.text == u"\\of") break;
    if (k.isChar(u'{')) ++depth;
    // Every "}" lowers the depth, but only one met at depth 0 matches no brace opened in the
    // index. For "{a}" the depth goes 0, 1, 0 and the loop goes on.
    if (k.isChar(u'}') && depth-- == 0) {
      stray = std::move(k);
      break;
    }
    stop = std::max(stop, k.span.end);
    index.push_back(std::move(k));
  }
  index.emplace_back(TokenKind::character, u"}", SourceSpan(stop, stop));
  // Pushed after the added brace, so the index closes first and the enclosing group's "}" is what
  // the radicand's read meets next.
  if (stray) index.push_back(std::move(*stray));
  x.pushAll(std::move(index));
  auto n = std::make_unique<SqrtNode>(t.span);
  n->index = p.mathArgument(t);
  n->body = p.mathArgument(t);
  n->span = through(t, *n->body);
  return n;
}

NodePtr rootNudge(LatexParser& p, const Token& t) {
  std::u16string text = trimmed(p.rawStringArg());
  // Empty braces and an unreadable number both mean no shift. The number counts in mu.
  double n = text.empty() ? 0 : p.factor(text, t).value_or(0);
  auto s = std::make_unique<SpaceNode>(t.span);
  s->width = Dimension{n, LengthUnit::mu};
  s->spaceKind = SpaceKind::fixed;
  s->role = t.text == u"\\leftroot" ? SpaceRole::rootLeft : t.text == u"\\uproot" ? SpaceRole::rootUp : SpaceRole::plain;
  s->cmd = t.text;
  return s;
}

// --- Operators and atom classes ---

NodePtr operatorName(LatexParser& p, const Token& t) {
  bool limits = t.text == u"\\operatornamewithlimits";
  // The star is looked at raw, before any expansion, and has to be taken here or it would be read
  // as the operator's body.
  if (p.expander().peekRaw().isChar(u'*')) {
    p.expander().popRaw();
    limits = true;
  }
  auto op = std::make_unique<OpNode>(t.span);
  op->body = p.mathArgument(t);
  op->symbol = false;
  op->defaultLimits = limits;
  // rfind with position 0 is a prefix test: it is true only for command names that begin with
  // \big.
  op->enlarge = t.text.rfind(u"\\big", 0) == 0;
  op->cmd = t.text;
  op->span = through(t, *op->body);
  return op;
}

NodePtr mathop(LatexParser& p, const Token& t) {
  NodePtr arg = p.mathArgument(t);
  // Taken while `arg` still owns the node; one branch below moves it away.
  SourceSpan span = through(t, *arg);
  MathNode* inner = arg.get();
  // Looks through a row with a single item, so that \mathop{\sum} and \mathop\sum are treated
  // alike.
  if (auto* row = arg->as<RowNode>(); row && row->items.size() == 1) inner = row->items[0].get();
  auto op = std::make_unique<OpNode>(span);
  if (auto* o = inner->as<OpNode>()) {
    op->symbol = o->symbol;
    // An operator's body is taken over instead of nesting one operator in another; the old shell
    // is freed with `arg`. The new node carries default limits whatever the old one had.
    op->body = std::move(o->body);
  } else {
    op->symbol = inner->as<SymbolNode>() != nullptr;
    op->body = std::move(arg);
  }
  op->defaultLimits = true;
  op->cmd = u"\\mathop";
  return op;
}

// Walks down through rows, and through scripts to their base, to reach the operators. Any other
// node comes back as it was. Each call takes ownership and returns the node to use in its place,
// which may be a different object.
NodePtr smashStep(NodePtr n, const std::u16string& sides) {
  // withSmashedLimits wants the concrete type, so ownership is released and wrapped again. The
  // cast is valid because as<OpNode>() has just succeeded.
  if (n->as<OpNode>()) return OpNode::withSmashedLimits(std::unique_ptr<OpNode>(static_cast<OpNode*>(n.release())), sides);
  if (auto* s = n->as<ScriptsNode>()) {
    if (s->base && s->base->as<OpNode>())
      s->base = OpNode::withSmashedLimits(std::unique_ptr<OpNode>(static_cast<OpNode*>(s->base.release())), sides);
    return n;
  }
  if (auto* r = n->as<RowNode>()) {
    for (NodePtr& c : r->items) c = smashStep(std::move(c), sides);
    r->incomplete = false;
    return n;
  }
  return n;
}

NodePtr smashOperator(LatexParser& p, const Token& t) {
  std::u16string sides = trimmed(p.rawStringArg(true));
  // With no option both sides are smashed.
  if (sides.empty()) sides = u"lr";
  NodePtr arg = smashStep(p.mathArgument(t), sides);
  // A braced group would act as one atom; the operator inside must keep its own class.
  if (auto* r = arg->as<RowNode>()) r->braced = false;
  return arg;
}

NodePtr mathClass(LatexParser& p, const Token& t) {
  // Any command not listed below falls back to the inner class.
  AtomType atom = AtomType::inner;
  if (t.text == u"\\mathord") atom = AtomType::ord;
  else if (t.text == u"\\mathbin") atom = AtomType::bin;
  else if (t.text == u"\\mathrel") atom = AtomType::rel;
  else if (t.text == u"\\mathopen") atom = AtomType::open;
  else if (t.text == u"\\mathclose") atom = AtomType::close;
  else if (t.text == u"\\mathpunct") atom = AtomType::punct;
  auto n = std::make_unique<ClassNode>(t.span);
  n->atom = atom;
  n->body = p.mathArgument(t);
  n->span = through(t, *n->body);
  return n;
}

NodePtr misplacedLimits(LatexParser& p, const Token& t) {
  return p.errorNode(u"limitsWithoutOperator", t.text + u" must follow a large operator", t);
}

// --- Negation ---

const std::unordered_map<std::u16string, std::u16string>& negations() {
  // Maps a relation to its negated form. The last two pairs spell out the symbol plus a combining
  // slash, which is also what negate does for a symbol that has no entry.
  static const std::unordered_map<std::u16string, std::u16string> m = {
      {u"=", u"\u2260"},      {u"<", u"\u226E"},      {u">", u"\u226F"},      {u"\u2264", u"\u2270"},
      {u"\u2265", u"\u2271"}, {u"\u2208", u"\u2209"}, {u"\u220B", u"\u220C"}, {u"\u2282", u"\u2284"},
      {u"\u2283", u"\u2285"}, {u"\u2286", u"\u2288"}, {u"\u2287", u"\u2289"}, {u"\u223C", u"\u2241"},
      {u"\u2223", u"\u2224"}, {u"\u2225", u"\u2226"}, {u"\u227A", u"\u2280"}, {u"\u227B", u"\u2281"},
      {u"\u22A2", u"\u22AC"}, {u"\u22A8", u"\u22AD"}, {u"\u22A9", u"\u22AE"}, {u"\u22AB", u"\u22AF"},
      {u"\u2192", u"\u219B"}, {u"\u2243", u"\u2244"}, {u"\u2248", u"\u2249"}, {u"\u2245", u"\u2247"},
      {u"\u2261", u"\u2262"}, {u"\u2190", u"\u219A"}, {u"\u2194", u"\u21AE"}, {u"\u21D2", u"\u21CF"},
      {u"\u21D0", u"\u21CD"}, {u"\u21D4", u"\u21CE"}, {u"\u2203", u"\u2204"}, {u"\u224D", u"\u226D"},
      {u"\u2291", u"\u22E2"}, {u"\u2292", u"\u22E3"}, {u"\u22B2", u"\u22EA"}, {u"\u22B3", u"\u22EB"},
      {u"\u22B4", u"\u22EC"}, {u"\u22B5", u"\u22ED"}, {u"\u2272", u"\u2274"}, {u"\u2273", u"\u2275"},
      {u"\u2276", u"\u2278"}, {u"\u2277", u"\u2279"}, {u"\u2AAF", u"\u2AAF\u0338"}, {u"\u2AB0", u"\u2AB0\u0338"},
  };
  return m;
}

// negate uses this to decide whether a space must separate the command from the symbol's text.
bool startsWithAsciiLetter(std::u16string_view s) {
  return !s.empty() && ((s[0] >= u'A' && s[0] <= u'Z') || (s[0] >= u'a' && s[0] <= u'z'));
}

NodePtr loneNegation(const Token& t) { return std::make_unique<SymbolNode>(u"\u0338", AtomType::rel, t.span, t.text); }

NodePtr negate(LatexParser& p, const Token& t) {
  p.skipSpaces();
  const Token& next = p.peek();
  if (next.isEof()) {
    // A command may still be typed after the \not, so the end of the input counts as unfinished
    // and not as an error.
    p.incomplete();
    return loneNegation(t);
  }
  // The token ends the surrounding row or group, so it stays unread and the slash stands alone.
  if (LatexParser::stopsArgument(next)) return loneNegation(t);
  NodePtr arg = p.mathArgument(t);
  SourceSpan span = through(t, *arg);
  if (auto* s = arg->as<SymbolNode>()) {
    auto it = negations().find(s->text);
    // "=" becomes U+2260 from the table; "a" has no entry and becomes "a" followed by the
    // combining slash U+0338.
    std::u16string text = it != negations().end() ? it->second : s->text + u"\u0338";
    // Rebuilds a source form that reads back the same: \not with \in gives "\not\in", with "="
    // gives "\not=", and with "a" gives "\not a", because "\nota" would be one command name.
    std::u16string cmd = s->cmd               ? t.text + *s->cmd
                         : startsWithAsciiLetter(s->text) ? t.text + u" " + s->text
                                                           : t.text + s->text;
    return std::make_unique<SymbolNode>(std::move(text), s->atom, span, std::move(cmd), false);
  }
  // Anything but a single symbol cannot be merged with the slash, so the slash is placed in front
  // of it in a row.
  std::vector<NodePtr> items;
  items.push_back(loneNegation(t));
  items.push_back(std::move(arg));
  return std::make_unique<RowNode>(std::move(items), span);
}

// --- Groups, breaks and penalties ---

NodePtr beginGroup(LatexParser& p, const Token& t) {
  RowResult r;
  {
    // The guard's block ends before the closing token is taken, so the macro group is already
    // closed when the parser moves past it.
    GroupGuard group(p);
    Stops s;
    s.group = true;
    r = p.parseRow(s);
  }
  if (r.stop.isEof()) {
    p.incomplete();
    // With no closing token, the row reaches to the end of the text.
    return std::make_unique<RowNode>(std::move(r.row->items), SourceSpan(t.span.start, p.length()), false, true);
  }
  Token end = p.pop();
  return std::make_unique<RowNode>(std::move(r.row->items), spanFrom(t, end.span.end));
}

NodePtr lineBreak(LatexParser& p, const Token& t) {
  // Indexed by the level 0 to 4; larger values speak more strongly for or against a break.
  static const int kPenalties[] = {0, 51, 151, 301, 10000};
  std::optional<long long> level = integerOf(trimmed(p.rawStringArg(true)));
  // A missing or unreadable level counts as 4 and others are clamped: 7 becomes 4 and -1 becomes
  // 0, so the table index is always valid.
  long long l = std::clamp<long long>(level.value_or(4), 0, 4);
  int penalty = kPenalties[l];
  auto b = std::make_unique<BreakNode>(t.span);
  // TeX reads a negative penalty as a wish to break, so level 2 gives -151 for \linebreak and 151
  // for the other commands handled here.
  b->penalty = t.text == u"\\linebreak" ? -penalty : penalty;
  b->cmd = t.text;
  return b;
}

NodePtr penaltyCommand(LatexParser& p, const Token& t) {
  p.skipSpaces();
  std::u16string digits;
  for (;;) {
    const Token& k = p.peek();
    // Tokens longer than one code unit cannot be a digit or sign, so they end the number and stay
    // unread.
    if (k.kind != TokenKind::character || k.text.size() != 1) break;
    char16_t c = k.text[0];
    if (c != u'-' && c != u'+' && (c < u'0' || c > u'9')) break;
    // A plus sign is consumed but not stored. Minus signs are stored wherever they occur, so "5-3"
    // is taken whole and then refused by integerOf.
    if (c != u'+') digits += c;
    p.pop();
  }
  std::optional<long long> n = integerOf(digits);
  // The range is checked while the value is still a long long; the cast to int below relies on it.
  if (!n || *n > INT_MAX || *n < INT_MIN) {
    // At the end of the input a missing number, or a lone "-", is still being typed and gives an
    // incomplete node instead of an error.
    if (p.peek().isEof()) {
      p.incomplete();
      return std::make_unique<IncompleteNode>(u"", t.span);
    }
    return p.errorNode(u"invalidPenalty", u"\\penalty needs a number", t);
  }
  auto b = std::make_unique<BreakNode>(t.span);
  b->penalty = static_cast<int>(*n);
  b->cmd = u"\\penalty";
  return b;
}

// --- Choices, colours and fonts ---

NodePtr mathChoice(LatexParser& p, const Token& t) {
  auto n = std::make_unique<MathChoiceNode>(t.span);
  // Four arguments are read in source order, whichever one is shown later, and the last one closes
  // the span.
  n->d = p.mathArgument(t);
  n->t = p.mathArgument(t);
  n->s = p.mathArgument(t);
  n->ss = p.mathArgument(t);
  n->span = through(t, *n->ss);
  return n;
}

NodePtr textColor(LatexParser& p, const Token& t) {
  std::optional<LatexColor> color = p.colorArg(t);
  NodePtr body = p.mathArgument(t);
  // The body has been read even when the colour is bad, so its braces are not left behind in the
  // input and the content shows uncoloured.
  if (!color) return body;
  auto n = std::make_unique<ColorNode>(through(t, *body));
  n->color = *color;
  n->body = asRow(std::move(body));
  return n;
}

NodePtr mathFont(LatexParser& p, const Token& t) {
  // The short names are mapped to the long font name; any other command is its own font name
  // without the backslash, so \mathbf gives "mathbf".
  std::u16string font = t.text == u"\\Bbb"    ? u"mathbb"
                        : t.text == u"\\bold" ? u"mathbf"
                        : t.text == u"\\frak" ? u"mathfrak"
                        : t.text == u"\\bm"   ? u"boldsymbol"
                                              : t.text.substr(1);
  NodePtr arg = p.mathArgument(t);
  // Taken before the unwrapping below, so that the span still covers the braces of the argument.
  SourceSpan span = through(t, *arg);
  // \bm{x} is reduced to the bare symbol x, so that it gives the same tree as \bm x.
  if (font == u"boldsymbol") {
    if (auto* r = arg->as<RowNode>(); r && r->braced && r->items.size() == 1 && r->items[0]->as<SymbolNode>()) {
      NodePtr sym = std::move(r->items[0]);
      arg = std::move(sym);
    }
  }
  // Other single nodes are put in a braced row, so the font's body is a row except for a bare
  // symbol under boldsymbol.
  if (!arg->as<RowNode>() && !(font == u"boldsymbol" && arg->as<SymbolNode>())) {
    SourceSpan s = arg->span;
    std::vector<NodePtr> items;
    items.push_back(std::move(arg));
    arg = std::make_unique<RowNode>(std::move(items), s, true);
  }
  auto n = std::make_unique<FontNode>(span);
  n->setFont(std::move(font));
  n->body = std::move(arg);
  return n;
}

// --- Moves, vertical boxes and display islands ---

std::unique_ptr<SpaceNode> hspace(const Token& t, Dimension d) {
  auto s = std::make_unique<SpaceNode>(t.span);
  s->width = d;
  s->spaceKind = SpaceKind::fixed;
  s->cmd = u"\\hspace";
  return s;
}

NodePtr moveSideways(LatexParser& p, const Token& t) {
  // An unreadable size means no shift; the argument is still read and shown.
  Dimension d = p.sizeArg(t).value_or(Dimension{0, LengthUnit::pt});
  NodePtr arg = p.mathArgument(t);
  if (t.text == u"\\moveleft") d = -d;
  SourceSpan span = through(t, *arg);
  std::vector<NodePtr> items;
  // The two spaces cancel, so the content shifts while the total width stays the same: \moveleft
  // 2pt gives -2pt, the content, then 2pt; the other direction swaps the signs.
  items.push_back(hspace(t, d));
  items.push_back(std::move(arg));
  items.push_back(hspace(t, -d));
  return std::make_unique<RowNode>(std::move(items), span);
}

// Tells vbox which items take a line of their own: an \hbox or a nested \vbox or \vtop. Other
// arrays stay within the running line.
bool isBlock(const MathNode& n) {
  if (auto* g = n.as<TextGroupNode>()) return g->cmd && *g->cmd == u"\\hbox";
  if (auto* a = n.as<ArrayNode>()) return a->env == u"\\vbox" || a->env == u"\\vtop";
  return false;
}

// Spaces and text made up of whitespace do not make a line worth keeping.
bool isBlank(const MathNode& n) {
  if (n.as<SpaceNode>()) return true;
  if (auto* t = n.as<TextNode>()) return trimmed(t->text).empty();
  return false;
}

NodePtr vbox(LatexParser& p, const Token& t) {
  // Remembered so that the test below sees only incompleteness raised by this box's own size, not
  // by something earlier in the formula.
  const bool wasIncomplete = p.isIncomplete;
  // Called to move past "to" or "spread" and its size, so that "{" comes next; the returned size
  // is not used.
  boxSize(p, t);
  p.skipSpaces();
  const Token& next = p.peek();
  if (!next.isChar(u'{')) {
    // A size cut off by the end of the input leaves its last characters unread.
    if (next.isEof() || (p.isIncomplete && !wasIncomplete)) {
      p.incomplete();
      return std::make_unique<IncompleteNode>(u"", SourceSpan(next.span.start, next.span.start));
    }
    return p.errorNode(u"missingArgument", t.text + u" needs {\u2026}", t);
  }
  p.pop();
  RowResult r;
  {
    // The guards unwind in reverse order at the end of this block: macro group, box depth, then
    // mode. All of that is done before the closing brace is taken below.
    ModeGuard mode(p, Mode::text);
    struct Depth {
      LatexParser& p;
      explicit Depth(LatexParser& parser) : p(parser) { ++p.vboxDepth; }
      ~Depth() { --p.vboxDepth; }
    } depth(p);
    GroupGuard group(p);
    Stops s;
    s.untilBrace = true;
    r = p.parseRow(s, true);
  }
  bool incomplete = r.stop.isEof();
  int end = p.length();
  if (incomplete) p.incomplete();
  else end = p.pop().span.end;

  // Splits the row into lines at line breaks and around blocks: "a", an \hbox, "c" gives three
  // lines. Empty lines left by this, as between two adjacent blocks, are dropped by the blank test
  // further down.
  std::vector<std::vector<NodePtr>> lines(1);
  for (NodePtr& c : r.row->items) {
    if (c->as<LineBreakNode>()) {
      lines.emplace_back();
    } else if (isBlock(*c)) {
      if (!lines.back().empty()) lines.emplace_back();
      lines.back().push_back(std::move(c));
      lines.emplace_back();
    } else {
      lines.back().push_back(std::move(c));
    }
  }
  auto box = std::make_unique<ArrayNode>(spanFrom(t, end));
  for (auto& line : lines) {
    // An empty line also counts as blank and is skipped, so front() and back() below have an item
    // to refer to.
    bool blank = true;
    for (const NodePtr& c : line) blank = blank && isBlank(*c);
    if (blank) continue;
    NodePtr cell;
    // A line that is one text group already has the form of a cell; wrapping it again would add a
    // needless level.
    if (line.size() == 1 && line[0]->as<TextGroupNode>()) {
      cell = std::move(line[0]);
    } else {
      SourceSpan span = line.front()->span.cover(line.back()->span);
      auto g = std::make_unique<TextGroupNode>(span);
      g->body = trimText(std::make_unique<RowNode>(std::move(line), span));
      cell = std::move(g);
    }
    SourceSpan cellSpan = cell->span;
    std::vector<NodePtr> items;
    items.push_back(std::move(cell));
    ArrayRow row;
    row.cells.push_back(std::make_unique<RowNode>(std::move(items), cellSpan));
    box->rows.push_back(std::move(row));
  }
  box->setEnv(t.text);
  box->arrayKind = ArrayKind::array;
  auto spacer = [] {
    auto s = std::make_unique<SpacerColumn>();
    s->body = std::make_unique<RowNode>(std::vector<NodePtr>{}, SourceSpan(0, 0));
    return s;
  };
  // One left-aligned column between two spacer columns with empty bodies, so the stacked lines
  // share a left edge.
  box->columnsGiven.push_back(spacer());
  auto left = std::make_unique<AlignColumn>();
  left->align = u"l";
  box->columnsGiven.push_back(std::move(left));
  box->columnsGiven.push_back(spacer());
  box->incomplete = incomplete;
  box->pos = t.text == u"\\vtop" ? u"t" : u"b";
  return box;
}

NodePtr displayIsland(LatexParser& p, const Token& t) {
  p.nonstrict(u"displayMathInMath", u"\\[\u2026\\] inside a formula: read as display-style math", t.span);
  // Must be read before the guard switches the parser to math mode.
  bool wasText = p.mode == Mode::text;
  RowResult r;
  {
    ModeGuard mode(p, Mode::math);
    Stops s;
    s.closer = u"\\]";
    r = p.parseRow(s);
  }
  // Without a closing \] the island runs to the end of the text; otherwise this is replaced by the
  // closer's end.
  int end = p.length();
  if (r.stop.isEof()) p.incomplete();
  else end = p.pop().span.end;
  SourceSpan span = spanFrom(t, end);
  auto style = std::make_unique<StyleNode>(span);
  style->style = MathStyle::display;
  style->body = std::make_unique<RowNode>(std::move(r.row->items), span);
  // In math the style node is returned directly; an island met in text mode is handed back inside
  // a row.
  if (!wasText) return style;
  std::vector<NodePtr> items;
  items.push_back(std::move(style));
  return std::make_unique<RowNode>(std::move(items), span);
}

}  // namespace

// Reads an optional "to" or "spread" with its size; the flag is true for "spread". For "to 3cm" it
// returns 3cm and false. None means that no keyword was found or a limit was hit.
std::optional<std::pair<Dimension, bool>> boxSize(LatexParser& p, const Token& t) {
  MacroExpander& x = p.expander();
  bool spread = false;
  // Raw token reads can exceed a limit. Here that is handed to abort and ends as "no size" instead
  // of unwinding through the caller.
  try {
    x.skipRawSpaces();
    const Token& next = x.peekRaw();
    if (!next.isChar(u't') && !next.isChar(u's')) return std::nullopt;
    // Copied before scanning, since `next` refers to a token that the scanner may consume.
    int start = next.span.start;
    TexScanner scan(x);
    if (scan.keyword(u"spread")) {
      spread = true;
    } else if (!scan.keyword(u"to")) {
      // "\vbox t" or "\vbox spr" at the very end: the keyword is still being typed.
      if (start >= 0 && start < p.length()) {
        // Compares all the text from the keyword's start to the end of the input: "spr" is a
        // prefix of "spread" and counts as unfinished, while "table" is a prefix of neither. The
        // range test above keeps substr valid and `rest` non-empty.
        std::u16string rest(std::u16string_view(p.text()).substr(start));
        for (char16_t& c : rest) c = c >= u'A' && c <= u'Z' ? c + 32 : c;
        if (std::u16string_view(u"to").starts_with(rest) || std::u16string_view(u"spread").starts_with(rest))
          p.incomplete();
      }
      return std::nullopt;
    }
  } catch (const LimitExceeded& e) {
    p.abort(e);
    return std::nullopt;
  }
  // The keyword is already consumed, so an unreadable size becomes 0pt and the caller still learns
  // that a size was asked for.
  return std::make_pair(p.sizeArg(t).value_or(Dimension{0, LengthUnit::pt}), spread);
}

void addMathHandlers(HandlerRegistry& r) {
  // The keys name handlers, not TeX commands. Several commands can share one handler, which then
  // tells them apart by the token's text, as frac does for \dfrac and \tfrac.
  r["_frac"] = frac;
  r["_binom"] = binom;
  r["_cfrac"] = cfrac;
  r["_genfrac"] = genfrac;
  r["_sqrt"] = radical;
  r["_root"] = rootOf;
  r["_rootNudge"] = rootNudge;
  r["_operatorname"] = operatorName;
  r["_mathop"] = mathop;
  r["_smashoperator"] = smashOperator;
  r["_mathClass"] = mathClass;
  r["_misplacedLimits"] = misplacedLimits;
  r["_not"] = negate;
  r["_begingroup"] = beginGroup;
  r["_linebreak"] = lineBreak;
  r["_penalty"] = penaltyCommand;
  r["_mathchoice"] = mathChoice;
  r["_textcolor"] = textColor;
  r["_mathFont"] = mathFont;
  r["_move"] = moveSideways;
  r["_vbox"] = vbox;
  r["_displayIsland"] = displayIsland;
}

}  // namespace kolvane
