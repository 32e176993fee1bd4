/*
 * Answers which glyphs a GSUB feature offers in place of a given glyph. feature returns a cached
 * map that read builds on first request: it gathers the lookups of the records carrying the tag,
 * without consulting scripts or languages, and sends their subtables to subtable, which handles
 * single and alternate substitutions and unwraps extensions. One work counter runs through the
 * whole read, and exceeding it ends the read with what was collected so far.
 */
#include "kolvane/font/gsub.h"

#include <algorithm>
#include <unordered_set>

namespace kolvane::font {

namespace {
// Extension subtables may name type 7 again; following more than a few levels means damage.
constexpr int kMaxExtensionDepth = 8;
// A coverage lists each glyph once, so it never holds more than 65,536 entries; hostile ranges
// could otherwise ask for billions.
constexpr size_t kMaxCoverage = 65536;
// Lookups and subtables may all point at one large coverage; the work of one feature is bounded.
constexpr int64_t kMaxWork = 1 << 22;
}  // namespace

std::shared_ptr<GsubTable> GsubTable::parse(FontReader reader, int64_t offset, std::map<int, int64_t> substitutions) {
  return std::make_shared<GsubTable>(reader, offset, std::move(substitutions));
}

GsubTable::GsubTable(FontReader reader, int64_t offset, std::map<int, int64_t> substitutions)
    : reader_(reader), offset_(offset), substitutions_(std::move(substitutions)) {}

// The lock is held while reading, so two threads never build the same tag twice. Maps sit behind
// unique_ptr and are not erased here, so a returned reference survives later insertions. An absent
// tag caches an empty map.
const GsubTable::FeatureMap& GsubTable::feature(const std::string& tag) const {
  std::lock_guard lock(mutex_);
  auto it = cache_.find(tag);
  if (it == cache_.end()) it = cache_.emplace(tag, std::make_unique<FeatureMap>(read(tag))).first;
  return *it->second;
}

GsubTable::FeatureMap GsubTable::read(const std::string& tag) const {
  FeatureMap map;
  std::vector<int64_t> lookups;
  std::unordered_set<int64_t> listed;
  int64_t work = 0;
  const FontReader& r = reader_;
  try {
    const int64_t G = offset_;
    const int64_t FL = G + r.u16(G + 6), LL = G + r.u16(G + 8);
    const int64_t featureCount = r.u16(FL);
    for (int64_t i = 0; i < featureCount; ++i) {
      const int64_t rec = FL + 2 + 6 * i;
      if (r.tag(rec) != tag) continue;
      auto sub = substitutions_.find(static_cast<int>(i));
      // Replacements are keyed by the record's index, not its tag, and hold an absolute position,
      // whereas the record's own offset counts from FL.
      const int64_t feature = sub != substitutions_.end() ? sub->second : FL + r.u16(rec + 4);
      const int64_t n = r.u16(feature + 2);
      for (int64_t k = 0; k < n; ++k) {
        const int64_t index = r.u16(feature + 4 + 2 * k);
        // Records sharing a lookup list it once, in order of first mention; that order matters,
        // because the first substitution found for a glyph is kept.
        if (listed.insert(index).second) lookups.push_back(index);
      }
    }
    for (int64_t L : lookups) {
      const int64_t lookup = LL + r.u16(LL + 2 + 2 * L);
      const uint32_t type = r.u16(lookup);
      const int64_t subCount = r.u16(lookup + 4);
      for (int64_t i = 0; i < subCount; ++i) subtable(type, lookup + r.u16(lookup + 6 + 2 * i), map, 0, work);
    }
  } catch (const std::exception&) {
    // Whatever was collected before the damage is the answer.
  }
  return map;
}

void GsubTable::subtable(uint32_t type, int64_t S, FeatureMap& map, int depth, int64_t& work) const {
  const FontReader& r = reader_;
  if (++work > kMaxWork) throw FontFormatException("GSUB feature too large");
  if (type == 7) {
    if (depth >= kMaxExtensionDepth) throw FontFormatException("GSUB extension nesting too deep");
    // An extension names the real type and a 32-bit offset from S; its results go into the same
    // map and the same work budget.
    subtable(r.u16(S + 2), S + r.u32(S + 4), map, depth + 1, work);
    return;
  }
  if (type == 1) {
    const uint32_t format = r.u16(S);
    const std::vector<int> covered = coverage(S + r.u16(S + 2), work);
    if (format == 1) {
      const int32_t delta = r.i16(S + 4);
      // Wraps to 16 bits in either direction: glyph 5 with delta -10 becomes 65531.
      for (int g : covered) map.try_emplace(g, std::vector<int>{static_cast<int>(((g + delta) % 65536 + 65536) % 65536)});
    } else if (format == 2) {
      // Substitutes run parallel to the coverage, so entry i belongs to covered[i] and the
      // coverage order must be preserved.
      for (size_t i = 0; i < covered.size(); ++i) {
        if (map.count(covered[i])) continue;
        map.emplace(covered[i], std::vector<int>{static_cast<int>(r.u16(S + 6 + 2 * static_cast<int64_t>(i)))});
      }
    }
  } else if (type == 3) {
    const std::vector<int> covered = coverage(S + r.u16(S + 2), work);
    for (size_t i = 0; i < covered.size(); ++i) {
      if (map.count(covered[i])) continue;
      const int64_t A = S + r.u16(S + 6 + 2 * static_cast<int64_t>(i));
      const int64_t n = r.u16(A);
      std::vector<int> alternates;
      for (int64_t k = 0; k < n; ++k) alternates.push_back(static_cast<int>(r.u16(A + 2 + 2 * k)));
      map.emplace(covered[i], std::move(alternates));
    }
  }
}

std::vector<int> GsubTable::coverage(int64_t C, int64_t& work) const {
  const FontReader& r = reader_;
  std::vector<int> out;
  const int64_t count = r.u16(C + 2);
  // Records are charged as well as the glyphs they produce, so ranges that yield nothing still use
  // up the budget.
  work += count;
  if (r.u16(C) == 1) {
    for (int64_t i = 0; i < count; ++i) out.push_back(static_cast<int>(r.u16(C + 4 + 2 * i)));
  } else {
    for (int64_t i = 0; i < count; ++i) {
      // Each range takes six bytes; its third field, the starting coverage index, is not read, as
      // appending the ranges in order numbers the glyphs.
      const int64_t start = r.u16(C + 4 + 6 * i), end = r.u16(C + 4 + 6 * i + 2);
      for (int64_t g = start; g <= end && out.size() < kMaxCoverage; ++g) out.push_back(static_cast<int>(g));
    }
  }
  work += static_cast<int64_t>(out.size());
  if (work > kMaxWork) throw FontFormatException("GSUB feature too large");
  return out;
}

}  // namespace kolvane::font
