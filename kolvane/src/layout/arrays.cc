// Arrays and alignments: every table-like structure of a formula. Cells are laid out once, then
// the columns, rows and rules are measured and everything is placed in table coordinates (x right
// from the left edge, y down from the top edge) before the table is moved onto its reference line.
#include <algorithm>
#include <map>
#include <set>

#include "detail/array_layout.h"
#include "detail/engine.h"

namespace kolvane::layout::detail {

namespace {

using Rules = std::pair<std::vector<LineStyle>, std::vector<LineStyle>>;

// One laid-out cell. Text between rows is stored as a single cell with full set, span 0 and column
// 0, so code that works with columns or spans must test full first.
struct Cell {
  Cell(Box b, int s, std::u16string a) : box(std::move(b)), span(s), align(std::move(a)) {}
  Box box;
  const MathNode* source = nullptr;  // kept when the cell holds fills, to lay it out again wider
  const MultiRowNode* multirow = nullptr;
  Box real;  // the multirow's content; the cell's own box is a placeholder of its width
  int span = 1;
  // The alignment of a \multicolumn's own specification if it has one, otherwise the default of
  // the cell's first column.
  std::u16string align;
  // background is painted over the cell's own columns, rowBackground over the whole table width.
  std::optional<LatexColor> background, rowBackground;
  // Set for a \multicolumn only: the rules at its left edge, then those at its right edge. An
  // empty pair still counts as set and suppresses the specification's rule at that edge.
  std::optional<Rules> rules;
  bool full = false;
  bool shortText = false;
  bool lead = false;  // an empty group goes in front, so a leading relation gets its spacing
  size_t column = 0;
};

// The kinds that default to display style, get the jot between rows and use the tighter delimiter
// sizing in arrayBox.
bool isAlignKind(ArrayKind k) {
  return k == ArrayKind::aligned || k == ArrayKind::gathered || k == ArrayKind::equation ||
         k == ArrayKind::multline;
}

const AlignColumn* firstAlign(const std::vector<ColumnPtr>& cols) {
  for (const auto& c : cols)
    if (const auto* a = dynamic_cast<const AlignColumn*>(c.get())) return a;
  return nullptr;
}

// Matches only a row whose single item is a text group with cmd set; a row with anything beside
// the group is an ordinary cell.
const TextGroupNode* interTextGroup(const MathNode& n) {
  const auto* r = n.as<RowNode>();
  if (!r || r->items.size() != 1 || !r->items[0]) return nullptr;
  const auto* t = r->items[0]->as<TextGroupNode>();
  return t && t->cmd ? t : nullptr;
}

// Steps through single-child rows and text groups to a \multirow.
const MultiRowNode* findMultiRow(const MathNode* n) {
  // A row with no or several children ends the search, so a \multirow with material beside it is
  // not found. A null child ends the loop.
  while (n) {
    if (const auto* m = n->as<MultiRowNode>()) return m;
    const RowNode* r = n->as<RowNode>();
    if (!r)
      if (const auto* t = n->as<TextGroupNode>()) r = t->body.get();
    if (!r || r->items.size() != 1) return nullptr;
    n = r->items[0].get();
  }
  return nullptr;
}

// The measures of a table in table coordinates and the items drawn so far.
struct Grid {
  size_t nc = 0, rows = 0;
  // slot[b] is the left edge of boundary b, where its spacer and rules begin; cx[i] is where the
  // content of column i begins, after those and the gap before it.
  std::vector<double> widths, before, after, slot, cx;  // per column; slot has one more entry
  // base holds each row's baseline as a distance down from the table's top; height reaches up from
  // it and depth down.
  std::vector<double> height, depth, base;             // per row
  // W and H are the table's size, m the scale that lengths are multiplied by, and rt the rule
  // thickness.
  double W = 0, H = 0, m = 1, rt = 0;
  ItemInfo inf;
  std::optional<LatexColor> color;
  std::vector<DisplayItem> items;

