/*
 * Splits text into the segments a line can break between, with optional hyphenation cuts, and maps
 * positions in displayed text back to the source it came from. The two functions are independent
 * and keep no state between calls. Both count in UTF-16 units, and their letter test covers ASCII
 * only, so an accented letter ends a run of letters.
 */
#include <numeric>

#include "detail/white_space.h"
#include "kolvane/symbols/line_breaks.h"

namespace kolvane::symbols {
namespace {

bool isSpace(char16_t c) { return detail::isWhiteSpace(c); }
bool isLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool isWordOrSpace(char16_t c) { return isSpace(c) || isLetter(c) || (c >= u'0' && c <= u'9') || c == u'_'; }

}  // namespace

// Neighbouring bounds delimit one segment each. With no break inside the text there is still one
// segment, marked last, even when the text is empty.
std::vector<TextSegment> textSegments(std::u16string_view text, bool hyphenate) {
  std::vector<int> bounds{0};
  for (const auto& o : lineBreaks(text)) bounds.push_back(o.position);
  bounds.push_back(static_cast<int>(text.size()));

  std::vector<TextSegment> out;
  for (size_t k = 0; k + 1 < bounds.size(); ++k) {
    TextSegment seg;
    seg.start = bounds[k];
    seg.last = k + 2 == bounds.size();
    std::u16string_view s = text.substr(bounds[k], bounds[k + 1] - bounds[k]);
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1), ++seg.trailingSpaces;
    seg.word = std::u16string(s);
    const int len = static_cast<int>(s.size());
    if (len > 0) {
      std::vector<int> cuts;
      if (hyphenate) {
        // Only the first run of letters is hyphenated, and its points count from the start of that
        // run. In "(table" the run starts at 1, so a point 2 becomes cut 3 and the parts are {0,
        // 3} and {3, 6}.
        int a = 0;
        while (a < len && !isLetter(s[a])) ++a;
        int b = a;
        while (b < len && isLetter(s[b])) ++b;
        if (b > a)
          for (int p : hyphenationPoints(s.substr(a, b - a))) cuts.push_back(a + p);
      }
      int from = 0;
      for (int c : cuts) seg.parts.push_back({from, c}), from = c;
      seg.parts.push_back({from, len});
    }
    out.push_back(std::move(seg));
  }
  return out;
}

// Walks both strings once without backtracking; entry i of the result is the source offset of the
// element that shows t[i]. Gives nullopt when the source runs out early or holds a character no
// rule explains.
std::optional<std::vector<int>> alignText(std::u16string_view t, std::u16string_view src) {
  std::vector<int> map(t.size() + 1);
  if (t == src) {
    std::iota(map.begin(), map.end(), 0);
    return map;
  }
  size_t i = 0, b = 0;
  // After an element of source that stands for t[i] (control sequence, ligature run, tie), t[i]
  // and the punctuation that follows it in t belong to that element.
  auto claim = [&](size_t start) {
    map[i++] = static_cast<int>(start);
    while (i < t.size() && !(b < src.size() && t[i] == src[b]) && !isWordOrSpace(t[i]))
      map[i++] = static_cast<int>(start);
  };
  while (i < t.size()) {
    if (b >= src.size()) return std::nullopt;
    const char16_t c = src[b];
    // The literal match comes first, so a hyphen or quote shown as itself maps one to one and is
    // not taken for a ligature run.
    if (c == t[i]) {
      map[i++] = static_cast<int>(b++);
    } else if (c == u'\\') {
      const size_t start = b++;
      if (b < src.size() && isLetter(src[b])) {
        while (b < src.size() && isLetter(src[b])) ++b;
        while (b < src.size() && src[b] == u' ') ++b;
      } else if (b < src.size()) {
        ++b;
      }
      if (b < src.size() && src[b] == u'{') {
        // Only a short group (as in \"{i} or \ss{}) belongs to the command.
        size_t close = src.substr(b, 5).find(u'}');
        if (close != std::u16string_view::npos) b += close + 1;
      } else if (b < src.size() && src[b] != t[i] && isLetter(src[b])) {
        ++b;  // an accent command with its letter
      }
      // A command that stands for nothing (its next source character is t[i]) claims nothing.
      size_t next = b;
      while (next < src.size() && (src[next] == u'{' || src[next] == u'}' || src[next] == u' ')) ++next;
      // For \textbf{hello} shown as hello, the command is passed over here, the brace is dropped
      // on the next round and h maps to offset 8.
      if (next < src.size() && src[next] == t[i]) continue;
      claim(start);
    } else if (c == u'-' || c == u'`' || c == u'\'') {
      const size_t start = b;
      while (b < src.size() && src[b] == c) ++b;
      claim(start);
    } else if (c == u'~') {
      claim(b++);
    } else if (c == u'{' || c == u'}' || c == u' ') {
      ++b;
    } else {
      return std::nullopt;
    }
  }
  // The extra last entry lets the end of a range in t be mapped too.
  map[t.size()] = static_cast<int>(src.size());
  return map;
}

}  // namespace kolvane::symbols
