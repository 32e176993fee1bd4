/*
 * Turns the pictures of a note page into pixel layers and writes them into a PDF as stamp
 * annotations. A page's stored layer is a PNG beside its ink file, with a small JSON file for its
 * rectangle; eraser cuts are kept as strokes and cleared out of the pixels on export or packing.
 * Layers carry straight BGRA, tightly packed, and are premultiplied again when they go into the
 * PDF. An optional picture that cannot be read is left out, while bakeCuts reports bad ink files
 * as errors.
 */
#include "stamps.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "base/utf.h"
#include "detail/file_io.h"
#include "detail/records_read.h"
#include "pdf_bridge.h"
#include "free_text.h"
#include "rich/markdown.h"
#include "rich/spans.h"
#include "toolkit/text.h"

namespace vellumor::notes {
namespace fs = std::filesystem;

namespace {

// "p1.ink.json" with ".layer.png" gives "p1.layer.png". A name without ".ink.json" comes back
// unchanged.
std::string replaceInk(const std::string& ink, std::string_view ending) {
  std::string out = ink;
  auto at = out.find(".ink.json");
  if (at != std::string::npos) out.replace(at, 9, ending);
  return out;
}

std::optional<Rect> rectFromLayerJson(std::string_view text) {
  // With exceptions turned off, bad JSON gives a discarded value, so broken text and a missing
  // "rect" both end as nullopt.
  auto j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return std::nullopt;
  auto it = j.find("rect");
  if (it == j.end() || !it->is_array() || it->size() != 4) return std::nullopt;
  double v[4];
  for (int i = 0; i < 4; ++i) {
    if (!(*it)[i].is_number()) return std::nullopt;
    v[i] = (*it)[i].get<double>();
  }
  return Rect{v[0], v[1], v[2], v[3]};
}

std::optional<ExportLayer> layerOf(const toolkit::Image& img, const Rect& rect) {
  if (img.isNull() || img.width() <= 0 || img.height() <= 0) return std::nullopt;
  ExportLayer layer;
  layer.pixels = straightBgra(img);
  layer.width = img.width();
  layer.height = img.height();
  layer.rect = rect;
  return layer;
}

// Cut strokes read from the ink file's "cuts" list.
std::vector<Stroke> cutsOf(std::string_view inkText) {
  simdjson::dom::parser parser;
  simdjson::dom::element root;
  // Text that is not JSON throws, but a missing "cuts" list just means there are no cuts. bakeCuts
  // catches the exception and turns it into a Format error.
  if (parser.parse(inkText.data(), inkText.size()).get(root)) throw detail::FormatError("not JSON");
  simdjson::dom::array list;
  if (root["cuts"].get_array().get(list)) return {};
  std::vector<Stroke> out;
  for (auto e : list) out.push_back(detail::strokeFrom(e));
  return out;
}

}  // namespace

// Reads the size from the PNG header alone, so loadLayer can refuse a huge picture before decoding
// allocates its pixels. The signature takes bytes 0 to 7 and the IHDR name bytes 12 to 15; the
// width starts at 16 and the height at 20, which is why 24 bytes must be present.
bool layerPngWithinCap(std::string_view b) {
  static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (b.size() < 24 || b.compare(0, 8, std::string_view(reinterpret_cast<const char*>(kSignature), 8)) != 0 ||
      b.compare(12, 4, "IHDR") != 0)
    return false;
  // PNG numbers are big-endian: 00 00 04 00 reads as 1024. Each char goes through uint8_t first,
  // since a signed char above 0x7F would otherwise spread its sign bit over the higher bytes.
  auto be = [&b](std::size_t o) {
    return (std::uint32_t(std::uint8_t(b[o])) << 24) | (std::uint32_t(std::uint8_t(b[o + 1])) << 16) |
           (std::uint32_t(std::uint8_t(b[o + 2])) << 8) | std::uint8_t(b[o + 3]);
  };
  const std::int64_t w = be(16), h = be(20);
  return w > 0 && h > 0 && w * h <= kLayerMaxPixels;
}

std::optional<std::pair<toolkit::Image, Rect>> loadLayer(const fs::path& folder, const PageEntry& entry) {
  if (!entry.ink) return std::nullopt;
  // The outer test catches a failed read, the inner one a result without content.
  auto png = detail::readWholeFile(folder / replaceInk(*entry.ink, ".layer.png"));
  if (!png || !*png) return std::nullopt;
  auto info = detail::readWholeFile(folder / replaceInk(*entry.ink, ".layer.json"));
  if (!info || !*info) return std::nullopt;
  auto rect = rectFromLayerJson(**info);
  // Written as a negation so that a NaN width is refused too. bakeLayer derives its scale from
  // this width.
  if (!rect || !(rect->width() > 0)) return std::nullopt;
  const std::string& b = **png;
  if (!layerPngWithinCap(b)) return std::nullopt;
  auto img = toolkit::Image::decode({reinterpret_cast<const std::uint8_t*>(b.data()), b.size()});
  if (!img) return std::nullopt;
  return std::make_pair(std::move(*img), *rect);
}

std::vector<std::uint8_t> straightBgra(const toolkit::Image& img) {
  std::vector<std::uint8_t> out(static_cast<std::size_t>(img.width()) * img.height() * 4);
  const std::uint8_t* data = img.data();
  std::size_t o = 0;
  for (int y = 0; y < img.height(); ++y) {
    // Rows are found through the stride, as they may be padded; the output has no padding.
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::size_t>(y) * img.stride());
    for (int x = 0; x < img.width(); ++x) {
      std::uint32_t p = row[x];
      unsigned a = p >> 24, r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, bl = p & 0xFF;
      // The source is premultiplied, so colour is divided by alpha with rounding: alpha 128 and
      // red 64 give (64 * 255 + 64) / 128 = 128. Alpha 0 would divide by zero and alpha 255
      // changes nothing, so both are skipped. The min keeps a channel larger than its alpha within
      // a byte.
      if (a != 0 && a != 255) {
        r = std::min(255u, (r * 255 + a / 2) / a);
        g = std::min(255u, (g * 255 + a / 2) / a);
        bl = std::min(255u, (bl * 255 + a / 2) / a);
      }
      out[o++] = static_cast<std::uint8_t>(bl);
      out[o++] = static_cast<std::uint8_t>(g);
      out[o++] = static_cast<std::uint8_t>(r);
      out[o++] = static_cast<std::uint8_t>(a);
    }
  }
  return out;
}

