/*
 * Writes font tables and whole fonts as raw big-endian bytes, so that tests control each field.
 * The table functions return byte buffers, which callers pair with tags and pass to sfnt to be
 * joined in the order given. Counts are not checked across tables, so the caller keeps glyph
 * counts, metrics and outlines in step. Where a table points at later data, its pieces are built
 * and measured first and then joined in the order the offsets assumed. The CFF builders also write
 * offsets at a fixed width, so a trial pass with zeros already has the final size.
 */
#include "font_builder.h"

#include <cmath>
#include <map>
#include <sstream>
#include <tuple>

namespace kolvane::font::testing {

// Only the low 8 bits are kept, and the wider writers rely on that: u16(0x1234) appends 0x12, then
// 0x34. A value too large for its field loses its high bits without an error.
Bytes& Bytes::u8(uint32_t v) {
  b_.push_back(static_cast<uint8_t>(v));
  return *this;
}
Bytes& Bytes::u16(uint32_t v) { return u8(v >> 8).u8(v); }
Bytes& Bytes::u24(uint32_t v) { return u8(v >> 16).u8(v >> 8).u8(v); }
Bytes& Bytes::u32(uint32_t v) { return u8(v >> 24).u8(v >> 16).u8(v >> 8).u8(v); }
// Short tags are padded with spaces and long ones cut, so the result is four bytes whatever the
// length; "CFF" becomes "CFF ".
Bytes& Bytes::tag(const std::string& t) {
  for (int i = 0; i < 4; ++i) u8(i < static_cast<int>(t.size()) ? static_cast<uint8_t>(t[i]) : ' ');
  return *this;
}
Bytes& Bytes::append(const Bytes& o) { return append(o.b_); }
Bytes& Bytes::append(const std::vector<uint8_t>& o) {
  b_.insert(b_.end(), o.begin(), o.end());
  return *this;
}
Bytes& Bytes::zeros(size_t n) {
  for (size_t i = 0; i < n; ++i) b_.push_back(0);
  return *this;
}
// Both bytes must exist already: at() throws std::out_of_range instead of growing the buffer.
Bytes& Bytes::patch16(size_t at, uint32_t v) {
  b_.at(at) = static_cast<uint8_t>(v >> 8);
  b_.at(at + 1) = static_cast<uint8_t>(v);
  return *this;
}

std::vector<uint8_t> sfnt(const Tables& tables, uint32_t version) {
  Bytes out;
  // The three zeros after the count are the binary search hints, left unset.
  out.u32(version).u16(static_cast<uint32_t>(tables.size())).u16(0).u16(0).u16(0);
  // Data starts after the 12-byte header and one 16-byte record per table, at 44 for two tables.
  uint32_t offset = 12 + 16 * static_cast<uint32_t>(tables.size());
  std::vector<uint32_t> offsets;
  for (const auto& [tag, data] : tables) {
    offsets.push_back(offset);
    // Each table starts on a multiple of four, so 54 bytes of data take up 56.
    offset += static_cast<uint32_t>((data.size() + 3) & ~size_t{3});
  }
  for (size_t i = 0; i < tables.size(); ++i) {
    // The checksum stays zero, and the length is the real one without padding.
    out.tag(tables[i].first).u32(0).u32(offsets[i]).u32(static_cast<uint32_t>(tables[i].second.size()));
  }
  for (const auto& [tag, data] : tables) {
    out.append(data);
    // The padding must follow the same rounding as the offsets above, or later tables would not be
    // where their records say.
    out.zeros(((data.size() + 3) & ~size_t{3}) - data.size());
  }
  return out.bytes();
}

Bytes head(int upem, int indexToLoc) {
  Bytes b;
  // These fields fill bytes 0 to 43, with unitsPerEm at 18; the 16 zeros are the two dates and the
  // 8 zeros the bounding box.
  b.u32(0x00010000).u32(0).u32(0).u32(0x5F0F3CF5).u16(0).u16(upem).zeros(16).zeros(8);
  // macStyle .. fontDirectionHint at 44..49, indexToLocFormat at 50, glyphDataFormat at 52.
  b.zeros(50 - b.size());
  b.i16(indexToLoc).i16(0);
  return b;
}

// Version 0.5 is the six-byte form that ends after the glyph count, without the TrueType limits.
Bytes maxp(int glyphCount) { return Bytes().u32(0x00005000).u16(glyphCount); }

Bytes hhea(int n) {
  Bytes b;
  // The count of long metrics is the last field, at offset 34, and has to match the number of
  // pairs given to hmtx.
  b.u32(0x00010000).zeros(30).u16(n);
  return b;
}

// Glyphs after the long metrics have only a side bearing and share the last advance.
Bytes hmtx(const std::vector<std::pair<int, int>>& longMetrics, const std::vector<int>& shortLsbs) {
  Bytes b;
  for (auto [adv, lsb] : longMetrics) b.u16(adv).i16(lsb);
  for (int lsb : shortLsbs) b.i16(lsb);
  return b;
}

Bytes name(const std::vector<std::tuple<int, int, int, std::string>>& records) {
  Bytes strings;
  Bytes b;
  // The third field is where the strings begin, 18 for one record; the offsets in the records
  // count from there.
  b.u16(0).u16(static_cast<uint32_t>(records.size())).u16(6 + 12 * static_cast<uint32_t>(records.size()));
  for (const auto& [platform, language, id, text] : records) {
    Bytes s;
    for (char c : text) {
      if (platform == 1) s.u8(static_cast<uint8_t>(c));
      else s.u16(static_cast<uint8_t>(c));
    }
    // The string's offset is the size of the pool before the text is added, so the append has to
    // come after this line.
    b.u16(platform).u16(platform == 3 ? 1 : 0).u16(language).u16(id).u16(static_cast<uint32_t>(s.size()))
        .u16(static_cast<uint32_t>(strings.size()));
    strings.append(s);
  }
  return b.append(strings);
}

Bytes cmapFormat4(const std::vector<Segment>& input) {
  std::vector<Segment> segs = input;
  // The closing segment maps 0xFFFF to glyph 0, since adding the delta 1 wraps around at 16 bits.
  // It goes last because segments are sorted by end code, an order the caller must keep for its
  // own.
  segs.push_back({0xFFFF, 0xFFFF, 1, {}});
  const uint32_t n = static_cast<uint32_t>(segs.size());
  Bytes ends, starts, deltas, ranges, glyphs;
  // idRangeOffset counts from its own position to the glyph array that follows all ranges.
  uint32_t glyphIndex = 0;
  for (uint32_t i = 0; i < n; ++i) {
    ends.u16(segs[i].end);
    starts.u16(segs[i].start);
    deltas.i16(segs[i].idDelta);
    if (segs[i].glyphIds.empty()) {
      ranges.u16(0);
    } else {
      // From entry i there are n - i entries of two bytes to the glyph array, then the ids already
      // used by earlier segments. With n = 3, i = 1 and no ids before, the offset is 4.
      ranges.u16(2 * (n - i) + 2 * glyphIndex);
      for (uint16_t g : segs[i].glyphIds) glyphs.u16(g);
      glyphIndex += static_cast<uint32_t>(segs[i].glyphIds.size());
    }
  }
  Bytes b;
  b.u16(4).u16(0).u16(0).u16(2 * n).u16(0).u16(0).u16(0);
  b.append(ends).u16(0).append(starts).append(deltas).append(ranges).append(glyphs);
  // The length is known only now, so it replaces the zero written at offset 2.
  b.patch16(2, static_cast<uint32_t>(b.size()));
  return b;
}

Bytes cmapFormat12(const std::vector<std::tuple<uint32_t, uint32_t, uint32_t>>& groups) {
  Bytes b;
  // The length covers the 16-byte header and 12 bytes per group, 40 for two groups.
  b.u16(12).u16(0).u32(16 + 12 * static_cast<uint32_t>(groups.size())).u32(0).u32(static_cast<uint32_t>(groups.size()));
  for (auto [s, e, g] : groups) b.u32(s).u32(e).u32(g);
  return b;
}

Bytes cmapFormat6() {
  Bytes b;
  // A fixed subtable of 12 bytes that maps the single code 0x41 to glyph 7.
  b.u16(6).u16(12).u16(0).u16(0x41).u16(1).u16(7);
  return b;
}

Bytes cmap(const std::vector<std::tuple<int, int, Bytes>>& records) {
  Bytes b;
  b.u16(0).u16(static_cast<uint32_t>(records.size()));
  // Subtable offsets count from the start of the cmap, after 4 bytes of header and 8 per record.
  // The subtables must then follow in record order.
  uint32_t offset = 4 + 8 * static_cast<uint32_t>(records.size());
  for (const auto& [p, e, sub] : records) {
    b.u16(p).u16(e).u32(offset);
    offset += static_cast<uint32_t>(sub.size());
  }
  for (const auto& r : records) b.append(std::get<2>(r));
  return b;
}

Bytes dictInt(int32_t v) { return Bytes().u8(29).i32(v); }

Bytes csInt(int v) {
  // One byte covers -107 to 107, stored as 32 to 246, so 0 is 139.
  if (v >= -107 && v <= 107) return Bytes().u8(static_cast<uint8_t>(v + 139));
  if (v >= 108 && v <= 1131) {
    // For 500, w is 392, which gives the bytes 248 and 136; reading back, 1 * 256 + 136 + 108 is
    // 500.
    const int w = v - 108;
    return Bytes().u8(static_cast<uint8_t>(247 + w / 256)).u8(static_cast<uint8_t>(w % 256));
  }
  if (v <= -108 && v >= -1131) {
    // The negative range mirrors the one above with other lead bytes: -500 becomes 252 and 136.
    const int w = -v - 108;
    return Bytes().u8(static_cast<uint8_t>(251 + w / 256)).u8(static_cast<uint8_t>(w % 256));
  }
  // The remaining values take a 16-bit form, so anything outside -32768 to 32767 wraps.
  return Bytes().u8(28).i16(v);
}

// Rounds to the nearest 1/65536; 0.5 is stored as 32768.
Bytes csFixed(double v) { return Bytes().u8(255).i32(static_cast<int32_t>(std::lround(v * 65536))); }

namespace {
Bytes index(const std::vector<Bytes>& items) {
  Bytes b;
  b.u16(static_cast<uint32_t>(items.size()));
  // An empty INDEX is the two-byte count alone, with no offset size and no offsets.
  if (items.empty()) return b;
  b.u8(4);
  // Offsets count from the byte before the data, so the first is 1. Items of 3 and 5 bytes give 1,
  // 4 and 9, one offset more than there are items.
  uint32_t off = 1;
  b.u32(off);
  for (const Bytes& it : items) b.u32(off += static_cast<uint32_t>(it.size()));
  for (const Bytes& it : items) b.append(it);
  return b;
}
}  // namespace

Bytes cff(const CffContents& contents) {
  // Layout: header, Name INDEX, Top DICT INDEX, String INDEX, Global Subrs, CharStrings,
  // Private DICT, local Subrs. The Top DICT uses fixed-size operands so its size is known.
  const Bytes header = Bytes().u8(1).u8(0).u8(4).u8(4);
  const Bytes names = index({Bytes().tag("Test")});
  const Bytes strings = index({});
  const Bytes gsubrs = index(contents.globalSubrs);
  const Bytes charStrings = index(contents.charStrings);
  const Bytes lsubrs = index(contents.localSubrs);
  auto topDict = [&](uint32_t csOffset, uint32_t privSize, uint32_t privOffset) {
    Bytes d;
    // Leaving out operator 17 gives a font whose Top DICT does not say where its charstrings are.
    if (contents.withCharStrings) d.append(dictInt(static_cast<int32_t>(csOffset))).u8(17);
    d.append(dictInt(static_cast<int32_t>(privSize))).append(dictInt(static_cast<int32_t>(privOffset))).u8(18);
    d.append(contents.topDictExtra);
    return d;
  };
  const Bytes privDict = contents.localSubrs.empty() ? Bytes() : Bytes().append(dictInt(0)).u8(19);
  // Integers take five bytes whatever their value, so a Top DICT full of zeros is as long as the
  // final one.
  const size_t topSize = index({topDict(0, 0, 0)}).size();
  const uint32_t csOffset = static_cast<uint32_t>(header.size() + names.size() +
                                                  (contents.emptyTopDictIndex ? 2 : topSize) + strings.size() +
                                                  gsubrs.size());
  const uint32_t privOffset = csOffset + static_cast<uint32_t>(charStrings.size());
  Bytes priv = privDict;
  if (!contents.localSubrs.empty()) {
    // Operator 19 holds the subroutines' offset from the start of the Private DICT. The DICT is
    // one operand and one operator, six bytes, and the subroutines follow directly, so the offset
    // is the DICT's own size.
    priv = Bytes().append(dictInt(static_cast<int32_t>(privDict.size()))).u8(19);
  }
  Bytes b;
  b.append(header).append(names);
  b.append(contents.emptyTopDictIndex ? index({}) : index({topDict(csOffset, static_cast<uint32_t>(priv.size()), privOffset)}));
  // This order must match the sums for csOffset and privOffset above.
  b.append(strings).append(gsubrs).append(charStrings).append(priv).append(lsubrs);
  return b;
}

Bytes cidCff(const std::vector<Bytes>& charStrings, const std::vector<CffFd>& fds,
             const std::vector<std::pair<int, int>>& ranges, const Bytes& topMatrix) {
  const Bytes header = Bytes().u8(1).u8(0).u8(4).u8(4);
  const Bytes names = index({Bytes().tag("Test")});
  const Bytes strings = index({});
  const Bytes gsubrs = index({});
  const Bytes cs = index(charStrings);
  auto top = [&](uint32_t csAt, uint32_t fdaAt, uint32_t fdsAt) {
    Bytes d;
    d.append(dictInt(static_cast<int32_t>(csAt))).u8(17);
    d.append(dictInt(static_cast<int32_t>(fdaAt))).u8(12).u8(36);
    d.append(dictInt(static_cast<int32_t>(fdsAt))).u8(12).u8(37);
    if (topMatrix.size()) d.append(topMatrix).u8(12).u8(7);
    return d;
  };
  // Each FD: Private DICT "<size> Subrs" followed by its subroutines.
  std::vector<Bytes> privates;
  for (const CffFd& fd : fds) {
    Bytes p;
    // The six is this DICT's own length, five bytes of operand and one of operator, so the
    // subroutine INDEX right after it is found.
    if (!fd.localSubrs.empty()) p.append(dictInt(6)).u8(19);
    p.append(index(fd.localSubrs));
    privates.push_back(p);
  }
  auto fdDict = [&](size_t i, uint32_t privAt) {
    Bytes d;
    const uint32_t privSize = fds[i].localSubrs.empty() ? 0 : 6;
    d.append(dictInt(static_cast<int32_t>(privSize))).append(dictInt(static_cast<int32_t>(privAt))).u8(18);
    if (fds[i].fontMatrix.size()) d.append(fds[i].fontMatrix).u8(12).u8(7);
    return d;
  };
  std::vector<Bytes> fdDicts;
  // A first set with offset 0 serves only to measure the FDArray; the real offsets depend on that
  // size and are filled in below.
  for (size_t i = 0; i < fds.size(); ++i) fdDicts.push_back(fdDict(i, 0));
  Bytes select;
  select.u8(3).u16(static_cast<uint32_t>(ranges.size()));
  for (auto [first, fd] : ranges) select.u16(first).u8(fd);
  // The closing glyph number ends the last range. Ranges {0, 0} and {3, 1} over five charstrings
  // put glyphs 0 to 2 in FD 0 and glyphs 3 and 4 in FD 1.
  select.u16(static_cast<uint32_t>(charStrings.size()));
  const uint32_t topSize = static_cast<uint32_t>(index({top(0, 0, 0)}).size());
  const uint32_t csAt = static_cast<uint32_t>(header.size() + names.size() + topSize + strings.size() + gsubrs.size());
  const uint32_t fdaAt = csAt + static_cast<uint32_t>(cs.size());
  const uint32_t fdsAt = fdaAt + static_cast<uint32_t>(index(fdDicts).size());
  uint32_t privAt = fdsAt + static_cast<uint32_t>(select.size());
  fdDicts.clear();
  for (size_t i = 0; i < fds.size(); ++i) {
    fdDicts.push_back(fdDict(i, privAt));
    // The step includes the subroutine INDEX, which is two bytes even for an FD without
    // subroutines.
    privAt += static_cast<uint32_t>(privates[i].size());
  }
  Bytes b;
  b.append(header).append(names).append(index({top(csAt, fdaAt, fdsAt)})).append(strings).append(gsubrs).append(cs);
  b.append(index(fdDicts)).append(select);
  for (const Bytes& p : privates) b.append(p);
  return b;
}

std::pair<Bytes, Bytes> glyfLoca(const std::vector<Bytes>& glyphs) {
  Bytes glyf, loca;
  for (const Bytes& g : glyphs) {
    // Short loca entries hold half the offset, so each glyph must start at an even byte: after one
    // of 13 bytes the next entry is 7. An empty glyph shows as two equal entries, and glyf data
    // has to stay below 128 KiB.
    loca.u16(static_cast<uint32_t>(glyf.size() / 2));
    glyf.append(g);
    if (glyf.size() % 2) glyf.u8(0);
  }
  loca.u16(static_cast<uint32_t>(glyf.size() / 2));
  return {glyf, loca};
}

Bytes simpleGlyph(const std::vector<std::vector<std::tuple<int, int, bool>>>& contours) {
  Bytes b;
  // The starting limits lie outside the 16-bit coordinate range, so the first point replaces them
  // all.
  int xMin = 1 << 20, yMin = 1 << 20, xMax = -(1 << 20), yMax = -(1 << 20);
  for (const auto& c : contours)
    for (auto [x, y, on] : c) {
      xMin = std::min(xMin, x), yMin = std::min(yMin, y), xMax = std::max(xMax, x), yMax = std::max(yMax, y);
    }
  if (contours.empty()) xMin = yMin = xMax = yMax = 0;
  b.i16(static_cast<int32_t>(contours.size())).i16(xMin).i16(yMin).i16(xMax).i16(yMax);
  int end = -1;
  // Contours store the index of their last point, counted over the whole glyph: 3 and 4 points
  // give 2 and 6.
  for (const auto& c : contours) b.u16(end += static_cast<int>(c.size()));
  b.u16(0);  // no instructions
  for (const auto& c : contours)
    for (auto [x, y, on] : c) b.u8(on ? 1 : 0);
  // The previous value carries over from one contour to the next, because the deltas run through
  // the whole glyph. All x deltas come before the first y delta.
  int px = 0;
  for (const auto& c : contours)
    for (auto [x, y, on] : c) {
      b.i16(x - px);
      px = x;
    }
  int py = 0;
  for (const auto& c : contours)
    for (auto [x, y, on] : c) {
      b.i16(y - py);
      py = y;
    }
  return b;
}

Bytes compositeGlyph(const std::vector<ComponentRef>& comps) {
  Bytes b;
  // A contour count of -1 marks a composite; its bounding box is left at zero.
  b.i16(-1).i16(0).i16(0).i16(0).i16(0);
  for (size_t i = 0; i < comps.size(); ++i) {
    const ComponentRef& c = comps[i];
    uint32_t flags = 0x0001;  // 16-bit arguments
    if (c.xyOffsets) flags |= 0x0002;
    if (c.scale != 0) flags |= 0x0008;
    // Every component but the last announces another one, which is how a reader knows where the
    // list ends.
    if (i + 1 < comps.size()) flags |= 0x0020;
    b.u16(flags).u16(c.glyph).i16(c.arg1).i16(c.arg2);
    if (c.scale != 0) b.f2dot14(c.scale);
  }
  return b;
}

Bytes fvar(const std::vector<std::tuple<std::string, double, double, double>>& axes) {
  Bytes b;
  // The header is 16 bytes, so the axes start right behind it, at 20 bytes each, with no named
  // instances.
  b.u32(0x00010000).u16(16).u16(2).u16(static_cast<uint32_t>(axes.size())).u16(20).u16(0).u16(0);
  for (const auto& [tag, lo, def, hi] : axes) b.tag(tag).fixed(lo).fixed(def).fixed(hi).u16(0).u16(256);
  return b;
}

Bytes avar(const std::vector<std::vector<std::pair<double, double>>>& maps) {
  Bytes b;
  // Maps belong to axes by position, so an axis without a mapping still needs an empty entry.
  b.u16(1).u16(0).u16(0).u16(static_cast<uint32_t>(maps.size()));
  for (const auto& m : maps) {
    b.u16(static_cast<uint32_t>(m.size()));
    for (auto [from, to] : m) b.f2dot14(from).f2dot14(to);
  }
  return b;
}

// Charstring text: integers and operator names, e.g. "10 20 rmoveto endchar".
Bytes charstring(const std::string& text) {
  static const std::map<std::string, std::vector<uint8_t>> ops = {
      {"hstem", {1}},      {"vstem", {3}},      {"vmoveto", {4}},    {"rlineto", {5}},    {"hlineto", {6}},
      {"vlineto", {7}},    {"rrcurveto", {8}},  {"callsubr", {10}},  {"return", {11}},    {"endchar", {14}},
      {"vsindex", {15}},   {"blend", {16}},     {"hstemhm", {18}},   {"hintmask", {19}},  {"cntrmask", {20}},
      {"rmoveto", {21}},   {"hmoveto", {22}},   {"vstemhm", {23}},   {"rcurveline", {24}}, {"rlinecurve", {25}},
      {"vvcurveto", {26}}, {"hhcurveto", {27}}, {"callgsubr", {29}}, {"vhcurveto", {30}}, {"hvcurveto", {31}},
      {"and", {12, 3}},    {"or", {12, 4}},     {"not", {12, 5}},    {"abs", {12, 9}},    {"add", {12, 10}},
      {"sub", {12, 11}},   {"div", {12, 12}},   {"neg", {12, 14}},   {"eq", {12, 15}},    {"drop", {12, 18}},
      {"put", {12, 20}},   {"get", {12, 21}},   {"ifelse", {12, 22}}, {"random", {12, 23}}, {"mul", {12, 24}},
      {"sqrt", {12, 26}},  {"dup", {12, 27}},   {"exch", {12, 28}},  {"index", {12, 29}}, {"roll", {12, 30}},
      {"hflex", {12, 34}}, {"flex", {12, 35}},  {"hflex1", {12, 36}}, {"flex1", {12, 37}}};
  Bytes b;
  std::istringstream in(text);
  std::string word;
  while (in >> word) {
    if (auto it = ops.find(word); it != ops.end()) {
      for (uint8_t v : it->second) b.u8(v);
    } else if (word.rfind("0x", 0) == 0) {
      // Raw bytes are tested for before plain integers, since std::stoi in base 10 would read
      // "0x15" as 0.
      b.u8(static_cast<uint8_t>(std::stoi(word, nullptr, 16)));  // a raw byte (mask data)
    } else if (word.find('.') != std::string::npos) {
      // The decimal point chooses the encoding: "1.0" takes five bytes, "1" only one.
      b.append(csFixed(std::stod(word)));
    } else {
      // A misspelt operator ends up here, and std::stoi throws on it when it does not begin with a
      // number.
      b.append(csInt(std::stoi(word)));
    }
  }
  return b;
}

}  // namespace kolvane::font::testing
