/*
 * Answers questions about styled text and builds changed copies of it, leaving the input as it
 * was. Offsets count UTF-16 units and ranges are half-open. Styling a range goes through cut,
 * which takes a kind out of the range, and setStyle, which adds the new mark and normalizes.
 * Styles for text not yet typed travel apart as a pending set: toggleStyle hands one out, and
 * replace turns one into marks over the inserted text.
 */
#include "edit.h"

#include <algorithm>
#include <cmath>

#include <unicode/uchar.h>

#include "spans.h"

namespace vellumor::rich {

namespace {

bool valueMatches(const Mark& m, const std::optional<Value>& value) { return !value || m.value == *value; }


}  // namespace

bool isWordChar(char16_t c) {
  if (c == u'_') return true;
  const int8_t t = u_charType(c);
  return (t >= U_UPPERCASE_LETTER && t <= U_OTHER_LETTER) || (t >= U_DECIMAL_DIGIT_NUMBER && t <= U_OTHER_NUMBER);
}

void addStyle(StyleSet& set, StylePair pair) {
  if (std::find(set.begin(), set.end(), pair) == set.end()) set.push_back(std::move(pair));
}

Styled replace(const Styled& s, int a, int b, std::u16string_view t, const StyleSet& pending) {
  const int n = static_cast<int>(t.size());
  const int c = a + n, d = n - (b - a);
  std::vector<Mark> marks;
  marks.reserve(s.marks.size() + pending.size());
  for (const Mark& m : s.marks) {
    // A start inside the replaced range moves to the end of the new text, and an end inside it
    // moves back to a. Replacing [2,5) with one character gives c = 3 and d = -2: [4,8) becomes
    // [3,6), [0,4) becomes [0,2), and [2,5) collapses and is dropped. At a plain insertion a mark
    // ending at a does not grow, so pending has to style the new text.
    const int ns = m.start < a ? m.start : (m.start < b ? c : m.start + d);
    const int ne = m.end <= a ? m.end : (m.end < b ? a : m.end + d);
    if (ns < ne) marks.push_back(m.at(ns, ne));
  }
  if (n > 0) {
    const size_t nl = t.find(u'\n');
    for (const StylePair& p : pending) {
      int e = c;
      // A line kind stops at the first inserted newline, so later inserted lines do not take it.
      if (isLineKind(p.kind) && nl != std::u16string_view::npos) e = a + static_cast<int>(nl);
      marks.push_back(Mark{p.kind, a, e, p.value});
    }
  }
  const int len = static_cast<int>(s.text.size());
  a = std::clamp(a, 0, len);
  b = std::clamp(b, a, len);
  std::u16string text;
  text.reserve(s.text.size() + t.size());
  text.append(s.text, 0, static_cast<size_t>(a));
  text += t;
  text.append(s.text, static_cast<size_t>(b));
  // This has to come before text is moved into the result, since normalize reads it.
  std::vector<Mark> norm = normalize(text, marks);
  return Styled{std::move(text), std::move(norm)};
}

std::vector<Mark> cut(const std::vector<Mark>& marks, KindSet kinds, int a, int b) {
  std::vector<Mark> out;
  out.reserve(marks.size() + 1);
  for (const Mark& m : marks) {
    // An overlapping mark keeps what sticks out on either side: cutting [2,4) from [0,6) leaves
    // [0,2) and [4,6), and a mark wholly inside vanishes.
    if (kinds.has(m.kind) && m.start < b && a < m.end) {
      if (m.start < a) out.push_back(m.at(m.start, a));
      if (b < m.end) out.push_back(m.at(b, m.end));
    } else {
      out.push_back(m);
    }
  }
  return out;
}

Styled setStyle(const Styled& s, Kind kind, int a, int b, const Value& value, bool on) {
  // Cutting comes first for on and off alike, so a new value replaces the old one instead of
  // overlapping it.
  std::vector<Mark> marks = cut(s.marks, {kind}, a, b);
  if (on && a < b) marks.push_back(Mark{kind, a, b, value});
  return Styled{s.text, normalize(s.text, marks)};
}

// A caret grows to the word around it. With no word character on either side the range stays
// empty, and toggleStyle then changes the pending styles instead of the text.
std::pair<int, int> wordOr(std::u16string_view text, TextSelection sel) {
  if (!sel.isCollapsed()) return {sel.start(), sel.end()};
  const int n = static_cast<int>(text.size());
  int p = std::clamp(sel.base, 0, n);
  int a = p, b = p;
  while (a > 0 && isWordChar(text[a - 1])) --a;
  while (b < n && isWordChar(text[b])) ++b;
  return {a, b};
}

ToggleResult toggleStyle(const Styled& s, TextSelection sel, Kind kind, const std::optional<StyleSet>& pending,
                         const Value& value) {
  const auto range = wordOr(s.text, sel);
  const int a = range.first, b = range.second;
  // A caret with a typing style pending (one being typed with): the toggle changes what is
  // typed next and leaves the word just typed as it is.
  if (a == b || (sel.isCollapsed() && pending)) {
    const StyleSet P = pending ? *pending : stylesAt(s, a, a);
    // Kinds without a value, and highlight, switch off whatever value they hold. Others switch off
    // only on an equal value; a different one is dropped below and the new one takes its place.
    const bool anyValue = std::holds_alternative<std::monostate>(value) || kind == Kind::highlight;
    bool on = false;
    StyleSet next;
    for (const StylePair& p : P) {
      if (p.kind == kind) {
        if (anyValue || p.value == value) on = true;
        continue;
      }
      addStyle(next, p);
    }
    if (!on) addStyle(next, StylePair{kind, value});
    return {std::move(next), sel, s};
  }
  bool off;
  // Highlight goes off if it touches the range at all, color only if the whole range already has
  // this value, and other kinds if the whole range is covered, whatever the value.
  if (kind == Kind::highlight) {
    off = std::any_of(s.marks.begin(), s.marks.end(),
                      [&](const Mark& m) { return m.kind == Kind::highlight && m.start < b && a < m.end; });
  } else if (kind == Kind::color) {
    off = hasStyle(s, Kind::color, a, b, value);
  } else {
    off = hasStyle(s, kind, a, b);
  }
  return {std::nullopt, sel, setStyle(s, kind, a, b, value, !off)};
}

bool hasStyle(const Styled& s, Kind kind, int a, int b, const std::optional<Value>& value) {
  if (a >= b) return false;
  const int n = static_cast<int>(s.text.size());
  // Walk the marks of this kind in start order and check coverage of non-blank characters.
  std::vector<std::pair<int, int>> ranges;
  for (const Mark& m : s.marks)
    if (m.kind == kind && valueMatches(m, value) && m.start < b && a < m.end) ranges.emplace_back(m.start, m.end);
  std::sort(ranges.begin(), ranges.end());
  size_t r = 0;
  int covered = a;  // every offset below `covered` (from a) is covered or blank
  for (int i = a; i < b; ++i) {
    if (i >= n) return false;
    // Blanks need no cover, so "ab cd" with marks on [0,2) and [3,5) counts as fully styled, as
    // does a range of blanks alone.
    if (isWhiteSpace(s.text[i])) continue;
    while (r < ranges.size() && ranges[r].first <= i) covered = std::max(covered, ranges[r++].second);
    if (i >= covered) return false;
  }
  return true;
}

StyleSet stylesAt(const Styled& s, int a, int b) {
  const bool caret = a >= b;
  // A caret takes its styles from the character before it, a range from its first character.
  const int r = caret ? a - 1 : a;
  StyleSet out;
  if (r < 0) return out;
  for (const Mark& m : s.marks) {
    if (!(m.start <= r && r < m.end)) continue;
    if (isLineKind(m.kind) || m.kind == Kind::formula) continue;
    // A caret right after a link does not continue it: with a link on [0,4), offset 4 reports none
    // while offset 3 does.
    if (caret && m.kind == Kind::link && m.end - 1 == r) continue;
    addStyle(out, StylePair{m.kind, m.value});
  }
  return out;
}

std::vector<std::string> activeStyles(const Styled& s, TextSelection sel, const std::optional<StyleSet>& pending) {
  std::vector<std::string> out;
  auto add = [&](std::string_view name) {
    if (std::find(out.begin(), out.end(), name) == out.end()) out.emplace_back(name);
  };
  const int n = static_cast<int>(s.text.size());
  if (sel.start() < 0 || sel.end() < 0 || sel.end() > n) return out;
  const int a = sel.start(), b = sel.end();
  if (a == b) {
    const StyleSet P = pending ? *pending : stylesAt(s, a, a);
    for (const StylePair& p : P) add(kindName(p.kind));
  } else {
    for (int k = 0; k < kKindCount; ++k) {
      const Kind kind = static_cast<Kind>(k);
      if (!isLineKind(kind) && hasStyle(s, kind, a, b)) add(kindName(kind));
    }
  }
  // When a selection spans several lines, the line holding its start alone decides the line kinds
  // and list name.
  const auto [ls, le] = lineAt(s.text, a);
  if (ls < le) {
    for (const Mark& m : s.marks)
      if (isLineKind(m.kind) && m.start <= ls && m.end >= le) add(kindName(m.kind));
  }
  const std::u16string_view line = std::u16string_view(s.text).substr(ls, le - ls);
  const int len = listPrefixLength(line);
  if (len > 0) {
    const std::u16string_view prefix = trimView(line.substr(0, len));
    if (prefix == u"\u2022") add("bullet");
    else if (prefix.size() == 1 && (prefix[0] == kTaskOpen || prefix[0] == kTaskDone)) add("task");
    else add("number");
  }
  return out;
}

Styled setLink(const Styled& s, int a, int b, std::u16string_view target) {
  const std::u16string t = trim(target);
  return setStyle(s, Kind::link, a, b, Value(t), !t.empty());
}

std::optional<std::u16string> clean(std::u16string_view target) {
  const std::u16string t = trim(target);
  if (t.empty() || t == u"url") return std::nullopt;
  size_t i = 0;
  auto alpha = [](char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
  if (alpha(t[0])) {
    i = 1;
    while (i < t.size() && (alpha(t[i]) || (t[i] >= u'0' && t[i] <= u'9') || t[i] == u'+' || t[i] == u'.' || t[i] == u'-'))
      ++i;
    if (i < t.size() && t[i] == u':') return t;
  }
  return u"https://" + t;
}

std::optional<std::u16string> linkAt(const Styled& s, int c) {
  const int n = static_cast<int>(s.text.size());
  if (c < 0 || c > n) return std::nullopt;
  for (const Mark& m : s.marks) {
    if (m.kind != Kind::link) continue;
    if (!(m.start <= c && c <= m.end) || !(c < m.end || m.start < c)) continue;
    // Both ends of a link count as part of it, but where two meet the second wins: with [0,3) and
    // [3,6), offset 3 picks the later one.
    if (c == m.end && c != n &&
        std::any_of(s.marks.begin(), s.marks.end(), [&](const Mark& o) { return o.kind == Kind::link && o.start == c; }))
      continue;
    const auto* v = std::get_if<std::u16string>(&m.value);
    return clean(v ? *v : std::u16string());
  }
  const auto [ls, le] = lineAt(s.text, c);
  const std::u16string_view line = std::u16string_view(s.text).substr(ls, le - ls);
  // With no link mark at c, an address written out in the line counts. Its offsets are relative to
  // the line, hence c - ls.
  for (const auto& [as, ae] : webAddresses(line))
    if (as <= c - ls && c - ls <= ae) return clean(line.substr(as, ae - as));
  return std::nullopt;
}

std::pair<int, int> lineAt(std::u16string_view text, int p) {
  const int n = static_cast<int>(text.size());
  int start = 0;
  if (p > 0) {
    // Starting at p - 1 keeps a newline at p with the line it ends: in "ab\ncd", 2 gives {0,2} and
    // 3 gives {3,5}.
    const int from = std::min(p - 1, n - 1);
    for (int i = from; i >= 0; --i)
      if (text[i] == u'\n') {
        start = i + 1;
        break;
      }
  }
  const size_t nl = text.find(u'\n', static_cast<size_t>(std::min(start, n)));
  const int end = nl == std::u16string_view::npos ? n : static_cast<int>(nl);
  return {start, end};
}

CopiedPart copyPart(const Styled& s, int a, int b) {
  const int n = static_cast<int>(s.text.size());
  a = std::clamp(a, 0, n);
  b = std::clamp(b, a, n);
  CopiedPart out;
  out.part.text = s.text.substr(a, b - a);
  for (const Mark& m : s.marks)
    if (m.kind == Kind::formula && m.start >= a && m.end <= b) out.part.marks.push_back(m.at(m.start - a, m.end - a));
  // The loop below only moves k forward, so it needs the marks in start order.
  std::stable_sort(out.part.marks.begin(), out.part.marks.end(),
                   [](const Mark& x, const Mark& y) { return x.start < y.start; });
  size_t k = 0;
  for (int i = 0; i < static_cast<int>(out.part.text.size()); ++i) {
    while (k < out.part.marks.size() && out.part.marks[k].start < i) ++k;
    if (k < out.part.marks.size() && out.part.marks[k].start == i) {
      const auto* v = std::get_if<std::u16string>(&out.part.marks[k].value);
      out.plain += u'$';
      if (v) out.plain += *v;
      out.plain += u'$';
    } else {
      out.plain += out.part.text[i];
    }
  }
  return out;
}

CopiedPart copyStyledPart(const Styled& s, int a, int b) {
  CopiedPart out = copyPart(s, a, b);
  const int n = static_cast<int>(s.text.size());
  // copyPart clamped its own copies of a and b, so the clipping below needs them clamped again.
  a = std::clamp(a, 0, n);
  b = std::clamp(b, a, n);
  for (const Mark& m : s.marks) {
    if (m.kind == Kind::formula || isLineKind(m.kind)) continue;
    const int ms = std::max(m.start, a), me = std::min(m.end, b);
    if (ms < me) out.part.marks.push_back(m.at(ms - a, me - a));
  }
  std::stable_sort(out.part.marks.begin(), out.part.marks.end(),
                   [](const Mark& x, const Mark& y) { return x.start < y.start; });
  return out;
}

std::u16string plainText(const Styled& s) {
  if (s.text.find(kFormulaChar) == std::u16string::npos) return s.text;
  std::u16string out;
  for (int i = 0; i < static_cast<int>(s.text.size()); ++i) {
    if (s.text[i] != kFormulaChar) {
      out += s.text[i];
      continue;
    }
    // The formula's source goes in without the dollar signs copyPart adds; a formula character
    // with no mark adds nothing.
    for (const Mark& m : s.marks)
      if (m.kind == Kind::formula && m.start == i) {
        if (const auto* v = std::get_if<std::u16string>(&m.value)) out += *v;
        break;
      }
  }
  return out;
}

Color pastelOf(Color c) {
  auto lerp = [](uint32_t from, uint32_t to) {
    // Each channel, alpha included, keeps about a third of its distance from 0xFF: 0 gives 255 -
    // 84.15, cut to 170. Working in double keeps the negative difference from wrapping.
    return static_cast<uint32_t>(from + (static_cast<double>(to) - from) * 0.33) & 0xFF;
  };
  uint32_t out = 0;
  for (int shift = 24; shift >= 0; shift -= 8) out |= lerp(0xFF, (c.argb >> shift) & 0xFF) << shift;
  return Color{out};
}

}  // namespace vellumor::rich
