// Pointer routing and the live stroke. Each pointer takes one role from its press to its lift:
// swallowed (ignored until it lifts), drawing (stroke, marker, eraser or lasso), panning or
// pinching touch, or a tap candidate. A stroke ends in exactly one commit on lift, so it is in
// the undo journal and the save queue before the next frame is drawn.
#include "editor/pen_input.h"

#include "editor/ink_painter.h"

#include <algorithm>
#include <cmath>

#include "shell/loop.h"
#include "editor/ink_shape.h"
#include "editor/page_tools.h"
#include "editor/pen_shapes.h"
#include "detail/pen_velocity.h"
#include "toolkit/animation.h"

namespace vellumor::editor {

using toolkit::Point;
using toolkit::PointerEvent;
using toolkit::PointerKind;
using toolkit::PointerPhase;

namespace {

// Whole microseconds, so the limits below read as 400000 for 0.4 s and times compare exactly.
std::int64_t micros(const PointerEvent& e) { return std::llround(e.timeSeconds * 1e6); }
double dist(Point a, Point b) { return (a - b).length(); }
bool finite(Point p) { return std::isfinite(p.x) && std::isfinite(p.y); }
notes::Point toNotes(Point p) { return {p.x, p.y}; }
Point fromNotes(notes::Point p) { return {p.x, p.y}; }

// The marker's paint of the highlighter colour, as the page painter draws highlights.
notes::Argb markerColour(notes::Argb c) {
  MarkerColour m = markerPaint(c);
  // Each channel is clamped before it is scaled, so a value outside 0 to 1 cannot spill into its
  // neighbour's bits; 0.5 becomes 128.
  auto byte = [](double v) { return std::uint32_t(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
  return byte(m.a) << 24 | byte(m.r) << 16 | byte(m.g) << 8 | byte(m.b);
}

}  // namespace

bool PenInput::isPen(const PointerEvent& e) const {
  return e.kind == PointerKind::Stylus || e.kind == PointerKind::Eraser;
}

// The order decides. Text mode stops even the pen, and a mouse draws with the highlighter or lasso
// even when handDraws is off. A finger draws only with handDraws on and no pen near.
bool PenInput::draws(const PointerEvent& e) const {
  if (textMode) return false;
  if (isPen(e)) return true;
  if (e.kind == PointerKind::Mouse && (tool == Tool::highlighter || tool == Tool::lasso)) return true;
  if (!handDraws) return false;
  if (e.kind == PointerKind::Mouse) return true;
  if (e.kind == PointerKind::Touch) return !penIsNear(micros(e));
  return false;
}

// Any one of three is enough: the eraser end, a side button held on the stylus, or the eraser
// tool. down() reads this once per press, so letting go of the button halfway does not change the
// role.
bool PenInput::erases(const PointerEvent& e) const {
  return e.kind == PointerKind::Eraser ||
         (e.kind == PointerKind::Stylus && (e.buttons & (toolkit::kMiddleButton | toolkit::kSecondaryButton))) ||
         tool == Tool::eraser;
}

bool PenInput::resting(const PointerEvent& e) const {
  return e.kind == PointerKind::Touch && penIsNear(micros(e));
}

// Tells which tap of a series this press would be, without recording it; countTap() does the
// recording. A press that draws is a first tap whatever came before.
int PenInput::tapCount(const PointerEvent& e) const {
  if (draws(e) || !lastTap_ || !finite(e.position)) return 1;
  const bool again = micros(e) - lastTap_->time < 400000 && dist(e.position, lastTap_->at) < 24;
  return again ? lastTap_->count + 1 : 1;
}

void PenInput::countTap(const PointerEvent& e, int count) {
  if (finite(e.position)) lastTap_ = LastTap{micros(e), count, e.position};
}

// Undoes the offset and the scale, then the page's place. With offset 20, scale 2 and page x 10,
// local x 220 becomes 100 in the document and 90 on the page. The result depends on the target, so
// switch pages first.
Point PenInput::toCanvas(Point local) const {
  PenPage t = pages_.target();
  Point o = view_.offset();
  double s = view_.scale();
  return {(local.x - o.x) / s - t.x, (local.y - o.y) / s - (t.top - t.sideScroll)};
}

bool PenInput::onPaper(Point p) const {
  PenPage t = pages_.target();
  if (!t.id) return false;
  bool xOk = t.inSheet ? p.x >= -26350 && p.x <= 27070 : p.x >= 0 && p.x <= (t.marginOpen ? 1200 : 720);
  // On a side page the visible window moves with its scroll: sideScroll 200 and a visible height
  // of 600 accept y from 200 to 800.
  return xOk && p.y >= t.sideScroll && p.y <= t.sideScroll + t.visibleHeight;
}

void PenInput::bump() {
  ++inkTick_;
  view_.repaint();
}

namespace {
double far(notes::Point a, notes::Point b) { return std::hypot(a.x - b.x, a.y - b.y); }
}  // namespace

// One rectangle round both the old and the new place, so a single repaint removes the cursor there
// and draws it here.
toolkit::Rect PenInput::cursorArea(Point a, Point b) {
  // The eraser's ring is the largest cursor: 12 px and its white edge.
  const double g = 16;
  return toolkit::Rect::fromLTRB(std::min(a.x, b.x) - g, std::min(a.y, b.y) - g, std::max(a.x, b.x) + g,
                                 std::max(a.y, b.y) + g);
}

// The reverse of toCanvas() for a rectangle of the target page. A rectangle from another page
// would land in the wrong place, so callers check the page first.
toolkit::Rect PenInput::toLocal(const toolkit::Rect& r) const {
  PenPage t = pages_.target();
  const Point o = view_.offset();
  const double s = view_.scale();
  return {(r.x + t.x) * s + o.x, (r.y + t.top - t.sideScroll) * s + o.y, r.width * s, r.height * s};
}

// Repaints just the part of the live stroke that a new sample can alter; from is the index of the
// first sample that was replaced. With nothing to measure it falls back to bump(), which repaints
// everything.
void PenInput::bumpWet(size_t from) {
  if (!live_ || live_->points.empty()) return bump();
  ++inkTick_;
  const auto& pts = live_->points;
  const auto& ws = live_->widths;
  const size_t n = std::min(pts.size(), ws.size());
  if (n == 0) return bump();
  // The stroke may now be shorter than from, so the index is held to the last sample.
  from = std::min(from, n - 1);
  double widest = liveWidest_;
  for (size_t i = from; i < n; ++i) widest = std::max(widest, ws[i]);
  // A new widest width re-tapers the stroke's start.
  const bool wider = widest > liveWidest_;
  liveWidest_ = widest;
  double length = 0;
  for (size_t i = 1; i < n; ++i) length += far(pts[i], pts[i - 1]);
  // What a new sample moves: the samples it replaced, the smoothing of the few before them and
  // the tapered end; on a short stroke the whole taper and its depth still change.
  size_t i = n - 1;
  const double reach = std::max(3 * widest, 12.0);
  // Walks back until it is two samples before from and has also covered the reach. With from at 10
  // it goes back at least to sample 8; a widest width of 2 gives a reach of 12, a width of 6 one
  // of 18.
  for (double arc = 0; i > 0 && (i + 2 > from || arc < reach); --i) arc += far(pts[i], pts[i - 1]);
  // Starting at sample 0 covers the whole stroke: at a widest width of 3, that is done for every
  // stroke shorter than 30 units.
  if (wider || length < 10 * widest) i = 0;
  double l = pts[i].x, t = pts[i].y, r = l, b = t;
  auto take = [&](double x, double y) {
    l = std::min(l, x);
    t = std::min(t, y);
    r = std::max(r, x);
    b = std::max(b, y);
  };
  for (size_t k = i; k < n; ++k) take(pts[k].x, pts[k].y);
  // The predicted point is not among the samples but is painted, so it widens the area too.
  if (predicted_) take(predicted_->x, predicted_->y);
  const double g = (marking_ ? pen.marker : widest) / 2 + 2;
  const toolkit::Rect tail = toolkit::Rect::fromLTRB(l - g, t - g, r + g, b + g);
  // The tail and prediction shown before go too.
  const toolkit::Rect dirty = wetShown_ ? tail.united(*wetShown_) : tail;
  // Only the new tail is remembered, not the union; otherwise the repainted area would grow with
  // each sample.
  wetShown_ = tail;
  view_.repaintArea(toLocal(dirty).inflated(2));
}

// Sends each event to its handler and returns whether it was taken. Hover and leave are followed
// for the cursor but reported as not taken.
bool PenInput::pointer(const PointerEvent& e) {
  // Only the tip (or the primary button) presses and lifts. A stylus side button pressed while
  // hovering arrives as a press of button 2 or 3: it only changes what the tip does.
  if (!(view_.scale() > 0) || !std::isfinite(view_.scale())) return false;  // not laid out yet
  bool press = e.phase == PointerPhase::Down || e.phase == PointerPhase::Up;
  if (press && e.kind != PointerKind::Touch && e.button > 1) return isPen(e);
  // The strip is asked before the page, and an event it takes never starts or ends a role here.
  if (stripPointer(e)) return true;
  switch (e.phase) {
    case PointerPhase::Down: down(e); return true;
    case PointerPhase::Move: move(e); return true;
    case PointerPhase::Up:
    // A cancel takes the same path as a lift so that the pointer's state is cleared; up() reads
    // the phase to keep it from counting as a tap.
    case PointerPhase::Cancel: up(e); return true;
    case PointerPhase::Hover: hover(e); return false;
    case PointerPhase::Leave:
      cursorAt_.reset();
      view_.repaint();
      return false;
  }
  return false;
}

// Says whether pen input would want this press, without starting anything. It does switch the
// target page, because the box and picture tests need the point in that page's units.
bool PenInput::claims(const PointerEvent& e) {
  if (draws(e)) return true;
  std::int64_t t = micros(e);
  if (e.kind == PointerKind::Touch && penIsNear(t)) return true;
  if (!(view_.scale() > 0) || !std::isfinite(view_.scale()) || !finite(e.position)) return false;
  pages_.switchTo(e.position);
  Point p = toCanvas(e.position);
  if (boxes_.boxAt(p) || pictures_.picAt(p)) return true;
  return lastTap_ && t - lastTap_->time < 400000 && dist(e.position, lastTap_->at) < 24 &&
         !pageText_.onPageText(e.position);
}

// Decides the pointer's role in a fixed order: palm, canvas page, picture, repeated tap, seam
// press, pinch, then ink, pan or tap. Each early return leaves a record that move() and up() look
// for, so a new role needs its own record too.
void PenInput::down(const PointerEvent& e) {
  std::int64_t t = micros(e);
  Point local = e.position;
  // Read once: the flag belongs to this press only, whatever happens to it below.
  const bool seam = seamPress;
  seamPress = false;
  if (!finite(local)) return;
  // Written before anything can return, because every later touch is judged against this time.
  if (isPen(e)) lastPenAt_ = t;
  if (e.kind == PointerKind::Touch) {
    // Palm rejection: a hand resting while the pen is near is ignored until it lifts.
    bool near = penIsNear(t);
    // Set for an ignored palm too, so wheel events that come along with it are held back in
    // signal().
    lastTouchAt_ = t;
    if (near) {
      swallowed_.insert(e.pointerId);
      return;
    }
  }
  stopCoast();
  bool drawsHere = draws(e);
  if (pages_.sheet() && tool == Tool::pen && drawsHere && e.kind != PointerKind::Touch && !seam) pages_.pageAbove(local);
  pages_.switchTo(local);
  // A new page below the last PDF page takes the press, so the stroke starts on it.
  if (drawsHere && !seam && pages_.openBelow(local)) pages_.switchTo(local);
  // Read only now, since the calls above may have changed the target.
  PenPage page = pages_.target();
  if (!page.id) {
    swallowed_.insert(e.pointerId);
    return;
  }
  if (page.isCanvas && !seam) {
    if (boxes_.editing()) boxes_.finishEdit();
    // up() opens the map from this record if the press turns out to be a short tap. It keeps the
    // page's id because the target may change before the lift.
    canvasPress_ = MapPress{t, page.id, e.pointerId, local};
    // Only a touch goes on (it may pan); other presses never ink a canvas page.
    if (e.kind != PointerKind::Touch) {
      swallowed_.insert(e.pointerId);
      return;
    }
  }
  bool inks = draws(e) && !page.isCanvas;
  // Drawing breaks a series of taps, so a quick dot followed by a tap does not count as a double
  // tap.
  if (inks) lastTap_.reset();
  Point p = toCanvas(local);
  bool paper = onPaper(p);
  if (!seam && !paper && boxes_.editing()) boxes_.finishEdit();
  if (paper && e.kind != PointerKind::Touch) ink_.work();

  int count = 1;
  // Within 400 ms and 24 px of the last tap this press continues the series; otherwise it is the
  // first.
  if (lastTap_ && t - lastTap_->time < 400000 && dist(local, lastTap_->at) < 24) count = lastTap_->count + 1;
  const bool box = boxes_.boxAt(p);
  // The chosen picture (or a picture a mouse picks) takes the press before anything draws.
  if (!seam && count == 1 && !box && !page.isCanvas && pictures_.picDown(e, p, inks)) {
    if (boxes_.editing()) boxes_.finishEdit();
    // From here on, moves and the lift of this pointer go to the picture alone.
    picPointer_ = e.pointerId;
    return;
  }
  // The second tap acts on the press, and its pointer is swallowed so that the lift does nothing
  // more. It tries a PDF answer line first, then a new box on blank paper.
  if (!inks && count >= 2 && !page.isCanvas) {
    swallowed_.insert(e.pointerId);
    if (!seam && !box && page.isPdf && boxes_.newBoxOnLine(p)) {
      lastTap_.reset();
      return;
    }
    if (!seam && !box && paper && !pageText_.onPageText(local) && (!page.isPdf || !pdfText_.pdfCharAt(p, 10)) &&
        boxes_.newBoxAt(p)) {
      lastTap_.reset();
      return;
    }
    // Nothing was created, so the series goes on and a third tap counts as 3.
    lastTap_ = LastTap{t, count, local};
    return;
  }
  if (seam) {
    swallowed_.insert(e.pointerId);
    return;
  }
  if (boxes_.editing()) boxes_.finishEdit();

  if (e.kind == PointerKind::Touch) {
    touchAt_.emplace_back(e.pointerId, local);
    if (touchAt_.size() >= 2) {
      // A second finger: the unfinished stroke goes and a pinch begins.
      dropLive();
      // Without an estimator coastFromFlick() sees zero speed, so lifting the fingers after a
      // pinch does not fling.
      velocity_.reset();
      return;
    }
    velocity_ = std::make_unique<Velocity>();
    velocity_->add(t, local);
  }
  pressAt_[e.pointerId] = Press{t, local};
  // A mouse that does not ink may drag a selection over the PDF's text.
  if (page.isPdf && e.kind == PointerKind::Mouse && !inks) selAnchor_ = pdfText_.pdfCharAt(p, 10);
  // A press that does not draw stays a candidate: it becomes a pan once it moves, or a tap if it
  // lifts soon and nearby.
  if (!inks || !paper) return;

  pointers_.insert(e.pointerId);
  view_.drawingChanged(pointers_);
  erasing_ = erases(e);
  if (erasing_) {
    // The eraser works at once on the press, so a tap without movement erases too.
    eraseAt(p);
    return;
  }
  if (tool == Tool::lasso) {
    lassoDown(e, p);
    return;
  }
  marking_ = tool == Tool::highlighter;
  live_.emplace(marking_ ? markerColour(hlColour) : penColour);
  // The lift compares this with the target, so a stroke is stored on the page it began on.
  livePage_ = page.id;
  snapped_ = false;
  holdAt_ = local;
  // The press itself is the first sample, so that a dot without movement is still a stroke.
  add(e);
}

void PenInput::move(const PointerEvent& e) {
  std::int64_t t = micros(e);
  Point local = e.position;
  if (!finite(local)) return;
  if ((e.kind == PointerKind::Mouse || isPen(e)) && cursorAt_ && *cursorAt_ != local) {
    const Point was = *cursorAt_;
    cursorAt_ = local;
    // Only the cursor's old and new surroundings are repainted; the page's ink is left alone.
    view_.repaintArea(cursorArea(was, local));
  }
  if (e.kind == PointerKind::Stylus) lastPenAt_ = t;
  if (e.kind == PointerKind::Touch) lastTouchAt_ = t;
  // Tested after the times are noted, so a resting palm keeps counting as a recent touch.
  if (swallowed_.count(e.pointerId)) return;
  if (picPointer_ && *picPointer_ == e.pointerId) {
    pictures_.picMove(e);
    return;
  }

  auto touch = std::find_if(touchAt_.begin(), touchAt_.end(), [&](auto& p) { return p.first == e.pointerId; });
  // A drawing finger's position is kept too, so a pinch that drops its stroke starts where
  // the finger is rather than where it went down.
  if (touch != touchAt_.end() && touchAt_.size() == 1 && pointers_.count(e.pointerId)) touch->second = local;
  if (e.kind == PointerKind::Touch && touchAt_.size() >= 2 && touch != touchAt_.end()) {
    // The first two fingers steer. Zooming happens about their old midpoint, and the page then
    // shifts with the midpoint. A third finger's moves change neither, giving factor 1 and no
    // shift.
    Point a0 = touchAt_[0].second, b0 = touchAt_[1].second;
    touch->second = local;
    Point a1 = touchAt_[0].second, b1 = touchAt_[1].second;
    Point c0 = (a0 + b0) * 0.5, c1 = (a1 + b1) * 0.5;
    double before = dist(a0, b0), after = dist(a1, b1);
    // Fingers going from 100 to 150 px apart zoom by 1.5. Two fingers on the same spot would
    // divide by zero, so they leave the scale alone.
    double factor = before == 0 ? 1 : after / before;
    view_.zoomAt(c0, factor);
    zoomed();
    view_.setOffset(view_.offset() + (c1 - c0));
    view_.viewChanged();
    return;
  }

  if (pointers_.count(e.pointerId)) {
    if (lassoPointer_ && *lassoPointer_ == e.pointerId) {
      lassoMove(e);
    } else if (erasing_) {
      eraseAt(toCanvas(local));
    } else if (live_ && !snapped_) {
      add(e);
    }
    return;
  }

  if (e.kind == PointerKind::Touch && touch != touchAt_.end()) {
    Point delta = local - touch->second;
    touch->second = local;
    PenPage page = pages_.target();
    // The finger's position is already updated, so when the side page stops scrolling the column
    // takes over without a jump. Side scrolling feeds no velocity.
    if (page.isSide && pages_.scrollTargetSide(-delta.y / view_.scale())) return;
    view_.setOffset(view_.offset() + delta);
    if (velocity_) velocity_->add(t, local);
    view_.viewChanged();
    return;
  }

  if (e.kind == PointerKind::Mouse && selAnchor_ && pages_.target().isPdf) {
    // The reach is wider than the 10 used on the press, so a drag that strays off the line of text
    // still finds a character.
    if (auto c = pdfText_.pdfCharAt(toCanvas(local), 40)) pdfText_.pdfSelect(*selAnchor_, *c);
  }
}

// Ends the role that down() gave the pointer, checking the records in the same spirit. What is
// left at the bottom is a drawing pointer, whose stroke is tidied up, tested as a tap and then
// committed.
void PenInput::up(const PointerEvent& e) {
  std::int64_t t = micros(e);
  bool realUp = e.phase == PointerPhase::Up;
  selAnchor_.reset();
  if (e.kind == PointerKind::Stylus) lastPenAt_ = t;
  if (e.kind == PointerKind::Touch) lastTouchAt_ = t;
  size_t touchesBefore = touchAt_.size();
  std::erase_if(touchAt_, [&](auto& p) { return p.first == e.pointerId; });

  if (canvasPress_ && canvasPress_->pointer == e.pointerId) {
    // Copied before the reset, because the page and place are still needed for the tap test.
    const MapPress press = *canvasPress_;
    canvasPress_.reset();
    // A lift without a usable position counts as being where the press was.
    const Point at = finite(e.position) ? e.position : press.at;
    if (realUp && t - press.time < 300000 && dist(at, press.at) < 8) pages_.openMap(press.page);
  }
  if (picPointer_ && *picPointer_ == e.pointerId) {
    picPointer_.reset();
    const bool changed = pictures_.picUp(e);
    // A picture chosen without moving it counts as the first tap of a double tap.
    if (!changed && realUp && !draws(e) && finite(e.position)) lastTap_ = LastTap{t, 1, e.position};
    return;
  }
  // A swallowed pointer ends here; forgetting its id lets the same id start afresh with the next
  // press.
  if (swallowed_.erase(e.pointerId)) {
    if (pointers_.erase(e.pointerId)) view_.drawingChanged(pointers_);
    return;
  }
  std::optional<Press> press;
  if (auto it = pressAt_.find(e.pointerId); it != pressAt_.end()) {
    press = it->second;
    pressAt_.erase(it);
  }
  bool wasDrawing = pointers_.erase(e.pointerId) > 0;
  if (wasDrawing) view_.drawingChanged(pointers_);
  if (wasDrawing && lassoPointer_ && *lassoPointer_ == e.pointerId) {
    lassoUp(e);
    return;
  }
  Point local = finite(e.position) ? e.position : (press ? press->at : Point{});
  // A tap is a real lift within 300 ms and 8 px of the press: 250 ms and 5 px count, a cancelled
  // press never does.
  bool tap = press && realUp && t - press->time < 300000 && dist(local, press->at) < 8;

  if (!wasDrawing) {
    // Only the last finger up can fling, and not after a tap or on a side page.
    if (realUp && touchesBefore == 1 && e.kind == PointerKind::Touch && !tap && !pages_.target().isSide)
      coastFromFlick();
    // Must follow coastFromFlick(), which reads the estimate from it.
    velocity_.reset();
    if (tap && !draws(e)) navTap(e, local);
    return;
  }

  // The next eraser drag begins its own undo step instead of merging into this one.
  erasedAny_ = false;
  rubbed_.reset();
  if (holdTimer_) view_.loop().cancel(holdTimer_);
  if (predictTimer_) view_.loop().cancel(predictTimer_);
  holdTimer_ = predictTimer_ = 0;
  // Comes before liveInk() so that a glide still under way is finished and the stored stroke has
  // the final shape.
  snapStop();
  std::optional<notes::Stroke> stroke = liveInk();
  bool wasMarking = marking_;
  const bool wasSnapped = snapped_;
  snapped_ = false;
  // Where the wet stroke showed and where the stored one will: all a lift changes on the page.
  std::optional<toolkit::Rect> inked;
  // A snapped stroke gets no area: its points have moved away from where they were drawn, so the
  // whole page repaints.
  if (stroke && !stroke->points.empty() && !wasSnapped) {
    inked = InkCache::inkBounds(*stroke);
    if (wasMarking) inked = inked->inflated(pen.marker / 2);
    if (wetShown_) inked = inked->united(*wetShown_);
  }
  wetShown_.reset();
  live_.reset();
  predicted_.reset();
  model_.reset();
  PenPage page = pages_.target();
  const bool samePage = !livePage_ || page.id == livePage_;
  // The bounds are in units of the page the stroke is on, and toLocal() uses the current target;
  // on another page they would mark the wrong place.
  if (inked && samePage) {
    ++inkTick_;
    view_.repaintArea(toLocal(*inked).inflated(2));
  } else {
    bump();
  }
  if (page.liveMargin != 0 || page.liveBottom != 0) ink_.setLiveGrowth(0, 0);
  // An eraser's lift has no stroke and stops here, its changes having been committed during the
  // drag.
  if (!stroke || stroke->points.empty()) return;
  // If the tap opened or toggled something, the dot it would have left is thrown away. Only a
  // press that is neither marker nor pen may place the caret.
  if (tap && tapWithTool(e, local, !wasMarking && !isPen(e))) return;
  // The stroke goes to the page it was started on, even if another pointer moved the target.
  if (livePage_ && page.id != livePage_ && !pages_.enterPage(livePage_)) return;
  const notes::Doc& doc = ink_.doc();
  // The document is not edited in place: the stroke is added to a copy of the list, and a new
  // document is committed as one step of its own.
  notes::StrokeList strokes = doc.strokes();
  strokes.push_back(std::move(*stroke));
  if (inked && samePage) ink_.commitIn(doc.withStrokes(std::move(strokes)), false, toLocal(*inked).inflated(2));
  else ink_.commit(doc.withStrokes(std::move(strokes)), false);
  ink_.work();
}

// ---- Taps.

bool PenInput::tapWithTool(const PointerEvent& e, Point local, bool placeCaret) {
  (void)e;
  // Tries what lies under the tap in order: a PDF link not covered by a box, a box, a picture,
  // then a text link or task. True means the tap was used up.
  Point p = toCanvas(local);
  if (pages_.target().isPdf && !boxes_.boxAt(p) && pdfText_.openPdfLinkAt(p)) return true;
  if (boxes_.openBoxAt(p)) return true;
  if (pictures_.picTap(p)) return true;
  if (!pageText_.inText(p)) return false;
  if (pageText_.openTextLinkAt(local) || pageText_.toggleTaskAt(local)) return true;
  return placeCaret && pageText_.placeCaret(local);
}

// Handles a tap that does not draw. A mouse click on a sheet may also create text boxes; other
// taps only open, toggle or place the caret.
void PenInput::navTap(const PointerEvent& e, Point local) {
  PenPage page = pages_.target();
  if (page.isCanvas) return;
  const bool sheetClick = pages_.sheet() && e.kind == PointerKind::Mouse;
  // Opening a page below changes the target, so the page is read again before the point is
  // converted.
  if (sheetClick && pages_.openBelow(local)) page = pages_.target();
  Point p = toCanvas(local);
  // Recorded before anything acts, so that the next press can count as the second tap.
  lastTap_ = LastTap{micros(e), 1, local};
  if (boxes_.openBoxAt(p) || pictures_.picTap(p)) return;
  if (!onPaper(p) || !page.hasFiles) return;
  if (page.isPdf) {
    if (pdfText_.openPdfLinkAt(p) || !sheetClick) return;
    // A click on a PDF prefers an answer line, and makes a free box only where there is no text
    // within reach.
    if (!boxes_.newBoxOnLine(p) && !pdfText_.pdfCharAt(p, 10)) boxes_.newBoxAt(p);
    return;
  }
  // Beside the column, for example at x -50 or 800, there is no page text to put a caret in, so
  // the click makes a box.
  if (sheetClick && (p.x < 0 || p.x > 720)) {
    boxes_.newBoxAt(p);
    return;
  }
  if (pageText_.inText(p)) {
    if (pageText_.openTextLinkAt(local) || pageText_.toggleTaskAt(local)) return;
    // The caret is left alone when the tap is already inside the text field.
    if (!pageText_.inTextField(local)) pageText_.placeCaret(local);
    return;
  }
  pageText_.continueBelow(p);
}

// Stores the live stroke without waiting for the lift. Live ink and its pointers are cleared
// first, so the later lift finds no stroke and cannot store it twice.
void PenInput::finish() {
  if (!live_ || live_->points.empty()) return;
  snapStop();
  std::optional<notes::Stroke> stroke = liveInk();
  live_.reset();
  model_.reset();
  predicted_.reset();
  pointers_.clear();
  view_.drawingChanged(pointers_);
  // If the stroke's own page can no longer be entered, the stroke is dropped rather than stored on
  // another page.
  if (!stroke || (livePage_ && pages_.target().id != livePage_ && !pages_.enterPage(livePage_))) return;
  const notes::Doc& doc = ink_.doc();
  notes::StrokeList strokes = doc.strokes();
  strokes.push_back(std::move(*stroke));
  ink_.commit(doc.withStrokes(std::move(strokes)), false);
  ink_.work();
}

// The counterpart of finish(): the stroke is thrown away and nothing is committed. The timers go
// first, since they would act on a stroke that no longer exists.
void PenInput::dropLive() {
  if (holdTimer_) view_.loop().cancel(holdTimer_);
  if (predictTimer_) view_.loop().cancel(predictTimer_);
  holdTimer_ = predictTimer_ = 0;
  // Cleared directly and not through snapStop(), which would first move the points to a shape
  // nobody will see.
  snapHint_.reset();
  if (snapTimer_) view_.loop().cancel(snapTimer_);
  snapTimer_ = 0;
  live_.reset();
  model_.reset();
  predicted_.reset();
  PenPage page = pages_.target();
  if (page.liveMargin != 0 || page.liveBottom != 0) ink_.setLiveGrowth(0, 0);
  bump();
}

// ---- The live stroke.

void PenInput::add(const PointerEvent& e) {
  if (!live_) return;
  std::int64_t t = micros(e);
  Point p = toCanvas(e.position);
  if (!finite(p)) return;
  double v;
  // Real pressure sets the width when the pen reports it; otherwise the speed of the pointer
  // stands in.
  if (pen.pressure && isPen(e) && e.hasPressure) {
    v = penWidthValue(true, e.pressure, 0);
  } else {
    double speed = 0;
    // The first sample has speed 0. The time check also keeps two samples of the same moment from
    // dividing by zero; 12 px in 8 ms is 1.5 px per ms.
    if (lastGlobal_ && t > lastPointAt_ && !live_->points.empty())
      speed = dist(e.position, *lastGlobal_) / (double(t - lastPointAt_) / 1000);
    v = penWidthValue(pen.pressure, std::nullopt, speed);
    lastGlobal_ = e.position;
    lastPointAt_ = t;
  }
  double w = marking_ ? pen.marker : penWidth(pen.size, v);
  PenPage page = pages_.target();
  auto clamp = [&](Point q) { return toNotes(clampToPaper(q, page.inSheet, page.marginOpen)); };

  auto& pts = live_->points;
  auto& ws = live_->widths;
  // Samples from here on are about to be replaced. It has to be read before committed_ moves
  // forward, and bumpWet() needs it at the end.
  const size_t from = pts.empty() ? 0 : committed_;
  if (pts.empty()) {
    liveWidest_ = 0;
    wetShown_.reset();
    model_ = std::make_unique<InkModel>(p, t, w, view_.scale());
    pts.push_back(clamp(p));
    ws.push_back(w);
    committed_ = 1;
    predicted_.reset();
  } else {
    // Points past committed_ were only a provisional tail. With 20 committed and a tail of 3, the
    // stroke is cut from 23 back to 20 before the new samples go in.
    pts.resize(committed_);
    ws.resize(committed_);
    std::vector<InkSample> out;
    model_->move(p, t, w, out);
    for (const InkSample& s : out) {
      if (!finite(s.point)) continue;
      // Samples less than 0.3 units from the last point add nothing visible and are skipped.
      if (dist(s.point, fromNotes(pts.back())) < 0.3) continue;
      pts.push_back(clamp(s.point));
      ws.push_back(s.width);
    }
    // Counted before the tail is added, so the next sample can cut that tail off again.
    committed_ = pts.size();
    out.clear();
    model_->tail(out);
    for (const InkSample& s : out) {
      if (!finite(s.point)) continue;
      pts.push_back(clamp(s.point));
      ws.push_back(s.width);
    }
    predicted_.reset();
    // Kept apart from the points, so it needs no cutting when the next sample comes.
    if (auto a = model_->ahead(); a && finite(*a)) predicted_ = fromNotes(clamp(*a));
    if (predictTimer_) view_.loop().cancel(predictTimer_);
    std::weak_ptr<bool> alive = alive_;
    // If no sample follows within 40 ms the pen has slowed or stopped, and the predicted tip is
    // taken away so that the ink does not stay ahead of it.
    predictTimer_ = view_.loop().after(std::chrono::milliseconds(40), [this, alive] {
      if (alive.expired()) return;
      predictTimer_ = 0;
      predicted_.reset();
      if (view_.mounted()) bumpWet(committed_);
    });
  }

  Point last = fromNotes(pts.back());
  if (page.isPdf) {
    double m = liveMarginFor(last.x, page.marginOpen);
    // Room only grows while the stroke lasts: a PDF page gains margin, other pages gain height.
    // Going back inside does not shrink it, and the lift sets it back to 0.
    if (m > page.liveMargin) ink_.setLiveGrowth(page.liveBottom, m);
  } else if (last.y > page.liveBottom) {
    ink_.setLiveGrowth(last.y, page.liveMargin);
  }
  if (page.isSide) {
    // Within 56 units of the lower edge the side page scrolls along, by 14 at most per sample.
    // With no scroll and a height of 600, y 550 is 6 past the line and scrolls by 6.
    double excess = last.y - (page.sideScroll + page.hostHeight - 56);
    if (excess > 0) pages_.scrollTargetSide(std::min(excess, 14.0));
  }
  holdWatch(e);
  bumpWet(from);
}

std::optional<notes::Stroke> PenInput::inkTo(std::optional<Point> extra) const {
  if (!live_) return std::nullopt;
  // A snapped shape already has even widths, and a marker stroke has no tapered ends, so neither
  // needs the work below.
  if (snapped_ || (marking_ && !extra)) return live_;
  notes::Stroke s(live_->color, live_->id);
  s.points = live_->points;
  s.widths = live_->widths;
  size_t n = std::min(s.points.size(), s.widths.size());
  s.points.resize(n);
  s.widths.resize(n);
  if (extra && n > 0) {
    s.points.push_back(toNotes(*extra));
    // The extra point has no measured width and takes that of its neighbour, keeping both lists
    // the same length.
    s.widths.push_back(s.widths.back());
  }
  if (!marking_) {
    std::vector<Point> pts;
    pts.reserve(s.points.size());
    for (const notes::Point& q : s.points) pts.push_back(fromNotes(q));
    // Thins the ends of this copy only. The live widths stay as measured, so the taper can be
    // worked out afresh as the stroke grows.
    thinEndsInPlace(pts, s.widths.edit());
  }
  return s;
}

// ---- Eraser.

void PenInput::eraseAt(Point page) {
  if (!finite(page)) return;
  // The radius depends on the scale, so it is worked out again at each step of the drag.
  double r = eraserRadius(rubsOut, view_.scale());
  std::optional<LayerCoverage> layer = ink_.layer();
  bool touched = layer && layerTouchedBy(*layer, toNotes(page), r);
  auto result = editor::eraseAt(ink_.doc(), toNotes(page), r, rubsOut, touched, rubbed_);
  // Nothing was hit: no commit, and the drag has not yet opened an undo step.
  if (!result) return;
  if (result->layerTouched) rubbed_ = result->rubbed;
  // The first hit of a drag starts an undo step and later hits merge into it, so one undo brings
  // back the whole drag.
  bool merge = erasedAny_;
  erasedAny_ = true;
  // Strokes only taken out change the page where they lay, and nothing else.
  const notes::Doc& doc = ink_.doc();
  std::vector<std::size_t> removed;
  // The smaller repaint is allowed only if every other list is unchanged and the strokes differ by
  // removals alone; anything else takes the full commit below.
  if (!touched && result->doc.highlightList() == doc.highlightList() && result->doc.cutList() == doc.cutList() &&
      result->doc.textList() == doc.textList() && result->doc.pictureList() == doc.pictureList() &&
      result->doc.strokes().removedFrom(doc.strokes(), removed)) {
    toolkit::Rect gone;
    for (std::size_t i : removed) {
      const toolkit::Rect b = InkCache::inkBounds(doc.strokes()[i]);
      // Empty bounds are left out, and the first real one starts the union, so that an empty
      // rectangle does not stretch it.
      if (!b.isEmpty()) gone = gone.isEmpty() ? b : gone.united(b);
    }
    if (!gone.isEmpty()) {
      ink_.commitIn(std::move(result->doc), merge, toLocal(gone).inflated(2));
      return;
    }
  }
  ink_.commit(std::move(result->doc), merge);
  if (touched) ink_.layerChanged();
}

// ---- Snapping while the pen rests.

void PenInput::holdWatch(const PointerEvent& e) {
  // Trembling up to 4 px from the resting place leaves the timer running; a larger move sets a new
  // resting place and starts the 150 ms again.
  if (dist(e.position, holdAt_) <= 4) return;
  holdAt_ = e.position;
  if (holdTimer_) view_.loop().cancel(holdTimer_);
  holdTimer_ = 0;
  // Moving away while a snap is pending calls it off and leaves the stroke as drawn.
  if (snapHint_) snapStop();
  if (pen.snap && !marking_ && !erasing_ && tool == Tool::pen) {
    std::weak_ptr<bool> alive = alive_;
    holdTimer_ = view_.loop().after(std::chrono::milliseconds(150), [this, alive] {
      if (alive.expired()) return;
      holdTimer_ = 0;
      snapLook();
    });
  }
}

void PenInput::snapLook() {
  if (!view_.mounted() || !live_ || snapped_ || marking_) return;
  // Too few points to tell a shape from a short mark.
  if (live_->points.size() < 12) return;
  std::vector<Point> pts;
  for (const notes::Point& q : live_->points) pts.push_back(fromNotes(q));
  auto shape = snapStroke(pts);
  if (!shape) return;
  // The empty fourth field marks the waiting phase; snapApply() fills it when the shape takes
  // over.
  snapHint_ = SnapHint{*shape, pts.back(), 0, std::nullopt, 0};
  // A tick armed for an earlier hint compares this number and stops when it differs.
  ++snapSerial_;
  snapStartUs_ = view_.nowMicros();
  if (snapTimer_) view_.loop().cancel(snapTimer_);
  snapTimer_ = 0;
  bump();
  snapTick();
}

// Runs two phases on one timer. Progress fills for 0.3 s, so 0.15 s shows one half; then
// snapApply() swaps in the shape and the points glide to it over 0.16 s.
void PenInput::snapTick() {
  snapTimer_ = 0;
  if (!snapHint_) return;
  double elapsed = double(view_.nowMicros() - snapStartUs_) / 1e6;
  if (!snapHint_->from) {
    snapHint_->progress = std::clamp(elapsed / 0.3, 0.0, 1.0);
    if (snapHint_->progress >= 1) snapApply(elapsed);
  } else {
    double t = std::clamp((elapsed - snapHint_->appliedAt) / 0.16, 0.0, 1.0);
    static const toolkit::Curve ease = toolkit::Curve::cubicBezier(0.215, 0.61, 0.355, 1.0);
    glideTo(ease.transform(t));
    if (t >= 1) {
      snapStop();
      return;
    }
  }
  // snapApply() may have ended the snap, and then no further tick is armed.
  if (!snapHint_) return;
  bump();
  std::weak_ptr<bool> alive = alive_;
  int serial = snapSerial_;
  snapTimer_ = view_.loop().after(std::chrono::milliseconds(16), [this, alive, serial] {
    if (alive.expired() || serial != snapSerial_) return;
    snapTick();
  });
}

void PenInput::snapApply(double elapsed) {
  if (!live_ || live_->points.empty()) {
    snapStop();
    return;
  }
  double sum = 0;
  for (double w : live_->widths) sum += w;
  // The shape gets one even width, the mean of what was drawn, so it looks about as heavy as the
  // stroke did.
  double mean = live_->widths.empty() ? pen.size : sum / double(live_->widths.size());
  std::vector<Point> drawn;
  for (const notes::Point& q : live_->points) drawn.push_back(fromNotes(q));
  // The drawn points resampled to the shape's count, and the shape turned to run the same way
  // from the same start, so the glide moves each part of the stroke to the part nearby.
  std::vector<Point>& shape = snapHint_->shape;
  std::vector<Point> from = resample(drawn, int(shape.size()));
  // The glide pairs the points by index, so both lists must have the same length; missing ones are
  // filled with the last drawn point.
  if (from.size() != shape.size()) from.resize(shape.size(), drawn.back());
  // Ends at least 1 apart mean an open shape, which is only turned round if its far end lies
  // nearer to where the stroke began.
  if (dist(shape.front(), shape.back()) >= 1) {
    if (dist(shape.front(), from.front()) > dist(shape.back(), from.front()))
      std::reverse(shape.begin(), shape.end());
  } else if (shape.size() >= 2) {
    // A closed shape repeats its first point at the end. That copy is taken off, the rest is
    // rotated to begin nearest the stroke's start, and the copy is put back at the end.
    std::vector<Point> c(shape.begin(), shape.end() - 1);
    size_t m = 0;
    for (size_t i = 1; i < c.size(); ++i)
      if (dist(c[i], from[0]) < dist(c[m], from[0])) m = i;
    std::vector<Point> r;
    for (size_t i = 0; i < c.size(); ++i) r.push_back(c[(m + i) % c.size()]);
    std::vector<Point> a{r[0]};
    // The same loop run the other way from the same start: 0, 1, 2, 3 becomes 0, 3, 2, 1. The
    // direction with the smaller total distance to the drawn points wins.
    for (size_t i = r.size(); i-- > 1;) a.push_back(r[i]);
    auto off = [&](const std::vector<Point>& x) {
      double s = 0;
      for (size_t i = 0; i < x.size(); ++i) s += dist(x[i], from[i]);
      return s;
    };
    if (off(a) < off(r)) r = a;
    r.push_back(r[0]);
    shape = r;
  }
  snapHint_->from = from;
  snapHint_->appliedAt = elapsed;
  live_->widths.assign(shape.size(), mean);
  live_->points.clear();
  // The stroke starts the glide from its own resampled points, so nothing jumps at the moment of
  // the swap.
  for (Point q : from) live_->points.push_back(toNotes(q));
  committed_ = live_->points.size();
  predicted_.reset();
  // Stops move() from adding samples and makes inkTo() return the stroke without tapering it.
  snapped_ = true;
  // The haptic click has no desktop form.
  if (!view_.animations()) snapStop();
}

void PenInput::glideTo(double t) {
  if (!live_ || !snapHint_ || !snapHint_->from) return;
  const auto& from = *snapHint_->from;
  const auto& shape = snapHint_->shape;
  auto& points = live_->points.edit();
  points.resize(shape.size());
  // Moves each point along a straight line from where it was drawn to its place in the shape: t 0
  // is the drawing, t 1 the shape.
  for (size_t i = 0; i < shape.size(); ++i) points[i] = toNotes(from[i] + (shape[i] - from[i]) * t);
}

void PenInput::snapStop() {
  // A glide already begun is carried to its end, while a hint still waiting leaves the stroke as
  // drawn. The stroke therefore never stays halfway.
  if (snapHint_ && snapHint_->from) glideTo(1);
  // Noted before the fields are cleared, so that a call with no snap under way costs no repaint.
  bool had = snapHint_.has_value() || snapTimer_ != 0;
  snapHint_.reset();
  ++snapSerial_;
  if (snapTimer_) view_.loop().cancel(snapTimer_);
  snapTimer_ = 0;
  if (had) bump();
}

// ---- Tools.

void PenInput::choose(Tool t) {
  // Choosing the current tool again goes back to the pen, while choosing the pen twice keeps the
  // pen.
  tool = tool == t && t != Tool::pen ? Tool::pen : t;
  // A selection belongs to the lasso, so changing to another tool drops it.
  if (tool != Tool::lasso) lassoSelect(std::nullopt);
  view_.repaint();
}

}  // namespace vellumor::editor
