// Glyphs of a requested size: the glyph itself, then the font's size variants, then an assembly
// of its parts. Keeps no state beyond the font; all caching is in the font.
#pragma once

#include "kolvane/layout/box.h"

namespace kolvane::layout {

class Stretcher {
 public:
  explicit Stretcher(const MathFont& font) : font_(&font) {}
  const MathFont& font() const { return *font_; }

  Box glyphBox(int glyph, const ItemInfo& info, double scale, bool mirrorable = false) const;
  Box vertical(int glyph, const ItemInfo& info, double size, double scale) const;
  Box horizontal(int glyph, const ItemInfo& info, double width, double scale) const;
  Box horizontalFit(int glyph, const ItemInfo& info, double width, double scale) const;
  Box horizontalScaled(int glyph, const ItemInfo& info, double width, double scale) const;
  // At most this many repeats of the extenders.
  static constexpr int kMaxRepeats = 500;
  Box assemble(const font::StretchInfo& st, const ItemInfo& info, bool vertical, double size, double scale) const;
  double inkWidth(int glyph, double scale) const;

 private:
  const MathFont* font_;
};

}  // namespace kolvane::layout
