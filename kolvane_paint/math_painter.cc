/*
 * Walks the display items of a formula in order and draws each on the canvas, scaling em positions
 * to pixels. A glyph goes to the text renderer when its font copy can draw it; otherwise its
 * outline joins an open run, which is filled as one path. Whatever is drawn by other means must
 * first flush that run, or items would overlap in the wrong order. Outlines and laid out text are
 * cached in the painter between calls, and thin rules and axis-parallel lines are snapped to
 * device pixels.
 */
#include "kolvane_paint/math_painter.h"

#include "kolvane_paint/engine_font.h"
#include "kolvane_paint/licenses.h"

#include <algorithm>
#include <cmath>

namespace kolvane::paint {

using namespace kolvane::layout;
using toolkit::Point;

namespace {

toolkit::Color colorFor(const std::optional<LatexColor>& c, toolkit::Color fallback) {
  return c ? toolkit::Color(c->argb) : fallback;
}

void appendTransformed(toolkit::Path& out, const toolkit::Path& in, const Placement& m) {
  const auto& pts = in.points();
  // k walks the flat point list in step with the verbs: a move or line uses one point, a quadratic
  // two, a cubic three and a close none.
  size_t k = 0;
  for (auto verb : in.verbs()) {
    switch (verb) {
      case toolkit::Path::Verb::Move: out.moveTo(m.map(pts[k])); k += 1; break;
      case toolkit::Path::Verb::Line: out.lineTo(m.map(pts[k])); k += 1; break;
      case toolkit::Path::Verb::Quad: out.quadTo(m.map(pts[k]), m.map(pts[k + 1])); k += 2; break;
      case toolkit::Path::Verb::Cubic:
        out.cubicTo(m.map(pts[k]), m.map(pts[k + 1]), m.map(pts[k + 2]));
        k += 3;
        break;
      case toolkit::Path::Verb::Close: out.close(); break;
    }
  }
}

// Pieces of one stretched assembly sit next to each other with one item information; their joins
// must meet exactly, so they are always filled as outlines.
bool sameAssembly(const GlyphItem& a, const DisplayItem* other) {
  const auto* b = other ? std::get_if<GlyphItem>(other) : nullptr;
  return b && b->mirrorable && a.info.span == b->info.span && a.info.nodeId() == b->info.nodeId() &&
         a.info.classes == b->info.classes;
}

}  // namespace

Band snapBand(Band band, double r) {
  if (!(r > 0)) return band;
  double t = band.extent * r;
  if (!(t > 0 && t < 4)) return band;
  double n = std::max(1.0, std::round(t));
  double start = std::round((band.start + band.extent / 2) * r - n / 2) / r;
  return {start, n / r};
}

toolkit::Path toToolkitPath(const std::vector<PathCommand>& commands, double s) {
  toolkit::Path path;
  for (const auto& command : commands) {
    std::visit(
        [&](const auto& c) {
          using T = std::decay_t<decltype(c)>;
          if constexpr (std::is_same_v<T, font::MoveTo>) path.moveTo({c.x * s, c.y * s});
          else if constexpr (std::is_same_v<T, font::LineTo>) path.lineTo({c.x * s, c.y * s});
          else if constexpr (std::is_same_v<T, font::QuadTo>) path.quadTo({c.x1 * s, c.y1 * s}, {c.x * s, c.y * s});
          else if constexpr (std::is_same_v<T, font::CubicTo>)
            path.cubicTo({c.x1 * s, c.y1 * s}, {c.x2 * s, c.y2 * s}, {c.x * s, c.y * s});
          else path.close();
        },
        command);
  }
  return path;
}

// Neighbouring outline glyphs that can be filled as one path. The flip flag is part of the match
// because mirroring reverses the winding, and opposite windings can cancel where outlines overlap.
struct MathPainter::Run {
  const MathFont* font;
  uint32_t color;
  bool flip;
  toolkit::Path path;
};

MathPainter::MathPainter(ParagraphTextShaper& shaper) : shaper_(shaper) { registerKolvaneLicenses(); }

FontsPreload MathPainter::preloadFontsOf(const std::vector<DisplayItem>& items) {
  // The set keeps one entry per font, however many glyphs use it.
  std::set<const MathFont*> fonts;
  for (const auto& item : items) {
    if (const auto* g = std::get_if<GlyphItem>(&item); g && g->font) fonts.insert(g->font);
    if (const auto* p = std::get_if<PathItem>(&item); p && p->source && p->source->font) fonts.insert(p->source->font);
  }
  FontsPreload preload;
  for (const MathFont* f : fonts) preload.fonts.push_back(&EngineFont::of(*f));
  return preload;
}

bool FontsPreload::done() const {
  bool all = true;
  // loaded() stands before && so that it runs for each font; the other order would stop
  // registering copies after the first unfinished one.
  for (EngineFont* f : fonts) all = f->loaded() && all;
  return all;
}

void FontsPreload::wait() const {
  for (EngineFont* f : fonts) f->waitLoaded();
}

bool FontsPreload::waitUntil(std::chrono::steady_clock::time_point deadline) const {
  bool all = true;
  // Same order for the same reason: once the deadline has passed, later copies that are already
  // built still get registered.
  for (EngineFont* f : fonts) all = f->waitLoadedUntil(deadline) && all;
  return all;
}

const toolkit::Path& MathPainter::glyphPath(const MathFont& font, int glyph) {
  // References into an unordered_map survive rehashing, so a returned path stays valid as more
  // glyphs are added.
  auto& glyphs = paths_[&font];
  auto it = glyphs.find(glyph);
  if (it == glyphs.end()) it = glyphs.emplace(glyph, toToolkitPath(font.outline(glyph).commands())).first;
  return it->second;
}

void MathPainter::flush(toolkit::Canvas& canvas, std::optional<Run>& run) {
  if (!run) return;
  run->path.setFillRule(toolkit::FillRule::NonZero);
  canvas.drawPath(run->path, toolkit::Paint::fill(toolkit::Color(run->color)));
  run.reset();
}

void MathPainter::paint(toolkit::Canvas& canvas, Point origin, const std::vector<DisplayItem>& items,
                        toolkit::Color defaultColor, double dpr, double s) {
  const double ox = origin.x, oy = origin.y;
  std::optional<Run> run;
  for (size_t i = 0; i < items.size(); ++i) {
    const DisplayItem& item = items[i];
    toolkit::Color color = colorFor(colorOf(item), defaultColor);
    if (const auto* g = std::get_if<GlyphItem>(&item)) {
      if (!g->font) continue;
      // Pixels per font unit: scale 1 at font size 20 with 1000 units per em gives 0.02. The
      // negative d below turns the font's upward y into the canvas's downward y. A flipped glyph
      // also negates x and starts one advance further right, so it still fills its own box.
      double k = g->scale * s / g->font->unitsPerEm();
      Placement m = g->flip ? Placement{-k, 0, 0, -k, ox + g->x * s + g->advance() * s, oy + g->y * s}
                            : Placement{k, 0, 0, -k, ox + g->x * s, oy + g->y * s};
      // One matching neighbour on either side is enough, so the first and last pieces of an
      // assembly count as well.
      const bool piece = g->mirrorable && (sameAssembly(*g, i > 0 ? &items[i - 1] : nullptr) ||
                                           sameAssembly(*g, i + 1 < items.size() ? &items[i + 1] : nullptr));
      if (!piece) {
        // Text glyphs may not be drawn under an open outline run of other glyphs: keep the order.
        if (run && glyphText_.canDraw(*g->font, g->glyph)) flush(canvas, run);
        // A false result, such as for an unusable size, falls through to the outline.
        if (glyphText_.draw(canvas, *g->font, g->glyph, m, color)) continue;
      }
      if (!run || run->font != g->font || run->color != color.argb || run->flip != g->flip) {
        flush(canvas, run);
        run = Run{g->font, color.argb, g->flip, {}};
      }
      appendTransformed(run->path, glyphPath(*g->font, g->glyph), m);
      continue;
    }
    // Everything below draws directly, so the pending glyphs must reach the canvas first.
    flush(canvas, run);
    if (const auto* r = std::get_if<RectItem>(&item)) {
      // Each axis is snapped on its own: a fraction bar gets a whole number of device rows while
      // its long side stays as it is.
      Band h = snapBand({r->x * s + ox, r->width * s}, dpr);
      Band v = snapBand({r->y * s + oy, r->height * s}, dpr);
      canvas.drawRect({h.start, v.start, h.extent, v.extent}, toolkit::Paint::fill(color));
    } else if (const auto* l = std::get_if<LineItem>(&item)) {
      paintLine(canvas, *l, origin, s, dpr, color);
    } else if (const auto* p = std::get_if<PathItem>(&item)) {
      if (p->source && p->source->font) {
        // The source transform is in em, so each coefficient is multiplied by the font size and
        // only the translation takes the origin.
        const Affine& t = p->source->transform;
        if (glyphText_.draw(canvas, *p->source->font, p->source->glyph,
                            {s * t.a, s * t.b, s * t.c, s * t.d, s * t.e + ox, s * t.f + oy}, color))
          continue;
      }
      // Sourced paths carry their outline in `commands` already.
      toolkit::Path path = toToolkitPath(p->commands, s).transformed(toolkit::Matrix4::translation(ox, oy));
      if (p->fill) canvas.drawPath(path, toolkit::Paint::fill(color));
      if (p->strokeWidth) canvas.drawPath(path, toolkit::Paint::stroke(color, *p->strokeWidth * s));
    } else if (const auto* t = std::get_if<TextItem>(&item)) {
      paintText(canvas, *t, origin, s, color);
    } else if (const auto* im = std::get_if<ImageItem>(&item)) {
      // A faint frame whatever the colour's own opacity.
      toolkit::Color faint = toolkit::Color((color.argb & 0x00FFFFFF) | (uint32_t(std::lround(255 * 0.3)) << 24));
      // The frame is one device pixel wide, or one canvas unit when the ratio is not positive.
      canvas.drawRect({im->x * s + ox, im->y * s + oy, im->width * s, im->height * s},
                      toolkit::Paint::stroke(faint, dpr > 0 ? 1 / dpr : 1));
    }
  }
  // A run still open after the last item would otherwise be lost.
  flush(canvas, run);
}

void MathPainter::paintLine(toolkit::Canvas& canvas, const LineItem& line, Point origin, double s, double dpr,
                            toolkit::Color color) {
  Point p1{line.x1 * s + origin.x, line.y1 * s + origin.y};
  Point p2{line.x2 * s + origin.x, line.y2 * s + origin.y};
  const double t = line.thickness * s;
  double width = t;
  // Only horizontal and vertical lines are snapped. The band is the stroke's full width around the
  // line, so the snapped centre becomes the new coordinate and the snapped extent the stroke
  // width.
  if (p1.y == p2.y) {
    Band b = snapBand({p1.y - t / 2, t}, dpr);
    p1.y = p2.y = b.start + b.extent / 2;
    width = b.extent;
  } else if (p1.x == p2.x) {
    Band b = snapBand({p1.x - t / 2, t}, dpr);
    p1.x = p2.x = b.start + b.extent / 2;
    width = b.extent;
  }
  if (!(width > 0)) return;
  auto paint = toolkit::Paint::stroke(color, width, toolkit::StrokeCap::Butt);
  const double dx = p2.x - p1.x, dy = p2.y - p1.y, length = std::hypot(dx, dy);
  // Dashes finer than the eye can tell apart (or absurdly many) are drawn as one solid line.
  if (!line.dashed || (length > 0 && t > 0 && length / (8 * t) > 10000)) {
    canvas.drawLine(p1, p2, paint);
    return;
  }
  // The loop below advances by multiples of t and divides by the length, so both must be positive.
  if (!(length > 0) || !(t > 0) || !std::isfinite(length)) return;
  const double ux = dx / length, uy = dy / length;
  // Dashes and gaps are both four thicknesses long, and the last dash is cut at the end of the
  // line. Thickness 1 and length 18 give 0 to 4, 8 to 12 and 16 to 18.
  for (double d = 0; d < length; d += 8 * t) {
    double e = std::min(d + 4 * t, length);
    canvas.drawLine({p1.x + ux * d, p1.y + uy * d}, {p1.x + ux * e, p1.y + uy * e}, paint);
  }
}

const toolkit::TextLayout& MathPainter::paragraph(const TextItem& text, double size, toolkit::Color color) {
  // Direction is part of the key because the same text can be laid out differently: 0 is taken
  // from the text, 1 is left to right, 2 is right to left.
  int direction = text.direction ? (*text.direction ? 2 : 1) : 0;
  ParagraphKey key{text.text, text.font.hash(), size, color.argb, direction};
  return paragraphs_.get(key, [&] { return shaper_.buildParagraph(text.text, text.font, color, size, text.direction); });
}

void MathPainter::paintText(toolkit::Canvas& canvas, const TextItem& text, Point origin, double s,
                            toolkit::Color color) {
  const double x = text.x * s + origin.x, y = text.y * s + origin.y;
  // Mirrors about the vertical line through the middle of the run, so the text keeps its place. It
  // is applied outside the slant, so a leaning run is mirrored together with its lean.
  if (text.reflected) {
    canvas.save();
    double m = (text.x + text.width / 2) * s + origin.x;
    canvas.translate(m, 0);
    canvas.scale(-1, 1);
    canvas.translate(-m, 0);
  }
  // The shear is taken about the baseline start: a point 6 pixels above the baseline moves 1 pixel
  // right, and the baseline itself stays put.
  if (text.font.slanted) {
    canvas.save();
    canvas.translate(x, y);
    canvas.transform(toolkit::Matrix4::affine(1, 0, -1.0 / 6, 1, 0, 0));
    canvas.translate(-x, -y);
  }
  const toolkit::TextLayout& para = paragraph(text, text.scale * s, color);
  // Text is positioned by its top edge, so the baseline distance is taken off y.
  canvas.drawText(para, {x, y - para.baseline()});
  // Each save above needs its own restore under the same condition, or the transform would leak
  // into later items.
  if (text.font.slanted) canvas.restore();
  if (text.reflected) canvas.restore();
}

}  // namespace kolvane::paint
