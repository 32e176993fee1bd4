/*
 * Chooses or builds a glyph box that reaches a wanted height or width. The plain glyph is tried
 * first, then the font's larger variants in their listed order, then an assembly of parts, and the
 * last variant serves when the font has no parts. The fitting and scaling forms fall back on or
 * start from the plain horizontal search. Metrics are fractions of an em and become lengths when
 * multiplied by s, while item y grows downward.
 */
#include "kolvane/layout/stretchy.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kolvane::layout {

Box Stretcher::glyphBox(int glyph, const ItemInfo& info, double s, bool mirrorable) const {
  const auto& m = font_->metrics(glyph);
  GlyphItem g;
  g.info = info;
  g.font = font_;
  g.glyph = glyph;
  g.scale = s;
  g.mirrorable = mirrorable;
  // The accent position is stored relative to the middle of the advance: advance 0.6 and accent
  // 0.35 give 0.05 * s. Engine::marked adds half the width back.
  return Box(m.advance * s, m.height * s, m.depth * s, m.italic * s, (m.topAccent - m.advance / 2) * s,
             std::make_shared<const std::vector<DisplayItem>>(1, g));
}

double Stretcher::inkWidth(int glyph, double s) const {
  const auto& m = font_->metrics(glyph);
  return (m.inkRight - m.inkLeft) * s;
}

Box Stretcher::vertical(int glyph, const ItemInfo& info, double size, double s) const {
  Box b = glyphBox(glyph, info, s, true);
  if (b.height + b.depth >= size) return b;
  const auto st = font_->verticalStretch(glyph);
  if (!st) return b;
  for (const auto& [g, adv] : st->variants)
    if (adv * s >= size) return glyphBox(g, info, s, true);
  if (!st->parts.empty()) return assemble(*st, info, true, size, s);
  // This variant is shorter than the size asked for, so callers must measure the box they get.
  if (!st->variants.empty()) return glyphBox(st->variants.back().first, info, s, true);
  return b;
}

Box Stretcher::horizontal(int glyph, const ItemInfo& info, double width, double s) const {
  Box b = glyphBox(glyph, info, s, true);
  // The plain glyph is judged by its ink, since side bearings would make it look wider than it
  // appears.
  if (inkWidth(glyph, s) >= width) return b;
  const auto st = font_->horizontalStretch(glyph);
  if (!st) return b;
  for (const auto& [g, adv] : st->variants)
    if (adv * s >= width) return glyphBox(g, info, s, true);
  if (!st->parts.empty()) return assemble(*st, info, false, width, s);
  if (!st->variants.empty()) return glyphBox(st->variants.back().first, info, s, true);
  return b;
}

Box Stretcher::horizontalFit(int glyph, const ItemInfo& info, double width, double s) const {
  const auto st = font_->horizontalStretch(glyph);
  if (!st || st->parts.empty()) return horizontal(glyph, info, width, s);
  double minimum = 0;
  int fixed = 0;
  for (const auto& p : st->parts)
    if (!p.extender) minimum += p.fullAdvance * s, ++fixed;
  // Neighbouring parts overlap, so three fixed parts of 5 with an overlap of 1 need 15 - 2 = 13.
  minimum -= (fixed - 1) * font_->minConnectorOverlap() * s;
  if (width >= minimum) return assemble(*st, info, false, width, s);
  int best = glyph;
  double dist = std::numeric_limits<double>::infinity();
  for (const auto& [g, adv] : st->variants) {
    // Below the minimum the nearest variant wins even if it is too wide; on a tie the earlier one
    // stays.
    const double d = std::abs(adv * s - width);
    if (d < dist) dist = d, best = g;
  }
  return glyphBox(best, info, s, true);
}

