/*
 * Turns pen strokes and highlights into PDF annotations. For each page entry, inkAndHighlights
 * checks the stroke widths, takes the page's frame and turn once, and hands each stroke to
 * inkAnnot and each highlight to highlightAnnot. Both paint forms of a stroke get their smoothed
 * curve from segmentOf, so an opaque and a translucent stroke follow the same line. Results from
 * the PDF go through need, which throws on the first refusal and so ends the whole request.
 */
#include "ink_annots.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace vellumor::notes {

namespace {

// A channel as a fraction of 255, two decimals.
std::string channel(unsigned v) { return n(v / 255.0); }

// Each channel is 0 to 255: 0x80FF0000 gives a 128, r 255, g 0, b 0.
struct Channels {
  unsigned a, r, g, b;
};
Channels channelsOf(Argb c) { return {c >> 24, (c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF}; }

Point mid(const Point& a, const Point& b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }

// Segment j (1..n-1) of the smoothed stroke: the quadratic through p(j), written as a cubic.
struct Segment {
  // The ends a and b and the cubic's control points c1 and c2, still in page units; callers map
  // them to the PDF.
  Point a, c1, c2, b;
};
// Neighbouring segments meet at the midpoint between two points, and only the outer ends touch the
// first and last point. Points (0,0), (10,0), (10,10) give j = 1 from (0,0) to (10,5), then j = 2
// from (10,5) to (10,10). Needs at least two points, as j = 0 would read before the list.
Segment segmentOf(const std::vector<Point>& p, std::size_t j) {
  const std::size_t last = p.size() - 1;
  Segment s;
  s.a = j == 1 ? p[0] : mid(p[j - 1], p[j]);
  s.b = j == last ? p[last] : mid(p[j], p[j + 1]);
  // A quadratic equals the cubic whose control points lie two thirds of the way from each end to
  // p[j]. For j = 1 above, c1 is (6.67, 0) and c2 is (10, 1.67).
  s.c1 = {s.a.x + 2.0 / 3.0 * (p[j].x - s.a.x), s.a.y + 2.0 / 3.0 * (p[j].y - s.a.y)};
  s.c2 = {s.b.x + 2.0 / 3.0 * (p[j].x - s.b.x), s.b.y + 2.0 / 3.0 * (p[j].y - s.b.y)};
  return s;
}

// A single point is doubled so that a dot still has one segment, of length zero, which round caps
// paint. An empty stroke stays empty.
std::vector<Point> pointsOf(const Stroke& stroke) {
  std::vector<Point> p = stroke.points;
  if (p.size() == 1) p.push_back(p[0]);
  return p;
}

// Extra widths are ignored, but too few would let the loops below index past the buffer, since
// SharedVector does not check its index.
void checkWidths(const Stroke& stroke) {
  if (stroke.widths.size() < stroke.points.size())
    throw std::invalid_argument("A stroke has fewer widths than points.");
}

// Every setter's result counts: a stroke the PDF did not take must fail the save, never pass
// for saved.
void need(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("The PDF did not take ") + what + ", so the note was not saved.");
}

pdf::Point pdfPoint(const PageFrame& f, const Point& p) {
  return {static_cast<float>(f.x(p.x)), static_cast<float>(f.y(p.y))};
}

}  // namespace

// Writes the stroke as PDF drawing operators, with round caps and joins (1 J 1 j). Needs at least
// one point, and writes no alpha, which is why inkAnnot uses it for opaque strokes.
std::string inkAppearance(const Stroke& stroke, const PageFrame& f) {
  checkWidths(stroke);
  const double scale = f.scale();
  const Channels c = channelsOf(stroke.color);
  std::string s = "q " + channel(c.r) + " " + channel(c.g) + " " + channel(c.b) + " RG 1 J 1 j ";
  // A line from the point to itself: the round cap paints it as a dot as wide as the pen.
  if (stroke.points.size() == 1) {
    const std::string X = n(f.x(stroke.points[0].x)), Y = n(f.y(stroke.points[0].y));
    s += n(stroke.widths[0] * scale) + " w " + X + " " + Y + " m " + X + " " + Y + " l S ";
    return s + "Q";
  }
  const std::vector<Point>& p = stroke.points;
  std::string lastWidth;
  for (std::size_t j = 1; j < p.size(); ++j) {
    const Segment g = segmentOf(p, j);
    // Segment j takes the width of the point it ends towards. Widths are compared as formatted
    // text, so a difference that rounds away does not split the path.
    const std::string width = n(stroke.widths[j] * scale);
    // A PDF path has one width, so a new width strokes the path so far and starts another where
    // the last segment ended. Widths 2, 2, 2, 3 give one path for segments 1 and 2 and a second
    // for segment 3.
    if (j == 1 || width != lastWidth) {
      if (j != 1) s += "S ";
      s += width + " w " + n(f.x(g.a.x)) + " " + n(f.y(g.a.y)) + " m ";
      lastWidth = width;
    }
    s += n(f.x(g.c1.x)) + " " + n(f.y(g.c1.y)) + " " + n(f.x(g.c2.x)) + " " + n(f.y(g.c2.y)) + " " +
         n(f.x(g.b.x)) + " " + n(f.y(g.b.y)) + " c ";
  }
  return s + "S Q";
}

