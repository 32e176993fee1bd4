// Total-fit line breaking of paragraph cells and of over-wide fraction parts.
#include <cmath>
#include <limits>

#include "detail/engine.h"

namespace kolvane::layout::detail {

namespace {
// Cost of a candidate that no line has reached yet.
constexpr double kInf = std::numeric_limits<double>::infinity();
bool forced(const Chunk& c) { return c.penalty && *c.penalty <= -10000; }
}  // namespace

// Puts chunks from first to last, both included, in drawing order. Each run of rtl chunks is
// reversed and the others stay in place: A, b, c, d, E with b to d rtl becomes A, d, c, b, E.
std::vector<Box> Engine::visualOrder(const std::vector<Chunk>& cs, size_t first, size_t last) {
  std::vector<Box> out;
  size_t i = first;
  while (i <= last) {
    if (!cs[i].rtl) {
      out.push_back(cs[i].box);
      ++i;
      continue;
    }
    size_t j = i;
    while (j + 1 <= last && cs[j + 1].rtl == cs[i].rtl) ++j;
    // Counts down from j to i inclusive; testing before the decrement keeps the unsigned index
    // from wrapping at 0.
    for (size_t k = j + 1; k-- > i;) out.push_back(cs[k].box);
    i = j + 1;
  }
  return out;
}

// Picks the breaks with the lowest total cost over the whole paragraph: cost[k] is the best cost
// of lines ending at candidate k, and prev[k] the candidate where the last of them starts. The
// chosen lines are then trimmed, refitted and, if asked, justified. At least one line is returned,
// even for no chunks.
std::vector<Box> Engine::breakLines(const std::vector<Chunk>& cs, const LayoutContext&, double A, bool justifyLines) {
  const size_t n = cs.size();
  if (n == 0) return {Box()};
  // The -1 stands for the start of the paragraph, so the first line begins at chunk -1 + 1 = 0. A
  // penalty of 10000 or more forbids a break, but the last chunk is always a candidate.
  std::vector<long> cand{-1};
  for (size_t i = 0; i + 1 < n; ++i)
    if (cs[i].penalty && *cs[i].penalty < 10000) cand.push_back(static_cast<long>(i));
  cand.push_back(static_cast<long>(n - 1));
  // Running sums: chunks f to l together measure W[l + 1] - W[f].
  std::vector<double> W(n + 1, 0);
  for (size_t i = 0; i < n; ++i) W[i + 1] = W[i] + cs[i].box.width;
  // Trimmed range after candidate a up to candidate b (inclusive chunk indices), or empty.
  auto firstOf = [&](long from, long to) {
    while (from <= to && cs[from].discardable) ++from;
    return from;
  };
  auto lastOf = [&](long from, long to) {
    while (to >= from && cs[to].discardable) --to;
    return to;
  };
  // Discardable chunks at either end of a line do not count, and a line of nothing else has width
  // 0.
  auto width = [&](long from, long to) {
    const long f = firstOf(from, to), l = lastOf(f, to);
    return l < f ? 0.0 : W[l + 1] - W[f];
  };
  const size_t m = cand.size();
  std::vector<double> cost(m, kInf);
  std::vector<long> prev(m, -1);
  cost[0] = 0;
  // A zero or negative width still gives lines: treat it as a tiny positive width.
  const double avail = A > 0 ? A : 1e-9;
  for (size_t k = 1; k < m; ++k) {
    const bool lastCand = k == m - 1;
    const long endChunk = cand[k];
    const double p = lastCand ? 0 : *cs[endChunk].penalty;
    // Tries the nearest start first, so the line grows with each step.
    for (size_t ii = k; ii-- > 0;) {
      const size_t i = ii;
      // Starting any earlier would run the line across a forced break.
      if (i < k - 1 && forced(cs[cand[i + 1]])) break;
      if (cost[i] == kInf) continue;
      const long from = cand[i] + 1;
      double N = width(from, endChunk);
      // The break box is drawn only when the line ends here, so only then does it take up room.
      if (!lastCand && cs[endChunk].breakBox) N += cs[endChunk].breakBox->width;
      double b;
      if (N > avail) {
        bool refitOk = false;
        // An over-wide line is accepted without a badness if a chunk can be laid out again
        // narrower and the rest fills less than 80% of the width.
        for (long c = from; c <= endChunk; ++c)
          if (cs[c].refit && N - cs[c].box.width < 0.8 * avail) refitOk = true;
        if (refitOk) {
          b = 0;
        } else if (k - i > 1) {
          // Adding chunks further back is not expected to help once the line is half as wide again
          // as allowed; below that, only this start is skipped.
          if (N > 1.5 * avail) break;
          continue;
        } else {
          // With no break inside, an over-wide line has to be allowed, or later candidates could
          // become unreachable. The large base cost makes it a last resort.
          b = (N - avail) * 10000 + 1000000;
        }
      } else if (lastCand) {
        if (i == 0)
          b = 0;
        else {
          // A last line is penalised only below 40% of the width: at 20%, r is 0.5 and the badness
          // 250.
          const double r = (0.4 - N / avail) / 0.4;
          b = r > 0 ? 1000 * r * r : 0;
        }
      } else {
        const double r = (avail - N) / avail;
        b = 1000 * r * r;
      }
      // The fixed 1000 for each line favours fewer lines.
      const double total = cost[i] + b + p + 1000;
      if (total < cost[k]) cost[k] = total, prev[k] = static_cast<long>(i);
    }
  }
  std::vector<size_t> ends;
  // Follows the chosen starts back from the end, so the breaks come out last to first.
  for (long k = static_cast<long>(m - 1); k > 0; k = prev[k]) {
    ends.push_back(static_cast<size_t>(k));
    if (prev[k] < 0) break;
  }
  std::reverse(ends.begin(), ends.end());
  std::vector<Box> lines;
  size_t prevCand = 0;
  for (size_t e = 0; e < ends.size(); ++e) {
    const size_t k = ends[e];
    const bool lastLine = e + 1 == ends.size();
    const long from = firstOf(cand[prevCand] + 1, cand[k]);
    const long to = lastOf(from, cand[k]);
    prevCand = k;
    if (to < from) {
      lines.push_back(Box());
      continue;
    }
    const double natural = W[to + 1] - W[from];
    // A copy, because refitting and justifying replace boxes.
    std::vector<Chunk> range(cs.begin() + from, cs.begin() + to + 1);
    for (auto& c : range) {
      if (!c.refit || natural <= avail) continue;
      // The room left for this chunk once the others have their natural width.
      const double target = avail - (natural - c.box.width);
      if (target > 0) {
        Box nb = c.refit(target);
        if (nb.width < c.box.width) c.box = nb;
      }
    }
    std::vector<Box> boxes = visualOrder(range, 0, range.size() - 1);
    double breakW = 0;
    if (!lastLine && cs[cand[k]].breakBox) {
      boxes.push_back(*cs[cand[k]].breakBox);
      breakW = cs[cand[k]].breakBox->width;
    }
    const bool endsForced = static_cast<size_t>(cand[k]) + 1 < n && forced(cs[cand[k]]);
    if (justifyLines && !lastLine && !endsForced && range.size() > 2) {
      std::vector<size_t> stretch;
      // Only inner chunks stretch, which keeps both edges of the line fixed.
      for (size_t c = 1; c + 1 < range.size(); ++c)
        if (range[c].stretchable) stretch.push_back(c);
      const double slack = avail - natural - breakW;
      if (!stretch.empty() && slack > 0) {
        // Shares the slack equally: 3 over six gaps adds 0.5 to each. The drawing order is then
        // rebuilt from the widened blanks.
        for (size_t c : stretch) range[c].box = Box::blank(range[c].box.width + slack / stretch.size());
        boxes = visualOrder(range, 0, range.size() - 1);
        if (cs[cand[k]].breakBox) boxes.push_back(*cs[cand[k]].breakBox);
      }
    }
    lines.push_back(boxes.empty() ? Box() : Box::hbox(boxes));
  }
  if (lines.empty()) lines.push_back(Box());
  return lines;
}

// Breaks the node into lines and stacks them in a box of exactly the given width. Anchor b puts
// the last baseline at 0, m centres the stack on the math axis, and any other value keeps the
// first baseline at 0.
Box Engine::paragraph(const MathNode& node, const LayoutContext& ctx, std::u16string_view anchor,
                      std::u16string_view align, double width) {
  Pieces ps;
  {
    Restore<bool> c(collecting, true);
    Restore<int> d(rowDepth, 0);
    Restore<bool> j(justify, align == u"j");
    if (const auto* r = node.as<RowNode>())
      rowPieces(kids(*r), ctx, ps);
    else
      pieces(node, ctx, ps);
  }
  const auto lines = breakLines(chunks(std::move(ps), LineBreaking::display), ctx, width, align == u"j");
  const double s = ctx.scale();
  std::vector<double> y(lines.size(), 0);
  for (size_t i = 1; i < lines.size(); ++i)
    y[i] = y[i - 1] + std::max(1.2 * s, lines[i - 1].depth + lines[i].height + 0.1);
  double shift = 0;
  if (anchor == u"b")
    shift = -y.back();
  else if (anchor == u"m")
    shift = -ctx.c(MathConstant::axisHeight) - (y.back() + lines.back().depth - lines.front().height) / 2;
  std::vector<Box::Placed> placed;
  for (size_t i = 0; i < lines.size(); ++i) {
    const double dx = align == u"c" ? (width - lines[i].width) / 2 : align == u"r" ? width - lines[i].width : 0;
    placed.push_back({lines[i], y[i] + shift, dx});
  }
  return Box::vbox(placed, width);
}

// Returns the node unbroken if it fits or gives just one line. Otherwise the lines are centred on
// the widest of them, and the last line keeps baseline 0 while the earlier ones are stacked
// upwards from it.
Box Engine::brokenCentred(const MathNode& node, const LayoutContext& ctx, double width) {
  Box whole = nodeBox(node, ctx);
  if (!(whole.width > width)) return whole;
  Pieces ps;
  {
    Restore<bool> c(collecting, true);
    if (const auto* r = node.as<RowNode>())
      rowPieces(kids(*r), ctx, ps);
    else
      pieces(node, ctx, ps);
  }
  const auto lines = breakLines(chunks(std::move(ps), LineBreaking::display), ctx, width, false);
  if (lines.size() <= 1) return whole;
  const double s = ctx.scale();
  double w = 0;
  for (const auto& l : lines) w = std::max(w, l.width);
  std::vector<double> y(lines.size(), 0);
  for (size_t i = lines.size() - 1; i-- > 0;)
    y[i] = y[i + 1] - std::max(1.2 * s, lines[i + 1].height + lines[i].depth + 0.1);
  std::vector<Box::Placed> placed;
  for (size_t i = 0; i < lines.size(); ++i) placed.push_back({lines[i], y[i], (w - lines[i].width) / 2});
  return Box::vbox(placed, w);
}

}  // namespace kolvane::layout::detail