// Draws on a copy, so the given picture stays as it was. A null image comes back if the copy
// cannot be created, and layerOf turns that into no layer.
toolkit::Image bakeLayer(const toolkit::Image& picture, const Rect& rect, const std::vector<Stroke>& cuts) {
  toolkit::Image out = toolkit::Image::create(picture.width(), picture.height());
  if (out.isNull()) return out;
  auto canvas = toolkit::Canvas::forImage(out);
  canvas->drawImage(picture, toolkit::Rect{0, 0, double(picture.width()), double(picture.height())},
                    toolkit::ImageQuality::Nearest);
  // Pixels per note unit, taken from the width and used on both axes. A picture 800 pixels wide on
  // a rect 400 wide gives 2, so a cut of width 6 clears 12 pixels and a point 10 right of the
  // rect's left edge lands at pixel 20.
  const double scale = rect.width() > 0 ? picture.width() / rect.width() : 1;
  toolkit::Paint eraser = toolkit::Paint::stroke(toolkit::colors::kBlack, 1, toolkit::StrokeCap::Round,
                                                 toolkit::StrokeJoin::Round);
  eraser.blend = toolkit::BlendMode::Clear;
  eraser.antialias = true;
  for (const Stroke& cut : cuts) {
    // A cut without points or widths clears nothing.
    if (cut.points.empty() || cut.widths.empty()) continue;
    // The first width serves for the whole cut.
    eraser.strokeWidth = cut.widths.front() * scale;
    auto map = [&](const Point& p) {
      return toolkit::Point{(p.x - rect.left) * scale, (p.y - rect.top) * scale};
    };
    // One point makes no line to stroke, so a filled disc of the same diameter clears the spot, as
    // a round cap would.
    if (cut.points.size() == 1) {
      toolkit::Paint dot = eraser;
      dot.style = toolkit::Paint::Style::Fill;
      canvas->drawCircle(map(cut.points[0]), eraser.strokeWidth / 2, dot);
      continue;
    }
    toolkit::Path path;
    path.moveTo(map(cut.points[0]));
    for (std::size_t i = 1; i < cut.points.size(); ++i) path.lineTo(map(cut.points[i]));
    canvas->drawPath(path, eraser);
  }
  // Ends the drawing before the image is handed out.
  canvas.reset();
  return out;
}

