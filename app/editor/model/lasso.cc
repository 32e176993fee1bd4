/*
 * Selects strokes, text boxes and pictures with a drawn loop or a tap, then moves, scales or
 * deletes them. The two pick functions yield a LassoIds, which boundsOf turns into a frame and
 * lassoApply and lassoDelete use to find the items again. A drag becomes a LassoXf in lassoDragXf;
 * frameAfter applies it to the frame and lassoApply to the content, and they agree only if the
 * anchor given to lassoApply is the frame's top left corner. The given Doc is left as it is: edits
 * return a new one that shares its highlight and cut lists.
 */
#include "editor/lasso.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace vellumor::editor {

using notes::Point;
using notes::Rect;

namespace {
double widest(const notes::Stroke& s) {
  if (s.widths.empty()) return 3;
  return *std::max_element(s.widths.begin(), s.widths.end());
}
// Right and bottom edges are outside, so of two rectangles that touch, only one holds a point on
// the common edge.
bool contains(const Rect& r, Point q) {
  return r.left <= q.x && q.x < r.right && r.top <= q.y && q.y < r.bottom;
}
void unite(std::optional<Rect>& into, const Rect& r) {
  if (!into) {
    into = r;
    return;
  }
  into->left = std::min(into->left, r.left);
  into->top = std::min(into->top, r.top);
  into->right = std::max(into->right, r.right);
  into->bottom = std::max(into->bottom, r.bottom);
}
// The crossing rule answered with only the edges whose y range holds the query: the same
// flips in the same arithmetic as inPolygon, so the answers match it exactly.
class PolygonIndex {
 public:
  // Keeps a reference to the polygon, which must outlive the index and stay unchanged. The height
  // is cut into equal bands and an edge is filed in each band it reaches, so a query reads one
  // band only. A loop of 100 points over 500 units gets 50 bands of 10.
  explicit PolygonIndex(const std::vector<Point>& poly) : poly_(poly) {
    if (poly.empty()) return;
    top_ = bottom_ = poly[0].y;
    for (const Point& p : poly) {
      top_ = std::min(top_, p.y);
      bottom_ = std::max(bottom_, p.y);
      left_ = std::min(left_, p.x);
      right_ = std::max(right_, p.x);
    }
    size_t bands = std::clamp<size_t>(poly.size() / 2, 1, 256);
    band_ = (bottom_ - top_) / double(bands);
    // A loop without height would make bandOf divide by zero.
    if (!(band_ > 0)) band_ = 1;
    edges_.resize(bands);
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
      double lo = std::min(poly[i].y, poly[j].y), hi = std::max(poly[i].y, poly[j].y);
      // Edges and queries go through the same bandOf, so rounding cannot put a query in a band
      // that lacks an edge spanning its y.
      for (size_t b = bandOf(lo); b <= bandOf(hi); ++b) edges_[b].push_back({i, j});
    }
  }
  bool contains(Point q) const {
    // The empty test comes first, as edges_ then has no bands to look in. Crossings are counted to
    // the right of q, so beyond right_ there are none.
    if (poly_.empty() || !(q.y >= top_ && q.y <= bottom_) || q.x > right_) return false;
    bool in = false;
    for (auto [i, j] : edges_[bandOf(q.y)]) {
      const Point &a = poly_[i], &b = poly_[j];
      if ((a.y > q.y) != (b.y > q.y) && q.x < (b.x - a.x) * (q.y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
  }

 private:
  size_t bandOf(double y) const {
    double b = std::floor((y - top_) / band_);
    // The lowest point lands one past the end, 500 / 10 = 50 with 50 bands, and is clamped to band
    // 49.
    return size_t(std::clamp(b, 0.0, double(edges_.size() - 1)));
  }
  const std::vector<Point>& poly_;
  double top_ = 0, bottom_ = 0, left_ = INFINITY, right_ = -INFINITY, band_ = 1;
  std::vector<std::vector<std::pair<size_t, size_t>>> edges_;
};

// Tests the centres of a 3 by 3 grid of cells; five of the nine must lie inside.
bool gridPicked(const PolygonIndex& polygon, const Rect& r) {
  int inside = 0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (polygon.contains({r.left + (i + 0.5) * r.width() / 3, r.top + (j + 0.5) * r.height() / 3}))
        ++inside;
  return 2 * inside >= 9;
}
}  // namespace

// Even-odd rule: each edge crossed to the right of q flips the answer, so an area the loop
// encloses twice counts as outside. In a square from 0 to 10, the point (5, 5) crosses only the
// edge at x = 10 and is inside. The y test passes only when the ends differ in y, so the division
// is never by zero.
bool inPolygon(const std::vector<Point>& poly, Point q) {
  bool in = false;
  size_t n = poly.size();
  if (n == 0) return false;
  for (size_t i = 0, j = n - 1; i < n; j = i++) {
    const Point &a = poly[i], &b = poly[j];
    if ((a.y > q.y) != (b.y > q.y) && q.x < (b.x - a.x) * (q.y - a.y) / (b.y - a.y) + a.x) in = !in;
  }
  return in;
}

LassoIds lassoPick(const notes::Doc& doc, const std::vector<Point>& polygon) {
  LassoIds ids;
  if (polygon.size() < 3) return ids;
  PolygonIndex index(polygon);
  for (const notes::Stroke& s : doc.strokes()) {
    size_t n = s.points.size();
    // Without this, zero samples would pass the half test below and select an empty stroke.
    if (n == 0) continue;
    // Long strokes are sampled: 100 points give k = 2 and 50 samples, of which 25 inside are
    // enough.
    size_t k = std::max<size_t>(1, n / 40);
    const size_t total = (n + k - 1) / k;  // the samples at 0, k, 2k, ... below n
    size_t seen = 0, inside = 0;
    // Stops once the answer cannot change: half inside already, or too few samples left.
    for (size_t i = 0; i < n && 2 * inside < total && 2 * (inside + total - seen) >= total; i += k) {
      ++seen;
      if (index.contains(s.points[i])) ++inside;
    }
    if (2 * inside >= total) ids.strokes.insert(s.id);
  }
  for (const notes::TextBox& b : doc.texts())
    if (gridPicked(index, b.rect())) ids.boxes.insert(b.id());
  for (const notes::Picture& p : doc.pictures())
    if (gridPicked(index, p.rect)) ids.pictures.insert(p.id);
  return ids;
}

// Picks one item at most. Strokes are tried before text boxes and those before pictures, each list
// from its end, so the later item wins where two overlap.
LassoIds lassoTapPick(const notes::Doc& doc, Point q, double scale) {
  LassoIds ids;
  // The reach is fixed on screen: 10 page units at scale 1, 5 at scale 2. Half the stroke's widest
  // width is added to it.
  double t = 10 / scale;
  const auto& strokes = doc.strokes();
  for (auto s = strokes.rbegin(); s != strokes.rend(); ++s) {
    double reach = t + widest(*s) / 2;
    for (const Point& p : s->points)
      if (std::hypot(p.x - q.x, p.y - q.y) <= reach) {
        ids.strokes.insert(s->id);
        return ids;
      }
  }
  const auto& boxes = doc.texts();
  for (auto b = boxes.rbegin(); b != boxes.rend(); ++b)
    if (contains(b->rect(), q)) {
      ids.boxes.insert(b->id());
      return ids;
    }
  const auto& pictures = doc.pictures();
  for (auto p = pictures.rbegin(); p != pictures.rend(); ++p)
    if (contains(p->rect, q)) {
      ids.pictures.insert(p->id);
      return ids;
    }
  return ids;
}

// Returns nullopt when none of the ids gives an area. Strokes are grown by half their widest
// width: points from 10 to 30 with width 4 span 8 to 32.
std::optional<Rect> boundsOf(const notes::Doc& doc, const LassoIds& ids) {
  std::optional<Rect> out;
  for (const notes::Stroke& s : doc.strokes()) {
    if (s.points.empty() || !ids.strokes.count(s.id)) continue;
    double w = widest(s) / 2;
    Rect r{s.points[0].x, s.points[0].y, s.points[0].x, s.points[0].y};
    for (const Point& p : s.points) {
      r.left = std::min(r.left, p.x);
      r.top = std::min(r.top, p.y);
      r.right = std::max(r.right, p.x);
      r.bottom = std::max(r.bottom, p.y);
    }
    unite(out, {r.left - w, r.top - w, r.right + w, r.bottom + w});
  }
  for (const notes::TextBox& b : doc.texts())
    if (ids.boxes.count(b.id())) unite(out, b.rect());
  for (const notes::Picture& p : doc.pictures())
    if (ids.pictures.count(p.id)) unite(out, p.rect);
  return out;
}

// Scales about the top left corner, then shifts: an x range of 100 to 300 with scale 1.5 and
// offset 20 becomes 120 to 420.
Rect frameAfter(const Rect& r, const std::optional<LassoXf>& xf) {
  if (!xf) return r;
  double dx = xf->offset.x, dy = xf->offset.y, s = xf->scale;
  return {r.left + dx, r.top + dy, (r.right - r.left) * s + r.left + dx,
          (r.bottom - r.top) * s + r.top + dy};
}

LassoXf lassoDragXf(const LassoDrag& d, Point p, LassoPaper paper) {
  double l = d.bounds.left, t = d.bounds.top, r = d.bounds.right, b = d.bounds.bottom;
  if (d.handle) {
    double den = (r - l) * (r - l) + (b - t) * (b - t);
    // Projects the pointer onto the diagonal from the top left corner, so moving across it changes
    // nothing. For a 100 by 50 frame at the origin, a pointer at (200, 100) gives 25000 / 12500 =
    // 2.
    double s = den > 0 ? ((p.x - l) * (r - l) + (p.y - t) * (b - t)) / den : 1;
    // NaN has to be replaced first, as clamp would let it through.
    return {{0, 0}, std::clamp(std::isfinite(s) ? s : 1.0, 0.2, 6.0)};
  }
  double base = paper == LassoPaper::Sheet ? -26350 : 0;
  double extra = paper == LassoPaper::Sheet ? 26350 : paper == LassoPaper::Pdf ? 480 : 0;
  // Leaves 40 units of the selection within reach. With base and extra at 0, a frame from 100 to
  // 300 may move by -260 to 580, which puts its right edge at 40 or its left edge at 680.
  double low = base + 40 - r, high = 720 + extra - 40 - l;
  // A selection wider than the paper keeps its right edge on the paper.
  double dx = std::max(low, std::min(p.x - d.start.x, high));
  // Only upward moves are limited; the page may be left at the bottom.
  double dy = std::max(p.y - d.start.y, 40 - b);
  return {{dx, dy}, 1};
}

notes::Doc lassoApply(const notes::Doc& doc, const LassoIds& ids, Point a, const LassoXf& xf) {
  double s = xf.scale;
  auto map = [&](Point q) { return Point{a.x + (q.x - a.x) * s + xf.offset.x, a.y + (q.y - a.y) * s + xf.offset.y}; };
  std::vector<notes::Stroke> strokes;
  strokes.reserve(doc.strokes().size());
  for (const notes::Stroke& st : doc.strokes()) {
    if (!ids.strokes.count(st.id)) {
      strokes.push_back(st);
      continue;
    }
    // The id is kept, so the same LassoIds still selects the stroke afterwards.
    notes::Stroke moved(st.color, st.id);
    moved.points.reserve(st.points.size());
    for (const Point& q : st.points) moved.points.push_back(map(q));
    for (double w : st.widths) moved.widths.push_back(w * s);
    strokes.push_back(std::move(moved));
  }
  std::vector<notes::TextBox> boxes;
  for (const notes::TextBox& b : doc.texts()) {
    if (!ids.boxes.count(b.id())) {
      boxes.push_back(b);
      continue;
    }
    std::optional<double> fixed = b.fixedWidth();
    if (fixed) *fixed *= s;
    // The font size stops at 6 and 120 while position and fixed width keep scaling, so at the
    // extremes the text no longer grows with its frame.
    boxes.emplace_back(map(b.position()), b.text(), std::clamp(b.size() * s, 6.0, 120.0),
                       b.lineHeight(), b.id(), fixed, b.wide());
  }
  std::vector<notes::Picture> pictures;
  for (const notes::Picture& p : doc.pictures()) {
    if (!ids.pictures.count(p.id)) {
      pictures.push_back(p);
      continue;
    }
    Point tl = map({p.rect.left, p.rect.top}), br = map({p.rect.right, p.rect.bottom});
    // Sorting the corners keeps left below right even if the scale is negative.
    pictures.push_back({p.id, p.source,
                        {std::min(tl.x, br.x), std::min(tl.y, br.y), std::max(tl.x, br.x),
                         std::max(tl.y, br.y)}});
  }
  return notes::Doc(std::make_shared<const notes::StrokeList>(std::move(strokes)),
                    std::make_shared<const std::vector<notes::TextBox>>(std::move(boxes)),
                    doc.highlightList(), doc.cutList(),
                    std::make_shared<const std::vector<notes::Picture>>(std::move(pictures)));
}

// Ids that match nothing are ignored. The three filtered lists are new objects even when nothing
// was removed.
notes::Doc lassoDelete(const notes::Doc& doc, const LassoIds& ids) {
  std::vector<notes::Stroke> strokes;
  for (const notes::Stroke& s : doc.strokes())
    if (!ids.strokes.count(s.id)) strokes.push_back(s);
  std::vector<notes::TextBox> boxes;
  for (const notes::TextBox& b : doc.texts())
    if (!ids.boxes.count(b.id())) boxes.push_back(b);
  std::vector<notes::Picture> pictures;
  for (const notes::Picture& p : doc.pictures())
    if (!ids.pictures.count(p.id)) pictures.push_back(p);
  return notes::Doc(std::make_shared<const notes::StrokeList>(std::move(strokes)),
                    std::make_shared<const std::vector<notes::TextBox>>(std::move(boxes)),
                    doc.highlightList(), doc.cutList(),
                    std::make_shared<const std::vector<notes::Picture>>(std::move(pictures)));
}

}  // namespace vellumor::editor
