/*
 * Turns Markdown typed up to the caret into styled text. Both entry points look only at the part
 * of the line before the caret, test it against patterns anchored at its end, and answer with a
 * new text and caret position or with nothing. autoformat tries line styles, then links, then
 * inline marks; typedFormula replaces a dollar run by one formula character whose mark carries the
 * LaTeX. Match offsets count from the line start and are shifted by it before they touch the whole
 * text.
 */
#include "autoformat.h"

#include <algorithm>

#include "detail/regex.h"

namespace vellumor::rich {

namespace {

using detail::Regex;

// One pattern and the style it gives; delim is the length of the marker on each side, which
// autoformat cuts off at both ends.
struct InlineRule {
  Regex re;
  Kind kind;
  int delim;
};

const std::vector<InlineRule>& autoInline() {
  static const std::vector<InlineRule> rules = [] {
    std::vector<InlineRule> r;
    r.push_back({Regex(u"\\*\\*(?![\\s*])([^*]+?)(?<![\\s*])\\*\\*$"), Kind::bold, 2});
    // The opening star may not follow a star, letter or digit. So "**a*" does not fire and can
    // still become bold with one more star, and "2*3*" stays as typed.
    r.push_back({Regex(u"(?<![*\\p{L}\\p{N}])\\*(?![\\s*])([^*]+?)(?<![\\s*])\\*$"), Kind::italic, 1});
    r.push_back({Regex(u"(?<![_\\p{L}\\p{N}])_(?![\\s_])([^_]+?)(?<![\\s_])_$"), Kind::italic, 1});
    r.push_back({Regex(u"~~(?![\\s~])([^~]+?)(?<![\\s~])~~$"), Kind::strike, 2});
    r.push_back({Regex(u"==(?![\\s=])([^=]+?)(?<![\\s=])==$"), Kind::highlight, 2});
    r.push_back({Regex(u"`([^`]+)`$"), Kind::code, 1});
    return r;
  }();
  return rules;
}

const Regex& autoLink() {
  static const Regex re(u"\\[([^\\]\\n]+)\\]\\(([^)\\s]+)\\)$");
  return re;
}
const Regex& closedFormula() {
  // The opening dollar may not follow a backslash, dollar, letter or digit, and the content may
  // not begin or end with a blank: "US$5$" is left alone.
  static const Regex re(u"(?<![\\\\$\\p{L}\\p{N}])\\$(?![\\s$])([^$\\n]+?)(?<![\\s$])\\$$");
  return re;
}
const Regex& startedFormula() {
  static const Regex re(u"(?<![\\\\$\\p{L}\\p{N}])\\$([^\\s$]+)$");
  return re;
}
// Digits with separators only, such as "1,200.50": typedFormula takes "$12" for a price and not
// for the start of a formula.
const Regex& money() {
  static const Regex re(u"^[\\d.,']+$");
  return re;
}

// The common start: the line of the caret, none inside a fence or right after inline code.
std::optional<int> lineStartFor(const Styled& s, int a) {
  if (a < 0 || a > static_cast<int>(s.text.size())) return std::nullopt;
  const int p = lineAt(s.text, a).first;
  // The number of breaks before the line is its index in the list of fenced lines.
  const int index = static_cast<int>(std::count(s.text.begin(), s.text.begin() + p, u'\n'));
  const auto fenced = fencedLines(s.text);
  if (index < static_cast<int>(fenced.size()) && fenced[index]) return std::nullopt;
  // The start is exclusive and the end inclusive: with code from 3 to 7, carets 4 to 7 are refused
  // and caret 3 is not.
  for (const Mark& m : s.marks)
    if (m.kind == Kind::code && m.start < a && a <= m.end) return std::nullopt;
  return p;
}

StyleSet without(StyleSet set, Kind kind) {
  set.erase(std::remove_if(set.begin(), set.end(), [&](const StylePair& p) { return p.kind == kind; }), set.end());
  return set;
}

// Replaces the typed range by a single formula character; the mark covers exactly that one unit,
// whatever the length of the LaTeX.
Styled put(const Styled& s, int at, int a, const std::u16string& latex) {
  Styled out = replace(s, at, a, std::u16string(1, kFormulaChar));
  out.marks.push_back(Mark{Kind::formula, at, at + 1, latex});
  out.marks = normalize(out.text, out.marks);
  return out;
}

}  // namespace

std::u16string plainLatexFromTyped(std::u16string_view typed) { return trim(typed); }

// Typing rules run on every keystroke: a hostile long line must not stall typing.
constexpr int kTypingBudgetMs = 50;

std::optional<AutoformatResult> autoformat(const Styled& s, int a) {
  const detail::ScopedBudget budget(kTypingBudgetMs);
  const auto start = lineStartFor(s, a);
  if (!start) return std::nullopt;
  const int p = *start;
  const std::u16string_view t = std::u16string_view(s.text).substr(p, a - p);

  // Line style: one to three "#" or one ">", then the blank just typed.
  const size_t hashes = std::count(t.begin(), t.end(), u'#');
  // All but the last unit must be "#" and the last a blank: "## " has size 3 and two hashes, hence
  // level 2.
  const bool heading = t.size() >= 2 && t.size() <= 4 && hashes == t.size() - 1 && t.back() == u' ';
  const bool quote = t == u"> ";
  if (heading || quote) {
    const Kind kind = quote ? Kind::quote : Kind::heading;
    Value value;
    if (!quote) value.emplace<int>(static_cast<int>(hashes));
    Styled out = replace(s, p, a, u"");
    const int le = lineAt(out.text, p).second;
    // An empty line has nothing to mark; there the style lives only in the pending set below,
    // which applies to what is typed next.
    if (le > p) {
      out.marks.push_back(Mark{kind, p, le, value});
      out.marks = normalize(out.text, out.marks);
    }
    StyleSet pending = stylesAt(out, p, p);
    addStyle(pending, StylePair{kind, value});
    return AutoformatResult{p, std::move(pending), std::move(out)};
  }

  {
    detail::Matcher m = autoLink().matcher(t);
    if (m.find()) {
      const int ms = p + m.start();
      const std::u16string text(t.substr(m.start(1), m.end(1) - m.start(1)));
      const std::u16string target(t.substr(m.start(2), m.end(2) - m.start(2)));
      // For "see [a](b)" the match starts at 4 and the caret is at 10; the result is "see a" with
      // the link on 4 to 5 and the caret at 5.
      Styled out = replace(s, ms, a, text);
      const int end = ms + static_cast<int>(text.size());
      out = setStyle(out, Kind::link, ms, end, Value(target));
      // The style just set is taken out of the pending set, so typing goes on outside the link.
      // The inline rules below do the same.
      return AutoformatResult{end, without(stylesAt(out, end, end), Kind::link), std::move(out)};
    }
  }

  for (const InlineRule& rule : autoInline()) {
    detail::Matcher m = rule.re.matcher(t);
    if (!m.find()) continue;
    const int ms = p + m.start(), n = rule.delim;
    // The closing marker goes first so that ms still holds for the opening one. In "x **ab**" ms
    // is 2 and the caret 8: units 6 to 8 go, then 2 to 4, and bold covers 2 to 4 of "x ab".
    Styled out = replace(s, a - n, a, u"");
    out = replace(out, ms, ms + n, u"");
    Value value;
    if (rule.kind == Kind::highlight) value.emplace<Color>(kDefaultHighlight);
    out = setStyle(out, rule.kind, ms, a - 2 * n, value);
    const int caret = a - 2 * n;
    return AutoformatResult{caret, without(stylesAt(out, caret, caret), rule.kind), std::move(out)};
  }
  return std::nullopt;
}

std::optional<TypedFormulaResult> typedFormula(const Styled& s, int a, const LatexFromTyped& latexFromTyped) {
  const detail::ScopedBudget budget(kTypingBudgetMs);
  const auto start = lineStartFor(s, a);
  if (!start) return std::nullopt;
  const int p = *start;
  const std::u16string_view t = std::u16string_view(s.text).substr(p, a - p);
  // Must come before the test for one dollar, which this text would pass too. It puts an empty
  // formula in place of both dollars.
  if (t.ends_with(u"$$")) return TypedFormulaResult{a - 2, u"", true, put(s, a - 2, a, u"")};
  if (t.ends_with(u"$")) {
    detail::Matcher m = closedFormula().matcher(t);
    if (!m.find()) return std::nullopt;
    const std::u16string latex = latexFromTyped ? latexFromTyped(t.substr(m.start(1), m.end(1) - m.start(1)))
                                                : plainLatexFromTyped(t.substr(m.start(1), m.end(1) - m.start(1)));
    // Nothing usable came out of the conversion, so the dollars stay as plain text.
    if (latex.empty()) return std::nullopt;
    const int at = p + m.start();
    return TypedFormulaResult{at, u"", false, put(s, at, a, latex)};
  }
  detail::Matcher m = startedFormula().matcher(t);
  if (!m.find()) return std::nullopt;
  const std::u16string_view run = t.substr(m.start(1), m.end(1) - m.start(1));
  if (money().matches(run)) return std::nullopt;
  const int at = p + m.start();
  // The formula itself starts empty and the typed run is returned beside it: "$x" gives an empty
  // formula and the run "x".
  return TypedFormulaResult{at, std::u16string(run), true, put(s, at, a, u"")};
}

}  // namespace vellumor::rich
