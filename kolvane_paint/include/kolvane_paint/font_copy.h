// Copies of the math fonts whose character map reaches every glyph: U+F0000 + g is glyph g. The
// text renderer can then draw glyphs that have no code point of their own (size variants,
// assembly pieces, script alternates).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "kolvane/font/opentype.h"

namespace kolvane::paint {

inline constexpr uint32_t kGlyphBase = 0xF0000;
inline constexpr uint32_t kLastCodePoint = 0x10FFFD;

// Everything the background build needs, made on the UI thread; it shares nothing with the font.
struct FontCopyRequest {
  struct Table {
    uint32_t tag = 0, offset = 0, length = 0;
  };
  std::vector<uint8_t> bytes;                          // the whole font file
  std::vector<Table> tables;                           // by tag text, ascending
  std::vector<std::pair<uint32_t, uint32_t>> chars;    // (code point, glyph), ascending, below U+F0000
  uint32_t glyphCount = 0;                             // maxp numGlyphs

  // None when the font has no maxp table.
  static std::optional<FontCopyRequest> of(const font::OpenTypeFont& font);
};

struct CmapGroup {
  uint32_t start = 0, end = 0, glyph = 0;
  friend bool operator==(const CmapGroup&, const CmapGroup&) = default;
};

// Sequential groups of the pairs, then the group that maps U+F0000 + g to g.
std::vector<CmapGroup> cmapGroups(std::span<const std::pair<uint32_t, uint32_t>> chars, uint32_t glyphCount);
// A cmap table with one format 12 subtable shared by the Unicode and Windows UCS-4 records.
std::vector<uint8_t> cmapTable(std::span<const CmapGroup> groups);
// The bytes of the copy; reads nothing but the request (runs on a background thread).
std::vector<uint8_t> buildFontCopy(const FontCopyRequest& request);

uint32_t tagOf(const char tag[4]);

}  // namespace kolvane::paint
