// Variation axes, normalized coordinates and item variation stores.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "kolvane/font/reader.h"

namespace kolvane::font {

struct FontAxis {
  std::string tag;
  double minimum = 0, defaultValue = 0, maximum = 0;
  // "FontAxis(wght, 100.0…400.0…900.0)".
  std::string toString() const;
};

struct NamedInstance {
  std::optional<std::string> name;
  std::vector<std::pair<std::string, double>> coordinates;  // in axis order
  std::string toString() const;
};

// A user location: axis tag -> user-space value.
using Location = std::map<std::string, double>;

// An item variation store evaluated at one set of normalized coordinates. Region scalars are
// cached; the caches are locked, so a store may be shared between threads.
class ItemVariationStore {
 public:
  ItemVariationStore(FontReader reader, int64_t offset, std::vector<double> coordinates);

  // Delta of a delta-set index (outer << 16 | inner); 0 for 0xFFFFFFFF, empty coordinates or
  // indexes past the data.
  double delta(uint32_t index) const;
  int regionCount(int64_t dataIndex) const;
  std::vector<double> regionScalars(int64_t dataIndex) const;
  const std::vector<double>& coordinates() const { return coordinates_; }

 private:
  int64_t regions() const;
  int64_t dataCount() const;
  int64_t dataOffset(int64_t k) const;
  double regionScalar(int64_t region) const;

  FontReader reader_;
  int64_t offset_;
  std::vector<double> coordinates_;
  mutable std::recursive_mutex mutex_;
  mutable std::optional<int64_t> regions_, dataCount_;
  mutable std::unordered_map<int64_t, double> scalarCache_;
  mutable std::unordered_map<int64_t, std::vector<double>> dataScalarCache_;
};

// fvar axes and instances with the avar maps; built once per font.
class FontVariationAxes {
 public:
  // `nameLookup` resolves a name id through the font's name table.
  static FontVariationAxes parse(const FontReader& reader, int64_t fvar, std::optional<int64_t> avar,
                                 const std::function<std::optional<std::string>(int)>& nameLookup);

  const std::vector<FontAxis>& axes() const { return axes_; }
  const std::vector<NamedInstance>& instances() const { return instances_; }
  // Normalized coordinates in [-1, 1], one per axis.
  std::vector<double> normalize(const Location& location) const;
  // F2Dot14 value before avar.
  int defaultValue(const FontAxis& axis, std::optional<double> user) const;
  int avarMap(size_t axisIndex, int value) const;

 private:
  FontReader reader_;
  std::vector<FontAxis> axes_;
  std::vector<NamedInstance> instances_;
  std::vector<std::vector<std::pair<int, int>>> segments_;
  std::optional<int64_t> axisIndexMap_, avarStore_;
};

// A DeltaSetIndexMap lookup.
uint32_t deltaSetIndex(const FontReader& reader, int64_t map, int64_t item);

// Feature index -> offset of its alternate feature table, for the first feature variation record
// whose conditions hold. Any failure while reading gives an empty map.
std::map<int, int64_t> featureVariationSubstitutions(const FontReader& reader, std::optional<int64_t> gsub,
                                                     const std::vector<double>& coordinates,
                                                     const ItemVariationStore* gdefStore);

// Rounds halves away from zero.
inline int64_t roundHalfAway(double v) {
  if (!(v > -9.0e18 && v < 9.0e18)) return 0;  // NaN and far out of range: nothing sane to round
  return static_cast<int64_t>(std::llround(v));
}
// The integer part of a double, saturating (NaN gives 0): data-driven values are never cast
// unchecked.
inline int64_t truncInt(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 9.0e18) return INT64_C(9000000000000000000);
  if (v <= -9.0e18) return -INT64_C(9000000000000000000);
  return static_cast<int64_t>(v);
}

}  // namespace kolvane::font
