// Rules and spaces between array rows: \hline, \hdashline, \cline, the booktabs rules and
// \noalign, read at the start of each row.
#include "kolvane/macros/tex.h"
#include "detail/arrays.h"
#include "detail/tables.h"
#include "kolvane/parser/parser.h"

namespace kolvane {

namespace {

HLine rule(double thickness, double above, double below, std::optional<std::u16string> cmd = std::nullopt) {
  HLine h;
  h.thickness = thickness;
  h.above = above;
  h.below = below;
  h.cmd = std::move(cmd);
  return h;
}

bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// "2-3", "2 - 3": one to nine digits, a dash, one to nine digits.
std::optional<std::pair<int, int>> columnRange(std::u16string_view s) {
  size_t i = 0;
  auto digits = [&](int& out) {
    size_t start = i;
    long long v = 0;
    while (i < s.size() && isDigit(s[i])) v = v * 10 + (s[i++] - u'0');
    if (i == start || i - start > 9) return false;
    out = static_cast<int>(v);
    return true;
  };
  auto spaces = [&] {
    while (i < s.size() && isEcmaSpace(s[i])) ++i;
  };
  int from = 0, to = 0;
  if (!digits(from)) return std::nullopt;
  spaces();
  if (i == s.size() || s[i] != u'-') return std::nullopt;
  ++i;
  spaces();
  if (!digits(to) || i != s.size()) return std::nullopt;
  return std::pair{from, to};
}

// The tokens after position `i` up to the next control sequence; `i` moves past them.
std::vector<Token> operandTokens(const std::vector<Token>& items, size_t& i) {
  std::vector<Token> out;
  while (i + 1 < items.size() && !items[i + 1].isControl()) out.push_back(items[++i]);
  return out;
}

bool isRuleNamePrefix(std::u16string_view text) {
  for (std::u16string_view n : {u"\\hline", u"\\hdashline", u"\\cline", u"\\toprule", u"\\midrule",
                                u"\\bottomrule", u"\\cmidrule", u"\\addlinespace", u"\\noalign"})
    if (n.size() > text.size() && n.starts_with(text)) return true;
  return false;
}

}  // namespace

void skipTrim(LatexParser& p) {
  if (p.aborted) return;
  MacroExpander& x = p.expander();
  x.skipRawSpaces();
  if (!x.peekRaw().isChar(u'(')) return;
  for (;;) {
    Token t = x.popRaw();
    if (t.isEof() || t.isChar(u')')) return;
  }
}

bool noalign(LatexParser& p, const Token& t, std::vector<HLine>& rules) {
  std::vector<Token> arg = p.rawGroupTokens();
  if (p.rawCut) {
    p.incomplete();
    return true;
  }
  std::vector<Token> items;
  for (const Token& a : arg)
    if (a.kind != TokenKind::space) items.push_back(a);
  std::vector<HLine> found;
  bool all = true;
  for (size_t i = 0; i < items.size() && all; ++i) {
    const Token& it = items[i];
    if (it.isCommand(u"\\hrule")) {
      found.push_back(rule(1, 0, 0));
      operandTokens(items, i);
    } else if (it.isCommand(u"\\smallskip") || it.isCommand(u"\\medskip") || it.isCommand(u"\\bigskip")) {
      double above = it.text == u"\\smallskip" ? 0.3 : it.text == u"\\medskip" ? 0.6 : 1.2;
      found.push_back(rule(0, above, 0));
    } else if (it.isCommand(u"\\vskip") || it.isCommand(u"\\kern") || it.isCommand(u"\\vspace")) {
      std::vector<Token> operand = operandTokens(items, i);
      if (operand.size() >= 2 && operand.front().isChar(u'{') && operand.back().isChar(u'}')) {
        operand.pop_back();
        operand.erase(operand.begin());
      }
      double em = 0;
      std::optional<TexGlue> glue;
      bool left = false;
      try {
        left = scanInIsolation(p.expander(), operand, it.span, [&](TexScanner& s) { glue = s.scanGlue(); });
      } catch (const LimitExceeded& e) {
        p.abort(e);
        return true;
      }
      // Clamped like every other size: a row space past \maxdimen would make a box no one can draw.
      if (glue && !left) em = p.clampSize(Dimension{glue->length.points() / 10, LengthUnit::em}, &it).value;
      else p.error(u"invalidSize", u"Invalid size '" + trimmed(tokenText(operand)) + u"' for " + it.text, it.span);
      found.push_back(rule(0, em, 0));
    } else {
      all = false;
    }
  }
  if (all) {
    for (HLine& h : found) rules.push_back(std::move(h));
    return true;
  }
  SourceSpan after(t.span.end, t.span.end);
  std::vector<Token> back;
  back.emplace_back(TokenKind::controlWord, u"\\intertext", t.span);
  back.emplace_back(TokenKind::character, u"{", after);
  back.insert(back.end(), arg.begin(), arg.end());
  back.emplace_back(TokenKind::character, u"}", after);
  p.expander().pushAll(std::move(back));
  return false;
}

std::vector<HLine> hlines(LatexParser& p) {
  std::vector<HLine> rules;
  for (;;) {
    p.skipSpaces();
    const Token& next = p.peek();
    if (!next.isControl()) break;
    const std::u16string name = next.text;
    if (name == u"\\hline" || name == u"\\hdashline") {
      p.pop();
      HLine h = rule(1, 0, 0);
      if (name == u"\\hdashline") h.style = LineStyle::dashed;
      rules.push_back(h);
    } else if (name == u"\\toprule" || name == u"\\midrule" || name == u"\\bottomrule" ||
               name == u"\\addlinespace") {
      p.pop();
      p.rawStringArg(true);
      if (name == u"\\toprule") rules.push_back(rule(2, 0, 0.15, name));
      else if (name == u"\\midrule") rules.push_back(rule(1.25, 0.15, 0.15, name));
      else if (name == u"\\bottomrule") rules.push_back(rule(2, 0.15, 0, name));
      else rules.push_back(rule(0, 0.25, 0, name));
    } else if (name == u"\\cmidrule" || name == u"\\cline") {
      Token cmd = p.pop();
      bool booktabs = name == u"\\cmidrule";
      if (booktabs) {
        skipTrim(p);
        p.rawStringArg(true);
        skipTrim(p);  // the documented order is [width](trim)
      }
      std::u16string arg = trimmed(p.rawStringArg());
      if (auto range = columnRange(arg)) {
        HLine h = booktabs ? rule(0.75, 0.1, 0.1, name) : rule(1, 0, 0);
        h.from = range->first;
        h.to = range->second;
        rules.push_back(h);
      } else if (p.rawCut) {
        if (!booktabs) break;
      } else {
        p.error(u"invalidCline", name + u" needs a column range like 2-3", cmd.span);
      }
    } else if (name == u"\\noalign") {
      Token cmd = p.pop();
      if (!noalign(p, cmd, rules)) break;
    } else if (next.kind == TokenKind::controlWord && p.typedAtEnd(next) && isRuleNamePrefix(name) &&
               !p.isDefined(name)) {
      // A rule name still being typed; the command table does not know the booktabs names. A name
      // of its own, such as \top or \mid, stays: the formula may well end with it.
      p.pop();
      p.incomplete();
      break;
    } else {
      break;
    }
  }
  return rules;
}

NodePtr misplacedRule(LatexParser& p, const Token& t) {
  // The arguments go with the rule, so that they do not turn up as material. The booktabs names
  // take theirs too, for a table row that sends them here.
  if (t.text == u"\\cmidrule") {
    skipTrim(p);
    p.rawStringArg(true);
    skipTrim(p);
  } else if (t.text == u"\\toprule" || t.text == u"\\midrule" || t.text == u"\\bottomrule" ||
             t.text == u"\\addlinespace") {
    p.rawStringArg(true);
  }
  if (t.text == u"\\cline" || t.text == u"\\cmidrule") p.rawStringArg();
  return p.errorNode(u"misplacedRule", t.text + u" is only allowed at the start of an array row", t);
}

}  // namespace kolvane
