#include "kolvane_paint/text_shaper.h"

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>

namespace kolvane::paint {

const MathTextFonts& MathTextFonts::standard() {
  static const MathTextFonts fonts{"Latin Modern Roman", "Latin Modern Sans", "Latin Modern Mono",
                                   "Latin Modern Roman Caps", {}};
  return fonts;
}

toolkit::TextStyle MathTextFonts::styleFor(const TextFont& font, std::optional<toolkit::Color> color,
                                           double size) const {
  toolkit::TextStyle style;
  if (font.smallCaps) {
    style.family = romanCaps;
  } else {
    switch (font.family) {
      case TextFamily::roman: style.family = roman; break;
      case TextFamily::sans: style.family = sans; break;
      case TextFamily::mono: style.family = mono; break;
    }
  }
  // The toolkit takes one family string; a comma list lets the matcher fall back in order.
  for (const auto& f : fallbacks) style.family += "," + f;
  style.weight = font.bold ? 700 : 400;
  style.italic = font.italic;
  style.size = size;
  style.lineHeight = 1.0;
  style.color = color.value_or(toolkit::colors::kBlack);
  return style;
}

size_t MathTextFonts::hash() const {
  std::hash<std::string> h;
  size_t v = h(roman) ^ (h(sans) << 1) ^ (h(mono) << 2) ^ (h(romanCaps) << 3);
  size_t f = 0;
  for (const auto& s : fallbacks) f = f * 31 + h(s);
  return v ^ (f << 4);
}

size_t ParagraphTextShaper::KeyHash::operator()(const Key& k) const {
  return std::hash<std::u16string>()(k.text) * 33 + k.font.hash();
}

ParagraphTextShaper::ParagraphTextShaper(MathTextFonts fonts) : fonts_(std::move(fonts)) {}

namespace {

bool hasRightToLeft(const std::u16string& text) {
  for (char16_t u : text)
    if ((u >= 0x0590 && u <= 0x08FF) || (u >= 0xFB1D && u <= 0xFDFF) || (u >= 0xFE70 && u <= 0xFEFF) ||
        (u >= 0xD802 && u <= 0xD803) || (u >= 0xD83A && u <= 0xD83B))  // high halves of U+10800.., U+1E800..
      return true;
  return false;
}

// One unwrapped line. The toolkit takes a paragraph's direction from its first strong character by
// the full Unicode classes, which know more strong characters than our own rule; a leading
// zero-width mark makes the direction exactly the one asked for.
toolkit::TextLayout oneLine(const std::u16string& text, const toolkit::TextStyle& style, bool rightToLeft) {
  std::u16string run = text;
  if (rightToLeft)
    run.insert(run.begin(), u'\u200F');
  else if (hasRightToLeft(text))
    run.insert(run.begin(), u'\u200E');
  toolkit::ParagraphStyle para;
  para.maxLines = 1;
  para.maxWidth = toolkit::kInfinity;
  para.wrap = false;
  return toolkit::TextLayout(run, style, para);
}

}  // namespace

ShapedText ParagraphTextShaper::shape(const std::u16string& text, const TextFont& font) {
  Key key{text, font};
  if (auto it = cache_.find(key); it != cache_.end()) return it->second;
  constexpr double kSize = 100;
  // Measured on the font's own line: the line height factor of 1.0 makes the line one em high,
  // and the leading it takes away is shared by ascent and descent in proportion to them (an even
  // share would cut descenders off the run's box: "pg" would get a depth of 0.08 em).
  toolkit::TextStyle style = fonts_.styleFor(font, std::nullopt, kSize);
  const double factor = style.lineHeight;
  style.lineHeight = 0;
  toolkit::TextLayout para = oneLine(text, style, firstStrongIsRightToLeft(text));
  ShapedText shaped;
  shaped.width = para.width() / kSize;
  double ascent, descent;
  auto lines = para.lines();
  if (!lines.empty()) {
    ascent = lines[0].baseline - lines[0].top;
    descent = lines[0].top + lines[0].height - lines[0].baseline;
  } else {
    ascent = para.baseline();
    descent = para.height() - para.baseline();
  }
  const double natural = ascent + descent;
  if (factor > 0 && natural > 0 && std::isfinite(natural)) {
    ascent *= factor * kSize / natural;
    descent *= factor * kSize / natural;
  }
  shaped.ascent = ascent / kSize;
  shaped.descent = descent / kSize;
  cache_.emplace(std::move(key), shaped);
  return shaped;
}

toolkit::TextLayout ParagraphTextShaper::buildParagraph(const std::u16string& text, const TextFont& font,
                                                        std::optional<toolkit::Color> color, double size,
                                                        std::optional<bool> rightToLeft) const {
  return oneLine(text, fonts_.styleFor(font, color, size), rightToLeft.value_or(firstStrongIsRightToLeft(text)));
}

bool ParagraphTextShaper::firstStrongIsRightToLeft(const std::u16string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    auto in = [c](char32_t a, char32_t b) { return c >= a && c <= b; };
    if (in(0x0590, 0x08FF) || in(0xFB1D, 0xFDFF) || in(0xFE70, 0xFEFF) || in(0x10800, 0x10FFF) ||
        in(0x1E800, 0x1EFFF))
      return true;
    if (in('A', 'Z') || in('a', 'z') || in(0x00C0, 0x024F) || in(0x0370, 0x058F) || in(0x0900, 0x1FFF) ||
        in(0x3040, 0x9FFF) || in(0xAC00, 0xD7AF))
      return false;
  }
  return false;
}

ParagraphTextShaper& ParagraphTextShaper::shaperFor(const MathTextFonts& fonts) {
  struct Hash {
    size_t operator()(const MathTextFonts& f) const { return f.hash(); }
  };
  // One per thread: its cached layouts belong to the thread's own font map.
  thread_local std::unordered_map<MathTextFonts, std::unique_ptr<ParagraphTextShaper>, Hash> shapers;
  auto& slot = shapers[fonts];
  if (!slot) slot = std::make_unique<ParagraphTextShaper>(fonts);
  return *slot;
}

}  // namespace kolvane::paint
