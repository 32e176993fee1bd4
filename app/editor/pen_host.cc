// Pen input on the note editor: the editor state seen through PenHost, and the handlers and
// painters pen input installs on the editor view.
#include <cmath>
#include <mutex>

#include "editor/ink_page.h"
#include "editor/pen_input.h"
#include "shell/loop.h"
#include "shell/startup.h"
#include "toolkit/host.h"

namespace vellumor::editor {

namespace {

// Adapter that lets pen input read and change the editor state through the PenHost interface. It
// holds the state by reference, so the state must outlive it; only the zoom timer is its own.
class EditorPenHost : public PenHost {
 public:
  EditorPenHost(InkPageState& state, std::function<void()> repaint, std::function<void(toolkit::Cursor)> cursor)
      : s_(state), repaint_(std::move(repaint)), cursor_(std::move(cursor)) {}
  ~EditorPenHost() override {
    // The timer callback captures this, so a pending one must not outlive the host.
    if (zoomTimer_) s_.services().loop->cancel(zoomTimer_);
  }

  shell::Loop& loop() override { return *s_.services().loop; }
  bool mounted() const override { return s_.mounted(); }
  bool sheet() const override { return s_.sheet(); }
  bool animations() const override {
    auto& a = s_.services().animations;
    // Without a callback to ask, animations count as on.
    return !a || a();
  }
  std::int64_t nowMicros() override { return s_.now(); }

  double scale() const override { return s_.scale; }
  toolkit::Point offset() const override { return s_.offset; }
  void setOffset(toolkit::Point o) override {
    // A NaN or infinite offset is ignored and the last good one stays.
    if (std::isfinite(o.x) && std::isfinite(o.y)) s_.offset = o;
  }
  void zoomAt(toolkit::Point local, double factor) override {
    // A factor that is zero, negative or not finite would spoil the scale for every later step.
    if (!std::isfinite(factor) || factor <= 0) return;
    s_.zoomAt(local, factor);
    // A zoom counts as running until 220 ms after its last step; then the settle may ease
    // the horizontal position back.
    s_.zooming = true;
    // Each step restarts the wait: steps at 0 and 100 ms end the zoom at 320 ms.
    if (zoomTimer_) loop().cancel(zoomTimer_);
    std::weak_ptr<bool> alive = s_.alive();
    zoomTimer_ = loop().after(std::chrono::milliseconds(220), [this, alive] {
      auto a = alive.lock();
      if (!a || !*a) return;
      // Zero means no timer is pending, so neither the destructor nor the next zoom cancels one
      // that has already fired.
      zoomTimer_ = 0;
      s_.zooming = false;
      // Set before viewChanged, which is the call that can act on the end of the zoom.
      s_.zoomEnded = true;
      s_.viewChanged();
    });
  }
  void viewChanged() override { s_.viewChanged(); }

  // A snapshot of the target page, not a live view. With no target it is a default PenPage.
  PenPage target() const override {
    PenPage out;
    PgRef t = s_.target();
    if (!t) return out;
    Pg& p = *t;
    // The page's address serves as its id; openMap and enterPage compare it with the pages and do
    // not dereference it.
    out.id = &p;
    out.isPdf = p.isPdf();
    out.isCanvas = p.isCanvas();
    out.inSheet = s_.inSheet(p);
    out.marginOpen = s_.marginOpen(p);
    out.isSide = p.isSide();
    out.x = p.x;
    out.top = p.top;
    out.sideScroll = p.isSide() ? p.sideScroll : 0;
    out.visibleHeight = p.visibleH();
    out.hostHeight = p.hostHeight;
    out.liveBottom = p.liveBottom;
    out.liveMargin = p.liveMargin;
    return out;
  }
  void openMap(const void* page) override {
    for (const PgRef& pg : s_.all())
      if (pg.get() == page) return s_.openMap(pg);
  }
  void switchTo(toolkit::Point local) override {
    PgRef pg = s_.pageAtDoc(s_.toDoc(local));
    // Entering is skipped for the page that is already the target.
    if (pg && pg != s_.target()) s_.enter(pg);
  }
  bool enterPage(const void* id) override {
    for (const PgRef& pg : s_.all())
      if (pg.get() == id) {
        s_.enter(pg);
        // Reports whether the page really became the target, not merely that it was found.
        return s_.target().get() == id;
      }
    return false;
  }
  bool scrollTargetSide(double dy) override {
    if (!s_.activeSide) return false;
    return s_.scrollSide(*s_.activeSide, dy);
  }
  bool scrollSideAt(toolkit::Point local, double dy) override {
    PgRef side = s_.sideAt(local);
    return side && s_.scrollSide(*side, dy);
  }
  bool pageAbove(toolkit::Point local) override { return s_.pageAbove(local); }
  bool openBelow(toolkit::Point local) override {
    if (s_.pages.empty()) return false;
    const PgRef& last = s_.pages.back();
    // Passes the distance from the last page's top, in document units, not the view position.
    return s_.openBelow(last, s_.toDoc(local).y - last->top);
  }
  const notes::Doc& doc() const override { return s_.doc(); }
  void commit(notes::Doc doc, bool merge) override { s_.commit(std::move(doc), merge); }
  void work() override { s_.work(s_.target()); }
  void setLiveGrowth(double bottom, double margin) override {
    PgRef t = s_.target();
    if (!t) return;
    // Kept on the page, where target() reads both values back; followSizes then lets the layout
    // take them into account.
    t->liveBottom = bottom;
    t->liveMargin = margin;
    s_.followSizes();
  }
  // Lends the target page's pixel buffer without copying it, so the result must not be kept beyond
  // the page or a change of its layer.
  std::optional<LayerCoverage> layer() const override {
    PgRef t = s_.target();
    if (!t || t->layer.isNull() || t->layerPixels.empty()) return std::nullopt;
    const toolkit::Rect& r = t->layerRect;
    return LayerCoverage{&t->layerPixels, t->layerW, t->layerH, {r.left(), r.top(), r.right(), r.bottom()}};
  }
  void layerChanged() override {
    // The tick goes up before the repaint, so the paint that follows can tell the ink has changed.
    if (PgRef t = s_.target()) ++t->inkTick;
    repaint();
  }
  toolkit::Size viewport() const override { return s_.viewport; }
  void drawingChanged(const std::set<int>& pointers) override { s_.pointers = pointers; }
  void repaint() override {
    if (repaint_) repaint_();
  }
  void setCursor(toolkit::Cursor cursor) override {
    if (cursor_) cursor_(cursor);
  }

