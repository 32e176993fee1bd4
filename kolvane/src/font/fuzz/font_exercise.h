// Drives everything a caller can reach on a font that may be damaged. Only FontFormatException
// may come out of the reader; anything else escapes to the caller (the fuzzer treats it as a
// crash, the tests as a failure).
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "kolvane/font/gsub.h"
#include "kolvane/font/math_font.h"
#include "kolvane/font/opentype.h"

namespace kolvane::font::fuzzing {

template <typename F>
inline void guarded(F&& f) {
  try {
    f();
  } catch (const FontFormatException&) {
  }
}

// `glyphs` empty: every glyph of the font (up to `maxGlyphs`).
// The font gets exactly these bytes (no slack after them), so a stray read shows under ASan.
inline void exerciseFont(std::vector<uint8_t> bytes, const std::vector<int>& glyphs = {}, int maxGlyphs = 70000) {
  std::shared_ptr<OpenTypeFont> font;
  try {
    font = OpenTypeFont::parse(std::move(bytes));
  } catch (const FontFormatException&) {
    return;
  }
  int count = 0;
  guarded([&] { count = font->glyphCount(); });
  guarded([&] { font->unitsPerEm(); });
  guarded([&] {
    for (uint32_t cp : {0x20u, 0x28u, 0x41u, 0x78u, 0x1D465u}) font->glyphForCodePoint(cp);
  });
  guarded([&] { font->xHeight(); });
  guarded([&] { font->familyName(); });
  guarded([&] {
    if (const GsubTable* g = font->gsub()) g->feature("ssty");
  });
  // Outlines of every glyph; the per-glyph metric queries (which may fail glyph by glyph on a
  // damaged font, each failure an exception) for a sample.
  std::vector<int> all = glyphs;
  if (all.empty()) {
    for (int g = 0; g < count && g < maxGlyphs; ++g) all.push_back(g);
  }
  std::vector<int> sample = glyphs;
  if (sample.empty()) {
    for (int g = 0; g < count && g < 48; ++g) sample.push_back(g);
    for (int g = 48; g < count; g += std::max(1, count / 16)) sample.push_back(g);
    sample.push_back(count);
  }
  std::vector<const OpenTypeFont*> fonts = {font.get()};
  std::shared_ptr<const OpenTypeFont> varied;
  guarded([&] {
    if (!font->axes().empty()) {
      Location location;
      for (const FontAxis& axis : font->axes()) location[axis.tag] = axis.maximum;
      varied = font->instance(location);
      if (varied.get() != font.get()) fonts.push_back(varied.get());
    }
  });
  for (const OpenTypeFont* f : fonts) {
    // A damaged outline table fails every glyph alike (nothing failed is cached, so each one
    // reads the damage again): after a few hundred failures the rest would add nothing.
    // The font keeps every outline; a fuzz input of 65,535 maximal glyphs would fill the memory.
    int failures = 0;
    size_t commands = 0;
    for (int g : all) {
      try {
        commands += f->outline(g).commands().size();
      } catch (const FontFormatException&) {
        if (++failures > 256) break;
      }
      if (commands > (size_t{1} << 22)) break;
    }
    for (int g : sample) {
      guarded([&] { f->advance(g); });
    }
  }
  std::shared_ptr<const MathFont> math;
  guarded([&] { math = MathFont::fromFont(font); });
  if (!math) return;
  guarded([&] {
    for (const std::string& name : MathConstants::names()) math->constant(name);
  });
  guarded([&] { math->minConnectorOverlap(); });
  for (int g : sample) {
    guarded([&] { math->metrics(g); });
    guarded([&] { math->verticalStretch(g); });
    guarded([&] { math->horizontalStretch(g); });
    guarded([&] { math->kernAt(g, MathKernCorner::topRight, 0.3); });
    guarded([&] { math->kernAt(g, MathKernCorner::bottomLeft, -0.3); });
    guarded([&] { math->scriptVariant(g, 2); });
  }
}

}  // namespace kolvane::font::fuzzing
