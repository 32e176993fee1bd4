// Pen input on the note editor: the editor state and view in pen input's roles, and the
// handlers and painters pen input installs on the editor view.
#include <cmath>
#include <mutex>

#include "editor/ink_page.h"
#include "editor/pdf_text_ui.h"
#include "editor/pen_input.h"
#include "editor/pictures_ui.h"
#include "editor/page_text_field.h"
#include "editor/text_boxes.h"
#include "shell/loop.h"
#include "shell/startup.h"
#include "toolkit/host.h"

namespace vellumor::editor {

namespace {

// A point of the page area in the target page's units.
notes::Point pagePoint(const InkPageState& s, toolkit::Point local) {
  // Without a target page the result stays in document units.
  PgRef t = s.column().target();
  const toolkit::Point d = s.column().toDoc(local);
  if (!t) return {d.x, d.y};
  // A side page shows a window onto its content, so its scroll is added: top 1000, sideScroll 200
  // and document y 1050 give page y 250.
  return {d.x - t->x, d.y - t->top + (t->isSide() ? t->sideScroll : 0)};
}

// A page point of the target page in page-area pixels.
toolkit::Point localPoint(const InkPageState& s, toolkit::Point p) {
  // Reverses the shift of pagePoint(): page y 250 on a side page with top 1000 and sideScroll 200
  // is document y 1050, which is then scaled and moved by the offset. Without a target the point
  // comes back unchanged.
  PgRef t = s.column().target();
  if (!t) return p;
  const double top = t->top - (t->isSide() ? t->sideScroll : 0);
  return {(p.x + t->x) * s.column().scale() + s.column().offset().x, (p.y + top) * s.column().scale() + s.column().offset().y};
}

// Gives pen input its view role by passing scale, offset and change notices to the state's column.
// It adds the checks on non-finite numbers and the timer that marks the end of a zoom.
class EditorView final : public PenView {
 public:
  // Without an editor view (`page` null) a repaint of an area repaints it all.
  EditorView(InkPageState& state, std::function<void()> repaint, std::function<void(toolkit::Cursor)> cursor,
             InkPage* page = nullptr)
      : s_(state), page_(page), repaint_(std::move(repaint)), cursor_(std::move(cursor)) {}
  ~EditorView() override {
    // The timer's callback holds a plain pointer to this view, so it must not outlive it.
    if (zoomTimer_) s_.services().loop->cancel(zoomTimer_);
  }

  shell::Loop& loop() override { return *s_.services().loop; }
  std::int64_t nowMicros() override { return s_.now(); }
  bool animations() const override {
    auto& a = s_.services().animations;
    // With no animations setting supplied, animations count as on.
    return !a || a();
  }
  bool mounted() const override { return s_.mounted(); }

  double scale() const override { return s_.column().scale(); }
  toolkit::Point offset() const override { return s_.column().offset(); }
  void setOffset(toolkit::Point o) override {
    // A NaN or infinite offset is dropped here, before it can reach the column and every position
    // computed from it.
    if (std::isfinite(o.x) && std::isfinite(o.y)) s_.column().setOffset(o);
  }
  void zoomAt(toolkit::Point local, double factor) override {
    // Callers may pass a ratio of finger distances, so a zero, negative or non-finite factor is
    // ignored and leaves the zoom as it is.
    if (!std::isfinite(factor) || factor <= 0) return;
    s_.column().zoomAt(local, factor);
    // A zoom counts as running until 220 ms after its last step; then the settle may ease
    // the horizontal position back.
    s_.column().pinch(true);
    // Each step restarts the wait: steps at 0, 100 and 200 ms lead to a single settle at 420 ms.
    if (zoomTimer_) loop().cancel(zoomTimer_);
    std::weak_ptr<bool> alive = s_.alive();
    zoomTimer_ = loop().after(std::chrono::milliseconds(220), [this, alive] {
      // Two cases end the callback early: the state's flag object is gone, or it still exists but
      // has been set to false.
      auto a = alive.lock();
      if (!a || !*a) return;
      zoomTimer_ = 0;
      // The pinch is marked as over before viewChanged(), so that the column handles this last
      // change as one outside a zoom.
      s_.column().pinch(false);
      s_.column().viewChanged();
    });
  }
  void viewChanged() override { s_.column().viewChanged(); }
  toolkit::Size viewport() const override { return s_.column().viewport(); }
  void drawingChanged(const std::set<int>& pointers) override { s_.column().setPointers(pointers); }

