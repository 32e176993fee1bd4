#include "editor/eraser.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace vellumor::editor {

using notes::Point;
using notes::Stroke;

namespace {
double dist(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

struct Box {
  double left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
};

Box boxOf(const Stroke& s) {
  Box b;
  for (const Point& q : s.points) {
    b.left = std::min(b.left, q.x);
    b.top = std::min(b.top, q.y);
    b.right = std::max(b.right, q.x);
    b.bottom = std::max(b.bottom, q.y);
  }
  return b;
}

// A stroke whose box, grown by r, misses p cannot be touched; most strokes of a page end here.
// The boxes of the last stroke list asked about are kept: a press asks about the same list at
// every move until it erases something. When it does, the page's next list shares the point
// buffers of every stroke it did not touch, in the same order, so their boxes are taken over
// and only new pieces are measured; the cost of a move then no longer grows with the ink on
// the page. The kept list is held, so a buffer it shares cannot be freed and its address
// handed to another stroke while the boxes still name it.
struct BoxCache {
  notes::Doc::List<Stroke> list;
  std::vector<Box> boxes;
};

BoxCache& boxCache() {
  static thread_local BoxCache cache;
  return cache;
}

const std::vector<Box>& boxesOf(const notes::Doc::List<Stroke>& list) {
  BoxCache& cache = boxCache();
  if (cache.list == list) return cache.boxes;
  const notes::StrokeList& now = *list;
  std::vector<Box> boxes(now.size());
  const notes::StrokeList* before = cache.list.get();
  size_t j = 0;
  constexpr size_t kLookAhead = 64;  // strokes removed between two kept ones
  for (size_t i = 0; i < now.size(); ++i) {
    const Stroke& s = now[i];
    bool reused = false;
    if (before && !s.points.empty()) {
      for (size_t k = j; k < before->size() && k < j + kLookAhead; ++k)
        if ((*before)[k].points.sharesWith(s.points)) {
          boxes[i] = cache.boxes[k];
          j = k + 1;
          reused = true;
          break;
        }
    }
    if (!reused) boxes[i] = boxOf(s);
  }
  cache.list = list;
  cache.boxes = std::move(boxes);
  return cache.boxes;
}

bool farFrom(const Box& b, Point p, double r) {
  return !(p.x >= b.left - r && p.x <= b.right + r && p.y >= b.top - r && p.y <= b.bottom + r);
}

bool farFrom(const Stroke& s, Point p, double r) { return farFrom(boxOf(s), p, r); }
}  // namespace

void forgetEraserBoxes() { boxCache() = BoxCache{}; }

double eraserRadius(bool rubsOut, double scale) { return (rubsOut ? 10.0 : 12.0) / scale; }

double segmentDistance(Point a, Point b, Point p) {
  double dx = b.x - a.x, dy = b.y - a.y;
  double l = dx * dx + dy * dy;
  double t = l == 0 ? 0 : std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / l, 0.0, 1.0);
  return dist({a.x + t * dx, a.y + t * dy}, p);
}

namespace {
std::optional<notes::StrokeList> rubOutWith(const notes::StrokeList& strokes, const std::vector<Box>* boxes,
                                            Point p, double r) {
  notes::StrokeList out;
  bool changed = false;
  for (size_t si = 0; si < strokes.size(); ++si) {
    const Stroke& s = strokes[si];
    const auto& pts = s.points;
    size_t n = pts.size();
    auto crosses = [&](size_t i) { return i + 1 < n && segmentDistance(pts[i], pts[i + 1], p) < r; };
    bool hit = false;
    if (boxes ? !farFrom((*boxes)[si], p, r) : !farFrom(s, p, r))
      for (size_t i = 0; i < n && !hit; ++i) hit = dist(pts[i], p) < r || crosses(i);
    if (!hit) {
      if (changed) out.push_back(s);
      continue;
    }
    if (!changed) {
      // The strokes before the first hit keep sharing their chunks with the old list.
      out = strokes;
      out.erase(out.begin() + long(si), out.end());
      changed = true;
    }
    bool keepId = true;
    Stroke piece(s.color, s.id);
    auto flush = [&] {
      if (piece.points.size() >= 2) {
        out.push_back(std::move(piece));
        keepId = false;
      }
      piece = keepId ? Stroke(s.color, s.id) : Stroke(s.color);
    };
    for (size_t j = 0; j < n; ++j) {
      if (dist(pts[j], p) >= r) {
        piece.points.push_back(pts[j]);
        if (j < s.widths.size()) piece.widths.push_back(s.widths[j]);
        if (crosses(j)) flush();
      } else {
        flush();
      }
    }
    flush();
  }
  if (!changed) return std::nullopt;
  return out;
}
}  // namespace

