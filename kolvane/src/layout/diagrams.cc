// tikz-cd diagrams: the cell grid, edges as cubic curves between cell borders, labels, tips, and
// the gaps that labels and later crossing edges cut into lines.
#include <cmath>
#include <numbers>

#include "detail/diagram_geometry.h"
#include "detail/engine.h"

namespace kolvane::layout::detail {

namespace g = geometry;

namespace {

// One drawn arrow before it becomes display items.
struct ArrowShape {
  // Keeps the address of the arrow, not a copy, so the node's arrow list must outlive the shape.
  // The other parts are moved in. Crossing gaps start empty, since they depend on arrows that have
  // not been reached yet.
  ArrowShape(const DiagramArrow& a, std::vector<g::Polyline> l, std::vector<g::Path> t, std::vector<g::Rect> r)
      : arrow(&a), lines(std::move(l)), tips(std::move(t)), labelGaps(std::move(r)) {}
  const DiagramArrow* arrow;
  std::vector<g::Polyline> lines;  // none, one, or two for a double line
  std::vector<g::Path> tips;
  // Padded rectangles of the arrow's own description labels. They cut its lines, while its tips
  // are stroked whole.
  std::vector<g::Rect> labelGaps;
  std::vector<g::Gap> crossingGaps;  // cut by arrows drawn later with crossingOver
};

// The extent of the diagram with y growing downwards. It only ever grows: each call widens it to
// hold one more rectangle.
struct Bounds {
  double left = 0, top = 0, right = 0, bottom = 0;
  void take(double l, double t, double r, double b) {
    left = std::min(left, l), top = std::min(top, t), right = std::max(right, r), bottom = std::max(bottom, b);
  }
};

// Values within 0.05 of zero count as zero, so a label beside a nearly horizontal edge moves
// straight up or down. A normal of (0.03, -0.99) gives (0, -1).
double signOf(double v) { return std::abs(v) < 0.05 ? 0 : v > 0 ? 1 : -1; }

}  // namespace

// Draws on a dash budget held by the engine. With 8 left, a line needing 10 is refused and the 8
// remain for shorter ones; the caller then strokes it solid. The negated comparison also refuses
// NaN, which would otherwise poison the budget.
bool Engine::takeDashes(double length, double period) {
  const double n = length / period;
  if (!(n <= dashesLeft)) return false;
  dashesLeft -= n;
  return true;
}

// Works in three passes: cells are measured and placed, arrows become shapes, and shapes become
// display items. The last pass must wait until every arrow is known, because a later arrow may
// still cut gaps into an earlier one. Until the return, coordinates start at the grid's top left
// corner with y downwards.
Box Engine::diagram(const DiagramNode& n, const LayoutContext& ctx) {
  const LayoutContext dc = ctx.withStyle(MathStyle::text, false);
  const double m = dc.scale();
  const double x = main.xHeight() * m;
  const double axis = dc.c(MathConstant::axisHeight);
  const double th = thick(dc.c(MathConstant::fractionRuleThickness));
  const double rowSep = n.rowSep ? dc.length(*n.rowSep) : 1.8 * m;
  const double colSep = n.columnSep ? dc.length(*n.columnSep) : 2.4 * m;
  // The double line copies the spacing of the equals sign's bars. With z = 0.367, axis = 0.25 and
  // th = 0.04, the clear gap dd is 0.154 and each line's centre lies 0.097 from the curve. The gap
  // never falls below one line thickness.
  const int eq = main.glyph(U'=');
  const double z = eq > 0 ? main.metrics(eq).height * m : 0.367 * m;
  const double dd = std::max(2 * (z - axis - th), th);
  const double halfSpacing = dd / 2 + th / 2;

  const int cols = n.columnCount();
  const int rows = static_cast<int>(n.rows.size());
  // Everything below reads the first and last row and column, so an empty grid must leave here.
  if (rows == 0 || cols <= 0) return Box();

  // Cells, column half-widths, row heights and depths. Only the cells a row has are stored: the
  // missing ones are empty boxes, which the starting values already cover, and a grid of one long
  // row and one long column must not cost rows × columns boxes.
  const Box none;
  std::vector<std::vector<Box>> cells(rows);
  std::vector<double> hw(cols, x), ht(rows, 0.85 * x), dp(rows, 0.85 * x);
  for (int i = 0; i < rows; ++i) {
    cells[i].resize(n.rows[i].size());
    for (size_t j = 0; j < n.rows[i].size(); ++j) {
      if (!n.rows[i][j]) continue;
      const Box& b = cells[i][j] = nodeBox(*n.rows[i][j], dc);
      // The margin of x at the sides, and of 0.85 x above and below, is part of the cell. cellRect
      // repeats the same figures and must stay in step with them.
      hw[j] = std::max(hw[j], b.width / 2 + x);
      ht[i] = std::max(ht[i], b.height + 0.85 * x);
      dp[i] = std::max(dp[i], b.depth + 0.85 * x);
    }
  }
  auto cellBox = [&](int i, int j) -> const Box& {
    return static_cast<size_t>(j) < cells[i].size() ? cells[i][j] : none;
  };
  // X holds column centres and Y row baselines. Normally half-widths 0.5 and 0.7 with a separation
  // of 2.4 put the centres 3.6 apart. Measured between origins they are 2.4 apart whatever the
  // cells hold, so large cells may overlap.
  std::vector<double> X(cols), Y(rows);
  X[0] = hw[0];
  for (int j = 1; j < cols; ++j)
    X[j] = X[j - 1] + (n.columnSepBetweenOrigins ? colSep : hw[j - 1] + colSep + hw[j]);
  Y[0] = ht[0];
  for (int i = 1; i < rows; ++i) Y[i] = Y[i - 1] + (n.rowSepBetweenOrigins ? rowSep : dp[i - 1] + rowSep + ht[i]);
  Bounds bounds{0, 0, X[cols - 1] + hw[cols - 1], Y[rows - 1] + dp[rows - 1]};

  std::vector<DisplayItem> cellItems, labelItems;
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < static_cast<int>(cells[i].size()); ++j) {
      const Box& b = cells[i][j];
      if (b.itemCount() == 0) continue;
      const ItemList moved = b.itemsAt(X[j] - b.width / 2, Y[i]);
      cellItems.insert(cellItems.end(), moved->begin(), moved->end());
    }

