/*
 * Exercises the text-layout helpers against literal expectations: line-break classes and
 * opportunities, hyphenation points, segments and the mapping from text back to source. Some tests
 * read the raw tables directly to pin their content, while the rest go through the public
 * functions. Break lists are compared as short strings built by printed. Offsets are UTF-16 units
 * throughout, so a character outside the basic plane counts as two.
 */
#include "kolvane/symbols/line_breaks.h"

#include <gtest/gtest.h>

#include <cstring>

#include "detail/tables.h"

namespace kolvane::symbols {
namespace {

// Lossy for anything beyond ASCII, one '?' per UTF-16 unit. Break positions contain only digits
// and '!', so printed loses nothing by it.
std::string narrow(std::u16string_view s) {
  std::string out;
  for (char16_t c : s) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

// Joins the positions with spaces, and a mandatory break carries '!'. An empty result means that
// no break was found.
std::string printed(std::u16string_view text) {
  std::string out;
  for (const auto& o : lineBreaks(text)) {
    if (!out.empty()) out.push_back(' ');
    out.append(narrow(o.toString()));
  }
  return out;
}

TEST(LineBreakClasses, TableStartsAsPublished) {
  using C = LineBreakClass;
  const std::pair<char32_t, C> rows[] = {
      {0x0000, C::CM}, {0x0009, C::BA}, {0x000A, C::LF}, {0x000B, C::BK}, {0x000D, C::CR}, {0x000E, C::CM},
      {0x0020, C::SP}, {0x0021, C::EX}, {0x0022, C::QU}, {0x0023, C::AL}, {0x0024, C::PR}, {0x0025, C::PO},
      {0x0026, C::AL}, {0x0027, C::QU}, {0x0028, C::OP}, {0x0029, C::CP}, {0x002A, C::AL}, {0x002B, C::PR},
      {0x002C, C::IS}, {0x002D, C::HY}, {0x002E, C::IS}, {0x002F, C::SY}, {0x0030, C::NU}, {0x003A, C::IS},
      {0x003C, C::AL}, {0x003F, C::EX}, {0x0040, C::AL}, {0x005B, C::OP}, {0x005C, C::PR}, {0x005D, C::CP},
      {0x005E, C::AL}, {0x007B, C::OP}, {0x007C, C::BA}, {0x007D, C::CL}, {0x007E, C::AL}, {0x007F, C::CM},
      {0x0085, C::NL}, {0x0086, C::CM}, {0x00A0, C::GL}};
  // Compares by index, so an extra, missing or reordered range in this stretch fails too, not only
  // a wrong class.
  for (size_t i = 0; i < std::size(rows); ++i) {
    EXPECT_EQ(detail::kLineBreakRanges[i].start, rows[i].first) << i;
    EXPECT_EQ(detail::kLineBreakRanges[i].cls, rows[i].second) << i;
  }
  // Lookups inside ranges and at the ends of the code space.
  EXPECT_EQ(lineBreakClass(0x0039), C::NU);
  EXPECT_EQ(lineBreakClass(0x4E00), C::ID);
  EXPECT_EQ(lineBreakClass(0x3401), C::ID);
  EXPECT_EQ(lineBreakClass(0x1F1E6), C::RI);
  EXPECT_EQ(lineBreakClass(0x10FFFF), C::XX);
  // Lies beyond the last code point, so the search ends on the final range and returns its class.
  EXPECT_EQ(lineBreakClass(0x110000), C::XX);
}

TEST(LineBreaks, Opportunities) {
  // In "a b" the boundary before the space is closed by LB7 and the one after it opened by LB18,
  // hence 2. CR LF counts as one break, so "a\r\nb" reports 3 and not 2. Each flag letter takes
  // two units, so the second pair of four starts at 4.
  const std::pair<std::u16string, const char*> cases[] = {
      {u"a b", "2"},
      {u"a-b", "2"},
      {u"(a)", ""},
      {u"a\u00A0b", ""},
      {u"1,000", ""},
      {u"a\nb", "2!"},
      {u"a\r\nb", "3!"},
      {u"a\rb", "2!"},
      {u"e\u0301", ""},
      {u"\u4E00\u4E8C", "1"},
      {u"", ""},
      {u"a", ""},
      {u"a  b", "3"},               // after the whole run of spaces
      {u"a\n", ""},                 // never after the last character
      {u"\u0301a", ""},             // a leading mark is a letter
      {u"a \u0301b", "2"},          // a mark after a space is a letter: break before it
      {u"a\u200Bb", "2"},           // zero width space
      {u"a\u2060b", ""},            // word joiner
      {u"\U0001F600\U0001F600", "2"},  // UTF-16 offsets across surrogate pairs
      {u"\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7", "4"},  // flags pair up
      {u"$1.50 x", "6"},
      {u"(x) y", "4"},
      {u"\"a\" b", "4"},
      {u"a/b", "2"},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(printed(text), want) << narrow(text);
  // A lone surrogate reads as a letter.
  const char16_t lone[] = {0xD800, u'a', u' ', u'b'};
  // The array has no terminator, so its length is passed. The one break follows the space.
  EXPECT_EQ(printed(std::u16string_view(lone, 4)), "3");
}

// Long runs must not make the scan quadratic (these would take minutes if it were).
TEST(LineBreaks, LongRunsOfSpacesAndFlags) {
  std::u16string spaces(200000, u' ');
  spaces += u'a';
  // No break is allowed before a space, which leaves only the boundary in front of the letter.
  EXPECT_EQ(lineBreaks(spaces), (std::vector<LineBreakOpportunity>{{200000, false}}));
  std::u16string flags;
  for (int i = 0; i < 100000; ++i) flags += u"\U0001F1E9";
  const auto breaks = lineBreaks(flags);
  // 100000 indicators form 50000 pairs with 49999 boundaries between them. They fall at 4, 8 and
  // so on up to 4 * 49999 = 199996.
  ASSERT_EQ(breaks.size(), 49999u);
  EXPECT_EQ(breaks.front().position, 4);
  EXPECT_EQ(breaks.back().position, 199996);
}

TEST(LineBreaks, PrintedForm) {
  EXPECT_EQ((LineBreakOpportunity{5, true}).toString(), u"5!");
  EXPECT_EQ((LineBreakOpportunity{5, false}).toString(), u"5");
}

// The patterns form one string separated by single spaces, so their number is the spaces plus one.
// Checking the first and last entries as well would reveal a string cut short at either end.
TEST(Hyphenation, PatternData) {
  int count = 0;
  for (const char* p = detail::kHyphenationPatterns; *p; ++p) count += *p == ' ';
  EXPECT_EQ(count + 1, 4938);
  EXPECT_EQ(std::strncmp(detail::kHyphenationPatterns, ".ach4 ", 6), 0);
  const size_t n = std::strlen(detail::kHyphenationPatterns);
  EXPECT_EQ(std::string(detail::kHyphenationPatterns + n - 6), " z2z3w");
  int exceptions = 0;
  for (const char* p = detail::kHyphenationExceptions; *p; ++p) exceptions += *p == ' ';
  EXPECT_EQ(exceptions + 1, 14);
}

TEST(Hyphenation, Points) {
  // Each number is the count of letters before a possible hyphen: {2, 6} reads hy-phen-ation.
  // "TABLE" gives the same points as "table", so case plays no part, and a word that already
  // contains a hyphen gets none.
  const std::pair<std::u16string, std::vector<int>> cases[] = {
      {u"hyphenation", {2, 6}}, {u"mathematics", {4, 5, 8}}, {u"typesetting", {4, 7}}, {u"table", {2}},
      {u"present", {}},         {u"projects", {}},           {u"Equation", {4}},      {u"word", {}},
      {u"na\u00EFve", {}},      {u"associate", {2, 4}},      {u"TABLE", {2}},         {u"", {}},
      {u"hyphen-ation", {}},    // su-per-cal-ifrag-ilis-tic-ex-pi-ali-do-cious, as TeX sets it.
      {u"supercalifragilisticexpialidocious", {2, 5, 8, 13, 17, 20, 22, 24, 27, 29}},
  };
  for (const auto& [word, want] : cases) EXPECT_EQ(hyphenationPoints(word), want) << narrow(word);
}

TEST(TextSegments, WordsSpacesAndHyphenatedParts) {
  auto segs = textSegments(u"aa   bb", false);
  ASSERT_EQ(segs.size(), 2u);
  EXPECT_EQ(segs[0].word, u"aa");
  EXPECT_EQ(segs[0].trailingSpaces, 3);
  EXPECT_FALSE(segs[0].last);
  // Two letters and three spaces precede the second word. The spaces are counted but are not part
  // of the word.
  EXPECT_EQ(segs[1].start, 5);
  EXPECT_EQ(segs[1].word, u"bb");
  EXPECT_EQ(segs[1].trailingSpaces, 0);
  EXPECT_TRUE(segs[1].last);

  segs = textSegments(u"well-known", false);
  ASSERT_EQ(segs.size(), 2u);
  // The hyphen stays with the part before it.
  EXPECT_EQ(segs[0].word, u"well-");
  EXPECT_EQ(segs[0].trailingSpaces, 0);

  // The first letter run of a word is hyphenated; offsets are within the word.
  segs = textSegments(u"(hyphenation) x", true);
  ASSERT_EQ(segs.size(), 2u);
  using P = std::vector<std::pair<int, int>>;
  // Parts are half-open ranges that together cover the whole word. The opening parenthesis shifts
  // the points 2 and 6 to 3 and 7, and the closing one is included in the end, 13.
  EXPECT_EQ(segs[0].parts, (P{{0, 3}, {3, 7}, {7, 13}}));
  EXPECT_EQ(textSegments(u"hyphenation", false)[0].parts, (P{{0, 11}}));
  // Either form of an empty result is accepted; the index is read only when a segment exists.
  EXPECT_TRUE(textSegments(u"", true).empty() || textSegments(u"", true)[0].parts.empty());
}

// The result has one entry per unit of text plus a last one for the end of the source. In "{a}b"
// the letters sit at 1 and 3 and the end is 4. Where text and source cannot be matched to the end,
// as with "abc" against "ab", the result is nullopt.
TEST(AlignText, MapsTextOffsetsToSource) {
  using V = std::vector<int>;
  EXPECT_EQ(alignText(u"abc", u"abc"), (V{0, 1, 2, 3}));
  // An accent command before a letter: the composed letter maps to the command's start.
  EXPECT_EQ(alignText(u"na\u00EFve", u"na\\\"{i}ve"), (V{0, 1, 2, 7, 8, 9}));
  EXPECT_EQ(alignText(u"caf\u00E9 x", u"caf\\'e x"), (V{0, 1, 2, 3, 6, 7, 8}));
  EXPECT_EQ(alignText(u"a\u2013b", u"a--b"), (V{0, 1, 3, 4}));
  EXPECT_EQ(alignText(u"\u201Cq\u201D", u"``q''"), (V{0, 2, 3, 5}));
  EXPECT_EQ(alignText(u"a\u00A0b", u"a~b"), (V{0, 1, 2, 3}));
  EXPECT_EQ(alignText(u"ab", u"{a}b"), (V{1, 3, 4}));
  EXPECT_EQ(alignText(u"\u00DF!", u"\\ss{}!"), (V{0, 5, 6}));
  EXPECT_EQ(alignText(u"abc", u"xyz"), std::nullopt);
  EXPECT_EQ(alignText(u"abc", u"ab"), std::nullopt);
  EXPECT_EQ(alignText(u"xy", u"\\"), std::nullopt);
}

}  // namespace
}  // namespace kolvane::symbols
