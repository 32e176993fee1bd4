/*
 * Turns plain typing into list editing by comparing the text before and after an edit and
 * returning a corrected value. Growth of two or more code units goes through bulletsForEditor as a
 * whole. A single character typed at the caret is looked at on its own line: a space can complete
 * a bullet or a checkbox, and a line break continues the list or ends it. Numbered items get their
 * next marker from nextMarker, which leans on the Roman numeral conversions. Edits that fit none
 * of these come back unchanged.
 */
#include "list_input.h"

#include <algorithm>

#include "detail/regex.h"
#include "markdown.h"
#include "rich.h"

namespace vellumor::rich {

namespace {

using detail::Regex;

const Regex& itemRe() {
  // Groups 1 to 7 are read by number in matchItem, so a new group must not shift them. Bullet,
  // marker and box are alternatives: a match fills exactly one of them.
  static const Regex re(
      u"^([ \\t]*)(?:(\\u2022|[-*+])|(\\(?)(\\d+|[A-Za-z]|[ivxlcdm]+|[IVXLCDM]+)([.)])|([\\uE45E\\uE186])) (.*)$");
  return re;
}

struct Roman {
  std::u16string_view sym;
  int value;
};
// Falling order matters: toRoman takes values greedily, and fromRoman takes the first symbol that
// fits, so "cm" must stand before "c".
constexpr Roman kRoman[] = {{u"m", 1000}, {u"cm", 900}, {u"d", 500}, {u"cd", 400}, {u"c", 100},
                            {u"xc", 90},  {u"l", 50},   {u"xl", 40}, {u"x", 10},   {u"ix", 9},
                            {u"v", 5},    {u"iv", 4},   {u"i", 1}};

char16_t lower(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }
char16_t upper(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }
std::u16string lowered(std::u16string_view s) {
  std::u16string out(s);
  for (auto& c : out) c = lower(c);
  return out;
}
std::u16string uppered(std::u16string_view s) {
  std::u16string out(s);
  for (auto& c : out) c = upper(c);
  return out;
}
bool allDigits(std::u16string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

// Decimal text plus one, without leading zeros; works for any length.
std::u16string increment(std::u16string_view digits) {
  // Stops before the last digit, so "000" keeps one zero and gives "1"; "009" becomes "9", then
  // "0" with a carry, then "10".
  size_t i = 0;
  while (i + 1 < digits.size() && digits[i] == u'0') ++i;
  std::u16string s(digits.substr(i));
  for (size_t k = s.size(); k-- > 0;) {
    if (s[k] != u'9') {
      ++s[k];
      return s;
    }
    s[k] = u'0';
  }
  return u"1" + s;
}

// The fields are views into the matched line and live no longer than its text. A group that took
// no part is empty.
struct Item {
  std::u16string_view indent, bullet, open, marker, close, box, content;
};

std::optional<Item> matchItem(std::u16string_view line) {
  detail::Matcher m = itemRe().matcher(line);
  if (!m.matches()) return std::nullopt;
  auto g = [&](int i) { return m.matched(i) ? line.substr(m.start(i), m.end(i) - m.start(i)) : std::u16string_view(); };
  return Item{g(1), g(2), g(3), g(4), g(5), g(6), g(7)};
}

}  // namespace

// Gives lower case, and an empty string for zero or less. 1994 runs through m, cm, xc, iv to
// "mcmxciv".
std::u16string MarkdownInput::toRoman(int64_t n) {
  std::u16string out;
  for (const Roman& r : kRoman)
    while (n >= r.value) {
      out += r.sym;
      n -= r.value;
    }
  return out;
}

std::optional<int64_t> MarkdownInput::fromRoman(std::u16string_view text) {
  if (text.empty() || text.size() > 4000) return std::nullopt;
  const std::u16string t = lowered(text);
  int64_t sum = 0;
  size_t i = 0;
  while (i < t.size()) {
    const Roman* hit = nullptr;
    for (const Roman& r : kRoman)
      if (std::u16string_view(t).substr(i).starts_with(r.sym)) {
        hit = &r;
        break;
      }
    if (!hit) return std::nullopt;
    sum += hit->value;
    i += hit->sym.size();
  }
  // Converting back rejects irregular spellings: "iiii" sums to 4, but 4 is written "iv".
  if (toRoman(sum) != t) return std::nullopt;
  return sum;
}

std::u16string MarkdownInput::nextMarker(std::u16string_view m, std::optional<std::u16string_view> previous) {
  if (allDigits(m)) return increment(m);
  const bool up = uppered(m) == m;
  const auto r = fromRoman(m);
  auto roman = [&](int64_t v) { return up ? uppered(toRoman(v)) : toRoman(v); };
  // A lone letter such as "x" may be a letter or a numeral. It counts as a numeral after a longer
  // one, so "x" after "ix" gives "xi", while "c" after "b" goes on to "d".
  if (r && (m.size() > 1 || (previous && previous->size() >= 2 && fromRoman(*previous)))) return roman(*r + 1);
  const bool prevH = previous && previous->size() == 1 && lower((*previous)[0]) == u'h';
  // "i" starts a Roman list and gives "ii", unless the item before was "h", where it is the ninth
  // letter and gives "j".
  if (r && (m == u"i" || m == u"I") && !prevH) return roman(*r + 1);
  if (m.size() == 1) {
    if (m[0] == u'z') return u"aa";
    if (m[0] == u'Z') return u"AA";
    return std::u16string(1, static_cast<char16_t>(m[0] + 1));
  }
  return std::u16string(m);
}

// Counts the fence lines that start before offset; an odd count means one is still open. With a
// line start as offset, that line itself is not counted.
bool MarkdownInput::inFence(std::u16string_view text, int offset) {
  int count = 0;
  size_t c = 0;
  while (c < text.size() && static_cast<int>(c) < offset) {
    size_t i = c;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
    if (text.substr(i).starts_with(u"```")) ++count;
    const size_t nl = text.find(u'\n', c);
    if (nl == std::u16string_view::npos) break;
    c = nl + 1;
  }
  return count % 2 == 1;
}

TextValue MarkdownInput::formatEditUpdate(const TextValue& old, const TextValue& neu) {
  if (old.text == neu.text) return neu;
  const int64_t g = static_cast<int64_t>(neu.text.size()) - static_cast<int64_t>(old.text.size());
  const int n = static_cast<int>(neu.text.size());
  if (g >= 2) {
    std::u16string converted = bulletsForEditor(neu.text);
    if (converted == neu.text) return neu;
    // An offset moves to the converted length of the text before it; negative offsets pass through
    // as they are.
    auto map = [&](int o) {
      if (o < 0) return o;
      return static_cast<int>(bulletsForEditor(std::u16string_view(neu.text).substr(0, std::min(o, n))).size());
    };
    return TextValue{std::move(converted), {map(neu.selection.base), map(neu.selection.extent)}, {}};
  }
  const int c = neu.selection.base;
  if (g != 1 || !neu.selection.isCollapsed() || c < 1 || c > n) return neu;
  // Confirms that the edit is one character inserted just before the caret: old "ab", new "a\nb",
  // caret 2 leaves "a" and "b" equal on both sides. The checks above keep c - 1 within the old
  // text.
  if (neu.text.compare(0, c - 1, old.text, 0, c - 1) != 0 || neu.text.compare(c, std::u16string::npos, old.text, c - 1) != 0)
    return neu;
  const char16_t ch = neu.text[c - 1];
  int ls = 0;
  if (c > 1) {
    // Starts left of the typed character, so a line break just typed is not taken for the start of
    // its own line.
    for (int i = c - 2; i >= 0; --i)
      if (neu.text[i] == u'\n') {
        ls = i + 1;
        break;
      }
  }
  if (inFence(neu.text, ls)) return neu;
  const std::u16string_view text = neu.text;
  const std::u16string_view typedLine = text.substr(ls, c - ls);
  size_t ind = 0;
  while (ind < typedLine.size() && (typedLine[ind] == u' ' || typedLine[ind] == u'\t')) ++ind;
  const std::u16string_view rest = typedLine.substr(ind);

  // The bullet is expected here because the space typed after "-" has already turned it into one.
  if (ch == u' ' && rest.size() == 6 && rest[0] == kBulletChar && rest[1] == u' ' && rest[2] == u'[' &&
      (rest[3] == u' ' || rest[3] == u'x' || rest[3] == u'X') && rest[4] == u']' && rest[5] == u' ') {
    std::u16string out(text.substr(0, ls + ind));
    out += rest[3] == u' ' ? kTaskOpen : kTaskDone;
    out += u' ';
    out += text.substr(c);
    const int caret = ls + static_cast<int>(ind) + 2;
    return TextValue{std::move(out), TextSelection::collapsed(caret), {}};
  }
  if (ch == u' ' && rest.size() == 2 && (rest[0] == u'-' || rest[0] == u'*' || rest[0] == u'+')) {
    TextValue out = neu;
    // One code unit replaces another, so the selection in neu still fits.
    out.text[c - 2] = kBulletChar;
    return out;
  }
  if (ch != u'\n') return neu;

  // Ends at the caret, so pressing Enter mid-line judges only the part to its left.
  const std::u16string_view line = text.substr(ls, c - 1 - ls);
  const auto item = matchItem(line);
  if (!item || (item->open == u"(" && item->close != u")")) return neu;
  std::u16string prefix(item->indent);
  if (!item->box.empty()) {
    // The new task starts open even when the item above is done.
    prefix += kTaskOpen;
    prefix += u' ';
  } else if (!item->bullet.empty()) {
    prefix += kBullet;
  } else {
    std::optional<std::u16string> previous;
    // At ls == 1 the line above is empty and has no marker to offer.
    if (ls > 1) {
      int ps = 0;
      for (int i = ls - 2; i >= 0; --i)
        if (text[i] == u'\n') {
          ps = i + 1;
          break;
        }
      if (const auto prev = matchItem(text.substr(ps, ls - 1 - ps)); prev && !prev->marker.empty())
        previous = std::u16string(prev->marker);
    }
    prefix += item->open;
    prefix += nextMarker(item->marker, previous ? std::optional<std::u16string_view>(*previous) : std::nullopt);
    prefix += item->close;
    prefix += u' ';
  }
  // Enter on an empty item ends the list: marker and typed line break both go, so "• a\n• \n"
  // becomes "• a\n" with the caret at 4.
  if (isBlank(item->content)) {
    std::u16string out(text.substr(0, ls));
    out += text.substr(c);
    return TextValue{std::move(out), TextSelection::collapsed(ls), {}};
  }
  std::u16string out(text.substr(0, c));
  out += prefix;
  out += text.substr(c);
  // The caret lands behind the new marker: "3. a" and Enter give "3. a\n4. " with the caret at 5 +
  // 3 = 8.
  return TextValue{std::move(out), TextSelection::collapsed(c + static_cast<int>(prefix.size())), {}};
}

}  // namespace vellumor::rich
