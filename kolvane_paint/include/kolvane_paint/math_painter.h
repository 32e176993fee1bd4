// Draws the display items of a typeset formula on a toolkit canvas. Math glyphs are filled as
// outlines from the math font; text runs go through the text shaper's paragraphs. UI thread only.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "kolvane_paint/glyph_text.h"
#include "kolvane_paint/lru_cache.h"
#include "kolvane_paint/text_shaper.h"
#include "kolvane/layout/box.h"
#include "toolkit/canvas.h"

namespace kolvane::paint {

// A band (start, extent) in pixels moved onto whole device pixels when thinner than 4 of them.
struct Band {
  double start = 0, extent = 0;
};
Band snapBand(Band band, double devicePixelRatio);

toolkit::Path toToolkitPath(const std::vector<layout::PathCommand>& commands, double scale = 1);

class EngineFont;

// The font copies a list of items needs; asking starts the ones that do not exist yet.
struct FontsPreload {
  std::vector<EngineFont*> fonts;
  bool done() const;  // UI thread; registers copies whose build has finished
  void wait() const;  // blocks until every copy is registered or has failed
  // Blocks at most until the deadline; true when every copy is registered or has failed.
  bool waitUntil(std::chrono::steady_clock::time_point deadline) const;
};

class MathPainter {
 public:
  static constexpr size_t kTextParagraphs = 2048;

  explicit MathPainter(ParagraphTextShaper& shaper);

  // Item (x, y) in em lands at origin + fontSize * (x, y); the formula's baseline is y = 0.
  void paint(toolkit::Canvas& canvas, toolkit::Point origin, const std::vector<layout::DisplayItem>& items,
             toolkit::Color defaultColor, double devicePixelRatio, double fontSize);

  FontsPreload preloadFontsOf(const std::vector<layout::DisplayItem>& items);

  // The glyph's outline in font units, y up; built once per font and glyph.
  const toolkit::Path& glyphPath(const layout::MathFont& font, int glyph);

  size_t cachedTextParagraphs() const { return paragraphs_.size(); }

 private:
  struct Run;
  void flush(toolkit::Canvas& canvas, std::optional<Run>& run);
  void paintLine(toolkit::Canvas& canvas, const layout::LineItem& line, toolkit::Point origin, double s,
                 double dpr, toolkit::Color color);
  void paintText(toolkit::Canvas& canvas, const layout::TextItem& text, toolkit::Point origin, double s,
                 toolkit::Color color);
  const toolkit::TextLayout& paragraph(const layout::TextItem& text, double size, toolkit::Color color);

  ParagraphTextShaper& shaper_;
  GlyphText glyphText_;
  // Keyed by font identity: the math fonts live as long as the program.
  std::unordered_map<const layout::MathFont*, std::unordered_map<int, toolkit::Path>> paths_;
  using ParagraphKey = std::tuple<std::u16string, size_t, double, uint32_t, int>;
  // Bounded: every edit of a text run and every zoom step makes new keys, which would otherwise
  // pile up for the life of the process. Evicted runs are simply laid out again.
  LruCache<ParagraphKey, toolkit::TextLayout> paragraphs_{kTextParagraphs};
};

}  // namespace kolvane::paint
