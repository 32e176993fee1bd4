// The pages panel's state side: thumbnails of PDF pages rendered at 280 px while the panel is
// open (the page asked for last first, one per frame), and page jumps.
#include <algorithm>

#include "detail/state_detail.h"
#include "editor/page_tools.h"

namespace vellumor::editor {

void InkPageState::setSide(bool open) {
  if (!open) {
    // Closing drops the queue and the images; clearing thumbAsked as well lets the next opening
    // ask for them again.
    thumbQueue.clear();
    for (const PgRef& p : column_.pages()) {
      PageImages& im = pictures_.of(*p);
      im.thumb = {};
      im.thumbAsked = false;
    }
  }
  // Must be set before the loop below, because wantThumb ignores requests while the panel is
  // closed.
  panelOpen = open;
  changed();
  if (open) {
    const auto [from, to] = thumbRange(column_.shownPage(), static_cast<int>(column_.pages().size()));
    for (int i = from; i <= to; ++i) wantThumb(column_.pages()[static_cast<std::size_t>(i)]);
  }
}

void InkPageState::wantThumb(const PgRef& p) {
  if (!panelOpen || !p->isPdf() || !p->pdfPage) return;
  PageImages& im = pictures_.of(*p);
  // A page that has its image or is already waiting is not queued twice.
  if (!im.thumb.isNull() || im.thumbAsked) return;
  im.thumbAsked = true;
  thumbQueue.push_back(p);
  runThumbs();
}

// Renders one queued thumbnail, then calls itself again after the frame until the queue is empty.
void InkPageState::runThumbs() {
  if (thumbsRunning) return;
  if (!*alive_ || !panelOpen || thumbQueue.empty() || !services_.pdf) {
    // Requests dropped here are marked as not asked; otherwise wantThumb would refuse these pages
    // from then on.
    for (const PgRef& p : thumbQueue) pictures_.of(*p).thumbAsked = false;
    thumbQueue.clear();
    return;
  }
  thumbsRunning = true;
  PgRef p = thumbQueue.back();
  thumbQueue.pop_back();
  const PdfPageRef ref = *p->pdfPage;
  notes::RasterArea a;
  a.fullWidth = 280;
  // Keeps the page's proportions: 600 by 900 becomes 280 by 420. A very flat page still gets one
  // row.
  a.fullHeight = std::max(1, static_cast<int>(ref.height * 280 / ref.width));
  services_.pdf->render(ref.handle, ref.index, a, false,
                        [this, alive = alive_, p, token = busyToken()](notes::Result<notes::PagePixels> r) {
                          if (!*alive) return;
                          PageImages& im = pictures_.of(*p);
                          // The panel may have been closed during the render; the image is then
                          // dropped and only the flags are reset.
                          if (r && panelOpen) {
                            if (auto img = toolkit::Image::fromBgraPremultiplied(r->bgra, r->width, r->height)) {
                              im.thumb = *img;
                              ++im.thumbTick;
                              changed();
                            }
                          }
                          im.thumbAsked = false;
                          afterFrame([this, alive] {
                            if (!*alive) return;
                            // Released only after the frame, so requests arriving in between join
                            // the queue and do not start a second render.
                            thumbsRunning = false;
                            runThumbs();
                          });
                        });
}

// Jumps straight to the page, with the index clamped to the column. Layout runs first so that the
// page's top is current.
void InkPageState::glideToPage(int index) {
  if (column_.pages().empty()) return;
  const int i = std::clamp(index, 0, static_cast<int>(column_.pages().size()) - 1);
  column_.layoutPages();
  column_.setOffsetY(column_.viewTop() - column_.pages()[static_cast<std::size_t>(i)]->top * column_.scale());
  column_.viewChanged();
}

}  // namespace vellumor::editor
