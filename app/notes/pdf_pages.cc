#include "pdf_pages.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "base/serial_queue.h"
#include "note_pdf.h"
#include "pdf_bridge.h"
#include "take_over.h"
#include "pdf/document.h"
#include "pdf/worker.h"

namespace vellumor::notes {

namespace {

// A password-protected PDF cannot be shown without one; it reads as unsupported here.
Error fromPdf(const Error& e) {
  if (e.kind == ErrorKind::Password) return {ErrorKind::Unsupported, e.message};
  return e;
}

class WorkerPages final : public PdfPages {
 public:
  WorkerPages(pdf::Worker& worker, Post post, PackServices services, Post background)
      : worker_(worker), post_(std::move(post)), services_(std::move(services)), background_(std::move(background)) {
    if (!background_) {
      own_ = std::make_unique<base::SerialQueue>();
      background_ = [q = own_.get()](std::function<void()> job) { q->post(std::move(job)); };
    }
  }

  void open(const std::filesystem::path& file, std::function<void(Result<PdfDocInfo>)> done) override {
    // The job posts its own answer, so nothing on the UI thread ever waits for the future.
    auto post = post_;
    (void)worker_.submit(pdf::Priority::Visible, [path = file.string(), done = std::move(done), post](pdf::Session& s) mutable {
      Result<PdfDocInfo> out = fail(ErrorKind::Internal, "The PDF could not be opened.");
      try {
        auto h = s.open(path);
        if (!h) {
          out = failWith(fromPdf(h.error()));
        } else {
          PdfDocInfo info;
          info.handle = *h;
          if (pdf::WorkerDocument* d = s.document(*h))
            for (const pdf::PageSize& p : d->pageSizes()) info.pages.push_back({p.width, p.height});
          out = std::move(info);
        }
      } catch (const std::exception& e) {
        out = fail(ErrorKind::Internal, e.what());
      }
      post([done = std::move(done), out = std::move(out)]() mutable { done(std::move(out)); });
    });
  }

  void render(int handle, int index, RasterArea area, bool urgent,
              std::function<void(Result<PagePixels>)> done) override {
    auto post = post_;
    const auto priority = urgent ? pdf::Priority::Visible : pdf::Priority::Neighbour;
    (void)worker_.submit(priority, [handle, index, area, done = std::move(done), post](pdf::Session& s) mutable {
      Result<PagePixels> out = fail(ErrorKind::Internal, "The page could not be drawn.");
      try {
        out = draw(s, handle, index, area);
      } catch (const std::exception& e) {
        out = fail(ErrorKind::Internal, e.what());
      }
      post([done = std::move(done), out = std::move(out)]() mutable { done(std::move(out)); });
    });
  }

  void packNote(const std::filesystem::path& folder, const std::filesystem::path& target,
                std::function<void(Result<void>)> done) override {
    // Packing waits on the worker, so it runs on the background queue, never on the worker. The
    // job holds what it uses: the worker outlives the pages.
    background_([&worker = worker_, services = services_, folder, target, done = std::move(done),
                 post = post_]() mutable {
      Result<void> r = fail(ErrorKind::Internal, "The note could not be packed.");
      try {
        r = writeNotePdf(worker, folder, target, services);
      } catch (const std::exception& e) {
        r = fail(ErrorKind::Internal, e.what());
      }
      post([done = std::move(done), r]() mutable { done(r); });
    });
  }

  void adoptAnnotations(const std::filesystem::path& folder, const std::string& source,
                        std::map<int, PageEntry> pages, std::function<void(Result<bool>)> done) override {
    // Like packing, this waits on the worker, so it runs on the background queue.
    background_([&worker = worker_, folder, source, pages = std::move(pages), done = std::move(done),
                 post = post_]() mutable {
      Result<bool> r = fail(ErrorKind::Internal, "The PDF's annotations could not be taken over.");
      try {
        r = notes::adoptAnnotations(worker, folder, source, pages);
      } catch (const std::exception& e) {
        r = fail(ErrorKind::Internal, e.what());
      }
      post([done = std::move(done), r]() mutable { done(r); });
    });
  }

  void pageText(int handle, int index, std::function<void(Result<PdfPageText>)> done) override {
    auto post = post_;
    (void)worker_.submit(pdf::Priority::Neighbour, [handle, index, done = std::move(done), post](pdf::Session& s) mutable {
      Result<PdfPageText> out = fail(ErrorKind::Internal, "The page's text could not be read.");
      try {
        out = readText(s, handle, index);
      } catch (const std::exception& e) {
        out = fail(ErrorKind::Internal, e.what());
      }
      post([done = std::move(done), out = std::move(out)]() mutable { done(std::move(out)); });
    });
  }
  void close(int handle) override {
    (void)worker_.submit(pdf::Priority::Export, [handle](pdf::Session& s) { s.close(handle); });
  }

