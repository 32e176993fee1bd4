// Drawing a page's ink: stored strokes through an outline cache and recorded pictures of runs
// of strokes, so a repaint replays pictures and only those whose ink meets the area being
// painted; the live stroke is pen input's. UI thread only.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "notes/document.h"
#include "rich/rich.h"
#include "toolkit/canvas.h"
#include "toolkit/text.h"

namespace vellumor::editor {

class InkCache {
 public:
  // Draws `strokes` (page units), the Doc's shared and unchanging stroke list, leaving out the
  // strokes whose ids `hidden` holds (the lasso's lifted ink). The strokes are recorded in runs,
  // each its own picture with the bounds of its ink; a new list re-records only the runs whose
  // strokes changed. A list that only grew at its end (a pen lift) adds its new strokes to the
  // last run without looking at the others, so it costs what the new strokes cost; one with
  // strokes only taken out (an erase) drops them from their runs, and the page image clears and
  // redraws just where they lay, so it costs what the strokes taken out cost. Runs are
  // known by their strokes' own point and width buffers, which they hold, so a list freed
  // meanwhile is never mistaken for a new one built in its place.
  //
  // With `page` (the page's area in page units) and a view that stayed put since the last paint,
  // the ink is also kept as an image of the page (and of ink beside it) at the screen's pixels: a repaint then copies
  // the painted area from it, and a stroke added at the end is drawn into it. Any other change
  // of the list, of the scale or of the view's sub-pixel position draws from the runs again.
  void paint(toolkit::Canvas& canvas, const std::shared_ptr<const notes::StrokeList>& strokes,
             const std::set<std::string>* hidden = nullptr, const toolkit::Rect& page = {});
  InkCache() = default;
  ~InkCache();
  InkCache(const InkCache&) = delete;
  InkCache& operator=(const InkCache&) = delete;
  bool rastered() const { return !raster_.image.isNull(); }
  static void paintOne(toolkit::Canvas& canvas, const notes::Stroke& stroke);
  // Where a stroke's ink can fall, in page units (its points grown by half its widest width).
  static toolkit::Rect inkBounds(const notes::Stroke& stroke);
  // Pictures recorded since the cache was made, and runs held now (for tests).
  int recordings() const { return recordings_; }
  std::size_t runs() const { return runs_.size(); }
  // How the last new list was taken (for tests).
  enum class Change { none, append, erase, rebuild };
  Change lastChange() const { return lastChange_; }

  static constexpr std::size_t kRun = 96;

 private:
  struct Run {
    std::vector<notes::Stroke> strokes;
    std::vector<toolkit::Rect> inks;  // each stroke's inkBounds
    toolkit::Picture picture;  // recorded when first replayed
    toolkit::Rect bounds;
    bool measured = false;  // inks and bounds are those of the strokes
  };
  void rebuild(const notes::StrokeList& strokes);
  // Adds strokes from..end of `list` to the runs, as a rebuild would record them after the last.
  void append(const notes::StrokeList& list, std::size_t from);
  // Drops the strokes at `removed` (ascending indices into the list last recorded) from their
  // runs; false when the runs do not hold that list.
  bool remove(const std::vector<std::size_t>& removed);
  void measure(Run& run);
  void record(Run& run);

  // The page's ink at the screen's pixels: `strokes` are the ones drawn into it (held, so their
  // buffers stay theirs), at `scale` with the page's origin `fx`, `fy` past a whole pixel.
  struct Raster {
    toolkit::Image image;
    notes::StrokeList strokes;
    std::weak_ptr<const notes::StrokeList> list;  // the list they were last checked against
    double scale = 0, fx = 0, fy = 0;
    toolkit::Rect page;
  };
  bool paintRaster(toolkit::Canvas& canvas, const std::shared_ptr<const notes::StrokeList>& strokes,
                   const toolkit::Rect& page);
  void dropRaster();

  std::weak_ptr<const notes::StrokeList> recorded_;
  // The strokes of the list last recorded, held (a copy shares its chunks), so a new list can be
  // told to be that one grown at its end.
  notes::StrokeList recordedStrokes_;
  std::vector<Run> runs_;
  toolkit::Rect inked_;  // the runs' bounds united
  int recordings_ = 0;
  Change lastChange_ = Change::none;
  std::vector<std::size_t> removed_;  // scratch for the strokes an erase took out
  Raster raster_;
  struct View {
    double scale = 0, fx = 0, fy = 0;
    toolkit::Rect page;
    bool operator==(const View&) const = default;
  };
  View seen_;
};

// `_paintMarks`: highlight marks over a PDF page, in page units, `height` the page's painted
// height. Without a page picture each rectangle, grown by 1, is filled with markerPaint; with
// one, the picture (and the zoom tile) inside each grown rectangle is drawn again multiplied by
// the colour, so paper takes the colour and dark text stays dark.
struct MarkedPage {
  const toolkit::Image* picture = nullptr;  // none or null: not rendered yet
  const toolkit::Image* tile = nullptr;
  toolkit::Rect tileRect;
};
void paintMarks(toolkit::Canvas& canvas, const MarkedPage& page, const std::vector<notes::Rect>& rects,
                std::uint32_t argb, double height);

// `_QuoteBars`: one bar per quote of a page text (a quote mark over more than one character),
// 3 wide and 12 to 15 left of the text's left edge, from the top of its first line to the
// bottom of its last; in the coordinates of `layout`, which lays out `styled`'s text.
std::vector<toolkit::Rect> quoteBars(const rich::Styled& styled, const toolkit::TextLayout& layout);

// `_charRects`: merged rectangles of the characters start <= i < end, one per run on a line
// that advances rightwards.
std::vector<notes::Rect> charRects(const std::vector<notes::Rect>& chars, int start, int end);

}  // namespace vellumor::editor
