// The display spans of styled text as plain records: styled text runs and formula placeholders.
// The toolkit side maps these records onto its text layout (styles, placeholders, selection);
// nothing here depends on it. Offsets are UTF-16 code units into the styled text.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "rich.h"

namespace vellumor::rich {

struct FontVariation {
  std::string axis;  // "wght"
  double value = 0;
  bool operator==(const FontVariation&) const = default;
};

enum class LeadingDistribution : uint8_t { even, proportional };
enum Decoration : uint8_t { kNoDecoration = 0, kUnderline = 1, kLineThrough = 2 };

// A text style: every field left unset inherits from the surrounding style.
struct TextStyle {
  std::optional<std::u16string> fontFamily;
  std::vector<std::u16string> fontFamilyFallback;
  std::optional<double> fontSize;
  std::optional<double> height;  // line height as a multiple of the font size
  std::optional<LeadingDistribution> leadingDistribution;
  std::optional<int> fontWeight;
  std::optional<std::vector<FontVariation>> fontVariations;  // set and empty: no variations
  std::optional<bool> italic;
  std::optional<Color> color;
  std::optional<Color> background;
  uint8_t decoration = kNoDecoration;
  std::optional<Color> decorationColor;
  bool operator==(const TextStyle&) const = default;
};

// The colours handed to the display of rich text.
struct MdTheme {
  Color primary{0xFF4F7CF7};
  Color muted{0xFF9AA3AE};
  Color secondary{0xFF6B7280};
  Color codeBackground{0xFFF3F5F7};
};

struct TextRun {
  int start = 0;
  int end = 0;
  std::u16string text;
  TextStyle style;
  bool operator==(const TextRun&) const = default;
};

// An inline formula view sitting on the alphabetic baseline (built by the formula builder).
struct FormulaPlaceholder {
  int offset = 0;
  std::u16string latex;
  double fontSize = 0;
  Color color;
  std::optional<Color> background;
  bool operator==(const FormulaPlaceholder&) const = default;
};

using Span = std::variant<TextRun, FormulaPlaceholder>;

// (LaTeX, segment style, offset of the placeholder, background or none) -> one span.
using FormulaBuilder =
    std::function<Span(const std::u16string& latex, const TextStyle& style, int offset, std::optional<Color> background)>;
Span staticFormula(const std::u16string& latex, const TextStyle& style, int offset, std::optional<Color> background);

struct SpanOptions {
  int selectionStart = -1;
  int selectionEnd = -1;
  std::optional<Color> selectionColor;
  struct Preview {
    int start = 0;
    int end = 0;
    Color color;
  };
  std::optional<Preview> preview;
  FormulaBuilder formula;  // none: staticFormula
  double blockAir = 0;
};

// The base style must carry a font size.
std::vector<Span> styledSpans(const Styled& styled, const TextStyle& base, const MdTheme& theme,
                              const SpanOptions& options = {});
std::vector<Span> markdownSpans(std::u16string_view stored, const TextStyle& base, const MdTheme& theme,
                                double blockAir = 0);

// The size the text layout reserves for one placeholder, from the formula's own layout.
struct PlaceholderDimensions {
  double width = 0;
  double height = 0;
  double baselineOffset = 0;  // from the top to the alphabetic baseline
  bool operator==(const PlaceholderDimensions&) const = default;
};
// (LaTeX, font size) -> dimensions; the formula painter supplies it.
using FormulaDimensions = std::function<PlaceholderDimensions(const std::u16string& latex, double fontSize)>;
// The dimensions of every placeholder in span order, as the layout needs them before laying out.
std::vector<PlaceholderDimensions> placeholdersOf(const std::vector<Span>& spans, const FormulaDimensions& dimensions);

// Web addresses in a line's content: drawn like links, not marks.
std::vector<std::pair<int, int>> webAddresses(std::u16string_view text);

}  // namespace vellumor::rich