 private:
  // The map from the page's own PDF space onto its face as shown (origin at the face's lower
  // left): the inverse of the turn that ink and highlights are written through, so text read
  // here and marks written back land on each other on rotated and cropped pages alike.
  static pdf::Matrix faceOf(pdf::Page& page) {
    const PageFrame f = pageFrame(page);
    const auto turn = upright(page);
    if (!turn) return pdf::Matrix{1, 0, 0, 1, static_cast<float>(-f.left), static_cast<float>(-f.bottom)};
    const pdf::Matrix& m = *turn;  // a quarter turn: its determinant is 1 or -1
    const float det = m.a * m.d - m.b * m.c;
    const float a = m.d / det, b = -m.b / det, c = -m.c / det, d = m.a / det;
    return pdf::Matrix{a, b, c, d, -(a * m.e + c * m.f), -(b * m.e + d * m.f)};
  }
  static PdfBox boxOf(const pdf::Matrix& face, const pdf::Rect& r) {
    if (r == pdf::Rect{}) return {};  // a generated line break keeps its empty box
    const auto m = mapped(face, {r.left, r.bottom, r.right, r.top});
    return {m[0], m[1], m[2], m[3]};
  }
  static Result<PdfPageText> readText(pdf::Session& s, int handle, int index) {
    pdf::WorkerDocument* d = s.document(handle);
    if (!d) return fail(ErrorKind::Io, "The PDF is not open.");
    auto page = d->loadPage(index);
    if (!page) return failWith(fromPdf(page.error()));
    const pdf::Matrix face = faceOf(**page);
    PdfPageText out;
    // Links first: a page whose text cannot be read still keeps them.
    if (auto links = (*page)->links()) {
      for (const pdf::Link& l : *links) {
        PdfPageLink link;
        for (const pdf::Rect& r : l.rects) link.rects.push_back(boxOf(face, r));
        link.uri = l.uri;
        link.page = l.pageNumber;
        out.links.push_back(std::move(link));
      }
    }
    if (auto text = (*page)->text()) {
      out.text = std::move(text->text);
      out.boxes.reserve(text->boxes.size());
      for (const pdf::Rect& r : text->boxes) out.boxes.push_back(boxOf(face, r));
      out.glyphs.reserve(text->glyphs.size());
      for (const pdf::Rect& r : text->glyphs) out.glyphs.push_back(boxOf(face, r));
    }
    return out;
  }
  static Result<PagePixels> draw(pdf::Session& s, int handle, int index, RasterArea a) {
    pdf::WorkerDocument* d = s.document(handle);
    if (!d) return fail(ErrorKind::Io, "The PDF is not open.");
    const int w = a.width > 0 ? a.width : a.fullWidth;
    const int h = a.height > 0 ? a.height : a.fullHeight;
    if (w <= 0 || h <= 0 || a.fullWidth <= 0 || a.fullHeight <= 0)
      return fail(ErrorKind::Format, "Empty raster.");
    if (static_cast<std::int64_t>(w) * h > kMaxRasterPixels) return fail(ErrorKind::Limit, "Raster too large.");
    auto page = d->loadPage(index);
    if (!page) return failWith(fromPdf(page.error()));
    pdf::RenderRequest r;
    r.fullWidth = a.fullWidth;
    r.fullHeight = a.fullHeight;
    r.x = a.x;
    r.y = a.y;
    r.width = w;
    r.height = h;
    auto bmp = (*page)->render(r);
    if (!bmp) return failWith(fromPdf(bmp.error()));
    PagePixels px;
    px.width = bmp->width;
    px.height = bmp->height;
    px.bgra.resize(static_cast<std::size_t>(px.width) * px.height * 4);
    // Over opaque white, so premultiplied and straight bytes are the same.
    for (int y = 0; y < px.height; ++y) {
      const std::uint8_t* src = bmp->pixels.data() + static_cast<std::size_t>(y) * bmp->stride;
      std::copy(src, src + static_cast<std::size_t>(px.width) * 4,
                px.bgra.data() + static_cast<std::size_t>(y) * px.width * 4);
    }
    return px;
  }

  pdf::Worker& worker_;
  Post post_;
  PackServices services_;
  Post background_;
  // Only without a background queue; last, so its jobs end before the rest goes.
  std::unique_ptr<base::SerialQueue> own_;
};

}  // namespace

std::unique_ptr<PdfPages> PdfPages::onWorker(pdf::Worker& worker, Post post, PackServices services, Post background) {
  return std::make_unique<WorkerPages>(worker, std::move(post), std::move(services), std::move(background));
}

}  // namespace vellumor::notes