  // The padded rectangle where edges start and end. It follows the cell's own box and not the
  // column's width, so an arrow reaches a narrow cell in a wide column. A missing cell still gets
  // its margins.
  auto cellRect = [&](int i, int j) {
    const Box& b = cellBox(i, j);
    return g::Rect{X[j] - b.width / 2 - x, Y[i] - b.height - 0.85 * x, X[j] + b.width / 2 + x,
                   Y[i] + b.depth + 0.85 * x};
  };
  auto inGrid = [&](int r, int c) { return r >= 0 && r < rows && c >= 0 && c < cols; };

  std::vector<ArrowShape> shapes;
  for (const DiagramArrow& a : n.arrows) {
    if (!inGrid(a.fromRow, a.fromCol) || !inGrid(a.toRow, a.toCol)) continue;
    // An arrow from a cell to itself has no direction, and the unit vector below needs one.
    if (a.fromRow == a.toRow && a.fromCol == a.toCol) continue;
    // Edges aim at the math axis of each row, which lies above the baseline, hence the minus.
    g::Point p0{X[a.fromCol], Y[a.fromRow] - axis}, p1{X[a.toCol], Y[a.toRow] - axis};
    const g::Point dir = g::unit(g::sub(p1, p0)), nrm = g::left(dir);
    // Both ends move before the borders are looked up, so parallel arrows with different shifts
    // meet the cells at different points.
    if (a.shift) {
      const g::Point by = g::mul(nrm, dc.length(*a.shift));
      p0 = g::add(p0, by), p1 = g::add(p1, by);
    }
    const double bend = std::isfinite(a.bend) ? a.bend : 0;
    const double theta = bend * std::numbers::pi / 180;
    // Both directions lean towards the same normal, which makes a symmetric bow. A bend of 30
    // gives 0.866 dir + 0.5 nrm at the start and -0.866 dir + 0.5 nrm at the end; a negative bend
    // bows to the other side.
    const g::Point out = g::add(g::mul(dir, std::cos(theta)), g::mul(nrm, std::sin(theta)));
    const g::Point in = g::add(g::mul(dir, -std::cos(theta)), g::mul(nrm, std::sin(theta)));
    const g::Point v = g::border(p0, out, cellRect(a.fromRow, a.fromCol));
    const g::Point w = g::border(p1, in, cellRect(a.toRow, a.toCol));
    g::Curve curve{v, {}, {}, w};
    if (bend != 0) {
      const double k = 0.3915 * g::len(g::sub(w, v));
      curve.c1 = g::add(v, g::mul(out, k));
      curve.c2 = g::add(w, g::mul(in, k));
    } else {
      // Control points at the thirds make the cubic run evenly along the straight line, so a label
      // position of 0.25 lies exactly a quarter of the way.
      curve.c1 = g::add(v, g::mul(g::sub(w, v), 1.0 / 3));
      curve.c2 = g::add(v, g::mul(g::sub(w, v), 2.0 / 3));
    }

    std::vector<g::Rect> labelGaps;
    for (const DiagramLabel& l : a.labels) {
      const bool center = l.placement == DiagramLabelPlacement::center;
      const LayoutContext lc = center ? dc : dc.withStyle(MathStyle::script, false);
      const std::optional<LatexColor> color = l.color ? l.color : a.color ? a.color : lc.color;
      // Laid out in the label's colour: glyphs take the context's colour as they are made, so a
      // decoration alone would never reach them inside a coloured formula.
      const Box b = (l.body ? nodeBox(*l.body, lc.withColor(color)) : Box()).decorate(std::nullopt, color);
      const double pos = std::isfinite(l.pos) ? l.pos : 0.5;
      g::Point pt = curve.at(pos);
      g::Point nl = g::left(curve.tangent(pos));
      if (l.swap) nl = g::mul(nl, -1);
      // Half the label's size plus a clearance of half x on each side.
      const double I = b.width / 2 + 0.5 * x, J = (b.height + b.depth) / 2 + 0.5 * x;
      switch (l.placement) {
        case DiagramLabelPlacement::automatic:
          pt = g::add(pt, {signOf(nl.x) * I, signOf(nl.y) * J});
          break;
        case DiagramLabelPlacement::above:
          pt.y -= J;
          break;
        case DiagramLabelPlacement::below:
          pt.y += J;
          break;
        case DiagramLabelPlacement::left:
          pt.x -= I;
          break;
        case DiagramLabelPlacement::right:
          pt.x += I;
          break;
        case DiagramLabelPlacement::description:
          labelGaps.push_back({pt.x - I, pt.y - J, pt.x + I, pt.y + J});
          break;
        case DiagramLabelPlacement::center:
          break;
      }
      // Centres the label's whole height on the point. Height 0.7 and depth 0.2 put the baseline
      // 0.25 below it, leaving 0.45 on either side.
      const double lx = pt.x - b.width / 2, bl = pt.y + (b.height - b.depth) / 2;
      const ItemList moved = b.itemsAt(lx, bl);
      labelItems.insert(labelItems.end(), moved->begin(), moved->end());
      bounds.take(lx, bl - b.height, lx + b.width, bl + b.depth);
    }
    // An undrawn arrow still shows its labels and widens the bounds by them. It never enters the
    // shapes, so it neither cuts other lines nor is cut.
    if (!a.drawn) continue;

    const bool dbl = a.doubleLine;
    const double C = dbl ? 0.3 * m : 0.25 * m, B = dbl ? 0.3 * m : 0.19 * m;
    // The full curve serves the bounds and the crossings, the trimmed one is what gets stroked.
    // Trimming makes room for the tips, and on a very short edge it may leave no line at all.
    const g::Polyline e = curve.flatten();
    const g::Polyline trimmed = g::trimPolyline(e, g::tipCut(a.tail, dbl, C, B, halfSpacing, th),
                                                g::tipCut(a.head, dbl, C, B, halfSpacing, th));
    std::vector<g::Polyline> lines;
    if (trimmed.size() >= 2) {
      if (dbl) {
        lines.push_back(g::offsetPolyline(trimmed, halfSpacing));
        lines.push_back(g::offsetPolyline(trimmed, -halfSpacing));
      } else {
        lines.push_back(trimmed);
      }
    }
    std::vector<g::Path> tips = g::tip(a.head, w, curve.tangent(1), dbl, C, B);
    for (g::Path& t : g::tip(a.tail, v, g::mul(curve.tangent(0), -1), dbl, C, B, true)) tips.push_back(std::move(t));
    for (const g::Point& q : e) bounds.take(q.x - B, q.y - B, q.x + B, q.y + B);
    ArrowShape shape(a, std::move(lines), std::move(tips), std::move(labelGaps));
    // Only arrows listed earlier are cut, since this one joins the shapes afterwards. A shallow
    // crossing needs a longer gap: a sine of 0.5 doubles it, and the floor of 0.3 stops the growth
    // at about 3.3 times.
    if (a.crossingOver) {
      for (ArrowShape& earlier : shapes)
        for (const g::Polyline& line : earlier.lines)
          for (const g::Crossing& c : g::crossings(line, e))
            earlier.crossingGaps.push_back({c.point, (0.75 * x + th) / std::max(c.sine, 0.3)});
    }
    shapes.push_back(std::move(shape));
  }

