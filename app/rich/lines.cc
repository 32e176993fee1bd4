/*
 * Works out line styles and list markers for whole lines, leaving its inputs unchanged. selLines
 * first widens a selection to full lines. Headings and quotes live in the marks, so setting or
 * toggling them ends in applyLineStyle, while lists are characters of the text, so toggleList
 * rewrites each line's prefix. The caller gets back the new value, the selection and any pending
 * styles.
 */
#include "lines.h"

#include <algorithm>

#include "markdown.h"

namespace vellumor::rich {

namespace {

std::vector<const Mark*> lineMarksOver(const Styled& s, int a, int b) {
  // With a == b (an empty line) a mark starting at a would be missed, so the range covers at least
  // one unit. The returned pointers go into s.marks, so s must outlive them.
  const int e = std::max(b, a + 1);
  std::vector<const Mark*> out;
  for (const Mark& m : s.marks)
    if (isLineKind(m.kind) && m.start < e && a < m.end) out.push_back(&m);
  return out;
}

ToggleResult applyLineStyle(const Styled& s, TextSelection sel, std::optional<Kind> kind, const Value& value,
                            const std::optional<StyleSet>& pending) {
  const auto [a, b] = selLines(s.text, sel);
  // An empty line has no characters to mark, so the style waits in the pending set, where it
  // replaces any earlier heading or quote.
  if (a == b) {
    StyleSet next;
    if (pending)
      for (const StylePair& p : *pending)
        if (!isLineKind(p.kind)) addStyle(next, p);
    if (kind) addStyle(next, StylePair{*kind, value});
    return {std::move(next), sel, s};
  }
  // Cutting both kinds first keeps heading and quote exclusive; without a kind, the cut alone
  // clears the lines.
  std::vector<Mark> marks = cut(s.marks, {Kind::heading, Kind::quote}, a, b);
  if (kind) marks.push_back(Mark{*kind, a, b, value});
  return {std::nullopt, sel, Styled{s.text, normalize(s.text, marks)}};
}

}  // namespace

std::pair<int, int> selLines(std::u16string_view text, TextSelection sel) {
  const int s = sel.start();
  int e = sel.end();
  // In "ab\ncd" a selection from 0 to 3 gives e = 2, so only the first line counts; a caret at 3
  // stays on the second.
  if (!sel.isCollapsed() && e > 0 && e <= static_cast<int>(text.size()) && text[e - 1] == u'\n') --e;
  return {lineAt(text, s).first, lineAt(text, e).second};
}

std::string lineStyleName(const Styled& s, TextSelection sel, const std::optional<StyleSet>& pending) {
  std::optional<StylePair> style;
  if (pending)
    for (const StylePair& p : *pending)
      if (isLineKind(p.kind)) {
        style = p;
        break;
      }
  if (!style) {
    const auto [a, b] = selLines(s.text, sel);
    const auto marks = lineMarksOver(s, a, b);
    if (!marks.empty()) style = StylePair{marks.front()->kind, marks.front()->value};
  }
  if (!style) return "Normal text";
  if (style->kind == Kind::quote) return "Quote";
  const int* level = std::get_if<int>(&style->value);
  if (level && *level == 1) return "Title";
  if (level && *level == 2) return "Heading";
  return "Subheading";
}

ToggleResult toggleLineStyle(const Styled& s, TextSelection sel, Kind kind, const std::optional<StyleSet>& pending) {
  const auto [a, b] = selLines(s.text, sel);
  const auto L = lineMarksOver(s, a, b);
  if (kind == Kind::heading) {
    // The highest level found drives the step: levels 1 and 2 together all become 3, and a 3
    // anywhere clears every line.
    int m = 0;
    for (const Mark* x : L)
      if (x->kind == Kind::heading)
        if (const int* lv = std::get_if<int>(&x->value)) m = std::max(m, *lv);
    if (m < 3) return applyLineStyle(s, sel, Kind::heading, Value(m + 1), pending);
    return applyLineStyle(s, sel, std::nullopt, {}, pending);
  }
  // Off only when every non-empty selected line is quoted already: a mixed selection becomes
  // all quotes first.
  bool off = !L.empty() && std::all_of(L.begin(), L.end(), [](const Mark* x) { return x->kind == Kind::quote; });
  if (off) {
    for (const LineRange& l : linesOf(s.text)) {
      if (l.end < a || l.start > b || l.start == l.end) continue;
      // Only a mark starting exactly at the line's start counts, so this relies on marks being
      // kept per line.
      if (std::none_of(L.begin(), L.end(), [&](const Mark* x) { return x->start == l.start; })) off = false;
    }
  }
  if (off) return applyLineStyle(s, sel, std::nullopt, {}, pending);
  return applyLineStyle(s, sel, Kind::quote, {}, pending);
}

ToggleResult setLineStyle(const Styled& s, TextSelection sel, std::optional<Kind> kind, const Value& value,
                          const std::optional<StyleSet>& pending) {
  return applyLineStyle(s, sel, kind, value, pending);
}

std::optional<ListStyle> kindOf(std::u16string_view line) {
  const int len = listPrefixLength(line);
  if (len < 0) return std::nullopt;
  const std::u16string_view p = trimView(line.substr(0, len));
  if (p.size() == 1 && (p[0] == kTaskOpen || p[0] == kTaskDone)) return ListStyle::task;
  if (p == u"\u2022") return ListStyle::bullet;
  return ListStyle::number;
}

ToggleResult toggleList(const Styled& s, TextSelection sel, ListStyle style) {
  const auto [a, b] = selLines(s.text, sel);
  std::vector<LineRange> taken;
  for (const LineRange& l : linesOf(s.text))
    if (l.end >= a && l.start <= b) taken.push_back(l);
  const std::u16string_view text = s.text;
  // A line without a marker has no kind and never equals the style, so a mixed selection is
  // converted, not cleared.
  const bool remove = std::all_of(taken.begin(), taken.end(), [&](const LineRange& l) {
    return kindOf(text.substr(l.start, l.end - l.start)) == style;
  });
  Styled out = s;
  TextSelection moved = sel;
  // Going bottom to top keeps the offsets in taken valid, since each replacement shifts only the
  // text after it.
  for (size_t k = taken.size(); k-- > 0;) {
    const LineRange& l = taken[k];
    std::u16string prefix;
    if (!remove) {
      if (style == ListStyle::bullet) prefix = std::u16string(kBullet);
      else if (style == ListStyle::number) prefix = fromUtf8(std::to_string(k + 1) + ". ");
      else prefix = std::u16string{kTaskOpen, u' '};
    }
    const std::u16string_view line = std::u16string_view(out.text).substr(l.start, l.end - l.start);
    int p0 = l.start;
    while (p0 < l.end && (out.text[p0] == u' ' || out.text[p0] == u'\t')) ++p0;
    const int len = listPrefixLength(line);
    const int p1 = len < 0 ? p0 : l.start + len;
    out = replace(out, p0, p1, prefix);
    const int np = static_cast<int>(prefix.size());
    // Turning "1. ab" into a bullet has p0 = 0, p1 = 3, np = 2: offset 4 moves to 3, offset 1
    // inside the old marker lands after the new one at 2, and 0 stays.
    auto move = [&](int o) {
      if (o >= p1) return o + (p0 + np) - p1;
      if (o > p0) return p0 + np;
      return o;
    };
    moved.base = move(moved.base);
    moved.extent = move(moved.extent);
  }
  return {std::nullopt, moved, std::move(out)};
}

std::optional<TextValue> toggleTaskAt(const TextValue& value, int offset) {
  const int n = static_cast<int>(value.text.size());
  if (offset < 0 || offset > n) return std::nullopt;
  const auto [ls, le] = lineAt(value.text, offset);
  const detail::TaskMatch t = detail::matchTaskBox(std::u16string_view(value.text).substr(ls, le - ls));
  if (t.indent < 0) return std::nullopt;
  const int k = ls + t.indent;
  // With the box at 12, only offsets 12 and 13 hit it.
  if (offset < k || offset > k + 1) return std::nullopt;
  TextValue out = value;
  // One unit replaces one unit, so the selection and composing range still fit.
  out.text[k] = t.box == kTaskDone ? kTaskOpen : kTaskDone;
  return out;
}

}  // namespace vellumor::rich
