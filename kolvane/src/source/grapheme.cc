// First extended grapheme cluster (UAX #29). Only the first boundary is needed, so the rules run
// as a small left-to-right state machine over the packed property table.
#include "kolvane/source/grapheme.h"

#include <algorithm>
#include <cstdint>

#include "detail/grapheme_data.h"

namespace kolvane {

namespace {

using source::detail::kGraphemeRunCount;
using source::detail::kGraphemeRuns;

enum Gcb : uint8_t { Other, CR, LF, Control, Extend, ZWJ, RI, Prepend, SpacingMark, L, V, T, LV, LVT };
enum InCb : uint8_t { None = 0, Linker = 1, Consonant = 2, InExtend = 3 };

uint8_t propsOf(char32_t cp) {
  const auto* end = kGraphemeRuns + kGraphemeRunCount;
  const auto* it = std::upper_bound(kGraphemeRuns, end, cp,
                                    [](char32_t c, const source::detail::GraphemeRun& r) { return c < r.first; });
  if (it == kGraphemeRuns) return 0;
  --it;
  return cp <= it->last ? it->props : 0;
}

char32_t decodeAt(std::u16string_view s, size_t i, size_t limit, size_t& len) {
  char16_t c = s[i];
  if (c >= 0xD800 && c < 0xDC00 && i + 1 < limit && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
    len = 2;
    return 0x10000 + (static_cast<char32_t>(c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
  }
  len = 1;
  return c;
}

}  // namespace

size_t graphemeClusterLength(std::u16string_view text, size_t limit) {
  limit = std::min(limit, text.size());
  if (limit == 0) return 0;
  size_t len;
  char32_t cp = decodeAt(text, 0, limit, len);
  uint8_t p = propsOf(cp);
  Gcb prev = static_cast<Gcb>(p & 15);
  size_t pos = len;
  int riCount = prev == RI ? 1 : 0;
  // GB11: ExtPict Extend* ZWJ x ExtPict. 0 none, 1 after ExtPict Extend*, 2 after the ZWJ.
  int emoji = (p & 16) ? 1 : 0;
  // GB9c: 0 none, 1 after Consonant [Extend|Linker]* without Linker, 2 with a Linker.
  int incb = ((p >> 5) & 3) == Consonant ? 1 : 0;
  while (pos < limit) {
    char32_t next = decodeAt(text, pos, limit, len);
    uint8_t q = propsOf(next);
    Gcb cur = static_cast<Gcb>(q & 15);
    uint8_t curIncb = (q >> 5) & 3;
    bool pict = q & 16;
    bool join;
    if (prev == CR && cur == LF) join = true;                                        // GB3
    else if (prev == CR || prev == LF || prev == Control) join = false;              // GB4
    else if (cur == CR || cur == LF || cur == Control) join = false;                 // GB5
    else if (prev == L && (cur == L || cur == V || cur == LV || cur == LVT)) join = true;  // GB6
    else if ((prev == LV || prev == V) && (cur == V || cur == T)) join = true;       // GB7
    else if ((prev == LVT || prev == T) && cur == T) join = true;                    // GB8
    else if (cur == Extend || cur == ZWJ) join = true;                               // GB9
    else if (cur == SpacingMark) join = true;                                        // GB9a
    else if (prev == Prepend) join = true;                                           // GB9b
    else if (incb == 2 && curIncb == Consonant) join = true;                         // GB9c
    else if (emoji == 2 && pict) join = true;                                        // GB11
    else if (prev == RI && cur == RI && riCount % 2 == 1) join = true;               // GB12/13
    else join = false;                                                               // GB999
    if (!join) break;
    // Advance the rule states.
    if (pict) emoji = 1;
    else if (emoji == 1 && cur == Extend) emoji = 1;
    else if (emoji == 1 && cur == ZWJ) emoji = 2;
    else emoji = 0;
    if (curIncb == Consonant) incb = 1;
    else if (incb != 0 && curIncb == Linker) incb = 2;
    else if (incb != 0 && curIncb == InExtend) {}
    else incb = 0;
    riCount = cur == RI ? riCount + 1 : 0;
    prev = cur;
    pos += len;
  }
  return pos;
}

}  // namespace kolvane