  void repaint() override {
    if (repaint_) repaint_();
  }
  void repaintArea(const toolkit::Rect& local) override {
    // Without an editor view there is no page area to place the rectangle in, so everything
    // repaints.
    if (!page_) return repaint();
    const toolkit::Rect area = page_->pageArea();
    // The rectangle arrives relative to the page area. It is moved by the area's origin and
    // clipped to it: with the area at x 80, local x 10 is marked at 90.
    page_->markNeedsPaint(local.translated({area.x, area.y}).intersected(area));
    toolkit::Host::instance().requestFrame();
  }
  void setCursor(toolkit::Cursor cursor) override {
    if (cursor_) cursor_(cursor);
  }

 private:
  InkPageState& s_;
  InkPage* page_;
  std::function<void()> repaint_;
  std::function<void(toolkit::Cursor)> cursor_;
  std::uint64_t zoomTimer_ = 0;
};

// Answers pen input's questions about pages from the column and passes page changes back. Pages
// cross this border as a PenPage copy or a bare address, so pen input never holds a page itself.
class EditorPages final : public PenPages {
 public:
  explicit EditorPages(InkPageState& state) : s_(state) {}

  PenPage target() const override {
    PenPage out;
    PgRef t = s_.column().target();
    // Without a target the default PenPage goes back; callers such as PenInput::down() test its id
    // before using the rest.
    if (!t) return out;
    Pg& p = *t;
    // The page's address serves only as its identity. It is compared later, in enterPage() and
    // openMap(), and not followed.
    out.id = &p;
    out.isPdf = p.isPdf();
    out.isCanvas = p.isCanvas();
    out.inSheet = s_.column().inSheet(p);
    out.marginOpen = s_.column().marginOpen(p);
    out.isSide = p.isSide();
    out.x = p.x;
    out.top = p.top;
    // Zero for a page that is not a side page, so callers can subtract it without asking which
    // kind they have.
    out.sideScroll = p.isSide() ? p.sideScroll : 0;
    out.visibleHeight = p.visibleH();
    out.hostHeight = p.hostHeight;
    out.liveBottom = p.liveBottom;
    out.liveMargin = p.liveMargin;
    out.hasFiles = p.files.has_value();
    return out;
  }
  void switchTo(toolkit::Point local) override {
    PgRef pg = s_.column().pageAtDoc(s_.column().toDoc(local));
    // A point over no page keeps the current target, and the current target is not entered again.
    if (pg && pg != s_.column().target()) s_.column().enter(pg);
  }
  bool enterPage(const void* id) override {
    for (const PgRef& pg : s_.column().all())
      if (pg.get() == id) {
        s_.column().enter(pg);
        // Reports whether the page really became the target, not just that it was found. A
        // stroke's commit depends on this answer.
        return s_.column().target().get() == id;
      }
    return false;
  }
  bool overOtherPage(toolkit::Point local) const override {
    PgRef pg = s_.column().pageAtDoc(s_.column().toDoc(local));
    return pg && pg != s_.column().target();
  }
  bool scrollTargetSide(double dy) override {
    // False tells the caller that nothing scrolled, so it can pan the column instead.
    if (!s_.column().activeSide()) return false;
    return s_.column().scrollSide(*s_.column().activeSide(), dy);
  }
  bool scrollSideAt(toolkit::Point local, double dy) override {
    PgRef side = s_.column().sideAt(local);
    // Only the side page under the point is asked, which need not be the active one.
    return side && s_.column().scrollSide(*side, dy);
  }

