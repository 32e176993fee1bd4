// Draws math glyphs with the toolkit's text renderer from the font copies, one-character
// paragraphs kept in a bounded least-recently-used cache.
#pragma once

#include <cstdint>
#include <tuple>

#include "kolvane_paint/lru_cache.h"
#include "kolvane/layout/box.h"
#include "toolkit/canvas.h"
#include "toolkit/text.h"

namespace kolvane::paint {

class EngineFont;

// From font units (y up) to canvas pixels: x' = a x + c y + e, y' = b x + d y + f.
struct Placement {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
  toolkit::Point map(toolkit::Point p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
};

class GlyphText {
 public:
  static constexpr size_t kCapacity = 2048;

  // False when the glyph must be drawn another way (copy not ready, glyph out of range, bad size).
  bool draw(toolkit::Canvas& canvas, const layout::MathFont& font, int glyph, const Placement& placement,
            toolkit::Color color);

  // Whether draw would draw it as text (ignoring the size).
  bool canDraw(const layout::MathFont& font, int glyph);

  size_t size() const { return paragraphs_.size(); }

 private:
  // The font's copy when it can draw the glyph now, else null.
  EngineFont* copyFor(const layout::MathFont& font, int glyph);
  using Key = std::tuple<const layout::MathFont*, uint32_t, double, uint32_t>;
  const toolkit::TextLayout& paragraph(const Key& key, const layout::MathFont& font, const std::string& family);

  LruCache<Key, toolkit::TextLayout> paragraphs_{kCapacity};
};

}  // namespace kolvane::paint
