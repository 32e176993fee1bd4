// Text fonts requested by formulas and the text shaper the caller hands to the layout.
#pragma once

#include <cstddef>
#include <string>

namespace kolvane::layout {

enum class TextFamily { roman, sans, mono };

struct TextFont {
  TextFamily family = TextFamily::roman;
  bool bold = false;
  bool italic = false;
  bool smallCaps = false;
  bool slanted = false;

  friend bool operator==(const TextFont&, const TextFont&) = default;
  size_t hash() const { return static_cast<size_t>(family) * 16 + bold * 8 + italic * 4 + smallCaps * 2 + slanted; }
  // "roman", "sans+bold+italic+sc"
  std::string toString() const;
};

// Width, ascent and descent of a run in em for a 1 em font size.
struct ShapedText {
  double width = 0;
  double ascent = 0;
  double descent = 0;
};

// Measures text runs for the layout. The real one lives with the painter; tests use a fake.
// Called on the layout's thread only; implementations may cache by (text, font).
class ParagraphTextShaper {
 public:
  virtual ~ParagraphTextShaper() = default;
  virtual ShapedText shape(const std::u16string& text, const TextFont& font) = 0;
};

}  // namespace kolvane::layout