Box Stretcher::horizontalScaled(int glyph, const ItemInfo& info, double width, double s) const {
  Box b = horizontal(glyph, info, width, s);
  const auto st = font_->horizontalStretch(glyph);
  // Scaling is the last resort, used only when the font has variants but no parts and the result
  // is still too narrow.
  if (!st || st->variants.empty() || !st->parts.empty() || b.width >= width) return b;
  const auto [v, a] = st->variants.back();
  if (a * s >= width || a <= 0) return b;
  const double upm = font_->unitsPerEm();
  // Only x is stretched: width 30 with a variant of 2 em at s = 10 gives a factor of 1.5. The
  // negative y scale turns the y-up outline into the y-down item frame.
  const Affine m{(width / (a * s)) * s / upm, 0, 0, -s / upm, 0, 0};
  const auto& vm = font_->metrics(v);
  PathItem p = PathItem::glyph(GlyphSource{font_, v, m}, info);
  return Box(width, vm.height * s, vm.depth * s, 0, 0, std::make_shared<const std::vector<DisplayItem>>(1, p));
}

Box Stretcher::assemble(const font::StretchInfo& st, const ItemInfo& info, bool vert, double size, double s) const {
  const double o = font_->minConnectorOverlap() * s;
  const bool anyExtender = std::any_of(st.parts.begin(), st.parts.end(), [](const auto& p) { return p.extender; });
  std::vector<font::StretchPart> parts;
  auto expand = [&](int n) {
    parts.clear();
    for (const auto& p : st.parts)
      for (int k = 0; k < (p.extender ? n : 1); ++k) parts.push_back(p);
  };
  if (!anyExtender) {
    parts = st.parts;
  } else {
    double fixedLen = 0, extLen = 0;
    int fixedCount = 0, extCount = 0;
    for (const auto& p : st.parts) {
      if (p.extender)
        extLen += p.fullAdvance * s, ++extCount;
      else
        fixedLen += p.fullAdvance * s, ++fixedCount;
    }
    // Finds the fewest extender repeats that reach the size at minimum overlap. Fixed parts 5 + 5,
    // an extender of 4, an overlap of 1 and a size of 20 give 12, 15, 18, 21, so n = 4.
    int n = 1;
    while (n < kMaxRepeats && fixedLen + n * extLen - (fixedCount + n * extCount - 1) * o < size) ++n;
    expand(n);
  }
  double total = 0;
  for (const auto& p : parts) total += p.fullAdvance * s;
  const size_t J = parts.empty() ? 0 : parts.size() - 1;
  std::vector<double> overlap(J, o);
  if (J >= 1 && total > size) {
    // The excess is spread over the joints: 26 - 20 over 5 joints is 1.2 each. A joint is capped
    // by its shorter connector but keeps the minimum overlap, so the result can stay longer than
    // asked.
    const double g = std::max(o, (total - size) / static_cast<double>(J));
    for (size_t k = 0; k < J; ++k)
      overlap[k] = std::max(o, std::min(g, std::min(parts[k].endConnector, parts[k + 1].startConnector) * s));
  }
  auto list = std::make_shared<std::vector<DisplayItem>>();
  // Height and depth are the parts' own, negative ones included: a brace's parts sit well above
  // the baseline, and that space must not count as part of the shape.
  constexpr double kNone = -std::numeric_limits<double>::infinity();
  double p = 0, widest = 0, maxH = kNone, maxD = kNone;
  for (size_t k = 0; k < parts.size(); ++k) {
    const auto& m = font_->metrics(parts[k].glyph);
    GlyphItem g;
    g.info = info;
    g.font = font_;
    g.glyph = parts[k].glyph;
    g.scale = s;
    g.mirrorable = true;
    if (vert) {
      g.x = 0;
      // Parts stack upward from the baseline; adding the depth puts the part's bottom edge, not
      // its baseline, at p.
      g.y = -(p + m.depth * s);
      widest = std::max(widest, m.advance * s);
    } else {
      g.x = p - m.inkLeft * s;
      g.y = 0;
      maxH = std::max(maxH, m.height * s);
      maxD = std::max(maxD, m.depth * s);
    }
    list->push_back(g);
    p += parts[k].fullAdvance * s;
    if (k < J) p -= overlap[k];
  }
  if (vert) {
    const double firstInk = parts.empty() ? 0 : font_->metrics(parts[0].glyph).inkRight * s;
    return Box(std::max(firstInk, widest), p, 0, st.italicsCorrection * s, 0, std::move(list));
  }
  // Without parts the maxima are still minus infinity and must not reach the box.
  if (parts.empty()) maxH = maxD = 0;
  return Box(p, maxH, maxD, 0, 0, std::move(list));
}

}  // namespace kolvane::layout
