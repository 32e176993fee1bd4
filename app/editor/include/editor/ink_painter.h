// Drawing a page's ink: stored strokes through an outline cache and a recorded picture per
// stroke list, so a page whose Doc did not change replays one picture; the live stroke is
// outlined afresh at every paint. UI thread only.
#pragma once

#include <memory>
#include <vector>

#include "notes/document.h"
#include "rich/rich.h"
#include "toolkit/canvas.h"
#include "toolkit/text.h"

namespace vellumor::editor {

class InkCache {
 public:
  // Draws `strokes` (page units), the Doc's shared and unchanging stroke list. The picture is
  // kept for the list it was recorded from: a weak reference recognises that very list, so a
  // list freed meanwhile is never mistaken for a new one that took its address.
  void paint(toolkit::Canvas& canvas, const std::shared_ptr<const notes::StrokeList>& strokes);
  static void paintOne(toolkit::Canvas& canvas, const notes::Stroke& stroke);

 private:
  std::weak_ptr<const notes::StrokeList> recorded_;
  toolkit::Picture picture_;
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
