/*
 * Turns glyf entries into paths. outline starts append with an identity transform; append decodes
 * a simple glyph and emits its contours, or calls itself for each component of a composite with
 * the combined transform. With variations present, points and component offsets first pass through
 * GlyphVariations::apply with four phantom points behind them, and advance reads the varied width
 * from those. The limits on depth, visits and points belong to a single outline call and cut the
 * drawing short without an error.
 */
#include <algorithm>

#include "detail/glyf.h"

namespace kolvane::font::detail {

namespace {
// Depths 0 to 8 are expanded; a component that would land at depth 9 is dropped.
constexpr int kMaxDepth = 9;
constexpr int kMaxVisits = 4096;
// Points decoded for one outline. Real glyphs have a few thousand at most; without a bound a
// composite could repeat a 65,535-point glyph 4,096 times.
constexpr int64_t kMaxPoints = 1 << 18;

// Signed 2.14 fixed point: 0x4000 is 1.0, and 0xC000 is -1.0.
double f2dot14(const FontReader& r, int64_t o) { return r.i16(o) / 16384.0; }
}  // namespace

GlyfOutlines::GlyfOutlines(const FontReader& reader, int64_t glyf, int64_t loca, int glyphCount, bool longLoca,
                           std::unique_ptr<GlyphVariations> variations, Metrics metrics)
    : reader_(reader),
      glyf_(glyf),
      loca_(loca),
      glyphCount_(glyphCount),
      longLoca_(longLoca),
      variations_(std::move(variations)),
      metrics_(std::move(metrics)) {}

GlyfOutlines::~GlyfOutlines() = default;

// Entries g and g + 1 bound the glyph's bytes relative to glyf_, so loca holds one entry more than
// there are glyphs. Short entries store half the offset: 150 stands for byte 300.
std::pair<int64_t, int64_t> GlyfOutlines::range(int64_t g) const {
  if (longLoca_) return {reader_.u32(loca_ + 4 * g), reader_.u32(loca_ + 4 * g + 4)};
  return {2 * int64_t{reader_.u16(loca_ + 2 * g)}, 2 * int64_t{reader_.u16(loca_ + 2 * g + 2)}};
}

GlyphPath GlyfOutlines::outline(int64_t glyph) const {
  Call call;
  std::vector<PathCommand> out;
  append(call, glyph, out, Transform{}, 0);
  return GlyphPath(std::move(out));
}

void GlyfOutlines::append(Call& call, int64_t glyph, std::vector<PathCommand>& out, const Transform& T,
                          int depth) const {
  if (glyph < 0 || glyph >= glyphCount_ || depth >= kMaxDepth) return;
  // Stops a composite that contains itself, directly or through others. The same glyph used twice
  // side by side still draws, because Pop takes it off the list once its components are done.
  if (std::find(call.active.begin(), call.active.end(), glyph) != call.active.end()) return;
  if (++call.visits > kMaxVisits) return;
  const auto [start, end] = range(glyph);
  if (start >= end) return;
  const int64_t offset = glyf_ + start;
  const int contours = reader_.i16(offset);
  if (contours >= 0) {
    std::vector<double> xs, ys;
    std::vector<uint8_t> flags;
    std::vector<int> endPts;
    simplePoints(glyph, offset, contours, xs, ys, flags, endPts);
    // Phantom points count too. Past the limit this glyph is dropped, and so are later simple
    // ones, since the total never shrinks; contours already emitted stay in out.
    call.points += static_cast<int64_t>(xs.size());
    if (call.points > kMaxPoints) return;
    int64_t first = 0;
    for (int e : endPts) {
      contourCommands(xs, ys, flags, first, e, T, out);
      first = int64_t{e} + 1;
    }
    return;
  }
  std::vector<Component> comps = components(offset);
  // Varies just the offsets placing the components; their own outlines are varied when append
  // reaches them.
  if (variations_) variedComponents(glyph, offset, comps, nullptr);
  call.active.push_back(glyph);
  struct Pop {
    std::vector<int64_t>& v;
    ~Pop() { v.pop_back(); }
  } pop{call.active};
  for (const Component& c : comps) {
    const Transform& C = c.transform;
    Transform m;
    // m applies C first and T second. With T scaling x by 2 and shifting it by 5, a component
    // offset dx of 10 becomes 2 * 10 + 5 = 25.
    m.xScale = T.xScale * C.xScale + T.scale10 * C.scale01;
    m.scale01 = T.scale01 * C.xScale + T.yScale * C.scale01;
    m.scale10 = T.xScale * C.scale10 + T.scale10 * C.yScale;
    m.yScale = T.scale01 * C.scale10 + T.yScale * C.yScale;
    m.dx = T.xScale * C.dx + T.scale10 * C.dy + T.dx;
    m.dy = T.scale01 * C.dx + T.yScale * C.dy + T.dy;
    append(call, c.glyph, out, m, depth + 1);
  }
}

void GlyfOutlines::simplePoints(int64_t glyph, int64_t offset, int contours, std::vector<double>& xs,
                                std::vector<double>& ys, std::vector<uint8_t>& flags, std::vector<int>& endPts) const {
  for (int k = 0; k < contours; ++k) endPts.push_back(static_cast<int>(reader_.u16(offset + 10 + 2 * k)));
  // Each entry is the index of a contour's last point, so ends 3 and 7 mean 8 points.
  const int64_t P = endPts.empty() ? 0 : int64_t{endPts.back()} + 1;
  int64_t pos = offset + 10 + 2 * int64_t{contours};
  const int64_t instructions = reader_.u16(pos);
  pos += 2 + instructions;
  // A repeat may push more flags than P; the coordinate loops stop at P, so the surplus consumes
  // no coordinate bytes.
  while (static_cast<int64_t>(flags.size()) < P) {
    const uint8_t f = static_cast<uint8_t>(reader_.u8(pos++));
    flags.push_back(f);
    if (f & 0x08) {
      const int64_t repeat = reader_.u8(pos++);
      for (int64_t k = 0; k < repeat; ++k) flags.push_back(f);
    }
  }
  xs.reserve(P + 4);
  ys.reserve(P + 4);
  double v = 0;
  for (int64_t i = 0; i < P; ++i) {
    const uint8_t f = flags[i];
    // Coordinates are stored as differences. 0x02 marks a one-byte magnitude with its sign in
    // 0x10: from 100, a byte of 20 with 0x10 clear gives 80. Without 0x02, a set 0x10 means x is
    // unchanged and nothing is stored. The y loop does the same with 0x04 and 0x20.
    if (f & 0x02) {
      const double d = reader_.u8(pos++);
      v += (f & 0x10) ? d : -d;
    } else if (!(f & 0x10)) {
      v += reader_.i16(pos);
      pos += 2;
    }
    xs.push_back(v);
  }
  // The y data begins right where the x data ended, so pos carries on while the running value
  // restarts.
  v = 0;
  for (int64_t i = 0; i < P; ++i) {
    const uint8_t f = flags[i];
    if (f & 0x04) {
      const double d = reader_.u8(pos++);
      v += (f & 0x20) ? d : -d;
    } else if (!(f & 0x20)) {
      v += reader_.i16(pos);
      pos += 2;
    }
    ys.push_back(v);
  }
  if (variations_) {
    // The phantoms must be in place first: apply takes its point count from xs, and deltas may
    // address them.
    withPhantoms(glyph, offset, xs, ys);
    variations_->apply(glyph, xs, ys, endPts);
  }
}

void contourCommands(const std::vector<double>& xs, const std::vector<double>& ys, const std::vector<uint8_t>& flags,
                     int64_t first, int64_t last, const Transform& T, std::vector<PathCommand>& out) {
  const int64_t n = last - first + 1;
  // Contour ends come straight from the font, so a contour that runs backwards or past either
  // array is skipped whole.
  if (n < 1 || last >= static_cast<int64_t>(xs.size()) || last >= static_cast<int64_t>(flags.size())) return;
  auto px = [&](int64_t i) {
    const int64_t k = first + i;
    return T.xScale * xs[k] + T.scale10 * ys[k] + T.dx;
  };
  auto py = [&](int64_t i) {
    const int64_t k = first + i;
    return T.scale01 * xs[k] + T.yScale * ys[k] + T.dy;
  };
  auto on = [&](int64_t i) { return (flags[first + i] & 0x01) != 0; };
  int64_t s = -1;
  for (int64_t i = 0; i < n; ++i)
    if (on(i)) {
      s = i;
      break;
    }
  double sx, sy;
  // With no on-curve point, the path starts midway between the first two points. Setting s to 0
  // makes the walk begin at point 1 and reach point 0 last; 1 % n keeps a one-point contour in
  // range.
  if (s < 0) {
    const int64_t b = 1 % n;
    sx = (px(0) + px(b)) / 2;
    sy = (py(0) + py(b)) / 2;
    s = 0;
  } else {
    sx = px(s);
    sy = py(s);
  }
  out.push_back(MoveTo{sx, sy});
  bool pending = false;
  double cx = 0, cy = 0;
  // j includes n, so the walk comes back to point s and emits the closing segment itself.
  for (int64_t j = 1; j <= n; ++j) {
    const int64_t q = (s + j) % n;
    const double qx = px(q), qy = py(q);
    if (on(q)) {
      if (pending) out.push_back(QuadTo{cx, cy, qx, qy});
      else out.push_back(LineTo{qx, qy});
      pending = false;
    } else {
      // Two off-curve points in a row imply an on-curve point midway: controls (0, 0) and (10, 20)
      // end the first curve at (5, 10).
      if (pending) out.push_back(QuadTo{cx, cy, (cx + qx) / 2, (cy + qy) / 2});
      cx = qx, cy = qy;
      pending = true;
    }
  }
  // Reached when the contour has no on-curve point; otherwise the walk ends on the start point and
  // clears pending.
  if (pending) out.push_back(QuadTo{cx, cy, sx, sy});
  out.push_back(ClosePath{});
}

std::vector<Component> GlyfOutlines::components(int64_t offset) const {
  std::vector<Component> out;
  int64_t pos = offset + 10;
  uint32_t flags;
  do {
    flags = reader_.u16(pos);
    Component c;
    c.glyph = static_cast<int>(reader_.u16(pos + 2));
    pos += 4;
    double a1, a2;
    if (flags & 0x0001) {
      a1 = reader_.i16(pos);
      a2 = reader_.i16(pos + 2);
      pos += 4;
    } else {
      a1 = static_cast<int8_t>(reader_.u8(pos));
      a2 = static_cast<int8_t>(reader_.u8(pos + 1));
      pos += 2;
    }
    // At most one scale form is read, and its size decides where the next record starts. Without
    // any of these flags the transform keeps its identity scale.
    if (flags & 0x0008) {
      c.transform.xScale = c.transform.yScale = f2dot14(reader_, pos);
      pos += 2;
    } else if (flags & 0x0040) {
      c.transform.xScale = f2dot14(reader_, pos);
      c.transform.yScale = f2dot14(reader_, pos + 2);
      pos += 4;
    } else if (flags & 0x0080) {
      c.transform.xScale = f2dot14(reader_, pos);
      c.transform.scale01 = f2dot14(reader_, pos + 2);
      c.transform.scale10 = f2dot14(reader_, pos + 4);
      c.transform.yScale = f2dot14(reader_, pos + 6);
      pos += 8;
    }
    if (flags & 0x0002) {
      c.transform.dx = a1;
      c.transform.dy = a2;
      c.xyOffsets = true;
    }
    out.push_back(c);
    // Records take at least six bytes, so the reader's bounds end a hostile chain.
  } while (flags & 0x0020);
  return out;
}

void GlyfOutlines::withPhantoms(int64_t glyph, std::optional<int64_t> offset, std::vector<double>& xs,
                                std::vector<double>& ys) const {
  const auto [adv, lsb] = metrics_(static_cast<int>(glyph));
  const double xMin = offset ? reader_.i16(*offset + 2) : 0;
  // The origin phantom sits at xMin - lsb and the next one an advance further right: xMin 50, lsb
  // 40 and advance 600 give 10 and 610. An empty glyph has no header to read, so xMin counts as 0.
  const double pp1 = xMin - lsb;
  xs.insert(xs.end(), {pp1, pp1 + adv, 0, 0});
  ys.insert(ys.end(), {0, 0, 0, 0});
}

// For gvar each component is one point holding its offset. Components without xyOffsets still take
// a slot, which keeps later indexes in step, but get nothing written back.
void GlyfOutlines::variedComponents(int64_t glyph, int64_t offset, std::vector<Component>& comps,
                                    std::vector<double>* xsOut) const {
  std::vector<double> xs, ys;
  for (const Component& c : comps) {
    xs.push_back(c.transform.dx);
    ys.push_back(c.transform.dy);
  }
  withPhantoms(glyph, offset, xs, ys);
  variations_->apply(glyph, xs, ys, {});
  for (size_t i = 0; i < comps.size(); ++i) {
    if (comps[i].xyOffsets) {
      comps[i].transform.dx = xs[i];
      comps[i].transform.dy = ys[i];
    }
  }
  if (xsOut) *xsOut = std::move(xs);
}

std::optional<double> GlyfOutlines::advance(int64_t glyph) const {
  if (!variations_ || glyph < 0 || glyph >= glyphCount_) return std::nullopt;
  const auto [start, end] = range(glyph);
  std::vector<double> xs, ys;
  // An empty glyph can still change width, so its phantoms go through apply alone.
  if (start >= end) {
    withPhantoms(glyph, std::nullopt, xs, ys);
    variations_->apply(glyph, xs, ys, {});
  } else {
    const int64_t offset = glyf_ + start;
    const int contours = reader_.i16(offset);
    if (contours < 0) {
      std::vector<Component> comps = components(offset);
      variedComponents(glyph, offset, comps, &xs);
    } else {
      std::vector<uint8_t> flags;
      std::vector<int> endPts;
      simplePoints(glyph, offset, contours, xs, ys, flags, endPts);
    }
  }
  const size_t n = xs.size();
  // The phantoms are the last four entries on each path above. If variation moves 10 and 610 to 12
  // and 640, the advance is 628.
  return xs[n - 3] - xs[n - 4];
}

}  // namespace kolvane::font::detail
