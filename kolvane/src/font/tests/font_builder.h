// Builds small fonts byte by byte for the tests: marker values, missing tables, damage.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace kolvane::font::testing {

// A big-endian byte writer.
class Bytes {
 public:
  Bytes() = default;
  Bytes(std::initializer_list<uint8_t> b) : b_(b) {}
  Bytes& u8(uint32_t v);
  Bytes& u16(uint32_t v);
  Bytes& i16(int32_t v) { return u16(static_cast<uint16_t>(v)); }
  Bytes& u24(uint32_t v);
  Bytes& u32(uint32_t v);
  Bytes& i32(int32_t v) { return u32(static_cast<uint32_t>(v)); }
  Bytes& fixed(double v) { return i32(static_cast<int32_t>(v * 65536)); }
  Bytes& f2dot14(double v) { return i16(static_cast<int32_t>(v * 16384)); }
  Bytes& tag(const std::string& t);
  Bytes& append(const Bytes& other);
  Bytes& append(const std::vector<uint8_t>& other);
  Bytes& zeros(size_t n);
  // Overwrites a u16 at an offset already written.
  Bytes& patch16(size_t at, uint32_t v);
  size_t size() const { return b_.size(); }
  const std::vector<uint8_t>& bytes() const { return b_; }
  operator const std::vector<uint8_t>&() const { return b_; }

 private:
  std::vector<uint8_t> b_;
};

using Tables = std::vector<std::pair<std::string, Bytes>>;

// An sfnt with the tables in the given order.
std::vector<uint8_t> sfnt(const Tables& tables, uint32_t version = 0x00010000);

// Common tables.
Bytes head(int unitsPerEm = 1000, int indexToLocFormat = 0);
Bytes maxp(int glyphCount);
Bytes hhea(int numberOfHMetrics);
Bytes hmtx(const std::vector<std::pair<int, int>>& longMetrics, const std::vector<int>& shortLsbs = {});
// name table; records are (platform, language, name id, text); platform 3 texts are UTF-16BE
// (ASCII only), platform 1 one byte per character.
Bytes name(const std::vector<std::tuple<int, int, int, std::string>>& records);

struct Segment {
  uint32_t start, end;
  int32_t idDelta;
  std::vector<uint16_t> glyphIds;  // non-empty: idRangeOffset form
};
Bytes cmapFormat4(const std::vector<Segment>& segments);  // appends the 0xFFFF segment
Bytes cmapFormat12(const std::vector<std::tuple<uint32_t, uint32_t, uint32_t>>& groups);
Bytes cmapFormat6();
// A cmap with records (platform, encoding, subtable).
Bytes cmap(const std::vector<std::tuple<int, int, Bytes>>& records);

// A CFF table with one font, the given charstrings and optional local/global subroutines.
struct CffContents {
  std::vector<Bytes> charStrings;
  std::vector<Bytes> localSubrs;
  std::vector<Bytes> globalSubrs;
  Bytes topDictExtra;        // more Top DICT entries (raw bytes)
  bool withCharStrings = true;
  bool emptyTopDictIndex = false;
};
Bytes cff(const CffContents& contents);
// A CID-keyed CFF: FDArray of the given FDs (each its local subroutines and an optional FontMatrix
// given as raw DICT operand bytes) and FDSelect format 3 from (first glyph, FD) ranges.
struct CffFd {
  std::vector<Bytes> localSubrs;
  Bytes fontMatrix;  // operands of 12 7, empty for none
};
Bytes cidCff(const std::vector<Bytes>& charStrings, const std::vector<CffFd>& fds,
             const std::vector<std::pair<int, int>>& ranges, const Bytes& topMatrix = Bytes());
// DICT operand encodings.
Bytes dictInt(int32_t v);  // always the 5-byte form
Bytes csInt(int v);        // charstring integer (1 to 3 bytes)
Bytes csFixed(double v);   // 255 + 16.16
// Charstring text: integers, decimals (16.16), raw bytes "0x15" and operator names, e.g.
// "10 20 rmoveto 5 hlineto endchar".
Bytes charstring(const std::string& text);

// glyf/loca (short form). Each glyph is raw glyf data (empty for no outline).
std::pair<Bytes, Bytes> glyfLoca(const std::vector<Bytes>& glyphs);
// A simple glyph: contours of (x, y, on-curve) points, coordinates as 16-bit deltas.
Bytes simpleGlyph(const std::vector<std::vector<std::tuple<int, int, bool>>>& contours);
struct ComponentRef {
  int glyph;
  int arg1 = 0, arg2 = 0;
  bool xyOffsets = true;
  double scale = 0;  // 0: no scale
};
Bytes compositeGlyph(const std::vector<ComponentRef>& components);

Bytes fvar(const std::vector<std::tuple<std::string, double, double, double>>& axes);
Bytes avar(const std::vector<std::vector<std::pair<double, double>>>& maps);

}  // namespace kolvane::font::testing
