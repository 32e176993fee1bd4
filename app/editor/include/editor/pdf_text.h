// The text layer of a PDF page in the editor: the page's text with one rectangle per
// character, its links, and the selection made on it by dragging or by repeated taps.
// Rectangles are in the page slot's units (720 wide, y down from the page's top).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/geometry.h"

namespace vellumor::editor {

struct PdfLinkEntry {
  toolkit::Rect rect;
  std::optional<std::string> uri;
  std::optional<int> page;  // 1-based, as the PDF gives it
};

// Character range, start included, end excluded.
struct PdfTextRange {
  std::int64_t start = 0, end = 0;
  friend bool operator==(const PdfTextRange&, const PdfTextRange&) = default;
};

// A PDF rectangle (points, origin at the page's bottom left, already turned by the page's
// rotation) in page units of a page `pageHeightUnits` tall.
toolkit::Rect pdfRectToPage(double left, double bottom, double right, double top, double pdfPageHeight,
                            double pageHeightUnits);

class PdfTextLayer {
 public:
  PdfTextLayer() = default;
  // `chars` span each line's height (selection, lookup, highlights); `glyphs`, one per
  // character as well, hug each glyph's ink and are what the usability test and answer lines
  // measure (none given: the line boxes). Unusable text (scans, private-use glyphs) keeps
  // only the links.
  PdfTextLayer(std::u16string text, std::vector<toolkit::Rect> chars, std::vector<PdfLinkEntry> links,
               double pageHeight, std::vector<toolkit::Rect> glyphs = {});

  const std::u16string& text() const { return text_; }
  const std::vector<toolkit::Rect>& chars() const { return chars_; }
  const std::vector<toolkit::Rect>& glyphs() const { return glyphs_; }
  const std::vector<PdfLinkEntry>& links() const { return links_; }
  bool hasText() const { return !chars_.empty(); }

  // The character under a point: one containing it, else the one with the nearest centre
  // among those within `slop`; the earlier on a tie.
  std::optional<std::int64_t> charAt(toolkit::Point p, double slop = 10) const;
  // The word (taps 2) or line (taps 3 and more) around a character, both ends included.
  std::pair<std::int64_t, std::int64_t> wordAround(std::int64_t i, int taps) const;
  // The first link whose rectangle holds the point.
  const PdfLinkEntry* linkAt(toolkit::Point p) const;
  // The selected text, white space trimmed from both ends.
  std::u16string copyText(const PdfTextRange& r) const;
  // The merged line rectangles of a range, one per run of characters on a line.
  std::vector<toolkit::Rect> rangeRects(std::int64_t from, std::int64_t to) const;

  // ---- Selection.
  const std::optional<PdfTextRange>& selection() const { return selection_; }
  void select(std::int64_t a, std::int64_t b);
  // Repeated taps: selects the word or line and keeps it as the anchor for growing.
  bool selectWord(toolkit::Point p, int taps);
  bool growWord(toolkit::Point p);
  void clearSelection();

 private:
  std::u16string text_;
  std::vector<toolkit::Rect> chars_;
  std::vector<toolkit::Rect> glyphs_;
  std::vector<PdfLinkEntry> links_;
  std::optional<PdfTextRange> selection_;
  struct Anchor {
    std::int64_t start, end;
    int taps;
  };
  std::optional<Anchor> anchor_;
};

// Only web and mail addresses are handed to the desktop; anything else is never opened.
bool openableLink(std::string_view uri);

}  // namespace vellumor::editor
