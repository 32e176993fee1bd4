#include "editor/ink_painter.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <list>
#include <optional>
#include <string>
#include <unordered_map>

#include "editor/ink_shape.h"
#include "editor/page_tools.h"

namespace vellumor::editor {

namespace {

// Outlines of stored strokes, keyed by the shared point and width buffers they are made of.
// Each entry holds both buffers, so neither can change (a change copies a shared buffer) or
// be freed and its address reused while the entry stands; a stroke whose points or widths
// differ in any way therefore has other buffers and gets its own outline. Cleared as a whole
// when it grows past its cap.
struct Outlines {
  struct Key {
    const notes::Point* points;
    const double* widths;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const {
      const std::size_t a = std::hash<const void*>{}(k.points), b = std::hash<const void*>{}(k.widths);
      return a ^ (b + 0x9e3779b97f4a7c15ull + (a << 6) + (a >> 2));
    }
  };
  struct Entry {
    notes::SharedVector<notes::Point> points;
    notes::SharedVector<double> widths;
    toolkit::Path path;
  };
  std::unordered_map<Key, Entry, KeyHash> paths;

  const toolkit::Path& of(const notes::Stroke& s) {
    const Key key{s.points.data(), s.widths.data()};
    auto it = paths.find(key);
    if (it != paths.end()) return it->second.path;
    if (paths.size() > 50000) paths.clear();
    std::vector<toolkit::Point> pts;
    pts.reserve(s.points.size());
    for (const notes::Point& p : s.points) pts.push_back({p.x, p.y});
    // Strokes from other programs may come without widths: they are drawn at a plain 2 units.
    const std::vector<double> widths = s.widths.empty() ? std::vector<double>(pts.size(), 2.0) : std::vector<double>(s.widths);
    return paths.emplace(key, Entry{s.points, s.widths, strokeOutline(pts, widths)}).first->second.path;
  }
};

Outlines& outlines() {
  static Outlines o;
  return o;
}

}  // namespace

void InkCache::paintOne(toolkit::Canvas& canvas, const notes::Stroke& s) {
  // Outlined afresh: a stroke still being drawn grows inside the same buffers.
  std::vector<toolkit::Point> pts;
  pts.reserve(s.points.size());
  for (const notes::Point& p : s.points) pts.push_back({p.x, p.y});
  const std::vector<double> widths = s.widths.empty() ? std::vector<double>(pts.size(), 2.0) : std::vector<double>(s.widths);
  canvas.drawPath(strokeOutline(pts, widths), toolkit::Paint::fill(toolkit::Color{s.color}));
}

toolkit::Rect InkCache::inkBounds(const notes::Stroke& s) {
  if (s.points.empty()) return {};
  double l = s.points[0].x, t = s.points[0].y, r = l, b = t;
  for (const notes::Point& p : s.points) {
    l = std::min(l, p.x);
    t = std::min(t, p.y);
    r = std::max(r, p.x);
    b = std::max(b, p.y);
  }
  double w = s.widths.empty() ? 2.0 : 0.0;
  for (double v : s.widths) w = std::max(w, v);
  // Half the widest width, and a unit for the outline's smoothing and antialiasing.
  const double g = w / 2 + 1;
  return toolkit::Rect::fromLTRB(l - g, t - g, r + g, b + g);
}

namespace {
bool sameInk(const notes::Stroke& a, const notes::Stroke& b) {
  return a.points.data() == b.points.data() && a.widths.data() == b.widths.data() &&
         a.points.size() == b.points.size() && a.widths.size() == b.widths.size() && a.color == b.color;
}
}  // namespace

void InkCache::measure(Run& run) {
  run.bounds = {};
  run.inks.clear();
  run.picture = {};
  run.measured = true;
  for (const notes::Stroke& s : run.strokes) {
    run.inks.push_back(inkBounds(s));
    if (!s.points.empty()) run.bounds = run.bounds.isEmpty() ? run.inks.back() : run.bounds.united(run.inks.back());
  }
}

void InkCache::record(Run& run) {
  // Bounded by its ink, so replaying it works on no more than the ink's part of the clip.
  toolkit::PictureRecorder rec(run.bounds.roundedOut());
  for (const notes::Stroke& s : run.strokes)
    if (!s.points.empty()) rec.canvas().drawPath(outlines().of(s), toolkit::Paint::fill(toolkit::Color{s.color}));
  run.picture = rec.finish();
  ++recordings_;
}

void InkCache::append(const notes::StrokeList& list, std::size_t from) {
  for (auto it = list.begin() + std::ptrdiff_t(from); it != list.end(); ++it) {
    const notes::Stroke& s = *it;
    if (runs_.empty() || runs_.back().strokes.size() >= kRun) {
      runs_.emplace_back();
      runs_.back().measured = true;
    }
    Run& r = runs_.back();
    r.strokes.push_back(s);
    r.inks.push_back(inkBounds(s));
    r.picture = {};
    if (!s.points.empty()) {
      r.bounds = r.bounds.isEmpty() ? r.inks.back() : r.bounds.united(r.inks.back());
      inked_ = inked_.isEmpty() ? r.inks.back() : inked_.united(r.inks.back());
    }
  }
}

bool InkCache::remove(const std::vector<std::size_t>& removed) {
  std::size_t held = 0;
  for (const Run& r : runs_) held += r.strokes.size();
  if (held != recordedStrokes_.size()) return false;
  std::size_t start = 0, k = 0;
  for (Run& r : runs_) {
    const std::size_t n = r.strokes.size();
    if (k >= removed.size() || removed[k] >= start + n) {
      start += n;
      continue;
    }
    // Kept strokes move down over the ones taken out; the run's bounds are its kept inks'.
    std::size_t to = 0;
    for (std::size_t i = 0; i < n; ++i) {
      if (k < removed.size() && removed[k] == start + i) {
        ++k;
        continue;
      }
      if (to != i) {
        r.strokes[to] = std::move(r.strokes[i]);
        r.inks[to] = r.inks[i];
      }
      ++to;
    }
    r.strokes.erase(r.strokes.begin() + std::ptrdiff_t(to), r.strokes.end());
    r.inks.resize(to);
    r.picture = {};
    r.bounds = {};
    for (std::size_t i = 0; i < to; ++i)
      if (!r.strokes[i].points.empty()) r.bounds = r.bounds.isEmpty() ? r.inks[i] : r.bounds.united(r.inks[i]);
    start += n;
  }
  std::erase_if(runs_, [](const Run& r) { return r.strokes.empty(); });
  inked_ = {};
  for (const Run& r : runs_)
    if (!r.bounds.isEmpty()) inked_ = inked_.isEmpty() ? r.bounds : inked_.united(r.bounds);
  return true;
}

void InkCache::rebuild(const notes::StrokeList& list) {
  std::vector<Run> old = std::move(runs_);
  runs_.clear();
  // Room up front: a run holds its strokes, and growing the vector would copy them all.
  runs_.reserve(old.size() + list.size() / kRun + 2);
  // Old runs by their first stroke's point buffer; a run is taken over where the new list holds
  // its very strokes in order.
  std::unordered_map<const notes::Point*, std::size_t> byFirst;
  for (std::size_t r = 0; r < old.size(); ++r)
    if (!old[r].strokes.empty()) byFirst.emplace(old[r].strokes.front().points.data(), r);
  std::vector<bool> taken(old.size(), false);
  // Walked in order once: indexing the list afresh would look up its chunk each time.
  std::vector<const notes::Stroke*> at;
  at.reserve(list.size());
  for (const notes::Stroke& s : list) at.push_back(&s);
  const std::size_t n = at.size();
  auto oldRunAt = [&](std::size_t i) -> std::optional<std::size_t> {
    auto it = byFirst.find(at[i]->points.data());
    if (it == byFirst.end() || taken[it->second]) return std::nullopt;
    const std::vector<notes::Stroke>& rs = old[it->second].strokes;
    if (i + rs.size() > n) return std::nullopt;
    for (std::size_t k = 0; k < rs.size(); ++k)
      if (!sameInk(rs[k], *at[i + k])) return std::nullopt;
    return it->second;
  };
  for (std::size_t i = 0; i < n;) {
    if (auto r = oldRunAt(i)) {
      taken[*r] = true;
      i += old[*r].strokes.size();
      runs_.push_back(std::move(old[*r]));
      continue;
    }
    // New strokes, up to where an old run picks up again.
    Run run;
    do {
      run.strokes.push_back(*at[i]);
      ++i;
    } while (i < n && run.strokes.size() < kRun && !oldRunAt(i));
    runs_.push_back(std::move(run));
  }
  // A new run joins its neighbour while both fit in one, so ink added a stroke at a time keeps
  // few pictures.
  std::vector<Run> merged;
  merged.reserve(runs_.size());
  for (Run& r : runs_) {
    if (!merged.empty() && merged.back().strokes.size() + r.strokes.size() <= kRun &&
        (!merged.back().measured || !r.measured)) {
      Run& m = merged.back();
      m.strokes.insert(m.strokes.end(), r.strokes.begin(), r.strokes.end());
      m.measured = false;
      continue;
    }
    merged.push_back(std::move(r));
  }
  runs_ = std::move(merged);
  // Pictures are recorded when first replayed: a run only reached into is never recorded.
  inked_ = {};
  for (Run& r : runs_) {
    if (!r.measured) measure(r);
    if (!r.bounds.isEmpty()) inked_ = inked_.isEmpty() ? r.bounds : inked_.united(r.bounds);
  }
}

// Page images of all caches together stay within a budget; the least recently painted go first.
namespace {
constexpr std::size_t kRasterBytes = 96u << 20;
constexpr double kRasterPixels = 8e6;
struct Rasters {
  std::list<InkCache*> order;  // most recently painted first
  std::size_t bytes = 0;
};
Rasters& rasters() {
  static Rasters r;
  return r;
}
std::size_t bytesOf(const toolkit::Image& img) { return img.isNull() ? 0 : std::size_t(img.width()) * img.height() * 4; }
}  // namespace

InkCache::~InkCache() { dropRaster(); }

void InkCache::dropRaster() {
  if (raster_.image.isNull()) return;
  Rasters& all = rasters();
  all.bytes -= std::min(all.bytes, bytesOf(raster_.image));
  all.order.remove(this);
  raster_ = {};
}

bool InkCache::paintRaster(toolkit::Canvas& canvas, const std::shared_ptr<const notes::StrokeList>& strokes,
                           const toolkit::Rect& page) {
  const notes::StrokeList& list = *strokes;
  const toolkit::Matrix4 m = canvas.deviceMatrix();
  const double sx = m(0, 0);
  if (!(sx > 0) || m(0, 1) != 0 || m(1, 0) != 0 || std::abs(m(1, 1) - sx) > 1e-9 * sx) return false;
  const double dx = m(0, 3) + page.x * sx, dy = m(1, 3) + page.y * sx;
  const View view{sx, dx - std::floor(dx), dy - std::floor(dy), page};
  const bool still = view == seen_;
  seen_ = view;
  if (!raster_.image.isNull() &&
      (raster_.scale != view.scale || raster_.fx != view.fx || raster_.fy != view.fy || raster_.page != page))
    dropRaster();
  // Strokes added at the end are drawn in; any other change draws the page anew.
  std::size_t drawn = list.size();
  if (!raster_.image.isNull() && raster_.list.lock() != strokes) {
    if (list.startsWith(raster_.strokes)) {
      drawn = raster_.strokes.size();
      raster_.list = strokes;
    } else if (!raster_.image.isNull() && raster_.scale == view.scale && raster_.fx == view.fx && raster_.fy == view.fy &&
               list.removedFrom(raster_.strokes, removed_)) {
      // An erase: only the pixels the strokes taken out could reach are cleared and drawn again,
      // from the strokes (already the new list's runs) whose ink meets them.
      toolkit::Rect gone;
      for (std::size_t i : removed_) {
        const notes::Stroke& s = raster_.strokes[i];
        if (!s.points.empty()) gone = gone.isEmpty() ? inkBounds(s) : gone.united(inkBounds(s));
      }
      raster_.list = strokes;
      raster_.strokes = list;
      if (!gone.isEmpty()) {
        const toolkit::Rect px =
            toolkit::Rect::fromLTRB((gone.left() - page.x) * sx + view.fx, (gone.top() - page.y) * sx + view.fy,
                                    (gone.right() - page.x) * sx + view.fx, (gone.bottom() - page.y) * sx + view.fy)
                .roundedOut()
                .intersected({0, 0, double(raster_.image.width()), double(raster_.image.height())});
        if (!px.isEmpty()) {
          // The same pixels back in page units: a stroke reaching into the rounded edge is drawn too.
          const toolkit::Rect area = toolkit::Rect::fromLTRB(
              (px.left() - view.fx) / sx + page.x, (px.top() - view.fy) / sx + page.y,
              (px.right() - view.fx) / sx + page.x, (px.bottom() - view.fy) / sx + page.y);
          auto c = toolkit::Canvas::forImage(raster_.image, 1);
          c->clipRect(px);
          c->clear(toolkit::Color{0u});
          c->translate(view.fx, view.fy);
          c->scale(sx, sx);
          c->translate(-page.x, -page.y);
          for (const Run& r : runs_) {
            if (r.bounds.isEmpty() || !r.bounds.intersects(area)) continue;
            for (std::size_t i = 0; i < r.strokes.size(); ++i)
              if (!r.strokes[i].points.empty() && r.inks[i].intersects(area))
                c->drawPath(outlines().of(r.strokes[i]), toolkit::Paint::fill(toolkit::Color{r.strokes[i].color}));
          }
        }
      }
    } else {
      dropRaster();
    }
  }
  const int w = int(std::ceil(page.width * sx + view.fx)), h = int(std::ceil(page.height * sx + view.fy));
  auto draw = [&](toolkit::Canvas& into, const notes::Stroke& s) {
    if (!s.points.empty()) into.drawPath(outlines().of(s), toolkit::Paint::fill(toolkit::Color{s.color}));
  };
  auto onRaster = [&] {
    auto c = toolkit::Canvas::forImage(raster_.image, 1);
    c->translate(view.fx, view.fy);
    c->scale(sx, sx);
    c->translate(-page.x, -page.y);
    return c;
  };
  if (raster_.image.isNull()) {
    // Only for a view that rests: while it scrolls or zooms each frame would draw it anew.
    if (!still || w <= 0 || h <= 0 || double(w) * h > kRasterPixels) return false;
    raster_.image = toolkit::Image::create(w, h);
    if (raster_.image.isNull()) return false;
    raster_.scale = view.scale;
    raster_.fx = view.fx;
    raster_.fy = view.fy;
    raster_.page = page;
    raster_.list = strokes;
    raster_.strokes = list;
    auto c = onRaster();
    for (const notes::Stroke& s : list) draw(*c, s);
    Rasters& all = rasters();
    all.order.push_front(this);
    all.bytes += bytesOf(raster_.image);
    while (all.bytes > kRasterBytes && all.order.size() > 1) all.order.back()->dropRaster();
  } else if (drawn < list.size()) {
    auto c = onRaster();
    for (auto it = list.begin() + std::ptrdiff_t(drawn); it != list.end(); ++it) draw(*c, *it);
    raster_.strokes = list;
  }
  Rasters& all = rasters();
  all.order.remove(this);
  all.order.push_front(this);
  // Pixel for pixel onto the screen's grid.
  canvas.drawImage(raster_.image, {page.x - view.fx / sx, page.y - view.fy / sx, w / sx, h / sx},
                   toolkit::ImageQuality::Nearest);  // local units, which the device matrix scales by sx
  return true;
}

void InkCache::paint(toolkit::Canvas& canvas, const std::shared_ptr<const notes::StrokeList>& strokes,
                     const std::set<std::string>* hidden, const toolkit::Rect& page) {
  if (!strokes || strokes->empty()) {
    dropRaster();
    return;
  }
  // An expired reference locks to null, so only the live list it was taken from matches.
  if (recorded_.lock() != strokes) {
    if (strokes->startsWith(recordedStrokes_)) {
      append(*strokes, recordedStrokes_.size());
      lastChange_ = Change::append;
    } else if (strokes->removedFrom(recordedStrokes_, removed_) && remove(removed_)) {
      lastChange_ = Change::erase;
    } else {
      rebuild(*strokes);
      lastChange_ = Change::rebuild;
    }
    recorded_ = strokes;
    recordedStrokes_ = *strokes;
  }
  const bool anyHidden = hidden && !hidden->empty();
  if (!anyHidden && !page.isEmpty()) {
    // The image spans the page and all its ink (on the endless sheet ink may lie beside the
    // column), in steps of 256 units, so a page growing under the pen rarely draws it anew.
    toolkit::Rect area = inked_.isEmpty() ? page : page.united(inked_);
    auto down = [](double v) { return std::floor(v / 256) * 256; };
    auto up = [](double v) { return std::ceil(v / 256) * 256; };
    area = toolkit::Rect::fromLTRB(down(area.left()), down(area.top()), up(area.right()), up(area.bottom()));
    if (paintRaster(canvas, strokes, area)) return;
  }
  const toolkit::Rect clip = canvas.clipBounds();
  for (Run& r : runs_) {
    if (r.bounds.isEmpty() || !r.bounds.intersects(clip)) continue;
    bool lifted = false;
    if (anyHidden)
      for (const notes::Stroke& s : r.strokes) lifted = lifted || hidden->count(s.id) > 0;
    // A run wholly in the painted area replays its picture; one that only reaches into it (a
    // pen move repaints a few pixels) fills just the strokes there, from their outlines.
    if (!lifted && clip.united(r.bounds) == clip) {
      if (r.picture.isNull()) record(r);
      canvas.drawPicture(r.picture);
      continue;
    }
    for (std::size_t i = 0; i < r.strokes.size(); ++i) {
      const notes::Stroke& s = r.strokes[i];
      if (s.points.empty() || !r.inks[i].intersects(clip) || (anyHidden && hidden->count(s.id))) continue;
      canvas.drawPath(outlines().of(s), toolkit::Paint::fill(toolkit::Color{s.color}));
    }
  }
}

void paintMarks(toolkit::Canvas& canvas, const MarkedPage& page, const std::vector<notes::Rect>& rects,
                std::uint32_t argb, double height) {
  const bool pictured = page.picture && !page.picture->isNull();
  if (!pictured) {
    const MarkerColour m = markerPaint(argb);
    auto channel = [](double f) { return int(std::lround(std::clamp(f, 0.0, 1.0) * 255)); };
    const toolkit::Color c = toolkit::Color::fromARGB(channel(m.a), channel(m.r), channel(m.g), channel(m.b));
    for (const notes::Rect& r : rects)
      canvas.drawRect(toolkit::Rect::fromLTRB(r.left - 1, r.top - 1, r.right + 1, r.bottom + 1), toolkit::Paint::fill(c));
    return;
  }
  // The page picture is opaque (rendered over white), so redrawing it and multiplying by the
  // opaque colour gives each channel times the colour's fraction, alpha kept.
  toolkit::Paint multiply = toolkit::Paint::fill(toolkit::Color{0xFF000000u | (argb & 0xFFFFFFu)});
  multiply.blend = toolkit::BlendMode::Multiply;
  for (const notes::Rect& r : rects) {
    const toolkit::Rect grown = toolkit::Rect::fromLTRB(r.left - 1, r.top - 1, r.right + 1, r.bottom + 1);
    canvas.save();
    canvas.clipRect(grown);
    canvas.drawImage(*page.picture, {0, 0, 720, height}, toolkit::ImageQuality::Low);
    if (page.tile && !page.tile->isNull()) canvas.drawImage(*page.tile, page.tileRect, toolkit::ImageQuality::Low);
    canvas.drawRect(grown, multiply);
    canvas.restore();
  }
}

std::vector<toolkit::Rect> quoteBars(const rich::Styled& styled, const toolkit::TextLayout& layout) {
  std::vector<toolkit::Rect> out;
  for (const rich::Mark& m : styled.marks) {
    if (m.kind != rich::Kind::quote || m.end <= m.start + 1) continue;
    const std::vector<toolkit::Rect> boxes = layout.selectionRects(m.start + 1, m.end);
    if (boxes.empty()) continue;
    double top = boxes.front().y, bottom = boxes.front().bottom();
    for (const toolkit::Rect& b : boxes) {
      top = std::min(top, b.y);
      bottom = std::max(bottom, b.bottom());
    }
    out.push_back({-15, top, 3, bottom - top});
  }
  return out;
}

std::vector<notes::Rect> charRects(const std::vector<notes::Rect>& chars, int start, int end) {
  std::vector<notes::Rect> out;
  const int n = static_cast<int>(chars.size());
  for (int i = std::max(0, start); i < std::min(end, n); ++i) {
    const notes::Rect& c = chars[static_cast<std::size_t>(i)];
    if (c.left >= c.right || c.top >= c.bottom) continue;
    if (!out.empty()) {
      notes::Rect& L = out.back();
      const double overlap = std::min(c.bottom, L.bottom) - std::max(c.top, L.top);
      if (overlap > 0.5 * std::min(L.bottom - L.top, c.bottom - c.top) && c.left >= L.left - 2) {
        L = {std::min(L.left, c.left), std::min(L.top, c.top), std::max(L.right, c.right), std::max(L.bottom, c.bottom)};
        continue;
      }
    }
    out.push_back(c);
  }
  return out;
}

}  // namespace vellumor::editor
