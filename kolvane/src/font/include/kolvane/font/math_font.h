// The layout engine's font interface: an OpenType math font in em units, and the two math fonts
// built into the program.
//
// Thread safety: the static fonts are shared by every formula; every cache is locked, so any
// thread may query any font.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kolvane/font/math_table.h"
#include "kolvane/font/opentype.h"
#include "kolvane/font/path.h"
#include "kolvane/font/result.h"

namespace kolvane::font {

struct GlyphMetrics {
  double advance = 0, height = 0, depth = 0, inkLeft = 0, inkRight = 0, italic = 0, topAccent = 0;
};

struct StretchPart {
  int glyph = 0;
  double startConnector = 0, endConnector = 0, fullAdvance = 0;
  bool extender = false;
};

struct StretchInfo {
  std::vector<std::pair<int, double>> variants;  // (glyph, advance measurement)
  std::vector<StretchPart> parts;
  double italicsCorrection = 0;
};

class MathFont : public std::enable_shared_from_this<MathFont> {
  struct Private {};

 public:
  // Fails with "'<family>' has no MATH table; it cannot be used as a math font" without MATH.
  MathFont(Private, std::shared_ptr<const OpenTypeFont> font);
  MathFont(Private, std::shared_ptr<const OpenTypeFont> font, const MathTable* table, const MathFont* base);
  MathFont(const MathFont&) = delete;
  MathFont& operator=(const MathFont&) = delete;

  // Throws FontFormatException for bytes that are no font or a font without MATH.
  static std::shared_ptr<const MathFont> fromBytes(std::vector<uint8_t> bytes, const Location& location = {});
  // A math font over an opened font (no copy of its bytes).
  static std::shared_ptr<const MathFont> fromFont(std::shared_ptr<const OpenTypeFont> font,
                                                  const Location& location = {});
  // The same as a value: errors of kind Format carry the reader's message.
  static Result<std::shared_ptr<const MathFont>> tryFromBytes(std::vector<uint8_t> bytes,
                                                              const Location& location = {});

  // Built once, on first use, from the embedded font data; live until the program ends.
  static const MathFont& latinModern();
  static const MathFont& stixTwo();

  std::shared_ptr<const MathFont> instance(const Location& location) const;

  // "...Percent" and "...PercentScaleDown" give fractions, every other constant em.
  double constant(const std::string& name) const;
  double constant(MathConstant c) const {
    const int v = math_->constants()[c];
    return c == MathConstant::scriptPercentScaleDown || c == MathConstant::scriptScriptPercentScaleDown ||
                   c == MathConstant::radicalDegreeBottomRaisePercent
               ? v / 100.0
               : v / em_;
  }
  double em(double fontUnits) const { return fontUnits / em_; }
  double unitsPerEm() const { return em_; }
  const GlyphMetrics& metrics(int64_t glyph) const;
  int glyph(int64_t codePoint) const { return font_->glyphForCodePoint(codePoint); }
  const GlyphPath& outline(int64_t glyph) const { return font_->outline(glyph); }
  std::optional<StretchInfo> verticalStretch(int64_t glyph) const;
  std::optional<StretchInfo> horizontalStretch(int64_t glyph) const;
  double kernAt(int64_t glyph, MathKernCorner corner, double height) const;
  int scriptVariant(int64_t glyph, int level) const;
  std::vector<std::pair<std::string, double>> variations() const { return font_->variations(); }
  double xHeight() const;
  double minConnectorOverlap() const;

  const OpenTypeFont& font() const { return *font_; }
  const MathTable& math() const { return *math_; }

 private:
  static std::shared_ptr<const MathFont> create(std::shared_ptr<const OpenTypeFont> font, const Location& location);
  GlyphMetrics measure(int64_t glyph) const;
  std::optional<StretchInfo> stretch(const GlyphConstruction* c) const;

  const MathFont* base_ = nullptr;
  std::shared_ptr<const OpenTypeFont> font_;
  const MathTable* math_;
  double em_;
  mutable std::recursive_mutex mutex_;
  mutable std::map<const OpenTypeFont*, std::unique_ptr<MathFont>> instances_;
  mutable std::unordered_map<int64_t, GlyphMetrics> metrics_;
  mutable std::optional<double> xHeight_, minConnectorOverlap_;
};

// The embedded font files, exactly as shipped (733,736 and 838,508 bytes).
std::span<const uint8_t> latinModernMathBytes();
std::span<const uint8_t> stixTwoMathBytes();

}  // namespace kolvane::font
