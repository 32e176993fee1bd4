// An OpenType font held in memory: its table directory, character map, metrics, names,
// variations and outlines. Tables are read on first use through the bounds-checked reader.
//
// Thread safety: every lazy value and cache of a font is filled under the font's own lock, so a
// font (and the instances made from it) may be queried from several threads. Values handed out
// by reference (outlines, tables) live as long as the font and never change.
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

#include "kolvane/font/path.h"
#include "kolvane/font/reader.h"
#include "kolvane/font/variations.h"

namespace kolvane::font {

class GsubTable;
class MathTable;
namespace detail {
class CffFont;
class Cff2Font;
class GlyfOutlines;
struct Cmap;
}  // namespace detail

class OpenTypeFont : public std::enable_shared_from_this<OpenTypeFont> {
  struct Private {};

 public:
  struct TableRecord {
    uint32_t offset = 0, length = 0;
  };

  // Opens a font from its bytes (the font keeps its own copy). Reads only the table directory.
  static std::shared_ptr<OpenTypeFont> parse(std::vector<uint8_t> bytes);
  // Opens a font over bytes that outlive it (program data); nothing is copied.
  static std::shared_ptr<OpenTypeFont> parseStatic(std::span<const uint8_t> bytes);

  OpenTypeFont(Private, std::shared_ptr<const std::vector<uint8_t>> storage, std::span<const uint8_t> bytes,
               std::vector<std::pair<std::string, TableRecord>> directory, const OpenTypeFont* base,
               std::vector<double> coordinates, Location userLocation);
  ~OpenTypeFont();
  OpenTypeFont(const OpenTypeFont&) = delete;
  OpenTypeFont& operator=(const OpenTypeFont&) = delete;

  const FontReader& reader() const { return reader_; }
  std::span<const uint8_t> bytes() const { return reader_.bytes(); }

  // ---- table directory ----
  std::optional<int64_t> tableOffset(const std::string& tag) const;
  // The table's offset; fails with "Missing '<tag>' table".
  int64_t table(const std::string& tag) const;
  bool has(const std::string& tag) const;
  std::vector<std::string> tableTags() const;
  std::optional<TableRecord> tableRecord(const std::string& tag) const;

  // ---- metrics and names ----
  int unitsPerEm() const;
  int glyphCount() const;
  int indexToLocFormat() const;
  int numberOfHMetrics() const;
  // 0 when the chosen cmap subtable does not map the code point.
  int glyphForCodePoint(int64_t codePoint) const;
  // Code points of the chosen subtable in its order.
  std::vector<uint32_t> codePoints() const;
  // Advance width in font units (varied for an instance); 0 outside [0, glyphCount).
  int advance(int64_t glyph) const;
  int hmtxAdvance(int64_t glyph) const;
  int leftSideBearing(int64_t glyph) const;
  std::optional<std::string> name(int nameId) const;
  std::optional<std::string> familyName() const;
  std::optional<int> os2XHeight() const;
  int inkTop() const;
  int metricDelta() const;
  int xHeight() const;

  // ---- variations ----
  std::vector<FontAxis> axes() const;
  const FontVariationAxes* variationAxes() const;
  // Axis tag -> the user value (or the axis default), in axis order. Empty without fvar.
  std::vector<std::pair<std::string, double>> variations() const;
  // The root font itself, or a cached or new variation instance. The returned pointer shares
  // ownership with the root font, which keeps every instance it made.
  std::shared_ptr<const OpenTypeFont> instance(const Location& location) const;
  const std::vector<double>& normalizedCoordinates() const { return coordinates_; }
  const Location& userLocation() const { return userLocation_; }
  const OpenTypeFont* base() const { return base_; }
  const OpenTypeFont& root() const { return base_ ? *base_ : *this; }
  std::shared_ptr<ItemVariationStore> store(int64_t offset) const;
  const ItemVariationStore* hvar() const;
  const std::map<std::string, int>& mvar() const;
  const ItemVariationStore* gdefStore() const;

  // ---- layout tables ----
  const GsubTable* gsub() const;
  const MathTable* math() const;

  // ---- outlines ----
  // The glyph's outline in font units, y up; cached (with its bounds) for the life of the font.
  const GlyphPath& outline(int64_t glyph) const;

  // Outline sources, for tests and tools.
  const detail::CffFont* cff() const;
  const detail::Cff2Font* cff2() const;
  const ItemVariationStore* cff2Store() const;
  const detail::GlyfOutlines* glyf() const;

 private:
  const detail::Cmap& cmap() const;
  GlyphPath loadOutline(int64_t glyph) const;

  std::shared_ptr<const std::vector<uint8_t>> storage_;
  FontReader reader_;
  std::vector<std::pair<std::string, TableRecord>> directory_;
  std::unordered_map<std::string, size_t> directoryIndex_;
  const OpenTypeFont* base_;
  std::vector<double> coordinates_;
  Location userLocation_;

  mutable std::recursive_mutex mutex_;
  mutable std::map<std::string, std::unique_ptr<OpenTypeFont>> instances_;
  mutable std::optional<std::shared_ptr<const FontVariationAxes>> axes_;
  mutable std::optional<std::map<std::string, int>> mvar_;
  mutable std::optional<int> unitsPerEm_, indexToLocFormat_, numberOfHMetrics_, glyphCount_, xHeight_;
  mutable std::optional<std::optional<std::string>> familyName_;
  mutable std::unordered_map<int64_t, int> advanceCache_;
  mutable std::optional<std::shared_ptr<ItemVariationStore>> hvar_, gdefStore_, cff2Store_;
  mutable std::shared_ptr<const detail::Cmap> cmap_;
  mutable std::optional<std::shared_ptr<const detail::CffFont>> cff_;
  mutable std::optional<std::shared_ptr<const detail::Cff2Font>> cff2_;
  mutable std::optional<std::shared_ptr<detail::GlyfOutlines>> glyf_;
  mutable std::unordered_map<int64_t, GlyphPath> outlines_;
  mutable std::optional<std::shared_ptr<GsubTable>> gsub_;
  mutable std::optional<std::shared_ptr<MathTable>> math_;
};

}  // namespace kolvane::font
