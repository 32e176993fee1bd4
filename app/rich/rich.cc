/*
 * Supplies the ground rules the rest of the rich text code shares: names and debug strings, white
 * space, lines, fences, list prefixes and the one canonical form of a mark list. Ranges are
 * half-open and count UTF-16 units. fencedLines and normalize both build on linesOf, and normalize
 * also relies on the order given by markLess. Code that compares or stores marks passes them
 * through normalize first, so that the same styling gives the same list.
 */
#include "rich.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <cstdio>
#include <memory>
#include <unordered_map>

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

namespace vellumor::rich {

namespace {

// Indexed by the value of Kind, so the names must stay in the order of the enum.
constexpr std::string_view kKindNames[kKindCount] = {"bold",      "italic", "strike", "code",  "highlight",
                                                     "color",     "link",   "heading", "quote", "formula"};

std::string valueString(const Value& v) {
  if (const auto* s = std::get_if<std::u16string>(&v)) return toUtf8(*s);
  if (const auto* c = std::get_if<Color>(&v)) {
    // The longest output is 17 characters and a terminator, which fits in 24.
    char buf[24];
    std::snprintf(buf, sizeof buf, "Color(0x%08x)", static_cast<unsigned>(c->argb));
    return buf;
  }
  if (const auto* i = std::get_if<int>(&v)) return std::to_string(*i);
  return {};
}

bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool isAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool isRomanLetter(char16_t c) {
  return c == u'i' || c == u'v' || c == u'x' || c == u'I' || c == u'V' || c == u'X';
}

}  // namespace

std::string_view kindName(Kind kind) { return kKindNames[static_cast<int>(kind)]; }
std::string toString(Kind kind) {
  std::string out = "Kind.";
  out += kindName(kind);
  return out;
}
std::string toString(ListStyle style) {
  static constexpr std::string_view names[] = {"bullet", "number", "task"};
  std::string out = "ListStyle.";
  out += names[static_cast<int>(style)];
  return out;
}

std::string Mark::toString() const {
  std::string out(kindName(kind));
  out += '[';
  out += std::to_string(start);
  out += ',';
  out += std::to_string(end);
  if (!std::holds_alternative<std::monostate>(value)) {
    out += ' ';
    out += valueString(value);
  }
  out += ']';
  return out;
}

std::string Styled::toString() const {
  std::string out = "\"";
  out += toUtf8(text);
  out += "\" [";
  for (size_t i = 0; i < marks.size(); ++i) {
    if (i) out += ", ";
    out += marks[i].toString();
  }
  return out + "]";
}

// Start comes first because normalize merges in one pass from left to right. Comparing all the
// fields puts equal marks side by side, which std::unique needs to drop duplicates.
bool markLess(const Mark& a, const Mark& b) {
  if (a.start != b.start) return a.start < b.start;
  if (a.kind != b.kind) return a.kind < b.kind;
  if (a.end != b.end) return a.end < b.end;
  return a.value < b.value;
}

bool isPatternSpace(char16_t c) {
  switch (c) {
    case u'\t': case u'\n': case u'\v': case u'\f': case u'\r': case u' ': case u'\u00A0':
    case u'\u1680': case u'\u2028': case u'\u2029': case u'\u202F': case u'\u205F':
    case u'\u3000': case u'\uFEFF':
      return true;
    default:
      return c >= u'\u2000' && c <= u'\u200A';
  }
}

bool isWhiteSpace(char16_t c) { return c == u'\u0085' || isPatternSpace(c); }

std::u16string_view trimView(std::u16string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && isWhiteSpace(s[a])) ++a;
  while (b > a && isWhiteSpace(s[b - 1])) --b;
  return s.substr(a, b - a);
}

std::vector<LineRange> linesOf(std::u16string_view text) {
  std::vector<LineRange> lines;
  int start = 0;
  const int n = static_cast<int>(text.size());
  for (int i = 0; i < n; ++i) {
    if (text[i] == u'\n') {
      lines.push_back({start, i});
      start = i + 1;
    }
  }
  lines.push_back({start, n});
  return lines;
}

