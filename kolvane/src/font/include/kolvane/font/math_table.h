// The OpenType MATH table: constants, italics corrections, top accents, cut-in kerns and the
// size variants and assemblies of stretchy glyphs, all in font units.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kolvane/font/reader.h"

namespace kolvane::font {

class ItemVariationStore;

// An invalid argument with the parameter's name and the value given.
class ArgumentError : public std::invalid_argument {
 public:
  ArgumentError(std::string value, std::string name, const std::string& message)
      : std::invalid_argument(message), value_(std::move(value)), name_(std::move(name)) {}
  const std::string& invalidValue() const { return value_; }
  const std::string& name() const { return name_; }
  std::string message() const { return what(); }

 private:
  std::string value_, name_;
};

// The MATH table's constants, in table order (the order of MathConstants::names()).
enum class MathConstant : unsigned char {
    scriptPercentScaleDown, scriptScriptPercentScaleDown, delimitedSubFormulaMinHeight,
    displayOperatorMinHeight, mathLeading, axisHeight, accentBaseHeight, flattenedAccentBaseHeight,
    subscriptShiftDown, subscriptTopMax, subscriptBaselineDropMin, superscriptShiftUp,
    superscriptShiftUpCramped, superscriptBottomMin, superscriptBaselineDropMax, subSuperscriptGapMin,
    superscriptBottomMaxWithSubscript, spaceAfterScript, upperLimitGapMin, upperLimitBaselineRiseMin,
    lowerLimitGapMin, lowerLimitBaselineDropMin, stackTopShiftUp, stackTopDisplayStyleShiftUp,
    stackBottomShiftDown, stackBottomDisplayStyleShiftDown, stackGapMin, stackDisplayStyleGapMin,
    stretchStackTopShiftUp, stretchStackBottomShiftDown, stretchStackGapAboveMin, stretchStackGapBelowMin,
    fractionNumeratorShiftUp, fractionNumeratorDisplayStyleShiftUp, fractionDenominatorShiftDown,
    fractionDenominatorDisplayStyleShiftDown, fractionNumeratorGapMin, fractionNumDisplayStyleGapMin,
    fractionRuleThickness, fractionDenominatorGapMin, fractionDenomDisplayStyleGapMin,
    skewedFractionHorizontalGap, skewedFractionVerticalGap, overbarVerticalGap, overbarRuleThickness,
    overbarExtraAscender, underbarVerticalGap, underbarRuleThickness, underbarExtraDescender,
    radicalVerticalGap, radicalDisplayStyleVerticalGap, radicalRuleThickness, radicalExtraAscender,
    radicalKernBeforeDegree, radicalKernAfterDegree, radicalDegreeBottomRaisePercent,
};
inline constexpr int kMathConstantCount = 56;

class MathConstants {
 public:
  // Fails with ArgumentError(name, "name", "no such constant") for an unknown name.
  int operator[](const std::string& name) const;
  int operator[](MathConstant c) const { return values_[static_cast<size_t>(c)]; }
  const std::vector<std::pair<std::string, int>>& entries() const { return entries_; }
  // The 56 names in table order.
  static const std::vector<std::string>& names();

 private:
  friend class MathTable;
  std::vector<std::pair<std::string, int>> entries_;
  std::unordered_map<std::string, int> byName_;
  std::array<int, kMathConstantCount> values_{};
};

enum class MathKernCorner { topRight, topLeft, bottomRight, bottomLeft };
std::string toString(MathKernCorner corner);  // "MathKernCorner.topRight"

struct MathKern {
  std::vector<int> heights;  // ascending, font units
  std::vector<int> kerns;    // one more than heights
  int at(double height) const;
};

struct MathKernInfo {
  std::array<std::optional<MathKern>, 4> corners;  // in MathKernCorner order
  const std::optional<MathKern>& operator[](MathKernCorner c) const { return corners[static_cast<int>(c)]; }
};

struct GlyphVariant {
  int glyph = 0;
  int advance = 0;
};

struct GlyphPart {
  int glyph = 0;
  int startConnector = 0, endConnector = 0, fullAdvance = 0;
  bool extender = false;
};

struct GlyphConstruction {
  std::vector<GlyphVariant> variants;
  std::vector<GlyphPart> parts;
  int italicsCorrection = 0;
};

// Glyph ids by coverage index; -1 pads a format-2 range that starts past the list. Unknown formats
// fail with "Unknown coverage format <n>".
std::vector<int> readCoverage(const FontReader& reader, int64_t offset);

// Parts are read on first use and cached under the table's lock; a part that fails to read stores
// nothing.
class MathTable {
 public:
  static std::shared_ptr<MathTable> parse(FontReader reader, int64_t offset,
                                          std::shared_ptr<const ItemVariationStore> store);

  const MathConstants& constants() const { return constants_; }
  std::optional<int> italicsCorrection(int64_t glyph) const;
  std::optional<int> topAccentAttachment(int64_t glyph) const;
  // Null when the glyph has none.
  const MathKernInfo* kernInfo(int64_t glyph) const;
  const GlyphConstruction* verticalConstruction(int64_t glyph) const;
  const GlyphConstruction* horizontalConstruction(int64_t glyph) const;
  int minConnectorOverlap() const;

  // Coverage of the italics (0) or top-accent (2) table, for tests.
  const std::unordered_map<int, int>& italics() const;
  const std::unordered_map<int, int>& topAccents() const;
  const std::unordered_map<int, int64_t>& verticalOffsets() const;
  const std::unordered_map<int, int64_t>& horizontalOffsets() const;
  const std::unordered_map<int, int64_t>& kernOffsets() const;

 private:
  MathTable() = default;
  int value(int64_t record, int64_t parent) const;
  std::unordered_map<int, int> valueTable(int subOffset) const;
  std::unordered_map<int, int64_t> constructionOffsets(bool vertical) const;
  GlyphConstruction construction(int64_t C) const;
  MathKern mathKern(int64_t MK) const;
  const GlyphConstruction* constructionOf(int64_t glyph, bool vertical) const;

  MathConstants constants_;
  FontReader reader_;
  std::optional<int64_t> glyphInfo_, variants_;
  std::shared_ptr<const ItemVariationStore> store_;

  mutable std::recursive_mutex mutex_;
  mutable std::optional<std::unordered_map<int, int>> italics_, topAccents_;
  mutable std::optional<std::unordered_map<int, int64_t>> kernOffsets_;
  mutable int64_t kernTable_ = 0;
  mutable std::unordered_map<int64_t, std::unique_ptr<MathKernInfo>> kernCache_;
  mutable std::optional<int> minConnectorOverlap_;
  mutable std::optional<std::unordered_map<int, int64_t>> vertical_, horizontal_;
  mutable std::unordered_map<int64_t, std::unique_ptr<GlyphConstruction>> verticalCache_, horizontalCache_;
};

}  // namespace kolvane::font
