/*
 * Turns flow pages, each a Markdown text with a Doc drawn over it, into one paged PDF.
 * exportPdfPages first embeds the pictures and fonts, then for each flow page lays out the text,
 * renders its formulas and picks the cuts with pageBreaks. drawSlice then paints what falls
 * between two cuts onto one output page. Layout stays in page units with y growing downward;
 * Mapper and the small helpers convert to the writer's space at the moment of drawing. The writer
 * and the loaded fonts are shared by the whole export, while layout, formula pictures and side
 * room are made anew per flow page.
 */
#include "export_pages.h"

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
#include "toolkit/pdf_writer.h"
#include "toolkit/text.h"

namespace vellumor::notes {

namespace {

constexpr double s = kPdfScale;
constexpr double kInf = std::numeric_limits<double>::infinity();

using toolkit::PdfWriter;

// ---- Drawing helpers: PDF coordinates (y up) onto the writer's (y down) ----

double cy(double pdfY) { return kA4Height - pdfY; }

// Colours as the export paints them: opaque, whatever alpha the record holds.
toolkit::Color opaque(Argb c) { return toolkit::Color(0xFF000000u | (c & 0xFFFFFFu)); }

// A rectangle given by its PDF lower-left corner and size.
toolkit::Rect pdfRect(double x, double y, double w, double h) { return {x, cy(y + h), w, h}; }

// Takes the lower-left corner with y up, but builds the path in the writer's space, where an angle
// of -M_PI / 2 points to the top. The four corner arcs run clockwise from the top right. The path
// is left unpainted for the caller to fill or stroke.
void roundedSquare(PdfWriter& w, double x, double y, double side, double r) {
  const double top = cy(y + side);
  w.newSubpath();
  w.arc({x + side - r, top + r}, r, -M_PI / 2, 0);
  w.arc({x + side - r, top + side - r}, r, 0, M_PI / 2);
  w.arc({x + r, top + side - r}, r, M_PI / 2, M_PI);
  w.arc({x + r, top + r}, r, M_PI, 3 * M_PI / 2);
  w.closeSubpath();
}

// The clip stays in force until the writer's state is restored, so callers put this between save()
// and restore().
void clipToBand(PdfWriter& w, double pageWidth) {
  w.clip({0, cy(kBandTop), pageWidth, kBandTop - kBandBottom});
}

// Maps page units to PDF points for one slice: y = start lands on the band's top edge, and larger
// y goes down from there. With left = 40, a point at x = -40 lands on the output page's left edge.
struct Mapper {
  double start = 0;
  double left = 0;  // page units of room added left of the page's x 0
  double px(double x) const { return (x + left) * s; }
  double py(double y) const { return kBandTop - (y - start) * s; }
  // Straight to the writer's space.
  toolkit::Point at(Point p) const { return {px(p.x), cy(py(p.y))}; }
};

// `_pdfStroke`.
void pdfStroke(PdfWriter& w, const Stroke& stroke, const Mapper& m) {
  const auto& p = stroke.points;
  const std::size_t n = p.size();
  // The check for widths also protects the lookup below, where size() - 1 would wrap around on an
  // empty list.
  if (n == 0 || stroke.widths.empty()) return;
  // When there are fewer widths than points, the last width serves for the rest.
  auto width = [&](std::size_t i) { return stroke.widths[std::min(i, stroke.widths.size() - 1)]; };
  const toolkit::Color solid = opaque(stroke.color);
  const double alpha = (stroke.color >> 24) / 255.0;
  // One point yields no segment, so it becomes a disc whose diameter is the stroke's width.
  if (n == 1) {
    w.newSubpath();
    w.arc(m.at(p[0]), width(0) / 2 * s, 0, 2 * M_PI);
    w.fill(solid);
    return;
  }
  auto mid = [](const Point& a, const Point& b) { return Point{(a.x + b.x) / 2, (a.y + b.y) / 2}; };
  struct Seg { Point a, c1, c2, b; };
  std::vector<Seg> segs;
  segs.reserve(n - 1);
  // Each point after the first steers one curve, and neighbouring curves meet at the midpoints
  // between points, which keeps the joins smooth. With points p0, p1 and p2 the first curve runs
  // from p0 to the middle of p1 and p2, and the second from there straight to p2.
  for (std::size_t i = 1; i < n; ++i) {
    Point a = i == 1 ? p[0] : mid(p[i - 1], p[i]);
    Point b = i == n - 1 ? p[n - 1] : mid(p[i], p[i + 1]);
    // The writer takes cubic curves, so the single quadratic control point becomes two, each two
    // thirds of the way from an end towards it. Ends at x 0 and 60 with the control at 30 give 20
    // and 40.
    Point c1{a.x + 2.0 / 3 * (p[i].x - a.x), a.y + 2.0 / 3 * (p[i].y - a.y)};
    Point c2{b.x + 2.0 / 3 * (p[i].x - b.x), b.y + 2.0 / 3 * (p[i].y - b.y)};
    segs.push_back({a, c1, c2, b});
  }
  auto curve = [&](const Seg& g) { w.curveTo(m.at(g.c1), m.at(g.c2), m.at(g.b)); };
  // A single path can have just one width, so translucent ink uses the first width throughout.
  if (alpha < 1) {
    // One path, so overlapping segments do not darken each other.
    w.moveTo(m.at(p[0]));
    for (const Seg& g : segs) curve(g);
    w.stroke(toolkit::Color(stroke.color), width(0) * s, PdfWriter::Cap::round, PdfWriter::Join::round);
    return;
  }
  // Opaque ink can overlap without showing, so each segment is stroked by itself with the width of
  // the point it leads to. The round caps cover the joints where the width changes.
  for (std::size_t i = 0; i < segs.size(); ++i) {
    w.moveTo(m.at(segs[i].a));
    curve(segs[i]);
    w.stroke(solid, width(i + 1) * s, PdfWriter::Cap::round);
  }
}

rich::TextStyle bodyStyle() {
  rich::TextStyle st;
  st.fontFamily = u"Nunito";
  st.fontSize = 17;
  st.height = 1.55;
  st.fontWeight = 400;
  // The wght axis repeats the weight because weightOf reads the axis before fontWeight.
  st.fontVariations = std::vector<rich::FontVariation>{{"wght", 400}};
  st.color = rich::Color{0xFF111111};
  return st;
}

// The export's fonts in the writer; the monospaced ones are loaded on first use.
struct Fonts {
  // The ids stay at -1 until loadFonts has filled them.
  PdfWriter::FontId regular = -1, italic = -1, bold = -1, boldItalic = -1;
  std::optional<PdfWriter::FontId> mono, monoBold;
};

Result<PdfWriter::FontId> fontFile(PdfWriter& w, const std::string& name) {
  return w.loadFont(exportFontDir() + "/" + name);
}

// The four text faces are needed in full: the first one that fails to load ends the export with
// its error.
Result<Fonts> loadFonts(PdfWriter& w) {
  Fonts fonts;
  const std::pair<PdfWriter::FontId*, const char*> nunito[] = {
      {&fonts.regular, "Nunito_400Regular.ttf"},
      {&fonts.italic, "Nunito_400Regular_Italic.ttf"},
      {&fonts.bold, "Nunito_800ExtraBold.ttf"},
      {&fonts.boldItalic, "Nunito_800ExtraBold_Italic.ttf"}};
  for (auto& [slot, file] : nunito) {
    auto face = fontFile(w, file);
    if (!face) return propagate(face);
    *slot = *face;
  }
  return fonts;
}

// The formula pictures of one page: one per (LaTeX, size, colour), with the picture's own size.
using FormulaKey = std::tuple<std::u16string, double, Argb>;
struct PlacedPicture {
  PdfWriter::PictureId id;
  FormulaImage size;  // without its bytes
};
// Failed formulas are entered too, with an empty value, so that repeats on the page are not tried
// again and drawSlice knows to skip them.
std::map<FormulaKey, std::optional<PlacedPicture>> formulaPictures(PdfWriter& w, const ExportLayout& layout,
                                                                   const FormulaPng& png) {
  std::map<FormulaKey, std::optional<PlacedPicture>> formulas;
  if (png) {
    for (const ExportFormula& f : layout.formulas) {
      auto key = std::make_tuple(f.latex, f.size, f.color);
      if (formulas.count(key)) continue;
      std::optional<PlacedPicture> placed;
      if (auto image = png(toolkit::toUtf8(f.latex), f.size, f.color)) {
        if (auto id = w.addPicture(image->png)) {
          // Drawing needs just the id and the measurements, so the image bytes are released before
          // the rest is kept.
          image->png.clear();
          placed = PlacedPicture{*id, std::move(*image)};
        }
      }
      formulas.emplace(key, std::move(placed));
    }
  } else if (!layout.formulas.empty()) {
    // The flag is shared by all calls, so the message is printed once per run and not once per
    // page.
    static std::atomic<bool> said{false};
    if (!said.exchange(true))
      std::fprintf(stderr, "vellumor: formula pictures are not available yet; formulas are left out of the PDF\n");
  }
  return formulas;
}

void drawTaskBox(PdfWriter& w, const ExportTaskBox& t, const Mapper& m) {
  const double X = m.px(t.square.left), Y = m.py(t.square.bottom), I = t.square.width() * s;
  if (t.filled) {
    roundedSquare(w, X, Y, I, 0.18 * I);
    w.fill(opaque(t.color));
    w.moveTo({X + 0.24 * I, cy(Y + 0.52 * I)});
    w.lineTo({X + 0.43 * I, cy(Y + 0.30 * I)});
    w.lineTo({X + 0.76 * I, cy(Y + 0.70 * I)});
    w.stroke(toolkit::Color(0xFFFFFFFF), 0.12 * I, PdfWriter::Cap::round, PdfWriter::Join::round);
  } else {
    // The outline is inset by 0.05 of the side and its line is 0.09 wide. Half of that, 0.045,
    // falls outside the path, so the drawn box stays within the square.
    roundedSquare(w, X + 0.05 * I, Y + 0.05 * I, 0.9 * I, 0.15 * I);
    w.stroke(opaque(t.color), 0.09 * I);
  }
}

}  // namespace

std::string exportFontDir() {
  // A variable that is set but empty counts as unset.
  if (const char* env = std::getenv("VELLUMOR_FONT_DIR"); env && *env) return env;
  return toolkit::dataDir() + "/fonts";
}

ExportLayout layoutForPdf(const std::string& text, const Doc& doc, const rich::FormulaDimensions& dimensions) {
  ExportLayout layout;
  const rich::TextStyle base = bodyStyle();
  auto spans = rich::markdownSpans(toolkit::toUtf16(text), base, rich::MdTheme{}, 16);
  // The body starts at x = 24 and is 672 wide, which leaves 24 on the right of a 720 page. It is
  // the one call that passes true, so its lines alone supply the page breaks and bodyHeight; the
  // boxes after it append to the same lists.
  layoutRuns(layout, base, spans, Point{24, 40}, 672, true, dimensions);
  for (const TextBox& box : doc.texts()) {
    rich::TextStyle st = richBoxStyle(box);
    auto boxSpans = rich::styledSpans(rich::parseMarkdown(toolkit::toUtf16(box.text())), st, rich::MdTheme{});
    const double width = box.fixedWidth() ? *box.fixedWidth() : box.autoWidth();
    layoutRuns(layout, st, boxSpans, Point{box.position().x + 4, box.position().y + 4}, width, false, dimensions);
  }
  return layout;
}

SideRoom sideRoomFor(const Doc& doc) {
  // The overflow plus 28, rounded up to a multiple of 40.
  auto room = [](double over) { return over > 0 ? std::ceil((over + 28) / 40) * 40 : 0.0; };
  // An overflow of 12 gives 40 / 40 and so 40 units of room, while 13 gives 41 / 40 and so 80.
  // Content within 0 to 720 gets none.
  SideRoom r{room(-doc.left()), room(doc.right() - 720)};
  // An infinite coordinate would make the page infinitely wide, so that side gets no room instead.
  if (!std::isfinite(r.left)) r.left = 0;
  if (!std::isfinite(r.right)) r.right = 0;
  return r;
}

std::vector<double> pageBreaks(const std::vector<double>& breaks, double total, double H) {
  std::vector<double> tops{0.0};
  // Written as !(H > 0) so that NaN is caught as well. Such input gives a single page, as the loop
  // below might not end.
  if (!(H > 0) || !std::isfinite(total)) return tops;
  double top = 0;
  while (H < total - top) {
    double best = -kInf;
    // Takes the lowest break that fits but ignores those in the first 0.6 of the page, which would
    // leave it too empty. With H = 100, total = 250 and breaks at 30, 70, 95, 160 and 190 the tops
    // are 0, 95 and 190. When no break qualifies the cut falls at exactly H, so the loop still
    // moves on.
    for (double b : breaks)
      if (b > top + 0.6 * H && b <= top + H) best = std::max(best, b);
    if (best == -kInf) best = top + H;
    tops.push_back(best);
    top = best;
  }
  return tops;
}

namespace {

// One slice of a flow page: everything whose place lies in [start, end) of the page, in the
// order the reader expects (pictures under text, ink on top).
Result<void> drawSlice(PdfWriter& w, const FlowPage& page, const ExportLayout& layout, Fonts& fonts,
                       const std::map<std::string, std::optional<PdfWriter::PictureId>>& pictures,
                       const std::map<FormulaKey, std::optional<PlacedPicture>>& formulas,
                       const SideRoom& room, double start, double end) {
  const Mapper m{start, room.left};
  const double pageWidth = kA4Width + (room.left + room.right) * s;
  // The end is excluded, so an item placed exactly on a cut goes to the later slice and is not
  // drawn twice.
  auto here = [&](double y) { return start <= y && y < end; };

  // 1. Pictures, clipped to the band.
  if (!page.doc.pictures().empty()) {
    w.save();
    clipToBand(w, pageWidth);
    for (const Picture& pic : page.doc.pictures()) {
      auto it = pictures.find(pic.source);
      if (it == pictures.end() || !it->second) continue;
      // A picture that crosses a cut is drawn in both slices, and the clip leaves each its own
      // part.
      if (!(pic.rect.bottom >= start && pic.rect.top < end)) continue;
      const double pw = pic.rect.width() * s, ph = pic.rect.height() * s;
      w.drawPicture(*it->second, pdfRect(m.px(pic.rect.left), m.py(pic.rect.bottom), pw, ph));
    }
    w.restore();
  }
  // 2. Backgrounds.
  for (const ExportFill& f : layout.fills) {
    // Judged by its middle, so a background goes whole to one slice even when its edge crosses the
    // cut.
    if (!here((f.rect.top + f.rect.bottom) / 2)) continue;
    w.fillRect(pdfRect(m.px(f.rect.left), m.py(f.rect.bottom), f.rect.width() * s, f.rect.height() * s),
               opaque(f.color));
  }
  // 3. Words, each at the toolkit's position.
  for (const ExportWord& word : layout.words) {
    if (!here(word.baseline)) continue;
    PdfWriter::FontId face;
    if (word.mono) {
      // Refers to the slot in the shared fonts, so a face loaded here is reused by later slices
      // and pages.
      std::optional<PdfWriter::FontId>& slot = word.bold ? fonts.monoBold : fonts.mono;
      if (!slot) {
        auto loaded = fontFile(w, word.bold ? "DejaVuSansMono-Bold.ttf" : "DejaVuSansMono.ttf");
        if (!loaded) return propagate(loaded);
        slot = *loaded;
      }
      face = *slot;
    } else {
      face = (word.bold && word.italic) ? fonts.boldItalic
             : word.italic              ? fonts.italic
             : word.bold                ? fonts.bold
                                        : fonts.regular;
    }
    w.drawText(face, word.size * s, opaque(word.color), {m.px(word.x), cy(m.py(word.baseline))},
               toolkit::toUtf8(word.text));
  }
  // 4. Formulas.
  for (const ExportFormula& f : layout.formulas) {
    auto it = formulas.find(std::make_tuple(f.latex, f.size, f.color));
    if (it == formulas.end() || !it->second || !here((f.rect.top + f.rect.bottom) / 2)) continue;
    const Rect r = formulaPictureRect(f.rect, f.baseline, it->second->size);
    w.drawPicture(it->second->id, pdfRect(m.px(r.left), m.py(r.bottom), r.width() * s, r.height() * s));
  }
  // 5. Task boxes.
  for (const ExportTaskBox& t : layout.taskBoxes)
    if (here((t.square.top + t.square.bottom) / 2)) drawTaskBox(w, t, m);
  // 6. Underlines and line-throughs.
  for (const ExportDecoration& d : layout.decorations) {
    if (!here(d.from.y)) continue;
    w.moveTo({m.px(d.from.x), cy(m.py(d.from.y))});
    w.lineTo({m.px(d.to.x), cy(m.py(d.to.y))});
    w.stroke(opaque(d.color), d.thickness * s);
  }
  // 7. Strokes, clipped to the band (they may show again on the next page).
  w.save();
  clipToBand(w, pageWidth);
  for (const Stroke& st : page.doc.strokes()) {
    if (st.points.empty()) continue;
    double lo = kInf, hi = -kInf;
    for (const Point& p : st.points) {
      lo = std::min(lo, p.y);
      hi = std::max(hi, p.y);
    }
    // The bounds come from the points without the pen's width, so 10 units of tolerance keep ink
    // that reaches in from outside: a slice starting at 1000 still draws a stroke whose lowest
    // point is 992. The last slice has no lower limit.
    if (hi < start - 10 || (std::isfinite(end) && lo > end + 10)) continue;
    pdfStroke(w, st, m);
  }
  w.restore();
  return {};
}

}  // namespace

Result<Bytes> exportPdfPages(const std::vector<FlowPage>& pages, const ReadNoteFile& readFile,
                             const PackServices& services) {
  auto made = PdfWriter::create(kA4Width, kA4Height);
  if (!made) return propagate(made);
  PdfWriter& w = **made;

  // Pictures: one per path for the whole export, so each file is embedded once.
  std::map<std::string, std::optional<PdfWriter::PictureId>> pictures;
  for (const FlowPage& page : pages)
    for (const Picture& pic : page.doc.pictures()) {
      if (pictures.count(pic.source)) continue;
      std::optional<PdfWriter::PictureId> id;
      // A file that cannot be read or embedded keeps an empty id; the picture is then skipped and
      // the export goes on, unlike a missing font.
      if (auto bytes = readFile(pic.source)) id = w.addPicture(*bytes);
      pictures.emplace(pic.source, id);
    }

  auto fonts = loadFonts(w);
  if (!fonts) return propagate(fonts);
  for (const FlowPage& page : pages) {
    ExportLayout layout = layoutForPdf(page.text, page.doc, services.formulaDimensions);
    const auto formulas = formulaPictures(w, layout, services.formulaPng);
    // The body begins at 40, so adding 80 leaves 40 below it, and drawings get 40 below as well.
    // The minimum of 1 keeps the height positive for an empty page, which still gives one output
    // page.
    const double total = std::max({layout.bodyHeight + 80, page.doc.bottom() + 40, 1.0});
    const std::vector<double> tops = pageBreaks(layout.breaks, total);
    // Ink or a box drawn beside the paper (the sheet, an open margin) widens this page's output
    // pages, as PDF pages are widened, rather than being cut off at the paper's edge.
    const SideRoom room = sideRoomFor(page.doc);
    w.setPageSize(kA4Width + (room.left + room.right) * s, kA4Height);
    for (std::size_t k = 0; k < tops.size(); ++k) {
      // The last slice is open-ended, so an item below the computed total is still assigned to a
      // page.
      const double end = k + 1 < tops.size() ? tops[k + 1] : kInf;
      if (auto r = drawSlice(w, page, layout, *fonts, pictures, formulas, room, tops[k], end); !r)
        return propagate(r);
      w.endPage();
    }
  }
  return w.finish();
}

}  // namespace vellumor::notes