std::optional<ExportLayer> layerForExport(const fs::path& folder, const PageEntry& entry, const Doc& doc) {
  auto layer = loadLayer(folder, entry);
  if (!layer) return std::nullopt;
  if (doc.cuts().empty()) return layerOf(layer->first, layer->second);
  return layerOf(bakeLayer(layer->first, layer->second, doc.cuts().toVector()), layer->second);
}

// For each PDF page with cuts, the cleared PNG and the ink without its "cuts" go into `files`
// together; with just one of them changed, picture and cuts would no longer match. The picture
// itself is loaded from `folder`, which is not written to. An error returns at once and leaves the
// entries of earlier pages already rewritten.
Result<void> bakeCuts(const fs::path& folder, const Manifest& manifest, FileMap& files) {
  auto find = [&](const std::string& name) -> Bytes* {
    for (auto& [k, v] : files)
      if (k == name) return &v;
    return nullptr;
  };
  for (const PageEntry& e : manifest.pages) {
    if (e.kind != PageKind::pdf || !e.ink) continue;
    const std::string png = replaceInk(*e.ink, ".layer.png");
    Bytes* pngBytes = find(png);
    Bytes* inkBytes = find(*e.ink);
    if (!pngBytes || !inkBytes) continue;
    std::string_view ink(reinterpret_cast<const char*>(inkBytes->data()), inkBytes->size());
    if (!base::isValidUtf8(ink))
      return fail(ErrorKind::Format, *e.ink + ": the ink file is not UTF-8");
    // The ink is parsed a second time in cutsOf to get strokes; this ordered copy is for writing
    // back, so the other keys keep their order.
    auto json = nlohmann::ordered_json::parse(ink, nullptr, false);
    if (json.is_discarded() || !json.is_object())
      return fail(ErrorKind::Format, *e.ink + ": the ink file is not a JSON object");
    std::vector<Stroke> cuts;
    try {
      cuts = cutsOf(ink);
    } catch (const std::exception& ex) {
      return fail(ErrorKind::Format, *e.ink + ": " + ex.what());
    }
    if (cuts.empty()) continue;
    auto layer = loadLayer(folder, e);
    // Without a usable picture the cuts stay in the ink file.
    if (!layer) continue;
    auto baked = bakeLayer(layer->first, layer->second, cuts).encodePng();
    if (!baked) return fail(ErrorKind::Internal, "Could not encode the layer of " + e.id);
    *pngBytes = std::move(*baked);
    json.erase("cuts");
    std::string text = json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    *inkBytes = Bytes(text.begin(), text.end());
  }
  return {};
}

std::optional<ExportLayer> imageLayer(const std::vector<std::uint8_t>& bytes, const Rect& rect) {
  if (bytes.empty()) return std::nullopt;
  auto img = toolkit::Image::decode(bytes, kStampMaxWidth, kStampMaxHeight);
  if (!img) return std::nullopt;
  return layerOf(*img, rect);
}

std::optional<ExportLayer> pictureLayer(const ReadNoteFile& read, const Picture& picture) {
  auto bytes = read(picture.source);
  if (!bytes) return std::nullopt;
  return imageLayer(*bytes, picture.rect);
}

