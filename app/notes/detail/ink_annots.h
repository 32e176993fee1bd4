// Strokes and highlights of a page written into its source PDF as the program's own Ink and
// Highlight annotations, so other viewers show them and unpacking can strip them again.
//
// Everything here runs on the PDF worker (inside a step); inkAndHighlightsOn is the door from
// the UI side.
#pragma once

#include <future>
#include <string>
#include <vector>

#include "notes/document.h"
#include "pdf_bridge.h"

namespace vellumor::notes {

// The strokes and highlights of one page of the source document, in their Doc order.
struct SourcePageMarks {
  int index = 0;  // 0-based in the source document
  std::vector<Stroke> strokes;
  std::vector<PdfHighlight> highlights;
};

struct InkRequest {
  int handle = 0;
  std::vector<SourcePageMarks> pages;
};

// `_inkAndHighlights`: the step body. A page that fails to load or an annotation the library
// does not create is skipped. Throws std::invalid_argument for a stroke with fewer widths than
// points (the packing then fails).
void inkAndHighlights(pdf::Session& session, const InkRequest& request);
// The step through onPdfWorker, label "_inkAndHighlights".
std::future<void> inkAndHighlightsOn(pdf::Worker& worker, int handle, std::vector<SourcePageMarks> pages);

// `_inkAnnot`: one Ink annotation for the stroke (nothing for a stroke without points).
// `frame` gives the mappings x, y and the scale of the page.
// On a rotated page, `turn` (see upright) maps it onto the page; throws when the PDF does not
// take it.
void inkAnnot(pdf::Page& page, const Stroke& stroke, const PageFrame& frame,
              const std::optional<pdf::Matrix>& turn = std::nullopt);
// `_highlightAnnot`: one Highlight annotation (nothing without rectangles).
void highlightAnnot(pdf::Page& page, const PdfHighlight& highlight, const PageFrame& frame,
                    const std::optional<pdf::Matrix>& turn = std::nullopt);

// The appearance content of an opaque stroke, as inkAnnot gives it to the library. The stroke
// has at least one point and one width per point.
std::string inkAppearance(const Stroke& stroke, const PageFrame& frame);

}  // namespace vellumor::notes
