/*
 * Turns toolkit layout, paint, pointer, scroll and key events into calls on one InkPageState, and
 * draws that state: a bar across the top, the pages below it. The state answers through the
 * Services callbacks set up in the constructor, which ask for repaints, run the size ticker and
 * pass on problems. Three coordinate systems meet here: the widget's, the page area's (shifted
 * down by the bar) and the document's (shifted by the offset and divided by the scale). A pen
 * stroke lives in the state's live stroke while the pointer is down and becomes part of the page's
 * document on release.
 */
#include "editor/ink_page.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

#include "shell/lab.h"
#include "shell/loop.h"
#include "toolkit/canvas.h"
#include "toolkit/host.h"
#include "toolkit/text.h"

namespace vellumor::editor {

namespace {

using toolkit::Color;
using toolkit::Point;
using toolkit::Rect;

constexpr Color kDesk{0xFFEEF0F3};
constexpr Color kPaper{0xFFFFFFFF};
constexpr Color kInk{0xFF171A1F};
constexpr Color kMuted{0xFF5E6672};
constexpr Color kRule{0xFFE3E6EA};
constexpr Color kSheetLine{0xFFE8EDF5};
// Serves twice: the width of the bar's left end that counts as the back button, and the least
// distance of the title from the left edge.
constexpr double kBackWidth = 110;

toolkit::TextStyle style(double size, Color c, int weight = 400, const char* family = "Inter") {
  toolkit::TextStyle s;
  s.family = family;
  s.size = size;
  s.color = c;
  s.weight = weight;
  return s;
}

}  // namespace

// The order matters: the callbacks capture this and use the tickers, so sizeTicker_ exists before
// the state does, and the state exists before load() runs.
InkPage::InkPage(InkPageArgs args, notes::PdfPages* pdf, shell::Loop& loop) {
  setFocusable(true);
  setClipsChildren(true);
  io_ = Background::thread(loop);
  InkPageState::Services s;
  s.loop = &loop;
  s.io = io_.get();
  s.pdf = pdf;
  s.sheet = [] { return shell::lab()["sheet"]; };
  // The frame is requested as well, since an idle window might otherwise draw none and leave fn
  // waiting.
  s.afterFrame = [](std::function<void()> fn) {
    toolkit::Host::instance().addPostFrameCallback(std::move(fn));
    toolkit::Host::instance().requestFrame();
  };
  // load() runs before the pump ticker is made, so the pointer is tested as well as the headless
  // flag. The ticker stops itself once the note is loaded and idle; a later change starts it again
  // here.
  s.changed = [this] {
    markNeedsPaint();
    if (headless_ && pumpTicker_ && !pumpTicker_->isActive()) pumpTicker_->start();
    toolkit::Host::instance().requestFrame();
  };
  s.sizeTicker = [this](bool on) {
    if (on) {
      // A negative value marks that no tick has come yet, so the time spent stopped is not counted
      // as one huge step.
      lastTick_ = -1;
      sizeTicker_->start();
    } else {
      sizeTicker_->stop();
    }
  };
  // Only keeps the text, in the form "title text (details)"; painting shows it once the state
  // counts at least 3 failures.
  s.problem = [this](const std::string& title, const std::string& text, const std::string& details) {
    problem_ = title + " " + text + (details.empty() ? "" : " (" + details + ")");
    markNeedsPaint();
  };
  s.animations = [] { return toolkit::Host::instance().animationsEnabled(); };
  s.dpr = std::max(1.0, toolkit::Host::instance().deviceScale());
  sizeTicker_ = std::make_unique<toolkit::Ticker>([this](double elapsed) {
    // The first tick after a start counts as 1/60 s. After that the step is the difference:
    // elapsed 0.48 then 0.50 gives 0.02, and a clock that steps back gives 0.
    const double dt = lastTick_ < 0 ? 1.0 / 60 : std::max(0.0, elapsed - lastTick_);
    lastTick_ = elapsed;
    state_->sizesTick(dt);
  });
  state_ = std::make_unique<InkPageState>(std::move(args), std::move(s));
  state_->load();
  // Headless runs (the test environment) keep the main loop turning until the note is on
  // screen, so a shot taken after a few frames shows it; a window never spins.
  headless_ = std::getenv("VELLUMOR_TEST") != nullptr;
  loop_ = &loop;
  if (headless_) {
    // Each frame restarts the pump while work is under way (a render pass waits for frames).
    pumpTicker_ = std::make_unique<toolkit::Ticker>([this](double) {
      // Being idle is not enough to stop: until the note is loaded the ticker keeps running, so
      // work that begins a little later still gets pumped.
      if (!state_->mounted() || !state_->busy()) {
        if (state_->loaded() || !state_->mounted()) pumpTicker_->stop();
        return;
      }
      // A running chain of posts clears pumping_ when it ends; starting another before that would
      // double the posts.
      if (!pumping_) pump(*loop_, std::chrono::steady_clock::now());
    });
    pumpTicker_->start();
    pump(loop, std::chrono::steady_clock::now());
  }
}

// Posts a task that posts itself again while the state is busy, which keeps the loop turning. The
// start time is handed on unchanged, so the 10 seconds cover the whole chain, not one round; if
// work is still going on after that, the next tick of the pump ticker begins a new chain.
void InkPage::pump(shell::Loop& loop, std::chrono::steady_clock::time_point started) {
  pumping_ = true;
  loop.post([this, &loop, started, alive = state_->alive()] {
    if (!*alive || !state_->busy()) {
      pumping_ = false;
      return;
    }
    if (std::chrono::steady_clock::now() - started > std::chrono::seconds(10)) {
      pumping_ = false;
      return;
    }
    pump(loop, started);
  });
}

InkPage::~InkPage() {
  // Both tickers call into the state, so they stop before it is disposed. close() may have
  // disposed it already, hence the mounted test.
  sizeTicker_->stop();
  if (pumpTicker_) pumpTicker_->stop();
  if (state_->mounted()) state_->dispose();
}

void InkPage::close() {
  if (closed_) return;
  // Set before anything else so that a second call, even one made from inside onClose, does
  // nothing. The callback is copied out before the state is disposed and runs last, when no member
  // is needed any more.
  closed_ = true;
  auto onClose = state_->args().onClose;
  state_->dispose();
  if (onClose) onClose();
}

Rect InkPage::pageArea() const { return {0, kBar, size().width, std::max(0.0, size().height - kBar)}; }

toolkit::Size InkPage::onLayout(const toolkit::Constraints& c) {
  const toolkit::Size s = c.biggest();
  const toolkit::Size area{s.width, std::max(0.0, s.height - kBar)};
  // The view is recomputed only when the area really changed, so a repeated layout at the same
  // size leaves it alone. The new viewport is stored first because viewChanged() works from the
  // state.
  if (state_->mounted() && (area.width != state_->viewport.width || area.height != state_->viewport.height)) {
    state_->viewport = area;
    state_->viewChanged();
  }
  return s;
}

void InkPage::paintBar(toolkit::Canvas& canvas) {
  canvas.drawRect({0, 0, size().width, kBar}, toolkit::Paint::fill(kPaper));
  canvas.drawRect({0, kBar - 1, size().width, 1}, toolkit::Paint::fill(kRule));
  const std::string back = state_->args().attached ? "Back to note" : "Notes";
  canvas.drawText(toolkit::TextLayout::fromUtf8("\u2039 " + back, style(15, kInk, 600)), {16, 16});
  toolkit::ParagraphStyle para;
  // Room for the title between the two ends of the bar: a 1000 wide window leaves 1000 - 220 - 140
  // = 640, and a longer title ends in an ellipsis. The lower bound of 1 keeps the width positive
  // in a very narrow window.
  para.maxWidth = std::max(1.0, size().width - 2 * kBackWidth - 140);
  para.maxLines = 1;
  para.ellipsis = true;
  auto title = toolkit::TextLayout::fromUtf8(state_->title, style(16, kInk, 700, "Manrope"), para);
  canvas.drawText(title, {std::max(kBackWidth, (size().width - title.width()) / 2), 15});
  std::string right = state_->status.value_or("");
  if (!problem_.empty() && state_->failures >= 3) right = "Not saved yet";
  if (!right.empty()) {
    auto st = toolkit::TextLayout::fromUtf8(right, style(13, kMuted, 500));
    canvas.drawText(st, {size().width - st.width() - 20, 18});
  }
}

void InkPage::onPaint(toolkit::Canvas& canvas) {
  InkPageState& s = *state_;

  const Rect area = pageArea();
  canvas.drawRect(area, toolkit::Paint::fill(kDesk));
  if (s.revealed && s.scale > 0) {
    canvas.save();
    canvas.clipRect(area);
    canvas.translate(area.x + s.offset.x, area.y + s.offset.y);
    canvas.scale(s.scale, s.scale);
    // The visible area in document units, the inverse of the transform just set: with offset.y
    // -300, scale 1.5 and an area 900 high it starts at 200 and is 600 high.
    const Rect clipDoc{-s.offset.x / s.scale, -s.offset.y / s.scale, area.width / s.scale, area.height / s.scale};
    for (std::size_t i = 0; i < s.pages.size(); ++i) {
      Pg& p = *s.pages[i];
      // A side page is drawn along with its host, so skipping the host skips both.
      if (p.top > clipDoc.bottom() || p.top + p.height < clipDoc.y) continue;
      paintPage(canvas, p, static_cast<int>(i), clipDoc);
      if (p.side) paintPage(canvas, *p.side, -1, clipDoc);
    }
    canvas.restore();
  }
  if (!problem_.empty() && s.failures >= 3) {
    toolkit::ParagraphStyle para;
    para.maxWidth = std::min(560.0, size().width - 48);
    auto t = toolkit::TextLayout::fromUtf8(problem_, style(13, kPaper, 500), para);
    const Rect box{(size().width - para.maxWidth) / 2 - 12, size().height - t.height() - 40, para.maxWidth + 24, t.height() + 24};
    canvas.drawRoundedRect(box, toolkit::Radii(10), toolkit::Paint::fill(Color{0xFF2B2F36}));
    canvas.drawText(t, {box.x + 12, box.y + 12});
  }
  // Painted last so that it lies over anything that reaches up to the top edge.
  paintBar(canvas);
}

// Draws the paper in document units, then moves the origin to the page's corner for its content
// and strokes. A side page comes with index -1, which keeps the first page's typing hint off it.
void InkPage::paintPage(toolkit::Canvas& canvas, Pg& p, int index, const Rect& clipDoc) {
  InkPageState& s = *state_;
  const double w = 720;
  const bool sheetPage = s.inSheet(p);
  canvas.save();
  if (sheetPage) {
    // The endless sheet: one ruled band as wide as the view can travel.
    const double l = std::max(clipDoc.x, p.x - 26350), r = std::min(clipDoc.right(), p.x + w + 26350);
    canvas.drawRect({l, p.top, r - l, p.height}, toolkit::Paint::fill(kPaper));
    // The last rule at or above the top of the view, never above the page itself. With the page at
    // 0 and the view at 100 this is 3 * 26.35 = 79.05, so drawing starts at 105.4. Counting from
    // the page top keeps the rules still while scrolling.
    const double first = std::max(p.top, std::floor((clipDoc.y - p.top) / 26.35) * 26.35 + p.top);
    for (double y = first + 26.35; y < std::min(p.top + p.height, clipDoc.bottom()); y += 26.35)
      canvas.drawRect({l, y, r - l, 1 / s.scale}, toolkit::Paint::fill(kSheetLine));
  } else {
    // A side page shows a window as high as its host; the clip below cuts off the rest, and
    // sideScroll chooses which part is seen.
    const double visH = p.isSide() ? p.hostHeight : p.height;
    const Rect paper{p.x, p.top, w + (p.isPdf() ? p.marginShown : 0), visH};
    // Dividing by the scale keeps the shadow the same size on screen at any zoom.
    canvas.drawShadow(paper, toolkit::Radii(2), Color{0x22000000}, 8 / s.scale, {0, 1 / s.scale});
    canvas.drawRect(paper, toolkit::Paint::fill(kPaper));
    canvas.clipRect(paper);
  }
  canvas.translate(p.x, p.top - (p.isSide() ? p.sideScroll : 0));
  if (p.isPdf()) {
    const Rect page{0, 0, w, p.height};
    if (!p.picture.isNull()) canvas.drawImage(p.picture, page, toolkit::ImageQuality::High);
    // Drawn over the whole-page picture, covering just the part in tileRect.
    if (!p.tile.isNull()) canvas.drawImage(p.tile, p.tileRect, toolkit::ImageQuality::High);
    if (p.pdfFailed) {
      auto t = toolkit::TextLayout::fromUtf8("This PDF page could not be opened", style(15, kMuted, 500));
      canvas.drawText(t, {(w - t.width()) / 2, p.height / 2 - 10});
    }
  } else if (p.isCanvas()) {
    auto t = toolkit::TextLayout::fromUtf8("Empty canvas", style(15, kMuted, 500));
    canvas.drawText(t, {(w - t.width()) / 2, p.height / 2 - 10});
  } else if (!p.text.empty()) {
    toolkit::TextStyle ts = style(17, Color{0xFF111111}, 400, "Nunito");
    ts.lineHeight = 1.55;
    toolkit::ParagraphStyle para;
    para.maxWidth = 672;
    canvas.drawText(toolkit::TextLayout::fromUtf8(p.text, ts, para), {24, 40});
  } else if (index == 0 && p.doc().empty()) {
    toolkit::TextStyle ts = style(17, Color{0xFF9AA1AB}, 400, "Nunito");
    canvas.drawText(toolkit::TextLayout::fromUtf8("Start typing, or draw...", ts), {24, 40});
  }
  paintStrokes(canvas, p);
  canvas.restore();
}

// Draws the stored strokes and then the live one, if it belongs to this page. Without a stroke
// painter, a single point becomes a dot and longer strokes become round-capped segments, each as
// wide as its end point says, or 3 where the width is missing.
void InkPage::paintStrokes(toolkit::Canvas& canvas, const Pg& p) {
  auto draw = [&](const notes::Stroke& st) {
    if (strokePainter_) {
      strokePainter_(canvas, st);
      return;
    }
    const Color c{st.color};
    if (st.points.size() == 1) {
      const double r = st.widths.empty() ? 1.5 : st.widths[0] / 2;
      canvas.drawCircle({st.points[0].x, st.points[0].y}, r, toolkit::Paint::fill(c));
      return;
    }
    for (std::size_t i = 1; i < st.points.size(); ++i) {
      const double wd = i < st.widths.size() ? st.widths[i] : 3;
      canvas.drawLine({st.points[i - 1].x, st.points[i - 1].y}, {st.points[i].x, st.points[i].y},
                      toolkit::Paint::stroke(c, wd, toolkit::StrokeCap::Round, toolkit::StrokeJoin::Round));
    }
  };
  for (const notes::Stroke& st : p.doc().strokes()) draw(st);
  const InkPageState& s = *state_;
  if (s.live && s.livePage.get() == &p) draw(*s.live);
}

// Handles pointers the router did not take, drawing with a fixed dark pen. The event is in widget
// coordinates. Returns false for pointers that are not drawing and for presses off the paper.
bool InkPage::drawDefault(const toolkit::PointerEvent& e) {
  InkPageState& s = *state_;
  const Rect area = pageArea();
  const Point screen{e.position.x - area.x, e.position.y - area.y};
  const Point d = s.toDoc(screen);
  switch (e.phase) {
    case toolkit::PointerPhase::Down: {
      if (e.kind == toolkit::PointerKind::Mouse && e.button != 1) return false;
      PgRef pg = s.pageAtDoc(d);
      if (!pg || pg->isCanvas()) return false;
      // Points are stored relative to the page's own content, so a side page's scroll is added;
      // the limit below grows by the same amount. On the endless sheet the sideways limit does not
      // apply.
      const double localY = d.y - pg->top + (pg->isSide() ? pg->sideScroll : 0);
      const double localX = d.x - pg->x;
      if (localY < 0 || localY > pg->visibleH() + (pg->isSide() ? pg->sideScroll : 0)) return false;
      if (!s.inSheet(*pg) && (localX < 0 || localX > 720 + pg->marginShown)) return false;
      s.enter(pg);
      s.work(pg);
      // Later moves and the release count only when they carry this id, so a second finger cannot
      // add points to the stroke.
      drawing_ = e.pointerId;
      s.pointers.insert(e.pointerId);
      s.live.emplace(0xFF111111u);
      s.livePage = pg;
      s.live->points.push_back({localX, localY});
      // Pressure 0 gives a width of 1.32, 0.5 gives 2.2 and 1 gives 3.08. One width is pushed for
      // each point, keeping the two lists equally long.
      s.live->widths.push_back(2.2 * (0.6 + 0.8 * e.pressure));
      markNeedsPaint();
      return true;
    }
    case toolkit::PointerPhase::Move: {
      if (drawing_ != e.pointerId || !s.live || !s.livePage) return false;
      const Pg& pg = *s.livePage;
      s.live->points.push_back({d.x - pg.x, d.y - pg.top + (pg.isSide() ? pg.sideScroll : 0)});
      s.live->widths.push_back(2.2 * (0.6 + 0.8 * e.pressure));
      s.livePage->liveBottom = std::max(s.livePage->liveBottom, s.live->points.back().y);
      markNeedsPaint();
      return true;
    }
    case toolkit::PointerPhase::Up:
    case toolkit::PointerPhase::Cancel: {
      if (drawing_ != e.pointerId) return false;
      drawing_ = -1;
      s.pointers.erase(e.pointerId);
      // A cancelled pointer skips this and its stroke is dropped. The page is entered again so
      // that doc() is the one the stroke began on, and the live stroke is cleared before the
      // commit so that it is not shown both live and stored.
      if (s.live && s.livePage && e.phase == toolkit::PointerPhase::Up) {
        PgRef pg = s.livePage;
        s.enter(pg);
        std::vector<notes::Stroke> strokes = s.doc().strokes();
        strokes.push_back(std::move(*s.live));
        s.live.reset();
        s.livePage.reset();
        pg->liveBottom = 0;
        s.commit(s.doc().withStrokes(std::move(strokes)));
      }
      s.live.reset();
      s.livePage.reset();
      s.viewChanged();
      return true;
    }
    default: return false;
  }
}

bool InkPage::onPointer(const toolkit::PointerEvent& e) {
  if (e.phase == toolkit::PointerPhase::Down) requestFocus();
  if (e.position.y < kBar) {
    if (e.phase == toolkit::PointerPhase::Down) {
      pressOnBack_ = e.position.x < kBackWidth;
      return true;
    }
    // Going back needs both the press and the release on the button; sliding off it before letting
    // go does nothing.
    if (e.phase == toolkit::PointerPhase::Up && pressOnBack_ && e.position.x < kBackWidth) {
      pressOnBack_ = false;
      close();
      return true;
    }
    // A stroke under way falls through to the drawing code, so one dragged up into the bar still
    // gets its moves and its release.
    if (drawing_ < 0) return e.phase != toolkit::PointerPhase::Hover;
  }
  if (!state_->mounted()) return false;
  // The router sees positions relative to the page area. If it declines, the untouched event goes
  // on, because drawDefault() subtracts the area itself.
  if (router_) {
    toolkit::PointerEvent local = e;
    local.position = {e.position.x - pageArea().x, e.position.y - pageArea().y};
    if (router_(*state_, local)) return true;
  }
  return drawDefault(e);
}

bool InkPage::onScroll(const toolkit::ScrollEvent& e) {
  InkPageState& s = *state_;
  if (!s.mounted()) return false;
  const Point at{e.position.x - pageArea().x, e.position.y - pageArea().y};
  if (e.modifiers & toolkit::kControl) {
    // The exponential makes equal steps up and down cancel out: one wheel step down zooms by about
    // 0.835, one up by about 1.197. Ten units of smooth scrolling count as one step.
    const double steps = e.smooth ? e.deltaY / 10 : e.deltaY;
    s.zoomAt(at, std::exp(-0.18 * steps));
    return true;
  }
  const double unit = e.smooth ? 1 : 60;
  // A side page under the pointer gets the scroll first, in page units, hence the division by the
  // scale. When scrollSide() returns false the whole view moves instead.
  if (auto side = s.sideAt(at); side && e.deltaY != 0 && s.scrollSide(*side, e.deltaY * unit / s.scale)) return true;
  s.scrollBy(e.deltaX * unit, e.deltaY * unit);
  return true;
}

bool InkPage::onKey(const toolkit::KeyEvent& e) {
  if (e.phase != toolkit::KeyPhase::Down) return false;
  InkPageState& s = *state_;
  if (!s.mounted()) return false;
  switch (InkPageState::undoKeyOf(e.keyval, e.modifiers)) {
    case InkPageState::UndoKey::undo: s.undoAny(); return true;
    case InkPageState::UndoKey::redo: s.redoAny(); return true;
    case InkPageState::UndoKey::none: break;
  }
  const double vh = s.viewport.height;
  const bool ctrl = (e.modifiers & toolkit::kControl) != 0;
  const Point middle{s.viewport.width / 2, vh / 2};
  if (ctrl && (e.keyval == '+' || e.keyval == '=')) {
    s.zoomAt(middle, 1.25);
    return true;
  }
  if (ctrl && e.keyval == '-') {
    s.zoomAt(middle, 0.8);
    return true;
  }
  if (ctrl && e.keyval == '0') {
    // The factor is relative, so this brings the zoom back to 1 from any value.
    s.zoomAt(middle, 1 / s.zoom);
    return true;
  }
  switch (e.keyval) {
    case toolkit::keys::kPageDown: s.scrollBy(0, vh * 0.9); return true;
    case toolkit::keys::kPageUp: s.scrollBy(0, -vh * 0.9); return true;
    case toolkit::keys::kDown: s.scrollBy(0, 60); return true;
    case toolkit::keys::kUp: s.scrollBy(0, -60); return true;
    case toolkit::keys::kHome:
      s.offset.y = s.viewTop();
      s.viewChanged();
      return true;
    case toolkit::keys::kEnd:
      // The offset grows more negative further down the note, so this lies beyond any real end;
      // the actual stopping place is not worked out here.
      s.offset.y = -1e12;
      s.viewChanged();
      return true;
    default: return false;
  }
}

}  // namespace vellumor::editor