  bool sheet() const override { return s_.sheet(); }
  bool pageAbove(toolkit::Point local) override { return s_.seams().pageAbove(local); }
  bool openBelow(toolkit::Point local) override {
    if (s_.column().pages().empty()) return false;
    const PgRef& last = s_.column().pages().back();
    // The height is passed relative to the top of the last page, so a point below that page gives
    // a value larger than the page is tall.
    return s_.seams().openBelow(last, s_.column().toDoc(local).y - last->top);
  }
  void openMap(const void* page) override {
    for (const PgRef& pg : s_.column().all())
      if (pg.get() == page) return s_.maps().open(pg);
  }

 private:
  InkPageState& s_;
};

// Carries ink from pen input into the journal and back to the screen. Finished changes go through
// commit() or commitIn(); the growth of an unfinished stroke is written straight to the page and
// never enters the journal.
class EditorInk final : public InkTarget {
 public:
  // Without an editor view (`page` null) a commit repaints the whole page and no items paint.
  EditorInk(InkPageState& state, PenView& view, InkPage* page = nullptr) : s_(state), view_(view), page_(page) {}

  const notes::Doc& doc() const override { return s_.column().doc(); }
  void commit(notes::Doc doc, bool merge) override { s_.journal().commit(std::move(doc), merge); }
  void commitIn(notes::Doc doc, bool merge, const toolkit::Rect& local) override {
    PgRef t = s_.column().target();
    // The first ink on a page takes its hint away: that page repaints whole.
    if (!page_ || !t || t->doc().strokes().empty()) return commit(std::move(doc), merge);
    // The journal is not given the area; changedIn() passes it to the editor view, so only the
    // part of the page that changed needs painting.
    s_.journal().commit(std::move(doc), merge, false);
    page_->changedIn(local);
  }
  void work() override { s_.column().work(s_.column().target()); }
  void setLiveGrowth(double bottom, double margin) override {
    PgRef t = s_.column().target();
    if (!t) return;
    // These hold how far the unfinished stroke reaches past the page's present size. followSizes()
    // comes after both are set, so the layout sees the pair together. Pen input sets them back to
    // 0 when the stroke ends.
    t->liveBottom = bottom;
    t->liveMargin = margin;
    s_.column().followSizes();
  }
  std::optional<LayerCoverage> layer() const override {
    PgRef t = s_.column().target();
    if (!t) return std::nullopt;
    const PageImages& im = s_.pictures().images(*t);
    // A page without a decoded layer gives no coverage, which the eraser treats as nothing to
    // touch there.
    if (im.layer.isNull() || im.layerPixels.empty()) return std::nullopt;
    const toolkit::Rect& r = im.layerRect;
    // The result points at the page's own pixels and does not copy them, so it is for immediate
    // use and must not be kept past a change to the images.
    return LayerCoverage{&im.layerPixels, im.layerW, im.layerH, {r.left(), r.top(), r.right(), r.bottom()}};
  }
  void layerChanged() override {
    // The tick changes before the repaint is asked for, so whatever compares ticks while painting
    // finds the new one.
    if (PgRef t = s_.column().target()) ++t->inkTick;
    view_.repaint();
  }
  void paintItems(toolkit::Canvas& canvas, const LassoIds& ids) const override {
    PgRef t = s_.column().target();
    if (!page_ || !t) return;
    // The filter lets only the named pictures through, and the boxes below work the same way. An
    // empty set skips its painter altogether.
    if (!ids.pictures.empty())
      paintPictures(*page_, canvas, *t, [&](const std::string& id) { return ids.pictures.count(id) > 0; });
    if (!ids.boxes.empty())
      paintTextBoxes(*page_, canvas, *t, [&](const std::string& id) { return ids.boxes.count(id) > 0; });
  }

 private:
  InkPageState& s_;
  PenView& view_;
  InkPage* page_;
};

// ---- The page tools. What they know from the state alone works without an editor view
// (state-only tests); the rest is reached through the view.

class StateTextBoxes : public TextBoxTools {
 public:
  explicit StateTextBoxes(InkPageState& state) : s_(state) {}

  bool boxAt(toolkit::Point p) const override {
    PgRef t = s_.column().target();
    if (!t) return false;
    for (const notes::TextBox& b : t->doc().texts()) {
      const notes::Rect r = b.rect();
      // The left and top edges belong to the box, the right and bottom ones do not: a box from 100
      // to 200 takes 100 but not 200, so two boxes that touch never both match through their
      // shared edge.
      if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) return true;
    }
    return false;
  }

