#include "editor/ink_painter.h"

#include <algorithm>
#include <cmath>
#include <functional>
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
    return paths.emplace(key, Entry{s.points, s.widths, strokeOutline(pts, s.widths)}).first->second.path;
  }
};

Outlines& outlines() {
  static Outlines o;
  return o;
}

}  // namespace

void InkCache::paintOne(toolkit::Canvas& canvas, const notes::Stroke& s) {
  std::vector<toolkit::Point> pts;
  pts.reserve(s.points.size());
  for (const notes::Point& p : s.points) pts.push_back({p.x, p.y});
  canvas.drawPath(strokeOutline(pts, s.widths), toolkit::Paint::fill(toolkit::Color{s.color}));
}

void InkCache::paint(toolkit::Canvas& canvas, const std::shared_ptr<const notes::StrokeList>& strokes) {
  if (!strokes || strokes->empty()) return;
  // An expired reference locks to null, so only the live list it was taken from matches.
  if (recorded_.lock() != strokes || picture_.isNull()) {
    toolkit::PictureRecorder rec;
    for (const notes::Stroke& s : *strokes)
      rec.canvas().drawPath(outlines().of(s), toolkit::Paint::fill(toolkit::Color{s.color}));
    picture_ = rec.finish();
    recorded_ = strokes;
  }
  canvas.drawPicture(picture_);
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
