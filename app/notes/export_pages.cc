#include "export_pages.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>

#include "rich/markdown.h"
#include "rich/spans.h"
#include "stamps.h"
#include "toolkit/canvas.h"
#include "toolkit/host.h"
#include "toolkit/text.h"

namespace vellumor::notes {

namespace {

constexpr double s = kPdfScale;
constexpr double kInf = std::numeric_limits<double>::infinity();

// ---- Cairo and FreeType handles ----

struct SurfaceFree {
  void operator()(cairo_surface_t* p) const { cairo_surface_destroy(p); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceFree>;
struct CairoFree {
  void operator()(cairo_t* p) const { cairo_destroy(p); }
};
using CairoPtr = std::unique_ptr<cairo_t, CairoFree>;
struct FaceFree {
  void operator()(cairo_font_face_t* p) const { cairo_font_face_destroy(p); }
};
using FacePtr = std::unique_ptr<cairo_font_face_t, FaceFree>;

std::mutex& ftMutex() {
  static std::mutex m;
  return m;
}

FT_Library ftLibrary() {
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) l = nullptr;
    return l;
  }();
  return lib;
}

const cairo_user_data_key_t kFaceKey{};

void doneFace(void* face) {
  std::lock_guard<std::mutex> lock(ftMutex());
  FT_Done_Face(static_cast<FT_Face>(face));
}

Result<FacePtr> loadFace(const std::string& path) {
  std::lock_guard<std::mutex> lock(ftMutex());
  FT_Library lib = ftLibrary();
  if (!lib) return fail(ErrorKind::Internal, "The font library could not start");
  FT_Face face = nullptr;
  if (FT_New_Face(lib, path.c_str(), 0, &face) != 0)
    return fail(ErrorKind::Io, "The PDF font " + path + " could not be loaded");
  FacePtr cf(cairo_ft_font_face_create_for_ft_face(face, 0));
  // The cairo face owns the FreeType face from here on and frees it when cairo drops it.
  if (cairo_font_face_status(cf.get()) != CAIRO_STATUS_SUCCESS ||
      cairo_font_face_set_user_data(cf.get(), &kFaceKey, face, doneFace) != CAIRO_STATUS_SUCCESS) {
    FT_Done_Face(face);
    return fail(ErrorKind::Internal, "The PDF font " + path + " could not be used");
  }
  return cf;
}

cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
  auto* out = static_cast<Bytes*>(closure);
  out->insert(out->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

void freeBytes(void* p) { delete static_cast<Bytes*>(p); }

bool isJpeg(const Bytes& b) { return b.size() > 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF; }

// A picture file as a cairo surface; JPEG data is handed through so the PDF embeds it as it is.
SurfacePtr pictureSurface(const Bytes& bytes) {
  auto img = toolkit::Image::decode(bytes);
  if (!img || img->isNull()) return nullptr;
  SurfacePtr surf(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, img->width(), img->height()));
  if (cairo_surface_status(surf.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  cairo_surface_flush(surf.get());
  unsigned char* dst = cairo_image_surface_get_data(surf.get());
  const int stride = cairo_image_surface_get_stride(surf.get());
  const std::size_t row = static_cast<std::size_t>(img->width()) * 4;
  for (int y = 0; y < img->height(); ++y)
    std::memcpy(dst + static_cast<std::size_t>(y) * stride, img->data() + static_cast<std::size_t>(y) * img->stride(), row);
  cairo_surface_mark_dirty(surf.get());
  if (isJpeg(bytes)) {
    auto* copy = new Bytes(bytes);
    if (cairo_surface_set_mime_data(surf.get(), CAIRO_MIME_TYPE_JPEG, copy->data(), copy->size(), freeBytes, copy) !=
        CAIRO_STATUS_SUCCESS)
      delete copy;
  }
  return surf;
}

// ---- Drawing helpers: PDF coordinates (y up) onto cairo's (y down) ----

double cy(double pdfY) { return kA4Height - pdfY; }

void setRgb(cairo_t* cr, Argb c) {
  cairo_set_source_rgb(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0);
}

// A rectangle given by its PDF lower-left corner and size.
void rectPath(cairo_t* cr, double x, double y, double w, double h) { cairo_rectangle(cr, x, cy(y + h), w, h); }

void roundedSquare(cairo_t* cr, double x, double y, double side, double r) {
  const double top = cy(y + side);
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + side - r, top + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + side - r, top + side - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, top + side - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, top + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

void clipToBand(cairo_t* cr) {
  cairo_rectangle(cr, 0, cy(kBandTop), kA4Width, kBandTop - kBandBottom);
  cairo_clip(cr);
}

struct Mapper {
  double start = 0;
  double px(double x) const { return x * s; }
  double py(double y) const { return kBandTop - (y - start) * s; }
  // Straight to cairo space.
  double cx(double x) const { return px(x); }
  double cyv(double y) const { return cy(py(y)); }
};

// `_pdfStroke`.
void pdfStroke(cairo_t* cr, const Stroke& stroke, const Mapper& m) {
  const auto& p = stroke.points;
  const std::size_t n = p.size();
  if (n == 0 || stroke.widths.empty()) return;
  auto width = [&](std::size_t i) { return stroke.widths[std::min(i, stroke.widths.size() - 1)]; };
  setRgb(cr, stroke.color);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  const double alpha = (stroke.color >> 24) / 255.0;
  if (n == 1) {
    cairo_new_path(cr);
    cairo_arc(cr, m.cx(p[0].x), m.cyv(p[0].y), width(0) / 2 * s, 0, 2 * M_PI);
    cairo_fill(cr);
    return;
  }
  auto mid = [](const Point& a, const Point& b) { return Point{(a.x + b.x) / 2, (a.y + b.y) / 2}; };
  struct Seg { Point a, c1, c2, b; };
  std::vector<Seg> segs;
  segs.reserve(n - 1);
  for (std::size_t i = 1; i < n; ++i) {
    Point a = i == 1 ? p[0] : mid(p[i - 1], p[i]);
    Point b = i == n - 1 ? p[n - 1] : mid(p[i], p[i + 1]);
    Point c1{a.x + 2.0 / 3 * (p[i].x - a.x), a.y + 2.0 / 3 * (p[i].y - a.y)};
    Point c2{b.x + 2.0 / 3 * (p[i].x - b.x), b.y + 2.0 / 3 * (p[i].y - b.y)};
    segs.push_back({a, c1, c2, b});
  }
  auto curve = [&](const Seg& g) {
    cairo_curve_to(cr, m.cx(g.c1.x), m.cyv(g.c1.y), m.cx(g.c2.x), m.cyv(g.c2.y), m.cx(g.b.x), m.cyv(g.b.y));
  };
  if (alpha < 1) {
    // One path, so overlapping segments do not darken each other.
    cairo_save(cr);
    cairo_set_source_rgba(cr, ((stroke.color >> 16) & 0xFF) / 255.0, ((stroke.color >> 8) & 0xFF) / 255.0,
                          (stroke.color & 0xFF) / 255.0, alpha);
    cairo_set_line_width(cr, width(0) * s);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_new_path(cr);
    cairo_move_to(cr, m.cx(p[0].x), m.cyv(p[0].y));
    for (const Seg& g : segs) curve(g);
    cairo_stroke(cr);
    cairo_restore(cr);
    return;
  }
  for (std::size_t i = 0; i < segs.size(); ++i) {
    cairo_set_line_width(cr, width(i + 1) * s);
    cairo_new_path(cr);
    cairo_move_to(cr, m.cx(segs[i].a.x), m.cyv(segs[i].a.y));
    curve(segs[i]);
    cairo_stroke(cr);
  }
}

rich::TextStyle bodyStyle() {
  rich::TextStyle st;
  st.fontFamily = u"Nunito";
  st.fontSize = 17;
  st.height = 1.55;
  st.fontWeight = 400;
  st.fontVariations = std::vector<rich::FontVariation>{{"wght", 400}};
  st.color = rich::Color{0xFF111111};
  return st;
}

struct Fonts {
  FacePtr regular, italic, bold, boldItalic, mono, monoBold;
};

Result<FacePtr> fontFile(const std::string& name) { return loadFace(exportFontDir() + "/" + name); }

}  // namespace

std::string exportFontDir() {
  if (const char* env = std::getenv("VELLUMOR_FONT_DIR"); env && *env) return env;
  return toolkit::dataDir() + "/fonts";
}

ExportLayout layoutForPdf(const std::string& text, const Doc& doc) {
  ExportLayout layout;
  const rich::TextStyle base = bodyStyle();
  auto spans = rich::markdownSpans(toolkit::toUtf16(text), base, rich::MdTheme{}, 16);
  layoutRuns(layout, base, spans, Point{24, 40}, 672, true);
  for (const TextBox& box : doc.texts()) {
    rich::TextStyle st = richBoxStyle(box);
    auto boxSpans = rich::styledSpans(rich::parseMarkdown(toolkit::toUtf16(box.text())), st, rich::MdTheme{});
    const double width = box.fixedWidth() ? *box.fixedWidth() : box.autoWidth();
    layoutRuns(layout, st, boxSpans, Point{box.position().x + 4, box.position().y + 4}, width);
  }
  return layout;
}

std::vector<double> pageBreaks(const std::vector<double>& breaks, double total, double H) {
  std::vector<double> tops{0.0};
  if (!(H > 0) || !std::isfinite(total)) return tops;
  double top = 0;
  while (H < total - top) {
    double best = -kInf;
    for (double b : breaks)
      if (b > top + 0.6 * H && b <= top + H) best = std::max(best, b);
    if (best == -kInf) best = top + H;
    tops.push_back(best);
    top = best;
  }
  return tops;
}

Result<Bytes> exportPdfPages(const std::vector<FlowPage>& pages, const ReadNoteFile& readFile) {
  Bytes out;
  SurfacePtr surface(cairo_pdf_surface_create_for_stream(appendBytes, &out, kA4Width, kA4Height));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
    return fail(ErrorKind::Internal, "The PDF writer could not start");
  CairoPtr crHolder(cairo_create(surface.get()));
  cairo_t* cr = crHolder.get();

  // Pictures: one surface per path for the whole export, so each file is embedded once.
  std::map<std::string, SurfacePtr> pictures;
  for (const FlowPage& page : pages)
    for (const Picture& pic : page.doc.pictures()) {
      if (pictures.count(pic.source)) continue;
      SurfacePtr surf;
      if (auto bytes = readFile(pic.source)) surf = pictureSurface(*bytes);
      pictures.emplace(pic.source, std::move(surf));
    }

  Fonts fonts;
  const std::pair<FacePtr*, const char*> nunito[] = {
      {&fonts.regular, "Nunito_400Regular.ttf"},
      {&fonts.italic, "Nunito_400Regular_Italic.ttf"},
      {&fonts.bold, "Nunito_800ExtraBold.ttf"},
      {&fonts.boldItalic, "Nunito_800ExtraBold_Italic.ttf"}};
  for (auto& [slot, file] : nunito) {
    auto face = fontFile(file);
    if (!face) return failWith(face.error());
    *slot = std::move(*face);
  }
  std::optional<Error> fontError;
  auto monoFace = [&](bool bold) -> cairo_font_face_t* {
    FacePtr& slot = bold ? fonts.monoBold : fonts.mono;
    if (!slot) {
      auto face = fontFile(bold ? "DejaVuSansMono-Bold.ttf" : "DejaVuSansMono.ttf");
      if (!face) {
        fontError = face.error();
        return nullptr;
      }
      slot = std::move(*face);
    }
    return slot.get();
  };

  const FormulaPng& png = formulaPng();
  for (const FlowPage& page : pages) {
    ExportLayout layout = layoutForPdf(page.text, page.doc);
    // Formula pictures: one per (LaTeX, size, colour) on this page.
    std::map<std::tuple<std::u16string, double, Argb>, SurfacePtr> formulas;
    if (png) {
      for (const ExportFormula& f : layout.formulas) {
        auto key = std::make_tuple(f.latex, f.size, f.color);
        if (formulas.count(key)) continue;
        SurfacePtr surf;
        if (auto bytes = png(toolkit::toUtf8(f.latex), f.size, f.color)) surf = pictureSurface(*bytes);
        formulas.emplace(key, std::move(surf));
      }
    } else if (!layout.formulas.empty()) {
      static std::atomic<bool> said{false};
      if (!said.exchange(true))
        std::fprintf(stderr, "vellumor: formula pictures are not available yet; formulas are left out of the PDF\n");
    }
    const double total = std::max({layout.bodyHeight + 80, page.doc.bottom() + 40, 1.0});
    const std::vector<double> tops = pageBreaks(layout.breaks, total);
    for (std::size_t k = 0; k < tops.size(); ++k) {
      const double start = tops[k];
      const double end = k + 1 < tops.size() ? tops[k + 1] : kInf;
      const Mapper m{start};
      auto here = [&](double y) { return start <= y && y < end; };

      // 1. Pictures, clipped to the band.
      if (!page.doc.pictures().empty()) {
        cairo_save(cr);
        clipToBand(cr);
        for (const Picture& pic : page.doc.pictures()) {
          auto it = pictures.find(pic.source);
          if (it == pictures.end() || !it->second) continue;
          if (!(pic.rect.bottom >= start && pic.rect.top < end)) continue;
          cairo_surface_t* surf = it->second.get();
          const double w = pic.rect.width() * s, h = pic.rect.height() * s;
          const int iw = cairo_image_surface_get_width(surf), ih = cairo_image_surface_get_height(surf);
          if (w <= 0 || h <= 0 || iw <= 0 || ih <= 0) continue;
          cairo_save(cr);
          cairo_translate(cr, m.px(pic.rect.left), cy(m.py(pic.rect.bottom) + h));
          cairo_scale(cr, w / iw, h / ih);
          cairo_set_source_surface(cr, surf, 0, 0);
          cairo_paint(cr);
          cairo_restore(cr);
        }
        cairo_restore(cr);
      }
      // 2. Backgrounds.
      for (const ExportFill& f : layout.fills) {
        if (!here((f.rect.top + f.rect.bottom) / 2)) continue;
        setRgb(cr, f.color);
        cairo_new_path(cr);
        rectPath(cr, m.px(f.rect.left), m.py(f.rect.bottom), f.rect.width() * s, f.rect.height() * s);
        cairo_fill(cr);
      }
      // 3. Words, each at the toolkit's position.
      for (const ExportWord& w : layout.words) {
        if (!here(w.baseline)) continue;
        cairo_font_face_t* face = nullptr;
        if (w.mono) {
          face = monoFace(w.bold);
          if (!face) return failWith(*fontError);
        } else {
          face = (w.bold && w.italic) ? fonts.boldItalic.get()
                 : w.italic           ? fonts.italic.get()
                 : w.bold             ? fonts.bold.get()
                                      : fonts.regular.get();
        }
        cairo_set_font_face(cr, face);
        cairo_set_font_size(cr, w.size * s);
        setRgb(cr, w.color);
        cairo_new_path(cr);
        cairo_move_to(cr, m.px(w.x), cy(m.py(w.baseline)));
        const std::string utf8 = toolkit::toUtf8(w.text);
        cairo_show_text(cr, utf8.c_str());
      }
      // 4. Formulas.
      for (const ExportFormula& f : layout.formulas) {
        auto it = formulas.find(std::make_tuple(f.latex, f.size, f.color));
        if (it == formulas.end() || !it->second || !here((f.rect.top + f.rect.bottom) / 2)) continue;
        cairo_surface_t* surf = it->second.get();
        const double w = f.rect.width() * s, h = f.rect.height() * s;
        const int iw = cairo_image_surface_get_width(surf), ih = cairo_image_surface_get_height(surf);
        if (w <= 0 || h <= 0 || iw <= 0 || ih <= 0) continue;
        cairo_save(cr);
        cairo_translate(cr, m.px(f.rect.left), cy(m.py(f.rect.bottom) + h));
        cairo_scale(cr, w / iw, h / ih);
        cairo_set_source_surface(cr, surf, 0, 0);
        cairo_paint(cr);
        cairo_restore(cr);
      }
      // 5. Task boxes.
      for (const ExportTaskBox& t : layout.taskBoxes) {
        if (!here((t.square.top + t.square.bottom) / 2)) continue;
        const double X = m.px(t.square.left), Y = m.py(t.square.bottom), I = t.square.width() * s;
        cairo_new_path(cr);
        if (t.filled) {
          setRgb(cr, t.color);
          roundedSquare(cr, X, Y, I, 0.18 * I);
          cairo_fill(cr);
          cairo_set_source_rgb(cr, 1, 1, 1);
          cairo_set_line_width(cr, 0.12 * I);
          cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
          cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
          cairo_move_to(cr, X + 0.24 * I, cy(Y + 0.52 * I));
          cairo_line_to(cr, X + 0.43 * I, cy(Y + 0.30 * I));
          cairo_line_to(cr, X + 0.76 * I, cy(Y + 0.70 * I));
          cairo_stroke(cr);
        } else {
          setRgb(cr, t.color);
          cairo_set_line_width(cr, 0.09 * I);
          roundedSquare(cr, X + 0.05 * I, Y + 0.05 * I, 0.9 * I, 0.15 * I);
          cairo_stroke(cr);
        }
      }
      // 6. Underlines and line-throughs.
      for (const ExportDecoration& d : layout.decorations) {
        if (!here(d.from.y)) continue;
        setRgb(cr, d.color);
        cairo_set_line_width(cr, d.thickness * s);
        cairo_new_path(cr);
        cairo_move_to(cr, m.px(d.from.x), cy(m.py(d.from.y)));
        cairo_line_to(cr, m.px(d.to.x), cy(m.py(d.to.y)));
        cairo_stroke(cr);
      }
      // 7. Strokes, clipped to the band (they may show again on the next page).
      cairo_save(cr);
      clipToBand(cr);
      for (const Stroke& st : page.doc.strokes()) {
        if (st.points.empty()) continue;
        double lo = kInf, hi = -kInf;
        for (const Point& p : st.points) {
          lo = std::min(lo, p.y);
          hi = std::max(hi, p.y);
        }
        if (hi < start - 10 || (std::isfinite(end) && lo > end + 10)) continue;
        pdfStroke(cr, st, m);
      }
      cairo_restore(cr);
      cairo_show_page(cr);
    }
  }
  if (cairo_status(cr) != CAIRO_STATUS_SUCCESS)
    return fail(ErrorKind::Internal, std::string("The PDF writer failed: ") + cairo_status_to_string(cairo_status(cr)));
  crHolder.reset();
  cairo_surface_finish(surface.get());
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
    return fail(ErrorKind::Internal, "The PDF writer could not finish the document");
  surface.reset();
  return out;
}

}  // namespace vellumor::notes