 protected:
  InkPageState& s_;
};

// Adds to the state-only hit test what needs an editor view: opening, creating and finishing a
// box. Points arrive in units of the target page.
class EditorTextBoxes final : public StateTextBoxes {
 public:
  explicit EditorTextBoxes(InkPage& page) : StateTextBoxes(page.state()), page_(page) {}

  bool openBoxAt(toolkit::Point p) override { return openTextBoxAt(page_, s_.column().target(), {p.x, p.y}); }
  bool newBoxAt(toolkit::Point p) override { return newTextBoxAt(page_, s_.column().target(), {p.x, p.y}); }
  // The PDF's blank answer lines, through the text tools.
  bool newBoxOnLine(toolkit::Point p) override {
    PgRef t = s_.column().target();
    // Answer lines are looked for on PDF pages only; a false result lets the caller try an
    // ordinary new box.
    if (!t || !t->isPdf()) return false;
    const auto line = pdfAnswerLineAt(page_, *t, p);
    if (!line) return false;
    // The qualifier is needed: inside the class the bare name finds this method and hides the free
    // function.
    editor::newBoxOnLine(page_, t, *line);
    // Success is read from the outcome: it counts only if a box is being edited afterwards.
    return editingTextBox(page_);
  }
  bool editing() const override { return editingTextBox(page_); }
  void finishEdit() override { finishTextBox(page_); }

 private:
  InkPage& page_;
};

// Pen input speaks in page units while the picture functions take page-area pixels, so points go
// through localPoint() first. Press, move and lift pass the whole event on instead.
class EditorPictures final : public PictureTools {
 public:
  explicit EditorPictures(InkPage& page) : page_(page), s_(page.state()) {}

  bool picDown(const toolkit::PointerEvent& e, toolkit::Point, bool inks) override {
    return pictureDown(page_, e, inks);
  }
  void picMove(const toolkit::PointerEvent& e) override { pictureFollow(page_, e); }
  // The same call follows the pointer and ends the drag; its result tells pen input whether the
  // picture was changed, which decides if the press counts as a tap.
  bool picUp(const toolkit::PointerEvent& e) override { return pictureFollow(page_, e); }
  bool picAt(toolkit::Point p) const override { return pictureSpot(page_, localPoint(s_, p)) > 0; }
  bool picTap(toolkit::Point p) override { return pictureTap(page_, localPoint(s_, p)); }
  PicSpot picSpot(toolkit::Point p) const override {
    const int k = pictureSpot(page_, localPoint(s_, p));
    // Only 3 and 2 have a spot of their own; other values show as none, even though picAt() takes
    // any value above 0 as a hit.
    return k == 3 ? PicSpot::handle : k == 2 ? PicSpot::inside : PicSpot::none;
  }

 private:
  InkPage& page_;
  InkPageState& s_;
};

// Each method first checks that there is a target and that it is a PDF, so pen input may call
// these on any page and gets an empty or false answer elsewhere.
class EditorPdfText final : public PdfTextTools {
 public:
  explicit EditorPdfText(InkPage& page) : page_(page), s_(page.state()) {}

  std::optional<std::int64_t> pdfCharAt(toolkit::Point p, double slop) const override {
    PgRef t = s_.column().target();
    if (!t || !t->isPdf()) return std::nullopt;
    return editor::pdfCharAt(page_, *t, p, slop);
  }
  void pdfSelect(std::int64_t from, std::int64_t to) override {
    PgRef t = s_.column().target();
    if (t && t->isPdf()) pdfSelectChars(page_, *t, from, to);
  }
  bool pdfLinkAt(toolkit::Point p) const override {
    PgRef t = s_.column().target();
    return t && t->isPdf() && editor::pdfLinkAt(page_, *t, p);
  }
  bool openPdfLinkAt(toolkit::Point p) override {
    PgRef t = s_.column().target();
    return t && t->isPdf() && editor::openPdfLinkAt(page_, t, p);
  }