 private:
  InkPageState& s_;
  std::function<void()> repaint_;
  std::function<void(toolkit::Cursor)> cursor_;
  std::uint64_t zoomTimer_ = 0;
};

// Keeps the host and the pen input together. host is declared first because members are built in
// that order and pen is constructed from it.
struct PenKit {
  explicit PenKit(InkPage& page)
      : host(
            page.state(),
            [&page] {
              page.markNeedsPaint();
              toolkit::Host::instance().requestFrame();
            },
            [&page](toolkit::Cursor c) { page.setCursor(c); }),
        pen(host) {}
  EditorPenHost host;
  PenInput pen;
};

}  // namespace

std::unique_ptr<PenHost> editorPenHost(InkPageState& state, std::function<void()> repaint,
                                       std::function<void(toolkit::Cursor)> setCursor) {
  return std::make_unique<EditorPenHost>(state, std::move(repaint), std::move(setCursor));
}

// Installs one PenKit on the page: events go to its PenInput, and the painters draw from it.
void attachPenInput(InkPage& page) {
  // The gesture log file is the shell's (set from VELLUMOR_HOME at start); its count of lines
  // is per run, not per editor.
  static std::once_flag logSet;
  std::call_once(logSet, [] {
    const auto& file = shell::pinchLogFile();
    PinchLog::setFile(file ? std::optional<std::filesystem::path>(*file) : std::nullopt);
  });
  auto kit = std::make_shared<PenKit>(page);
  // The callbacks below hold this plain pointer. It stays good because keep() at the end hands the
  // kit to the page.
  PenKit* k = kit.get();
  page.setPointerRouter([k](InkPageState& s, const toolkit::PointerEvent& e) {
    // Pointer events are left unhandled until the state is mounted.
    if (!s.mounted()) return false;
    return k->pen.pointer(e);
  });
  page.setStrokePainter([k](toolkit::Canvas& canvas, const notes::Stroke& st) { k->pen.paintStroke(canvas, st); });
  page.setPagePainter([k, &page](toolkit::Canvas& canvas, const Pg& pg) {
    InkPageState& s = page.state();
    // Only the target page shows the pen's own drawing. The scale test also keeps the division
    // below from dividing by zero.
    if (s.target().get() != &pg || s.scale <= 0) return;
    // Passes the length of one view unit in page units: 0.5 at scale 2.
    k->pen.paintTarget(canvas, 1 / s.scale);
  });
  page.setAreaPainter([k](toolkit::Canvas& canvas) { k->pen.paintCursor(canvas); });
  page.setScrollRouter([k](const toolkit::ScrollEvent& e) {
    k->pen.signal(e);
    // Scrolls and gestures are always reported as handled.
    return true;
  });
  page.setGestureRouter([k](const toolkit::GestureEvent& e) {
    k->pen.gesture(e);
    return true;
  });
  page.setKeyRouter([k, &page](const toolkit::KeyEvent& e) {
    PenInput& pen = k->pen;
    // Leaves out other bits such as lock keys, so Ctrl+1 also works with Num Lock on.
    const std::uint32_t mods = e.modifiers & (toolkit::kControl | toolkit::kAlt | toolkit::kSuper | toolkit::kShift);
    // Control alone: Ctrl+Shift+1 does not match and is turned away further down.
    if (mods == toolkit::kControl) {
      // The tool keys keep the tool when it is already current.
      static const Tool byDigit[] = {Tool::pen, Tool::highlighter, Tool::eraser, Tool::lasso};
      if (e.keyval >= '1' && e.keyval <= '4') {
        // The digit is the index plus one: '3' - '1' = 2 picks the eraser.
        Tool t = byDigit[e.keyval - '1'];
        if (pen.tool != t) pen.choose(t);
        return true;
      }
      return false;
    }
    // Past this point Shift is the only modifier that can still be down.
    if (mods & (toolkit::kControl | toolkit::kAlt | toolkit::kSuper)) return false;
    switch (e.keyval) {
      case toolkit::keys::kDelete:
      case toolkit::keys::kBackSpace:
        // Taken only while the lasso tool holds a selection; otherwise the key is reported as
        // unhandled.
        if (pen.tool == Tool::lasso && pen.lasso()) {
          pen.lassoDelete();
          return true;
        }
        return false;
      case toolkit::keys::kSpace: {
        double h = page.state().viewport.height;
        // Moves 85% of the view height, 850 for a height of 1000, so a strip of the old view stays
        // visible. Shift reverses the direction.
        pen.glide({0, (mods & toolkit::kShift) ? -0.85 * h : 0.85 * h});
        return true;
      }
      case toolkit::keys::kEscape:
        // Drops the selection whatever the current tool is, unlike Delete above.
        if (pen.lasso()) {
          pen.lassoSelect(std::nullopt);
          return true;
        }
        return false;
      default: return false;
    }
  });
  page.setPen(&k->pen);
  page.keep(std::move(kit));
}

}  // namespace vellumor::editor
