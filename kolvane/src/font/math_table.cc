/*
 * Decodes the MATH table into constants, per-glyph values, kerning steps and stretch
 * constructions, all in font units. parse() reads the constants at once and records where the
 * glyph-info and variants subtables begin; the rest is decoded when first asked for and cached
 * under mutex_. Per-glyph lookups go through a coverage list that pairs glyph ids with record
 * positions. Numbers that can vary pass through value(), which adds the delta from the variation
 * store if there is one. Cached methods call each other with the lock held, so the mutex has to be
 * recursive.
 */
#include "kolvane/font/math_table.h"

#include <cmath>

#include "kolvane/font/variations.h"

namespace kolvane::font {

namespace {
constexpr size_t kMaxCoverage = 131072;  // 65,536 glyphs plus padding: anything longer is damage

// The order is the order of the records in the table: parse() uses the position in this array to
// compute each record's offset, so entries cannot be sorted or moved.
const char* const kRecordNames[] = {
    "mathLeading", "axisHeight", "accentBaseHeight", "flattenedAccentBaseHeight", "subscriptShiftDown",
    "subscriptTopMax", "subscriptBaselineDropMin", "superscriptShiftUp", "superscriptShiftUpCramped",
    "superscriptBottomMin", "superscriptBaselineDropMax", "subSuperscriptGapMin",
    "superscriptBottomMaxWithSubscript", "spaceAfterScript", "upperLimitGapMin", "upperLimitBaselineRiseMin",
    "lowerLimitGapMin", "lowerLimitBaselineDropMin", "stackTopShiftUp", "stackTopDisplayStyleShiftUp",
    "stackBottomShiftDown", "stackBottomDisplayStyleShiftDown", "stackGapMin", "stackDisplayStyleGapMin",
    "stretchStackTopShiftUp", "stretchStackBottomShiftDown", "stretchStackGapAboveMin", "stretchStackGapBelowMin",
    "fractionNumeratorShiftUp", "fractionNumeratorDisplayStyleShiftUp", "fractionDenominatorShiftDown",
    "fractionDenominatorDisplayStyleShiftDown", "fractionNumeratorGapMin", "fractionNumDisplayStyleGapMin",
    "fractionRuleThickness", "fractionDenominatorGapMin", "fractionDenomDisplayStyleGapMin",
    "skewedFractionHorizontalGap", "skewedFractionVerticalGap", "overbarVerticalGap", "overbarRuleThickness",
    "overbarExtraAscender", "underbarVerticalGap", "underbarRuleThickness", "underbarExtraDescender",
    "radicalVerticalGap", "radicalDisplayStyleVerticalGap", "radicalRuleThickness", "radicalExtraAscender",
    "radicalKernBeforeDegree", "radicalKernAfterDegree"};
static_assert(sizeof kRecordNames / sizeof kRecordNames[0] == 51);
}  // namespace

// Follows the order in which parse() calls put(), because values_ is filled by position and has to
// line up with this list.
const std::vector<std::string>& MathConstants::names() {
  static const std::vector<std::string> all = [] {
    std::vector<std::string> v = {"scriptPercentScaleDown", "scriptScriptPercentScaleDown",
                                  "delimitedSubFormulaMinHeight", "displayOperatorMinHeight"};
    for (const char* n : kRecordNames) v.emplace_back(n);
    v.emplace_back("radicalDegreeBottomRaisePercent");
    return v;
  }();
  return all;
}

int MathConstants::operator[](const std::string& name) const {
  auto it = byName_.find(name);
  if (it == byName_.end()) throw ArgumentError(name, "name", "no such constant");
  return it->second;
}

std::string toString(MathKernCorner c) {
  static const char* const names[] = {"topRight", "topLeft", "bottomRight", "bottomLeft"};
  return std::string("MathKernCorner.") + names[static_cast<int>(c)];
}

// Picks the kern of the first height strictly above h, so a height equal to a step belongs to the
// next one. With heights 100 and 200 and kerns 10, 20 and 30, h = 99 gives 10, h = 100 gives 20
// and h = 250 gives 30. Empty kerns give 0.
int MathKern::at(double h) const {
  for (size_t i = 0; i < heights.size() && i < kerns.size(); ++i) {
    if (h < heights[i]) return kerns[i];
  }
  return kerns.empty() ? 0 : kerns.back();
}

// Returns glyph ids so that a glyph's position in the result is its coverage index, the number by
// which parallel record arrays are addressed.
std::vector<int> readCoverage(const FontReader& r, int64_t C) {
  const uint32_t format = r.u16(C);
  const int64_t count = r.u16(C + 2);
  std::vector<int> out;
  if (format == 1) {
    for (int64_t i = 0; i < count; ++i) out.push_back(static_cast<int>(r.u16(C + 4 + 2 * i)));
  } else if (format == 2) {
    for (int64_t i = 0; i < count; ++i) {
      const int64_t rec = C + 4 + 6 * i;
      // A range that starts beyond the current end is preceded by -1 entries to keep later indices
      // right. Ranges 10–12 at index 0 and 20–21 at index 5 give 10, 11, 12, -1, -1, 20, 21.
      const int64_t start = r.u16(rec), end = r.u16(rec + 2), startIndex = r.u16(rec + 4);
      while (static_cast<int64_t>(out.size()) < startIndex) out.push_back(-1);
      // The end glyph is inclusive. The size cap stops overlapping ranges in a damaged font from
      // growing the list without limit.
      for (int64_t g = start; g <= end && out.size() < kMaxCoverage; ++g) out.push_back(static_cast<int>(g));
    }
  } else {
    throw FontFormatException("Unknown coverage format " + std::to_string(format));
  }
  return out;
}

std::shared_ptr<MathTable> MathTable::parse(FontReader reader, int64_t M,
                                            std::shared_ptr<const ItemVariationStore> store) {
  std::shared_ptr<MathTable> t(new MathTable());
  t->reader_ = reader;
  // reader_ and store_ must be set before the constants are read, since value() uses both.
  t->store_ = std::move(store);
  const uint32_t gi = reader.u16(M + 6), va = reader.u16(M + 8);
  // An offset of zero means the subtable is absent; the optional then stays empty and lookups find
  // nothing.
  if (gi) t->glyphInfo_ = M + gi;
  if (va) t->variants_ = M + va;
  const int64_t MC = M + reader.u16(M + 4);
  auto put = [&](const std::string& name, int v) {
    t->constants_.values_[t->constants_.entries_.size()] = v;  // names() order
    t->constants_.entries_.emplace_back(name, v);
    t->constants_.byName_[name] = v;
  };
  put("scriptPercentScaleDown", reader.i16(MC));
  put("scriptScriptPercentScaleDown", reader.i16(MC + 2));
  put("delimitedSubFormulaMinHeight", static_cast<int>(reader.u16(MC + 4)));
  put("displayOperatorMinHeight", static_cast<int>(reader.u16(MC + 6)));
  // Each of these records takes four bytes, a value and a device offset, so the 51 of them fill MC
  // + 8 up to MC + 212, where the last constant sits.
  for (int i = 0; i < 51; ++i) put(kRecordNames[i], t->value(MC + 8 + 4 * i, MC));
  put("radicalDegreeBottomRaisePercent", reader.i16(MC + 212));
  return t;
}

// Reads a signed value followed by an offset to its device data, which is relative to parent
// rather than to the record. Callers must therefore pass the start of the table that contains the
// record. Without a store, or without variation data, the plain value is returned.
int MathTable::value(int64_t r, int64_t parent) const {
  const int v = reader_.i16(r);
  if (!store_) return v;
  const uint32_t device = reader_.u16(r + 2);
  if (device == 0) return v;
  const int64_t D = parent + device;
  // Only this format carries a variation index; for other device formats the value is left as it
  // is.
  if (reader_.u16(D + 4) != 0x8000) return v;
  // The outer index goes in the high half and the inner in the low half: outer 1 and inner 3 make
  // 0x00010003.
  const uint32_t index = (reader_.u16(D) << 16) | reader_.u16(D + 2);
  return static_cast<int>(roundHalfAway(v + store_->delta(index)));
}

std::unordered_map<int, int> MathTable::valueTable(int sub) const {
  std::unordered_map<int, int> out;
  if (!glyphInfo_) return out;
  const uint32_t rel = reader_.u16(*glyphInfo_ + sub);
  if (rel == 0) return out;
  const int64_t T = *glyphInfo_ + rel;
  const std::vector<int> coverage = readCoverage(reader_, T + reader_.u16(T));
  const int64_t count = reader_.u16(T + 2);
  // Stops at the shorter of the two lists, so a coverage longer than the record count does not
  // read past the records. Padding entries end up under key -1, which lookups never reach because
  // they reject negative ids.
  for (int64_t i = 0; i < static_cast<int64_t>(coverage.size()) && i < count; ++i) {
    out[coverage[i]] = value(T + 4 + 4 * i, T);
  }
  return out;
}

const std::unordered_map<int, int>& MathTable::italics() const {
  std::lock_guard lock(mutex_);
  if (!italics_) italics_ = valueTable(0);
  return *italics_;
}

const std::unordered_map<int, int>& MathTable::topAccents() const {
  std::lock_guard lock(mutex_);
  if (!topAccents_) topAccents_ = valueTable(2);
  return *topAccents_;
}

std::optional<int> MathTable::italicsCorrection(int64_t g) const {
  const auto& m = italics();
  if (g < 0 || g > 0xFFFF) return std::nullopt;
  auto it = m.find(static_cast<int>(g));
  return it == m.end() ? std::nullopt : std::optional<int>(it->second);
}

std::optional<int> MathTable::topAccentAttachment(int64_t g) const {
  const auto& m = topAccents();
  if (g < 0 || g > 0xFFFF) return std::nullopt;
  auto it = m.find(static_cast<int>(g));
  return it == m.end() ? std::nullopt : std::optional<int>(it->second);
}

// Maps each glyph to the absolute position of its record of four corner offsets, eight bytes per
// glyph. It also sets kernTable_, the base those corner offsets are measured from, so it has to
// run before kernTable_ is used.
const std::unordered_map<int, int64_t>& MathTable::kernOffsets() const {
  std::lock_guard lock(mutex_);
  if (kernOffsets_) return *kernOffsets_;
  std::unordered_map<int, int64_t> out;
  if (glyphInfo_) {
    const uint32_t rel = reader_.u16(*glyphInfo_ + 6);
    if (rel != 0) {
      const int64_t K = *glyphInfo_ + rel;
      const std::vector<int> coverage = readCoverage(reader_, K + reader_.u16(K));
      const int64_t count = reader_.u16(K + 2);
      for (int64_t i = 0; i < static_cast<int64_t>(coverage.size()) && i < count; ++i) out[coverage[i]] = K + 4 + 8 * i;
      kernTable_ = K;
    }
  }
  // Stored even when empty, so a font without kerning data is examined only once.
  kernOffsets_ = std::move(out);
  return *kernOffsets_;
}

MathKern MathTable::mathKern(int64_t MK) const {
  MathKern k;
  const int64_t n = reader_.u16(MK);
  for (int64_t i = 0; i < n; ++i) k.heights.push_back(value(MK + 2 + 4 * i, MK));
  // There is one more kern than there are heights, and the kerns follow directly. With n = 2 the
  // heights are at MK + 2 and MK + 6, the kerns at MK + 10, 14 and 18.
  for (int64_t i = 0; i <= n; ++i) k.kerns.push_back(value(MK + 2 + 4 * n + 4 * i, MK));
  return k;
}

// Returns null for a glyph without kerning. Such misses are not cached, and the returned pointer
// stays good as the cache grows because each entry is its own heap object.
const MathKernInfo* MathTable::kernInfo(int64_t g) const {
  std::lock_guard lock(mutex_);
  if (auto it = kernCache_.find(g); it != kernCache_.end()) return it->second.get();
  const auto& offsets = kernOffsets();
  if (g < 0 || g > 0xFFFF) return nullptr;
  auto it = offsets.find(static_cast<int>(g));
  if (it == offsets.end()) return nullptr;
  auto info = std::make_unique<MathKernInfo>();
  for (int c = 0; c < 4; ++c) {
    const uint32_t rel = reader_.u16(it->second + 2 * c);
    // A zero offset leaves the corner empty, which differs from a corner whose kern happens to be
    // 0.
    if (rel != 0) info->corners[c] = mathKern(kernTable_ + rel);
  }
  return kernCache_.emplace(g, std::move(info)).first->second.get();
}

int MathTable::minConnectorOverlap() const {
  std::lock_guard lock(mutex_);
  if (!minConnectorOverlap_) minConnectorOverlap_ = variants_ ? static_cast<int>(reader_.u16(*variants_)) : 0;
  return *minConnectorOverlap_;
}

// Maps glyphs to construction tables for one direction. Both directions share a single offset
// array, with the vertical entries first.
std::unordered_map<int, int64_t> MathTable::constructionOffsets(bool vertical) const {
  std::unordered_map<int, int64_t> out;
  if (!variants_) return out;
  const int64_t V = *variants_;
  const uint32_t rel = reader_.u16(V + (vertical ? 2 : 4));
  if (rel == 0) return out;
  const int64_t vcount = reader_.u16(V + 6), hcount = reader_.u16(V + 8);
  const std::vector<int> coverage = readCoverage(reader_, V + rel);
  const int64_t count = vertical ? vcount : hcount;
  for (int64_t i = 0; i < static_cast<int64_t>(coverage.size()) && i < count; ++i) {
    // Horizontal entries start after all the vertical ones: with a vcount of 3, the first is at V
    // + 16.
    const int64_t at = vertical ? V + 10 + 2 * i : V + 10 + 2 * (vcount + i);
    out[coverage[i]] = V + reader_.u16(at);
  }
  return out;
}

const std::unordered_map<int, int64_t>& MathTable::verticalOffsets() const {
  std::lock_guard lock(mutex_);
  if (!vertical_) vertical_ = constructionOffsets(true);
  return *vertical_;
}

const std::unordered_map<int, int64_t>& MathTable::horizontalOffsets() const {
  std::lock_guard lock(mutex_);
  if (!horizontal_) horizontal_ = constructionOffsets(false);
  return *horizontal_;
}

// Reads the ready-made sizes first, then the optional assembly of parts. The italics correction
// comes from the assembly, so a construction with variants alone does not set it here.
GlyphConstruction MathTable::construction(int64_t C) const {
  GlyphConstruction c;
  const uint32_t assembly = reader_.u16(C);
  const int64_t n = reader_.u16(C + 2);
  for (int64_t i = 0; i < n; ++i) {
    c.variants.push_back({static_cast<int>(reader_.u16(C + 4 + 4 * i)), static_cast<int>(reader_.u16(C + 6 + 4 * i))});
  }
  if (assembly != 0) {
    const int64_t A = C + assembly;
    c.italicsCorrection = value(A, A);
    const int64_t parts = reader_.u16(A + 4);
    for (int64_t i = 0; i < parts; ++i) {
      // Part records are ten bytes long and start after the four-byte italics value and the part
      // count. The low bit of the last field marks a part that may be repeated.
      const int64_t p = A + 6 + 10 * i;
      c.parts.push_back({static_cast<int>(reader_.u16(p)), static_cast<int>(reader_.u16(p + 2)),
                         static_cast<int>(reader_.u16(p + 4)), static_cast<int>(reader_.u16(p + 6)),
                         (reader_.u16(p + 8) & 0x0001) != 0});
    }
  }
  return c;
}

// The two directions have separate caches because one glyph may stretch both ways with different
// constructions. Null means the glyph has no construction.
const GlyphConstruction* MathTable::constructionOf(int64_t g, bool vertical) const {
  std::lock_guard lock(mutex_);
  auto& cache = vertical ? verticalCache_ : horizontalCache_;
  if (auto it = cache.find(g); it != cache.end()) return it->second.get();
  const auto& offsets = vertical ? verticalOffsets() : horizontalOffsets();
  if (g < 0 || g > 0xFFFF) return nullptr;
  auto it = offsets.find(static_cast<int>(g));
  if (it == offsets.end()) return nullptr;
  auto c = std::make_unique<GlyphConstruction>(construction(it->second));
  return cache.emplace(g, std::move(c)).first->second.get();
}

const GlyphConstruction* MathTable::verticalConstruction(int64_t g) const { return constructionOf(g, true); }
const GlyphConstruction* MathTable::horizontalConstruction(int64_t g) const { return constructionOf(g, false); }

}  // namespace kolvane::font
