// PDF page pictures and zoom tiles. Only pages near the view hold pictures; each picture climbs
// a resolution ladder (coarse while the view moves, sharp once it has been still for 60 ms,
// the page nearest the view centre first), and one tile over the visible part serves zooms the
// picture cannot. All rendering happens on the PDF worker; results that come back for a page
// that left the near set are dropped.
#include <algorithm>
#include <cassert>
#include <chrono>
#include <cmath>
#include <functional>

#include "detail/state_detail.h"
#include "shell/loop.h"
#include "shell/trace.h"

namespace vellumor::editor {

namespace {

constexpr std::int64_t kStillMicros = 60'000;
// At four bytes a pixel this is a tile of 64 MB.
constexpr double kMaxTilePixels = 16'000'000;

std::string ms(std::int64_t micros) { return std::to_string(micros / 1000); }

// Pictures a page no longer shows are let go on the io queue: handing a zoomed page's tens of
// megabytes back to the system takes milliseconds of the frame they would be freed in. The job
// holds the only references taken here (moved, never copied, so none is left behind to be
// dropped last on this thread); whoever else still holds an image keeps it.
template <class... Images>
void retire(InkPageState& s, std::vector<std::uint8_t> pixels, Images&... images) {
  auto held = std::make_shared<std::pair<std::vector<toolkit::Image>, std::vector<std::uint8_t>>>();
  (held->first.push_back(std::move(images)), ...);
  held->second = std::move(pixels);
  // Null images are taken out so that no job is queued when there is nothing to free.
  std::erase_if(held->first, [](const toolkit::Image& img) { return img.isNull(); });
  if ((held->first.empty() && held->second.empty()) || !s.services().io) return;
  s.services().io->run(
      [held] {
        held->first.clear();
        held->second = {};
      },
      nullptr);
}

}  // namespace

// Multiplies highlight colours into BGRA pixels that show the part rect of a page. Rects of one
// highlight that overlap tint a pixel once, through the cover grid; separate highlights that
// overlap multiply on top of each other.
void multiplyHighlights(std::uint8_t* px, int width, int height, const toolkit::Rect& rect,
                        const std::vector<notes::PdfHighlight>& highlights) {
  if (!px || width <= 0 || height <= 0 || rect.width <= 0) return;
  // Pixels per page unit: 1440 pixels over a 720 wide rect give 2. A highlight from 100 to 200
  // then covers columns 199 to 400, with half a unit added on each side and the edges rounded
  // outward.
  const double s = width / rect.width;
  std::vector<std::uint8_t> grid;
  for (const notes::PdfHighlight& h : highlights) {
    struct Box {
      int x0, y0, x1, y1;
    };
    std::vector<Box> boxes;
    for (const notes::Rect& r : h.rects) {
      auto cl = [](double v, int hi) { return static_cast<int>(std::clamp(v, 0.0, static_cast<double>(hi))); };
      Box b{cl(std::floor((r.left - 0.5 - rect.x) * s), width), cl(std::floor((r.top - 0.5 - rect.y) * s), height),
            cl(std::ceil((r.right + 0.5 - rect.x) * s), width), cl(std::ceil((r.bottom + 0.5 - rect.y) * s), height)};
      if (b.x0 < b.x1 && b.y0 < b.y1) boxes.push_back(b);
    }
    if (boxes.empty()) continue;
    Box all = boxes.front();
    // The grid spans just the box around this highlight's rects, not the whole picture.
    for (const Box& b : boxes) all = {std::min(all.x0, b.x0), std::min(all.y0, b.y0), std::max(all.x1, b.x1), std::max(all.y1, b.y1)};
    const int gw = all.x1 - all.x0, gh = all.y1 - all.y0;
    grid.assign(static_cast<std::size_t>(gw) * gh, 0);
    for (const Box& b : boxes)
      for (int y = b.y0; y < b.y1; ++y)
        std::fill_n(grid.begin() + static_cast<std::ptrdiff_t>((y - all.y0) * gw + (b.x0 - all.x0)), b.x1 - b.x0, 1);
    const unsigned r = (h.color >> 16) & 0xFF, g = (h.color >> 8) & 0xFF, bl = h.color & 0xFF;
    // value * channel / 255 rounded down, once per byte value instead of once per pixel.
    std::uint8_t lut[3][256];
    // The tables follow the byte order of the pixels, blue first. A channel of 128 turns 200 into
    // 100, and 255 leaves values as they are. Alpha is not touched.
    for (unsigned v = 0; v < 256; ++v) {
      lut[0][v] = static_cast<std::uint8_t>(v * bl / 255);
      lut[1][v] = static_cast<std::uint8_t>(v * g / 255);
      lut[2][v] = static_cast<std::uint8_t>(v * r / 255);
    }
    for (int y = 0; y < gh; ++y) {
      const std::uint8_t* cover = grid.data() + static_cast<std::size_t>(y) * gw;
      std::uint8_t* row = px + (static_cast<std::size_t>(y + all.y0) * width + all.x0) * 4;
      for (int x = 0; x < gw; ++x, row += 4) {
        if (!cover[x]) continue;
        row[0] = lut[0][row[0]];
        row[1] = lut[1][row[1]];
        row[2] = lut[2][row[2]];
      }
    }
  }
}

// Sums up ranges and colours, in list order, so a picture can tell whether it was drawn with the
// current highlights. Zero is kept for an empty list, hence the swap to 1 at the end.
std::uint64_t hlKey(const std::vector<notes::PdfHighlight>& highlights) {
  if (highlights.empty()) return 0;
  std::uint64_t k = 1469598103934665603ull;
  auto mix = [&k](std::uint64_t v) {
    k ^= v + 0x9e3779b97f4a7c15ull + (k << 6) + (k >> 2);
    k *= 1099511628211ull;
  };
  for (const auto& h : highlights) {
    mix(static_cast<std::uint64_t>(h.from));
    mix(static_cast<std::uint64_t>(h.to));
    mix(h.color);
  }
  return k == 0 ? 1 : k;
}

// Judges whether a page's extracted text is worth using: at most a fifth of its characters may be
// bad. Of ten, two bad ones pass and three do not. Blanks are not counted, and a page of nothing
// but blanks fails.
bool pdfTextUsable(const std::u16string& text, const std::vector<toolkit::Rect>& boxes, double pageHeight) {
  int counted = 0, bad = 0;
  for (std::size_t j = 0; j < text.size(); ++j) {
    const char16_t c = text[j];
    if (c == u'\t' || c == u'\n' || c == u'\r' || c == u' ') continue;
    ++counted;
    // Bad are control characters, the replacement character, private use code points and
    // characters whose box is taller than an eighth of the page. Characters without a box are
    // judged by their code alone.
    if (c < 32 || c == 0xFFFD || (c >= 0xE000 && c <= 0xF8FF) ||
        (j < boxes.size() && boxes[j].height > pageHeight / 8))
      ++bad;
  }
  return counted > 0 && bad <= 0.2 * counted;
}

// Finds the page's record, creating it if needed. The weak key does not keep the page alive;
// updateNear clears out records whose page is gone.
PageImages& PdfPictures::of(const Pg& pg) {
  std::weak_ptr<const Pg> key = pg.weak_from_this();
  assert(!key.expired() && "a page slot is owned by a PgRef");
  return images_[std::move(key)];
}

// Unlike of(), this adds no record: a page without one gets a shared empty record.
const PageImages& PdfPictures::images(const Pg& pg) const {
  static const PageImages none;
  auto it = images_.find(pg.weak_from_this());
  return it == images_.end() ? none : it->second;
}

const OpenPdf* PdfPictures::findDocument(const std::string& src) const {
  auto it = docs_.find(src);
  return it == docs_.end() || !it->second ? nullptr : it->second.get();
}

// Cancels the waiting timer before closing the documents, so it cannot start a render on them
// afterwards.
void PdfPictures::stop() {
  if (renderTimer_) state_.services().loop->cancel(renderTimer_);
  renderTimer_ = 0;
  notes::PdfPages* pdf = state_.services().pdf;
  for (auto& [src, doc] : docs_)
    if (doc && doc->open && pdf) pdf->close(doc->info.handle);
  docs_.clear();
}

// A new call replaces the waiting timer, so repeated calls while scrolling keep pushing the render
// back.
void PdfPictures::renderSoon(int delayMs) {
  InkPageState& s = state_;
  if (renderTimer_) s.services().loop->cancel(renderTimer_);
  renderTimer_ = s.services().loop->after(std::chrono::milliseconds(delayMs), [this, alive = s.alive()] {
    if (!*alive) return;
    // The timer has fired; clearing its id keeps the next call from cancelling a timer that no
    // longer exists.
    renderTimer_ = 0;
    renderNear();
  });
}

// Decides which pages may hold pictures and frees those of pages that moved far off, then
// schedules rendering.
void PdfPictures::updateNear() {
  InkPageState& s = state_;
  // Records of pages that are gone go with them.
  std::erase_if(images_, [](const auto& e) { return e.first.expired(); });
  const double vh = s.column().viewport().height;
  bool any = false;
  for (const PgRef& pp : s.column().pages()) {
    Pg& p = *pp;
    const double t = s.column().offset().y + p.top * s.column().scale(), b = t + p.height * s.column().scale();
    // A page touched by the snip region stays near however far it is scrolled away.
    const bool held = s.column().snipRegion() && p.top < s.column().snipRegion()->bottom && s.column().snipRegion()->top < p.top + p.height;
    // Entering and leaving use different limits, so a page at the border does not flip back and
    // forth. In an 800 high view a page enters when its bottom is below -1200 and its top above
    // 2000, and leaves once its bottom is above -2400 or its top below 3200.
    if (!p.near && (held || (b > -1.5 * vh && t < 2.5 * vh))) {
      p.near = true;
      any = true;
      if (p.hasLayer) loadLayer(pp);
    } else if (p.near && !held && (b < -3 * vh || t > 4 * vh)) {
      p.near = false;
      any = true;
      auto it = images_.find(pp);
      if (p.isPdf() && it != images_.end()) {
        PageImages& im = it->second;
        // retire moves the images out; the fields are then reset so the record reads as empty.
        retire(s, std::move(im.layerPixels), im.picture, im.tile, im.layer, im.bakedLayer);
        im.picture = {};
        im.tile = {};
        // Zero also replaces kFailedWidth, so a page that could not be rendered gets another try
        // when it comes near again.
        im.pictureWidth = 0;
        im.pictureHl = 0;
        im.tileWidth = 0;
        im.tileHl = 0;
        im.layer = {};
        im.bakedLayer = {};
        im.bakedCuts.reset();
        im.layerPixels.clear();
      }
    }
  }
  if (any) s.column().bumpLayout();
  if (s.column().offset().x != nearOffset_.x || s.column().offset().y != nearOffset_.y || s.column().scale() != nearScale_) {
    // Restarts the stillness clock that renderRound checks before it asks for sharp pictures.
    movedAt_ = s.now();
    nearOffset_ = s.column().offset();
    nearScale_ = s.column().scale();
  }
  if (!s.services().pdf || !s.mounted()) return;
  // Pages that came near are served at once; otherwise the render waits until calls have stopped
  // for 60 ms.
  renderSoon(any ? 0 : 60);
}

// Starts a chain of rounds unless one is running. T is the width in device pixels of a page as
// shown: scale 1 on a display with dpr 2 gives 1440, within 360 to 2000.
void PdfPictures::renderNear() {
  if (rendering_ || !state_.mounted()) return;
  rendering_ = true;
  const int T = std::clamp(static_cast<int>(std::ceil(state_.column().scale() * 720 * state_.services().dpr)), 360, 2000);
  renderRound(T, state_.column().viewport().height);
}

// Picks the one page that needs a picture most, renders it and runs again after the next frame.
// When no page is left it turns to the tile, and the chain ends when that is not needed either.
void PdfPictures::renderRound(int T, double vh) {
  InkPageState& s = state_;
  if (!s.mounted()) return;
  const bool still = s.now() - movedAt_ >= kStillMicros;
  PgRef best;
  int bestW = 0;
  double bestD = 0;
  for (const PgRef& pp : s.column().pages()) {
    Pg& p = *pp;
    if (!p.pdfPage || !p.near) continue;
    const PageImages& im = of(p);
    if (im.rendering || im.pictureWidth == kFailedWidth) continue;
    const double t = s.column().offset().y + p.top * s.column().scale(), b = t + p.height * s.column().scale();
    // The window reaches half a view beyond the visible part on either side.
    const bool inWindow = b > -0.5 * vh && t < 1.5 * vh;
    int w;
    // With T at 1440, a page seen while scrolling first gets 480 and then 1440. One outside the
    // window stops at 720, and one that appears while the view rests gets 1440 straight away.
    if (im.picture.isNull()) w = inWindow && still ? T : std::min(T, 480);
    else w = inWindow ? T : std::min(T, 720);
    // A page in the window whose picture is far larger than it is shown (after zooming out)
    // gets one of its size once the view rests: shrinking the large one costs every frame.
    const bool oversized = inWindow && still && im.pictureWidth > 1.6 * w;
    // The tolerance spares a render for small zooms: a picture 1440 wide serves until 1600 is
    // wanted.
    if (im.pictureWidth >= 0.9 * w && !oversized) continue;
    // Distance from the middle of the page to the middle of the view; the smallest wins.
    const double d = std::abs((t + b) / 2 - vh / 2);
    if (!best || d < bestD) {
      best = pp;
      bestW = w;
      bestD = d;
    }
  }
  if (!best) {
    // Tiles and first pictures at full width wait for a resting view, so the chain is let go and
    // started again by the timer.
    if (!still) {
      rendering_ = false;
      renderSoon(60);
      return;
    }
    // If a tile was started, rendering_ stays set and the tile's callback carries the chain on.
    if (!renderTile()) rendering_ = false;
    return;
  }
  of(*best).rendering = true;
  const std::int64_t started = s.now();
  // Taken now because the render uses the highlights of this moment, not those present when it
  // returns.
  const std::uint64_t k = hlKey(best->doc().highlights());
  const int index = s.column().indexOf(best.get());
  renderPicture(best, bestW, std::nullopt,
                [this, alive = s.alive(), best, bestW, k, started, index, T, vh](std::optional<toolkit::Image> img) {
                  if (!*alive) return;
                  PageImages& im = of(*best);
                  im.rendering = false;
                  shell::Trace::note("picture: page " + std::to_string(index + 1) + " at " + std::to_string(bestW) +
                                     " px, " + ms(state_.now() - started) + " ms");
                  if (!img) {
                    // Marks the page as failed so that later rounds pass it over instead of trying
                    // without end.
                    im.pictureWidth = kFailedWidth;
                  } else if (best->near) {
                    retire(state_, {}, im.picture);
                    im.picture = std::move(*img);
                    im.pictureHl = k;
                    im.pictureWidth = bestW;
                    ++im.pictureTick;
                    state_.changed();
                  }
                  waitingFrame_ = true;
                  // Waiting for a frame between rounds keeps several new pictures from arriving in
                  // the same one.
                  state_.afterFrame([this, alive, T, vh] {
                    if (!*alive) return;
                    waitingFrame_ = false;
                    renderRound(T, vh);
                  });
                });
}

// Starts a tile for the first near page whose picture is too coarse for the zoom, and returns
// whether it did. B is the width the whole page would have at this zoom; unlike T it may go up to
// 16000.
bool PdfPictures::renderTile() {
  InkPageState& s = state_;
  const double scale = s.column().scale();
  const toolkit::Point offset = s.column().offset();
  const int B = std::clamp(static_cast<int>(std::lround(scale * 720 * s.services().dpr)), 1, 16000);
  const double vw = s.column().viewport().width, vh = s.column().viewport().height;
  for (std::size_t i = 0; i < s.column().pages().size(); ++i) {
    const PgRef& pp = s.column().pages()[i];
    Pg& p = *pp;
    if (!p.pdfPage || !p.near) continue;
    PageImages& im = of(p);
    if (im.rendering || im.picture.isNull()) continue;
    // A picture 2000 wide serves up to 2200. Below that the tile is no longer needed and is let
    // go.
    if (B <= 1.1 * im.pictureWidth) {
      if (!im.tile.isNull()) {
        retire(s, {}, im.tile);
        im.tile = {};
        ++im.pictureTick;
        s.changed();
      }
      im.tileWidth = 0;
      continue;
    }
    // This width has already failed for the page, so it is not tried again until the zoom changes.
    if (B == im.tileTried) continue;
    // The visible part of the page in page units, clipped to the page. With offset.y at -3000,
    // scale 2 and the page's top at 1000, the part starts 500 down the page.
    const double left = std::max(0.0, -offset.x / scale - p.x);
    const double top = std::max(0.0, -offset.y / scale - p.top);
    const double right = std::min(720.0, (vw - offset.x) / scale - p.x);
    const double bottom = std::min(p.height, (vh - offset.y) / scale - p.top);
    if (right - left < 1 || bottom - top < 1) continue;
    // The present tile will do if its width is within 5 percent and it still covers the visible
    // part, give or take one unit.
    if (!im.tile.isNull() && std::abs(im.tileWidth - B) <= 0.05 * B) {
      const toolkit::Rect g = im.tileRect.inflated(1);
      auto inside = [&g](double x, double y) { return x >= g.left() && x < g.right() && y >= g.top() && y < g.bottom(); };
      if (inside(left, top) && inside(right, bottom)) continue;
    }
    const double d = B / 720.0;
    // A quarter more on each side lets small scrolls stay inside the tile. At 10 pixels a unit,
    // 400 by 300 visible units grow to 600 by 450, which is 27 million pixels and over the limit,
    // so the margin is dropped and 12 million are rendered.
    const double qw = (right - left) / 4, qh = (bottom - top) / 4;
    double l = std::max(0.0, left - qw), t = std::max(0.0, top - qh);
    double r = std::min(720.0, right + qw), b = std::min(p.height, bottom + qh);
    if ((r - l) * d * (b - t) * d > kMaxTilePixels) {
      l = left;
      t = top;
      r = right;
      b = bottom;
    }
    const int x0 = static_cast<int>(std::floor(l * d)), y0 = static_cast<int>(std::floor(t * d));
    const int w = static_cast<int>(std::ceil(r * d)) - x0, h = static_cast<int>(std::ceil(b * d)) - y0;
    if (w < 1 || h < 1) continue;
    im.rendering = true;
    const std::uint64_t k = hlKey(p.doc().highlights());
    // Worked out from the whole pixels, not from l and t, so the tile is placed exactly where its
    // pixels belong.
    const toolkit::Rect rect{x0 / d, y0 / d, w / d, h / d};
    const std::int64_t started = s.now();
    const int T = std::clamp(static_cast<int>(std::ceil(scale * 720 * s.services().dpr)), 360, 2000);
    renderPicture(pp, B, toolkit::Rect{static_cast<double>(x0), static_cast<double>(y0), static_cast<double>(w), static_cast<double>(h)},
                  [this, alive = s.alive(), pp, B, k, rect, started, i, w, h, T](std::optional<toolkit::Image> img) {
                    if (!*alive) return;
                    PageImages& im = of(*pp);
                    im.rendering = false;
                    shell::Trace::note("tile: page " + std::to_string(i + 1) + " " + std::to_string(w) + "x" +
                                       std::to_string(h) + " px of " + std::to_string(B) + ", " +
                                       ms(state_.now() - started) + " ms");
                    if (!img) {
                      im.tileTried = B;
                    } else if (pp->near) {
                      retire(state_, {}, im.tile);
                      im.tile = std::move(*img);
                      im.tileHl = k;
                      im.tileRect = rect;
                      im.tileWidth = B;
                      ++im.pictureTick;
                      state_.changed();
                    }
                    // Pages that came near during the tile render get their pictures before
                    // another tile is considered.
                    renderRound(T, state_.column().viewport().height);
                  });
    return true;
  }
  return false;
}

// Renders a page, or the region given in pixels of the page at fullWidth, with highlights
// multiplied in. done gets nullopt on failure, and without a renderer or PDF page it is called
// before this returns.
void PdfPictures::renderPicture(const PgRef& pg, int fullWidth, std::optional<toolkit::Rect> region,
                                std::function<void(std::optional<toolkit::Image>)> done) {
  notes::PdfPages* pdf = state_.services().pdf;
  if (!pdf || !pg->pdfPage) {
    done(std::nullopt);
    return;
  }
  const PdfPageRef ref = *pg->pdfPage;
  notes::RasterArea a;
  a.fullWidth = fullWidth;
  a.fullHeight = static_cast<int>(std::floor(ref.height * fullWidth / ref.width));
  if (region) {
    a.x = static_cast<int>(region->x);
    a.y = static_cast<int>(region->y);
    a.width = static_cast<int>(region->width);
    a.height = static_cast<int>(region->height);
  }
  // Brings the region back to units of a 720 wide page, which multiplyHighlights works in: at
  // fullWidth 2880, pixel 1440 is 360.
  const toolkit::Rect rect = region ? toolkit::Rect{region->x * 720 / fullWidth, region->y * 720 / fullWidth,
                                                    region->width * 720 / fullWidth, region->height * 720 / fullWidth}
                                    : toolkit::Rect{0, 0, 720, ref.height * 720 / ref.width};
  auto highlights = pg->doc().highlightList();
  pdf->render(ref.handle, ref.index, a, true,
              [done = std::move(done), rect, highlights, token = state_.busyToken()](notes::Result<notes::PagePixels> r) {
                if (!r || r->width <= 0 || r->height <= 0) {
                  done(std::nullopt);
                  return;
                }
                if (!highlights->empty()) multiplyHighlights(r->bgra.data(), r->width, r->height, rect, *highlights);
                // Taken over, not converted: the UI thread only swaps the picture in.
                auto img = toolkit::Image::adoptBgraPremultiplied(std::move(r->bgra), r->width, r->height);
                if (!img) {
                  done(std::nullopt);
                  return;
                }
                done(*img);
              });
}

// Called for a page whose highlights may have changed. An outdated picture or tile stays on show
// but has its width set to 0, so the next rounds count it as too coarse and replace it.
void PdfPictures::restale(Pg& p) {
  if (!p.isPdf()) return;
  auto it = images_.find(p.weak_from_this());
  if (it == images_.end()) return;
  PageImages& im = it->second;
  const std::uint64_t k = hlKey(p.doc().highlights());
  bool any = false;
  if (!im.picture.isNull() && k != im.pictureHl && im.pictureWidth != 0) {
    im.pictureWidth = 0;
    any = true;
  }
  if (!im.tile.isNull() && k != im.tileHl && im.tileWidth != 0) {
    im.tileWidth = 0;
    any = true;
  }
  // The timer is set only if something was newly marked, so repeated calls with nothing new do not
  // restart it.
  if (any && state_.mounted() && state_.services().pdf) renderSoon(0);
}

}  // namespace vellumor::editor
