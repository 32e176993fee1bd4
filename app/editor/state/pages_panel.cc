// The pages panel's state side: thumbnails of PDF pages rendered at 280 px while the panel is
// open (the page asked for last first, one per frame), and page jumps.
#include <algorithm>

#include "detail/state_detail.h"
#include "editor/page_tools.h"

namespace vellumor::editor {

// Opening asks for the thumbnails around the shown page; closing frees them all and empties the
// queue.
void PagesPanel::setOpen(bool open) {
  const PageColumn& column = state_.column();
  if (!open) {
    queue_.clear();
    for (const PgRef& p : column.pages()) {
      PageImages& im = state_.pictures().of(*p);
      im.thumb = {};
      // Without this reset wantThumb would take the page for already queued after the panel is
      // opened again.
      im.thumbAsked = false;
    }
  }
  // Must be set before the loop below, because wantThumb ignores requests while the panel is
  // closed.
  open_ = open;
  state_.changed();
  if (open) {
    const auto [from, to] = thumbRange(column.shownPage(), static_cast<int>(column.pages().size()));
    for (int i = from; i <= to; ++i) wantThumb(column.pages()[static_cast<std::size_t>(i)]);
  }
}

void PagesPanel::wantThumb(const PgRef& p) {
  if (!open_ || !p->isPdf() || !p->pdfPage) return;
  PageImages& im = state_.pictures().of(*p);
  // A page that has its thumbnail, or is waiting for one, is not queued twice.
  if (!im.thumb.isNull() || im.thumbAsked) return;
  im.thumbAsked = true;
  queue_.push_back(p);
  runThumbs();
}

// Renders one thumbnail at a time and calls itself again after each; running_ turns away calls in
// between.
void PagesPanel::runThumbs() {
  if (running_) return;
  InkPageState& s = state_;
  if (!s.mounted() || !open_ || queue_.empty() || !s.services().pdf) {
    // Dropped requests lose their mark, so the pages can be asked for again later.
    for (const PgRef& p : queue_) s.pictures().of(*p).thumbAsked = false;
    queue_.clear();
    return;
  }
  running_ = true;
  PgRef p = queue_.back();
  queue_.pop_back();
  const PdfPageRef ref = *p->pdfPage;
  notes::RasterArea a;
  a.fullWidth = 280;
  // The height follows the page's proportions: a 600 by 800 page gives 373. Very flat pages still
  // get one row.
  a.fullHeight = std::max(1, static_cast<int>(ref.height * 280 / ref.width));
  s.services().pdf->render(ref.handle, ref.index, a, false,
                           [this, alive = s.alive(), p, token = s.busyToken()](notes::Result<notes::PagePixels> r) {
                             if (!*alive) return;
                             PageImages& im = state_.pictures().of(*p);
                             // The panel may have closed during the render; the picture is then
                             // discarded.
                             if (r && open_) {
                               if (auto img = toolkit::Image::fromBgraPremultiplied(r->bgra, r->width, r->height)) {
                                 im.thumb = *img;
                                 ++im.thumbTick;
                                 state_.changed();
                               }
                             }
                             // Cleared after a failure too, so a later request may try again.
                             im.thumbAsked = false;
                             state_.afterFrame([this, alive] {
                               if (!*alive) return;
                               running_ = false;
                               runThumbs();
                             });
                           });
}

// Out of range indexes go to the first or last page. The layout comes first because the page's top
// is read from it.
void PagesPanel::glideToPage(int index) {
  PageColumn& column = state_.column();
  if (column.pages().empty()) return;
  const int i = std::clamp(index, 0, static_cast<int>(column.pages().size()) - 1);
  column.layoutPages();
  column.setOffsetY(column.viewTop() - column.pages()[static_cast<std::size_t>(i)]->top * column.scale());
  column.viewChanged();
}

}  // namespace vellumor::editor