 private:
  InkPage& page_;
  InkPageState& s_;
};

// Holds the one page text question that the state can answer without an editor view; its point is
// in page units.
class StatePageText : public PageTextTools {
 public:
  explicit StatePageText(InkPageState& state) : s_(state) {}

  bool inText(toolkit::Point p) const override {
    PgRef t = s_.column().target();
    return t && inPageText(*t, {p.x, p.y});
  }

 protected:
  InkPageState& s_;
};

// These methods take page-area points and convert them with pagePoint(). The exceptions are
// continueBelow() and the inherited inText(), which take page units, so check which kind a caller
// has.
class EditorPageText final : public StatePageText {
 public:
  explicit EditorPageText(InkPage& page) : StatePageText(page.state()), page_(page) {}

  bool onPageText(toolkit::Point local) const override {
    PgRef t = s_.column().target();
    return t && editor::onPageText(page_, *t, pagePoint(s_, local));
  }
  bool inTextField(toolkit::Point local) const override {
    PgRef t = s_.column().target();
    return t && inPageTextField(page_, *t, pagePoint(s_, local));
  }
  bool textFocused() const override { return pageTextFocused(page_); }
  bool textLinkOrTaskAt(toolkit::Point local) const override {
    PgRef t = s_.column().target();
    return t && pageLinkOrTaskAt(page_, *t, pagePoint(s_, local));
  }
  bool openTextLinkAt(toolkit::Point local) override {
    PgRef t = s_.column().target();
    return t && openPageLinkAt(page_, *t, pagePoint(s_, local));
  }
  bool toggleTaskAt(toolkit::Point local) override { return togglePageTaskAt(page_, s_.column().target(), pagePoint(s_, local)); }
  bool placeCaret(toolkit::Point local) override { return placePageCaret(page_, s_.column().target(), pagePoint(s_, local)); }
  void continueBelow(toolkit::Point p) override {
    // Without a target there is no page to continue, so the tap does nothing.
    if (s_.column().target()) editor::continueBelow(page_, s_.column().target(), {p.x, p.y});
  }

 private:
  InkPage& page_;
};

// The editor state's roles, with the page tools' state-only answers.
class StateRoles final : public EditorPenRoles {
 public:
  StateRoles(InkPageState& state, std::function<void()> repaint, std::function<void(toolkit::Cursor)> cursor)
      : view(state, std::move(repaint), std::move(cursor)), pages(state), ink(state, view), boxes(state),
        pageText(state) {}
  // Picture and PDF text tools need an editor view, so their places stay null here.
  PenRoles roles() override { return {view, pages, ink, &boxes, nullptr, nullptr, &pageText}; }

  // The order matters: members are built as declared, and ink is given a reference to view.
  EditorView view;
  EditorPages pages;
  EditorInk ink;
  StateTextBoxes boxes;
  StatePageText pageText;
};

// Everything pen input needs of an editor view, and the pen input itself.
struct PenKit {
  // Hands each role the same page and then builds the pen input from references to those roles.
  // The lambdas hold the page by reference, so the page has to outlive the kit.
  explicit PenKit(InkPage& page)
      : view(
            page.state(),
            [&page] {
              page.markNeedsPaint();
              toolkit::Host::instance().requestFrame();
            },
            [&page](toolkit::Cursor c) { page.setCursor(c); }, &page),
        pages(page.state()),
        ink(page.state(), view, &page),
        boxes(page),
        pictures(page),
        pdfText(page),
        pageText(page),
        pen({view, pages, ink, &boxes, &pictures, &pdfText, &pageText}) {}
  // The declaration order is the build order: view comes before ink, which refers to it, and pen
  // comes last. Destruction runs the other way, so pen goes while its roles still exist.
  EditorView view;
  EditorPages pages;
  EditorInk ink;
  EditorTextBoxes boxes;
  EditorPictures pictures;
  EditorPdfText pdfText;
  EditorPageText pageText;
  PenInput pen;
};

}  // namespace

std::unique_ptr<EditorPenRoles> editorPenRoles(InkPageState& state, std::function<void()> repaint,
                                               std::function<void(toolkit::Cursor)> setCursor) {
  return std::make_unique<StateRoles>(state, std::move(repaint), std::move(setCursor));
}

