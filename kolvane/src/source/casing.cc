/*
 * Maps text to upper or lower case by looking up each code point in a sorted table. Surrogate
 * pairs are joined before the lookup and split again on output. Both public functions share one
 * loop and differ only in the table they pass.
 */
#include "kolvane/source/casing.h"

#include <algorithm>

#include "detail/case_data.h"

namespace kolvane {

namespace {

using source::detail::CaseRow;

void append(std::u16string& out, char32_t c) {
  if (c < 0x10000) {
    out.push_back(static_cast<char16_t>(c));
  } else {
    c -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
  }
}

// The rows must ascend by cp for the binary search; a code point without a row is copied
// unchanged.
std::u16string mapped(std::u16string_view text, const CaseRow* rows, int count) {
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    const CaseRow* end = rows + count;
    const CaseRow* row =
        std::lower_bound(rows, end, static_cast<int>(c), [](const CaseRow& r, int cp) { return r.cp < cp; });
    if (row == end || row->cp != static_cast<int>(c)) {
      append(out, c);
      continue;
    }
    // One code point can become up to three; zero slots are padding and are skipped.
    for (int to : row->to)
      if (to != 0) append(out, static_cast<char32_t>(to));
  }
  return out;
}

}  // namespace

std::u16string toUpperCase(std::u16string_view text) {
  return mapped(text, source::detail::kUpperRows, source::detail::kUpperRowCount);
}

std::u16string toLowerCase(std::u16string_view text) {
  return mapped(text, source::detail::kLowerRows, source::detail::kLowerRowCount);
}

}  // namespace kolvane
