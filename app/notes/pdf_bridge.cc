/*
 * Converts between note placement and PDF page space, and passes short texts to a replaceable
 * sink. For a turned page, pageFrame gives the upright face with its origin at 0,0, and upright
 * gives the matrix that carries marks from that face into the page's own space, so the two belong
 * together. The sink pointer is the shared state here, guarded by one mutex.
 */
#include "pdf_bridge.h"

#include "base/utf.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>

namespace vellumor::notes {

namespace {
std::mutex& sinkMutex() {
  static std::mutex m;
  return m;
}
using Sink = std::shared_ptr<const std::function<void(std::string_view)>>;
Sink& sink() {
  static Sink s;
  return s;
}
}  // namespace

// The sink is called outside the lock, so a slow sink never holds up another thread's crumbs.
void crumb(std::string_view text) {
  // The copied pointer keeps the function alive while it runs, even if setCrumbSink swaps it
  // meanwhile, so a replaced sink can still get a last text.
  Sink s;
  {
    std::lock_guard<std::mutex> lock(sinkMutex());
    s = sink();
  }
  if (s && *s) (*s)(text);
}

void setCrumbSink(std::function<void(std::string_view)> s) {
  // An empty function becomes a null pointer, which crumb takes as no sink.
  Sink next = s ? std::make_shared<const std::function<void(std::string_view)>>(std::move(s)) : nullptr;
  std::lock_guard<std::mutex> lock(sinkMutex());
  sink() = std::move(next);
}

pdf::WorkerDocument& documentOf(pdf::Session& session, int handle) {
  pdf::WorkerDocument* d = session.document(handle);
  if (!d) throw std::runtime_error("The PDF document is not open.");
  return *d;
}

PageFrame pageFrame(pdf::Page& page) {
  auto bbox = page.boundingBox();
  if (!bbox || page.rotation() != 0) return PageFrame{0, 0, page.width(), page.height()};
  return PageFrame{bbox->left, bbox->bottom, bbox->right, bbox->top};
}

// Each turn puts the face's lower left on another corner of the box. With a box of 0, 0, 600, 800
// turned by 90, the face point (800, 600) maps to x = -600 + 600 = 0 and y = 800 + 0 = 800.
std::optional<pdf::Matrix> upright(pdf::Page& page) {
  const int r = page.rotation();
  if (r == 0) return std::nullopt;
  auto b = page.boundingBox();
  if (!b) return std::nullopt;
  const float x0 = b->left, y0 = b->bottom, x1 = b->right, y1 = b->top;
  switch (r) {
    case 90: return pdf::Matrix{0, 1, -1, 0, x1, y0};
    case 180: return pdf::Matrix{-1, 0, 0, -1, x1, y1};
    default: return pdf::Matrix{0, -1, 1, 0, x0, y1};
  }
}

// A turn changes which corner is lowest, so all four are mapped and the extremes taken.
std::array<double, 4> mapped(const pdf::Matrix& m, const std::array<double, 4>& r) {
  auto X = [&](double x, double y) { return m.a * x + m.c * y + m.e; };
  auto Y = [&](double x, double y) { return m.b * x + m.d * y + m.f; };
  const double xs[4] = {X(r[0], r[1]), X(r[2], r[1]), X(r[0], r[3]), X(r[2], r[3])};
  const double ys[4] = {Y(r[0], r[1]), Y(r[2], r[1]), Y(r[0], r[3]), Y(r[2], r[3])};
  return {*std::min_element(xs, xs + 4), *std::min_element(ys, ys + 4), *std::max_element(xs, xs + 4),
          *std::max_element(ys, ys + 4)};
}

std::optional<Box> boxOf(const std::optional<pdf::Rect>& r) {
  if (!r) return std::nullopt;
  return Box{r->left, r->bottom, r->right, r->top};
}

std::map<int, PageGeometry> pageGeometry(pdf::Session& session, const GeometryRequest& request) {
  std::map<int, PageGeometry> out;
  forEachPage(documentOf(session, request.handle), request.indices, [&](pdf::Page& page, int index) {
    PageGeometry g;
    g.rotated = page.rotation() != 0;
    PageFrame f = pageFrame(page);
    g.box = Box{f.left, f.bottom, f.right, f.top};
    g.media = boxOf(page.mediaBox());
    g.crop = boxOf(page.cropBox());
    out[index] = g;
  });
  return out;
}

std::future<std::map<int, PageGeometry>> pageGeometryOn(pdf::Worker& worker, int handle, std::vector<int> indices) {
  return onPdfWorker(worker, "_pageGeometryOn", pageGeometry, GeometryRequest{handle, std::move(indices)});
}

std::string annotString(pdf::Annotation& annot, std::string_view key) {
  return base::toUtf8(annot.stringValue(key));
}

void tag(pdf::Annotation& annot) { (void)tagged(annot); }

bool tagged(pdf::Annotation& annot) {
  // Both calls run before the results are joined, so a failed author does not stop the flags from
  // being set.
  const bool author = annot.setStringValue("T", u"Vellumor");
  const bool flags = annot.setFlags(4);
  return author && flags;
}

std::u16string wide(std::string_view s) { return base::toUtf16(s); }

std::string n(double value) {
  // "%.2f" would print nan or inf, which are not PDF numbers.
  if (!std::isfinite(value)) return "0.00";
  char buf[400];  // room for the largest double
  std::snprintf(buf, sizeof buf, "%.2f", value);
  return buf;
}

}  // namespace vellumor::notes
