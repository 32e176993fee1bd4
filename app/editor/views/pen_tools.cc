// The lasso tool, the hover cursor and the painting of what pen input adds to a page: the
// outline cache of stored strokes, the wet stroke, the snap offer and the lasso's loop, frame
// and lifted items.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "editor/ink_shape.h"
#include "editor/pen_input.h"
#include "detail/pen_velocity.h"
#include "shell/loop.h"
#include "toolkit/text.h"

namespace vellumor::editor {

using toolkit::Color;
using toolkit::Paint;
using toolkit::Path;
using toolkit::Point;
using toolkit::PointerEvent;
using toolkit::PointerKind;

namespace {
notes::Point toNotes(Point p) { return {p.x, p.y}; }
Point fromNotes(notes::Point p) { return {p.x, p.y}; }
double dist(notes::Point a, notes::Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

Path outlineOf(const notes::Stroke& s) {
  std::vector<Point> pts;
  pts.reserve(s.points.size());
  for (const notes::Point& q : s.points) pts.push_back(fromNotes(q));
  std::vector<double> widths = s.widths;
  // Strokes from other programs may come without widths: draw them at a plain 2 units.
  if (widths.empty()) widths.assign(pts.size(), 2);
  return strokeOutline(pts, widths);
}
}  // namespace

// Stored strokes never change, so an outline is built once per stroke; the key also holds the
// point count, its ends and first width, so a stroke replaced under the same id (moved,
// scaled, cut) is rebuilt.
struct PenInput::OutlineCache {
  struct Entry {
    size_t count;
    notes::Point first, last;
    double width;
    Path path;
  };
  std::unordered_map<std::string, Entry> entries;
  const Path& get(const notes::Stroke& s) {
    auto it = entries.find(s.id);
    notes::Point first = s.points.empty() ? notes::Point{} : s.points.front();
    notes::Point last = s.points.empty() ? notes::Point{} : s.points.back();
    double width = s.widths.empty() ? 0 : s.widths.front();
    if (it != entries.end() && it->second.count == s.points.size() && it->second.first == first &&
        it->second.last == last && it->second.width == width)
      return it->second.path;
    if (entries.size() > 50000) entries.clear();
    Entry& e = entries[s.id];
    e = Entry{s.points.size(), first, last, width, outlineOf(s)};
    return e.path;
  }
};

// The live outline in pieces. Samples far enough behind the pen that no new sample moves or
// re-tapers them are outlined once, a piece of kPiece samples at a time (each reaching kOverlap
// samples into its neighbours, so the pieces join into one band); each paint outlines only the
// stretch after the last piece, so a frame of a long stroke costs what a short one does.
struct PenInput::WetOutline {
  static constexpr size_t kPiece = 96, kOverlap = 6;
  struct Piece {
    Path path;
    toolkit::Rect bounds;
  };
  std::string stroke;  // the live stroke's id the pieces belong to
  std::vector<Piece> pieces;

  size_t frozen() const { return pieces.size() * kPiece; }

  static Path outline(const notes::Stroke& w, size_t from, size_t to) {
    std::vector<Point> pts;
    std::vector<double> ws;
    pts.reserve(to - from);
    ws.reserve(to - from);
    for (size_t i = from; i < to; ++i) {
      pts.push_back(fromNotes(w.points[i]));
      ws.push_back(w.widths[i]);
    }
    return strokeOutline(pts, ws);
  }

  // Freezes what can no longer change, then draws the pieces that meet the clip and the rest.
  void paint(toolkit::Canvas& canvas, const notes::Stroke& w, size_t stable, double widest) {
    const size_t n = std::min(w.points.size(), w.widths.size());
    if (w.id != stroke || frozen() > n) {
      stroke = w.id;
      pieces.clear();
    }
    // The arc from each sample to the end: the tapered end must stay out of every piece.
    const double reach = std::max(3 * widest, 12.0);
    std::vector<double> fromEnd(n, 0);
    for (size_t i = n - 1; i-- > 0;) fromEnd[i] = fromEnd[i + 1] + dist(w.points[i], w.points[i + 1]);
    for (;;) {
      const size_t a = frozen(), b = a + kPiece + kOverlap;
      if (b > stable || b >= n || fromEnd[b] < reach) break;
      Piece p;
      p.path = outline(w, a >= kOverlap ? a - kOverlap : 0, b);
      const toolkit::Rect cb = p.path.bounds();
      p.bounds = cb.inflated(1);
      pieces.push_back(std::move(p));
    }
    const Paint ink = Paint::fill(Color(w.color));
    const size_t a = frozen();
    Path tail = outline(w, a >= kOverlap ? a - kOverlap : 0, n);
    if (Color(w.color).alpha() < 255) {
      // A see-through colour is filled once, or the joins would show darker.
      Path all;
      for (const Piece& p : pieces) append(all, p.path);
      append(all, tail);
      canvas.drawPath(all, ink);
      return;
    }
    for (const Piece& p : pieces)
      if (!canvas.quickReject(p.bounds)) canvas.drawPath(p.path, ink);
    canvas.drawPath(tail, ink);
  }

