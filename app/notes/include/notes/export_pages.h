// Flow, side and canvas pages made into A4 PDF pages: the toolkit lays the text out, each word
// is then placed on its own at the toolkit's position, so the PDF shows the editor's line breaks
// whatever the PDF font's advances. A page taller than one A4 band is cut at line bottoms.
//
// Any thread: the toolkit gives each thread that lays out text its own font map. Fonts: Nunito Regular, Italic, ExtraBold and ExtraBoldItalic
// from the bundle's data/fonts ($VELLUMOR_FONT_DIR replaces it), DejaVu Sans Mono for code.
#pragma once

#include <string>
#include <vector>

#include "document.h"
#include "free_text.h"
#include "note_container.h"
#include "result.h"

namespace vellumor::notes {

inline constexpr double kA4Width = 595.2755905511811;
inline constexpr double kA4Height = 841.8897637795275;
inline constexpr double kPdfScale = 595.28 / 720;  // points per page unit
inline constexpr double kBandTop = 817.89;         // PDF y of a slice's top
inline constexpr double kBandBottom = 36;
inline constexpr double kSliceHeight = (kBandTop - kBandBottom) / kPdfScale;  // page units

// One input page: its rich text (or a canvas outline) and its content.
struct FlowPage {
  std::string text;
  Doc doc;
};

// `layoutForPdf`: the body text (Nunito 17 / 1.55 at (24, 40), width 672, with break
// candidates) and then every text box of the page.
ExportLayout layoutForPdf(const std::string& text, const Doc& doc, const rich::FormulaDimensions& dimensions = {});

// Room in page units that a flow page's output pages get beside the paper's 720 units, so
// content reaching past x 0 or x 720 stays on the PDF page: the overflow plus 28, rounded up to
// a multiple of 40 (the rule PDF pages are widened by).
struct SideRoom {
  double left = 0;
  double right = 0;
};
SideRoom sideRoomFor(const Doc& doc);

// Slice tops starting with 0: each next top is the largest candidate in (top + 0.6 H, top + H],
// else top + H, until the rest fits in H.
std::vector<double> pageBreaks(const std::vector<double>& breaks, double total, double H = kSliceHeight);

// `exportPdfPages`: a new PDF with every input page's slices in order (at least one each).
// Pictures come through `readFile` (unreadable or undecodable ones are left out). A missing
// font fails the export (ErrorKind::Io); a failure of the PDF writer is ErrorKind::Internal.
// Formulas are painted by the services' formula painter (left out without one).
Result<Bytes> exportPdfPages(const std::vector<FlowPage>& pages, const ReadNoteFile& readFile,
                             const PackServices& services = {});

// Where the export's fonts are read from.
std::string exportFontDir();

}  // namespace vellumor::notes