std::optional<notes::StrokeList> rubOut(const notes::StrokeList& strokes, Point p, double r) {
  return rubOutWith(strokes, nullptr, p, r);
}

bool layerTouchedBy(const LayerCoverage& layer, Point p, double r) {
  if (!layer.cells || layer.columns <= 0 || layer.rows <= 0) return false;
  const notes::Rect& rc = layer.rect;
  if (!(rc.left < rc.right && rc.top < rc.bottom)) return false;
  if (layer.cells->size() < size_t(layer.columns) * size_t(layer.rows)) return false;
  double w = rc.right - rc.left, h = rc.bottom - rc.top;
  double cx = (p.x - rc.left) / w * layer.columns;
  double cy = (p.y - rc.top) / h * layer.rows;
  double radius = r / w * layer.columns + 0.7;
  if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(radius)) return false;
  long i0 = std::max(0L, long(std::floor(cy - radius))), i1 = std::min(long(layer.rows) - 1, long(std::ceil(cy + radius)));
  long j0 = std::max(0L, long(std::floor(cx - radius))), j1 = std::min(long(layer.columns) - 1, long(std::ceil(cx + radius)));
  for (long i = i0; i <= i1; ++i)
    for (long j = j0; j <= j1; ++j)
      if ((*layer.cells)[size_t(i) * size_t(layer.columns) + size_t(j)] != 0 &&
          std::hypot(double(j) + 0.5 - cx, double(i) + 0.5 - cy) <= radius + 0.7)
        return true;
  return false;
}

std::optional<EraseResult> eraseAt(const notes::Doc& doc, Point p, double r, bool rubsOut,
                                   bool layerTouched, const std::optional<Stroke>& rubbed) {
  using List = notes::Doc::List<Stroke>;
  List strokes = doc.strokeList();
  bool strokesChanged = false;
  if (rubsOut) {
    if (auto cut = rubOutWith(doc.strokes(), &boxesOf(doc.strokeList()), p, r)) {
      strokes = std::make_shared<const notes::StrokeList>(std::move(*cut));
      strokesChanged = true;
    }
  } else {
    // Find the touched strokes first: most moves touch none, and copying 10,000 strokes
    // to learn that would dominate the cost.
    const auto& all = doc.strokes();
    const auto& boxes = boxesOf(doc.strokeList());
    std::vector<bool> gone(all.size(), false);
    bool any = false;
    for (size_t i = 0; i < all.size(); ++i) {
      if (farFrom(boxes[i], p, r)) continue;
      for (const Point& q : all[i].points)
        if (dist(q, p) < r) {
          gone[i] = any = true;
          break;
        }
    }
    if (any) {
      // Removing from a copy keeps every chunk without a removed stroke shared.
      notes::StrokeList kept = all;
      for (size_t i = all.size(); i-- > 0;)
        if (gone[i]) kept.erase(kept.begin() + long(i));
      strokes = std::make_shared<const notes::StrokeList>(std::move(kept));
      strokesChanged = true;
    }
  }

  auto highlights = doc.highlightList();
  std::vector<notes::PdfHighlight> keptHl;
  for (const notes::PdfHighlight& h : doc.highlights()) {
    bool under = std::any_of(h.rects.begin(), h.rects.end(), [&](const notes::Rect& b) {
      return b.left - r / 2 <= p.x && p.x < b.right + r / 2 && b.top - r / 2 <= p.y &&
             p.y < b.bottom + r / 2;
    });
    if (!under) keptHl.push_back(h);
  }
  bool hlChanged = keptHl.size() != doc.highlights().size();
  if (hlChanged) highlights = std::make_shared<const std::vector<notes::PdfHighlight>>(std::move(keptHl));

  auto cuts = doc.cutList();
  std::optional<Stroke> cut = rubbed;
  if (layerTouched) {
    Stroke next = rubbed ? *rubbed : Stroke(0xFF111111u);
    next.points.push_back(p);
    next.widths.push_back(2 * r);
    notes::StrokeList c = doc.cuts();
    c.eraseIf([&](const Stroke& s) { return s.id == next.id; });
    c.push_back(next);
    cuts = std::make_shared<const notes::StrokeList>(std::move(c));
    cut = std::move(next);
  }
  if (!strokesChanged && !hlChanged && !layerTouched) return std::nullopt;
  return EraseResult{notes::Doc(strokes, doc.textList(), highlights, cuts, doc.pictureList()), cut,
                     layerTouched};
}

}  // namespace vellumor::editor
