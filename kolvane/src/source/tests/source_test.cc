/*
 * Checks line-end folding, normalisation, grapheme clusters and UTF conversion through their
 * public functions. Most tests run a small table of inputs and expected results. Failures in the
 * normalisation and cluster tables print the input as UTF-8.
 */
#include <gtest/gtest.h>

#include "kolvane/source/grapheme.h"
#include "kolvane/source/nfc.h"
#include "kolvane/source/source_text.h"
#include "kolvane/source/utf.h"

namespace kolvane {
namespace {

// Builds UTF-16 from code point values, because a string literal can't name a lone surrogate by
// escape. U+1F600 becomes D83D DE00, while 0xD800 goes in as a single unit.
std::u16string cps(std::initializer_list<char32_t> list) {
  std::u16string s;
  for (char32_t c : list) {
    if (c >= 0x10000) {
      s.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      s.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      s.push_back(static_cast<char16_t>(c));
    }
  }
  return s;
}

TEST(SourceText, FoldsLineEndsAndKeepsInput) {
  struct Case {
    std::u16string in, text;
  } cases[] = {{u"a\r\nb", u"a\nb"}, {u"a\rb", u"a\nb"}, {u"\r\r\n", u"\n\n"}, {u"a\nb", u"a\nb"}, {u"", u""}};
  for (const auto& c : cases) {
    SourceText s(c.in);
    EXPECT_EQ(s.text(), c.text);
    EXPECT_EQ(s.input(), c.in);
  }
  // Both steps apply to one text: the accent composes and CRLF shrinks, so four units become two.
  SourceText composed(u"e\u0301\r\n");
  EXPECT_EQ(composed.text(), u"\u00E9\n");
  EXPECT_EQ(composed.length(), 2);
}

// Covers composition, a repeated mark that finds no partner, single-character mappings, reordering
// of marks, Hangul and lone surrogates. In the reordering case U+0323 sorts before U+0301 and
// joins the letter, which leaves U+0301 over.
TEST(Nfc, Cases) {
  struct Case {
    std::u16string in, out;
  } cases[] = {
      {u"e\u0301", u"\u00E9"},
      {u"\u00E9\u0301", u"\u00E9\u0301"},
      {u"\u212B", u"\u00C5"},
      {u"\u0958", u"\u0915\u093C"},
      {u"a\u0301\u0323", u"\u1EA1\u0301"},
      {u"\u1100\u1161", u"\uAC00"},
      {u"\uAC00\u11A8", u"\uAC01"},
      {u"\uAC01\u11A8", u"\uAC01\u11A8"},
      {u"\u0B47\u0B3E", u"\u0B4B"},
      {cps({0xD800}), cps({0xD800})},
      {cps({0xD800, 'y', 0x0301}), cps({0xD800, 0xFD})},
      {cps({0x1D15E}), cps({0x1D157, 0x1D165})},  // excluded: stays decomposed
  };
  for (const auto& c : cases) EXPECT_EQ(toNfc(c.in), c.out) << toUtf8(c.in);
}

TEST(Nfc, TableSizesAndDecomposition) {
  NfcTableSizes s = nfcTableSizes();
  // The three counts are exact, so a change to the tables has to update them here.
  EXPECT_EQ(s.combiningClasses, 934);
  EXPECT_EQ(s.decompositions, 2081);
  EXPECT_EQ(s.compositions, 961);
  EXPECT_EQ(canonicalDecomposition(0x1EA0), (std::vector<char32_t>{0x41, 0x323}));
  EXPECT_EQ(canonicalDecomposition(0x41), (std::vector<char32_t>{0x41}));
  EXPECT_EQ(canonicalDecomposition(0x1E69), (std::vector<char32_t>{0x73, 0x323, 0x307}));
  EXPECT_EQ(canonicalDecomposition(0xAC01), (std::vector<char32_t>{0x1100, 0x1161, 0x11A8}));
}

TEST(Nfc, AsciiAndLatin1AreNotCopied) {
  // The text is long enough to live on the heap. A short string could sit inside the object, and
  // its address would change even on a move.
  std::u16string text(200, u'x');
  text += u"\u00E9\u00FF";
  const char16_t* data = text.data();
  std::u16string out = toNfc(std::move(text));
  EXPECT_EQ(out.data(), data);
  // A source text that needs no change keeps one string for both forms.
  SourceText plain(u"x+y");
  EXPECT_EQ(&plain.text(), &plain.input());
  SourceText folded(u"x\r\ny");
  EXPECT_NE(&folded.text(), &folded.input());
  // A supplementary character always takes the full path.
  EXPECT_FALSE(isTriviallyNfc(cps({0x1F600})));
}

// Lengths are in UTF-16 units. The family is three emoji of two units plus two joiners, hence 8;
// of four regional indicators only the first two pair up, hence 4.
TEST(Grapheme, Clusters) {
  struct Case {
    std::u16string text;
    size_t len;
  } cases[] = {
      {u"e\u20D7x", 2},
      {cps({0x1F600, 'a'}), 2},
      {cps({0x1F468, 0x200D, 0x1F469, 0x200D, 0x1F467, 'x'}), 8},
      {cps({0x1F1E9, 0x1F1EA, 0x1F1EB, 0x1F1F7}), 4},
      {u"\r\n", 2},
      {u"\u0915\u094D\u0937x", 3},  // conjunct (InCB)
      {u"\u1100\u1161\u11A8", 3},
      {cps({0xD800, 'a'}), 1},
  };
  for (const auto& c : cases) EXPECT_EQ(graphemeClusterLength(c.text), c.len) << toUtf8(c.text);
  // The whole cluster has 101 units, so the result shows that the limit cuts it at 64.
  std::u16string longRun = u"a" + std::u16string(100, u'\u0301');
  EXPECT_EQ(graphemeClusterLength(longRun, 64), 64u);
}

// A truncated sequence gives one replacement character, but E0 80 AF gives three, because 80 can't
// follow E0 and each byte is then ill-formed by itself. A lone surrogate becomes U+FFFD in UTF-8.
TEST(Utf, RoundTripAndBadBytes) {
  std::string s = "x\xC3\xA9\xF0\x9F\x98\x80";
  EXPECT_EQ(toUtf8(toUtf16(s)), s);
  EXPECT_EQ(toUtf16("\xFF"), u"\uFFFD");
  EXPECT_EQ(toUtf16("\xE2\x82"), u"\uFFFD");  // one replacement per ill-formed part
  EXPECT_EQ(toUtf16("\xE0\x80\xAF"), u"\uFFFD\uFFFD\uFFFD");
  EXPECT_EQ(toUtf8(cps({0xDC00})), "\xEF\xBF\xBD");
}

}  // namespace
}  // namespace kolvane
