// Paragraph layout and shaping. Every text offset here is in UTF-16 code units, as in the
// app's document model.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/color.h"
#include "toolkit/geometry.h"
#include "base/result.h"
#include "base/utf.h"

namespace toolkit {

// Errors are the base layer's values.
using vellumor::base::Error;
using vellumor::base::ErrorKind;
using vellumor::base::Result;
using vellumor::base::fail;


using vellumor::base::toUtf16;
using vellumor::base::toUtf8;

struct TextStyle {
  std::string family = "Nunito";
  double size = 14;          // logical pixels
  int weight = 400;          // 100 thin .. 400 regular .. 700 bold .. 900 black
  bool italic = false;
  double letterSpacing = 0;  // pixels added between letters
  double lineHeight = 0;     // multiple of the font size; 0 = the font's own
  Color color = colors::kBlack;
  bool underline = false;
  bool strike = false;
  std::optional<Color> background;
  std::string features;      // OpenType features, e.g. "tnum, smcp"
  // Variable-font axes, e.g. "wght=500"; static fonts ignore them.
  std::string variations;
  friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

// Room for an inline view inside the text, its baseline on the text's alphabetic baseline.
struct Placeholder {
  Size size;
  double baseline = 0;  // from the box's top; size.height puts the box's bottom on the line
};

struct TextSpan {
  std::u16string text;
  TextStyle style;
  // When set the span stands for one object (U+FFFC, one offset) of this size; text is ignored.
  std::optional<Placeholder> placeholder;

  TextSpan() = default;
  TextSpan(std::u16string t, TextStyle s = {}) : text(std::move(t)), style(std::move(s)) {}  // NOLINT
  static TextSpan inlineBox(Size size, std::optional<double> baseline = {}, TextStyle style = {}) {
    TextSpan span(std::u16string(1, u'\ufffc'), std::move(style));
    span.placeholder = Placeholder{size, baseline.value_or(size.height)};
    return span;
  }
};

enum class TextAlign { Left, Center, Right, Justify };

struct ParagraphStyle {
  TextAlign align = TextAlign::Left;
  double maxWidth = kInfinity;  // wrap width; infinity = one line per paragraph
  int maxLines = 0;             // 0 = unlimited
  bool ellipsis = false;        // end the last allowed line with "…"
  bool wrap = true;             // false: lines are cut at maxWidth rather than wrapped
  friend bool operator==(const ParagraphStyle&, const ParagraphStyle&) = default;
};

struct LineMetrics {
  int start = 0, end = 0;  // UTF-16 offsets; end excludes the line break
  double left = 0, top = 0, width = 0, height = 0;
  double baseline = 0;     // from the layout's top
};

// Shaped, laid-out text. Copies share the same layout (it is immutable after construction,
// except for setMaxWidth which re-wraps this copy only).
class TextLayout {
 public:
  TextLayout();
  TextLayout(std::u16string_view text, const TextStyle& style, const ParagraphStyle& para = {});
  TextLayout(std::vector<TextSpan> spans, const ParagraphStyle& para = {});
  static TextLayout fromUtf8(std::string_view text, const TextStyle& style,
                             const ParagraphStyle& para = {});
  ~TextLayout();
  TextLayout(const TextLayout&);
  TextLayout& operator=(const TextLayout&);
  TextLayout(TextLayout&&) noexcept;
  TextLayout& operator=(TextLayout&&) noexcept;

  void setMaxWidth(double width);
  const std::u16string& text() const;
  const ParagraphStyle& paragraphStyle() const;
  bool isEmpty() const;

  // Logical extent of the laid-out lines.
  double width() const;
  double height() const;
  Size size() const { return {width(), height()}; }
  // Left edge of the ink box relative to origin (non-zero for centred or right-aligned lines).
  double left() const;
  double baseline() const;      // first line
  double lastBaseline() const;
  int lineCount() const;
  std::vector<LineMetrics> lines() const;
  int lineForOffset(int offset) const;
  bool isEllipsized() const;

  // Zero-width caret box at offset (clamped, snapped to a code point start).
  Rect caretRect(int offset) const;
  // One box per line piece covered by [start, end).
  std::vector<Rect> selectionRects(int start, int end) const;
  // Caret offset nearest to a point in layout coordinates.
  int hitTest(Point p) const;
  // Grapheme-cluster steps, so a caret never splits an emoji or a letter and its accents.
  int nextCaretOffset(int offset) const;
  int previousCaretOffset(int offset) const;
  // Boxes of the placeholders, in span order, in layout coordinates.
  std::vector<Rect> placeholderRects() const;
  // Word around offset as [start, end).
  std::pair<int, int> wordAt(int offset) const;

  struct Impl;
  Impl* impl() const { return impl_.get(); }

 private:
  // Gives this layout its own copy of a layout it shares with copies of it, before a change.
  void unshare();
  std::shared_ptr<Impl> impl_;
};

// ---- Run-time fonts. All text uses a private font set: only the fonts added here (and the
// bundle's data/fonts folder, added on first use) are found, never the user's installed fonts.

// Adds every font file in dir; returns how many were added.
Result<int> loadFontFolder(const std::string& dir);
Result<void> loadFontFile(const std::string& path);
// For fonts that arrive as bytes (embedded, downloaded); kept in a private temporary file.
Result<void> loadFontBytes(std::span<const uint8_t> bytes);
// The same, with every face of the font registered under `family` instead of its own names.
Result<void> loadFontBytes(std::span<const uint8_t> bytes, const std::string& family);
// As above, but the faces reach only the characters first..last and claim no language, so they
// are found by `family` alone and never stand in for a font that lacks other characters.
Result<void> loadPrivateFontBytes(std::span<const uint8_t> bytes, const std::string& family, char32_t first,
                                  char32_t last);
// The family that draws c in a style (the style's own or a fallback); empty when no font has it.
std::string fontFamilyForCharacter(const TextStyle& style, char32_t c);
std::vector<std::string> fontFamilies();
// The family actually used for a style (after matching and fallback).
std::string resolvedFontFamily(const TextStyle& style);
bool hasFontFamily(const std::string& family);

}  // namespace toolkit
