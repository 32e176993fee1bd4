#include "pdf_bridge.h"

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
  return pdf::utf16ToUtf8(annot.stringValue(key));
}

void tag(pdf::Annotation& annot) {
  annot.setStringValue("T", u"Vellumor");
  annot.setFlags(4);
}

std::u16string wide(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    char32_t cp = 0xFFFD;
    std::size_t len = 1;
    auto cont = [&](std::size_t k) { return i + k < s.size() && (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80; };
    if (c < 0x80) {
      cp = c;
    } else if ((c >> 5) == 6 && cont(1)) {
      cp = ((c & 0x1F) << 6) | (s[i + 1] & 0x3F);
      len = 2;
    } else if ((c >> 4) == 14 && cont(1) && cont(2)) {
      cp = ((c & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F);
      len = 3;
    } else if ((c >> 3) == 30 && cont(1) && cont(2) && cont(3)) {
      cp = ((c & 0x07) << 18) | ((s[i + 1] & 0x3F) << 12) | ((s[i + 2] & 0x3F) << 6) | (s[i + 3] & 0x3F);
      len = 4;
    }
    i += len;
    if (cp >= 0x10000 && cp <= 0x10FFFF) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp > 0xFFFF ? 0xFFFD : cp));
    }
  }
  return out;
}

std::string n(double value) {
  if (!std::isfinite(value)) return "0.00";
  char buf[400];  // room for the largest double
  std::snprintf(buf, sizeof buf, "%.2f", value);
  return buf;
}

}  // namespace vellumor::notes
