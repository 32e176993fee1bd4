// Text mode: text runs, ligatures, switches, math islands and accents.
#include "detail/switches.h"
#include "detail/tables.h"
#include "kolvane/parser/parser.h"
#include "kolvane/source/grapheme.h"
#include "kolvane/source/nfc.h"

namespace kolvane {

namespace {

// Works in one pass from left to right, so matches do not overlap and inserted text is not scanned
// again. The pattern must not be empty, because i would then never advance.
void replaceAll(std::u16string& s, std::u16string_view from, std::u16string_view to) {
  if (s.find(from) == std::u16string::npos) return;
  std::u16string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    // compare clips the count at the end of the string, so a tail shorter than the pattern simply
    // fails to match.
    if (s.compare(i, from.size(), from) == 0) {
      out += to;
      i += from.size();
    } else {
      out.push_back(s[i++]);
    }
  }
  s = std::move(out);
}

// Combining marks after a math character and the accent each stands for.
std::optional<std::u16string> accentForMark(char32_t m) {
  switch (m) {
    case 0x0300: return u"\u0060";
    case 0x0301: return u"\u00B4";
    case 0x0302: return u"^";
    case 0x0303: return u"~";
    case 0x0304: return u"\u02C9";
    case 0x0306: return u"\u02D8";
    case 0x0307: return u"\u02D9";
    case 0x0308: return u"\u00A8";
    case 0x030A: return u"\u02DA";
    case 0x030B: return u"\u02DD";
    case 0x030C: return u"\u02C7";
    case 0x20D7: return u"\u20D7";
    default: return std::nullopt;
  }
}

// Text accent commands and the combining mark each adds.
std::optional<char16_t> textAccentMark(const std::u16string& c) {
  static const std::unordered_map<std::u16string, char16_t> m = {
      {u"\\'", 0x0301},  {u"\\capitalacute", 0x0301},      {u"\\`", 0x0300},   {u"\\capitalgrave", 0x0300},
      {u"\\^", 0x0302},  {u"\\capitalcircumflex", 0x0302}, {u"\\~", 0x0303},   {u"\\capitaltilde", 0x0303},
      {u"\\=", 0x0304},  {u"\\capitalmacron", 0x0304},     {u"\\u", 0x0306},   {u"\\capitalbreve", 0x0306},
      {u"\\.", 0x0307},  {u"\\capitaldotaccent", 0x0307},  {u"\\\"", 0x0308},  {u"\\capitaldieresis", 0x0308},
      {u"\\r", 0x030A},  {u"\\capitalring", 0x030A},       {u"\\H", 0x030B},   {u"\\capitalhungarumlaut", 0x030B},
      {u"\\v", 0x030C},  {u"\\capitalcaron", 0x030C},      {u"\\c", 0x0327},   {u"\\capitalcedilla", 0x0327},
      {u"\\k", 0x0328},  {u"\\capitalogonek", 0x0328},     {u"\\d", 0x0323},   {u"\\b", 0x0331},
      {u"\\t", 0x0361},  {u"\\newtie", 0x0361},            {u"\\capitaltie", 0x0361}, {u"\\capitalnewtie", 0x0361}};
  auto it = m.find(c);
  if (it == m.end()) return std::nullopt;
  return it->second;
}

// Joins each surrogate pair into one code point: D835 DC00 gives 0x10000 + (0x35 << 10) + 0 =
// 0x1D400. An unpaired surrogate is passed through as it is.
std::vector<char32_t> codePoints(std::u16string_view s) {
  std::vector<char32_t> out;
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    }
    out.push_back(c);
  }
  return out;
}