// Lays out the whole text just to learn where the formulas fall, since their places depend on the
// words around them. The text starts 4 units inside the box on both axes: a box at (100, 50)
// starts at (104, 54).
std::vector<FormulaPlace> formulaPlaces(const TextBox& box, const rich::FormulaDimensions& dimensions) {
  ExportLayout layout;
  auto spans = rich::markdownSpans(toolkit::toUtf16(box.text()), richBoxStyle(box), rich::MdTheme{});
  const double width = box.fixedWidth() ? *box.fixedWidth() : box.autoWidth();
  layoutRuns(layout, richBoxStyle(box), spans, Point{box.position().x + 4, box.position().y + 4}, width, false,
             dimensions);
  std::vector<FormulaPlace> out;
  for (const ExportFormula& f : layout.formulas)
    out.push_back({f.rect, f.baseline, toolkit::toUtf8(f.latex), f.size, f.color});
  return out;
}

std::vector<ExportLayer> formulaLayers(const TextBox& box, const PackServices& services) {
  // A cheap test that spares text without a dollar sign the layout.
  if (box.text().find('$') == std::string::npos) return {};
  const FormulaPng& png = services.formulaPng;
  if (!png) {
    static std::atomic<bool> said{false};
    // exchange returns the old value, so the message appears once per process even when several
    // threads get here.
    if (!said.exchange(true))
      std::fprintf(stderr, "vellumor: formula pictures are not available yet; formulas are left out of the PDF\n");
    return {};
  }
  std::vector<ExportLayer> out;
  for (const FormulaPlace& place : formulaPlaces(box, services.formulaDimensions)) {
    auto image = png(place.latex, place.size, place.color);
    if (!image) continue;
    auto layer = imageLayer(image->png, formulaPictureRect(place.rect, place.baseline, *image));
    if (!layer) continue;
    layer->formula = true;
    out.push_back(std::move(*layer));
  }
  return out;
}

void insertLayers(pdf::Session& session, const LayerRequest& request) {
  pdf::WorkerDocument& doc = documentOf(session, request.handle);
  for (const auto& [index, layer] : request.items) {
    // The copy loop below reads four bytes per pixel, so a buffer of another length is skipped.
    if (layer.width <= 0 || layer.height <= 0 ||
        layer.pixels.size() != static_cast<std::size_t>(layer.width) * layer.height * 4)
      continue;
    auto loaded = doc.loadPage(index);
    if (!loaded) continue;
    std::unique_ptr<pdf::Page> page = std::move(*loaded);
    PageFrame frame = pageFrame(*page);
    const double s = frame.scale();
    // Note y grows downwards and PDF y upwards, so top and bottom are measured from the frame's
    // top. With a frame top of 842 and a scale of 0.5, a rect from 100 to 300 spans 692 to 792.
    pdf::Rect r{float(frame.left + layer.rect.left * s), float(frame.top - layer.rect.bottom * s),
                float(frame.left + layer.rect.right * s), float(frame.top - layer.rect.top * s)};
    auto annot = page->createAnnot(pdf::AnnotSubtype::Stamp);
    if (!annot) continue;
    annot->setRect(r);
    pdf::ImageObject image;
    image.bitmap.width = layer.width;
    image.bitmap.height = layer.height;
    image.bitmap.stride = layer.width * 4;
    image.bitmap.pixels.resize(layer.pixels.size());
    // The layer library takes premultiplied pixels.
    for (std::size_t i = 0; i < layer.pixels.size(); i += 4) {
      unsigned a = layer.pixels[i + 3];
      for (int c = 0; c < 3; ++c)
        image.bitmap.pixels[i + c] = static_cast<std::uint8_t>((layer.pixels[i + c] * a + 127) / 255);
      image.bitmap.pixels[i + 3] = static_cast<std::uint8_t>(a);
    }
    // A PDF image fills a unit square, so a and d stretch it to the rect's size and e and f move
    // it to the lower left corner.
    image.a = float(layer.rect.width() * s);
    image.d = float(layer.rect.height() * s);
    image.e = r.left;
    image.f = r.bottom;
    annot->appendObject(image);
    tag(*annot);
    if (layer.formula) annot->setStringValue("Subj", kFormulaSubject);
    // The stamp was placed on the upright face, so on a turned page it still has to be carried
    // into the page's own space.
    if (auto turn = upright(*page)) annot->transform(*turn);
  }
}

std::future<void> insertLayersOn(pdf::Worker& worker, LayerRequest request) {
  return onPdfWorker(worker, "_insertLayers", insertLayers, std::move(request));
}

}  // namespace vellumor::notes