void attachPenInput(InkPage& page) {
  // The gesture log file is the shell's (set from VELLUMOR_HOME at start); its count of lines
  // is per run, not per editor.
  static std::once_flag logSet;
  // Opening a second editor must not run this again, because setFile() would set the count of
  // lines back to 0.
  std::call_once(logSet, [] {
    const auto& file = shell::pinchLogFile();
    PinchLog::setFile(file ? std::optional<std::filesystem::path>(*file) : std::nullopt);
  });
  auto kit = std::make_shared<PenKit>(page);
  // The handlers below share this plain pointer. It stays valid because the page takes over the
  // kit at the end; moving the shared pointer there does not move the kit itself.
  PenKit* k = kit.get();
  page.setPointerRouter([k](InkPageState& s, const toolkit::PointerEvent& e) {
    // An unmounted editor leaves the event unhandled for others.
    if (!s.mounted()) return false;
    return k->pen.pointer(e);
  });
  page.setPagePainter([k, &page](toolkit::Canvas& canvas, const Pg& pg) {
    InkPageState& s = page.state();
    // The painter is called with a page, and the live ink belongs on the target only. The scale
    // check also guards the division that follows.
    if (s.column().target().get() != &pg || s.column().scale() <= 0) return;
    // The second argument is the size of one screen pixel in page units: at scale 2 it is 0.5.
    k->pen.paintTarget(canvas, 1 / s.column().scale());
  });
  page.setAreaPainter([k](toolkit::Canvas& canvas) { k->pen.paintCursor(canvas); });
  page.setScrollRouter([k](const toolkit::ScrollEvent& e) {
    k->pen.signal(e);
    // Reported as handled even when signal() ignores the event, for instance just after a touch,
    // so that nothing else scrolls in its place.
    return true;
  });
  page.setGestureRouter([k](const toolkit::GestureEvent& e) {
    k->pen.gesture(e);
    return true;
  });
  page.setKeyRouter([k, &page](const toolkit::KeyEvent& e) {
    PenInput& pen = k->pen;
    // Other modifier bits are masked off so that the exact comparison below is not upset by them.
    const std::uint32_t mods = e.modifiers & (toolkit::kControl | toolkit::kAlt | toolkit::kSuper | toolkit::kShift);
    // Ctrl and Meta are one: either alone with a digit.
    if (mods == toolkit::kControl || mods == toolkit::kSuper) {
      // The tool keys keep the tool when it is already current.
      static const Tool byDigit[] = {Tool::pen, Tool::highlighter, Tool::eraser, Tool::lasso};
      if (e.keyval >= '1' && e.keyval <= '4') {
        Tool t = byDigit[e.keyval - '1'];
        // Without the test, choose() would turn a current eraser, highlighter or lasso back into
        // the pen.
        if (pen.tool != t) pen.choose(t);
        return true;
      }
      return false;
    }
    // Past this point only Shift can still be held.
    if (mods & (toolkit::kControl | toolkit::kAlt | toolkit::kSuper)) return false;
    switch (e.keyval) {
      case toolkit::keys::kDelete:
      case toolkit::keys::kBackSpace:
        // The key is taken only when there is a lasso selection to delete; otherwise it is left
        // for others, such as text being edited.
        if (pen.tool == Tool::lasso && pen.lasso()) {
          pen.lassoDelete();
          return true;
        }
        return false;
      case toolkit::keys::kSpace: {
        double h = page.state().column().viewport().height;
        // A viewport 600 px high moves by 510 px, which leaves 15% of the old view on screen.
        // Pressing again before the glide ends adds to the distance still left.
        pen.glide({0, (mods & toolkit::kShift) ? -0.85 * h : 0.85 * h});
        return true;
      }
      case toolkit::keys::kEscape:
        // Escape asks only for a selection and not for the tool; with nothing selected the key
        // passes on.
        if (pen.lasso()) {
          pen.lassoSelect(std::nullopt);
          return true;
        }
        return false;
      default: return false;
    }
  });
  page.setPen(&k->pen);
  // The page now owns the kit, and with it the pen input that setPen() and the handlers point to.
  page.keep(std::move(kit));
}

}  // namespace vellumor::editor
