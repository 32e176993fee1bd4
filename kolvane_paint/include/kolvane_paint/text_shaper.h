// Text runs inside formulas: the Latin Modern text families, measured and laid out with the
// toolkit's paragraph engine. UI thread only.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "kolvane/layout/text_font.h"
#include "toolkit/color.h"
#include "toolkit/text.h"

namespace kolvane::paint {

using layout::ShapedText;
using layout::TextFamily;
using layout::TextFont;

struct MathTextFonts {
  std::string roman, sans, mono, romanCaps;
  std::vector<std::string> fallbacks;

  // The text fonts shipped beside the program, by the family names they register under.
  static const MathTextFonts& standard();

  // `slanted` is not part of the style: the painter leans such runs itself.
  toolkit::TextStyle styleFor(const TextFont& font, std::optional<toolkit::Color> color, double size) const;

  friend bool operator==(const MathTextFonts&, const MathTextFonts&) = default;
  size_t hash() const;
};

class ParagraphTextShaper : public layout::ParagraphTextShaper {
 public:
  explicit ParagraphTextShaper(MathTextFonts fonts = MathTextFonts::standard());

  // Metrics in em at size 1; each (text, font) is measured once.
  ShapedText shape(const std::u16string& text, const TextFont& font) override;

  // One line of text; no colour means black (measuring). `rightToLeft`: none = from the text.
  toolkit::TextLayout buildParagraph(const std::u16string& text, const TextFont& font,
                                     std::optional<toolkit::Color> color, double size,
                                     std::optional<bool> rightToLeft = std::nullopt) const;

  // True when the first strongly directional code point is right-to-left.
  static bool firstStrongIsRightToLeft(const std::u16string& text);

  // The one shaper of a font set, made on first request; lives until the process ends.
  static ParagraphTextShaper& shaperFor(const MathTextFonts& fonts);

  const MathTextFonts& fonts() const { return fonts_; }
  size_t cachedRuns() const { return cache_.size(); }

 private:
  struct Key {
    std::u16string text;
    TextFont font;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    size_t operator()(const Key& k) const;
  };

  MathTextFonts fonts_;
  std::unordered_map<Key, ShapedText, KeyHash> cache_;
};

}  // namespace kolvane::paint
