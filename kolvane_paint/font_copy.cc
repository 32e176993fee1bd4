/*
 * Builds a font file in memory that keeps the tables of a math font but swaps its character map
 * for one that also gives each glyph a private code point. The request is first copied out of the
 * font; the build then turns its character pairs into groups, the groups into a cmap table, and
 * lays all tables out behind a fresh directory. No state is shared between calls, which is what
 * lets the build run away from the UI thread.
 */
#include "kolvane_paint/font_copy.h"

#include <algorithm>
#include <string>

namespace kolvane::paint {

namespace {

void put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  b[at] = uint8_t(v >> 8);
  b[at + 1] = uint8_t(v);
}

void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (24 - 8 * i));
}

// Sum of big-endian words over [at, at + length) with the padding to 4 counted as zeros.
uint32_t checksum(std::span<const uint8_t> b, size_t at, size_t length) {
  uint32_t sum = 0;
  for (size_t i = 0; i < length; i += 4) {
    uint32_t word = 0;
    for (size_t k = 0; k < 4; ++k) word = (word << 8) | (i + k < length ? b[at + i + k] : 0);
    // The sum is meant to wrap modulo 2^32, as sfnt checksums do.
    sum += word;
  }
  return sum;
}

// Tags shorter than four characters are padded with spaces, as OpenType writes them.
uint32_t tagOf(const std::string& tag) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i) v = (v << 8) | uint8_t(i < tag.size() ? tag[i] : ' ');
  return v;
}

constexpr uint32_t kCmap = 0x636D6170, kHead = 0x68656164, kCff = 0x43464620, kCff2 = 0x43464632;

}  // namespace

uint32_t tagOf(const char tag[4]) { return tagOf(std::string(tag, 4)); }

std::optional<FontCopyRequest> FontCopyRequest::of(const font::OpenTypeFont& font) {
  const auto maxp = font.tableRecord("maxp");
  const std::span<const uint8_t> bytes = font.bytes();
  // The glyph count is the 16-bit field at offset 4 of maxp, so six readable bytes are enough.
  if (!maxp || maxp->length < 6 || size_t(maxp->offset) + 6 > bytes.size()) return std::nullopt;
  FontCopyRequest r;
  r.bytes.assign(bytes.begin(), bytes.end());
  r.glyphCount = (uint32_t(bytes[maxp->offset + 4]) << 8) | bytes[maxp->offset + 5];
  std::vector<std::string> tags = font.tableTags();
  // An sfnt directory must be in ascending tag order, and buildFontCopy writes the tables in the
  // order it finds here.
  std::sort(tags.begin(), tags.end());
  for (const auto& tag : tags) {
    auto rec = font.tableRecord(tag);
    if (!rec) continue;
    // A record that points past the file is cut to what is there: the copy stays readable.
    uint64_t offset = std::min<uint64_t>(rec->offset, bytes.size());
    uint64_t length = std::min<uint64_t>(rec->length, bytes.size() - offset);
    r.tables.push_back({tagOf(tag), uint32_t(offset), uint32_t(length)});
  }
  for (uint32_t c : font.codePoints()) {
    // Code points from kGlyphBase up are given over to the glyph group; keeping the font's own
    // would make groups overlap.
    if (c >= kGlyphBase) continue;
    r.chars.emplace_back(c, uint32_t(std::max(0, font.glyphForCodePoint(c))));
  }
  std::sort(r.chars.begin(), r.chars.end());
  r.chars.erase(std::unique(r.chars.begin(), r.chars.end(),
                            [](const auto& a, const auto& b) { return a.first == b.first; }),
                r.chars.end());
  return r;
}

std::vector<CmapGroup> cmapGroups(std::span<const std::pair<uint32_t, uint32_t>> chars, uint32_t glyphCount) {
  std::vector<CmapGroup> groups;
  for (const auto& [c, g] : chars) {
    if (!groups.empty()) {
      CmapGroup& last = groups.back();
      // A pair extends the last group only if code point and glyph both advance by one. (65, 10),
      // (66, 11), (67, 20) give {65, 66, 10} and {67, 67, 20}. The pairs must arrive sorted
      // without duplicates.
      if (c == last.end + 1 && g == last.glyph + (c - last.start)) {
        last.end = c;
        continue;
      }
    }
    groups.push_back({c, c, g});
  }
  // Appended last because it lies above every pair a request holds, which keeps the groups
  // ascending. Three glyphs give U+F0000 to U+F0002.
  if (glyphCount > 0) groups.push_back({kGlyphBase, std::min(kGlyphBase + glyphCount - 1, kLastCodePoint), 0});
  return groups;
}

