/*
 * Moves a glyph's points to one position in the font's design space. apply walks the glyph's
 * tuples, asks scalar how strongly each counts at coordinates_, unpacks its point numbers and
 * deltas, and adds the scaled deltas to xs and ys in place; infer supplies the outline points a
 * tuple leaves out. Callers append the phantom points beforehand, because gvar numbers them after
 * the glyph's own points.
 */
#include <algorithm>

#include "detail/glyf.h"

namespace kolvane::font::detail {

namespace {
// Point deltas applied for one glyph. Tuples may share their data (a size of 0), so 4,095 tuples
// over 65,539 points cost a quarter of a billion steps without a bound; real glyphs need far less.
constexpr int64_t kMaxWork = 1 << 22;
}  // namespace

GlyphVariations::GlyphVariations(const FontReader& r, int64_t offset, std::vector<double> coordinates)
    : reader_(r), offset_(offset), coordinates_(std::move(coordinates)) {
  axisCount_ = r.u16(offset + 4);
  sharedTuples_ = offset + r.u32(offset + 8);
  glyphCount_ = r.u16(offset + 12);
  longOffsets_ = (r.u16(offset + 14) & 1) != 0;
  data_ = offset + r.u32(offset + 16);
}

// Offsets are relative to data_, and short ones are stored halved: 25 means byte 50.
std::pair<int64_t, int64_t> GlyphVariations::range(int64_t g) const {
  const int64_t at = offset_ + 20;
  if (longOffsets_) return {reader_.u32(at + 4 * g), reader_.u32(at + 4 * g + 4)};
  return {2 * int64_t{reader_.u16(at + 2 * g)}, 2 * int64_t{reader_.u16(at + 2 * g + 2)}};
}

// Multiplies one tent-shaped factor per axis, 1 at the peak and falling to 0 at the bounds. With
// bounds 0 and 1 and peak 0.5, both 0.25 and 0.75 give 0.5. Without explicit bounds the tent spans
// from zero to the peak.
double GlyphVariations::scalar(int64_t peak, std::optional<int64_t> start, std::optional<int64_t> end) const {
  double s = 1;
  for (int64_t i = 0; i < axisCount_; ++i) {
    const double v = i < static_cast<int64_t>(coordinates_.size()) ? coordinates_[i] : 0.0;
    const double p = reader_.i16(peak + 2 * i) / 16384.0;
    const double lo = start ? reader_.i16(*start + 2 * i) / 16384.0 : std::min(p, 0.0);
    const double hi = end ? reader_.i16(*end + 2 * i) / 16384.0 : std::max(p, 0.0);
    double f;
    // A zero peak leaves the axis out. v == p must be settled here: with implied bounds hi equals
    // a positive peak, and the strict v < hi below would give 0 instead of 1.
    if (p == 0 || v == p) f = 1;
    else if (v == 0) f = 0;
    else if (lo > p || p > hi || (lo < 0 && 0 < hi)) f = 1;
    else if (lo < v && v < hi) f = v < p ? (v - lo) / (p - lo) : (hi - v) / (hi - p);
    else f = 0;
    s *= f;
    if (s == 0) return 0;
  }
  return s;
}

// No list (nullopt) means every point is addressed. The second value is the position just after
// the packed data, where the deltas follow.
std::pair<std::optional<std::vector<int>>, int64_t> GlyphVariations::points(int64_t pos) const {
  int64_t count = reader_.u8(pos++);
  if (count == 0) return {std::nullopt, pos};
  // Counts above 127 take two bytes: 0x81 0x05 is 1 * 256 + 5 = 261.
  if (count & 0x80) count = (count & 0x7F) * 256 + reader_.u8(pos++);
  std::vector<int> out;
  int total = 0;
  while (static_cast<int64_t>(out.size()) < count) {
    const uint32_t control = reader_.u8(pos++);
    const int64_t run = (control & 0x7F) + 1;
    const bool words = (control & 0x80) != 0;
    for (int64_t k = 0; k < run && static_cast<int64_t>(out.size()) < count; ++k) {
      // Numbers are stored as increments, so 3, 2, 4 name points 3, 5 and 9.
      total += words ? static_cast<int>(reader_.u16(pos)) : static_cast<int>(reader_.u8(pos));
      pos += words ? 2 : 1;
      out.push_back(total);
    }
  }
  return {std::move(out), pos};
}

std::pair<std::vector<int32_t>, int64_t> GlyphVariations::deltas(int64_t pos, int64_t count) const {
  std::vector<int32_t> out;
  while (static_cast<int64_t>(out.size()) < count) {
    const uint32_t control = reader_.u8(pos++);
    // The low six bits hold the run length minus one and the top two the storage form: 0x83 is
    // four zeros with no bytes behind it, 0x41 is two 16-bit values.
    const int64_t run = (control & 0x3F) + 1;
    const uint32_t kind = control & 0xC0;
    for (int64_t k = 0; k < run && static_cast<int64_t>(out.size()) < count; ++k) {
      if (kind == 0x80) {
        out.push_back(0);
      } else if (kind == 0x40) {
        out.push_back(reader_.i16(pos));
        pos += 2;
      } else if (kind == 0xC0) {
        out.push_back(reader_.i32(pos));
        pos += 4;
      } else {
        out.push_back(static_cast<int8_t>(reader_.u8(pos)));
        pos += 1;
      }
    }
  }
  return {std::move(out), pos};
}

// Works on one axis and one contour at a time, with c holding the coordinates from before any
// tuple. A contour with no touched point keeps its zeros, and a single touched point shifts the
// whole contour.
void GlyphVariations::infer(std::vector<double>& d, const std::vector<double>& c, const std::vector<bool>& touched,
                            const std::vector<int>& endPts) {
  const int64_t P = static_cast<int64_t>(d.size());
  int64_t first = 0;
  for (int endPt : endPts) {
    const int64_t last = std::min<int64_t>(endPt, P - 1);
    if (last < first) {
      first = std::max<int64_t>(first, int64_t{endPt} + 1);
      continue;
    }
    std::vector<int64_t> t;
    for (int64_t i = first; i <= last; ++i)
      if (touched[i]) t.push_back(i);
    if (t.size() == 1) {
      for (int64_t i = first; i <= last; ++i) d[i] = d[t[0]];
    } else if (t.size() >= 2) {
      for (size_t k = 0; k < t.size(); ++k) {
        const int64_t a = t[k], b = t[(k + 1) % t.size()];
        const double c1 = c[a], c2 = c[b], d1 = d[a], d2 = d[b];
        // Runs from a to the next touched point, wrapping at the contour's end for the last pair.
        // Touched points are not rewritten, so d can be read and filled in place.
        for (int64_t i = a == last ? first : a + 1; i != b; i = i == last ? first : i + 1) {
          if (c1 == c2) {
            d[i] = d1 == d2 ? d1 : 0;
            continue;
          }
          const bool aLow = c1 < c2;
          const double lo = aLow ? c1 : c2, hi = aLow ? c2 : c1, dlo = aLow ? d1 : d2, dhi = aLow ? d2 : d1;
          const double v = c[i];
          // Between the two neighbours the delta is interpolated, outside them the nearer one's is
          // used: neighbours at 100 and 200 with deltas 10 and 30 give 20 at 150 and 30 at 250.
          d[i] = v <= lo ? dlo : v >= hi ? dhi : dlo + (v - lo) * (dhi - dlo) / (hi - lo);
        }
      }
    }
    first = last + 1;
  }
}

void GlyphVariations::apply(int64_t glyph, std::vector<double>& xs, std::vector<double>& ys,
                            const std::vector<int>& endPts) const {
  if (glyph < 0 || glyph >= glyphCount_) return;
  const auto [start, end] = range(glyph);
  if (start >= end) return;
  const int64_t G = data_ + start;
  const uint32_t tupleCount = reader_.u16(G);
  int64_t serialized = G + reader_.u16(G + 2);
  const int64_t P = static_cast<int64_t>(xs.size());
  std::optional<std::vector<int>> shared;
  if (tupleCount & 0x8000) std::tie(shared, serialized) = points(serialized);
  // Inference needs the positions from before any tuple, while xs and ys change as the loop goes.
  const std::vector<double> x0 = xs, y0 = ys;
  int64_t header = G + 4;
  int64_t work = 0;
  for (uint32_t t = 0; t < (tupleCount & 0x0FFF); ++t) {
    const int64_t size = reader_.u16(header);
    const uint32_t index = reader_.u16(header + 2);
    header += 4;
    int64_t peak;
    if (index & 0x8000) {
      // An embedded peak sits in the header, so header has to step over it, and over the bounds
      // below, even when the tuple ends up contributing nothing.
      peak = header;
      header += 2 * axisCount_;
    } else {
      peak = sharedTuples_ + static_cast<int64_t>(index & 0x0FFF) * axisCount_ * 2;
    }
    std::optional<int64_t> lo, hi;
    if (index & 0x4000) {
      lo = header;
      hi = header + 2 * axisCount_;
      header += 4 * axisCount_;
    }
    const double s = scalar(peak, lo, hi);
    if (s != 0) {
      work += P;
      // Stops with the earlier tuples already added.
      if (work > kMaxWork) return;
      int64_t pos = serialized;
      std::optional<std::vector<int>> pts = shared;
      // Private point numbers replace the shared ones for this tuple; otherwise the deltas begin
      // directly at pos.
      if (index & 0x2000) std::tie(pts, pos) = points(pos);
      const int64_t n = pts ? static_cast<int64_t>(pts->size()) : P;
      auto [dx, afterX] = deltas(pos, n);
      // Nothing marks where the y deltas begin; they start where unpacking the x deltas stopped.
      auto [dy, afterY] = deltas(afterX, n);
      (void)afterY;
      if (!pts) {
        for (int64_t j = 0; j < std::min(P, n); ++j) {
          xs[j] += dx[j] * s;
          ys[j] += dy[j] * s;
        }
      } else {
        std::vector<double> ax(P, 0.0), ay(P, 0.0);
        std::vector<bool> touched(P, false);
        for (int64_t k = 0; k < n; ++k) {
          const int p = (*pts)[k];
          if (p < 0 || p >= P) continue;
          ax[p] += dx[k];
          ay[p] += dy[k];
          touched[p] = true;
        }
        // Composites and empty glyphs have no contours, so their unlisted points keep a delta of
        // 0.
        if (!endPts.empty()) {
          infer(ax, x0, touched, endPts);
          infer(ay, y0, touched, endPts);
        }
        for (int64_t j = 0; j < P; ++j) {
          xs[j] += ax[j] * s;
          ys[j] += ay[j] * s;
        }
      }
    }
    // Steps by the declared size rather than by what was read, so a tuple skipped for a zero
    // scalar leaves the next one correctly placed.
    serialized += size;
  }
}

}  // namespace kolvane::font::detail
