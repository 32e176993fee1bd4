/*
 * Renders PDF pages into cover images, keeps them in a least-recently-used cache with a byte
 * budget, and shows them in a view. A `PdfCoverView` looks in the cache first and otherwise queues
 * a request; `pump` then opens the PDF, renders the page, stores the image and hands it back
 * through `finish`. The work runs through callbacks, so each one checks a weak `alive` pointer
 * before touching its object.
 */
#include "library/pdf_covers.h"

#include <chrono>
#include <cmath>
#include <span>
#include <system_error>

#include "notes/pdf_pages.h"

namespace vellumor::library {

namespace fs = std::filesystem;

PdfCovers::PdfCovers(notes::PdfPages& pages, std::size_t budgetBytes) : pages_(pages), budget_(budgetBytes) {}

PdfCovers::~PdfCovers() { *alive_ = false; }

// The file's modification time is part of the key, so a changed PDF misses its old cover. If the
// time cannot be read, the last part stays 0, as in "a.pdf#2#0".
std::string PdfCovers::key(const fs::path& pdf, int page) {
  std::error_code ec;
  long long ms = 0;
  const auto t = fs::last_write_time(pdf, ec);
  if (!ec) {
    const auto sys = std::chrono::file_clock::to_sys(t);
    ms = std::chrono::floor<std::chrono::milliseconds>(sys.time_since_epoch()).count();
  }
  return pdf.string() + "#" + std::to_string(page) + "#" + std::to_string(ms);
}

std::optional<toolkit::Image> PdfCovers::cached(const std::string& key) {
  auto it = index_.find(key);
  if (it == index_.end()) return std::nullopt;
  // Moving the node by splice keeps list iterators valid, so `index_` needs no update.
  lru_.splice(lru_.begin(), lru_, it->second);
  return it->second->image;
}

// A key already stored is left as it is. With a budget of 100, a stored 60 and a new 50 make 110,
// so the 60 is dropped from the back.
void PdfCovers::store(const std::string& key, const toolkit::Image& image, std::size_t bytes) {
  if (index_.count(key)) return;
  lru_.push_front({key, image, bytes});
  index_[key] = lru_.begin();
  bytes_ += bytes;
  // The newest cover always stays, even alone above the budget.
  while (bytes_ > budget_ && lru_.size() > 1) {
    bytes_ -= lru_.back().bytes;
    index_.erase(lru_.back().key);
    lru_.pop_back();
  }
}

void PdfCovers::request(std::string key, fs::path pdf, int page, std::function<bool()> wanted,
                        std::function<void(std::optional<toolkit::Image>)> done) {
  queue_.push_back({std::move(key), std::move(pdf), page, std::move(wanted), std::move(done)});
  if (!busy_) pump();
}

void PdfCovers::finish(Job& job, std::optional<toolkit::Image> image) {
  // Asked again here because the requester may have gone while the page was rendering; a job
  // without `wanted` counts as wanted.
  if (job.done && (!job.wanted || job.wanted())) job.done(std::move(image));
}

void PdfCovers::pump() {
  // Unwanted jobs and cache hits are settled in the loop. The first job that needs rendering ends
  // it, and `next` resumes the queue afterwards.
  while (!queue_.empty()) {
    auto job = std::make_shared<Job>(std::move(queue_.front()));
    queue_.pop_front();
    if (job->wanted && !job->wanted()) continue;
    if (auto hit = cached(job->key)) {
      finish(*job, hit);
      continue;
    }
    busy_ = true;
    std::weak_ptr<bool> alive = alive_;
    auto next = [this, alive, job](std::optional<toolkit::Image> image) {
      if (alive.expired()) return;
      busy_ = false;
      finish(*job, std::move(image));
      pump();
    };
    pages_.open(job->pdf, [this, alive, job, next](notes::Result<notes::PdfDocInfo> doc) {
      if (alive.expired()) return;
      if (!doc || job->page < 0 || job->page >= static_cast<int>(doc->pages.size()) ||
          doc->pages[job->page].width <= 0 || doc->pages[job->page].height <= 0) {
        if (doc) pages_.close(doc->handle);
        next(std::nullopt);
        return;
      }
      const notes::PdfPageSize size = doc->pages[job->page];
      notes::RasterArea area;
      area.fullWidth = kWidth;
      // Keeps the page's proportions: a 600 x 800 page gets 4/3 of `kWidth` as its height. A very
      // flat page still gets one row.
      area.fullHeight = std::max(1, static_cast<int>(std::lround(size.height * kWidth / size.width)));
      const int handle = doc->handle;
      ++renders_;
      pages_.render(handle, job->page, area, false,
                    [this, alive, job, next, handle](notes::Result<notes::PagePixels> px) {
                      if (alive.expired()) return;
                      pages_.close(handle);
                      // Four bytes per pixel are needed: 200 x 300 pixels take 240000 bytes, and a
                      // shorter buffer counts as a failure.
                      if (!px || px->width <= 0 || px->height <= 0 ||
                          px->bgra.size() < std::size_t(px->width) * px->height * 4) {
                        next(std::nullopt);
                        return;
                      }
                      auto image = toolkit::Image::fromBgraPremultiplied(
                          std::span<const std::uint8_t>(px->bgra.data(), px->bgra.size()), px->width,
                          px->height);
                      if (!image) {
                        next(std::nullopt);
                        return;
                      }
                      // Stored before the answer, so a queued job with the same key becomes a
                      // cache hit.
                      store(job->key, *image, px->bgra.size());
                      next(*image);
                    });
    });
    return;
  }
}

PdfCoverView::PdfCoverView(PdfCovers& covers, const fs::path& pdf, int page) : key_(PdfCovers::key(pdf, page)) {
  if (auto hit = covers.cached(key_)) {
    image_ = *hit;
    return;
  }
  std::weak_ptr<bool> alive = alive_;
  covers.request(
      key_, pdf, page, [alive] { return !alive.expired(); },
      [this, alive](std::optional<toolkit::Image> image) {
        if (alive.expired() || !image) return;
        image_ = *image;
        markNeedsLayout();
        markNeedsPaint();
      });
}

PdfCoverView::~PdfCoverView() { alive_.reset(); }

toolkit::Size PdfCoverView::onLayout(const toolkit::Constraints& c) {
  if (image_.isNull()) return c.smallest();
  return c.biggest();
}

void PdfCoverView::onPaint(toolkit::Canvas& canvas) {
  if (image_.isNull() || size().width <= 0 || size().height <= 0) return;
  canvas.drawRect(bounds(), toolkit::Paint::fill(toolkit::Color(0xFFFFFFFF)));
  const double iw = image_.width(), ih = image_.height();
  // The larger ratio fills the view: a 300 x 600 image in a 200 x 100 view is drawn 200 x 400,
  // top-aligned, and the clip cuts off the lower 300.
  const double scale = std::max(size().width / iw, size().height / ih);
  const double w = iw * scale, h = ih * scale;
  canvas.save();
  canvas.clipRect(bounds());
  canvas.drawImage(image_, {(size().width - w) / 2, 0, w, h}, toolkit::ImageQuality::High);
  canvas.restore();
}

}  // namespace vellumor::library
