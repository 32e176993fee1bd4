// Typed text as FreeText annotations: text boxes laid out word by word into appearance
// streams, page boxes widened for content past the page edges, and the incremental revision
// that gives those appearances their fonts.
//
// Threads: boxesAndMargins, boxSpec, layoutRuns and the pending queue belong to the UI thread
// (text layout); writeBoxes runs on the PDF worker. giveFreeTextFonts is called on the UI
// thread and runs its PDF work as one worker step.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <future>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "document.h"
#include "page_frame.h"
#include "pdf_handles.h"
#include "result.h"
#include "rich/spans.h"

namespace vellumor::notes {

// What the worker writes for one text box.
struct BoxSpec {
  std::string ops;  // appearance content
  Box rect{};       // left, bottom, right, top in PDF units
  // String entries of the annotation, written in this order.
  std::vector<std::pair<std::string, std::string>> strings;
};

// `_FreeText`: an appearance waiting for its fonts.
struct FreeTextAppearance {
  Box rect{};  // left, bottom, right, top
  std::string ops;
};

// The boxes a widened page had before, for the container's "boxes" member.
struct EarlierBox {
  std::optional<Box> crop;
  Box media{};
};

struct BoxPage {
  int index = 0;
  std::optional<Box> newBox;  // media and crop box for a widened page
  std::vector<BoxSpec> specs;
};

struct BoxesRequest {
  int handle = 0;
  std::vector<BoxPage> pages;
};

// `_writeBoxesOn`: the step body; pages or annotations the library fails to give are skipped.
void writeBoxes(pdf::Session& session, const BoxesRequest& request);
// The step through onPdfWorker, label "_writeBoxesOn".
std::future<void> writeBoxesOn(pdf::Worker& worker, int handle, std::vector<BoxPage> pages);

// Margins in page units for content reaching `left` and `right` (Doc extents): the overflow
// plus 28, rounded up to a multiple of 40; 0 without overflow.
double leftMargin(double docLeft);
double rightMargin(double docRight);

// `_boxesAndMargins`: FreeTexts and widened boxes for the pages (index in the source, Doc) of
// one source document. Blocks on the worker steps. Records in `earlier`, per widened page that
// states a media box, the boxes it had before. Gives the appearances waiting for their fonts
// (see giveFreeTextFonts), in the order the boxes were written; they belong to this packing
// alone. Errors of a step or of the layout are thrown.
std::vector<FreeTextAppearance> boxesAndMargins(pdf::Worker& worker, int handle,
                                                const std::vector<std::pair<int, Doc>>& pages,
                                                std::map<int, EarlierBox>& earlier,
                                                const rich::FormulaDimensions& dimensions = {});

// `_boxSpec`: the annotation for one box on a page with this frame. `now` is the time for
// CreationDate and M; `dimensions` sizes the box's inline formulas.
BoxSpec boxSpec(const TextBox& box, const PageFrame& frame,
                std::chrono::system_clock::time_point now = std::chrono::system_clock::now(),
                const rich::FormulaDimensions& dimensions = {});

// Rich text laid out into positioned words, backgrounds and decorations, in page units.
struct ExportWord {
  std::u16string text;
  double x = 0;
  double baseline = 0;
  double size = 0;
  Argb color = 0;
  bool bold = false;
  bool italic = false;
  bool mono = false;
};

struct ExportFill {
  Rect rect;
  Argb color = 0;
};

struct ExportDecoration {
  Point from, to;
  Argb color = 0;
  double thickness = 0;
};

struct ExportTaskBox {
  Rect square;
  bool filled = false;
  Argb color = 0;
};

struct ExportFormula {
  Rect rect;  // the formula's own box as measured, standing on its line's baseline
  double baseline = 0;  // that baseline
  std::u16string latex;
  double size = 0;
  Argb color = 0;
};

struct ExportLayout {
  std::vector<ExportWord> words;
  std::vector<ExportFill> fills;
  std::vector<ExportDecoration> decorations;
  std::vector<ExportTaskBox> taskBoxes;
  std::vector<ExportFormula> formulas;
  std::vector<double> breaks;  // body mode: each line's bottom
  double bodyHeight = 0;       // body mode
};

// `_layoutRuns`: lays out the spans with the base style at `width` and appends to `layout`,
// shifted by `origin`. Inline formulas take the sizes `dimensions` gives, or a square of their
// font size without it.
void layoutRuns(ExportLayout& layout, const rich::TextStyle& base, const std::vector<rich::Span>& spans,
                Point origin, double width, bool body = false, const rich::FormulaDimensions& dimensions = {});
// The base style of a box's text as rich text sees it (Nunito 400, 0xFF111111, size, height).
rich::TextStyle richBoxStyle(const TextBox& box);

// `_winAnsi`: a text for a PDF literal string, one byte per code unit ("?" outside 32..255).
std::string winAnsi(std::u16string_view text);
// `_pdfDate`: "D:YYYYMMDDHHmmSS+00'00'" in UTC.
std::string pdfDate(std::chrono::system_clock::time_point time);
// The same from broken-down UTC fields (years outside the clock's range included).
std::string pdfDate(const std::tm& utc);
std::string two(int value);

// `_giveFreeTextFonts`: with an empty `queue` gives `bytes` unchanged,
// else `bytes` followed by one incremental revision that adds the fonts F1..F5, gives each of
// the program's own FreeTexts (T, Subj "Typewriter", NM) the queued appearance nearest to its
// lower-left corner as a form with those fonts, marks it /IT /FreeTextTypewriter /BS <</W 0>>
// and names /Helv in the form defaults. Blocks on one worker step. Errors: Format for bytes
// the library cannot open, Internal for a failed save.
Result<std::vector<std::uint8_t>> giveFreeTextFonts(pdf::Worker& worker, std::vector<std::uint8_t> bytes,
                                                    std::vector<FreeTextAppearance> queue);

}  // namespace vellumor::notes
