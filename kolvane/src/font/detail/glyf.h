// TrueType outlines from glyf/loca, with gvar for variation instances.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "kolvane/font/path.h"
#include "kolvane/font/reader.h"

namespace kolvane::font::detail {

class GlyphVariations;

struct Transform {
  double xScale = 1, scale01 = 0, scale10 = 0, yScale = 1, dx = 0, dy = 0;
};

struct Component {
  int glyph = 0;
  Transform transform;
  bool xyOffsets = false;
};

// Immutable after construction; the working state of one outline call (visits, the composites
// being expanded) lives in that call, so one object serves several threads.
class GlyfOutlines {
 public:
  using Metrics = std::function<std::pair<int, int>(int)>;  // glyph -> (advance, lsb), unvaried
  GlyfOutlines(const FontReader& reader, int64_t glyf, int64_t loca, int glyphCount, bool longLoca,
               std::unique_ptr<GlyphVariations> variations, Metrics metrics);
  ~GlyfOutlines();

  GlyphPath outline(int64_t glyph) const;
  // The varied advance from the phantom points; none without variations or outside the font.
  std::optional<double> advance(int64_t glyph) const;
  std::pair<int64_t, int64_t> range(int64_t glyph) const;

 private:
  struct Call {
    int visits = 0;
    int64_t points = 0;
    std::vector<int64_t> active;
  };
  void append(Call& call, int64_t glyph, std::vector<PathCommand>& out, const Transform& t, int depth) const;
  void simplePoints(int64_t glyph, int64_t offset, int contours, std::vector<double>& xs, std::vector<double>& ys,
                    std::vector<uint8_t>& flags, std::vector<int>& endPts) const;
  std::vector<Component> components(int64_t offset) const;
  void withPhantoms(int64_t glyph, std::optional<int64_t> offset, std::vector<double>& xs, std::vector<double>& ys) const;
  void variedComponents(int64_t glyph, int64_t offset, std::vector<Component>& comps, std::vector<double>* xsOut) const;

  FontReader reader_;
  int64_t glyf_, loca_;
  int glyphCount_;
  bool longLoca_;
  std::unique_ptr<GlyphVariations> variations_;
  Metrics metrics_;
};

// Contour -> MoveTo, LineTo, QuadTo, ClosePath (points already mapped).
void contourCommands(const std::vector<double>& xs, const std::vector<double>& ys, const std::vector<uint8_t>& flags,
                     int64_t first, int64_t last, const Transform& t, std::vector<PathCommand>& out);

class GlyphVariations {
 public:
  GlyphVariations(const FontReader& reader, int64_t offset, std::vector<double> coordinates);
  // Adds the deltas in place; `endPts` empty for composites and empty glyphs.
  void apply(int64_t glyph, std::vector<double>& xs, std::vector<double>& ys, const std::vector<int>& endPts) const;
  double scalar(int64_t peak, std::optional<int64_t> start, std::optional<int64_t> end) const;
  std::pair<std::optional<std::vector<int>>, int64_t> points(int64_t offset) const;
  std::pair<std::vector<int32_t>, int64_t> deltas(int64_t offset, int64_t count) const;
  static void infer(std::vector<double>& deltas, const std::vector<double>& coords, const std::vector<bool>& touched,
                    const std::vector<int>& endPts);

 private:
  std::pair<int64_t, int64_t> range(int64_t glyph) const;
  FontReader reader_;
  int64_t offset_;
  std::vector<double> coordinates_;
  int64_t axisCount_, sharedTuples_, glyphCount_, data_;
  bool longOffsets_;
};

}  // namespace kolvane::font::detail