bool isFenceLine(std::u16string_view line) {
  size_t i = 0;
  while (i < line.size() && isWhiteSpace(line[i])) ++i;
  return line.substr(i).starts_with(u"```");
}

std::vector<bool> fencedLines(std::u16string_view text) {
  const auto lines = linesOf(text);
  std::vector<bool> fenced(lines.size(), false);
  bool in = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    const bool fence = isFenceLine(text.substr(lines[i].start, lines[i].end - lines[i].start));
    // The fence lines themselves count as fenced, and a fence that is never closed runs to the end
    // of the text.
    fenced[i] = fence || in;
    if (fence) in = !in;
  }
  return fenced;
}

// Length of the indent, the marker and the one space after it, or -1 if the line is no list item.
// In "  12) x" the digits end at 4, the space is at 5 and the result is 6.
int listPrefixLength(std::u16string_view line) {
  size_t i = 0;
  const size_t n = line.size();
  while (i < n && (line[i] == u' ' || line[i] == u'\t')) ++i;
  if (i >= n) return -1;
  const char16_t c = line[i];
  if (c == kBulletChar || c == kTaskOpen || c == kTaskDone) {
    ++i;
  } else {
    // The opening bracket is optional, so "1) " and "(1) " both pass.
    if (line[i] == u'(') ++i;
    if (i >= n) return -1;
    size_t j = i;
    if (isDigit(line[j])) {
      while (j < n && isDigit(line[j])) ++j;
    } else if (isAsciiLetter(line[j]) && j + 1 < n && (line[j + 1] == u'.' || line[j + 1] == u')')) {
      ++j;
    } else {
      while (j < n && isRomanLetter(line[j])) ++j;
      // One to four letters out of i, v and x: "viii." passes, "mix." does not. Their order is not
      // checked.
      if (j == i || j - i > 4) return -1;
    }
    if (j >= n || (line[j] != u'.' && line[j] != u')')) return -1;
    i = j + 1;
  }
  if (i >= n || line[i] != u' ') return -1;
  return static_cast<int>(i + 1);
}

int contentStart(std::u16string_view text, int lineStart, int lineEnd) {
  const int len = listPrefixLength(text.substr(lineStart, lineEnd - lineStart));
  return len < 0 ? lineStart : lineStart + len;
}

namespace {

// Points at the value instead of copying it, so the mark it came from must stay in place while the
// key is in use.
struct StyleKey {
  Kind kind;
  const Value* value;
  bool operator==(const StyleKey& o) const { return kind == o.kind && *value == *o.value; }
};
struct StyleKeyHash {
  size_t operator()(const StyleKey& k) const {
    // The factor leaves the low four bits free for the kind.
    return std::hash<Value>()(*k.value) * 16 + static_cast<size_t>(k.kind);
  }
};

// Edits keep marks nearly sorted (a sorted run plus a few appended): sort only the tail and merge.
void sortMarks(std::vector<Mark>& v) {
  auto mid = std::is_sorted_until(v.begin(), v.end(), markLess);
  if (mid == v.end()) return;
  std::sort(mid, v.end(), markLess);
  std::inplace_merge(v.begin(), mid, v.end(), markLess);
}

}  // namespace

