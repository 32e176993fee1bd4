/*
 * Reads OpenType variation data and evaluates it for a chosen design position.
 * FontVariationAxes::parse loads the axes, named instances and axis remapping, and normalize turns
 * user values into coordinates from -1 to 1. ItemVariationStore is built with such coordinates and
 * weighs stored deltas by how strongly each region applies, while featureVariationSubstitutions
 * tests the coordinates to pick replacement features. The store fills its caches lazily under one
 * mutex. Its methods call each other while holding that lock, so the mutex must be recursive.
 */
#include "kolvane/font/variations.h"

#include <algorithm>

#include "kolvane/font/path.h"

namespace kolvane::font {

std::string FontAxis::toString() const {
  return "FontAxis(" + tag + ", " + formatNumber(minimum) + "\u2026" + formatNumber(defaultValue) + "\u2026" +
         formatNumber(maximum) + ")";
}

std::string NamedInstance::toString() const {
  // An instance without a resolved name is printed as null.
  std::string s = "NamedInstance(" + (name ? *name : std::string("null")) + ", {";
  for (size_t i = 0; i < coordinates.size(); ++i) {
    if (i) s += ", ";
    s += coordinates[i].first + ": " + formatNumber(coordinates[i].second);
  }
  return s + "})";
}

// ---- item variation store ----

ItemVariationStore::ItemVariationStore(FontReader reader, int64_t offset, std::vector<double> coordinates)
    : reader_(reader), offset_(offset), coordinates_(std::move(coordinates)) {}

// The region list offset is relative to the store, so the cached value is made absolute.
int64_t ItemVariationStore::regions() const {
  std::lock_guard lock(mutex_);
  if (!regions_) regions_ = offset_ + reader_.u32(offset_ + 2);
  return *regions_;
}

int64_t ItemVariationStore::dataCount() const {
  std::lock_guard lock(mutex_);
  if (!dataCount_) dataCount_ = reader_.u16(offset_ + 6);
  return *dataCount_;
}

// Does not check k; delta compares it with dataCount before calling.
int64_t ItemVariationStore::dataOffset(int64_t k) const { return offset_ + reader_.u32(offset_ + 8 + 4 * k); }

// Gives the weight of region r as the product of one factor per axis, so a single axis outside its
// range makes it 0 and ends the loop. An r past the region list also weighs 0. Caching by r alone
// works because the coordinates are fixed at construction.
double ItemVariationStore::regionScalar(int64_t r) const {
  std::lock_guard lock(mutex_);
  if (auto it = scalarCache_.find(r); it != scalarCache_.end()) return it->second;
  const int64_t R = regions();
  const int64_t axisCount = reader_.u16(R);
  const int64_t regionCount = reader_.u16(R + 2);
  double s = 0;
  if (r < regionCount) {
    s = 1;
    for (int64_t a = 0; a < axisCount && s != 0; ++a) {
      // After a 4-byte header, each region has one 6-byte record per axis: start, peak and end,
      // where 16384 stands for 1.0.
      const int64_t rec = R + 4 + 6 * (r * axisCount + a);
      const double start = reader_.i16(rec) / 16384.0, peak = reader_.i16(rec + 2) / 16384.0,
                   end = reader_.i16(rec + 4) / 16384.0;
      // Axes beyond the supplied coordinates count as being at their default.
      const double c = a < static_cast<int64_t>(coordinates_.size()) ? coordinates_[a] : 0.0;
      double f;
      // The order of these tests matters. A peak of 0 means the axis has no say, and malformed
      // ranges are ignored in the same way. Handling c == peak first means the divisions below see
      // a nonzero denominator. With start 0, peak 1, end 1 and c = 0.25 the factor is 0.25.
      if (peak == 0 || c == peak) f = 1;
      else if (c == 0) f = 0;
      else if (start > peak || peak > end || (start < 0 && 0 < end)) f = 1;
      else if (start < c && c < end) f = c > peak ? (end - c) / (end - peak) : (c - start) / (peak - start);
      else f = 0;
      s *= f;
    }
  }
  scalarCache_[r] = s;
  return s;
}

// The high 16 bits of the index choose a data block and the low 16 bits a row in it. The all-ones
// index means no variation, and indexes out of range also give 0. The sum is returned unrounded,
// so rounding is up to the caller.
double ItemVariationStore::delta(uint32_t index) const {
  if (index == 0xFFFFFFFFu || coordinates_.empty()) return 0;
  const int64_t outer = index >> 16, inner = index & 0xFFFF;
  if (outer >= dataCount()) return 0;
  const int64_t D = dataOffset(outer);
  if (inner >= reader_.u16(D)) return 0;
  const uint32_t wordField = reader_.u16(D + 2);
  // The flag doubles both column widths: the first w columns are 32-bit instead of 16-bit, the
  // rest 16-bit instead of 8-bit.
  const bool longWords = (wordField & 0x8000) != 0;
  const int64_t w = wordField & 0x7FFF;
  const int64_t n = reader_.u16(D + 4);
  // With n = 5, w = 2 and short words a row takes 2 * 2 + 3 * 1 = 7 bytes. The max keeps a w
  // larger than n from shrinking the row.
  const int64_t rowSize = w * (longWords ? 4 : 2) + std::max<int64_t>(0, n - w) * (longWords ? 2 : 1);
  // Rows follow the 6-byte header and the n two-byte region indexes.
  int64_t pos = D + 6 + 2 * n + inner * rowSize;
  double sum = 0;
  for (int64_t k = 0; k < n; ++k) {
    int64_t d;
    if (k < w) {
      d = longWords ? reader_.i32(pos) : reader_.i16(pos);
      pos += longWords ? 4 : 2;
    } else {
      d = longWords ? reader_.i16(pos) : static_cast<int8_t>(reader_.u8(pos));
      pos += longWords ? 2 : 1;
    }
    // pos has already moved on, so skipping a zero delta just saves the region lookup.
    if (d == 0) continue;
    const double scalar = regionScalar(reader_.u16(D + 6 + 2 * k));
    if (scalar != 0) sum += scalar * static_cast<double>(d);
  }
  return sum;
}

// Out-of-range blocks, including negative k, have no regions, which makes a charstring blend keep
// its default values.
int ItemVariationStore::regionCount(int64_t k) const {
  if (k < 0 || k >= dataCount()) return 0;
  return static_cast<int>(reader_.u16(dataOffset(k) + 4));
}

// Returns one weight per region of block k, in the order in which blend operands list their
// deltas. Without coordinates the weights are all 0 but the length stays the same.
std::vector<double> ItemVariationStore::regionScalars(int64_t k) const {
  std::lock_guard lock(mutex_);
  if (auto it = dataScalarCache_.find(k); it != dataScalarCache_.end()) return it->second;
  const int n = regionCount(k);
  std::vector<double> out(static_cast<size_t>(n), 0.0);
  if (!coordinates_.empty()) {
    const int64_t D = dataOffset(k);
    for (int i = 0; i < n; ++i) out[i] = regionScalar(reader_.u16(D + 6 + 2 * i));
  }
  dataScalarCache_[k] = out;
  return out;
}

// ---- delta set index map ----

uint32_t deltaSetIndex(const FontReader& reader, int64_t M, int64_t item) {
  // Looks up item in the map at M and returns outer and inner index packed as
  // ItemVariationStore::delta expects. Format 0 has a 16-bit count, other formats a 32-bit one,
  // which moves the entries from offset 4 to 6.
  const uint32_t format = reader.u8(M);
  const uint32_t entryFormat = reader.u8(M + 1);
  const int64_t count = format == 0 ? reader.u16(M + 2) : reader.u32(M + 2);
  if (count == 0) return 0xFFFFFFFFu;
  // One byte describes the entry layout: bits 4 and 5 hold the size minus one, the low four bits
  // the inner bit count minus one. For 0x17, entries are 2 bytes with 8 inner bits, so 0x0305
  // becomes outer 3, inner 5, packed as 0x00030005.
  const int64_t entrySize = ((entryFormat >> 4) & 3) + 1;
  const uint32_t innerBits = (entryFormat & 0x0F) + 1;
  const int64_t start = M + (format == 0 ? 4 : 6);
  // Items past the end use the last entry, which lets a map leave out a repeated tail.
  const uint32_t entry = reader.uN(start + entrySize * std::min(std::max<int64_t>(item, 0), count - 1), entrySize);
  const uint64_t outer = static_cast<uint64_t>(entry) >> innerBits;
  const uint32_t inner = entry & ((1u << innerBits) - 1);
  return static_cast<uint32_t>((outer << 16) | inner);
}

// ---- fvar / avar ----

FontVariationAxes FontVariationAxes::parse(const FontReader& reader, int64_t F, std::optional<int64_t> avar,
                                           const std::function<std::optional<std::string>(int)>& nameLookup) {
  // Instances are read after the axes because each coordinate is labelled with the tag of its
  // axis.
  FontVariationAxes out;
  out.reader_ = reader;
  const int64_t axesOffset = reader.u16(F + 4), axisCount = reader.u16(F + 8), axisSize = reader.u16(F + 10),
                instanceCount = reader.u16(F + 12), instanceSize = reader.u16(F + 14);
  // Records smaller than their fields would overlap and let a tiny table name billions of values.
  if (axisSize < 20 || (instanceCount > 0 && instanceSize < 4 + 4 * axisCount)) throw FontFormatException("Invalid fvar table");
  const int64_t A = F + axesOffset;
  for (int64_t i = 0; i < axisCount; ++i) {
    const int64_t r = A + i * axisSize;
    out.axes_.push_back({reader.tag(r), reader.fixed(r + 4), reader.fixed(r + 8), reader.fixed(r + 12)});
  }
  const int64_t I = A + axisCount * axisSize;
  for (int64_t j = 0; j < instanceCount; ++j) {
    const int64_t r = I + j * instanceSize;
    NamedInstance inst;
    inst.name = nameLookup(static_cast<int>(reader.u16(r)));
    for (int64_t i = 0; i < axisCount; ++i) inst.coordinates.emplace_back(out.axes_[i].tag, reader.fixed(r + 4 + 4 * i));
    out.instances_.push_back(std::move(inst));
  }
  // An avar table with a different axis count is ignored; segments_ then stays empty and avarMap
  // returns values unchanged.
  if (avar && reader.u16(*avar + 6) == static_cast<uint32_t>(axisCount)) {
    int64_t pos = *avar + 8;
    for (int64_t i = 0; i < axisCount; ++i) {
      const int64_t n = reader.u16(pos);
      pos += 2;
      std::vector<std::pair<int, int>> map;
      for (int64_t k = 0; k < n; ++k, pos += 4) map.emplace_back(reader.i16(pos), reader.i16(pos + 2));
      out.segments_.push_back(std::move(map));
    }
    // Version 2 appends two offsets after the segment maps, so pos is right only once every map
    // has been walked. Offsets are relative to avar, and 0 means absent.
    if (reader.u16(*avar) == 2) {
      const uint32_t indexMap = reader.u32(pos), store = reader.u32(pos + 4);
      if (indexMap != 0) out.axisIndexMap_ = *avar + indexMap;
      if (store != 0) out.avarStore_ = *avar + store;
    }
  }
  return out;
}

// Scales a user value to -16384 to 16384, with the axis default at 0 and each side scaled on its
// own. On an axis of 100, 400, 900 the value 650 gives 250 / 500 = 0.5, so 8192. The clamp needs
// minimum <= maximum, which normalize checks first.
int FontVariationAxes::defaultValue(const FontAxis& axis, std::optional<double> user) const {
  if (!user) return 0;
  const double v = std::clamp(*user, axis.minimum, axis.maximum);
  double n = 0;
  if (v < axis.defaultValue) {
    n = axis.minimum == axis.defaultValue ? 0 : -(axis.defaultValue - v) / (axis.defaultValue - axis.minimum);
  } else if (v > axis.defaultValue) {
    n = axis.maximum == axis.defaultValue ? 0 : (v - axis.defaultValue) / (axis.maximum - axis.defaultValue);
  }
  return static_cast<int>(roundHalfAway(n * 16384));
}

// Piecewise linear mapping through the axis's from/to pairs. Values beyond either end are shifted
// by that end's offset. With pairs (0, 0) and (8192, 4096) around it, n = 4096 maps to 2048.
int FontVariationAxes::avarMap(size_t i, int n) const {
  if (i >= segments_.size() || segments_[i].empty()) return n;
  const auto& map = segments_[i];
  const size_t m = map.size() - 1;
  if (map.size() == 1 || n <= map[0].first) return n - map[0].first + map[0].second;
  size_t k = m;
  for (size_t j = 1; j < m; ++j) {
    if (n <= map[j].first) {
      k = j;
      break;
    }
  }
  const auto [fk, tk] = map[k];
  if (n >= fk) return n - fk + tk;
  const auto [fp, tp] = map[k - 1];
  if (fp == fk) return tp;
  return static_cast<int>(tp + roundHalfAway(static_cast<double>(n - fp) * (tk - tp) / (fk - fp)));
}

// Scales, remaps through avar, then applies avar version 2 deltas if present. A reversed axis
// range throws only when the location names that axis; otherwise the axis rests at its default.
std::vector<double> FontVariationAxes::normalize(const Location& location) const {
  for (const FontAxis& axis : axes_) {
    if (axis.minimum > axis.maximum && location.count(axis.tag)) {
      throw FontFormatException("Invalid range for axis " + axis.tag);
    }
  }
  std::vector<int> values;
  for (size_t i = 0; i < axes_.size(); ++i) {
    auto it = location.find(axes_[i].tag);
    int v = defaultValue(axes_[i], it == location.end() ? std::nullopt : std::optional<double>(it->second));
    // Clamped again, because the shift beyond the outer pairs can leave the valid range.
    v = std::clamp(avarMap(i, v), -16384, 16384);
    values.push_back(v);
  }
  std::vector<double> out;
  if (!avarStore_) {
    for (int v : values) out.push_back(v / 16384.0);
    return out;
  }
  std::vector<double> step4;
  for (int v : values) step4.push_back(v / 16384.0);
  // The store sees the coordinates from before any delta, so the result does not depend on the
  // order in which axes are adjusted.
  ItemVariationStore store(reader_, *avarStore_, step4);
  for (size_t i = 0; i < values.size(); ++i) {
    const uint32_t index = axisIndexMap_ ? deltaSetIndex(reader_, *axisIndexMap_, static_cast<int64_t>(i))
                                         : static_cast<uint32_t>(i);
    const double delta = store.delta(index);
    // Deltas are in units of 1/16384 and halves round upwards: 2.5 becomes 3 and -2.5 becomes -2.
    const double moved = values[i] + std::floor(delta + 0.5);
    out.push_back(std::clamp(moved, -16384.0, 16384.0) / 16384.0);
  }
  return out;
}

// ---- GSUB feature variations ----

namespace {

// Conditions evaluated for one font: "and"/"or" of 255 shared sub-conditions, 17 deep, would
// otherwise take forever.
constexpr int64_t kMaxConditions = 1 << 20;

// Evaluates a condition tree: format 1 tests an axis range, 2 a varying value, 3 is "and", 4 "or"
// and 5 "not". The budget is passed by reference through all records of a lookup, so it limits
// their total and not each tree. Child offsets are relative to the condition that holds them.
bool conditionHolds(const FontReader& r, int64_t C, int depth, const std::vector<double>& coords,
                    const ItemVariationStore* store, int64_t& budget) {
  if (depth >= 17) return false;
  if (++budget > kMaxConditions) throw FontFormatException("Feature variation conditions too complex");
  const uint32_t format = r.u16(C);
  switch (format) {
    case 1: {
      const size_t axis = r.u16(C + 2);
      const double c = axis < coords.size() ? coords[axis] : 0.0;
      return r.i16(C + 4) / 16384.0 <= c && c <= r.i16(C + 6) / 16384.0;
    }
    case 2: {
      const double delta = store ? static_cast<double>(roundHalfAway(store->delta(r.u32(C + 4)))) : 0.0;
      return r.i16(C + 2) + delta > 0;
    }
    case 3:
    case 4: {
      const int64_t count = r.u8(C + 2);
      for (int64_t i = 0; i < count; ++i) {
        const bool holds = conditionHolds(r, C + r.u24(C + 3 + 3 * i), depth + 1, coords, store, budget);
        if (format == 3 && !holds) return false;
        if (format == 4 && holds) return true;
      }
      // No child settled the matter, so "and" holds and "or" fails, also with zero children.
      return format == 3;
    }
    case 5: return !conditionHolds(r, C + r.u24(C + 2), depth + 1, coords, store, budget);
    default: return false;
  }
}

}  // namespace

// Records are tried in order and the first whose conditions all hold decides. The result maps a
// feature index to the absolute offset of its replacement table, and is empty when nothing
// applies.
std::map<int, int64_t> featureVariationSubstitutions(const FontReader& r, std::optional<int64_t> gsub,
                                                     const std::vector<double>& coords,
                                                     const ItemVariationStore* store) {
  std::map<int, int64_t> out;
  int64_t budget = 0;
  try {
    // With minor version 0 the header has no feature variations offset, so the field at 10 must
    // not be read.
    if (!gsub || r.u16(*gsub + 2) == 0) return out;
    const uint32_t fvOffset = r.u32(*gsub + 10);
    if (fvOffset == 0) return out;
    const int64_t FV = *gsub + fvOffset;
    const int64_t count = r.u32(FV + 4);
    for (int64_t i = 0; i < count; ++i) {
      const uint32_t setOffset = r.u32(FV + 8 + 8 * i);
      // A record without a condition set applies unconditionally.
      bool holds = true;
      if (setOffset != 0) {
        const int64_t S = FV + setOffset;
        const int64_t n = r.u16(S);
        for (int64_t j = 0; j < n && holds; ++j) holds = conditionHolds(r, S + r.u32(S + 2 + 4 * j), 0, coords, store, budget);
      }
      if (!holds) continue;
      const uint32_t subst = r.u32(FV + 8 + 8 * i + 4);
      // A match without substitutions still ends the search; later records are not consulted.
      if (subst == 0) return out;
      const int64_t T = FV + subst;
      const int64_t m = r.u16(T + 4);
      for (int64_t j = 0; j < m; ++j) {
        out[static_cast<int>(r.u16(T + 6 + 6 * j))] = T + r.u32(T + 6 + 6 * j + 2);
      }
      return out;
    }
  } catch (const FontFormatException&) {
    // Drops entries gathered before the damage was met, so the font falls back to its default
    // features instead of a partial mix.
    out.clear();
  }
  return out;
}

}  // namespace kolvane::font
