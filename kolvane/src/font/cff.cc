/*
 * Reads the CFF and CFF2 tables of a font and turns a glyph number into an outline path. Each
 * constructor parses the top DICT, the glyph programs, the shared and per-font subroutines and the
 * glyph-to-font map once; outline() then picks the subroutines for a glyph and runs its program
 * through Type2. Offsets found in top and font DICTs count from the table start, which is kept
 * beside the reader. DICT bytes are charged to a budget per font, so damaged data ends in an
 * exception instead of unbounded parsing.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "detail/cff.h"
#include "detail/type2.h"

namespace kolvane::font::detail {

// ---- INDEX ----

CffIndex CffIndex::read(const FontReader& r, int64_t at, bool cff2) {
  // An INDEX is a count, an offset size, count + 1 offsets and then the data. The count takes four
  // bytes in CFF2 and two in CFF.
  CffIndex x;
  x.reader_ = r;
  x.count_ = cff2 ? r.u32(at) : r.u16(at);
  const int64_t countSize = cff2 ? 4 : 2;
  // An empty INDEX is the count alone, with no offset size or offsets after it, so the next
  // structure starts right behind the count.
  if (x.count_ == 0) {
    x.end_ = at + countSize;
    return x;
  }
  x.offSize_ = r.u8(at + countSize);
  x.offsets_ = at + countSize + 1;
  // Stored offsets start at 1, so the base lies one byte before the data. With the INDEX at 100,
  // two items and one-byte offsets, the offsets fill 103 to 105, the base is 105 and offset 1
  // means 106.
  x.dataBase_ = x.offsets_ + (x.count_ + 1) * x.offSize_ - 1;
  x.end_ = x.dataBase_ + x.offsetAt(x.count_);
  return x;
}

int64_t CffIndex::offsetAt(int64_t i) const { return reader_.uN(offsets_ + i * offSize_, offSize_); }

// Returns absolute start and end positions. The end is the next item's offset, and the extra
// offset after the last item makes that work for the final one too.
std::pair<int64_t, int64_t> CffIndex::item(int64_t i) const {
  if (i < 0 || i >= count_) {
    throw FontFormatException("CFF INDEX item " + std::to_string(i) + " out of range (" + std::to_string(count_) + ")");
  }
  return {dataBase_ + offsetAt(i), dataBase_ + offsetAt(i + 1)};
}

// ---- DICT ----

std::pair<double, int64_t> parseReal(const FontReader& r, int64_t offset) {
  std::string text;
  int64_t pos = offset;
  // A real ends at its 0xf nibble; a DICT holds few, short reals, so a long run is damage.
  for (int guard = 0; guard < 64; ++guard) {
    const uint32_t byte = r.u8(pos++);
    for (uint32_t nibble : {byte >> 4, byte & 0xF}) {
      if (nibble <= 9) text += static_cast<char>('0' + nibble);
      else if (nibble == 0xa) text += '.';
      else if (nibble == 0xb) text += 'E';
      else if (nibble == 0xc) text += "E-";
      else if (nibble == 0xe) text += '-';
      else if (nibble == 0xf) {
        char* endp = nullptr;
        const double v = text.empty() ? 0 : std::strtod(text.c_str(), &endp);
        const bool whole = !text.empty() && endp && *endp == '\0';
        return {whole && std::isfinite(v) ? v : 0.0, pos};
      }
    }
  }
  return {0.0, pos};
}

// Operands come before their operator, so they collect in a list that the next operator stores
// under its key and clears. A repeated key keeps the last list, and operands with no operator
// after them are dropped. regionCount is passed for CFF2 private DICTs and switches on the blend
// operator; without it, byte 23 is an ordinary key.
CffDict parseDict(const FontReader& r, int64_t start, int64_t end, const std::function<int(int)>* regionCount) {
  CffDict dict;
  std::vector<double> operands;
  int vsindex = 0;
  int64_t pos = start;
  while (pos < end) {
    const uint32_t b = r.u8(pos);
    if (regionCount && b == 23) {
      ++pos;
      if (!operands.empty()) {
        // Blend finds n default values, then k deltas for each, then n itself. Keeping the
        // defaults alone gives the values of the default instance: with n = 2 and k = 3, eight
        // operands shrink to two. Counts that do not fit leave the list as it is.
        const int64_t n = truncInt(operands.back());
        operands.pop_back();
        const int64_t k = (*regionCount)(vsindex);
        const int64_t remaining = static_cast<int64_t>(operands.size());
        if (n >= 0 && n <= remaining && remaining - k * n >= n) operands.resize(static_cast<size_t>(remaining - k * n));
      }
      // The operands are not cleared here, because the blended values belong to the operator that
      // follows.
      continue;
    }
    if (b <= 24) {
      int key = static_cast<int>(b);
      pos += 1;
      // Two-byte operators get keys from 1200 up, so 12 followed by 7 is stored as 1207 and cannot
      // collide with a one-byte key.
      if (b == 12) key = 1200 + static_cast<int>(r.u8(pos++));
      // The region count depends on this value, so it must be known before any later blend in the
      // same DICT. The clamp keeps the cast to int in range.
      if (key == 22 && !operands.empty()) vsindex = static_cast<int>(std::clamp<int64_t>(truncInt(operands.back()), -1, 65535));
      dict[key] = operands;
      operands.clear();
      continue;
    }
    if (b == 28) {
      operands.push_back(r.i16(pos + 1));
      pos += 3;
    } else if (b == 29) {
      operands.push_back(r.i32(pos + 1));
      pos += 5;
    } else if (b == 30) {
      auto [v, next] = parseReal(r, pos + 1);
      operands.push_back(v);
      pos = next;
    } else if (b >= 32 && b <= 246) {
      // One byte covers -107 to 107; the two-byte forms below continue from there, to 1131 and to
      // -1131.
      operands.push_back(static_cast<double>(b) - 139);
      pos += 1;
    } else if (b >= 247 && b <= 250) {
      operands.push_back((static_cast<double>(b) - 247) * 256 + r.u8(pos + 1) + 108);
      pos += 2;
    } else if (b >= 251 && b <= 254) {
      operands.push_back(-(static_cast<double>(b) - 251) * 256 - r.u8(pos + 1) - 108);
      pos += 2;
    } else {
      throw FontFormatException("Invalid CFF DICT byte " + std::to_string(b));
    }
  }
  return dict;
}

std::optional<FontMatrix> matrixOf(const CffDict& dict) {
  auto it = dict.find(1207);
  if (it == dict.end() || it->second.size() < 6) return std::nullopt;
  FontMatrix m;
  for (int i = 0; i < 6; ++i) m[i] = it->second[i];
  return m;
}

// Gives the matrix that applies m first and n second. If m doubles and n shifts x by 10, a point
// at x = 1 goes to 2 and then 12.
FontMatrix multiply(const FontMatrix& m, const FontMatrix& n) {
  const auto [a, b, c, d, e, f] = m;
  const auto [g, h, i, j, k, l] = n;
  return {a * g + b * i, a * h + b * j, c * g + d * i, c * h + d * j, e * g + f * i + k, e * h + f * j + l};
}

GlyphPath applyFontMatrix(const GlyphPath& path, const std::optional<FontMatrix>& matrix, int unitsPerEm) {
  if (!matrix) return path;
  FontMatrix m = *matrix;
  // The matrix maps glyph units to the em, so scaling it by unitsPerEm gives a map from glyph
  // units to font units. The usual 0.001 at 1000 units per em becomes 1, and the path is returned
  // unchanged; the tolerance below absorbs rounding in that product.
  for (double& v : m) v *= unitsPerEm;
  const double a = m[0], b = m[1], c = m[2], d = m[3], e = m[4], f = m[5];
  if (std::fabs(a - 1) < 1e-9 && std::fabs(d - 1) < 1e-9 && std::fabs(b) < 1e-9 && std::fabs(c) < 1e-9 &&
      std::fabs(e) < 1e-9 && std::fabs(f) < 1e-9) {
    return path;
  }
  // An affine map can be applied to the control points alone, and the curve follows.
  auto X = [&](double x, double y) { return a * x + c * y + e; };
  auto Y = [&](double x, double y) { return b * x + d * y + f; };
  std::vector<PathCommand> out;
  out.reserve(path.commands().size());
  for (const PathCommand& cmd : path.commands()) {
    if (auto* p = std::get_if<MoveTo>(&cmd)) out.push_back(MoveTo{X(p->x, p->y), Y(p->x, p->y)});
    else if (auto* l = std::get_if<LineTo>(&cmd)) out.push_back(LineTo{X(l->x, l->y), Y(l->x, l->y)});
    else if (auto* q = std::get_if<QuadTo>(&cmd))
      out.push_back(QuadTo{X(q->x1, q->y1), Y(q->x1, q->y1), X(q->x, q->y), Y(q->x, q->y)});
    else if (auto* k = std::get_if<CubicTo>(&cmd))
      out.push_back(CubicTo{X(k->x1, k->y1), Y(k->x1, k->y1), X(k->x2, k->y2), Y(k->x2, k->y2), X(k->x, k->y), Y(k->x, k->y)});
    else out.push_back(ClosePath{});
  }
  return GlyphPath(std::move(out));
}

std::vector<int> parseFdSelect(const FontReader& r, int64_t at, int64_t glyphCount, bool cff2) {
  // Glyphs that no range covers, and whole tables of an unhandled format, stay on font 0.
  std::vector<int> fd(static_cast<size_t>(glyphCount), 0);
  const uint32_t format = r.u8(at);
  if (format == 0) {
    for (int64_t g = 0; g < glyphCount; ++g) fd[g] = static_cast<int>(r.u8(at + 1 + g));
  } else if (format == 3 || (format == 4 && cff2)) {
    const bool wide = format == 4;
    const int64_t nRanges = wide ? r.u32(at + 1) : r.u16(at + 1);
    // Format 4 widens the first glyph to 32 bits and the font number to 16, hence six bytes per
    // record instead of three.
    const int64_t recSize = wide ? 6 : 3;
    const int64_t first = at + (wide ? 5 : 3);
    for (int64_t i = 0; i < nRanges; ++i) {
      const int64_t rec = first + i * recSize;
      const int64_t from = wide ? r.u32(rec) : r.u16(rec);
      const int value = static_cast<int>(wide ? r.u16(rec + 4) : r.u8(rec + 2));
      const int64_t next = rec + recSize;
      const int64_t to = wide ? r.u32(next) : r.u16(next);  // the next record's first glyph, or the sentinel
      // The second bound matters because a range may reach past the glyphs that the vector holds.
      for (int64_t g = from; g < to && g < glyphCount; ++g) fd[g] = value;
    }
  }
  return fd;
}

// ---- CFF ----

CffFont::CffFont(const FontReader& r, int64_t T) : reader_(r), table_(T) {
  const int64_t hdrSize = r.u8(T + 2);
  // These four structures follow each other without stored positions, so each one is read from the
  // end of the one before. The names and strings are read just to find that end.
  const CffIndex names = CffIndex::read(r, T + hdrSize);
  const CffIndex topDicts = CffIndex::read(r, names.end());
  const CffIndex strings = CffIndex::read(r, topDicts.end());
  globalSubrs_ = CffIndex::read(r, strings.end());
  const auto [topStart, topEnd] = topDicts.item(0);
  const CffDict top = parseDict(r, topStart, topEnd);
  topMatrix_ = matrixOf(top);
  auto cs = top.find(17);
  if (cs == top.end() || cs->second.empty()) throw FontFormatException("CFF has no CharStrings");
  charStrings_ = CffIndex::read(r, T + truncInt(cs->second[0]));
  auto fdArray = top.find(1236);
  if (fdArray == top.end() || fdArray->second.empty()) {
    // Without a font array there is one private DICT, stored as font 0. fdSelect_ and fdMatrices_
    // stay empty, and outline() and fontMatrix() then fall back to font 0 and the top matrix.
    localSubrs_.push_back(privateFrom(top));
    return;
  }
  const CffIndex fds = CffIndex::read(r, T + truncInt(fdArray->second[0]));
  for (int64_t i = 0; i < fds.count(); ++i) {
    const auto [s, e] = fds.item(i);
    // Charged before parsing, so the limit stops the work and not just the result.
    spend(e - s);
    const CffDict fd = parseDict(r, s, e);
    localSubrs_.push_back(privateFrom(fd));
    fdMatrices_.push_back(matrixOf(fd));
  }
  auto sel = top.find(1237);
  if (sel != top.end() && !sel->second.empty()) {
    fdSelect_ = parseFdSelect(r, T + truncInt(sel->second[0]), charStrings_.count(), false);
  }
}

// The total runs over all calls, so many font DICTs naming the same private range still use up the
// budget. Negative sizes count as zero and cannot win any of it back.
void CffFont::spend(int64_t bytes) {
  dictBytes_ += std::max<int64_t>(bytes, 0);
  if (dictBytes_ > kMaxDictBytes) throw FontFormatException("CFF DICT data too large");
}

void Cff2Font::spend(int64_t bytes) {
  dictBytes_ += std::max<int64_t>(bytes, 0);
  if (dictBytes_ > kMaxDictBytes) throw FontFormatException("CFF DICT data too large");
}

std::optional<CffIndex> CffFont::privateFrom(const CffDict& dict) {
  auto it = dict.find(18);
  if (it == dict.end() || it->second.size() < 2) return std::nullopt;
  // The operands are size first, then offset.
  const int64_t size = truncInt(it->second[0]), offset = truncInt(it->second[1]);
  spend(size);
  const CffDict priv = parseDict(reader_, table_ + offset, table_ + offset + size);
  auto subrs = priv.find(19);
  if (subrs == priv.end() || subrs->second.empty()) return std::nullopt;
  // The subroutine offset counts from the start of the private DICT, unlike the others: a DICT at
  // 500 with offset 40 puts the subroutines at table_ + 540.
  return CffIndex::read(reader_, table_ + offset + truncInt(subrs->second[0]));
}

GlyphPath CffFont::outline(int64_t glyph) const {
  if (glyph < 0 || glyph >= charStrings_.count()) return GlyphPath();
  const size_t fd = fdSelect_ ? static_cast<size_t>((*fdSelect_)[glyph]) : 0;
  // A font number beyond the list, or a font without subroutines, runs with no local subroutines
  // instead of failing.
  const CffIndex* local = fd < localSubrs_.size() && localSubrs_[fd] ? &*localSubrs_[fd] : nullptr;
  Type2 t(reader_, globalSubrs_, local);
  const auto [s, e] = charStrings_.item(glyph);
  t.run(s, e, 0);
  t.finish();
  return GlyphPath(t.takeCommands());
}

// Combines the matrix of the glyph's font with the top one, the font's being applied first. If one
// is absent the other is used alone, and if both are, the result is empty.
std::optional<FontMatrix> CffFont::fontMatrix(int64_t glyph) const {
  size_t fd = 0;
  if (fdSelect_ && glyph >= 0 && glyph < static_cast<int64_t>(fdSelect_->size())) fd = static_cast<size_t>((*fdSelect_)[glyph]);
  const std::optional<FontMatrix> m = fd < fdMatrices_.size() ? fdMatrices_[fd] : std::nullopt;
  if (!m) return topMatrix_;
  if (!topMatrix_) return m;
  return multiply(*m, *topMatrix_);
}

// ---- CFF2 ----

Cff2Font::Cff2Font(const FontReader& r, int64_t T) : reader_(r), table_(T) {
  const int64_t headerSize = r.u8(T + 2), topLength = r.u16(T + 3);
  // The CFF2 header gives the length of the top DICT directly, so there is no INDEX around it, and
  // the global subroutines start right after it.
  const CffDict top = parseDict(r, T + headerSize, T + headerSize + topLength);
  topMatrix_ = matrixOf(top);
  globalSubrs_ = CffIndex::read(r, T + headerSize + topLength, true);
  auto cs = top.find(17);
  if (cs == top.end() || cs->second.empty()) throw FontFormatException("CFF2 has no CharStrings");
  charStrings_ = CffIndex::read(r, T + truncInt(cs->second[0]), true);
  auto vs = top.find(24);
  if (vs != top.end() && !vs->second.empty() && truncInt(vs->second[0]) != 0) {
    // Steps over the two-byte length in front of the variation store. The store must be built
    // before the font DICTs are read, since privateFrom asks it for region counts while parsing
    // blends.
    vstoreOffset_ = T + truncInt(vs->second[0]) + 2;
    defaultStore_ = std::make_shared<ItemVariationStore>(r, *vstoreOffset_, std::vector<double>{});
  }
  auto fdArray = top.find(1236);
  if (fdArray != top.end() && !fdArray->second.empty()) {
    const CffIndex fds = CffIndex::read(r, T + truncInt(fdArray->second[0]), true);
    for (int64_t i = 0; i < fds.count(); ++i) {
      const auto [s, e] = fds.item(i);
      spend(e - s);
      privates_.push_back(privateFrom(parseDict(r, s, e)));
    }
  }
  auto sel = top.find(1237);
  // With at most one private DICT the map is not read, and outline() uses font 0.
  if (sel != top.end() && !sel->second.empty() && privates_.size() > 1) {
    fdSelect_ = parseFdSelect(r, T + truncInt(sel->second[0]), charStrings_.count(), true);
  }
}

// Without a store the count is 0, so a blend in a private DICT removes just its own n.
int Cff2Font::regionCount(int vsindex) const { return defaultStore_ ? defaultStore_->regionCount(vsindex) : 0; }

std::pair<std::optional<CffIndex>, int> Cff2Font::privateFrom(const CffDict& dict) {
  auto it = dict.find(18);
  if (it == dict.end() || it->second.size() < 2) return {std::nullopt, 0};
  const int64_t size = truncInt(it->second[0]), offset = truncInt(it->second[1]);
  spend(size);
  const std::function<int(int)> count = [this](int vsindex) { return regionCount(vsindex); };
  const CffDict priv = parseDict(reader_, table_ + offset, table_ + offset + size, &count);
  std::optional<CffIndex> local;
  auto subrs = priv.find(19);
  if (subrs != priv.end() && !subrs->second.empty()) {
    local = CffIndex::read(reader_, table_ + offset + truncInt(subrs->second[0]), true);
  }
  int vsindex = 0;
  auto vs = priv.find(22);
  if (vs != priv.end() && !vs->second.empty()) vsindex = static_cast<int>(std::clamp<int64_t>(truncInt(vs->second[0]), -1, 65535));
  return {local, vsindex};
}

// Draws with the given store, or with the default one when store is null. A font number outside
// privates_ leaves no local subroutines and a vsindex of 0.
GlyphPath Cff2Font::outline(int64_t glyph, const ItemVariationStore* store) const {
  if (glyph < 0 || glyph >= charStrings_.count()) return GlyphPath();
  const size_t fd = fdSelect_ ? static_cast<size_t>((*fdSelect_)[glyph]) : 0;
  const CffIndex* local = nullptr;
  int vsindex = 0;
  if (fd < privates_.size()) {
    if (privates_[fd].first) local = &*privates_[fd].first;
    vsindex = privates_[fd].second;
  }
  Type2 t(reader_, globalSubrs_, local, true, store ? store : defaultStore_.get(), vsindex);
  const auto [s, e] = charStrings_.item(glyph);
  t.run(s, e, 0);
  t.finish();
  return GlyphPath(t.takeCommands());
}

// Builds a store for one set of axis coordinates, to be passed to outline(). The result is null
// when the font has no variation data, which outline() accepts.
std::shared_ptr<ItemVariationStore> Cff2Font::variationStore(std::vector<double> coordinates) const {
  if (!vstoreOffset_) return nullptr;
  return std::make_shared<ItemVariationStore>(reader_, *vstoreOffset_, std::move(coordinates));
}

}  // namespace kolvane::font::detail
