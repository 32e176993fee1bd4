#pragma once

// Text breaking helpers for paragraph layout: Unicode line-break opportunities, English
// hyphenation points, the split of a text into words, and the map from a laid-out text back to
// the formula source it came from. All pure; the data tables are built on first use.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kolvane::symbols {

struct LineBreakOpportunity {
  int position = 0;  // UTF-16 offset of the first character after the break
  bool mandatory = false;
  friend bool operator==(const LineBreakOpportunity&, const LineBreakOpportunity&) = default;
  // "5" or "5!" when mandatory.
  std::u16string toString() const;
};

// The 43 line-break classes, named as the Unicode line-breaking algorithm names them.
enum class LineBreakClass : uint8_t {
  CM, BA, LF, BK, CR, SP, EX, QU, AL, PR, PO, OP, CP, IS, HY, SY, NU, CL, NL, GL, AI, BB,
  XX, HL, SA, JL, JV, JT, NS, ZW, ZWJ, B2, IN, WJ, ID, EB, CJ, H2, H3, SG, CB, RI, EM
};
LineBreakClass lineBreakClass(char32_t c);

// Break opportunities of a text, ascending; never at 0 or at the end.
std::vector<LineBreakOpportunity> lineBreaks(std::u16string_view text);

// Hyphenation points of an English word: counts of letters before each allowed hyphen,
// ascending. Words under 5 letters or with anything outside a-z/A-Z get none.
std::vector<int> hyphenationPoints(std::u16string_view word);

// One segment of a text between consecutive break opportunities.
struct TextSegment {
  int start = 0;           // UTF-16 offset of the segment in the text
  std::u16string word;     // the segment without its trailing white space (may be empty)
  int trailingSpaces = 0;  // trailing white-space characters
  bool last = false;       // the final segment of the text
  // Word parts, each as [begin, end) offsets into `word`; several when hyphenated.
  std::vector<std::pair<int, int>> parts;
};

// Splits a text at every break opportunity (mandatory or not). With `hyphenate` the first run
// of ASCII letters of each word is split at its hyphenation points; otherwise each word is one
// part. The caller turns segments into atoms (parts), hyphen breaks (between parts, penalty
// 300), and glue (100 per trailing space run, else 50 between segments, none after the last).
std::vector<TextSegment> textSegments(std::u16string_view text, bool hyphenate);

// For each offset 0..length of `text`, the offset in `source` (the formula source the text was
// read from: control sequences, accents, dash and quote ligatures, ties, braces); none when the
// two cannot be aligned.
std::optional<std::vector<int>> alignText(std::u16string_view text, std::u16string_view source);

}  // namespace kolvane::symbols