// Clamps marks to the text and drops empty ones, then treats three groups apart: formulas must sit
// on exactly one formula character, line kinds widen to whole lines, and the rest are cut at line
// breaks and merged. Bold over 0 to 5 of "ab\ncd" becomes 0 to 2 and 3 to 5.
std::vector<Mark> normalize(std::u16string_view text, const std::vector<Mark>& marks) {
  const int n = static_cast<int>(text.size());
  std::vector<Mark> inl, formulas;
  std::vector<LineRange> lines;
  std::vector<int> lineMark;  // per line: index into lineMarks + 1, or 0
  std::vector<Mark> lineMarks;
  for (const Mark& m : marks) {
    const int s = std::clamp(m.start, 0, n);
    const int e = std::clamp(m.end, 0, n);
    if (s >= e) continue;
    if (m.kind == Kind::formula) {
      if (e - s == 1 && text[s] == kFormulaChar) formulas.push_back(m.at(s, e));
    } else if (isLineKind(m.kind)) {
      if (lines.empty()) {
        lines = linesOf(text);
        lineMark.assign(lines.size(), 0);
      }
      // First line whose end reaches past s.
      auto it = std::lower_bound(lines.begin(), lines.end(), s,
                                 [](const LineRange& l, int v) { return l.end <= v; });
      for (; it != lines.end() && it->start < e; ++it) {
        // Each line touched gets the mark over its full width, but an empty line has nothing to
        // carry it.
        if (it->end <= it->start || !(s < it->end && e > it->start)) continue;
        const size_t idx = static_cast<size_t>(it - lines.begin());
        Mark lm = m.at(it->start, it->end);
        // A line holds one line mark: the later one in the list replaces the earlier, whatever its
        // kind.
        if (lineMark[idx]) {
          lineMarks[lineMark[idx] - 1] = std::move(lm);
        } else {
          lineMarks.push_back(std::move(lm));
          lineMark[idx] = static_cast<int>(lineMarks.size());
        }
      }
    } else {
      int cur = s;
      for (int d = s; d < e; ++d) {
        if (text[d] != u'\n') continue;
        if (cur < d) inl.push_back(m.at(cur, d));
        cur = d + 1;
      }
      if (cur < e) inl.push_back(m.at(cur, e));
    }
  }
  sortMarks(inl);
  // Same-style marks in the result stay disjoint and ordered, so the last one of a style is the
  // only one a later mark can touch.
  std::vector<Mark> out;
  out.reserve(inl.size() + formulas.size() + lineMarks.size());
  std::unordered_map<StyleKey, size_t, StyleKeyHash> last;  // marks with a value
  size_t lastPlain[kKindCount];                              // marks without one, by kind
  std::fill(std::begin(lastPlain), std::end(lastPlain), SIZE_MAX);
  for (Mark& m : inl) {
    const bool plain = std::holds_alternative<std::monostate>(m.value);
    size_t* slot = nullptr;
    if (plain) {
      slot = &lastPlain[static_cast<int>(m.kind)];
    } else if (auto it = last.find(StyleKey{m.kind, &m.value}); it != last.end()) {
      slot = &it->second;
    }
    // Marks that merely touch are joined as well: 0 to 3 and 3 to 5 become 0 to 5. The maximum
    // matters when the later mark ends inside the earlier one. Marks of one kind with different
    // values have separate slots and may overlap.
    if (slot && *slot != SIZE_MAX && out[*slot].end >= m.start) {
      out[*slot].end = std::max(out[*slot].end, m.end);
      continue;
    }
    out.push_back(std::move(m));
    const size_t idx = out.size() - 1;
    if (plain) {
      *slot = idx;
    } else {
      // The key points into `out`; reserve above keeps it stable.
      last.insert_or_assign(StyleKey{out[idx].kind, &out[idx].value}, idx);
    }
  }
  for (Mark& m : formulas) out.push_back(std::move(m));
  for (Mark& m : lineMarks) out.push_back(std::move(m));
  // Formulas and line marks were appended behind the inline ones, so the order has to be restored.
  sortMarks(out);
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// The result starts with 0 and ends with the text's length, so neighbouring entries enclose one
// grapheme; an empty text gives just 0.
std::vector<int> graphemeBoundaries(std::u16string_view text) {
  std::vector<int> out{0};
  if (text.empty()) return out;
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status) || !it) {
    // Without a break iterator each UTF-16 unit counts as a grapheme.
    for (int i = 1; i <= static_cast<int>(text.size()); ++i) out.push_back(i);
    return out;
  }
  // This constructor refers to the caller's buffer without copying it, and false says the buffer
  // need not end in a null. Both the string and the text must outlive the loop below.
  const icu::UnicodeString u(false, text.data(), static_cast<int32_t>(text.size()));
  it->setText(u);
  for (int32_t b = it->next(); b != icu::BreakIterator::DONE; b = it->next()) out.push_back(b);
  return out;
}

}  // namespace vellumor::rich