  double topOf(size_t k) const { return base[k] - height[k]; }
  double bottomOf(size_t k) const { return base[k] + depth[k]; }
  void add(const Box& b, double dx, double dy) {
    const ItemList moved = b.itemsAt(dx, dy);
    items.insert(items.end(), moved->begin(), moved->end());
  }
  // The colour is a parameter because backgrounds bring their own, while rules pass the table's
  // colour.
  void rect(double x, double y, double w, double h, std::optional<LatexColor> c) {
    RectItem r;
    r.color = c;
    r.info = inf;
    r.x = x, r.y = y, r.width = w, r.height = h;
    items.push_back(r);
  }
  // The end points lie on the middle of the line, unlike rect, which takes a top left corner;
  // callers shift by half a thickness accordingly.
  void dashed(double x1, double y1, double x2, double y2, double t) {
    LineItem l;
    l.color = color;
    l.info = inf;
    l.x1 = x1, l.y1 = y1, l.x2 = x2, l.y2 = y2, l.thickness = t, l.dashed = true;
    items.push_back(l);
  }
};

// Vertical rules, merged over runs of rows with the same styles. A row's cells override the
// specification: no rule crosses a spanning cell, and a \multicolumn brings its own edge rules.
// They are looked up per row (the cells are in column order), never stored per boundary.
void drawVerticalRules(Grid& g, const std::vector<std::vector<Cell>>& cells,
                       const std::map<size_t, std::vector<LineStyle>>& seps, const std::map<size_t, Box>& spacerBox) {
  const size_t rows = g.rows, nc = g.nc;
  const double m = g.m, rt = g.rt;
  std::vector<std::vector<size_t>> starts(rows);
  // Runs parallel to starts and points into cells, so cells must not be changed while the rules
  // are drawn.
  std::vector<std::vector<const Cell*>> placedCells(rows);
  std::set<size_t> boundaries;
  for (const auto& [b, s] : seps) boundaries.insert(b);
  for (size_t k = 0; k < rows; ++k)
    for (const auto& c : cells[k]) {
      if (c.full || c.column >= nc) continue;
      starts[k].push_back(c.column);
      placedCells[k].push_back(&c);
      // A \multicolumn can put rules at a boundary where the specification has none, so its right
      // edge is added here. Its left edge is added only at column 0, because elsewhere stylesAt
      // asks the cell to the left of the boundary.
      if (c.rules) {
        boundaries.insert(c.column + static_cast<size_t>(c.span));
        if (c.column == 0) boundaries.insert(0);
      }
    }
  // The lambdas below return references, so the empty list needs a lifetime longer than theirs.
  static const std::vector<LineStyle> none;
  for (const size_t b : boundaries) {
    if (b > nc) continue;
    auto specAt = [&]() -> const std::vector<LineStyle>& {
      auto it = seps.find(b);
      return it == seps.end() ? none : it->second;
    };
    auto stylesAt = [&](size_t k) -> const std::vector<LineStyle>& {
      const auto& st = starts[k];
      if (b == 0) {
        if (!st.empty() && st[0] == 0 && placedCells[k][0]->rules) return placedCells[k][0]->rules->first;
        return specAt();
      }
      // Finds the last cell that starts before b. With cells starting at 0 (span 2) and 2, b = 1
      // gives the first cell, whose end 2 lies past b, so no rule is drawn; at b = 2 the same cell
      // ends exactly there and its own right rules count.
      const auto it = std::lower_bound(st.begin(), st.end(), b);
      // A row of text between rows has no entries in starts, so the specification's rules run on
      // through it.
      if (it == st.begin()) return specAt();
      const Cell& c = *placedCells[k][static_cast<size_t>(it - st.begin()) - 1];
      const size_t end = c.column + static_cast<size_t>(c.span);
      if (end > b) return none;
      if (end == b && c.rules) return c.rules->second;
      return specAt();
    };
    const auto sp = spacerBox.find(b);
    // The rules stand after the spacer material of their boundary, in the order in which
    // measureColumns adds up the boundary's width.
    const double bx = g.slot[b] + (sp == spacerBox.end() ? 0.0 : sp->second.width);
    auto draw = [&](const std::vector<LineStyle>& styles, double y0, double y1) {
      double rx = bx;
      for (const LineStyle s : styles) {
        if (s == LineStyle::solid)
          g.rect(rx, y0, rt, y1 - y0, g.color);
        else
          g.dashed(rx + rt / 2, y0, rx + rt / 2, y1, rt);
        // This step must agree with boundaryWidth in measureColumns, which reserves rt for each
        // rule and 0.2 m between neighbours.
        rx += 0.2 * m + rt;
      }
    };
    if (rows == 0) {
      draw(specAt(), 0, g.H);
      continue;
    }
    // p is the first row of the current run and q the row being tried; q == rows closes the last
    // run. With styles A, A, B the first rule runs from 0 to the bottom of row 1 and the second
    // from there to H. Starting at the previous row's bottom also bridges the space that
    // horizontal rules take between rows.
    size_t p = 0;
    for (size_t q = 1; q <= rows; ++q) {
      if (q < rows && stylesAt(q) == stylesAt(p)) continue;
      draw(stylesAt(p), p == 0 ? 0 : g.bottomOf(p - 1), q == rows ? g.H : g.bottomOf(q - 1));
      p = q;
    }
  }
}

// Horizontal rules at the row boundaries, each centred on its line; the trailing rules come last.
void drawHorizontalRules(Grid& g, const ArrayNode& n) {
  const size_t rows = g.rows, nc = g.nc;
  const double m = g.m;
  for (size_t l = 0; l <= rows; ++l) {
    const std::vector<HLine>& rules = l < rows ? n.rows[l].rules : n.trailingRules;
    // Rules start at the bottom of the row above, in the space that measureRows adds ahead of the
    // next row through ruleSpace.
    double ry = l == 0 ? 0 : g.bottomOf(l - 1);
    for (const HLine& r : rules) {
      ry += r.above * m;
      // An entry of zero thickness draws nothing and only moves the position by its space above
      // and below.
      if (r.thickness == 0) {
        ry += r.below * m;
        continue;
      }
      const bool ranged = r.from || r.to;
      // A range is looked up in the column arrays, so it needs at least one column; with none, the
      // upper limit of the clamp would be -1. An unranged rule only uses W.
      if (!(ranged && nc == 0)) {
        // Turns a column number counted from 1 into an index and pulls it into the table: with
        // three columns, 0 and 1 give 0, and 5 gives 2.
        auto clampCol = [&](int v) {
          return static_cast<size_t>(std::clamp<long>(static_cast<long>(v) - 1, 0, static_cast<long>(nc) - 1));
        };
        // A reversed range (\cline{3-1}) covers the same columns as the ordered one.
        std::optional<size_t> fcol, tcol;
        if (r.from) fcol = clampCol(*r.from);
        if (r.to) tcol = clampCol(*r.to);
        if (fcol && tcol && *fcol > *tcol) std::swap(fcol, tcol);
        // A ranged rule covers the gaps on both sides of its columns, so neighbouring ranges meet.
        // An end that is not given runs to the table's edge.
        const double x0 = fcol ? g.cx[*fcol] - g.before[*fcol] : 0;
        const double x1 = tcol ? g.cx[*tcol] + g.widths[*tcol] + g.after[*tcol] : g.W;
        const double t = Engine::thick(r.thickness * g.rt);
        if (r.style == LineStyle::solid)
          g.rect(x0, ry - t / 2, x1 - x0, t, g.color);
        else
          g.dashed(x0, ry, x1, ry, t);
      }
      ry += r.below * m + 0.2 * m;
    }
  }
}

}  // namespace

// A style set on the node wins over the default of its kind.
MathStyle arrayStyle(const ArrayNode& n) {
  if (n.style) return *n.style;
  return isAlignKind(n.arrayKind) ? MathStyle::display : MathStyle::text;
}

std::u16string defaultAlign(const ArrayNode& n, size_t index, const std::vector<std::u16string>& letters) {
  if (index < letters.size()) return letters[index];
  switch (n.arrayKind) {
    case ArrayKind::matrix: {
      const AlignColumn* a = firstAlign(n.columnsGiven);
      return a ? a->align : u"c";
    }
    case ArrayKind::cases:
      return u"l";
    case ArrayKind::aligned:
      if (n.envKind == ArrayEnv::eqnarray) {
        static const char16_t* const rcl[] = {u"r", u"c", u"l"};
        // The three letters repeat, so index 4 gives c again (4 % 3 = 1).
        return rcl[index % 3];
      }
      return index % 2 == 0 ? u"r" : u"l";
    default:
      return u"c";
  }
}

// Separators before the first alignment column go left and those after the last one go right.
// Clearing at each alignment column drops the inner ones: c|c| leaves a single rule on the right.
Rules edgeRules(const std::vector<ColumnPtr>& cols) {
  Rules out;
  bool seen = false;
  for (const auto& c : cols) {
    if (const auto* s = dynamic_cast<const SeparatorColumn*>(c.get())) {
      (seen ? out.second : out.first).push_back(s->style);
    } else if (dynamic_cast<const AlignColumn*>(c.get())) {
      seen = true;
      out.second.clear();
    }
  }
  return out;
}

bool isInterText(const MathNode& n) {
  const TextGroupNode* t = interTextGroup(n);
  return t && t->interText != InterText::none;
}

bool isShortInterText(const MathNode& n) {
  const TextGroupNode* t = interTextGroup(n);
  return t && t->interText == InterText::shortGaps;
}

// A table's layout depends on its node, its context and these few fields of the engine.
struct Engine::TableMemo {
  // Everything besides the node that same() compares. Any further engine state that influences a
  // table's layout has to be added both here and there, or a box made under other conditions would
  // be reused.
  struct Entry {
    LayoutContext ctx;
    int listDepth, rowDepth;
    bool justify, collecting;
    std::optional<double> availableWidth;
    Box box;
  };
  // Keyed by the node's address, not its content, with one entry for each set of conditions met so
  // far.
  std::map<const ArrayNode*, std::vector<Entry>> entries;
};

// The outermost table owns the memo and nested tables share it. This matters because a cell with
// fills is laid out twice, so without the memo the work for tables nested in such cells would
// double at each level.
Box Engine::array(const ArrayNode& n, const LayoutContext& ctx) {
  TableMemo own;
  // Declared after own, so the engine's pointer is put back before the memo it points to is
  // destroyed.
  std::optional<Restore<TableMemo*>> scope;
  if (!tableMemo) scope.emplace(tableMemo, &own);
  auto same = [&](const TableMemo::Entry& e) {
    const LayoutContext& c = e.ctx;
    return c.font == ctx.font && c.style == ctx.style && c.cramped == ctx.cramped &&
           c.sizeMultiplier == ctx.sizeMultiplier && c.color == ctx.color && c.mathFont == ctx.mathFont &&
           c.textFont == ctx.textFont && c.textMode == ctx.textMode && e.listDepth == listDepth &&
           e.rowDepth == rowDepth && e.justify == justify && e.collecting == collecting &&
           e.availableWidth == availableWidth;
  };
  for (const auto& e : tableMemo->entries[&n])
    if (same(e)) return e.box;
  // Filled before listDepth is raised for a list, so the entry holds the values that a later call
  // will compare on arrival.
  TableMemo::Entry entry{ctx, listDepth, rowDepth, justify, collecting, availableWidth, Box()};
  if (n.envKind != ArrayEnv::list) {
    entry.box = arrayBox(n, ctx);
  } else {
    // Read before the depth is raised: the outermost list is placed like any other table, while a
    // list inside a list hangs from its first row's baseline.
    const bool hang = listDepth > 0;
    Restore<int> depth(listDepth, listDepth + 1);
    entry.box = arrayBox(n, ctx, hang);
  }
  tableMemo->entries[&n].push_back(entry);
  return entry.box;
}

namespace {

// What a table's column specification gives: the alignment letters, the widths and line
// alignments of paragraph columns, and the separators and spacer material at each boundary.
struct ColumnPlan {
  std::vector<std::u16string> letters;
  // parWidth and parAlign are keyed by column and always filled together; seps and spacers are
  // keyed by boundary, 0 being the left edge of the table.
  std::map<size_t, double> parWidth;
  std::map<size_t, std::u16string> parAlign;
  std::map<size_t, std::vector<LineStyle>> seps;
  std::map<size_t, const RowNode*> spacers;
};

// Kinds other than array get an empty plan; their letters are filled in later from defaultAlign.
ColumnPlan columnPlanOf(const ArrayNode& n, const LayoutContext& tc) {
  ColumnPlan spec;
  if (n.arrayKind != ArrayKind::array) return spec;
  for (const auto& col : n.columnsGiven) {
    // The number of alignment columns so far serves both as the index of the next column and as
    // the boundary to its left. For |c||r| this gives one separator at 0, two at 1 and one at 2.
    const size_t at = spec.letters.size();
    if (const auto* a = dynamic_cast<const AlignColumn*>(col.get())) {
      if (a->width) {
        spec.parWidth[at] = tc.length(*a->width);
        spec.parAlign[at] = a->lineAlign();
      }
      spec.letters.push_back(a->align);
    } else if (const auto* s = dynamic_cast<const SeparatorColumn*>(col.get())) {
      spec.seps[at].push_back(s->style);
    } else if (const auto* sp = dynamic_cast<const SpacerColumn*>(col.get())) {
      // A boundary keeps a single spacer, the last one given. It is entered even when its body is
      // null, as its mere presence removes the column gaps there.
      spec.spacers[at] = sp->body.get();
    }
  }
  return spec;
}

// Lays out a cell's content, with its fills at the given width; what this makes lives only as
// long as the layout of the cell.
class CellLayer {
 public:
  // The context is kept by reference, so it must outlive this object.
  CellLayer(Engine& e, const ArrayNode& n, const LayoutContext& tc) : e_(e), tc_(tc) {
    empty = e.make(std::make_unique<RowNode>(n.span));
    auto emptyGroup = std::make_unique<RowNode>(n.span);
    emptyGroup->braced = true;
    group_ = e.make(std::move(emptyGroup));
  }

