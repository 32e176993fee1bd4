#include "editor/pdf_text.h"

#include <gtest/gtest.h>

namespace vellumor::editor {
namespace {

// Two lines of 10-unit monospaced cells: "Find the area\nof a circle." with a CR LF between them
// on the second fixture.
PdfTextLayer lines(std::u16string text) {
  std::vector<toolkit::Rect> chars;
  double x = 100, y = 100;
  for (char16_t c : text) {
    if (c == u'\n') {
      chars.push_back({x, y, 0, 0});
      x = 100;
      y += 20;
      continue;
    }
    chars.push_back({x, y, 10, 14});
    x += 10;
  }
  return PdfTextLayer(std::move(text), std::move(chars), {{{100, 300, 80, 14}, "https://example.org/a", std::nullopt}}, 1018);
}

toolkit::Point cell(int column, int line = 0) { return {100.0 + column * 10 + 5, 100.0 + line * 20 + 7}; }

TEST(PdfText, RepeatedTapsSelectWordsAndLines) {
  PdfTextLayer t = lines(u"Find the area\nof a circle.");
  struct Case {
    toolkit::Point at;
    int taps;
    std::u16string copied;
  };
  const Case cases[] = {
      {cell(1), 2, u"Find"},
      {cell(4), 2, u"Find the"},   // the space between two words takes both
      {cell(10), 2, u"area"},
      {cell(6, 1), 2, u"circle."},  // punctuation is not white space
      {cell(2), 3, u"Find the area"},  // the line without its line feed
      {cell(3, 1), 3, u"of a circle."},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(t.selectWord(c.at, c.taps));
    ASSERT_TRUE(t.selection());
    EXPECT_EQ(t.copyText(*t.selection()), c.copied) << c.taps << " taps at " << c.at.x;
  }
  // The space itself is in the double-tap selection, between the words.
  t.selectWord(cell(4), 2);
  EXPECT_EQ(*t.selection(), (PdfTextRange{0, 8}));
  // Growing keeps the first word and adds whole words up to the pointer.
  EXPECT_TRUE(t.growWord(cell(11)));
  EXPECT_EQ(t.copyText(*t.selection()), u"Find the area");
  EXPECT_TRUE(t.growWord(cell(0)));
  EXPECT_EQ(*t.selection(), (PdfTextRange{0, 8}));
  t.clearSelection();
  EXPECT_FALSE(t.growWord(cell(11)));
  // A tap far from any character selects nothing.
  EXPECT_FALSE(t.selectWord({600, 600}, 2));
  EXPECT_FALSE(t.selection());
}

TEST(PdfText, CharacterLookupAndLineRectangles) {
  const PdfTextLayer t = lines(u"ab cd\nef");
  EXPECT_EQ(t.charAt(cell(1)), 1);
  EXPECT_EQ(t.charAt({104, 95}), 0);            // within the slop above the first cell
  EXPECT_EQ(t.charAt({104, 80}), std::nullopt);  // out of reach at 10 ...
  EXPECT_EQ(t.charAt({104, 80}, 40), 0);         // ... but not for a drag
  EXPECT_EQ(t.charAt({130, 107}), 3);            // on a shared edge the cell that holds it
  const auto rects = t.rangeRects(0, 8);
  ASSERT_EQ(rects.size(), 2u);
  EXPECT_EQ(rects[0], (toolkit::Rect{100, 100, 50, 14}));
  EXPECT_EQ(rects[1], (toolkit::Rect{100, 120, 20, 14}));
  // Copying trims white space at both ends only.
  EXPECT_EQ(t.copyText({2, 8}), u"cd\nef");
  EXPECT_EQ(t.copyText({2, 99}), u"cd\nef");
}

TEST(PdfText, UnusableTextKeepsOnlyTheLinks) {
  // Private-use glyphs, as scans and odd fonts give them.
  std::u16string glyphs(40, u'\uE001');
  PdfTextLayer scan = lines(glyphs);
  EXPECT_FALSE(scan.hasText());
  EXPECT_FALSE(scan.selectWord(cell(3), 2));
  EXPECT_EQ(scan.charAt(cell(3)), std::nullopt);
  ASSERT_NE(scan.linkAt({110, 305}), nullptr);
  EXPECT_EQ(scan.linkAt({110, 305})->uri, "https://example.org/a");
  EXPECT_EQ(scan.linkAt({110, 330}), nullptr);
}

TEST(PdfText, OnlyWebAndMailAddressesOpen) {
  for (const char* ok : {"https://example.org/a?b=c", "http://x.y", "HTTPS://X.Y/", "mailto:teacher@school.example"})
    EXPECT_TRUE(openableLink(ok)) << ok;
  for (const char* no : {"file:///etc/passwd", "javascript:alert(1)", "ftp://x.y", "https:", "https://", "mailto:",
                         "https://x.y/ --new-window", "https://x.y/\n", "/usr/bin/xterm", "-e", "smb://host/share"})
    EXPECT_FALSE(openableLink(no)) << no;
}

TEST(PdfText, PdfRectanglesTurnIntoPageUnits) {
  // A 612 x 792 page shown 720 wide is 931.76... tall; its top left point maps to (0, 0).
  const double h = 792 * 720.0 / 612;
  const toolkit::Rect r = pdfRectToPage(0, 792 - 10, 61.2, 792, 792, h);
  EXPECT_NEAR(r.x, 0, 1e-9);
  EXPECT_NEAR(r.y, 0, 1e-9);
  EXPECT_NEAR(r.width, 72, 1e-9);
  EXPECT_NEAR(r.height, 10 * 720.0 / 612, 1e-9);
}

}  // namespace
}  // namespace vellumor::editor
