// The page column's layout, the view's limits and settling, and the lookups from points to
// pages. Heights ease towards their targets; a page being worked on keeps its shown height
// while visible, so nothing jumps under the pen.
#include <algorithm>
#include <cmath>

#include "detail/state_detail.h"
#include "shell/trace.h"

namespace vellumor::editor {

namespace {

constexpr double kWidth = 720;
constexpr double kGap = 44;
constexpr double kSheetTop = 52.7;
constexpr double kSheetX = 26350;
// The sheet shows this much beside its paper at the start and when fitted.
constexpr double kSheetMargin = 52.7;
constexpr double kCentredX = 378;
constexpr double kSideGap = 36;
constexpr double kMinPage = 320;
constexpr double kRoom = 200;
constexpr double kLine = 26.35;
constexpr double kSnap = 0.5;
constexpr double kTau = 0.05;

double textPart(const Pg& p) { return p.textHeight != 0 ? p.textHeight + 80 : 0; }

// The bottom of the page's content. A stroke list that only grew at its end (each pen lift)
// is measured by its new strokes alone, so a page of thousands of strokes is not rescanned
// point by point at every lift.
void refreshBottom(Pg& p) {
  const Doc& d = p.doc();
  const Pg::DocKey key = Pg::keyOf(d);
  if (p.measuredDoc == key) return;
  const auto& now = d.strokeList();
  const auto& before = p.measuredStrokes;
  if (before && now && key[1] == p.measuredDoc[1] && key[2] == p.measuredDoc[2] && now->startsWith(*before)) {
    double v = p.docBottom;
    for (std::size_t i = before->size(); i < now->size(); ++i)
      for (const notes::Point& q : (*now)[i].points) v = std::max(v, q.y);
    p.docBottom = v;
  } else {
    p.docBottom = d.bottom();
  }
  p.measuredDoc = key;
  p.measuredStrokes = now;
}

double contentOf(Pg& p) {
  refreshBottom(p);
  return std::max({p.docBottom, textPart(p), p.liveBottom});
}

// Index of the last page whose top is at or above y (0 when none is); tops ascend.
int pageIndexAt(const std::vector<PgRef>& pages, double y) {
  auto it = std::upper_bound(pages.begin(), pages.end(), y, [](double v, const PgRef& p) { return v < p->top; });
  if (it == pages.begin()) return 0;
  return static_cast<int>(it - pages.begin()) - 1;
}

}  // namespace

PageColumn::PageColumn(InkPageState& state) : state_(state), pages_{std::make_shared<Pg>()} {}

PageColumn::~PageColumn() = default;

const Doc& PageColumn::doc() const { return target()->doc(); }

void PageColumn::setPages(std::vector<PgRef> pages) {
  pages_ = std::move(pages);
  if (pages_.empty()) pages_.push_back(std::make_shared<Pg>());
  current_ = std::clamp(current_, 0, static_cast<int>(pages_.size()) - 1);
}

void PageColumn::insert(int at, const std::vector<PgRef>& slots) {
  at = std::clamp(at, 0, static_cast<int>(pages_.size()));
  pages_.insert(pages_.begin() + at, slots.begin(), slots.end());
  current_ = at;
  activeSide_ = nullptr;
}

std::vector<PgRef>* PageColumn::newGroup() {
  groups_.push_back(std::make_unique<std::vector<PgRef>>());
  return groups_.back().get();
}

PgRef PageColumn::target() const {
  if (activeSide_) return activeSide_;
  return pages_[static_cast<std::size_t>(std::clamp(current_, 0, static_cast<int>(pages_.size()) - 1))];
}

std::vector<PgRef> PageColumn::all() const {
  std::vector<PgRef> out;
  out.reserve(pages_.size());
  for (const PgRef& p : pages_) {
    out.push_back(p);
    if (p->side) out.push_back(p->side);
  }
  return out;
}

int PageColumn::indexOf(const Pg* pg) const {
  for (std::size_t i = 0; i < pages_.size(); ++i)
    if (pages_[i].get() == pg) return static_cast<int>(i);
  return -1;
}

void PageColumn::work(const PgRef& pg) {
  if (!pg || pg->worked) return;
  pg->worked = true;
  state_.changed();
}

bool PageColumn::inSheet(const Pg& pg) const { return state_.sheet() && !pg.isSide() && !pg.isCanvas(); }

bool PageColumn::marginOpen(Pg& pg) const {
  if (inSheet(pg)) return true;
  if (!pg.isPdf()) return false;
  pg.measure();
  return pg.marginHeld > 0 || pg.contentMargin > 0;
}

double PageColumn::extra(Pg& pg) const {
  const bool sheetPage = inSheet(pg);
  if (!pg.isPdf() && !sheetPage) return 0;
  pg.measure();
  const double m = std::max(pg.contentMargin, pg.liveMargin);
  const double w = pg.worked && (m > 0 || pg.marginHeld > 0) ? std::min(60 + m, 480.0) : 0;
  double e = std::max({pg.marginHeld, m, w});
  if (sheetPage) e = std::max(e, 26350.0);
  return e;
}

double PageColumn::usedLeft(Pg& pg) const {
  pg.measure();
  return pg.docLeft;
}

double PageColumn::usedRight(Pg& pg) const {
  pg.measure();
  return std::max(pg.docRight, pg.liveMargin + 720);
}

double PageColumn::contentWidth() const {
  for (const PgRef& p : pages_)
    if (p->side) return kWidth + kSideGap + kWidth;
  return kWidth;
}

double PageColumn::fit() const {
  if (viewport_.width <= 0) return 1;
  return std::min(1.0, viewport_.width / (contentWidth() + (state_.sheet() ? 105.4 : 0)));
}

double PageColumn::minZoom() const {
  if (state_.sheet()) return 0.1 / fit();
  if (viewport_.width <= 0) return 1;
  return std::min(1.0, viewport_.width / (contentWidth() + 480) / fit());
}

double PageColumn::maxZoom() const { return (state_.sheet() ? 5 : 4) / fit(); }

double PageColumn::viewTop() const { return std::max(state_.sheet() ? 40.0 : 16.0, topRoom_); }

double PageColumn::layerWidth() const { return state_.sheet() ? 53420 : 1956; }

void PageColumn::pinch(bool on) {
  zooming_ = on;
  if (!on) zoomEnded_ = true;
}

void PageColumn::setZoom(double zoom) { zoom_ = std::clamp(zoom, minZoom(), maxZoom()); }

void PageColumn::stop() {
  if (state_.services().sizeTicker && sizeTickerOn_) state_.services().sizeTicker(false);
  sizeTickerOn_ = false;
}

bool PageColumn::layoutPages() {
  const bool sheetOn = state_.sheet();
  double y = sheetOn && !pages_.empty() && pages_.front()->isPdf() ? kSheetTop : 0;
  const double V = scale_ > 0 && viewport_.height > 0 ? viewport_.height / scale_ : 0;
  const double viewTopDoc = -offset_.y / scale_;
  PgRef anchor;
  double anchorTop = 0;
  if (viewport_.width > 0 && viewport_.height > 0 && !pages_.empty()) {
    const int i = pageIndexAt(pages_, viewTopDoc);
    if (i > 0 && pages_[static_cast<std::size_t>(i)]->height > 0) {
      anchor = pages_[static_cast<std::size_t>(i)];
      anchorTop = anchor->top;
    }
  }
  const bool animationsOn = !state_.services().animations || state_.services().animations();
  bool anySide = false;
  for (const PgRef& p : pages_) anySide = anySide || p->side != nullptr;
  bool changedAny = false;
  const PgRef tgt = target();
  // Screen gaps above and below the column, in document units.
  const double fillGap = scale_ > 0 ? (2 * viewTop() + (sheetOn ? 0 : 56)) / scale_ : 0;
  for (std::size_t i = 0; i < pages_.size(); ++i) {
    Pg& p = *pages_[i];
    const bool last = i + 1 == pages_.size();
    const double x = sheetOn ? kSheetX : (anySide && !p.side ? kCentredX : 0);
    const bool sheetPage = inSheet(p);
    if (sheetPage && p.marginShown < kSheetX) p.marginShown = kSheetX;
    const double c = contentOf(p);
    const bool visible = p.height > 0 && p.top < viewTopDoc + V && p.top + p.height > viewTopDoc;
    // Typing in the page's text, or a box or stroke on it, keeps it worked; a page not laid
    // out yet (just added) is not "out of view".
    const bool busy = (tgt.get() == &p && (editingBox_ || !pointers_.empty())) || textFocus_.lock().get() == &p;
    if (p.worked && p.height > 0 && !visible && !busy) {
      p.worked = false;
      p.marginHeld = 0;
    }
    double h;
    if (p.fixedHeight) {
      h = *p.fixedHeight;
    } else {
      const double m = sheetPage ? std::max(p.pulledRoom, kSheetTop) : kMinPage;
      if (p.worked || last) {
        double room = kRoom;
        // The sheet's last page runs on below its content far enough that its top can come
        // to the view's top, as any other page's can.
        if (sheetPage) room = last ? std::max({V / 8, V - y - c, V - fillGap - c}) : kLine;
        h = std::max(m, c + room);
        // A last page being worked on (a new one) fills the view below its top, so it can be
        // brought to the top and typed on there.
        if (last && p.worked && i > 0) h = std::max(h, V - fillGap);
      } else {
        const double t2 = p.textHeight != 0 ? p.textHeight + 80 - p.trailingBlank : 0;
        h = std::max(m, std::max(p.docBottom, t2) + (sheetOn ? 0 : kGap));
      }
    }
    if (sheetPage) h = std::ceil(h / kLine - 0.000001) * kLine;
    // A new target starts the easing, also for a page that keeps its shown height below.
    if (std::abs(p.targetHeight - h) >= kSnap && p.height > 0) changedAny = true;
    p.targetHeight = h;
    if (p.worked && visible && animationsOn && p.height > 0) h = p.height;
    if (p.x != x || p.top != y || p.height != h) changedAny = true;
    p.x = x;
    p.top = y;
    p.height = h;
    if (p.side) {
      Pg& s = *p.side;
      const double cs = contentOf(s);
      const double full = std::max(h, cs + kRoom);
      const double sx = p.marginShown + kWidth + kSideGap;
      if (s.x != sx || s.top != y || s.hostHeight != h || s.height != full) changedAny = true;
      s.x = sx;
      s.top = y;
      s.hostHeight = h;
      s.height = full;
      s.sideScroll = std::clamp(s.sideScroll, 0.0, std::max(0.0, full - h));
    }
    y += h + (sheetOn ? 0 : kGap);
  }
  if (anchor && anchor->top != anchorTop && indexOf(anchor.get()) >= 0)
    offset_.y -= (anchor->top - anchorTop) * scale_;
  return changedAny;
}

void PageColumn::followSizes() {
  if (sizeTickerOn_) return;
  layoutPages();
  bool settled = !easeX_;
  for (const PgRef& p : pages_)
    if (std::abs(p->marginShown - extra(*p)) >= kSnap || std::abs(p->height - p->targetHeight) >= kSnap)
      settled = false;
  if (settled) return;
  if (state_.services().sizeTicker) {
    sizeTickerOn_ = true;
    state_.services().sizeTicker(true);
  } else {
    // Without a frame clock the sizes take their targets at once.
    while (sizesTick(1.0)) {
    }
  }
}

bool PageColumn::sizesTick(double dt) {
  const bool animationsOn = !state_.services().animations || state_.services().animations();
  const double k = std::exp(-dt / kTau);
  bool more = false;
  auto ease = [&](double& v, double to) {
    if (std::abs(v - to) >= kSnap && animationsOn) v += (to - v) * (1 - k);
    else v = to;
    if (std::abs(v - to) >= kSnap) more = true;
    else v = to;
  };
  for (const PgRef& p : pages_) {
    ease(p->marginShown, extra(*p));
    ease(p->height, p->targetHeight);
  }
  if (easeX_ && pointers_.empty()) {
    if (std::abs(offset_.x - targetX_) < kSnap || !animationsOn) {
      offset_.x = targetX_;
      easeX_ = false;
    } else {
      offset_.x += (targetX_ - offset_.x) * (1 - k);
      more = true;
    }
  }
  ++layoutTick_;
  viewChanged();
  if (!more) {
    if (sizeTickerOn_ && state_.services().sizeTicker) state_.services().sizeTicker(false);
    sizeTickerOn_ = false;
  }
  return more;
}

bool PageColumn::settleTo(toolkit::Size size) {
  if (size.width <= 0 || size.height <= 0) return false;
  const double oldScale = scale_;
  viewport_ = size;
  const bool sheetOn = state_.sheet();
  const double f = fit();
  scale_ = std::clamp(f * zoom_, f * minZoom(), f * maxZoom());
  // A resized window or a side page coming or going changes the fit and so the scale_; the
  // offset_ was made for the old scale_. Keep what stood at the view's top left there, or the
  // sheet's page slides out of sight and the column jumps. (A zoom_ sets scale_ and offset_ together.)
  if (oldScale > 0 && scale_ != oldScale) {
    const double r = scale_ / oldScale;
    offset_.x *= r;
    offset_.y = viewTop() - (viewTop() - offset_.y) * r;
    targetX_ *= r;
  }
  const bool layoutChanged = layoutPages();
  const double vw = viewport_.width, vh = viewport_.height;
  bool anySide = false;
  for (const PgRef& p : pages_) anySide = anySide || p->side != nullptr;
  double E, L = 0;
  if (sheetOn) {
    double most = 27070;
    double least = kSheetX;
    for (const PgRef& p : pages_) {
      most = std::max(most, p->x + (inSheet(*p) ? usedRight(*p) : kWidth));
      least = std::min(least, p->x + (inSheet(*p) ? usedLeft(*p) : 0));
    }
    E = most * scale_ + vw;
    L = least * scale_;
  } else {
    double most = anySide ? 1476 : kWidth;
    for (const PgRef& p : pages_) most = std::max(most, (p->side ? 1476 : p->x + kWidth) + p->marginShown);
    E = most * scale_;
  }
  double B = 0;
  if (!pages_.empty()) {
    const Pg& lastPage = *pages_.back();
    B = lastPage.top + lastPage.height;
    if (sheetOn) B += lastPage.isPdf() ? vh / scale_ / 2 : 0;
    else B += 56 / scale_;
  }
  const double C = std::min((vw - contentWidth() * scale_) / 2, vw - E);
  const bool Z = zoom_ > 1.001;
  if (sheetOn && recentre_) offset_ = {scale_ * -26297.3, viewTop()};
  recentre_ = false;
  double X;
  if (sheetOn) {
    // The sheet pans as far as its paper and ink reach, plus the margin it opens with on either
    // side; not on into the empty ruled paper beyond.
    const double far = vw - E + vw - kSheetMargin * scale_, near = kSheetMargin * scale_ - L;
    X = std::clamp(offset_.x, std::min(far, near), std::max(far, near));
  } else if (vw < E) {
    X = std::clamp(offset_.x, vw - E, 0.0);
  } else if (Z) {
    X = std::clamp(offset_.x, std::min(C, 0.0), std::max(C, vw - E));
  } else {
    X = C;
  }
  if (zooming_ && !sheetOn) {
    X = std::clamp(offset_.x, vw / 3 - E, vw * 2 / 3);
  } else {
    targetX_ = X;
    if (std::abs(offset_.x - X) > kSnap && (zoomEnded_ || (wasZoomedIn_ && !Z))) easeX_ = true;
    zoomEnded_ = false;
  }
  wasZoomedIn_ = Z;
  if (!pointers_.empty() && std::abs(offset_.x - X) > kSnap) easeX_ = true;
  if (pointers_.empty() && !easeX_) offset_.x = X;
  const double top = viewTop();
  offset_.y = std::clamp(offset_.y, std::min(top, vh - B * scale_ - top), top);
  return layoutChanged;
}

void PageColumn::viewChanged() {
  ++shell::Trace::viewChanges;
  if (settleTo(viewport_)) {
    ++layoutTick_;
    followSizes();
  } else if (easeX_ && !sizeTickerOn_ && pointers_.empty()) {
    followSizes();
  }
  if (!pages_.empty() && scale_ > 0) {
    shownPage_ = pageIndexAt(pages_, (0.35 * viewport_.height - offset_.y) / scale_);
  }
  ++viewTick_;
  state_.pictures().updateNear();
  state_.changed();
}

PgRef PageColumn::pageAtDoc(toolkit::Point p) const {
  if (pages_.empty()) return nullptr;
  const PgRef& page = pages_[static_cast<std::size_t>(pageIndexAt(pages_, p.y))];
  if (page->side) {
    const Pg& s = *page->side;
    if (p.x >= s.x && p.x <= s.x + kWidth && p.y >= page->top && p.y <= page->top + page->height) return page->side;
  }
  return page;
}

PgRef PageColumn::sideAt(toolkit::Point screen) const {
  const PgRef p = pageAtDoc(toDoc(screen));
  return p && p->isSide() ? p : nullptr;
}

bool PageColumn::scrollSide(Pg& s, double dy) {
  const double v = std::clamp(s.sideScroll + dy, 0.0, std::max(0.0, s.height - s.hostHeight));
  if (v == s.sideScroll) return false;
  s.sideScroll = v;
  ++s.inkTick;
  state_.changed();
  return true;
}

void PageColumn::gotoDoc(int index) {
  PgRef t = target();
  if (index < 0 || index >= static_cast<int>(t->docs.size())) return;
  t->docAt = index;
  ++t->inkTick;
  state_.pictures().restale(*t);
  state_.changed();
  state_.saver().scheduleSave();
}

void PageColumn::enter(const PgRef& pg) {
  if (!pg) return;
  if (auto host = pg->host.lock()) {
    const int i = indexOf(host.get());
    if (i < 0 || host->side != pg) return;
    current_ = i;
    activeSide_ = pg;
    return;
  }
  const int i = indexOf(pg.get());
  if (i < 0) return;
  current_ = i;
  activeSide_ = nullptr;
}

void PageColumn::zoomAt(toolkit::Point screen, double factor) {
  if (scale_ <= 0 || factor <= 0) return;
  const toolkit::Point d = toDoc(screen);
  const double f = fit();
  zoom_ = std::clamp(zoom_ * factor, minZoom(), maxZoom());
  const double newScale = std::clamp(f * zoom_, f * minZoom(), f * maxZoom());
  offset_ = {screen.x - d.x * newScale, screen.y - d.y * newScale};
  scale_ = newScale;
  easeX_ = false;
  viewChanged();
}

void PageColumn::resetZoom() {
  // The fitted view at the note's start: the first page at the view's top, and the column
  // centred (separate pages) or at its left page edge (the sheet) once settled.
  zoom_ = 1;
  scale_ = fit();
  offset_ = {0, viewTop()};
  recentre_ = true;
  viewChanged();
}

void PageColumn::scrollBy(double dx, double dy) {
  offset_.x -= dx;
  offset_.y -= dy;
  if (dx != 0) easeX_ = false;
  viewChanged();
}

}  // namespace vellumor::editor
