/*
 * Lays out the emitted LaTeX and answers where things are: which box belongs to an atom, row or
 * piece, where the caret stands, and which position a click or a vertical move reaches. The
 * constructor typesets once and assigns each drawn item to the model parts whose source range
 * contains it. The queries read those boxes in em units and convert them to pixels at the end. The
 * maps are keyed by model pointers, so a geometry describes the model it was emitted from and has
 * to be rebuilt after a change.
 */
#include "vellumor_formula/geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

#include "kolvane/layout/hit_test.h"
#include "kolvane/layout/layout.h"

namespace vellumor::formula {

namespace klayout = kolvane::layout;

// The union of two boxes. The vertical axis points down, so the upper edge is the smaller number.
Edges Edges::grown(const Edges& o) const {
  return {std::min(left, o.left), std::min(top, o.top), std::max(right, o.right), std::max(bottom, o.bottom)};
}

kolvane::paint::ParagraphTextShaper& formulaShaper() {
  return kolvane::paint::ParagraphTextShaper::shaperFor(kolvane::paint::MathTextFonts::standard());
}

kolvane::paint::MathPainter& formulaPainter() {
  static kolvane::paint::MathPainter painter(formulaShaper());
  return painter;
}

namespace {

// The editor's fixed options: the layout reads only the text run direction, which stays automatic.
klayout::LayoutOptions editorOptions() {
  klayout::LayoutOptions o;
  o.flag1 = false;
  o.errorColor = kolvane::LatexColor{0xFFCC0000};
  o.value3 = 0;
  o.flag4 = false;
  o.flag5 = false;
  o.value6 = 1;
  o.incompleteStyle = klayout::IncompleteStyle::hide;
  o.placeholderColor = kolvane::LatexColor{0x66888888};
  o.direction = klayout::MathDirection::ltr;
  o.digits = klayout::DigitStyle::western;
  o.lineBreaking = klayout::LineBreaking::automatic;
  o.value15 = 2;
  o.flag16 = true;
  o.flag17 = false;
  o.flag18 = false;
  o.textRunDirection = klayout::TextRunDirection::automatic;
  o.flag21 = true;
  o.missingGlyphs = klayout::MissingGlyphs::shape;
  o.flag23 = true;
  o.flag24 = false;
  return o;
}

// std::clamp and std::max do not remove a NaN, so values from outside or from the layout pass
// through here first.
double finite(double v, double fallback = 0) { return std::isfinite(v) ? v : fallback; }

// Pictures and placeholders of absurd formulas stay within what a page can hold.
constexpr double kMaxPixels = 16000;

}  // namespace

// The mutex is not recursive: a thread that holds it must not construct a FormulaGeometry, since
// the constructor takes it too.
std::mutex& typesetLock() {
  static std::mutex m;
  return m;
}

FormulaGeometry::FormulaGeometry(Emitted emitted, double fontSize)
    : emitted_(std::move(emitted)), fontSize_(std::clamp(finite(fontSize, 17), 1.0, 1000.0)) {
  {
    // Measuring for a save may run off the UI thread; the shaper's and the fonts' caches are shared.
    std::lock_guard<std::mutex> lock(typesetLock());
    layout_ = klayout::renderLatex(emitted_.latex, editorOptions(), formulaShaper());
  }
  for (const klayout::DisplayItem& item : layout_.items()) {
    const auto& info = klayout::infoOf(item);
    // Items without a source range, or with an empty one, cannot be traced to a part of the model
    // and add to no box.
    if (!info.span || info.span->start == info.span->end) continue;
    const Range span{info.span->start, info.span->end};
    const klayout::EmRect b = klayout::itemBounds(item);
    const Edges e{b.left, b.top, b.right, b.bottom};
    std::optional<Baseline> base;
    if (const auto* g = std::get_if<klayout::GlyphItem>(&item)) base = Baseline{g->y, g->scale};
    if (const auto* t = std::get_if<klayout::TextItem>(&item)) base = Baseline{t->y, t->scale};
    // Nested ranges all match, so a digit in a numerator enlarges its own box and that of the
    // fraction around it. The first item sets up the box and later ones widen it.
    for (const auto& [atom, range] : emitted_.atoms) {
      if (!range.contains(span)) continue;
      auto [it, fresh] = atoms_.try_emplace(atom, e);
      if (!fresh) it->second = it->second.grown(e);
      // The first glyph or text item in drawing order fixes the atom's baseline; later ones do not
      // move it.
      if (base && !baselines_.count(atom)) baselines_[atom] = *base;
    }
    for (const auto& [row, range] : emitted_.rows) {
      if (!range.contains(span)) continue;
      auto [it, fresh] = rows_.try_emplace(row, e);
      if (!fresh) it->second = it->second.grown(e);
    }
    for (const auto& [piece, range] : emitted_.pieces) {
      if (!range.contains(span)) continue;
      auto [it, fresh] = pieces_.try_emplace(piece, e);
      if (!fresh) it->second = it->second.grown(e);
    }
  }
  const auto& root = layout_.root;
  const double s = fontSize_;
  const double w = finite(root.width), h = finite(root.height), d = finite(root.depth);
  // The floors keep an empty or tiny formula clickable. At font size 20, a root 0.2 em wide, 0.5
  // high and 0.1 deep gets 12 by 20 pixels plus padding.
  size_ = {std::min(std::max(w * s, 0.6 * s) + 2 * kPadding, kMaxPixels),
           std::min((std::max(h, 0.75) + std::max(d, 0.25)) * s + 2 * kPadding, kMaxPixels)};
  // Uses the same 0.75 floor as the height above; with a different one the baseline would not fit
  // the computed size.
  origin_ = {kPadding, std::min(std::max(h, 0.75) * s, kMaxPixels) + kPadding};
}

const Edges* FormulaGeometry::atomRect(const Atom* a) const {
  auto it = atoms_.find(a);
  return it == atoms_.end() ? nullptr : &it->second;
}
const Edges* FormulaGeometry::rowRect(const MathRow* r) const {
  auto it = rows_.find(r);
  return it == rows_.end() ? nullptr : &it->second;
}
const Edges* FormulaGeometry::pieceRect(const Piece* p) const {
  auto it = pieces_.find(p);
  return it == pieces_.end() ? nullptr : &it->second;
}

Edges FormulaGeometry::toPixels(const Edges& em) const {
  const double s = fontSize_;
  return {em.left * s + origin_.x, em.top * s + origin_.y, em.right * s + origin_.x, em.bottom * s + origin_.y};
}

std::optional<Edges> FormulaGeometry::caretBand(const Atom* a) const {
  const Edges* r = atomRect(a);
  if (!r) return std::nullopt;
  const bool textLike = a->atomKind == AtomKind::Sym || a->atomKind == AtomKind::Take || a->atomKind == AtomKind::Piece;
  if (textLike) {
    if (auto it = baselines_.find(a); it != baselines_.end())
      return Edges{r->left, it->second.y - 0.8 * it->second.scale, r->right, it->second.y + 0.25 * it->second.scale};
  }
  return *r;
}

// Returns a box of zero width in pixels. The default band on the baseline remains when neither the
// label nor the row has a box to stand on.
Edges FormulaGeometry::caretRect(Caret caret, const Piece* openLabel) const {
  Edges out{0, -0.8, 0, 0.25};
  if (openLabel) {
    if (const Edges* p = pieceRect(openLabel)) {
      // In an empty label the caret stands in the middle of its drawn box, otherwise after the
      // text.
      const double x = openLabel->text.empty() ? (p->left + p->right) / 2 : p->right;
      return toPixels({x, p->top - 0.05, x, p->bottom + 0.05});
    }
  }
  const MathRow* row = caret.row;
  if (row && !row->isEmpty()) {
    const int n = static_cast<int>(row->size());
    const int i = std::clamp(caret.index, 0, n);
    const auto before = i >= 1 ? caretBand((*row)[static_cast<size_t>(i - 1)]) : std::nullopt;
    const auto after = i < n ? caretBand((*row)[static_cast<size_t>(i)]) : std::nullopt;
    if (before || after) {
      // The left edge of the following atom is preferred; the preceding atom's right edge serves
      // at the end of the row or if the next atom was not drawn. The height spans both neighbours,
      // so beside a fraction the caret is as tall as the fraction.
      const double x = after ? after->left : before->right;
      double top = std::numeric_limits<double>::infinity(), bottom = -top;
      for (const auto& b : {before, after})
        if (b) {
          top = std::min(top, b->top);
          bottom = std::max(bottom, b->bottom);
        }
      out = {x, top, x, bottom};
    } else if (const Edges* rr = rowRect(row)) {
      // Neither neighbour was drawn: stand at the row's edge on its band.
      const double x = i == 0 ? rr->left : rr->right;
      out = {x, rr->top, x, rr->bottom};
    }
  } else if (row) {
    if (const Edges* rr = rowRect(row)) {
      const double x = (rr->left + rr->right) / 2;
      out = {x, rr->top - 0.05, x, rr->bottom + 0.05};
    }
  }
  return toPixels(out);
}

// The range is half open and is limited to the row. Atoms without a box are skipped, and if none
// has one there is no rectangle.
std::optional<Edges> FormulaGeometry::selectionRect(const MathRow* row, int start, int end) const {
  if (!row) return std::nullopt;
  std::optional<Edges> u;
  for (int i = std::max(start, 0); i < end && i < static_cast<int>(row->size()); ++i)
    if (const Edges* r = atomRect((*row)[static_cast<size_t>(i)])) u = u ? u->grown(*r) : *r;
  if (!u) return std::nullopt;
  return toPixels({u->left - 0.04, u->top - 0.04, u->right + 0.04, u->bottom + 0.04});
}

Caret FormulaGeometry::nearest(const std::vector<Caret>& positions, toolkit::Point p) const {
  Caret best{};
  double bestScore = std::numeric_limits<double>::infinity();
  for (const Caret& c : positions) {
    const Edges r = caretRect(c);
    const double dx = std::abs(p.x - r.left);
    const double dy = p.y < r.top ? r.top - p.y : p.y > r.bottom ? p.y - r.bottom : 0;
    // Vertical distance weighs four times as much, so a click stays on its line: 10 pixels across
    // scores 10, while 2 across and 3 down scores 14.
    double score = dx + 4 * dy;
    // Half a pixel in favour of carets shorter than the font size lets small rows such as scripts
    // win near ties. The comparison below is strict, so equal scores keep the earlier position.
    if (r.bottom - r.top < fontSize_) score -= 0.5;
    if (score < bestScore) {
      bestScore = score;
      best = c;
    }
  }
  return best;
}

namespace {

// The row above or below `row` inside its own atom: numerator and denominator, superscript and
// subscript, degree and body of a root, and the cells of a table in the same column.
const MathRow* stackedNeighbour(const Atom& owner, const MathRow* row, bool up) {
  if (const Frac* f = owner.as<Frac>()) return up ? (row == f->den.get() ? f->num.get() : nullptr)
                                                  : (row == f->num.get() ? f->den.get() : nullptr);
  if (const Script* s = owner.as<Script>()) return up ? (row == s->sub.get() ? s->sup.get() : nullptr)
                                                      : (row == s->sup.get() ? s->sub.get() : nullptr);
  if (const Root* r = owner.as<Root>()) {
    if (!r->degree) return nullptr;
    return up ? (row == r->body.get() ? r->degree.get() : nullptr) : (row == r->degree.get() ? r->body.get() : nullptr);
  }
  if (const Grid* g = owner.as<Grid>()) {
    for (size_t i = 0; i < g->cells.size(); ++i)
      for (size_t j = 0; j < g->cells[i].size(); ++j) {
        if (g->cells[i][j].get() != row) continue;
        const size_t to = up ? i - 1 : i + 1;
        // For the first row i - 1 wraps around, so the test for i == 0 has to stand before the
        // index is used.
        if ((up && i == 0) || to >= g->cells.size() || g->cells[to].empty()) return nullptr;
        // Rows may differ in length: from column 3 into a row of two cells the move lands in
        // column 1, its last.
        return g->cells[to][std::min(j, g->cells[to].size() - 1)].get();
      }
  }
  return nullptr;
}

}  // namespace

std::optional<Caret> FormulaGeometry::vertical(const std::vector<Caret>& positions, Caret caret, bool up) const {
  const Edges r = caretRect(caret);
  // The formula's own stacking first, from the innermost row out: Up from a denominator is the
  // numerator, wherever the caret stands in it; the position there nearest across is taken.
  for (const MathRow* row = caret.row; row && row->parent; row = row->parent->parent) {
    const MathRow* target = stackedNeighbour(*row->parent, row, up);
    if (!target) continue;
    std::optional<Caret> best;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (const Caret& c : positions) {
      if (c.row != target) continue;
      const double d = std::abs(caretRect(c).left - r.left);
      if (d < bestDistance) {
        bestDistance = d;
        best = c;
      }
    }
    // If the neighbouring row offers no caret position, the search continues with the next
    // enclosing row.
    if (best) return best;
  }
  const double m = (r.top + r.bottom) / 2;
  std::optional<Caret> best;
  double bestScore = std::numeric_limits<double>::infinity();
  for (const Caret& c : positions) {
    if (c.row == caret.row) continue;
    const Edges o = caretRect(c);
    const double mo = (o.top + o.bottom) / 2;
    // A candidate's middle must lie beyond the caret's own edge, with one pixel of slack. This
    // keeps positions on roughly the same line from counting as above or below.
    if (up ? !(mo < r.top + 1) : !(mo > r.bottom - 1)) continue;
    const double score = std::abs(o.left - r.left) + 2 * std::abs(mo - m);
    if (score < bestScore) {
      bestScore = score;
      best = c;
    }
  }
  return best;
}

// Paints with the same origin and font size that toPixels uses, so caret and selection boxes line
// up with the glyphs.
void FormulaGeometry::paint(toolkit::Canvas& canvas, toolkit::Color color, double devicePixelRatio) const {
  formulaPainter().paint(canvas, origin_, layout_.items(), color, devicePixelRatio, fontSize_);
}

}  // namespace vellumor::formula
