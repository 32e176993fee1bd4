// Writing one imported page as a note of the library: a PDF note when its printouts can be
// matched page by page to the attached PDFs (the page's content drawn over them, flow pages for
// what lies above, beside or below), otherwise a flow note of one page. Every attached PDF
// also becomes an attached note.
//
// Blocking file work: call from the file queue, never the UI thread.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/result.h"
#include "notes/document.h"
#include "onenote/note_shelf.h"
#include "onenote/onenote_page.h"

namespace vellumor::onenote {

// The height/width ratio of each page of a PDF file, in page order. The real one asks the PDF
// worker; tests stand in.
using PdfShapes = std::function<base::Result<std::vector<double>>(const std::filesystem::path&)>;

struct CachedPdf {
  std::string name;  // the attachment's name, trimmed
  std::filesystem::path path;
  std::vector<double> shapes;
};

inline constexpr double kHimetricToPt = 72.0 / 2540.0;

// The new note folder inside `folder`. Lowers the page's "attached file" count for every
// attached note written. A failure leaves what was already written in place.
base::Result<std::filesystem::path> writeOneNotePage(const NoteShelf& shelf,
                                                     const std::filesystem::path& folder,
                                                     OneNotePage& page, const PdfShapes& shapes);

// The attachments whose cached file starts with "%PDF-" and opens with at least one page.
std::vector<CachedPdf> cachedPdfs(const OneNotePage& page, const PdfShapes& shapes);

// The page's content on a note page: every point p goes to (p - offset) * scale. Writes the
// pictures into "assets/" of the note folder.
base::Result<notes::Doc> layOut(const std::filesystem::path& noteFolder, const OneNotePage& page,
                                notes::Point offset, double scale);
// The scale of a flow page: 720 / max(595.28, right - offset x + 36).
double fitScale(const OneNotePage& page, notes::Point offset);
// The right edge of all content in points.
double rightOf(const OneNotePage& page);
OneNoteRect inkBounds(const IsfStroke& stroke);

}  // namespace vellumor::onenote
