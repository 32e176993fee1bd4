// Open PDF documents and page rasters for the note editor, served by the one PDF worker.
//
// Every answer reaches the caller through `post`, on the UI thread: the editor never waits on
// the worker. Callbacks may run after the caller is gone; they carry their own liveness check.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "result.h"

namespace vellumor::pdf {
class Worker;
}  // namespace vellumor::pdf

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
  virtual void packNote(const std::filesystem::path& folder, const std::filesystem::path& target,
                        std::function<void(Result<void>)> done) {
    done(fail(ErrorKind::Unsupported, "Packing is not available."));
  }

  // On the real worker, which must outlive the result; `post` runs a function on the UI thread.
  static std::unique_ptr<PdfPages> onWorker(pdf::Worker& worker, Post post);
};

// Above this many pixels a raster is refused (Limit) instead of allocated.
inline constexpr std::int64_t kMaxRasterPixels = 16'800'000;

}  // namespace vellumor::notes
