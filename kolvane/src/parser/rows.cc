// Rows, atoms, scripts and infix operators.
#include <cmath>

#include "detail/switches.h"
#include "detail/tables.h"
#include "kolvane/parser/parser.h"

namespace kolvane {

using parser::detail::isInfix;
using parser::detail::isRowCommand;
using parser::detail::isSwitch;

namespace {

// An infix operator found while reading a row. index is the number of items read before it, which
// is where parseRow later splits numerator from denominator. Unset delimiters mean none; thickness
// is filled only for the \above forms.
struct Infix {
  Token token;
  size_t index;
  std::optional<Dimension> thickness;
  std::optional<std::u16string> left, right;
};

// Puts s in place for one scope and restores the old value in the destructor, also when an
// exception passes. This lets parseRow recurse without losing the outer row's stops.
struct StopsGuard {
  Stops& field;
  Stops saved;
  StopsGuard(Stops& f, const Stops& s) : field(f), saved(f) { field = s; }
  ~StopsGuard() { field = saved; }
};

// Characters written as superscripts and subscripts, with what they stand for.
const std::unordered_map<std::u16string, std::u16string>& superscripts() {
  // The raised and lowered minus map to the minus sign U+2212, not to the ASCII hyphen.
  static const std::unordered_map<std::u16string, std::u16string> m = {
      {u"⁰", u"0"}, {u"¹", u"1"}, {u"²", u"2"}, {u"³", u"3"}, {u"⁴", u"4"}, {u"⁵", u"5"}, {u"⁶", u"6"},
      {u"⁷", u"7"}, {u"⁸", u"8"}, {u"⁹", u"9"}, {u"⁺", u"+"}, {u"⁻", u"−"}, {u"⁼", u"="}, {u"⁽", u"("},
      {u"⁾", u")"}, {u"ⁿ", u"n"}, {u"ⁱ", u"i"}, {u"ᴬ", u"A"}, {u"ᴮ", u"B"}, {u"ᴰ", u"D"}, {u"ᴱ", u"E"},
      {u"ᴳ", u"G"}, {u"ᴴ", u"H"}, {u"ᴵ", u"I"}, {u"ᴶ", u"J"}, {u"ᴷ", u"K"}, {u"ᴸ", u"L"}, {u"ᴹ", u"M"},
      {u"ᴺ", u"N"}, {u"ᴼ", u"O"}, {u"ᴾ", u"P"}, {u"ᴿ", u"R"}, {u"ᵀ", u"T"}, {u"ᵁ", u"U"}, {u"ⱽ", u"V"},
      {u"ᵂ", u"W"}, {u"ᵃ", u"a"}, {u"ᵇ", u"b"}, {u"ᶜ", u"c"}, {u"ᵈ", u"d"}, {u"ᵉ", u"e"}, {u"ᶠ", u"f"},
      {u"ᵍ", u"g"}, {u"ʰ", u"h"}, {u"ʲ", u"j"}, {u"ᵏ", u"k"}, {u"ˡ", u"l"}, {u"ᵐ", u"m"}, {u"ᵒ", u"o"},
      {u"ᵖ", u"p"}, {u"ʳ", u"r"}, {u"ˢ", u"s"}, {u"ᵗ", u"t"}, {u"ᵘ", u"u"}, {u"ᵛ", u"v"}, {u"ʷ", u"w"},
      {u"ˣ", u"x"}, {u"ʸ", u"y"}, {u"ᶻ", u"z"}, {u"ᵅ", u"α"}, {u"ᵝ", u"β"}, {u"ᵞ", u"γ"}, {u"ᵟ", u"δ"},
      {u"ᵋ", u"ε"}, {u"ᶿ", u"θ"}, {u"ᶥ", u"ι"}, {u"ᵠ", u"φ"}, {u"ᵡ", u"χ"}};
  return m;
}

const std::unordered_map<std::u16string, std::u16string>& subscripts() {
  static const std::unordered_map<std::u16string, std::u16string> m = {
      {u"₀", u"0"}, {u"₁", u"1"}, {u"₂", u"2"}, {u"₃", u"3"}, {u"₄", u"4"}, {u"₅", u"5"}, {u"₆", u"6"},
      {u"₇", u"7"}, {u"₈", u"8"}, {u"₉", u"9"}, {u"₊", u"+"}, {u"₋", u"−"}, {u"₌", u"="}, {u"₍", u"("},
      {u"₎", u")"}, {u"ₐ", u"a"}, {u"ₑ", u"e"}, {u"ₒ", u"o"}, {u"ₓ", u"x"}, {u"ₕ", u"h"}, {u"ₖ", u"k"},
      {u"ₗ", u"l"}, {u"ₘ", u"m"}, {u"ₙ", u"n"}, {u"ₚ", u"p"}, {u"ₛ", u"s"}, {u"ₜ", u"t"}, {u"ᵢ", u"i"},
      {u"ⱼ", u"j"}, {u"ᵣ", u"r"}, {u"ᵤ", u"u"}, {u"ᵥ", u"v"}, {u"ₔ", u"ə"}, {u"ᵦ", u"β"}, {u"ᵧ", u"γ"},
      {u"ᵨ", u"ρ"}, {u"ᵩ", u"φ"}, {u"ᵪ", u"χ"}};
  return m;
}

// Every script character is one UTF-16 unit from U+00B2 up: plain letters and digits need no
// table look-up.
bool mayBeScript(const std::u16string& c) { return c.size() == 1 && c[0] >= 0xB2; }

}  // namespace

bool isScriptCharacter(const std::u16string& c) {
  return mayBeScript(c) && (superscripts().count(c) || subscripts().count(c));
}

// An empty list gives an empty span at offset, so an absent numerator or denominator still has a
// position. The nodes themselves must not be null.
SourceSpan LatexParser::coverNodes(const std::vector<NodePtr>& nodes, int offset) {
  if (nodes.empty()) return {offset, offset};
  SourceSpan s = nodes.front()->span;
  for (const auto& n : nodes) s = s.cover(n->span);
  return s;
}

// Tells whether t ends a row read with stops s. The end of input does so whatever s says; other
// tokens do only when the matching field is set, so an unexpected one stays in the row for
// parseRow to deal with.
bool LatexParser::stopsRow(const Token& t, const Stops& s) {
  if (t.isEof()) return true;
  // A character marked not to expand is plain content, even if it looks like a brace, a dollar or
  // the stop character.
  if (t.kind == TokenKind::character && t.noexpand) return false;
  if (t.isControl()) {
    const std::u16string& c = t.text;
    if (c == u"\\item") return s.list;
    if (c == u"\\end") return s.cells || s.list;
    if (c == u"\\\\" || c == u"\\cr" || c == u"\\tabularnewline") return s.cells;
    if (c == u"\\right" || c == u"\\middle") return s.delims;
    if (c == u"\\endgroup") return s.group;
    if (c == u"\\intertext" || c == u"\\shortintertext") return s.intertext;
    // The closer must match exactly: \) does not end a row that waits for \].
    if (c == u"\\)" || c == u"\\]") return s.closer && *s.closer == c;
    // Commands return here, before s.stop is looked at, so stop works for characters only.
    return false;
  }
  if (t.kind == TokenKind::character) {
    if (t.isChar(u'}') && s.untilBrace) return true;
    if (t.isChar(u'&') && s.cells) return true;
    if (t.isChar(u']') && s.bracket) return true;
    if (t.isChar(u'$') && s.closer && *s.closer == u"$") return true;
    return s.stop && *s.stop == t.text;
  }
  return false;
}

// Reads items up to a stop token and returns the row with that token, which is left unread for the
// caller to pop. An infix operator turns the whole row into one fraction, and a switch hands the
// remainder to parseSwitchedRest.
RowResult LatexParser::parseRow(const Stops& s, bool braced) {
  StopsGuard guard(stops, s);
  std::vector<NodePtr> items;
  TextBuffer buf;
  std::optional<Infix> infix;
  const int start = peek().span.start;
  Token stopTok;
  // Buffered text must go into items before anything else is added, or it would end up after
  // content that follows it in the source.
  auto flush = [&] {
    if (auto t = buf.take()) items.push_back(std::move(t));
  };
  auto item = [&] {
    pushItem(items, mode == Mode::math ? parseAtom() : parseBase());
  };
  for (;;) {
    Token t = peek();
    // Commands that isRowCommand does not list skip all the tests below. A command handled by
    // stopsRow, misplaced, isInfix or isSwitch therefore has to be listed there too.
    bool ordinary = t.isControl() && !isRowCommand(t.text);
    if (!ordinary && stopsRow(t, s)) {
      stopTok = std::move(t);
      break;
    }
    // In text mode this step gets the token first; true means it was dealt with and the loop can
    // look at the next one.
    if (mode == Mode::text && textModeStep(t, buf)) continue;
    if (ordinary) {
      flush();
      item();
      continue;
    }
    bool took = false;
    // Three outcomes: a node to add, a token consumed without a node (took), or neither, in which
    // case the token goes on to the tests below.
    if (NodePtr n = misplaced(t, s, took)) {
      flush();
      pushItem(items, std::move(n));
      continue;
    }
    if (took) continue;
    if (t.kind == TokenKind::space) {
      pop();
      continue;
    }
    if (t.isControl() && isInfix(t.text)) {
      // Flushed before items.size() is taken, so text still in the buffer counts as standing left
      // of the operator.
      flush();
      Token op = pop();
      Infix in{op, items.size(), std::nullopt, std::nullopt, std::nullopt};
      const std::u16string& c = op.text;
      if (c == u"\\choose") in.left = u"(", in.right = u")";
      else if (c == u"\\brace") in.left = u"{", in.right = u"}";
      else if (c == u"\\brack") in.left = u"[", in.right = u"]";
      // The suffix has ten letters, so the length test asks for something in front of it. Two
      // delimiters follow, and a dot means none: \overwithdelims ( . sets left to ( and leaves
      // right empty.
      if (c.size() > 10 && c.ends_with(u"withdelims")) {
        for (int k = 0; k < 2; ++k) {
          expander().skipRawSpaces();
          std::optional<std::u16string> d;
          if (!aborted && !expander().peekRaw().isEof()) {
            Token dt = expander().popRaw();
            d = delimiterText(dt.text);
            if (d && *d == u".") d.reset();
          }
          (k == 0 ? in.left : in.right) = d;
        }
      }
      if (c == u"\\above" || c == u"\\abovewithdelims") {
        // A value cut off while typing is clamped quietly; a finished one over the limit is reported.
        if (auto len = lengthArg(op)) in.thickness = rawCut ? clampSize(*len) : clampSize(*len, &op);
      }
      // The first operator wins. For a \over b \over c the second is reported and dropped, its own
      // arguments already read, which leaves a over b c.
      if (!infix) {
        infix = std::move(in);
      } else {
        error(u"multipleInfix", u"Only one infix operator (" + infix->token.text + u") per group", op.span);
      }
      continue;
    }
    // A switch takes everything up to the row's stop, and parseSwitchedRest fills in stopTok, so
    // this loop is finished.
    if (t.isControl() && isSwitch(t.text)) {
      flush();
      Token sw = pop();
      parseSwitchedRest(sw, s, stopTok, items);
      break;
    }
    flush();
    item();
  }
  flush();
  const int end = stopTok.isEof() ? length() : stopTok.span.start;
  SourceSpan span = SourceSpan::between(start, end);
  if (!infix) {
    return {std::make_unique<RowNode>(mergeText(std::move(items)), span, braced), std::move(stopTok)};
  }
  std::vector<NodePtr> before, after;
  // An operator at the very start has index 0, which gives an empty numerator.
  for (size_t i = 0; i < items.size(); ++i) (i < infix->index ? before : after).push_back(std::move(items[i]));
  before = mergeText(std::move(before));
  after = mergeText(std::move(after));
  SourceSpan numSpan = coverNodes(before, std::min(start, end));
  SourceSpan denSpan = coverNodes(after, infix->token.span.end);
  auto frac = std::make_unique<FracNode>(span);
  frac->num = std::make_unique<RowNode>(std::move(before), numSpan);
  frac->den = std::make_unique<RowNode>(std::move(after), denSpan);
  const std::u16string& c = infix->token.text;
  if (c == u"\\above" || c == u"\\abovewithdelims") {
    // Only a thickness of exactly 0 removes the bar; one that could not be read, or is not a
    // number, keeps it.
    frac->hasBar = !infix->thickness || infix->thickness->value != 0 || std::isnan(infix->thickness->value);
    frac->bar = infix->thickness;
  } else {
    frac->hasBar = c == u"\\over" || c == u"\\overwithdelims";
  }
  frac->left = infix->left;
  frac->right = infix->right;
  // The fraction becomes the row's only item, and the row keeps its full span and its braced flag.
  std::vector<NodePtr> only;
  only.push_back(std::move(frac));
  return {std::make_unique<RowNode>(std::move(only), span, braced), std::move(stopTok)};
}

// A switch applies to the rest of the row. Each one counts as a nesting level, since a long run
// of switches otherwise nests rows without bound. At the formula's top level the switch reaches
// over line breaks: each line gets its own wrapped row, so the breaks stay top-level lines.
void LatexParser::parseSwitchedRest(const Token& sw, const Stops& s, Token& stopOut, std::vector<NodePtr>& out) {
  Wrapper wrap = beginSwitch(sw);
  // True when every open nesting level comes from an earlier top-level switch: a second switch in
  // the same formula sees both counters at 1. It must be worked out before enter raises nesting.
  const bool top = nesting == topSwitches && s.none() && mode == Mode::math && vboxDepth == 0;
  try {
    enter(sw);
  } catch (const LimitExceeded& e) {
    // enter has already counted the level when it throws, so it is given back here. An
    // end-of-input stop token then makes the enclosing row finish.
    leave();
    if (!aborted) abort(e);
    limit.reset();
    stopOut = eofToken();
    out.push_back(std::make_unique<ErrorNode>(e.code, u"", e.span));
    return;
  }
  // Raised in step with nesting, so that a switch inside this recursive call still counts as top
  // level.
  if (top) ++topSwitches;
  RowResult rest = parseRow(s);
  if (top) --topSwitches;
  leave();
  stopOut = std::move(rest.stop);
  // Only the first wrapped line takes in the span of the switch command itself. A wrapper may
  // return null, and then nothing is added.
  auto wrapLine = [&](RowPtr line, bool first) {
    NodePtr n = wrap(std::move(line));
    if (n && first) n->span = sw.span.cover(n->span);
    if (n) out.push_back(std::move(n));
  };
  bool breaks = false;
  if (top)
    for (const auto& n : rest.row->items) breaks = breaks || (n && n->as<LineBreakNode>());
  if (!breaks) {
    wrapLine(std::move(rest.row), true);
    return;
  }
  std::vector<NodePtr> line;
  bool first = true;
  int lineStart = rest.row->span.start;
  // Wraps the items gathered since the last break. A line without items still gives a row,
  // spanning from lineStart to end; clear makes the moved-from vector ready for the next line.
  auto flushLine = [&](int end) {
    SourceSpan span = line.empty() ? SourceSpan::between(lineStart, end) : coverNodes(line, lineStart);
    wrapLine(std::make_unique<RowNode>(std::move(line), span), first);
    line.clear();
    first = false;
  };
  for (auto& n : rest.row->items) {
    if (n && n->as<LineBreakNode>()) {
      // Copied before the node is moved into out, because both ends are still needed.
      const SourceSpan at = n->span;
      flushLine(at.start);
      out.push_back(std::move(n));
      lineStart = at.end;
    } else {
      line.push_back(std::move(n));
    }
  }
  // Runs even when nothing follows the last break, so a trailing break is followed by an empty
  // wrapped row.
  flushLine(rest.row->span.end);
}

// Reads one item without its scripts. Null means that the token gave no node or that the atom
// limit was hit, so callers have to check.
NodePtr LatexParser::parseBase() {
  Token t = peek();
  if (!aborted) {
    try {
      countAtom(t);
    } catch (const LimitExceeded& e) {
      abort(e);
      return nullptr;
    }
  }
  // Comes before the brace and dollar tests, so that a marked character is read as a symbol and
  // opens nothing.
  if (t.kind == TokenKind::character && t.noexpand) return character(t);
  if (t.kind == TokenKind::verb) {
    Token v = pop();
    return verb(v);
  }
  if (t.isControl()) return command(t);
  // Other kinds, such as a space, are consumed without a node so that the caller advances.
  if (t.kind != TokenKind::character) {
    pop();
    return nullptr;
  }
  if (t.isChar(u'{')) return group();
  // Only text mode opens a formula here; in math mode the dollar is passed on as a character.
  if (t.isChar(u'$') && mode == Mode::text) {
    Token open = pop();
    return mathIsland(open);
  }
  return character(t);
}

// Joins two scripts into one flat row. Unbraced rows are dissolved into their items while a braced
// one stays a single item: in x²₁³ the later ³ is added to the first superscript, giving 23.
RowPtr LatexParser::joinRows(NodePtr node, RowPtr row) {
  SourceSpan span = node->span.cover(row->span);
  std::vector<NodePtr> items;
  if (auto* r = node->as<RowNode>(); r && !r->braced) {
    for (auto& c : r->items) items.push_back(std::move(c));
  } else {
    items.push_back(std::move(node));
  }
  if (row->braced) {
    items.push_back(std::move(row));
  } else {
    for (auto& c : row->items) items.push_back(std::move(c));
  }
  return std::make_unique<RowNode>(std::move(items), span);
}

NodePtr LatexParser::scriptArg(const Token& op) {
  skipSpaces();
  Token t = peek();
  // At the end of the input the script is merely unfinished, so an empty node just after the
  // operator stands in for it.
  if (t.isEof()) {
    incomplete();
    return std::make_unique<IncompleteNode>(u"", SourceSpan(op.span.end, op.span.end));
  }
  // The stopping token is not consumed, because the row or group around it still needs it.
  if (stopsArgument(t)) {
    bool sup = op.isChar(u'^');
    return errorNode(u"missingScript",
                     std::u16string(u"Expected a ") + (sup ? u"superscript" : u"subscript") + u" after " + op.text, op);
  }
  return mathArgument(op);
}

// Reads a base and then gathers its scripts in any order, with a and b tracking the source range
// covered so far. Scripts sit in sub and sup until the end, or until a repeated one makes wrap
// close the atom and start a new one around it.
NodePtr LatexParser::parseAtom() {
  NodePtr base = parseBase();
  int a = base ? base->span.start : peek().span.start;
  int b = base ? base->span.end : a;
  NodePtr sub, sup;
  int wraps = 0;
  // Returns the levels taken by wrap on every way out, including an exception, so nesting is
  // balanced for the caller.
  struct WrapGuard {
    LatexParser& p;
    int& n;
    ~WrapGuard() { p.nesting -= n; }
  } guard{*this, wraps};
  // The atom so far becomes the base of a new atom. Counted against the nesting limit: chains of
  // double scripts would otherwise give trees of any depth.
  auto wrap = [&](const Token& at) -> bool {
    try {
      enter(at);
    } catch (const LimitExceeded& e) {
      leave();
      if (!aborted) abort(e);
      return false;
    }
    // Moving from sub and sup leaves both null, ready for the new atom's scripts. In x^a^b, x^a
    // becomes a braced row and b its superscript. On failure nothing has been moved, and the
    // caller breaks off with the atom as it was.
    ++wraps;
    auto scripts = std::make_unique<ScriptsNode>(SourceSpan(a, b));
    scripts->base = std::move(base);
    scripts->sub = std::move(sub);
    scripts->sup = std::move(sup);
    std::vector<NodePtr> items;
    items.push_back(std::move(scripts));
    base = std::make_unique<RowNode>(std::move(items), SourceSpan(a, b), true);
    return true;
  };
  for (;;) {
    Token t = peek();
    if (t.kind == TokenKind::space) {
      pop();
      continue;
    }
    if (t.isCommand(u"\\limits") || t.isCommand(u"\\nolimits") || t.isCommand(u"\\displaylimits")) {
      pop();
      // Scripts are held apart from the base, so in \sum_a\limits the base is still the operator
      // and the command applies.
      if (base && base->as<OpNode>()) {
        LimitsMode m = t.text == u"\\limits" ? LimitsMode::limits
                       : t.text == u"\\nolimits" ? LimitsMode::noLimits
                                                  : LimitsMode::displayLimits;
        SourceSpan span = base->span.cover(t.span);
        // The cast relies on the as<OpNode> test above; release passes ownership on to the new
        // pointer.
        std::unique_ptr<OpNode> op(static_cast<OpNode*>(base.release()));
        base = OpNode::withLimits(std::move(op), m, span);
      } else {
        error(u"limitsWithoutOperator", t.text + u" must follow a large operator", t.span);
      }
      b = t.span.end;
      continue;
    }
    if (t.isChar(u'^') || t.isChar(u'_')) {
      Token op = pop();
      // Read before the check for a double script, so the new script is still in hand when wrap
      // moves the old ones away.
      NodePtr script = scriptArg(op);
      bool isSup = op.isChar(u'^');
      if (isSup ? sup != nullptr : sub != nullptr) {
        error(isSup ? u"doubleSuperscript" : u"doubleSubscript", isSup ? u"Double superscript" : u"Double subscript",
              op.span);
        if (!wrap(op)) break;
      }
      b = std::max(op.span.end, script->span.end);
      (isSup ? sup : sub) = std::move(script);
      continue;
    }
    // A character marked not to expand is an ordinary symbol, whatever it would mean unmarked.
    if (t.kind != TokenKind::character || t.noexpand) break;
    if (!t.isChar(u'\'')) {
      if (!mayBeScript(t.text)) break;
      bool isSup = superscripts().count(t.text) > 0;
      if (!isSup && !subscripts().count(t.text)) break;
      // The first character picks the table for the run, and a character of the other kind ends
      // it: x²₃ fills sup on this pass and sub on the next.
      const auto& table = isSup ? superscripts() : subscripts();
      std::vector<NodePtr> syms;
      for (;;) {
        const Token& n = peek();
        if (n.kind != TokenKind::character || n.noexpand) break;
        auto it = table.find(n.text);
        if (it == table.end()) break;
        // n must not be used after this pop, whereas it points into a static table and stays
        // valid.
        Token c = pop();
        syms.push_back(std::make_unique<SymbolNode>(it->second, atomForCharacter(it->second), c.span));
      }
      SourceSpan span = coverNodes(syms, t.span.start);
      auto row = std::make_unique<RowNode>(std::move(syms), span);
      NodePtr& slot = isSup ? sup : sub;
      // A script character after an existing script extends it and raises no double-script error.
      if (slot) slot = joinRows(std::move(slot), std::move(row));
      else slot = std::move(row);
      b = span.end;
      continue;
    }
    // A run of primes shares one superscript row with a ^ that follows it directly: f''^2 gives
    // two primes and then 2.
    Token first = t;
    std::vector<NodePtr> primes;
    while (peek().isChar(u'\'') && !peek().noexpand) {
      Token p = pop();
      primes.push_back(std::make_unique<SymbolNode>(u"\u2032", AtomType::ord, p.span, u"'"));
      primes.back()->as<SymbolNode>()->prime = true;
    }
    if (peek().isChar(u'^')) {
      Token op = pop();
      primes.push_back(scriptArg(op));
    }
    SourceSpan span = coverNodes(primes, first.span.start);
    auto row = std::make_unique<RowNode>(std::move(primes), span);
    // In x^2' the slot is taken, so x^2 is wrapped as a base and the prime becomes the superscript
    // of the new atom.
    if (sup) {
      nonstrict(u"primeAfterSuperscript", u"A prime after a superscript: read as {\u2026}'", first.span);
      if (!wrap(first)) break;
      sub.reset();
    }
    sup = std::move(row);
    b = span.end;
  }
  // Without scripts the base is returned bare, and it may be null.
  if (!sub && !sup) return base;
  auto scripts = std::make_unique<ScriptsNode>(SourceSpan(a, b));
  scripts->base = std::move(base);
  scripts->sub = std::move(sub);
  scripts->sup = std::move(sup);
  return scripts;
}

}  // namespace kolvane