// Turns the first n code points back into UTF-16, the inverse of codePoints. n must not exceed the
// size of the vector.
std::u16string encode(const std::vector<char32_t>& cps, size_t n) {
  std::u16string out;
  for (size_t i = 0; i < n; ++i) {
    char32_t c = cps[i];
    if (c >= 0x10000) {
      out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

}  // namespace

// The span tells whether there is a run to hand over; without one the result is null. Both members
// are reset, so the next add starts a new run.
std::unique_ptr<TextNode> TextBuffer::take() {
  if (!span) return nullptr;
  auto n = std::make_unique<TextNode>(std::move(buffer), *span);
  buffer.clear();
  span.reset();
  return n;
}

// The order matters: a longer pattern must go before the shorter ones it contains. Four hyphens
// become an em dash and a hyphen, and three backquotes a double opening quote followed by a single
// one. With the single quotes replaced first, no pair would be left to find.
std::u16string LatexParser::applyLigatures(std::u16string_view text) {
  std::u16string s(text);
  replaceAll(s, u"?`", u"\u00BF");
  replaceAll(s, u"!`", u"\u00A1");
  replaceAll(s, u"---", u"\u2014");
  replaceAll(s, u"--", u"\u2013");
  replaceAll(s, u"``", u"\u201C");
  replaceAll(s, u"''", u"\u201D");
  replaceAll(s, u"`", u"\u2018");
  replaceAll(s, u"'", u"\u2019");
  return s;
}

// U+FDD0 and U+FDD1 stand for a straight quote and a backquote that must survive as typed. They
// are turned back only after the ligatures, which would otherwise curl them, and also when
// ligatures are off.
std::u16string LatexParser::finishText(std::u16string text) const {
  if (ligatures) text = applyLigatures(text);
  for (char16_t& c : text) {
    if (c == 0xFDD0) c = u'\'';
    else if (c == 0xFDD1) c = u'`';
  }
  return text;
}

// Returns true when the token was consumed. Every false comes before any pop, so the caller finds
// the token still in place and the buffer unchanged.
bool LatexParser::textModeStep(const Token& t, TextBuffer& buf) {
  switch (t.kind) {
    case TokenKind::space:
      pop();
      buf.add(u" ", t.span);
      return true;
    case TokenKind::verb:
    case TokenKind::eof:
      return false;
    case TokenKind::character: {
      if (t.isChar(u'{') || t.isChar(u'}') || t.isChar(u'&') || t.isChar(u'$') || t.isChar(u'#')) return false;
      pop();
      // The character is reported but still kept as literal text.
      if (t.isChar(u'^') || t.isChar(u'_'))
        nonstrict(u"scriptInText", t.text + u" is only meaningful in math mode", t.span);
      buf.add(t.text, t.span);
      return true;
    }
    default:
      break;
  }
  const std::u16string& c = t.text;
  if (const std::u16string* s = textSymbols().find(c)) {
    pop();
    buf.add(protect(*s), t.span);
    return true;
  }
  if (c == u"\\th") {
    pop();
    buf.add(u"\u00FE", t.span);
    return true;
  }
  if (c == u"\\ " || c == u"\\space" || c == u"\\\u00A0") {
    pop();
    buf.add(u" ", t.span);
    return true;
  }
  if (c == u"\\nobreakspace") {
    pop();
    buf.add(u"\u00A0", t.span);
    return true;
  }
  // Consumed with nothing added, so the text on both sides runs on in the same buffer.
  if (c == u"\\/" || c == u"\\@" || c == u"\\relax" || c == u"\\-") {
    pop();
    return true;
  }
  // Inside a vbox the token is refused instead and left to the caller.
  if (c == u"\\par" && vboxDepth == 0) {
    pop();
    buf.add(u" ", t.span);
    return true;
  }
  return false;
}

// Joins neighbouring text nodes into the first of each run, then finishes the text of every run.
// Other nodes keep their place and separate the runs.
std::vector<NodePtr> LatexParser::mergeText(std::vector<NodePtr> items) {
  bool any = false;
  for (const auto& n : items)
    if (n->as<TextNode>()) any = true;
  if (!any) return items;
  std::vector<NodePtr> out;
  for (auto& n : items) {
    auto* t = n->as<TextNode>();
    if (t && !out.empty()) {
      if (auto* last = out.back()->as<TextNode>()) {
        last->text += t->text;
        last->span = last->span.cover(t->span);
        continue;
      }
    }
    out.push_back(std::move(n));
  }
  // Ligatures wait until the runs are joined: a hyphen from each of two adjacent nodes meets here
  // as a pair and gives one en dash.
  for (auto& n : out)
    if (auto* t = n->as<TextNode>()) t->text = finishText(std::move(t->text));
  return out;
}

// Returns a function that wraps the rest of the row once that has been parsed. The functions
// capture copies, as they run after this call has returned. The tests go from style to size to
// font, and a command that matches none of them is read as a colour switch.
Wrapper LatexParser::beginSwitch(const Token& t) {
  using namespace parser::detail;
  const std::u16string& c = t.text;
  if (auto style = styleSwitch(c)) {
    MathStyle st = *style;
    return [st](RowPtr rest) -> NodePtr {
      auto n = std::make_unique<StyleNode>(rest->span);
      n->style = st;
      n->body = std::move(rest);
      return n;
    };
  }
  if (auto size = sizeSwitch(c)) {
    int sz = *size;
    return [sz](RowPtr rest) -> NodePtr {
      auto n = std::make_unique<SizeNode>(rest->span);
      n->size = sz;
      n->body = std::move(rest);
      return n;
    };
  }
  // In text mode the text fonts are tried first; a command not found there still falls through to
  // the general font table.
  if (mode == Mode::text) {
    if (auto font = textFontSwitch(c)) {
      std::u16string f = *font;
      bool rm = c == u"\\rm";
      return [f, rm](RowPtr rest) -> NodePtr {
        SourceSpan span = rest->span;
        auto outer = std::make_unique<FontNode>(span);
        // The outer node sets the normal text font and the chosen font is nested inside it. For
        // \rm the outer node alone is enough.
        outer->setFont(u"textnormal");
        if (rm) {
          outer->body = std::move(rest);
        } else {
          auto inner = std::make_unique<FontNode>(span);
          inner->setFont(f);
          inner->body = std::move(rest);
          outer->body = std::move(inner);
        }
        return outer;
      };
    }
  }
  if (auto font = fontSwitch(c)) {
    if (mode == Mode::math && c == u"\\boldmath")
      nonstrict(u"boldmathInMath", c + u" is for text (it changes the math that follows)", t.span);
    std::u16string f = *font;
    return [f](RowPtr rest) -> NodePtr {
      auto n = std::make_unique<FontNode>(rest->span);
      n->setFont(f);
      n->body = std::move(rest);
      return n;
    };
  }
  // The colour argument is read now, before the content that it applies to. If it yields no
  // colour, the content is returned unwrapped rather than lost.
  std::optional<LatexColor> color = colorArg(t);
  return [color](RowPtr rest) -> NodePtr {
    if (!color) return rest;
    auto n = std::make_unique<ColorNode>(rest->span);
    n->color = *color;
    n->body = std::move(rest);
    return n;
  };
}

// Parses a row in math mode up to the closer that matches the opening token; an opener other than
// a dollar sign is closed by \).
NodePtr LatexParser::mathIsland(const Token& open) {
  return nestedOrNull(open, [&]() -> NodePtr {
    std::u16string closer = open.isChar(u'$') ? u"$" : u"\\)";
    Mode saved = mode;
    setMode(Mode::math);
    Stops s;
    if (closer == u"$") s.stop = u"$";
    else s.closer = closer;
    RowResult r = parseRow(s);
    // The outer mode is restored before either return and before the closer is popped.
    setMode(saved);
    // The input ended before the closer: the parse is marked incomplete and the partial row is
    // kept, with a span that runs to the end.
    if (r.stop.isEof()) {
      incomplete();
      return std::make_unique<RowNode>(std::move(r.row->items), SourceSpan(open.span.start, length()), false, true);
    }
    // parseRow stops at the closer without consuming it.
    Token close = pop();
    return std::make_unique<RowNode>(std::move(r.row->items), SourceSpan(open.span.start, close.span.end));
  });
}

// In text mode the argument is returned bare; from any other mode it is wrapped in a text group
// that records the command name.
NodePtr LatexParser::textBody(const Token& cmd, std::optional<std::u16string> name) {
  bool inText = mode == Mode::text;
  NodePtr arg = textArgument(cmd);
  if (inText) return arg;
  auto g = std::make_unique<TextGroupNode>(arg->span);
  if (name == u"\\intertext") g->interText = InterText::normal;
  if (name == u"\\shortintertext") g->interText = InterText::shortGaps;
  // The name is moved away here, so the comparisons above must come first.
  g->cmd = std::move(name);
  g->body = asRow(std::move(arg));
  return g;
}

// Returns null when no accented text can be composed: the command has no mark, there is no
// argument, or the argument is not plain text. A row counts as plain text when it is empty or
// holds a single text node.
std::unique_ptr<TextNode> LatexParser::composeTextAccent(const Token& cmd, const MathNode* arg) {
  auto mark = textAccentMark(cmd.text);
  if (!mark || !arg) return nullptr;
  std::optional<std::u16string> text;
  if (auto* t = arg->as<TextNode>()) {
    text = t->text;
  } else if (auto* r = arg->as<RowNode>()) {
    if (r->items.empty()) text = u"";
    else if (r->items.size() == 1)
      if (auto* t1 = r->items[0]->as<TextNode>()) text = t1->text;
  }
  if (!text) return nullptr;
  SourceSpan span = cmd.span.cover(arg->span);
  // With nothing to sit on, the accent stands alone, in the form from the accent table or else as
  // the bare combining mark.
  if (text->empty()) {
    const AccentInfo* a = accents().find(cmd.text);
    std::u16string spacing = a ? a->accent : std::u16string(1, *mark);
    return std::make_unique<TextNode>(spacing, span);
  }
  // The mark follows the whole first grapheme cluster, and only that part is normalised. For
  // \'{es}, the e and U+0301 become U+00E9 and the s is appended unchanged.
  size_t g = graphemeClusterLength(*text);
  std::u16string first = text->substr(0, g) + std::u16string(1, *mark);
  return std::make_unique<TextNode>(toNfc(first) + text->substr(g), span);
}

// Peels known marks off the end of the character and nests one accent node for each. For e,
// U+0302, U+0301 the list holds the acute and then the circumflex, so the circumflex wraps the e
// and the acute wraps both. Null means that there was no mark to peel.
NodePtr LatexParser::combiningAccent(const Token& t) {
  auto cps = codePoints(t.text);
  size_t keep = cps.size();
  std::vector<std::u16string> marks;
  // The first code point always stays as the base, even if it is itself a mark. Peeling stops at
  // the first mark without an accent, which then remains part of the base.
  while (keep > 1) {
    auto a = accentForMark(cps[keep - 1]);
    if (!a) break;
    marks.push_back(*a);
    --keep;
  }
  if (marks.empty()) return nullptr;
  std::u16string base = encode(cps, keep);
  NodePtr node = std::make_unique<SymbolNode>(base, atomForCharacter(base), t.span);
  // marks holds the outermost first; wrap from the mark nearest the base outwards.
  for (auto it = marks.rbegin(); it != marks.rend(); ++it) {
    auto acc = std::make_unique<AccentNode>(t.span);
    acc->base = std::move(node);
    acc->accent = *it;
    node = std::move(acc);
  }
  return node;
}

}  // namespace kolvane