  std::vector<DisplayItem> items = std::move(cellItems);
  // One id for every arrow, computed only when an item's id is first read.
  const ItemInfo nodeInfo = info(n);
  for (const ArrowShape& s : shapes) {
    ItemInfo inf = nodeInfo;
    inf.span = s.arrow->span;
    const std::optional<LatexColor> color = s.arrow->color ? s.arrow->color : dc.color;
    auto stroke = [&](g::Path commands) {
      PathItem p;
      p.color = color;
      p.info = inf;
      p.commands = std::move(commands);
      p.strokeWidth = th;
      items.push_back(std::move(p));
    };
    for (const g::Polyline& line : s.lines)
      for (const g::Polyline& piece : g::cutPolyline(line, s.labelGaps, s.crossingGaps)) {
        // The pattern is measured for each piece left between gaps. Solid lines never reach
        // takeDashes, so they cost no budget.
        const bool dots = s.arrow->line == DiagramLine::dotted;
        const double on = dots ? th : 7 * th, off = dots ? 0.2 * m : 4 * th;
        double length = 0;
        for (size_t i = 0; i + 1 < piece.size(); ++i) length += g::len(g::sub(piece[i + 1], piece[i]));
        g::Path commands = s.arrow->line != DiagramLine::solid && takeDashes(length, on + off)
                               ? g::dashed(piece, on, off)
                               : g::polyline(piece);
        if (!commands.empty()) stroke(std::move(commands));
      }
    for (const g::Path& t : s.tips) stroke(t);
  }
  // Labels go in last and therefore lie over the cells and edges.
  items.insert(items.end(), labelItems.begin(), labelItems.end());

  // A single row keeps its own baseline and lines up with surrounding text. Several rows are
  // centred on it by the grid's height, without regard to labels that stick out.
  const double baseline = rows == 1 ? Y[0] : (Y[rows - 1] + dp[rows - 1]) / 2;
  const Box raw = Box(bounds.right - bounds.left, baseline - bounds.top, bounds.bottom - baseline)
                      .withItems(std::move(items));
  // The items are shifted by the same offsets that gave the size, so the left edge becomes 0 and
  // the chosen baseline y = 0.
  return Box(raw.width, raw.height, raw.depth, 0, 0, raw.itemsAt(-bounds.left, -baseline))
      .decorate(std::nullopt, dc.color);
}

}  // namespace kolvane::layout::detail