  Box operator()(const MathNode* node, std::optional<double> fill, bool lead) {
    // Declared ahead of the Restore, so the engine stops pointing at the arena before it is
    // destroyed. The nodes made for the fills have to stay alive until nodeBox returns.
    std::vector<NodePtr> arena;
    Restore<std::vector<NodePtr>*> keep(e_.fillNodes, &arena);
    if (fill) {
      // Worked out at the first cell with fills and then reused, since all cells share one
      // context.
      if (!fillScale_) fillScale_ = fillScale(e_, tc_);
      node = e_.withFills(*node, *fill, fillScale_->label, fillScale_->dot);
    }
    if (lead) node = keepNode(e_, std::make_unique<BorrowedRow>(NodeList{group_, node}, node->span));
    return e_.nodeBox(*node, tc_);
  }

  const MathNode* empty = nullptr;  // stands for a missing cell

 private:
  Engine& e_;
  const LayoutContext& tc_;
  const MathNode* group_ = nullptr;
  std::optional<FillScale> fillScale_;
};

// A \multirow's content: as it is, or set as a paragraph of the given width.
Box multiRowContent(Engine& e, const MultiRowNode& mr, const LayoutContext& tc, const MathNode* empty) {
  const MathNode* body = mr.body ? mr.body.get() : empty;
  if (!mr.width) return e.nodeBox(*body, tc);
  const MathNode* para = body;
  if (const auto* br = body->as<RowNode>()) {
    auto t = std::make_unique<Borrowed<TextGroupNode>>(br->span);
    // The row still belongs to the \multirow node, so the wrapper must not free it. The cast is
    // needed because the group's body holds a non-const pointer.
    t->body.reset(const_cast<RowNode*>(br));
    para = e.make(std::move(t));
  }
  return e.paragraph(*para, tc, u"l", u"l", tc.length(*mr.width));
}

// Every cell laid out once, row by row; text between rows fills its row. Gives the number of
// columns and pads the letters to it.
std::vector<std::vector<Cell>> layCells(Engine& e, const ArrayNode& n, const LayoutContext& tc, ColumnPlan& spec,
                                        CellLayer& layCell, size_t& nc) {
  const ArrayKind kind = n.arrayKind;
  const bool eqnarray = n.envKind == ArrayEnv::eqnarray;
  std::vector<std::u16string>& letters = spec.letters;
  size_t longest = 0;
  for (const auto& r : n.rows) longest = std::max(longest, r.cells.size());
  // Keeps a huge \multicolumn count from creating that many columns. The limit is the number of
  // specified columns, or 10 without a specification, raised to the longest row's cell count and
  // capped at 1 << 20.
  const int spanLimit = static_cast<int>(std::min<size_t>(
      std::max<size_t>(letters.empty() ? 10 : letters.size(), longest), 1u << 20));
  const size_t rows = n.rows.size();
  std::vector<std::vector<Cell>> cells(rows);
  nc = letters.size();
  for (size_t k = 0; k < rows; ++k) {
    const ArrayRow& row = n.rows[k];
    if (row.cells.size() == 1 && row.cells[0] && isInterText(*row.cells[0])) {
      Cell c(e.nodeBox(*row.cells[0], tc), 0, u"l");
      c.full = true;
      c.shortText = isShortInterText(*row.cells[0]);
      cells[k].push_back(std::move(c));
      // Skips the update of nc, so text between rows never adds a column.
      continue;
    }
    size_t col = 0;
    for (const auto& cp : row.cells) {
      const MathNode* node = cp ? cp.get() : layCell.empty;
      // Unwraps a row that holds nothing but a \multicolumn, so that its span and rules are seen.
      if (const auto* r = node->as<RowNode>();
          r && r->items.size() == 1 && r->items[0] && r->items[0]->as<MultiColumnNode>())
        node = r->items[0].get();
      int span = 1;
      std::optional<std::u16string> ownAlign;
      std::optional<Rules> rules;
      if (const auto* mc = node->as<MultiColumnNode>()) {
        // With a limit of 10 and a cell starting at column 4, a count of 99 is cut to 6. A count
        // of zero or less is taken as 1.
        const int room = std::max(spanLimit - static_cast<int>(std::min<size_t>(col, 1u << 20)), 1);
        span = mc->count > 0 ? std::min(mc->count, room) : 1;
        rules = edgeRules(mc->cols);
        if (const AlignColumn* a = firstAlign(mc->cols)) ownAlign = a->align;
        node = mc->body ? mc->body.get() : layCell.empty;
      }
      const MultiRowNode* mr = findMultiRow(node);
      Box real;
      if (mr) real = multiRowContent(e, *mr, tc, layCell.empty);
      std::optional<LatexColor> bg, rowBg;
      if (const auto* r = node->as<RowNode>()) {
        // A text cell (tabular) holds its colour commands inside its text group.
        if (r->items.size() == 1 && r->items[0])
          if (const auto* t = r->items[0]->as<TextGroupNode>(); t && t->body) r = t->body.get();
        // Only direct children are searched, and the last command of each sort wins.
        for (const auto& kid : r->items)
          if (const auto* cc = kid ? kid->as<CellColorNode>() : nullptr) (cc->row ? rowBg : bg) = cc->color;
      }
      // The second column of each pair in an alignment usually begins with a relation, which needs
      // something in front of it to be spaced as one.
      const bool lead = kind == ArrayKind::aligned && !eqnarray && col % 2 == 1;
      // Fills are first set at width 0, so the cell reports its natural width for the column
      // measurement; drawCells shares out the rest once the widths are known.
      const bool fills = !mr && countFills(*node) > 0;
      const bool paragraph = span == 1 && spec.parWidth.count(col);
      Box box;
      // The placeholder counts towards the column's width only, while the real content is placed
      // later over the rows it spans. It is tested first, so a \multirow in a paragraph column is
      // not set as a paragraph here.
      if (mr)
        box = Box::blank(real.width);
      else if (paragraph)
        box = e.paragraph(*node, tc, letters[col], spec.parAlign[col], spec.parWidth[col]);
      else
        box = layCell(node, fills ? std::optional<double>(0) : std::nullopt, lead);
      Cell c(std::move(box), span, ownAlign ? *ownAlign : defaultAlign(n, col, letters));
      // A paragraph already has its full width, so it is not marked for a second layout.
      if (fills && !paragraph) c.source = node;
      c.multirow = mr;
      c.real = std::move(real);
      c.background = bg;
      c.rowBackground = rowBg;
      c.rules = std::move(rules);
      c.lead = lead;
      c.column = col;
      cells[k].push_back(std::move(c));
      col += static_cast<size_t>(span);
    }
    // Counted in columns, not cells, so spans are included.
    nc = std::max(nc, col);
  }
  while (letters.size() < nc) letters.push_back(defaultAlign(n, letters.size(), {}));
  return cells;
}

// The column widths, the gaps before and after each column and the boundaries' spacers and
// rules; then each column's slot and content position, and the table's width.
void measureColumns(Grid& g, const ArrayNode& n, const LayoutContext& tc, const ColumnPlan& spec,
                    const std::vector<std::vector<Cell>>& cells, const std::map<size_t, Box>& spacerBox) {
  const size_t nc = g.nc;
  const double m = g.m;
  const ArrayKind kind = n.arrayKind;
  const bool eqnarray = n.envKind == ArrayEnv::eqnarray;
  const bool border = kind == ArrayKind::matrix && n.envKind == ArrayEnv::borderMatrix;
  std::vector<double>& widths = g.widths;
  double widestFull = 0;
  for (const auto& r : cells)
    for (const auto& c : r) {
      // Text between rows may widen the table as a whole but never a column.
      if (c.full)
        widestFull = std::max(widestFull, c.box.width);
      else if (c.span == 1 && c.column < nc)
        widths[c.column] = std::max(widths[c.column], c.box.width);
    }
  // For arrays and matrices this is half the space between two columns, as it is put on both
  // sides: with the default 0.5 m, neighbours stand m apart.
  const double E = n.colsep ? tc.length(*n.colsep) : (n.envKind == ArrayEnv::smallMatrix ? 0.2777777777777778 : 0.5) * m;
  std::vector<double>&before = g.before, &after = g.after;
  before.assign(nc, 0), after.assign(nc, 0);
  for (size_t i = 0; i < nc; ++i) {
    if (kind == ArrayKind::array) {
      // A spacer replaces the gap on both sides of its boundary: the one before the column to its
      // right and the one after the column to its left.
      before[i] = spec.spacers.count(i) ? 0 : E;
      after[i] = spec.spacers.count(i + 1) ? 0 : E;
    } else if (kind == ArrayKind::matrix || (kind == ArrayKind::aligned && eqnarray)) {
      before[i] = i == 0 ? 0 : E;
      after[i] = i + 1 == nc ? 0 : E;
    } else if (kind == ArrayKind::cases) {
      after[i] = i == 0 && nc > 1 ? m : 0;
    } else if (kind == ArrayKind::aligned) {
      // The space goes after each complete pair but not at the table's end: with four columns only
      // column 1 gets it.
      after[i] = i % 2 == 1 && i + 1 < nc ? m : 0;
    }
  }
  // Room for the parentheses that arrayBox draws, the left one after the first column and the
  // right one after the last.
  if (border && nc > 1) after[0] += 0.65 * m, after[nc - 1] += 0.65 * m;
  const double rt = g.rt;
  auto spacerWidth = [&](size_t b) {
    auto it = spacerBox.find(b);
    return it == spacerBox.end() ? 0.0 : it->second.width;
  };
  std::vector<double> boundaryWidth(nc + 1, 0);  // spacer plus the boundary's own rules
  for (size_t b = 0; b <= nc; ++b) {
    boundaryWidth[b] = spacerWidth(b);
    auto it = spec.seps.find(b);
    if (it != spec.seps.end() && !it->second.empty()) {
      const double count = static_cast<double>(it->second.size());
      // Two rules take 2 rt + 0.2 m. Only the specification's rules reserve width; edge rules
      // brought by a \multicolumn do not.
      boundaryWidth[b] += count * rt + (count - 1) * 0.2 * m;
    }
  }
  if (kind == ArrayKind::multline && nc == 1)
    if (const AlignColumn* a = firstAlign(n.columnsGiven); a && a->width)
      widths[0] = std::max(widths[0], tc.length(*a->width));
  // A spanning cell wider than its columns widens the last of them.
  for (const auto& r : cells)
    for (const auto& c : r) {
      // Runs after all single cells, since it compares with finished widths. Columns of 2 and 3
      // with 1 between them offer 6; a cell of width 8 over both widens the second to 5. Later
      // spanning cells see the widened value.
      if (c.full || c.span <= 1 || c.column >= nc) continue;
      const size_t last = std::min(c.column + static_cast<size_t>(c.span), nc) - 1;
      double sum = 0;
      for (size_t i = c.column; i <= last; ++i) {
        sum += widths[i];
        if (i < last) sum += after[i] + boundaryWidth[i + 1] + before[i + 1];
      }
      if (c.box.width > sum) widths[last] += c.box.width - sum;
    }
  std::vector<double>&slot = g.slot, &cx = g.cx;
  slot.assign(nc + 1, 0), cx.assign(nc, 0);
  double x = 0;
  for (size_t i = 0; i < nc; ++i) {
    slot[i] = x;
    x += boundaryWidth[i] + before[i];
    cx[i] = x;
    x += widths[i] + after[i];
  }
  // The right edge has a slot too, so a rule or spacer after the last column is placed like the
  // others.
  slot[nc] = x;
  g.W = std::max(x + boundaryWidth[nc], widestFull);
}

// Row heights and depths (struts, gaps, vertical space, the jot of alignments), then the
// baselines with the rules' space and the gaps around text between rows; the table's height.
void measureRows(Engine& e, Grid& g, const ArrayNode& n, const LayoutContext& tc,
                 const std::vector<std::vector<Cell>>& cells) {
  const size_t rows = g.rows;
  const double m = g.m;
  const ArrayKind kind = n.arrayKind;
  const bool small = n.envKind == ArrayEnv::subarray || n.envKind == ArrayEnv::smallMatrix;
  // A negative stretch gives no strut at all, as a negative strut cannot lower a row's content.
  const double stretch = std::max(0.0, n.stretch ? *n.stretch : small ? 0.5 : 1);
  const double jot = isAlignKind(kind) ? (n.jot ? tc.length(*n.jot) : 0.3 * m) : 0;
  std::vector<double>&height = g.height, &depth = g.depth, &base = g.base;
  height.assign(rows, 0), depth.assign(rows, 0), base.assign(rows, 0);
  for (size_t k = 0; k < rows; ++k) {
    // The strut gives each row at least 1.2 m in total at stretch 1, so rows of low content stay
    // evenly spaced. A substack starts from zero and gets its own minimum below.
    double h = kind == ArrayKind::substack ? 0 : 0.84 * stretch * m;
    double d = kind == ArrayKind::substack ? 0 : 0.36 * stretch * m;
    for (const auto& c : cells[k]) h = std::max(h, c.box.height), d = std::max(d, c.box.depth);
    const ArrayRow& row = n.rows[k];
    // The gap becomes part of the row's depth, so backgrounds and vertical rules cover it.
    if (row.gap) d += tc.length(*row.gap);
    NodeList cellNodes;
    for (const auto& cp : row.cells)
      if (cp) cellNodes.push_back(cp.get());
    d += e.vspaceIn(cellNodes) * m;
    // The last row gets no jot, which would otherwise add empty space below the table.
    if (k + 1 < rows) d += jot;
    // Applied after the gap, so even a negative gap cannot bring a substack row below this
    // minimum.
    if (kind == ArrayKind::substack) h = std::max(h, 0.5 * m), d = std::max(d, 0.15 * m);
    height[k] = h, depth[k] = d;
  }
  // Mirrors the steps of drawHorizontalRules: three rules without space of their own need 0.4 m.
  // Their thickness is not counted, since each is centred on its line.
  auto ruleSpace = [&](const std::vector<HLine>& rules) {
    double s = rules.size() >= 2 ? static_cast<double>(rules.size() - 1) * 0.2 * m : 0;
    for (const auto& r : rules) s += (r.above + r.below) * m;
    return s;
  };
  const bool list = n.envKind == ArrayEnv::list;
  double y = 0;
  for (size_t k = 0; k < rows; ++k) {
    const ArrayRow& row = n.rows[k];
    y += ruleSpace(row.rules);
    const bool full = !cells[k].empty() && cells[k][0].full;
    const bool shortText = full && cells[k][0].shortText;
    if (list && k > 0) {
      const auto* first = !row.cells.empty() && row.cells[0] ? row.cells[0]->as<RowNode>() : nullptr;
      // List rows are set 0.4 m apart, except where the first cell is an empty row.
      if (!(first && first->items.empty())) y += 0.4 * m;
    }
    // Text between rows gets m above and below; the short form gets nothing above and 0.7 m below.
    // These gaps stay outside the row's height and depth, so topOf and bottomOf leave them out.
    if (full && k > 0 && !shortText) y += m;
    y += height[k];
    base[k] = y;
    y += depth[k];
    if (full && k + 1 < rows) y += shortText ? 0.7 * m : m;
  }
  y += ruleSpace(n.trailingRules);
  g.H = y;
}

// The baseline of a \multirow's content over the rows it spans from row k.
double multiRowBaseline(const Grid& g, const Cell& c, size_t k, const LayoutContext& tc) {
  const MultiRowNode& mr = *c.multirow;
  const size_t rows = g.rows;
  size_t top = k, bottom = k;
  if (mr.count >= 0) {
    // A count of 0 names no row below; the cell then keeps its own row.
    const long end = static_cast<long>(k) + mr.count - 1;
    bottom = static_cast<size_t>(std::clamp<long>(end, static_cast<long>(k), static_cast<long>(rows) - 1));
  } else {
    // A negative count reaches upwards: -2 in row 3 covers rows 2 and 3.
    const long start = static_cast<long>(k) + mr.count + 1;
    top = static_cast<size_t>(std::clamp<long>(start, 0, static_cast<long>(k)));
  }
  double by;
  if (mr.pos && *mr.pos == u"t")
    by = g.base[top];
  else if (mr.pos && *mr.pos == u"b")
    by = g.base[bottom];
  else
    by = (g.topOf(top) + g.bottomOf(bottom)) / 2 + (c.real.height - c.real.depth) / 2;
  // Subtracted because y runs down: a positive move raises the content.
  if (mr.move) by -= tc.length(*mr.move);
  return by;
}

// Backgrounds under their cells, then the cells (fills laid out again at their column's width)
// and the spacer material of every row.
void drawCells(Grid& g, const ArrayNode& n, const LayoutContext& tc, const std::vector<std::vector<Cell>>& cells,
               CellLayer& layCell, const std::map<size_t, Box>& spacerBox) {
  const size_t rows = g.rows, nc = g.nc;
  const double m = g.m;
  for (size_t k = 0; k < rows; ++k) {
    // Painted before the cells of the row, so their own backgrounds and contents lie on top. The
    // first cell with a row colour decides it.
    for (const auto& c : cells[k])
      if (c.rowBackground) {
        g.rect(0, g.topOf(k), g.W, g.height[k] + g.depth[k], c.rowBackground);
        break;
      }
    for (const auto& c : cells[k]) {
      if (c.full) {
        g.add(c.box, 0, g.base[k]);
        continue;
      }
      if (c.column >= nc) continue;
      const size_t first = c.column;
      const size_t last = std::min(first + static_cast<size_t>(c.span), nc) - 1;
      const double x0 = g.cx[first];
      // The width from the first column's content to the end of the last one's, including the gaps
      // and boundaries inside the span.
      const double avail = g.cx[last] + g.widths[last] - x0;
      std::u16string letter = c.align;
      // The row decides the alignment here: first line left, last line right, the others centred.
      // A single line stays left.
      if (n.arrayKind == ArrayKind::multline) letter = rows == 1 || k == 0 ? u"l" : k + 1 == rows ? u"r" : u"c";
      if (c.background)
        g.rect(x0 - g.before[first], g.topOf(k), g.before[first] + avail + g.after[last], g.height[k] + g.depth[k],
               c.background);
      if (c.multirow) {
        const double spare = avail - c.real.width;
        g.add(c.real, x0 + (letter == u"r" ? spare : letter == u"c" ? spare / 2 : 0), multiRowBaseline(g, c, k, tc));
        continue;
      }
      // The tolerance avoids a second layout for a mere rounding difference. The spare width is
      // shared equally and given in units of m: 6 left over for two fills at m = 2 gives 1.5 each.
      // source is set only when there are fills, so f is not zero.
      if (c.source && avail - c.box.width > 1e-9) {
        const int f = countFills(*c.source);
        const double each = (avail - c.box.width) / f / m;
        g.add(layCell(c.source, each, c.lead), x0, g.base[k]);
        continue;
      }
      const double spare = avail - c.box.width;
      // The paragraph letters p, m and b stand left, as their lines are already aligned inside the
      // box. Any other letter except r is centred.
      const bool left = letter == u"l" || letter == u"p" || letter == u"m" || letter == u"b";
      g.add(c.box, x0 + (left ? 0 : letter == u"r" ? spare : spare / 2), g.base[k]);
    }
  }
  for (const auto& [b, box] : spacerBox) {
    if (b > nc) continue;
    // Spacer material is repeated on every baseline, rows of text included.
    for (size_t k = 0; k < rows; ++k) g.add(box, g.slot[b], g.base[k]);
  }
}

}  // namespace

Box Engine::arrayBox(const ArrayNode& n, const LayoutContext& ctxIn, bool hang) {
  if (n.arrayKind == ArrayKind::cd) return cd(n, ctxIn);
  LayoutContext outer = ctxIn;
  // Changed on the outer context, so the delimiters shrink together with the cells.
  if (n.mediumSize || n.envKind == ArrayEnv::mediumMatrix) outer.sizeMultiplier *= 0.8;
  // Cells use tc with the table's own style, whereas delimiters and the math axis use outer, the
  // style of the surrounding formula.
  const LayoutContext tc = outer.withStyle(arrayStyle(n), false);
  const double m = tc.scale();
  const ArrayKind kind = n.arrayKind;
  const bool border = kind == ArrayKind::matrix && n.envKind == ArrayEnv::borderMatrix;
  const ItemInfo inf = info(n);

  ColumnPlan spec = columnPlanOf(n, tc);
  CellLayer layCell(*this, n, tc);
  size_t nc = 0;
  // Must follow the column plan and come before any measuring: it fixes nc and pads the letters
  // that the plan left open.
  const std::vector<std::vector<Cell>> cells = layCells(*this, n, tc, spec, layCell, nc);
  const size_t rows = n.rows.size();

  Grid g;
  g.nc = nc, g.rows = rows, g.m = m, g.inf = inf, g.color = tc.color;
  // measureColumns only raises these widths, so they have to exist and be zero beforehand.
  g.widths.assign(nc, 0);
  std::map<size_t, Box> spacerBox;
  for (const auto& [b, body] : spec.spacers) spacerBox[b] = body ? nodeBox(*body, tc) : Box();
  g.rt = thick(0.04 * m);
  measureColumns(g, n, tc, spec, cells, spacerBox);
  measureRows(*this, g, n, tc, cells);

  // The drawing order is the stacking order: rules come after the cells so that backgrounds do not
  // hide them.
  drawCells(g, n, tc, cells, layCell, spacerBox);
  drawVerticalRules(g, cells, spec.seps, spacerBox);
  drawHorizontalRules(g, n);

  // \bordermatrix: parentheses around everything but the first row and column.
  const double H = g.H;
  double middle = H / 2;
  double above = 0, below = H;
  const bool bordered = border && nc > 1 && rows >= 2;
  if (bordered) {
    const double top = g.topOf(1), bottom = g.bottomOf(rows - 1);
    middle = (top + bottom) / 2;
    const Box lp = delimiter(u"(", outer, inf, bottom - top);
    const Box rp = delimiter(u")", outer, inf, bottom - top);
    // The same centring as for a \multirow: the baseline is lowered by half of height minus depth
    // to bring the parenthesis to the middle.
    const double ly = middle - (lp.depth - lp.height) / 2;
    const double ry = middle - (rp.depth - rp.height) / 2;
    g.add(lp, g.cx[1] - g.before[1] - 0.65 * m, ly);
    g.add(rp, g.cx[nc - 1] + g.widths[nc - 1], ry);
    // A parenthesis can be taller than the rows it encloses; the table's box then grows to contain
    // it.
    above = std::min({above, ly - lp.height, ry - rp.height});
    below = std::max({below, ly + lp.depth, ry + rp.depth});
  }

  // Placement on the reference line.
  double ref;
  // A table without rows has no baseline to use and falls through to centring.
  const bool top = hang || (n.pos && *n.pos == u"t");
  if (top && rows > 0)
    ref = g.base[0];
  else if (n.pos && *n.pos == u"b" && rows > 0)
    ref = g.base[rows - 1];
  else
    ref = middle + outer.c(MathConstant::axisHeight);
  Box table(g.W, ref - above, below - ref);
  table = table.withItems(std::move(g.items));
  // Moves everything from table coordinates to the baseline, so the reference line becomes y = 0.
  table.items = table.itemsAt(0, -ref);
  if (!n.left && !n.right) return table.decorate(std::nullopt, tc.color);

  const double mo = outer.scale();
  const double axis = outer.c(MathConstant::axisHeight);
  // Delimiters are symmetric about the axis, so the larger side counts twice: height 3, depth 2
  // and axis 0.25 require 2 * 2.75 = 5.5.
  const double req = 2 * std::max(table.height - axis, table.depth + axis);
  // Delimiters may fall a little short of the content. For 5.5 at mo = 1 an alignment asks for
  // max(5.225, 5.4) = 5.4, other kinds for max(4.9555, 5.0) = 5.0.
  const double size = isAlignKind(kind) ? std::max(0.95 * req, req - 0.1 * mo) : std::max(0.901 * req, req - 0.5 * mo);
  // When just one delimiter is given, the other side gets a small blank in its place.
  const Box left = n.left ? delimiter(*n.left, outer, inf, size) : Box::blank(0.12 * mo);
  const Box right = n.right ? delimiter(*n.right, outer, inf, size) : Box::blank(0.12 * mo);
  return Box::hbox({left, table, right}).decorate(std::nullopt, tc.color);
}

}  // namespace kolvane::layout::detail
