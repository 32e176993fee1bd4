#include "pdf_bridge.h"

#include "base/utf.h"

#include <cmath>
#include <cstdio>
#include <mutex>

namespace vellumor::notes {

namespace {
std::mutex& sinkMutex() {
  static std::mutex m;
  return m;
}
std::function<void(std::string_view)>& sink() {
  static std::function<void(std::string_view)> s;
  return s;
}
}  // namespace

void crumb(std::string_view text) {
  std::lock_guard<std::mutex> lock(sinkMutex());
  if (sink()) sink()(text);
}

void setCrumbSink(std::function<void(std::string_view)> s) {
  std::lock_guard<std::mutex> lock(sinkMutex());
  sink() = std::move(s);
}

pdf::Document& documentOf(pdf::Session& session, int handle) {
  pdf::Document* d = session.document(handle);
  if (!d) throw std::runtime_error("The PDF document is not open.");
  return *d;
}

PageFrame pageFrame(pdf::Page& page) {
  auto bbox = page.boundingBox();
  if (!bbox || page.rotation() != 0) return PageFrame{0, 0, page.width(), page.height()};
  return PageFrame{bbox->left, bbox->bottom, bbox->right, bbox->top};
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
  return onPdfium(worker, "_pageGeometryOn", pageGeometry, GeometryRequest{handle, std::move(indices)});
}

std::string annotString(pdf::Annotation& annot, std::string_view key) {
  return base::toUtf8(annot.stringValue(key));
}

void tag(pdf::Annotation& annot) { (void)tagged(annot); }

bool tagged(pdf::Annotation& annot) {
  const bool author = annot.setStringValue("T", u"Vellumor");
  const bool flags = annot.setFlags(4);
  return author && flags;
}

std::u16string wide(std::string_view s) { return base::toUtf16(s); }

std::string n(double value) {
  if (!std::isfinite(value)) return "0.00";
  char buf[400];  // room for the largest double
  std::snprintf(buf, sizeof buf, "%.2f", value);
  return buf;
}

}  // namespace vellumor::notes
