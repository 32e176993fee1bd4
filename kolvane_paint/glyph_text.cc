/*
 * Draws a single math glyph as a one-character paragraph in the font's registered copy. A draw
 * first asks for a usable copy, then derives a text size from the placement, fetches or lays out
 * the paragraph, and places it so that its baseline falls on the glyph's origin. A false result
 * means nothing was drawn and the caller has to use the outline.
 */
#include "kolvane_paint/glyph_text.h"

#include <cmath>
#include <cstdio>

#include "kolvane_paint/engine_font.h"
#include "kolvane_paint/font_copy.h"

namespace kolvane::paint {

namespace {

// Encodes a surrogate pair, so cp must be at least 0x10000. Glyph 5 is U+F0005, which gives 0xDB80
// and 0xDC05.
std::u16string oneCharacter(uint32_t cp) {
  cp -= 0x10000;
  return {char16_t(0xD800 + (cp >> 10)), char16_t(0xDC00 + (cp & 0x3FF))};
}

std::string variationsOf(const layout::MathFont& font) {
  std::string out;
  for (const auto& [tag, value] : font.variations()) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%s%s=%g", out.empty() ? "" : ",", tag.c_str(), value);
    out += buf;
  }
  return out;
}

}  // namespace

const toolkit::TextLayout& GlyphText::paragraph(const Key& key, const layout::MathFont& font,
                                                const std::string& family) {
  // The reference comes from the cache and holds only until another paragraph is added, so it is
  // used at once.
  return paragraphs_.get(key, [&] {
    toolkit::TextStyle style;
    style.family = family;
    style.size = std::get<2>(key);
    style.color = toolkit::Color(std::get<3>(key));
    style.variations = variationsOf(font);
    return toolkit::TextLayout(oneCharacter(std::get<1>(key)), style);
  });
}

EngineFont* GlyphText::copyFor(const layout::MathFont& font, int glyph) {
  EngineFont& copy = EngineFont::of(font);
  // loaded() has to run before ready(), because it is the call that registers a finished build.
  // Glyph 0 is left to the outlines.
  const bool drawable = copy.loaded() && copy.ready() && glyph >= 1 && uint32_t(glyph) < copy.glyphCount() &&
                        kGlyphBase + uint32_t(glyph) <= kLastCodePoint;
  return drawable ? &copy : nullptr;
}

bool GlyphText::canDraw(const layout::MathFont& font, int glyph) { return copyFor(font, glyph) != nullptr; }

bool GlyphText::draw(toolkit::Canvas& canvas, const layout::MathFont& font, int glyph, const Placement& m,
                     toolkit::Color color) {
  EngineFont* copy = copyFor(font, glyph);
  if (!copy) return false;
  const double upem = font.unitsPerEm();
  // The root of the determinant is the mean scale, whatever the rotation or mirroring. With 1000
  // units per em and a scale of 0.02 the size is 20.
  const double size = std::sqrt(std::abs(m.a * m.d - m.b * m.c)) * upem;
  if (!std::isfinite(size) || !(size > 0)) return false;
  const toolkit::TextLayout& para = paragraph({&font, kGlyphBase + uint32_t(glyph), size, color.argb}, font,
                                              copy->family());
  // Paragraph pixels to font units (y up, baseline at 0), then the glyph's placement.
  const double q = upem / size, baseline = para.baseline();
  // In that example q is 50, so an upright glyph gets the identity matrix and is moved up by the
  // baseline.
  const Placement p{m.a * q, m.b * q, -m.c * q, -m.d * q, m.e + m.c * baseline * q, m.f + m.d * baseline * q};
  if (std::abs(p.a - 1) < 1e-9 && std::abs(p.d - 1) < 1e-9 && std::abs(p.b) < 1e-9 && std::abs(p.c) < 1e-9) {
    canvas.drawText(para, {p.e, p.f});
    return true;
  }
  canvas.save();
  canvas.transform(toolkit::Matrix4::affine(p.a, p.b, p.c, p.d, p.e, p.f));
  canvas.drawText(para, {0, 0});
  canvas.restore();
  return true;
}

}  // namespace kolvane::paint
