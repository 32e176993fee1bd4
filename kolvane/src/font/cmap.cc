/*
 * Expands one subtable of a font's cmap into a code point to glyph map. parseCmap ranks each
 * encoding record by platform, encoding and the format word it points at, then hands the best
 * offset to format4 or format12, which fill the Cmap through put. Subtables are not merged, so a
 * code found just in a lower-ranked one is missing from the result.
 */
#include <algorithm>

#include "detail/cmap.h"

namespace kolvane::font::detail {

namespace {
// A hostile format 12 group can span billions of codes: groups are clamped to the Unicode range
// and the whole map to that many entries.
constexpr uint32_t kMaxCodePoint = 0x10FFFF;
constexpr size_t kMaxEntries = 0x110000;
// Codes visited while expanding: segments and groups may overlap, so the visits are bounded too.
constexpr int64_t kMaxVisits = 4 * 0x110000;

// Higher wins and 0 means unusable. Format 12 beats format 4, whose codes are 16-bit, and within a
// format platform 3 beats platform 0.
int rank(uint32_t platform, uint32_t encoding, uint32_t format) {
  if (platform == 3 && encoding == 10 && format == 12) return 4;
  if (platform == 0 && format == 12) return 3;
  if (platform == 3 && encoding == 1 && format == 4) return 2;
  if (platform == 0 && format == 4) return 1;
  return 0;
}

void format4(const FontReader& r, int64_t s, Cmap& map) {
  int64_t visits = 0;
  const int64_t segX2 = r.u16(s + 6);
  const int64_t segs = segX2 / 2;
  for (int64_t i = 0; i < segs; ++i) {
    const uint32_t endCode = r.u16(s + 14 + 2 * i);
    const uint32_t startCode = r.u16(s + 16 + segX2 + 2 * i);
    const uint32_t idDelta = r.u16(s + 16 + 2 * segX2 + 2 * i);
    const int64_t P = s + 16 + 3 * segX2 + 2 * i;
    const uint32_t idRangeOffset = r.u16(P);
    for (uint32_t c = startCode; c <= endCode && c < 0xFFFF; ++c) {
      if (++visits > kMaxVisits) return;
      uint32_t glyph;
      if (idRangeOffset == 0) {
        // The sum wraps at 65536, so a large idDelta acts as a negative one: 0x41 + 0xFFE4 =
        // 0x10025, which gives glyph 0x25.
        glyph = (c + idDelta) & 0xFFFF;
      } else {
        // The offset counts bytes from its own position P: with P = 1000, an offset of 8 and c
        // three above startCode, the glyph is read at 1014.
        const uint32_t g = r.u16(P + idRangeOffset + 2 * int64_t{c - startCode});
        glyph = g != 0 ? (g + idDelta) & 0xFFFF : 0;
      }
      if (glyph != 0) map.put(c, static_cast<int>(glyph));
    }
  }
}

void format12(const FontReader& r, int64_t s, Cmap& map) {
  int64_t visits = 0;
  const int64_t groups = r.u32(s + 12);
  for (int64_t i = 0; i < groups; ++i) {
    const int64_t g = s + 16 + 12 * i;
    const uint32_t start = r.u32(g), end = std::min(r.u32(g + 4), kMaxCodePoint), glyph = r.u32(g + 8);
    if (end < start) continue;
    for (uint32_t c = start; c <= end; ++c) {
      if (++visits > kMaxVisits) return;
      if (map.glyphs.size() >= kMaxEntries && !map.glyphs.count(c)) return;
      const uint64_t id = uint64_t{glyph} + (c - start);
      map.put(c, static_cast<int>(std::min<uint64_t>(id, 0x7FFFFFFF)));
    }
  }
}
}  // namespace

Cmap parseCmap(const FontReader& r, int64_t cmap) {
  Cmap map;
  const int64_t count = r.u16(cmap + 2);
  int best = 0;
  int64_t bestOffset = 0;
  uint32_t bestFormat = 0;
  for (int64_t i = 0; i < count; ++i) {
    const int64_t rec = cmap + 4 + 8 * i;
    const uint32_t platform = r.u16(rec), encoding = r.u16(rec + 2);
    const int64_t offset = cmap + r.u32(rec + 4);
    const uint32_t format = r.u16(offset);
    const int k = rank(platform, encoding, format);
    // Strictly greater, so the first of two equally ranked records is kept.
    if (k > best) {
      best = k;
      bestOffset = offset;
      bestFormat = format;
    }
  }
  if (best == 0) return map;
  if (bestFormat == 12) format12(r, bestOffset, map);
  else format4(r, bestOffset, map);
  return map;
}

}  // namespace kolvane::font::detail
