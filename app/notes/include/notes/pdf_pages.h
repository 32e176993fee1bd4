// Open PDF documents and page rasters for the note editor, served by the one PDF worker.
//
// Every answer reaches the caller through `post`, on the UI thread: the editor never waits on
// the worker. Callbacks may run after the caller is gone; they carry their own liveness check.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "note_files.h"
#include "pack_services.h"
#include "pdf_handles.h"
#include "result.h"

namespace vellumor::notes {

struct PdfPageSize {
  double width = 0;   // points, after the page's rotation
  double height = 0;
};

struct PdfDocInfo {
  int handle = 0;
  std::vector<PdfPageSize> pages;
};

// A region of the whole-page raster of fullWidth x fullHeight pixels (width 0: all of it).
struct RasterArea {
  int fullWidth = 0, fullHeight = 0;
  int x = 0, y = 0, width = 0, height = 0;
};

// A box in PDF points on the page's face as it is shown (turned by the page's rotation, inside
// its crop box): origin at the face's bottom left, y upwards, the face as wide and high as
// `PdfPageSize` gives it.
struct PdfBox {
  double left = 0, bottom = 0, right = 0, top = 0;
};
struct PdfPageLink {
  std::vector<PdfBox> rects;
  std::optional<std::string> uri;  // an outside address
  std::optional<int> page;         // 1-based target page in the same document
};
// A page's text with one box per UTF-16 unit (generated line breaks have empty boxes), and
// its links. `boxes` span the line's height, as a selection shows them; `glyphs` (same
// indices) hug each glyph's ink (an underscore's lies under the baseline); a character that
// draws nothing has its line box there.
struct PdfPageText {
  std::u16string text;
  std::vector<PdfBox> boxes;
  std::vector<PdfBox> glyphs;
  std::vector<PdfPageLink> links;
};

// Straight BGRA rows without gaps, opaque (drawn over white).
struct PagePixels {
  int width = 0, height = 0;
  std::vector<std::uint8_t> bgra;
};

class PdfPages {
 public:
  using Post = std::function<void(std::function<void()>)>;
  virtual ~PdfPages() = default;

  // Errors: Io, Format (not a PDF), Unsupported (a password).
  virtual void open(const std::filesystem::path& file, std::function<void(Result<PdfDocInfo>)> done) = 0;
  // `urgent`: the page is on screen (served before thumbnails and exports).
  virtual void render(int handle, int index, RasterArea area, bool urgent,
                      std::function<void(Result<PagePixels>)> done) = 0;
  virtual void close(int handle) = 0;
  // Packs a note folder into a PDF at `target` (through its .tmp twin), off the UI thread.
  virtual void packNote(const std::filesystem::path& /*folder*/, const std::filesystem::path& /*target*/,
                        std::function<void(Result<void>)> done) {
    done(fail(ErrorKind::Unsupported, "Packing is not available."));
  }

  // Takes the annotations other programs wrote into the note's PDF `source` (relative to
  // `folder`) into the given pages' ink files and layers, and rewrites the PDF without them;
  // true when anything was taken. Off the UI thread.
  virtual void adoptAnnotations(const std::filesystem::path& folder, const std::string& source,
                                std::map<int, PageEntry> pages, std::function<void(Result<bool>)> done) {
    (void)folder;
    (void)source;
    (void)pages;
    done(false);
  }

  // The text layer of a page (for selection, copying and links), off the UI thread.
  virtual void pageText(int handle, int index, std::function<void(Result<PdfPageText>)> done) {
    (void)handle;
    (void)index;
    done(fail(ErrorKind::Unsupported, "No page text."));
  }
  // On the real worker, which must outlive the result; `post` runs a function on the UI thread.
  // Packing uses `services`. Packing and taking over annotations wait on the worker, so they
  // run on `background` (a queue that is not the worker); empty: a queue of the pages' own,
  // whose jobs end before the pages go.
  static std::unique_ptr<PdfPages> onWorker(pdf::Worker& worker, Post post, PackServices services = {},
                                            Post background = {});
};

// Above this many pixels a raster is refused (Limit) instead of allocated.
inline constexpr std::int64_t kMaxRasterPixels = 16'800'000;

}  // namespace vellumor::notes
