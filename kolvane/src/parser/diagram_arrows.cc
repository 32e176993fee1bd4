// tikz-cd arrows: option groups, quoted labels, the option vocabulary and the target cell.
#include <cmath>
#include <cstdlib>
#include <unordered_map>

#include "detail/diagrams.h"
#include "detail/tables.h"
#include "kolvane/parser/parser.h"
#include "kolvane/symbols/colors.h"

namespace kolvane::diagrams {

namespace {

// The empty string passes, so callers that need at least one letter test for emptiness themselves.
bool isDirection(std::u16string_view s) {
  for (char16_t c : s)
    if (c != u'r' && c != u'l' && c != u'u' && c != u'd') return false;
  return true;
}

bool isQuote(const Token& t) { return t.isChar(u'"'); }


// Empty text is refused, so in namedCell neither "2-" nor "-3" counts as a row-column pair.
bool isDigits(std::u16string_view s) {
  if (s.empty()) return false;
  for (char16_t c : s)
    if (c < u'0' || c > u'9') return false;
  return true;
}

// Whole decimal numbers that fit an int; anything longer names no cell.
std::optional<int> smallInt(std::u16string_view s) {
  // Expects text that isDigits has accepted. The limit is tested after each digit, so v cannot
  // overflow and an accepted result is at most 10^9, which fits an int.
  long long v = 0;
  for (char16_t c : s) {
    v = v * 10 + (c - u'0');
    if (v > 1000000000LL) return std::nullopt;
  }
  return static_cast<int>(v);
}

// Zero-based grid position. It is not checked against the grid: the letter "u" from row 0 gives
// row -1.
struct Cell {
  int row, column;
};

// A label waiting to be parsed, from either the quoted or the braced form. The open and close
// spans are given to the braces that labelMath puts around the tokens, and cut means that no
// closing brace is added.
struct Quoted {
  std::vector<Token> tokens;
  std::vector<std::u16string> options;
  SourceSpan open, close;
  bool cut = false;
};

// Working state while the options of one arrow are applied. The target stays empty unless a "to"
// option names a cell, and labelOptions starts with the diagram-wide label options before the
// arrow's own are appended.
struct ArrowState {
  DiagramArrow arrow;
  Cell source;
  std::optional<Cell> target;
  bool phantom = false;
  std::vector<std::u16string> labelOptions;
};

// An absent tip leaves that end as earlier options set it, so "hook" followed by "two heads" keeps
// the hook tail and changes only the head. The double line can be switched on here but not off.
void tips(DiagramArrow& a, std::optional<DiagramTip> head, std::optional<DiagramTip> tail, bool dbl = false) {
  if (head) a.head = *head;
  if (tail) a.tail = *tail;
  if (dbl) a.doubleLine = true;
}

// Written on the arrow, these keys say nothing about the arrow itself; applyOption stores them and
// readLabel applies them to each label.
bool isLabelPositionKey(const std::u16string& key) {
  return key == u"'" || key == u"swap" || key == u"near start" || key == u"near end" || key == u"very near start" ||
         key == u"very near end" || key == u"at start" || key == u"at end" || key == u"midway" || key == u"pos";
}

// The tip and line keys that take no value, with their effect on head, tail and the double line.
struct TipRow {
  const char16_t* key;
  std::optional<DiagramTip> head, tail;
  bool doubleLine = false;
  std::optional<DiagramLine> line;
};

// The map is built on the first call and shared afterwards. Keys are compared whole and with case,
// which is what separates "rightarrow" from the double "Rightarrow".
const std::unordered_map<std::u16string, TipRow>& tipRows() {
  using T = DiagramTip;
  static const std::unordered_map<std::u16string, TipRow> m = [] {
    std::unordered_map<std::u16string, TipRow> t;
    auto R = [](const char16_t* key, std::optional<T> head, std::optional<T> tail, bool doubleLine = false,
                std::optional<DiagramLine> line = std::nullopt) { return TipRow{key, head, tail, doubleLine, line}; };
    const TipRow rows[] = {
        R(u"rightarrow", T::arrow, T::none),
        R(u"->", T::arrow, T::none),
        R(u"leftarrow", T::none, T::arrow),
        R(u"<-", T::none, T::arrow),
        R(u"leftrightarrow", T::arrow, T::arrow),
        R(u"<->", T::arrow, T::arrow),
        R(u"dash", T::none, T::none),
        R(u"-", T::none, T::none),
        R(u"to head", T::arrow, std::nullopt),
        R(u"no head", T::none, std::nullopt),
        R(u"no tail", std::nullopt, T::none),
        R(u"maps to", std::nullopt, T::bar),
        R(u"Rightarrow", T::arrow, T::none, true),
        R(u"=>", T::arrow, T::none, true),
        R(u"Leftarrow", T::none, T::arrow, true),
        R(u"<=", T::none, T::arrow, true),
        R(u"Leftrightarrow", T::arrow, T::arrow, true),
        R(u"<=>", T::arrow, T::arrow, true),
        R(u"equal", T::none, T::none, true),
        R(u"equals", T::none, T::none, true),
        R(u"double line", std::nullopt, std::nullopt, true),
        R(u"mapsto", T::arrow, T::bar),
        R(u"|->", T::arrow, T::bar),
        R(u"mapsfrom", T::bar, T::arrow),
        R(u"<-|", T::bar, T::arrow),
        R(u"Mapsto", T::arrow, T::bar, true),
        R(u"Mapsfrom", T::bar, T::arrow, true),
        R(u"hook", std::nullopt, T::hook),
        R(u"hook'", std::nullopt, T::hookOpposite),
        R(u"hookrightarrow", T::arrow, T::hook),
        R(u"hookleftarrow", T::hook, T::arrow),
        R(u"two heads", T::twoHeads, std::nullopt),
        R(u"twoheadrightarrow", T::twoHeads, T::none),
        R(u"->>", T::twoHeads, T::none),
        R(u"twoheadleftarrow", T::none, T::twoHeads),
        R(u"<<-", T::none, T::twoHeads),
        R(u"tail", std::nullopt, T::tail),
        R(u"rightarrowtail", T::arrow, T::tail),
        R(u">->", T::arrow, T::tail),
        R(u"leftarrowtail", T::tail, T::arrow),
        R(u"<-<", T::tail, T::arrow),
        R(u"harpoon", T::harpoon, std::nullopt),
        R(u"harpoon'", T::harpoonOpposite, std::nullopt),
        R(u"rightharpoonup", T::harpoon, T::none),
        R(u"rightharpoondown", T::harpoonOpposite, T::none),
        R(u"leftharpoonup", T::none, T::harpoon),
        R(u"leftharpoondown", T::none, T::harpoonOpposite),
        R(u"dashrightarrow", T::arrow, T::none, false, DiagramLine::dashed),
        R(u"dashleftarrow", T::none, T::arrow, false, DiagramLine::dashed),
        R(u"dashed", std::nullopt, std::nullopt, false, DiagramLine::dashed),
        R(u"densely dashed", std::nullopt, std::nullopt, false, DiagramLine::dashed),
        R(u"loosely dashed", std::nullopt, std::nullopt, false, DiagramLine::dashed),
        R(u"dash pattern", std::nullopt, std::nullopt, false, DiagramLine::dashed),
        R(u"dotted", std::nullopt, std::nullopt, false, DiagramLine::dotted),
        R(u"densely dotted", std::nullopt, std::nullopt, false, DiagramLine::dotted),
        R(u"loosely dotted", std::nullopt, std::nullopt, false, DiagramLine::dotted),
        R(u"solid", std::nullopt, std::nullopt, false, DiagramLine::solid),
        R(u"rightsquigarrow", T::arrow, T::none),
        R(u"leftsquigarrow", T::none, T::arrow),
        R(u"leftrightsquigarrow", T::arrow, T::arrow),
    };
    for (const TipRow& r : rows) t.emplace(r.key, r);
    return t;
  }();
  return m;
}

}  // namespace

// Reads the whole trimmed text as a number or gives none: "-.5e1" is -5, while "2pt" and "1e" are
// refused. Callers depend on that refusal to fall back to a dimension or to keep the value they
// have.
std::optional<double> numberOf(std::u16string_view text) {
  std::u16string_view s = trimView(text);
  if (s.empty()) return std::nullopt;
  size_t i = 0;
  bool negative = false;
  if (s[0] == u'+' || s[0] == u'-') {
    negative = s[0] == u'-';
    i = 1;
  }
  std::u16string_view rest = s.substr(i);
  // NaN is accepted only without a sign, whereas Infinity may carry one.
  if (rest == u"NaN") return i == 0 ? std::optional<double>(std::nan("")) : std::nullopt;
  if (rest == u"Infinity") return negative ? -INFINITY : INFINITY;
  // Only characters that fit the number grammar are copied, so strtod never sees a unit or
  // trailing text. The sign is kept apart and applied at the end.
  std::string ascii;
  size_t digits = 0;
  size_t j = 0;
  while (j < rest.size() && rest[j] >= u'0' && rest[j] <= u'9') ascii += static_cast<char>(rest[j++]), ++digits;
  if (j < rest.size() && rest[j] == u'.') {
    ascii += '.';
    ++j;
    while (j < rest.size() && rest[j] >= u'0' && rest[j] <= u'9') ascii += static_cast<char>(rest[j++]), ++digits;
  }
  // A lone "." or a bare sign has no digits and is no number; "5." and ".5" both pass.
  if (digits == 0) return std::nullopt;
  if (j < rest.size() && (rest[j] == u'e' || rest[j] == u'E')) {
    ascii += 'e';
    ++j;
    if (j < rest.size() && (rest[j] == u'+' || rest[j] == u'-')) ascii += static_cast<char>(rest[j++]);
    size_t expDigits = 0;
    while (j < rest.size() && rest[j] >= u'0' && rest[j] <= u'9') ascii += static_cast<char>(rest[j++]), ++expDigits;
    if (expDigits == 0) return std::nullopt;
  }
  if (j != rest.size()) return std::nullopt;
  double v = std::strtod(ascii.c_str(), nullptr);
  return negative ? -v : v;
}

// Parses stored tokens as math by pushing them back on the expander between two made-up braces and
// reading one math argument. The braces carry the label's own spans, so positions still point at
// the source.
NodePtr labelMath(LatexParser& p, const std::vector<Token>& tokens, SourceSpan open, SourceSpan close, bool cutOff) {
  MacroExpander& x = p.expander();
  // Taken before the push: whatever lies above this depth after the parse is left over from the
  // label.
  const int floor = x.stackDepth();
  Token brace(TokenKind::character, u"{", open);
  std::vector<Token> all;
  all.reserve(tokens.size() + 2);
  all.push_back(brace);
  all.insert(all.end(), tokens.begin(), tokens.end());
  // A cut-off label gets no closing brace, so its group stays open for the parse.
  if (!cutOff) all.emplace_back(TokenKind::character, u"}", close);
  x.pushAll(std::move(all));
  NodePtr n = p.mathArgument(brace);
  // A label with a stray "}" stops early; what is left of it must not leak into the formula.
  while (!p.aborted && x.stackDepth() > floor) x.popRaw();
  // The braces were added here and not by the writer, so the row is rebuilt as unbraced with the
  // same items, span and incomplete flag.
  if (auto* row = n->as<RowNode>(); row && row->braced) {
    return std::make_unique<RowNode>(std::move(row->items), row->span, false, row->incomplete);
  }
  return n;
}

namespace {

// The arrow's option text split at top-level commas (not inside braces or a quoted label).
std::vector<std::vector<Token>> optionGroups(const std::vector<Token>& tokens) {
  // Starting with one group means the result is never empty. In r, "f, g", dashed the comma
  // between the quotes does not split, which gives three groups; doubled commas give empty groups
  // that diagramArrow skips.
  std::vector<std::vector<Token>> groups(1);
  int depth = 0;
  bool inQuote = false;
  for (const Token& t : tokens) {
    if (t.isChar(u'{')) ++depth;
    else if (t.isChar(u'}')) --depth;
    else if (isQuote(t) && depth == 0) inQuote = !inQuote;
    else if (t.isChar(u',') && depth == 0 && !inQuote) {
      groups.emplace_back();
      continue;
    }
    // Quotes and braces stay in the group, because quotedLabel needs them to find where the label
    // ends.
    groups.back().push_back(t);
  }
  return groups;
}

// A quoted label in g[b, e), which starts with its quote, and the options after the closing one.
Quoted quotedLabel(const std::vector<Token>& g, size_t b, size_t e, bool cutOff) {
  Quoted q;
  q.open = g[b].span;
  size_t i = b + 1;
  // A quote inside braces is part of the label, so "a{"}b" is one label and ends at the last
  // quote.
  int depth = 0;
  bool closed = false;
  for (; i < e; ++i) {
    const Token& t = g[i];
    if (t.isChar(u'{')) ++depth;
    else if (t.isChar(u'}')) --depth;
    else if (isQuote(t) && depth == 0) {
      closed = true;
      break;
    }
    q.tokens.push_back(t);
  }
  // Without a closing quote the label runs to the end of the group, and its last token supplies
  // the closing span.
  q.close = closed ? g[i].span : g[e - 1].span;
  // A missing quote counts as cut only when the option list itself was cut off there. Otherwise
  // the label still gets its closing brace in labelMath.
  q.cut = !closed && cutOff;
  std::u16string rest = closed ? tokensText(std::vector<Token>(g.begin() + i + 1, g.begin() + e)) : u"";
  std::u16string_view r = rest;
  // A prime directly after the closing quote is an option of its own and needs no comma: "f"' near
  // end gives the options ' and near end.
  if (!r.empty() && r.front() == u'\'') {
    q.options.push_back(u"'");
    r = trimView(r.substr(1));
  }
  // Options may be grouped in braces after the quote, so "f"{swap, pos=0.3} gives swap and
  // pos=0.3.
  if (r.size() >= 2 && r.front() == u'{' && r.back() == u'}') r = r.substr(1, r.size() - 2);
  for (auto& o : splitKeys(r)) q.options.push_back(std::move(o));
  return q;
}

// The cell a "to" or "from" value names: "row-column" counted from 1, or direction letters
// from the arrow's own cell.
std::optional<Cell> namedCell(const std::u16string& v, const PendingArrow& pending) {
  // Written cells count from 1 and stored ones from 0, so "2-3" becomes row 1, column 2.
  size_t dash = v.find(u'-');
  if (dash != std::u16string::npos && isDigits(std::u16string_view(v).substr(0, dash)) &&
      isDigits(std::u16string_view(v).substr(dash + 1))) {
    auto r = smallInt(std::u16string_view(v).substr(0, dash));
    auto c = smallInt(std::u16string_view(v).substr(dash + 1));
    if (r && c) return Cell{*r - 1, *c - 1};
    return std::nullopt;
  }
  if (v.empty() || !isDirection(v)) return std::nullopt;
  // Letters add up one step each: "drr" from row 0, column 0 is row 1, column 2. The count starts
  // at the cell where the arrow was written, even if an earlier "from" has moved the source.
  Cell here{pending.row, pending.column};
  for (char16_t ch : v) {
    if (ch == u'd') ++here.row;
    if (ch == u'u') --here.row;
    if (ch == u'r') ++here.column;
    if (ch == u'l') --here.column;
  }
  return here;
}

// One arrow option: ends, tips and line, bending and shifting, visibility, colour; label
// positions are kept for the labels.
void applyOption(ArrowState& st, const PendingArrow& pending, const std::u16string& option) {
  // The tests run in order and the first match ends the call, so specific keys must come before
  // the colour lookups at the end. Options applied later overwrite earlier ones.
  DiagramArrow& a = st.arrow;
  auto [key, value] = keyValue(option);
  // A value that names no cell is dropped, which leaves the source or target as it was.
  if (value && (key == u"to" || key == u"from")) {
    std::optional<Cell> cell = namedCell(*value, pending);
    if (cell && key == u"to") st.target = cell;
    if (cell && key == u"from") st.source = *cell;
    return;
  }
  // Any value on a table key is ignored: "dash pattern=on 2pt off 1pt" simply gives a dashed line.
  if (auto it = tipRows().find(key); it != tipRows().end()) {
    const TipRow& r = it->second;
    tips(a, r.head, r.tail, r.doubleLine);
    if (r.line) a.line = *r.line;
    return;
  }
  if (key == u"bend left" || key == u"bend right") {
    // No value means 30, and right is stored as negative: "bend right=20" gives -20. A value that
    // is not a number leaves the bend alone.
    std::optional<double> v = value ? numberOf(*value) : std::optional<double>(30);
    if (v) a.bend = key == u"bend right" ? -*v : *v;
    return;
  }
  if (key == u"shift left" || key == u"shift right") {
    // No value counts as 1. A plain number is a multiple of 0.56ex, so "shift right=2" stores
    // -1.12ex; other text is read as a dimension with a unit.
    std::u16string v = value.value_or(u"1");
    std::optional<Dimension> d;
    if (auto n = numberOf(v)) d = Dimension{0.56 * *n, LengthUnit::ex};
    else d = parseDimension(v);
    if (d) a.shift = key == u"shift right" ? -*d : *d;
    return;
  }
  if (key == u"phantom") {
    // Besides hiding the line, phantom makes readLabel centre the labels by default, hence the
    // separate flag in the state.
    a.drawn = false;
    st.phantom = true;
    return;
  }
  // Must precede the colour test below, which also handles "draw" and would look up "none" as a
  // colour.
  if (key == u"draw" && value && *value == u"none") {
    a.drawn = false;
    return;
  }
  if (key == u"crossing over") {
    a.crossingOver = true;
    return;
  }
  if (isLabelPositionKey(key)) {
    // The whole option is kept, not just its key, so that "pos=0.3" still has its value when
    // readLabel splits it again.
    st.labelOptions.push_back(option);
    return;
  }
  if ((key == u"color" || key == u"draw") && value) {
    if (auto c = symbols::webColor(asciiLower(*value))) a.color = c;
    return;
  }
  // A bare word such as "red" is tried as a colour last. A word that names no colour changes
  // nothing here.
  if (!value) {
    if (auto c = symbols::webColor(asciiLower(key))) a.color = c;
  }
}

// The ends: an explicit target cell, else the source moved by the direction letters.
void placeEnds(ArrowState& st, const std::optional<std::u16string>& direction) {
  DiagramArrow& a = st.arrow;
  a.fromRow = st.source.row;
  a.fromCol = st.source.column;
  // An explicit target wins over direction letters, whichever was written first.
  if (st.target) {
    a.toRow = st.target->row;
    a.toCol = st.target->column;
    return;
  }
  // Unlike in namedCell, the letters count from the source, which a "from" option may have moved.
  // With no target and no letters both ends are the same cell.
  a.toRow = st.source.row;
  a.toCol = st.source.column;
  if (!direction) return;
  for (char16_t ch : *direction) {
    if (ch == u'd') ++a.toRow;
    if (ch == u'u') --a.toRow;
    if (ch == u'r') ++a.toCol;
    if (ch == u'l') --a.toCol;
  }
}

// A label with the arrow's label options and then its own.
DiagramLabel readLabel(LatexParser& p, const ArrowState& st, Quoted& q) {
  DiagramLabel label;
  label.placement = st.phantom ? DiagramLabelPlacement::center : DiagramLabelPlacement::automatic;
  // The arrow's label options come first, so a position, placement or colour on the label itself
  // overrides them. Swap toggles instead: a prime on the arrow and another on the label cancel
  // out.
  std::vector<std::u16string> all = st.labelOptions;
  all.insert(all.end(), q.options.begin(), q.options.end());
  for (const auto& o : all) {
    auto [key, value] = keyValue(o);
    if (value && key == u"pos") {
      double v = numberOf(*value).value_or(label.pos);
      // Positions are kept within 0 to 1, so "pos=1.4" becomes 1. NaN is handled first because
      // std::clamp would pass it through; unreadable text keeps the current position.
      label.pos = std::isnan(v) ? 1 : std::clamp(v, 0.0, 1.0);
    } else if (value && key == u"color") {
      if (auto c = symbols::webColor(asciiLower(*value))) label.color = c;
    } else {
      if (key == u"'" || key == u"swap") label.swap = !label.swap;
      else if (key == u"description") label.placement = DiagramLabelPlacement::description;
      else if (key == u"marking") label.placement = DiagramLabelPlacement::center;
      else if (key == u"above") label.placement = DiagramLabelPlacement::above;
      else if (key == u"below") label.placement = DiagramLabelPlacement::below;
      else if (key == u"left") label.placement = DiagramLabelPlacement::left;
      else if (key == u"right") label.placement = DiagramLabelPlacement::right;
      else if (key == u"near start") label.pos = 0.25;
      else if (key == u"near end") label.pos = 0.75;
      else if (key == u"very near start") label.pos = 0.125;
      else if (key == u"very near end") label.pos = 0.875;
      else if (key == u"at start") label.pos = 0;
      else if (key == u"at end") label.pos = 1;
      else if (key == u"midway") label.pos = 0.5;
      else if (!value) {
        if (auto c = symbols::webColor(asciiLower(key))) label.color = c;
      }
    }
  }
  // Only the label's own options are stored, not the inherited ones. They can be moved out because
  // the loop above worked on copies.
  label.options = std::move(q.options);
  label.body = labelMath(p, q.tokens, q.open, q.close, q.cut);
  return label;
}

}  // namespace

// Turns one recorded arrow into its final form. Direction, options and labels are first gathered
// from the recorded tokens, then applied in a fixed order; only the label bodies go back through
// the parser.
DiagramArrow diagramArrow(LatexParser& p, const PendingArrow& pending, const std::vector<std::u16string>& arrowOptions,
                          const std::vector<std::u16string>& labelOptions) {
  ArrowState st;
  DiagramArrow& a = st.arrow;
  st.source = {pending.row, pending.column};
  st.labelOptions = labelOptions;
  std::optional<std::u16string> direction;
  std::vector<Quoted> quoted;

  // The direction, the arrow's own options and its quoted labels.
  const std::vector<std::vector<Token>> groups = optionGroups(pending.optionTokens);
  for (size_t gi = 0; gi < groups.size(); ++gi) {
    const auto& g = groups[gi];
    size_t b = 0, e = g.size();
    while (b < e && g[b].kind == TokenKind::space) ++b;
    while (e > b && g[e - 1].kind == TokenKind::space) --e;
    // Stray or trailing commas leave groups with nothing but spaces.
    if (b == e) continue;
    if (isQuote(g[b])) {
      // Only the last group can have been cut off, since the cut falls at the end of the option
      // list.
      quoted.push_back(quotedLabel(g, b, e, pending.optionsCut && gi + 1 == groups.size()));
      continue;
    }
    std::u16string text = tokensText(std::vector<Token>(g.begin() + b, g.begin() + e));
    // Only the first group made of direction letters is the direction, and it is left out of the
    // stored options. In "r, d" the "d" is kept as an ordinary option.
    if (!direction && !text.empty() && isDirection(text)) direction = text;
    else a.options.push_back(std::move(text));
  }

  // A braced direction after \arrow, or the letters of a shorthand.
  if (pending.directionTokens) {
    std::u16string text = tokensText(*pending.directionTokens);
    // Letters given here replace a direction from the brackets, but empty braces do not. Text that
    // is no direction is kept as an option.
    if (isDirection(text)) {
      if (!text.empty()) direction = text;
    } else {
      a.options.push_back(std::move(text));
    }
  }

  // Braced labels follow the quoted ones.
  for (size_t li = 0; li < pending.labels.size(); ++li) {
    const auto& [opts, body] = pending.labels[li];
    Quoted q;
    // Only the last braced label can be unfinished, so the flag is applied to that one alone.
    q.cut = pending.lastLabelCut && li + 1 == pending.labels.size();
    q.tokens = body;
    q.options = splitKeys(tokensText(opts));
    // An empty body has no token to take a span from, so the command's own span stands in.
    q.open = body.empty() ? pending.call.span : body.front().span;
    q.close = body.empty() ? pending.call.span : body.back().span;
    quoted.push_back(std::move(q));
  }

  // Diagram-wide options first, then the arrow's own.
  for (const auto& o : arrowOptions) applyOption(st, pending, o);
  // This walks a.options while applyOption changes the same arrow, so applyOption must not add to
  // or remove from that vector.
  for (const auto& o : a.options) applyOption(st, pending, o);
  // Placed after all the options, because "to" and "from" may appear anywhere among them.
  placeEnds(st, direction);
  // Labels come last: they need the phantom flag and the label options collected from every arrow
  // option.
  for (Quoted& q : quoted) a.labels.push_back(readLabel(p, st, q));
  a.span = spanFrom(pending.call, pending.end);
  // A member of a local is not moved implicitly on return, so the move is spelled out to avoid a
  // copy.
  return std::move(st.arrow);
}

}  // namespace kolvane::diagrams
