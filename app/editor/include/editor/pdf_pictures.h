// The editor state's PDF pictures (pdf_pictures.cc, layers_import.cc): the open PDF documents,
// each near PDF page's picture and zoom tile, the pages panel's thumbnails and the pages'
// raster layers.
//
// The images of a page are kept here, not in its `Pg`: a record per page, keyed by the page's
// shared owner (never by a bare pointer), so a record can never pass to another page, and the
// records of pages that are gone are dropped at the next pass over the near set. UI thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "notes/document.h"
#include "notes/pdf_pages.h"
#include "toolkit/canvas.h"
#include "toolkit/geometry.h"

namespace vellumor::editor {

class InkPageState;
class Pg;
using PgRef = std::shared_ptr<Pg>;

// What the pictures part holds of one page. Only PDF pages get pictures, tiles and thumbnails;
// a PDF page with a raster layer file gets the layer while it is near.
struct PageImages {
  // The whole page `pictureWidth` pixels wide (kFailedWidth: its render failed), rendered with
  // the highlights of key `pictureHl` multiplied in; `pictureTick` counts new pictures and tiles.
  toolkit::Image picture;
  int pictureWidth = 0;
  std::uint64_t pictureHl = 0;
  bool rendering = false;  // a picture or tile of the page is on the PDF worker
  int pictureTick = 0;
  // A sharper piece over the part in view (`tileRect` in page units) of the page `tileWidth`
  // pixels wide; `tileTried` is the width whose tile failed.
  toolkit::Image tile;
  toolkit::Rect tileRect;
  int tileWidth = 0;
  std::uint64_t tileHl = 0;
  int tileTried = 0;
  // The pages panel's thumbnail, while the panel is open.
  toolkit::Image thumb;
  bool thumbAsked = false;
  int thumbTick = 0;
  // The raster layer (`layerRect` in page units) and its 8 x 8 coverage grid.
  bool layerLoading = false;
  toolkit::Image layer;
  toolkit::Rect layerRect;
  std::vector<std::uint8_t> layerPixels;
  int layerW = 0, layerH = 0;
  // The layer with the eraser's cuts cleared out, and the cuts list it was baked from.
  toolkit::Image bakedLayer;
  notes::Doc::List<notes::Stroke> bakedCuts;

  // The layer image to paint for a Doc: the layer itself without cuts, else the baked one
  // (baked again only when the cuts list is another).
  const toolkit::Image& layerWith(const notes::Doc& d);
};

// A PDF document the note's pages are rendered from, opened once per source file.
struct OpenPdf {
  bool pending = true;
  bool open = false;
  notes::PdfDocInfo info;
};

class PdfPictures {
 public:
  explicit PdfPictures(InkPageState& state) : state_(state) {}
  PdfPictures(const PdfPictures&) = delete;
  PdfPictures& operator=(const PdfPictures&) = delete;

  // The images of a page, made empty on first use. `pg` must be owned by a `PgRef`.
  PageImages& of(const Pg& pg);
  // For reading: the page's images, or empty ones when it holds none.
  const PageImages& images(const Pg& pg) const;

  // The open document of a note-relative source path (an empty slot on first use), or none.
  std::shared_ptr<OpenPdf>& document(const std::string& src) { return docs_[src]; }
  const OpenPdf* findDocument(const std::string& src) const;

  // Marks the pages near the view (dropping the pictures of those that left it) and starts a
  // render pass: at once when the near set changed, else after the view has rested 60 ms.
  void updateNear();
  void renderNear();
  // The page's picture and tile are made again when its highlights changed.
  void restale(Pg& pg);
  // Reads a near page's raster layer off the UI thread.
  void loadLayer(const PgRef& pg);

  // A render pass is queued or running; or waits for the next frame (busy is then decided
  // after it).
  bool working() const { return renderTimer_ != 0 || rendering_; }
  bool waitingFrame() const { return waitingFrame_; }
  // The editor closes: no more passes, and every open document is closed.
  void stop();

 private:
  bool renderTile();
  void renderRound(int targetWidth, double vh);
  void renderPicture(const PgRef& pg, int fullWidth, std::optional<toolkit::Rect> region,
                     std::function<void(std::optional<toolkit::Image>)> done);
  void renderSoon(int delayMs);

  InkPageState& state_;
  std::map<std::weak_ptr<const Pg>, PageImages, std::owner_less<>> images_;
  std::map<std::string, std::shared_ptr<OpenPdf>> docs_;
  bool rendering_ = false;
  bool waitingFrame_ = false;
  std::uint64_t renderTimer_ = 0;
  std::int64_t movedAt_ = 0;
  toolkit::Point nearOffset_;
  double nearScale_ = 0;
};

}  // namespace vellumor::editor
