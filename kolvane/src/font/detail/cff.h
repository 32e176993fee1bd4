// CFF and CFF2 structure: INDEXes, DICTs, Private DICTs, FDArray/FDSelect and the font matrix.
// Everything is read in place; a CffFont never changes after construction, so it is shared freely.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "kolvane/font/path.h"
#include "kolvane/font/reader.h"
#include "kolvane/font/variations.h"

namespace kolvane::font::detail {

using FontMatrix = std::array<double, 6>;
using CffDict = std::map<int, std::vector<double>>;

class CffIndex {
 public:
  static CffIndex read(const FontReader& reader, int64_t at, bool cff2 = false);
  int64_t count() const { return count_; }
  int64_t end() const { return end_; }
  // Absolute byte range [start, end) of item i; fails with "CFF INDEX item i out of range (n)".
  std::pair<int64_t, int64_t> item(int64_t i) const;

 private:
  int64_t offsetAt(int64_t i) const;
  FontReader reader_;
  int64_t count_ = 0;
  int64_t offSize_ = 0, offsets_ = 0, dataBase_ = 0, end_ = 0;
};

// Operator key -> operands; two-byte operators are keyed 1200 + x. With `regionCount`, blend (23)
// keeps the default values and drops the deltas.
CffDict parseDict(const FontReader& reader, int64_t start, int64_t end,
                  const std::function<int(int)>* regionCount = nullptr);
std::optional<FontMatrix> matrixOf(const CffDict& dict);
std::pair<double, int64_t> parseReal(const FontReader& reader, int64_t offset);
FontMatrix multiply(const FontMatrix& first, const FontMatrix& second);
// Scales the matrix by unitsPerEm and maps the path; the identity returns the path unchanged.
GlyphPath applyFontMatrix(const GlyphPath& path, const std::optional<FontMatrix>& matrix, int unitsPerEm);

// FD and Private DICT bytes one font may parse: an FDArray of 65,535 entries that all name one
// large Private DICT would otherwise parse it 65,535 times.
constexpr int64_t kMaxDictBytes = int64_t{1} << 24;

class CffFont {
 public:
  CffFont(const FontReader& reader, int64_t table);
  GlyphPath outline(int64_t glyph) const;
  std::optional<FontMatrix> fontMatrix(int64_t glyph) const;
  int64_t glyphCount() const { return charStrings_.count(); }
  const CffIndex& charStrings() const { return charStrings_; }

  const std::vector<std::optional<CffIndex>>& localSubrs() const { return localSubrs_; }
  const std::vector<std::optional<FontMatrix>>& fdMatrices() const { return fdMatrices_; }
  const std::optional<std::vector<int>>& fdSelect() const { return fdSelect_; }
  const std::optional<FontMatrix>& topMatrix() const { return topMatrix_; }

 private:
  std::optional<CffIndex> privateFrom(const CffDict& dict);
  void spend(int64_t bytes);
  int64_t dictBytes_ = 0;
  FontReader reader_;
  int64_t table_;
  CffIndex globalSubrs_, charStrings_;
  std::vector<std::optional<CffIndex>> localSubrs_;
  std::vector<std::optional<FontMatrix>> fdMatrices_;
  std::optional<std::vector<int>> fdSelect_;
  std::optional<FontMatrix> topMatrix_;
};

class Cff2Font {
 public:
  Cff2Font(const FontReader& reader, int64_t table);
  // `store` null: the default store (every blend keeps the default values).
  GlyphPath outline(int64_t glyph, const ItemVariationStore* store) const;
  std::shared_ptr<ItemVariationStore> variationStore(std::vector<double> coordinates) const;
  const std::optional<FontMatrix>& topMatrix() const { return topMatrix_; }
  int64_t glyphCount() const { return charStrings_.count(); }

 private:
  std::pair<std::optional<CffIndex>, int> privateFrom(const CffDict& dict);
  void spend(int64_t bytes);
  int regionCount(int vsindex) const;
  int64_t dictBytes_ = 0;
  FontReader reader_;
  int64_t table_;
  CffIndex globalSubrs_, charStrings_;
  std::optional<FontMatrix> topMatrix_;
  std::vector<std::pair<std::optional<CffIndex>, int>> privates_;
  std::optional<std::vector<int>> fdSelect_;
  std::optional<int64_t> vstoreOffset_;
  std::shared_ptr<ItemVariationStore> defaultStore_;
};

std::vector<int> parseFdSelect(const FontReader& reader, int64_t at, int64_t glyphCount, bool cff2);

}  // namespace kolvane::font::detail