void inkAnnot(pdf::Page& page, const Stroke& stroke, const PageFrame& f, const std::optional<pdf::Matrix>& turn) {
  if (stroke.points.empty()) return;
  checkWidths(stroke);
  auto created = page.createAnnot(pdf::AnnotSubtype::Ink);
  need(created.has_value(), "a stroke");
  pdf::Annotation& annot = *created;
  const double scale = f.scale();
  const std::vector<Point> p = pointsOf(stroke);

  // Starting at 1 keeps the margin at one page unit or more, even for hairlines.
  double widest = 1, sum = 0;
  for (std::size_t i = 0; i < stroke.points.size(); ++i) {
    widest = std::max(widest, stroke.widths[i]);
    sum += stroke.widths[i];
  }
  const double pad = widest * scale;
  double minX = f.x(p[0].x), maxX = minX, minY = f.y(p[0].y), maxY = minY;
  // The curve stays within the hull of its points, so their bounds plus the margin hold the whole
  // stroke.
  for (const Point& q : p) {
    minX = std::min(minX, f.x(q.x));
    maxX = std::max(maxX, f.x(q.x));
    minY = std::min(minY, f.y(q.y));
    maxY = std::max(maxY, f.y(q.y));
  }
  // The rectangle and colour go first: the appearance takes its box from the rectangle.
  need(annot.setRect({static_cast<float>(minX - pad), static_cast<float>(minY - pad),
                      static_cast<float>(maxX + pad), static_cast<float>(maxY + pad)}),
       "a stroke's place");
  const Channels c = channelsOf(stroke.color);
  need(annot.setColor(pdf::ColorType::Color, {c.r, c.g, c.b, c.a}), "a stroke's colour");
  // The border holds a single width, so a stroke of varying width reports its mean. The early
  // return on an empty stroke keeps the divisor above zero.
  const double mean = sum / static_cast<double>(stroke.points.size());
  need(annot.setBorder({0, 0, static_cast<float>(mean * scale)}), "a stroke's width");

  std::vector<pdf::Point> ink;
  ink.reserve(p.size());
  for (const Point& q : p) ink.push_back(pdfPoint(f, q));
  need(annot.addInkStroke(ink) >= 0, "a stroke's points");

  // The opaque form can change width along the stroke. A translucent stroke goes in as one path
  // object whose colour carries the alpha, and one path has one width, here that of the first
  // point.
  if (c.a >= 255) {
    need(annot.setAppearance(wide(inkAppearance(stroke, f))), "a stroke's appearance");
  } else {
    pdf::PathObject path;
    path.start = pdfPoint(f, p[0]);
    for (std::size_t j = 1; j < p.size(); ++j) {
      const Segment g = segmentOf(p, j);
      path.segments.push_back({pdfPoint(f, g.c1), pdfPoint(f, g.c2), pdfPoint(f, g.b)});
    }
    path.stroke = pdf::Color{c.r, c.g, c.b, c.a};
    path.strokeWidth = static_cast<float>(stroke.widths[0] * scale);
    path.lineCap = 1;
    path.lineJoin = 1;
    need(annot.appendObject(path), "a stroke's appearance");
  }
  need(tagged(annot), "a stroke's mark");
  if (turn) need(annot.transform(*turn), "a stroke's place");
}

// Makes one annotation for all the rectangles, each added as its own four corners. The colour's
// alpha is not used.
void highlightAnnot(pdf::Page& page, const PdfHighlight& highlight, const PageFrame& f,
                    const std::optional<pdf::Matrix>& turn) {
  if (highlight.rects.empty()) return;
  auto created = page.createAnnot(pdf::AnnotSubtype::Highlight);
  need(created.has_value(), "a highlight");
  pdf::Annotation& annot = *created;
  const Channels c = channelsOf(highlight.color);
  need(annot.setColor(pdf::ColorType::Color, {c.r, c.g, c.b, 255}), "a highlight's colour");
  // Starts from the first rectangle, since a default Rect would stretch the union to the page's
  // origin.
  Rect u = highlight.rects[0];
  for (const Rect& r : highlight.rects) {
    auto X = [&](double v) { return static_cast<float>(f.x(v)); };
    auto Y = [&](double v) { return static_cast<float>(f.y(v)); };
    need(annot.appendAttachmentPoints({{X(r.left), Y(r.top)}, {X(r.right), Y(r.top)},
                                       {X(r.left), Y(r.bottom)}, {X(r.right), Y(r.bottom)}}),
         "a highlight's place");
    u.left = std::min(u.left, r.left);
    u.top = std::min(u.top, r.top);
    u.right = std::max(u.right, r.right);
    u.bottom = std::max(u.bottom, r.bottom);
  }
  // Page y runs downwards and PDF y upwards, so the page's bottom goes into the lower slot.
  need(annot.setRect({static_cast<float>(f.x(u.left)), static_cast<float>(f.y(u.bottom)),
                      static_cast<float>(f.x(u.right)), static_cast<float>(f.y(u.top))}),
       "a highlight's place");
  need(tagged(annot), "a highlight's mark");
  if (turn) need(annot.transform(*turn), "a highlight's place");
}

void inkAndHighlights(pdf::Session& session, const InkRequest& request) {
  pdf::WorkerDocument& doc = documentOf(session, request.handle);
  for (const SourcePageMarks& entry : request.pages) {
    // Every stroke is checked before the page is touched, so a bad one changes nothing.
    for (const Stroke& s : entry.strokes) checkWidths(s);
    forEachPageToWrite(doc, {entry.index}, [&](pdf::Page& page, int) {
      const PageFrame f = pageFrame(page);
      const auto turn = upright(page);
      for (const Stroke& s : entry.strokes) inkAnnot(page, s, f, turn);
      for (const PdfHighlight& h : entry.highlights) highlightAnnot(page, h, f, turn);
    });
  }
}

std::future<void> inkAndHighlightsOn(pdf::Worker& worker, int handle, std::vector<SourcePageMarks> pages) {
  return onPdfWorker(worker, "_inkAndHighlights", &inkAndHighlights, InkRequest{handle, std::move(pages)});
}

}  // namespace vellumor::notes