std::vector<uint8_t> cmapTable(std::span<const CmapGroup> groups) {
  const uint32_t g = uint32_t(groups.size());
  // 4 bytes of header and two 8-byte encoding records put the subtable at offset 20; its own
  // 16-byte header puts the groups at 36.
  std::vector<uint8_t> b(36 + 12 * size_t(g), 0);
  put16(b, 0, 0);
  put16(b, 2, 2);
  put16(b, 4, 0);
  put16(b, 6, 4);
  put32(b, 8, 20);
  put16(b, 12, 3);
  put16(b, 14, 10);
  put32(b, 16, 20);
  put16(b, 20, 12);
  put16(b, 22, 0);
  put32(b, 24, 16 + 12 * g);
  put32(b, 28, 0);
  put32(b, 32, g);
  for (uint32_t i = 0; i < g; ++i) {
    put32(b, 36 + 12 * i, groups[i].start);
    put32(b, 40 + 12 * i, groups[i].end);
    put32(b, 44 + 12 * i, groups[i].glyph);
  }
  return b;
}

std::vector<uint8_t> buildFontCopy(const FontCopyRequest& request) {
  const auto groups = cmapGroups(request.chars, request.glyphCount);
  const std::vector<uint8_t> cmap = cmapTable(groups);
  const size_t n = request.tables.size();
  auto padded = [](size_t len) { return (len + 3) & ~size_t(3); };
  size_t total = 12 + 16 * n;
  bool cff = false;
  for (const auto& t : request.tables) {
    total += padded(t.tag == kCmap ? cmap.size() : t.length);
    cff = cff || t.tag == kCff || t.tag == kCff2;
  }
  // Zero filling supplies the padding between tables, so only real bytes are copied below.
  std::vector<uint8_t> out(total, 0);
  put32(out, 0, cff ? 0x4F54544F : 0x00010000);
  uint32_t power = 1, log = 0;
  while (power * 2 <= n) {
    power *= 2;
    ++log;
  }
  // The binary search fields follow from the largest power of two not above n: ten tables give
  // 128, 3 and 32.
  put16(out, 4, uint32_t(n));
  put16(out, 6, n ? 16 * power : 0);
  put16(out, 8, n ? log : 0);
  put16(out, 10, n ? uint32_t(16 * n - 16 * power) : 0);
  size_t at = 12 + 16 * n;
  std::optional<size_t> head;
  for (size_t i = 0; i < n; ++i) {
    const auto& t = request.tables[i];
    size_t length = t.length;
    if (t.tag == kCmap) {
      length = cmap.size();
      std::copy(cmap.begin(), cmap.end(), out.begin() + at);
    } else {
      const size_t end = std::min(request.bytes.size(), size_t(t.offset) + t.length);
      if (t.offset < end) std::copy(request.bytes.begin() + t.offset, request.bytes.begin() + end, out.begin() + at);
    }
    // The adjustment field of head must be zero while the checksums of the table and the file are
    // taken, so it is cleared before the directory entry is written.
    if (t.tag == kHead && length >= 12) {
      put32(out, at + 8, 0);
      head = at;
    }
    const size_t rec = 12 + 16 * i;
    put32(out, rec, t.tag);
    put32(out, rec + 4, checksum(out, at, length));
    put32(out, rec + 8, uint32_t(at));
    put32(out, rec + 12, uint32_t(length));
    at += padded(length);
  }
  // Comes last, since it depends on every other byte: it brings the sum of the whole file to
  // 0xB1B0AFBA.
  if (head) put32(out, *head + 8, 0xB1B0AFBAu - checksum(out, 0, out.size()));
  return out;
}

}  // namespace kolvane::paint