  static void append(Path& to, const Path& from) {
    const auto& pts = from.points();
    size_t k = 0;
    for (Path::Verb v : from.verbs()) {
      switch (v) {
        case Path::Verb::Move: to.moveTo(pts[k++]); break;
        case Path::Verb::Line: to.lineTo(pts[k++]); break;
        case Path::Verb::Quad: to.quadTo(pts[k], pts[k + 1]); k += 2; break;
        case Path::Verb::Cubic: to.cubicTo(pts[k], pts[k + 1], pts[k + 2]); k += 3; break;
        case Path::Verb::Close: to.close(); break;
      }
    }
  }
};

namespace {
// The page tools of a pen input that was given none: nothing there. They hold no state.
template <class Tools>
Tools& orNone(Tools* tools) {
  static Tools none;
  return tools ? *tools : none;
}
}  // namespace

PenInput::PenInput(const PenRoles& roles)
    : view_(roles.view),
      pages_(roles.pages),
      ink_(roles.ink),
      boxes_(orNone(roles.boxes)),
      pictures_(orNone(roles.pictures)),
      pdfText_(orNone(roles.pdfText)),
      pageText_(orNone(roles.pageText)),
      wet_(std::make_unique<WetOutline>()),
      outlines_(std::make_unique<OutlineCache>()) {}

PenInput::~PenInput() {
  *alive_ = false;
  forgetEraserBoxes();
  auto& loop = view_.loop();
  for (std::uint64_t id : {predictTimer_, holdTimer_, snapTimer_, coastTimer_})
    if (id) loop.cancel(id);
}

// ---- Lasso.

std::optional<notes::Rect> PenInput::lassoBounds() const {
  if (!lasso_ || lassoPage_ != pages_.target().id) return std::nullopt;
  return boundsOf(ink_.doc(), *lasso_);
}

void PenInput::lassoSelect(std::optional<LassoIds> selection) {
  if (selection && selection->isEmpty()) selection.reset();
  lasso_ = std::move(selection);
  lassoPage_ = lasso_ ? pages_.target().id : nullptr;
  lassoPath_.reset();
  bump();
}

void PenInput::pressLasso() {
  if (tool == Tool::lasso) lassoSelect(std::nullopt);
  choose(Tool::lasso);
}

void PenInput::lassoDelete() {
  if (!lasso_) return;
  if (lassoPage_ != pages_.target().id) {
    lassoSelect(std::nullopt);
    return;
  }
  notes::Doc doc = ink_.doc();
  LassoIds ids = *lasso_;
  lassoSelect(std::nullopt);
  ink_.commit(editor::lassoDelete(doc, ids), false);
  ink_.work();
}

void PenInput::lassoDown(const PointerEvent& e, Point pt) {
  notes::Point p = toNotes(pt);
  std::optional<notes::Rect> b;
  if (lasso_) {
    b = lassoBounds();
    if (!b) lassoSelect(std::nullopt);
  }
  lassoPointer_ = e.pointerId;
  double s = view_.scale();
  if (b) {
    bool onHandle = dist(p, {b->right, b->bottom}) < 22 / s;
    double g = 6 / s;
    bool inside = onHandle || (p.x >= b->left - g && p.x <= b->right + g && p.y >= b->top - g && p.y <= b->bottom + g);
    if (inside) {
      lassoDrag_ = LassoDragState{LassoDrag{*b, onHandle, p}, false};
      if (e.kind == PointerKind::Mouse) {
        cursor_ = onHandle ? toolkit::Cursor::ResizeNWSE : toolkit::Cursor::Grabbing;
        view_.setCursor(cursor_);
      }
      return;
    }
  }
  lassoSelect(std::nullopt);
  lassoPath_ = std::vector<notes::Point>{p};
  bump();
}

void PenInput::lassoMove(const PointerEvent& e) {
  notes::Point p = toNotes(toCanvas(e.position));
  double s = view_.scale();
  if (lassoPath_) {
    if (dist(lassoPath_->back(), p) * s > 3) {
      lassoPath_->push_back(p);
      bump();
    }
    return;
  }
  if (!lassoDrag_ || !lasso_) return;
  PenPage page = pages_.target();
  LassoPaper paper = page.inSheet ? LassoPaper::Sheet : page.isPdf ? LassoPaper::Pdf : LassoPaper::Note;
  LassoXf xf = lassoDragXf(lassoDrag_->drag, p, paper);
  if (!lassoDrag_->moved) {
    if (xf.isIdentity()) return;
    if (xf.scale == 1 && std::hypot(xf.offset.x, xf.offset.y) * s < 3) return;
    lassoDrag_->moved = true;
    lassoHidden_.clear();
    lassoHidden_.insert(lasso_->strokes.begin(), lasso_->strokes.end());
    lassoHidden_.insert(lasso_->boxes.begin(), lasso_->boxes.end());
    lassoHidden_.insert(lasso_->pictures.begin(), lasso_->pictures.end());
  }
  lassoXf_ = xf;
  bump();
}

void PenInput::lassoUp(const PointerEvent& e) {
  lassoPointer_.reset();
  bool lifted = e.phase == toolkit::PointerPhase::Up;
  if (!lassoPath_) {
    auto drag = lassoDrag_;
    auto xf = lassoXf_;
    lassoDrag_.reset();
    lassoXf_.reset();
    if (e.kind == PointerKind::Mouse) {
      cursor_ = toolkit::Cursor::Move;
      view_.setCursor(cursor_);
    }
    lassoHidden_.clear();
    if (drag && lasso_ && xf && !xf->isIdentity() && lifted && lassoPage_ == pages_.target().id) {
      if (auto b = lassoBounds()) {
        ink_.commit(lassoApply(ink_.doc(), *lasso_, {b->left, b->top}, *xf), false);
        ink_.work();
      }
    }
    bump();
    return;
  }
  std::vector<notes::Point> loop = std::move(*lassoPath_);
  lassoPath_.reset();
  if (!lifted) {
    bump();
    return;
  }
  double l = loop[0].x, r = l, t = loop[0].y, b = t;
  for (const notes::Point& q : loop) {
    l = std::min(l, q.x);
    r = std::max(r, q.x);
    t = std::min(t, q.y);
    b = std::max(b, q.y);
  }
  double s = view_.scale();
  if (std::max(r - l, b - t) * s >= 12)
    lassoSelect(lassoPick(ink_.doc(), loop));
  else
    lassoSelect(lassoTapPick(ink_.doc(), loop[0], s));
}

toolkit::Cursor PenInput::lassoCursor(Point pt) const {
  auto b = lassoBounds();
  if (!b) return toolkit::Cursor::Crosshair;
  notes::Point p = toNotes(pt);
  double s = view_.scale();
  if (dist(p, {b->right, b->bottom}) < 22 / s) return toolkit::Cursor::ResizeNWSE;
  double g = 6 / s;
  if (p.x >= b->left - g && p.x <= b->right + g && p.y >= b->top - g && p.y <= b->bottom + g)
    return toolkit::Cursor::Move;
  return toolkit::Cursor::Crosshair;
}

// Where the target page shows content, in its own units: the 720-unit paper, a PDF page's
// open margin or the whole width of the endless sheet, down to the page's shown bottom. (A
// bound far past the page would overflow the painter's fixed-point range once zoomed.)
toolkit::Rect PenInput::pageBounds() const {
  PenPage page = pages_.target();
  const double bottom = page.sideScroll + std::max(page.visibleHeight, page.liveBottom);
  if (page.inSheet) return toolkit::Rect::fromLTRB(-26350, 0, 720 + 26350, bottom);
  return toolkit::Rect::fromLTRB(0, 0, 720 + (page.isPdf && page.marginOpen ? 480 : 0), bottom);
}

// ---- Hover.

void PenInput::hover(const PointerEvent& e) {
  if (e.kind == PointerKind::Stylus || e.kind == PointerKind::Eraser)
    lastPenAt_ = std::llround(e.timeSeconds * 1e6);
  if (!std::isfinite(e.position.x) || !std::isfinite(e.position.y)) return;
  hoverAt_ = e.position;
  updateCursor(e);
}

// The cursor shows what a press at the point would do.
void PenInput::updateCursor(const PointerEvent& e) {
  if (e.kind != PointerKind::Mouse && !isPen(e)) return;
  auto show = [&](toolkit::Cursor c) {
    if (c != cursor_) {
      cursor_ = c;
      view_.setCursor(c);
    }
    std::optional<Point> at = c == toolkit::Cursor::None ? std::optional<Point>(e.position) : std::nullopt;
    if (at != cursorAt_) {
      // A painted cursor that only moves repaints where it was and where it goes.
      if (at && cursorAt_ && !showStrip) view_.repaintArea(cursorArea(*cursorAt_, *at));
      else view_.repaint();
      cursorAt_ = at;
    }
  };
  if (pageText_.textFocused() && pages_.overOtherPage(e.position)) return show(toolkit::Cursor::Default);
  if (!boxes_.editing()) pages_.switchTo(e.position);
  Point p = toCanvas(e.position);
  PenPage page = pages_.target();
  bool drawsHere = draws(e);
  bool box = boxes_.boxAt(p);
  PictureTools::PicSpot spot = box ? PictureTools::PicSpot::none : pictures_.picSpot(p);
  if (!onPaper(p)) return show(toolkit::Cursor::Default);
  if (spot == PictureTools::PicSpot::handle) return show(toolkit::Cursor::ResizeNWSE);
  if (!box && (spot == PictureTools::PicSpot::inside || (!drawsHere && pictures_.picAt(p)))) return show(toolkit::Cursor::Move);
  if (tool == Tool::lasso && drawsHere) return show(lassoCursor(p));
  if (drawsHere) return show(tool == Tool::highlighter ? toolkit::Cursor::Text : toolkit::Cursor::None);
  if (box) return show(toolkit::Cursor::Pointer);
  if (page.isPdf && pdfText_.pdfLinkAt(p)) return show(toolkit::Cursor::Pointer);
  if (page.hasFiles && pageText_.onPageText(e.position) && pageText_.textLinkOrTaskAt(e.position))
    return show(toolkit::Cursor::Pointer);
  if (page.isPdf) return show(pdfText_.pdfCharAt(p, 0) ? toolkit::Cursor::Text : toolkit::Cursor::Default);
  show(toolkit::Cursor::Text);
}

// ---- Painting.

void PenInput::paintStroke(toolkit::Canvas& canvas, const notes::Stroke& stroke) const {
  if (stroke.points.empty() || lassoHidden_.count(stroke.id)) return;
  canvas.drawPath(outlines_->get(stroke), Paint::fill(Color(stroke.color)));
}

void PenInput::paintTarget(toolkit::Canvas& canvas, double unit) const {
  if (auto wet = wetInk(); wet && !wet->points.empty()) {
    if (marking_ && !snapped_ && wet->points.size() > 1) {
      // A marker is one flat band: stroked once, so its overlaps do not darken.
      Path line;
      line.moveTo(fromNotes(wet->points[0]));
      for (size_t i = 1; i < wet->points.size(); ++i) line.lineTo(fromNotes(wet->points[i]));
      canvas.drawPath(line, Paint::stroke(Color(wet->color), pen.marker, toolkit::StrokeCap::Round,
                                          toolkit::StrokeJoin::Round));
    } else if (snapped_ || wet->points.size() < 2 * WetOutline::kPiece || wet->widths.size() != wet->points.size()) {
      canvas.drawPath(outlineOf(*wet), Paint::fill(Color(wet->color)));
    } else {
      wet_->paint(canvas, *wet, committed_, liveWidest_);
    }
  }
  if (snapHint_ && !snapHint_->from && live_) {
    double mean = 0;
    for (double w : live_->widths) mean += w;
    mean = live_->widths.empty() ? 0 : mean / double(live_->widths.size());
    double w = std::max(mean, 1.5 * unit);
    Path shape;
    shape.moveTo(snapHint_->shape[0]);
    for (size_t i = 1; i < snapHint_->shape.size(); ++i) shape.lineTo(snapHint_->shape[i]);
    Color c(live_->color);
    canvas.drawPath(shape, Paint::stroke(c.withOpacity(0.35), w, toolkit::StrokeCap::Round, toolkit::StrokeJoin::Round));
    Path ring;
    ring.addCircle(snapHint_->anchor, 15 * unit);
    canvas.drawPath(ring, Paint::stroke(Color(0xFFE7EBF0u), 3 * unit, toolkit::StrokeCap::Round));
    if (snapHint_->progress > 0) {
      Path arc;
      arc.arc(snapHint_->anchor, 15 * unit, -std::numbers::pi / 2, snapHint_->progress * 2 * std::numbers::pi);
      canvas.drawPath(arc, Paint::stroke(Color(0xFF4F7CF7u), 3 * unit, toolkit::StrokeCap::Round));
    }
  }

  // The lasso: lifted items under the drag, then the loop, the frame and the handle. The
  // items are clipped by the page's own bounds moved with them, so what showed before the
  // drag shows while it runs, ink in a margin or on the sheet included.
  auto b = lassoBounds();
  if (lasso_ && b && lassoXf_) {
    canvas.save();
    canvas.translate(lassoXf_->offset.x + b->left, lassoXf_->offset.y + b->top);
    canvas.scale(lassoXf_->scale, lassoXf_->scale);
    canvas.translate(-b->left, -b->top);
    canvas.clipRect(pageBounds());
    ink_.paintItems(canvas, *lasso_);
    for (const notes::Stroke& s : ink_.doc().strokes())
      if (lasso_->strokes.count(s.id) && !s.points.empty())
        canvas.drawPath(outlines_->get(s), Paint::fill(Color(s.color)));
    canvas.restore();
  }
  Paint line = Paint::stroke(Color(0xFF4F7CF7u), 2 * unit, toolkit::StrokeCap::Round);
  Paint dashed = line;
  dashed.dashes = {5 * unit, 5 * unit};
  if (lassoPath_ && lassoPath_->size() > 1) {
    Path loop;
    loop.moveTo(fromNotes((*lassoPath_)[0]));
    for (size_t i = 1; i < lassoPath_->size(); ++i) loop.lineTo(fromNotes((*lassoPath_)[i]));
    Path filled = loop;
    filled.close();
    canvas.drawPath(filled, Paint::fill(Color(0xFF4F7CF7u).withOpacity(0.08)));
    canvas.drawPath(loop, dashed);
  }
  if (b) {
    notes::Rect f = frameAfter(*b, lassoXf_);
    Path frame;
    frame.addRect(toolkit::Rect::fromLTRB(f.left - 4 * unit, f.top - 4 * unit, f.right + 4 * unit, f.bottom + 4 * unit));
    canvas.drawPath(frame, dashed);
    Path knob;
    knob.addCircle({f.right, f.bottom}, 7 * unit);
    canvas.drawPath(knob, Paint::fill(toolkit::colors::kWhite));
    canvas.drawPath(knob, line);
  }
}

// ---- The tool strip.

namespace {
toolkit::TextStyle stripStyle(bool selected) {
  toolkit::TextStyle t;
  t.family = "Inter";
  t.size = 13;
  t.weight = 600;
  t.color = selected ? toolkit::colors::kWhite : Color(0xFF171A1Fu);
  return t;
}
}  // namespace

namespace {

// The words each item of the tool strip shows.
std::string_view stripLabel(PenInput::StripAction action) {
  using A = PenInput::StripAction;
  switch (action) {
    case A::pen: return "Pen";
    case A::highlighter: return "Text highlighter";
    case A::eraser: return "Eraser";
    case A::lasso: return "Lasso";
    case A::eraseLines: return "Erase whole line";
    case A::rubOut: return "Rub out";
    case A::handDraws: return "Hand and mouse draw too";
  }
  return {};
}

}  // namespace

std::vector<PenInput::StripItem> PenInput::strip() const {
  using A = StripAction;
  std::vector<StripItem> out;
  toolkit::Size area = view_.viewport();
  if (!showStrip || area.isEmpty()) return out;
  const std::pair<A, bool> items[] = {
      {A::pen, tool == Tool::pen},
      {A::highlighter, tool == Tool::highlighter},
      {A::eraser, tool == Tool::eraser},
      {A::lasso, tool == Tool::lasso},
      {A::eraseLines, !rubsOut},
      {A::rubOut, rubsOut},
      {A::handDraws, handDraws},
  };
  double x = 0;
  for (auto [action, on] : items) {
    const std::string label(stripLabel(action));
    // Hover asks for the strip at every move: the label widths are measured once.
    static std::unordered_map<std::string, double> widths;
    auto [it, fresh] = widths.try_emplace(label, 0);
    if (fresh) it->second = toolkit::TextLayout::fromUtf8(label, stripStyle(false)).width() + 20;
    double w = it->second;
    out.push_back({action, label, {x, 0, w, 30}, on});
    // The tools, the eraser's modes and the hand switch stand apart as three groups.
    x += w + (action == A::lasso || action == A::rubOut ? 14 : 4);
  }
  double total = x - 4, left = std::max(8.0, (area.width - total) / 2), top = area.height - 46;
  for (StripItem& it : out) it.rect = it.rect.translated({left, top});
  return out;
}

void PenInput::pressStrip(StripAction action) {
  if (action == StripAction::pen && tool == Tool::pen && openPenPanel) {
    for (const StripItem& it : strip())
      if (it.action == action) return openPenPanel(it.rect);
  }
  switch (action) {
    case StripAction::pen: choose(Tool::pen); break;
    case StripAction::highlighter: tool = Tool::highlighter; break;
    case StripAction::eraser: tool = Tool::eraser; break;
    case StripAction::lasso: pressLasso(); break;
    case StripAction::eraseLines: rubsOut = false; break;
    case StripAction::rubOut: rubsOut = true; break;
    case StripAction::handDraws: handDraws = !handDraws; break;
  }
  if (tool != Tool::lasso) lassoSelect(std::nullopt);
  bump();
}

// Presses on the strip are the strip's until they lift; a tap on an item presses it.
bool PenInput::stripPointer(const PointerEvent& e) {
  using toolkit::PointerPhase;
  if (stripPress_ && *stripPress_ == e.pointerId) {
    if (e.phase == PointerPhase::Up || e.phase == PointerPhase::Cancel) {
      stripPress_.reset();
      if (e.phase == PointerPhase::Up)
        for (const StripItem& it : strip())
          if (it.action == stripItem_ && it.rect.inflated(4).contains(e.position)) pressStrip(it.action);
    }
    return true;
  }
  if (e.phase != PointerPhase::Down && e.phase != PointerPhase::Hover) return false;
  if (!pointers_.empty() || swallowed_.count(e.pointerId)) return false;
  for (const StripItem& it : strip()) {
    if (!it.rect.contains(e.position)) continue;
    if (e.phase == PointerPhase::Down) {
      stripPress_ = e.pointerId;
      stripItem_ = it.action;
    } else {
      cursorAt_.reset();
      if (cursor_ != toolkit::Cursor::Pointer) view_.setCursor(cursor_ = toolkit::Cursor::Pointer);
      view_.repaint();
    }
    return true;
  }
  return false;
}

void PenInput::paintCursor(toolkit::Canvas& canvas) const {
  for (const StripItem& it : strip()) {
    canvas.drawRoundedRect(it.rect, toolkit::Radii(8),
                           Paint::fill(it.selected ? Color(0xFF4F7CF7u) : Color(0xF0FFFFFFu)));
    if (!it.selected) canvas.drawRoundedRect(it.rect, toolkit::Radii(8), Paint::stroke(Color(0xFFD5DAE1u), 1));
    auto text = toolkit::TextLayout::fromUtf8(it.label, stripStyle(it.selected));
    canvas.drawText(text, {it.rect.x + 10, it.rect.y + (it.rect.height - text.height()) / 2});
  }
  if (!cursorAt_) return;
  Point p = *cursorAt_;
  if (tool == Tool::eraser) {
    double r = rubsOut ? 10 : 12;
    canvas.drawCircle(p, r, Paint::stroke(toolkit::colors::kWhite, 3));
    canvas.drawCircle(p, r, Paint::stroke(Color(0xFF171A1Fu), 1.5));
  } else {
    canvas.drawCircle(p, 4, Paint::fill(toolkit::colors::kWhite));
    canvas.drawCircle(p, 2.5, Paint::fill(Color(penColour)));
  }
}

}  // namespace vellumor::editor
