// Taking over other programs' annotations: Ink, FreeText and Highlight annotations of a source
// PDF become the page's own strokes, text boxes and highlights, a mostly clear picture over the
// whole page becomes its layer picture, and all of them leave the PDF. A marker beside the
// source ("<source>.adopted") records that this was done; it is never repeated for that file.
//
// The PDF work is one worker step; the file work runs on the calling thread (not the worker).
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "notes/document.h"
#include "notes/note_files.h"
#include "pdf/worker.h"
#include "pdf_bridge.h"
#include "notes/result.h"

namespace vellumor::notes {

struct OverlayImage {
  std::vector<std::uint8_t> pixels;  // width x height x 4: blue, green, red, alpha, premultiplied
  int width = 0;
  int height = 0;
  Rect rect;  // page units
};

struct ImportedAnnots {
  std::vector<Stroke> strokes;
  std::vector<TextBox> boxes;
  std::vector<PdfHighlight> highlights;
  std::optional<OverlayImage> overlay;
  bool empty() const { return strokes.empty() && boxes.empty() && highlights.empty() && !overlay; }
};

// The request of the `_takeAll` step; no indexes means every page.
struct TakeRequest {
  int handle = 0;
  int count = 0;
  std::optional<std::vector<int>> indexes;
};
// `_takeAll`: on the worker. Non-empty results only, in page order.
std::map<int, ImportedAnnots> takeAll(pdf::Session& session, const TakeRequest& request);
// `takeAnnotations`: none when the page does not load, is rotated, or nothing was taken.
std::optional<ImportedAnnots> takeAnnotations(pdf::WorkerDocument& doc, int index);

// The font size a FreeText default appearance ("/DA") names with Tf; 12 without a usable one.
double daFontSize(std::string_view da);

// `_copyOverlay`: the bitmap as an overlay when at least half of every 6th pixel of every 6th
// row is clear (alpha < 8) and one is inked (alpha > 32); else none.
std::optional<OverlayImage> copyOverlay(const pdf::Bitmap& bitmap, const Rect& rect);

// `importPdfAnnotations`: the rewritten PDF's bytes and what was taken, or none when nothing
// was. Errors: the PDF does not open, or its save fails.
Result<std::optional<std::pair<std::vector<std::uint8_t>, std::map<int, ImportedAnnots>>>>
importPdfAnnotations(pdf::Worker& worker, const std::vector<int>& indexes, const std::filesystem::path& pdf);

// `_saveLayer`: the overlay becomes the page's layer picture (".layer.png" with ".layer.json"
// beside the ink file). A layer picture already there is kept under the new one: both are
// merged into one picture over the union of their rectangles.
Result<void> saveLayer(const std::filesystem::path& folder, const PageEntry& entry, const OverlayImage& overlay);

// `adoptAnnotations`: true when something was taken and everything was written. The PDF is
// replaced only after the ink files and layers were written; when that replacement fails they
// are put back as they were, so the annotations are never both in the PDF and in the note. The
// marker is written whatever the outcome; failing to write it is the only error.
Result<bool> adoptAnnotations(pdf::Worker& worker, const std::filesystem::path& folder, const std::string& source,
                              const std::map<int, PageEntry>& pages);
// `adoptNoteAnnotations`: every source of the manifest's PDF pages without a marker yet.
Result<void> adoptNoteAnnotations(pdf::Worker& worker, const std::filesystem::path& folder, const Manifest& manifest);

}  // namespace vellumor::notes
