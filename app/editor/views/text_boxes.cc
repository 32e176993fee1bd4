// The text box editor: one rich-text field over the page with a move handle on its left and a
// width grip on its right, laid out in document units so that the handles follow the pointer
// at any zoom. While a box is open it lives here (live text, position and width) and the page
// does not draw its stored copy; the box's own undo snapshots serve Ctrl+Z until its first one.
#include "editor/text_boxes.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include "detail/features.h"
#include "detail/text_edit.h"
#include "editor/format_strip.h"
#include "editor/ink_page.h"
#include "editor/page_text_field.h"
#include "editor/pdf_text_ui.h"
#include "editor/pen_panel.h"
#include "editor/pen_input.h"
#include "editor/screen_bars.h"
#include "editor/text_highlight.h"
#include "editor/text_rules.h"
#include "notes/text_box_layout.h"
#include "rich/markdown.h"
#include "shell/icons.h"
#include "toolkit/canvas.h"
#include "toolkit/host.h"
#include "toolkit/text.h"
#include "toolkit/text_field.h"

namespace vellumor::editor {

namespace {

using toolkit::Color;
using toolkit::Point;
using toolkit::Rect;

constexpr std::int64_t kSnapMergeMicros = 1'000'000;
// One day before zero, in microseconds. Stored in snapAt, it puts the next change outside the
// one-second merge window, so that change gets a snapshot of its own.
constexpr std::int64_t kLongAgo = -86'400'000'000;
constexpr double kHandle = 24;
constexpr double kGrip = 14;

bool blankText(std::u16string_view s) { return rich::isBlank(s); }

// The point in the slot's own units (a side page's scroll included).
notes::Point slotPoint(const Pg& pg, Point doc) {
  // For a page at top 1000, document y 1200 becomes 200; on a side page scrolled by 50 it becomes
  // 250. arrange() does the reverse when it places the box.
  return {doc.x - pg.x, doc.y - pg.top + (pg.isSide() ? pg.sideScroll : 0)};
}

// Tells whether a new box may start at this point, given in the slot's units. A sheet reaches
// 26350 beyond both sides of the 720 paper; other pages end at 720, or at 1200 with the margin
// open. On a side page only the part now scrolled into view counts.
bool onPaper(const InkPageState& s, Pg& pg, notes::Point p) {
  const bool sheet = s.column().inSheet(pg);
  const double left = sheet ? -26350 : 0;
  const double right = sheet ? 720 + 26350 : (s.column().marginOpen(pg) ? 720 + 480 : 720);
  const double top = pg.isSide() ? pg.sideScroll : 0;
  return p.x >= left && p.x <= right && p.y >= top && p.y <= top + pg.visibleH();
}

using detail::BoxEditor;

// The field of the open box. It sorts keys between an open formula, popups, the box and the undo
// journal, and losing the focus ends the edit unless something holds the box open.
class BoxField final : public toolkit::TextField {
 public:
  explicit BoxField(BoxEditor& owner) : owner_(owner) {}

 protected:
  bool onKey(const toolkit::KeyEvent& e) override;
  bool onPointer(const toolkit::PointerEvent& e) override;
  void onFocusChanged(bool focused) override;

 private:
  BoxEditor& owner_;
};

// A drag target: the move handle or the width grip.
class DragSpot final : public toolkit::View {
 public:
  using Drag = std::function<void(toolkit::PointerPhase, Point rootPoint)>;
  DragSpot(toolkit::Cursor cursor, Drag drag) : drag_(std::move(drag)) { setCursor(cursor); }

 protected:
  bool onPointer(const toolkit::PointerEvent& e) override {
    // Hover and leave are not part of a drag. For a mouse only button 1 starts one; touch and pen
    // presses are not asked for a button.
    if (e.phase == toolkit::PointerPhase::Hover || e.phase == toolkit::PointerPhase::Leave) return false;
    if (e.phase == toolkit::PointerPhase::Down && e.kind == toolkit::PointerKind::Mouse && e.button != 1) return false;
    // Root coordinates are passed on because the spot itself moves along with the drag, so a
    // position relative to it would shift under the pointer.
    drag_(e.phase, toRoot(e.position));
    return true;
  }

 private:
  Drag drag_;
};

}  // namespace

// Holds the one box that can be open at a time. begin() loads it, changed() records typing,
// arrange() lays out the field and its handles, and finish() or remove() ends the edit. edit_ is
// set exactly while a box is open, and most methods return at once without it. Until finish()
// commits, the page's document keeps the old copy of the box.
class detail::BoxEditor final : public DocLayer {
 public:
  explicit BoxEditor(InkPage& page) : DocLayer(page), ctl_(std::make_shared<rich::PageText>(page.state().args().formulas.make,
                                                  page.state().args().formulas.latexFromTyped)) {
    setVisible(false);
    auto field = std::make_unique<BoxField>(*this);
    field->setMultiline(true);
    rich::attachPageText(*field, ctl_);
    field->setCaretColor(Color{0xFF111111});
    field_ = doc().add(std::move(field));
    handle_ = doc().add(std::make_unique<DragSpot>(toolkit::Cursor::Grab, [this](auto phase, Point p) { moveDrag(phase, p); }));
    grip_ = doc().add(std::make_unique<DragSpot>(toolkit::Cursor::ResizeEW, [this](auto phase, Point p) { gripDrag(phase, p); }));
    ctl_->addListener([this] { changed(); });
  }

  struct Edit {
    // Weak, because the page may go away while its box is open; each user locks it and copes with
    // null.
    std::weak_ptr<Pg> slot;
    notes::TextBox box;  // as opened, or its latest resized copy
    // The live position, in the slot's units. Dragging changes this and not box, which keeps the
    // position it was opened with.
    notes::Point at;
    // Unset means that the box is as wide as its text needs, up to a limit.
    std::optional<double> width;
    std::vector<rich::PageText::Snapshot> snaps;
    // Index of the snapshot that matches the text now shown; those after it are the redo steps.
    int snap = 0;
  };

  rich::PageText& ctl() { return *ctl_; }
  BoxField& field() { return *field_; }
  const std::optional<Edit>& edit() const { return edit_; }
  bool editing() const { return edit_.has_value(); }
  // A slot that has gone locks to null, which never equals the address of a page, so the answer is
  // then false.
  bool editing(const Pg& pg, const std::string& id) const {
    return edit_ && edit_->slot.lock().get() == &pg && edit_->box.id() == id;
  }
  // The tap that last opened a box. Another tap close to it opens a different one of the boxes
  // stacked there.
  std::optional<BoxTap> lastTap;
  // The bottom-left corner of the last box finished with text in sheet mode, and its page.
  struct LastBox {
    std::weak_ptr<Pg> slot;
    notes::Point corner;
  };
  std::optional<LastBox> lastBox;
  // Text size and line height last set by resized() on a PDF page; pdfBoxLook gives them to the
  // next new box.
  std::optional<std::pair<double, double>> lastPdfLook;
  std::int64_t snapAt = kLongAgo;
  // Counts the holders from holdBoxOpen. Above zero, the field may lose the focus without ending
  // the edit.
  int hold = 0;

  // The open box as finish() would start from it, with its live text, position and width; the page
  // is not touched.
  std::optional<notes::TextBox> live() const {
    if (!edit_) return std::nullopt;
    return edit_->box.edited(edit_->at, toolkit::toUtf8(ctl_->markdown()), edit_->width);
  }

  // Opens a box of this page, stored or new. finish() comes first so that a box still open is
  // committed before its text is replaced in the shared controller.
  void begin(const PgRef& pg, const notes::TextBox& box, std::optional<int> caret) {
    finish();
    closeEditorPopup(page_);
    InkPageState& s = page_.state();
    s.column().enter(pg);
    s.column().work(pg);
    // A mark left by a keep-open commit belongs to the earlier edit; kept, it could merge this
    // box's first commit into that step.
    kept_.reset();
    Edit e{pg, box, box.position(), box.fixedWidth(), {}, 0};
    edit_ = std::move(e);
    // load() may notify the listener, and changed() must not take the loaded text for typing.
    loading_ = true;
    ctl_->load(toolkit::toUtf16(box.text()), caret);
    loading_ = false;
    rev_ = ctl_->revision();
    // Snapshot 0 is the text as opened. changed() never overwrites it, so undo inside the box can
    // always get back to it.
    edit_->snaps = {ctl_->snap()};
    edit_->snap = 0;
    snapAt = kLongAgo;
    s.column().setEditingBox(true);
    setVisible(true);
    markNeedsLayout();
    page_.markNeedsPaint();
    field_->requestFocus();
  }

  // Ends the edit: the box goes into its page as one step; a blank box is removed or never made.
  // Keep-open (the window lost the focus) commits what stands and goes on editing; a later
  // commit of the same box merges into that step while nothing else was committed between.
  void finish(bool keepOpen = false) {
    // Hiding the layer or moving the focus can lead back here through onFocusChanged, and the flag
    // stops that second run.
    if (!edit_ || finishing_) return;
    finishing_ = true;
    // A copy, because edit_ is emptied right below when the edit ends, while with keepOpen it has
    // to stay as it is.
    Edit e = *edit_;
    if (!keepOpen) {
      edit_.reset();
      setVisible(false);
      // The box's own options have nothing to act on any more.
      if (editorPopup(page_) == PopupKind::box) closeEditorPopup(page_);
    }
    const std::u16string markdown16 = ctl_->markdown();
    const std::u16string plain = ctl_->text();
    InkPageState& s = page_.state();
    if (!keepOpen) s.column().setEditingBox(false);
    const PgRef pg = e.slot.lock();
    // The page may have left the column during the edit. A side page is looked up through its
    // host, and when neither is found nothing is committed.
    if (pg && s.column().indexOf(pg->isSide() ? pg->host.lock().get() : pg.get()) >= 0) {
      if (!keepOpen) {
        // This is the extra room grow() asked for while typing; the followSizes() call below lets
        // the column take up the change.
        pg->liveBottom = 0;
        pg->liveMargin = 0;
      }
      // kept_ is the key of the document as the last keep-open commit left it. If the page still
      // has that key, nothing else was committed since, and this commit joins that step.
      const bool merge = kept_ && *kept_ == Pg::keyOf(pg->doc());
      kept_.reset();
      std::vector<notes::TextBox> boxes = pg->doc().texts();
      auto it = std::find_if(boxes.begin(), boxes.end(), [&](const notes::TextBox& b) { return b.id() == e.box.id(); });
      const std::string markdown = toolkit::toUtf8(markdown16);
      std::optional<double> width = e.width;
      // A wide box that would run past the paper's edge wraps at a width of its own.
      if (!width && e.box.wide() && !s.column().marginOpen(*pg)) {
        const notes::TextBox probe = e.box.edited(e.at, markdown, std::nullopt);
        if (probe.rect().right > 720) width = notes::TextBox::autoWidthAt(e.at, false, s.sheet());
      }
      const notes::TextBox done = e.box.edited(e.at, markdown, width);
      // Remembered for typeFirstKey(), which starts the next box below this corner.
      if (s.sheet() && !blankText(plain)) lastBox = LastBox{pg, {done.rect().left, done.rect().bottom}};
      bool changed = false;
      if (blankText(plain)) {
        if (it != boxes.end()) {
          boxes.erase(it);
          changed = true;
        }
      } else if (it == boxes.end()) {
        boxes.push_back(done);
        changed = true;
      } else {
        // Compares all that an edit can alter, so that opening a box and leaving it unchanged adds
        // no undo step.
        const bool same = it->text() == markdown && it->position().x == e.at.x && it->position().y == e.at.y &&
                          it->fixedWidth() == width && it->size() == e.box.size() &&
                          it->lineHeight() == e.box.lineHeight();
        if (!same) {
          *it = done;
          changed = true;
        }
      }
      if (changed) {
        s.column().enter(pg);
        s.journal().commit(pg->doc().withBoxes(std::move(boxes)), merge, !keepOpen);
        s.column().work(pg);
      }
      if (keepOpen) kept_ = Pg::keyOf(pg->doc());
      s.column().followSizes();
    }
    if (!keepOpen) {
      // The focus moves to the page only if the field still has it. When the user has gone to
      // another view, it stays there.
      if (field_->hasFocus()) page_.requestFocus();
      page_.markNeedsPaint();
    }
    finishing_ = false;
  }

  // Ends the edit without keeping its text. A box that was new is not in the page's list yet, so
  // nothing is erased and no undo step is made.
  void remove() {
    if (!edit_) return;
    Edit e = std::move(*edit_);
    // Emptied before the focus moves: the field's loss of focus calls finish(), which would
    // otherwise commit the box that is being deleted.
    edit_.reset();
    setVisible(false);
    InkPageState& s = page_.state();
    s.column().setEditingBox(false);
    if (field_->hasFocus()) page_.requestFocus();
    const PgRef pg = e.slot.lock();
    if (!pg) return;
    pg->liveBottom = 0;
    std::vector<notes::TextBox> boxes = pg->doc().texts();
    const auto n = std::erase_if(boxes, [&](const notes::TextBox& b) { return b.id() == e.box.id(); });
    if (n > 0) {
      s.column().enter(pg);
      s.journal().commit(pg->doc().withBoxes(std::move(boxes)));
    }
    page_.markNeedsPaint();
  }

  // Changes only the open copy, which finish() commits later. Size and line height live in
  // edit_->box and not in the snapshots, so step() does not take them back.
  void resized(int sizeStep, int heightStep) {
    if (!edit_) return;
    notes::TextBox b = edit_->box;
    if (sizeStep) b = b.stepSize(sizeStep);
    if (heightStep) b = b.stepHeight(heightStep);
    edit_->box = b;
    if (const PgRef pg = edit_->slot.lock(); pg && pg->isPdf()) lastPdfLook = std::make_pair(b.size(), b.lineHeight());
    markNeedsLayout();
    markNeedsPaint();
  }

  // Undo and redo inside the box; false when its history has no step that way. Without
  // apply, only whether it has one.
  bool step(bool back, bool apply = true) {
    if (!edit_) return false;
    // With three snapshots and the last one shown (index 2), back goes to 1, while forward would
    // be 3 and returns false.
    const int to = edit_->snap + (back ? -1 : 1);
    if (to < 0 || to >= static_cast<int>(edit_->snaps.size())) return false;
    if (!apply) return true;
    edit_->snap = to;
    // Keeps changed() from recording the restored text as a new change, which would cut off the
    // redo steps after it.
    loading_ = true;
    ctl_->restore(edit_->snaps[static_cast<std::size_t>(to)]);
    loading_ = false;
    rev_ = ctl_->revision();
    markNeedsLayout();
    return true;
  }

  void escape() {
    finish();
    page_.requestFocus();
  }

  PgRef slot() const { return edit_ ? edit_->slot.lock() : nullptr; }

 protected:
  void arrange() override {
    if (!edit_) return;
    const PgRef pg = edit_->slot.lock();
    if (!pg) return;
    InkPageState& s = page_.state();
    const notes::TextBox& b = edit_->box;
    field_->setStyle(notes::textBoxStyle(b.size(), b.lineHeight()));
    // The box's corner in document units. The side page's scroll is taken off here, where
    // slotPoint() added it.
    const Point origin{pg->x + edit_->at.x, pg->top - (pg->isSide() ? pg->sideScroll : 0) + edit_->at.y};
    double w;
    if (edit_->width) {
      // The field gets 3 more than the stored width, and autoWidth() takes the same 3 off again.
      // The two must stay equal or the box would change width when its grip is first dragged.
      w = *edit_->width + 3;
      field_->layout(toolkit::Constraints{w, w, 0, toolkit::kInfinity});
    } else {
      const double most = notes::TextBox::autoWidthAt(edit_->at, b.wide() && s.column().marginOpen(*pg), s.sheet()) + 3;
      // Without a fixed width the field is laid out twice: loosely to learn how wide the text is,
      // then at exactly the width chosen. Text 10.4 wide gives 11 + 3 = 14, raised to 40; text
      // wider than the limit wraps there.
      field_->layout(toolkit::Constraints::loose({most, toolkit::kInfinity}));
      const double natural = std::ceil(field_->layoutObject().width()) + 3;
      w = std::clamp(natural, 40.0, most);
      field_->layout(toolkit::Constraints{w, w, 0, toolkit::kInfinity});
    }
    const double h = field_->size().height;
    field_->setPosition({origin.x + notes::TextBox::kInset, origin.y + notes::TextBox::kInset});
    const Rect was = frame_;
    frame_ = Rect{origin.x, origin.y, w + 2 * notes::TextBox::kInset, h + 2 * notes::TextBox::kInset};
    // The frame, handle and grip are painted by this layer, not by the field: a box growing
    // as one types repaints where they were and where they are, or old frames stay on screen.
    if (frame_ != was)
      for (const Rect& r : {was, frame_})
        if (r.width > 0) doc().markNeedsPaint({r.x - kHandle - 2, r.y - 2, r.width + kHandle + kGrip + 4, r.height + 4});
    // Sets the middle of the 24-high handle at half a line plus 4 below the box's top. Size 20
    // with line height 1.5 gives 15 + 4 - 12 = 7; small text stops at 0, so the handle never
    // starts above the box.
    const double drop = std::max(0.0, b.size() * b.lineHeight() / 2 + 4 - 12);
    handle_->layout(toolkit::Constraints::tight({kHandle, kHandle}));
    handle_->setPosition({origin.x - kHandle, origin.y + drop});
    grip_->layout(toolkit::Constraints::tight({kGrip, frame_.height}));
    grip_->setPosition({frame_.right(), origin.y});
    // Comes last, since the page can make room only once the size of the box is known.
    grow(*pg, w, h);
  }

  void onPaint(toolkit::Canvas& canvas) override {
    DocLayer::onPaint(canvas);
    if (!edit_) return;
    // The frame, handle and grip in document units, under the view transform of doc().
    const InkPageState& s = page_.state();
    const Rect area = page_.pageArea();
    // On a sheet an empty box shows no outline, grip or handle until something is typed; they are
    // still laid out in arrange().
    const bool hidden = page_.state().sheet() && ctl_->text().empty();
    canvas.save();
    canvas.clipRect(area);
    canvas.translate(area.x + s.column().offset().x, area.y + s.column().offset().y);
    canvas.scale(s.column().scale(), s.column().scale());
    canvas.drawRoundedRect(frame_, toolkit::Radii(4), toolkit::Paint::fill(Color{0xFFFFFFFF}));
    if (!hidden) {
      // The line width is divided by the scale so that it looks one unit wide at any zoom: 0.5 in
      // the document at scale 2. Below scale 0.25 it stays at 4.
      canvas.drawRoundedRect(frame_, toolkit::Radii(4),
                             toolkit::Paint::stroke(Color{0xFF111111}.withOpacity(0.35), 1 / std::max(0.25, s.column().scale())));
      const Rect g{grip_->position().x, grip_->position().y, kGrip, frame_.height};
      // The bar is 8 to 24 high: a frame of 60 gives 24, one of 20 gives 12, one of 10 gives 8.
      const double barH = std::min(24.0, std::max(8.0, g.height - 8));
      // A dark bar marks a width set by hand, a pale one a width that follows the text.
      canvas.drawRoundedRect({g.x + (kGrip - 4) / 2, g.y + (g.height - barH) / 2, 4, barH}, toolkit::Radii(2),
                             toolkit::Paint::fill(Color{0xFF111111}.withOpacity(edit_->width ? 0.85 : 0.25)));
      toolkit::TextStyle icon;
      icon.family = shell::iconFamilyName(shell::IconFamily::Bold);
      icon.size = 18;
      icon.color = Color{0xFF111111}.withOpacity(0.75);
      const auto glyph = toolkit::TextLayout(std::u16string(1, static_cast<char16_t>(0xEAE2)), icon);
      const Point h = handle_->position();
      canvas.drawText(glyph, {h.x + (kHandle - glyph.width()) / 2, h.y + (kHandle - glyph.height()) / 2});
    }
    canvas.restore();
  }

 private:
  friend class BoxField;

  void changed() {
    // Three kinds of notice are dropped: those with no open box, those caused by load() or
    // restore(), and those that leave the text's revision as it was, so a mere change of caret
    // makes no snapshot.
    if (!edit_ || loading_ || ctl_->revision() == rev_) return;
    rev_ = ctl_->revision();
    const std::int64_t now = page_.state().now();
    auto& snaps = edit_->snaps;
    // Joins the last snapshot only if that is the one shown, is not the opening text, and the
    // previous change was under a second ago. Since snapAt moves with each change, typing at 0,
    // 0.6 and 1.2 s is one step, and a key at 2.5 s starts another.
    if (edit_->snap == static_cast<int>(snaps.size()) - 1 && edit_->snap > 0 && now - snapAt < kSnapMergeMicros) {
      snaps.back() = ctl_->snap();
    } else {
      // A change made after undo drops the steps ahead of it: with five snapshots and index 2
      // shown, 0 to 2 are kept and the new one becomes 3.
      snaps.resize(static_cast<std::size_t>(edit_->snap) + 1);
      snaps.push_back(ctl_->snap());
      ++edit_->snap;
    }
    snapAt = now;
    markNeedsLayout();
    InkPageState& s = page_.state();
    // Waits until after the frame, because the caret's place is known only once the changed text
    // has been laid out. The page may be gone by then, hence the flag.
    s.services().afterFrame([this, alive = s.alive()] {
      if (*alive) revealCaret();
    });
  }

  // Keeps the caret of a box that grows as one types 28 px inside the page area (below the
  // floating shelf at the top), as the page text does.
  void revealCaret() {
    if (!edit_ || !field_->hasFocus()) return;
    const PgRef pg = edit_->slot.lock();
    InkPageState& s = page_.state();
    // A side page scrolls by itself, so its caret is left alone, and without a viewport size there
    // is nothing to keep it inside.
    if (!pg || pg->isSide() || s.column().viewport().width <= 0 || s.column().viewport().height <= 0) return;
    const toolkit::TextSelection sel = ctl_->selection();
    if (!sel.isValid()) return;
    const Rect caret = field_->rectToRoot(field_->layoutObject().caretRect(sel.extent));
    keepCaretInView(page_, caret);
  }

  // The page makes room below (or beside, on a PDF page with its margin) for the growing box.
  void grow(Pg& pg, double w, double h) {
    InkPageState& s = page_.state();
    bool grew = false;
    if (pg.isPdf()) {
      if (s.column().marginOpen(pg)) {
        // How far the box reaches past the 720 paper, plus space for grip and gap, between 0 and
        // 480. A box at x 700 that is 200 wide needs 700 + 200 + 22 - 720 + 28 = 230.
        const double need = std::clamp(edit_->at.x + w + 8 + 14 - 720 + 28, 0.0, 480.0);
        if (need > pg.liveMargin) pg.liveMargin = need, grew = true;
      }
    } else {
      const double need = edit_->at.y + h + 8;
      if (need > pg.liveBottom) pg.liveBottom = need, grew = true;
    }
    if (grew) {
      const PgRef ref = edit_->slot.lock();
      // This runs during the layer's own layout, so the column is told of the new size only after
      // the frame. The captured reference keeps the page alive until then.
      s.services().afterFrame([alive = s.alive(), &s, ref] {
        if (!*alive || !ref) return;
        s.column().work(ref);
        s.column().followSizes();
      });
    }
  }

  void moveDrag(toolkit::PointerPhase phase, Point root) {
    if (!edit_) return;
    const Point d = docPoint(root);
    if (phase == toolkit::PointerPhase::Down) {
      dragFrom_ = d;
      return;
    }
    if (phase != toolkit::PointerPhase::Move) return;
    // Adds the distance since the last event, already in document units, so the box keeps up with
    // the pointer at any zoom. Nothing is committed on release; finish() stores the position.
    edit_->at = {edit_->at.x + d.x - dragFrom_.x, edit_->at.y + d.y - dragFrom_.y};
    dragFrom_ = d;
    markNeedsLayout();
    markNeedsPaint();
  }

  void gripDrag(toolkit::PointerPhase phase, Point root) {
    if (!edit_) return;
    const Point d = docPoint(root);
    if (phase == toolkit::PointerPhase::Down) {
      dragFrom_ = d;
      travel_ = 0;
      return;
    }
    if (phase == toolkit::PointerPhase::Move) {
      const double dx = d.x - dragFrom_.x;
      // Sums the path and not the distance from the start, so a drag that goes out and comes back
      // to its start is still a drag and not a tap.
      travel_ += std::hypot(d.x - dragFrom_.x, d.y - dragFrom_.y);
      dragFrom_ = d;
      // The first move of a box without a fixed width starts from the width it shows now, so the
      // edge does not jump. The result is at least 48.
      const double base = edit_->width ? *edit_->width : autoWidth();
      edit_->width = std::max(48.0, base + dx);
      markNeedsLayout();
      markNeedsPaint();
      return;
    }
    // A tap on the grip gives the box back its automatic width, and also undoes the tiny width
    // change a slightly shaky tap made in the moves before.
    if (phase == toolkit::PointerPhase::Up && travel_ < 3) {
      edit_->width.reset();
      markNeedsLayout();
      markNeedsPaint();
    }
  }

  double autoWidth() const {
    // Before the first layout the field has no width yet, so the text is measured instead, with
    // 600 as its limit.
    if (field_->size().width > 0) return field_->size().width - 3;
    return notes::measureText(toolkit::toUtf8(ctl_->markdown()), notes::textBoxStyle(edit_->box), 600).width();
  }

  std::shared_ptr<rich::PageText> ctl_;
  BoxField* field_ = nullptr;
  DragSpot* handle_ = nullptr;
  DragSpot* grip_ = nullptr;
  std::optional<Edit> edit_;
  std::optional<Pg::DocKey> kept_;
  // The box's outline in document units. arrange() sets it and onPaint() draws from it; the old
  // value tells which area needs repainting.
  Rect frame_;
  Point dragFrom_;
  double travel_ = 0;
  int rev_ = 0;
  bool loading_ = false;
  bool finishing_ = false;
};

namespace {

using detail::BoxEditor;

bool BoxField::onKey(const toolkit::KeyEvent& e) {
  // An open formula takes every key first (its Escape closes it, not the box or a popup).
  if (lineKey(owner_.inkPage(), owner_.ctl(), e)) return true;
  // The order decides what one Escape closes: first a formula, then a popup, and only then the
  // box.
  if (escapeClosesPopup(owner_.inkPage(), e)) return true;
  // Caps Lock is ignored, but Escape with another modifier does not end the edit.
  if (e.phase == toolkit::KeyPhase::Down && e.keyval == toolkit::keys::kEscape && !(e.modifiers & ~toolkit::kCapsLock)) {
    owner_.escape();
    return true;
  }
  if (formatKey(owner_.inkPage(), owner_.ctl(), *this, e)) return true;
  if (e.phase == toolkit::KeyPhase::Down) {
    switch (undoKeyOf(e.keyval, e.modifiers)) {
      // Undo goes through the journal and not straight to step(), so one key serves both the box's
      // own history and the page's.
      case UndoKey::undo: owner_.inkPage().state().journal().undoAny(); return true;
      case UndoKey::redo: owner_.inkPage().state().journal().redoAny(); return true;
      case UndoKey::none: break;
    }
  }
  if (TextField::onKey(e)) return true;
  // Typing keys stay in the box: nothing reaches the page's tool keys.
  return e.phase == toolkit::KeyPhase::Down;
}

bool BoxField::onPointer(const toolkit::PointerEvent& e) {
  // The right button opens the text menu on release. Its press is taken too, so that it neither
  // moves the caret nor counts as a repeated tap.
  if (e.kind == toolkit::PointerKind::Mouse && e.button == 3) {
    if (e.phase == toolkit::PointerPhase::Up) openTextMenu(owner_.inkPage(), toRoot(e.position));
    return e.phase == toolkit::PointerPhase::Down || e.phase == toolkit::PointerPhase::Up;
  }
  if (e.phase == toolkit::PointerPhase::Down && owner_.editing()) {
    // Repeated taps at one point step through the boxes stacked there.
    InkPage& page = owner_.inkPage();
    const PgRef pg = owner_.slot();
    const Point d = owner_.docPoint(toRoot(e.position));
    if (pg) {
      const notes::Point at = slotPoint(*pg, d);
      // A tap within 10 units of the last one, where two or more boxes overlap, goes to another
      // box of the stack; openBoxAt() commits the current one first. Any other press is an
      // ordinary click in the text.
      if (owner_.lastTap && std::hypot(at.x - owner_.lastTap->at.x, at.y - owner_.lastTap->at.y) < 10 &&
          boxesAt(pg->doc().texts(), at).size() >= 2) {
        openBoxAt(page, pg, at);
        return true;
      }
      // A tap farther away starts over, so a later tap at the old place is not taken for a repeat.
      if (owner_.lastTap && std::hypot(at.x - owner_.lastTap->at.x, at.y - owner_.lastTap->at.y) >= 10)
        owner_.lastTap.reset();
    }
  }
  return TextField::onPointer(e);
}

void BoxField::onFocusChanged(bool focused) {
  TextField::onFocusChanged(focused);
  owner_.ctl().setFocused(focused);
  // This is how a click elsewhere commits the box. Controls that take the focus for a while need
  // holdBoxOpen() around them.
  if (!focused && owner_.hold == 0) owner_.finish();
}

BoxEditor* editorOf(const InkPage& page) { return page.features().boxes.get(page); }

// The look of a new box on a PDF page: the last one resized on a PDF page, else the last box of
// the nearest PDF page that has one.
std::optional<std::pair<double, double>> pdfBoxLook(BoxEditor& ed, InkPageState& s) {
  if (ed.lastPdfLook) return ed.lastPdfLook;
  const int n = static_cast<int>(s.column().pages().size());
  // With no pages this gives 0, and the check for n below returns before that index is used.
  const int i = std::clamp(s.column().current(), 0, std::max(0, n - 1));
  auto look = [&](int k) -> std::optional<std::pair<double, double>> {
    const Pg& p = *s.column().pages()[static_cast<std::size_t>(k)];
    if (!p.isPdf() || p.doc().texts().empty()) return std::nullopt;
    const notes::TextBox& b = p.doc().texts().back();
    return std::make_pair(b.size(), b.lineHeight());
  };
  if (n == 0) return std::nullopt;
  if (auto l = look(i)) return l;
  // Searches outward from the current page, the earlier page first at equal distance: from page 5
  // it goes 4, 6, 3, 7.
  for (int d = 1; d < n; ++d) {
    if (i - d >= 0)
      if (auto l = look(i - d)) return l;
    if (i + d < n)
      if (auto l = look(i + d)) return l;
  }
  return std::nullopt;
}

}  // namespace

void attachTextBoxes(InkPage& page) {
  // A repeated call keeps the editor that is already there, along with any box open in it.
  if (!editorOf(page)) page.features().boxes.set(page.add(std::make_unique<BoxEditor>(page)));
  attachPageTextField(page);
}

bool stepEditedBox(InkPage& page, bool back, bool apply) {
  BoxEditor* e = editorOf(page);
  // False, with no open box or no step left in its history, tells the caller that the box has
  // nothing to undo or redo.
  return e && e->editing() && e->step(back, apply);
}

bool editingTextBox(const InkPage& page) {
  const BoxEditor* e = editorOf(page);
  return e && e->editing();
}

bool boxUnder(const Pg& pg, notes::Point at) { return !boxesAt(pg.doc().texts(), at).empty(); }

bool openBoxAt(InkPage& page, const PgRef& pg, notes::Point at) {
  BoxEditor* ed = editorOf(page);
  if (!ed || !pg) return false;
  // The open box is committed before the boxes are read, so the search sees its latest text and
  // place. The edit ends even if no box lies under the point.
  ed->finish();
  const std::vector<notes::TextBox> under = boxesAt(pg->doc().texts(), at);
  // The previous tap is passed so that a repeat at the same point can choose another box of the
  // stack; it is replaced just below, after the choice.
  const auto i = boxToOpen(under, ed->lastTap, at);
  if (!i) return false;
  const notes::TextBox& box = under[*i];
  ed->lastTap = BoxTap{box.id(), at};
  ed->begin(pg, box, box.indexAt(at));
  // A tap on a formula opens it at once, its caret where the tap was.
  if (ed->editing() && box.text().find('$') != std::string::npos)
    openFormulaUnder(ed->ctl(), notes::layoutBox(box),
                     {at.x - box.position().x - notes::TextBox::kInset, at.y - box.position().y - notes::TextBox::kInset});
  return true;
}

void newBoxAt(InkPage& page, const PgRef& pg, notes::Point at) {
  BoxEditor* ed = editorOf(page);
  if (!ed || !pg) return;
  ed->finish();
  InkPageState& s = page.state();
  // Off the paper the call only ends the open edit. Callers learn whether a box was opened by
  // asking the editor afterwards.
  if (!onPaper(s, *pg, at)) return;
  ed->lastTap.reset();
  double size = 17, lineHeight = notes::TextBox::kDefaultLineHeight;
  if (pg->isPdf())
    if (auto look = pdfBoxLook(*ed, s)) std::tie(size, lineHeight) = *look;
  const bool wide = pg->isPdf() || s.sheet();
  // The new box exists only in the editor at first. finish() adds it to the page if it has text,
  // so a click with nothing typed leaves no trace in the document.
  ed->begin(pg, notes::TextBox(newBoxPosition(at, size, lineHeight), "", size, lineHeight, std::nullopt, std::nullopt, wide, s.sheet()),
            std::nullopt);
}

// Position and width come from the given line by way of boxOnLine(), not from a tap. Unlike
// newBoxAt() it makes no paper check and looks for the PDF text size on every kind of page.
void newBoxOnLine(InkPage& page, const PgRef& pg, const notes::Rect& line) {
  BoxEditor* ed = editorOf(page);
  if (!ed || !pg) return;
  ed->finish();
  ed->lastTap.reset();
  double size = 17, lineHeight = notes::TextBox::kDefaultLineHeight;
  if (auto look = pdfBoxLook(*ed, page.state())) std::tie(size, lineHeight) = *look;
  const LineBox b = boxOnLine(line, size, lineHeight);
  ed->begin(pg, notes::TextBox(b.position, "", size, lineHeight, std::nullopt, b.width, true, page.state().sheet()),
            std::nullopt);
}

void finishBoxEdit(InkPage& page) {
  if (BoxEditor* ed = editorOf(page)) ed->finish();
}

void deleteEditingBox(InkPage& page) {
  if (BoxEditor* ed = editorOf(page)) ed->remove();
}

std::optional<notes::TextBox> editedBox(const InkPage& page) {
  const BoxEditor* ed = editorOf(page);
  return ed ? ed->live() : std::nullopt;
}

void resizeEditedBox(InkPage& page, int sizeStep, int heightStep) {
  if (BoxEditor* ed = editorOf(page)) ed->resized(sizeStep, heightStep);
}

bool textBoxPointer(InkPage& page, const toolkit::PointerEvent& e) {
  // Taps reach the boxes through the pen input's routing; a press that reaches the page and
  // not the open editor ends the edit, and every press but a repeated tap drops the page text
  // kept from before a tap below it.
  BoxEditor* editor = editorOf(page);
  if (!editor) return false;
  // Ends the edit but does not use up the press, which goes on and can still open a box or draw.
  if (e.phase == toolkit::PointerPhase::Down && editor->editing()) editor->finish();
  if (textHighlightPointer(page, e)) return true;
  if (e.phase != toolkit::PointerPhase::Down) return false;
  // The pen input counts repeated taps for every kind of pointer (a touch has no click count).
  const PenInput* pen = page.pen();
  if ((pen ? pen->tapCount(e) : e.clickCount) < 2) clearTextBeforeTap(page);
  return false;
}

bool openTextBoxAt(InkPage& page, const PgRef& pg, notes::Point at) {
  return pg && !pg->isCanvas() && openBoxAt(page, pg, at);
}

bool newTextBoxAt(InkPage& page, const PgRef& pg, notes::Point at) {
  if (!pg || pg->isCanvas()) return false;
  restoreTextBeforeTap(page, pg);
  newBoxAt(page, pg, at);
  // newBoxAt() refuses a point off the paper, so success is read from the editor's state.
  return editingTextBox(page);
}

void finishTextBox(InkPage& page) { finishBoxEdit(page); }

void storeTextBox(InkPage& page) {
  if (BoxEditor* ed = editorOf(page)) ed->finish(true);
}

void paintTextBoxes(InkPage& page, toolkit::Canvas& canvas, const Pg& pg) {
  // Boxes the lasso has lifted are drawn by its drag preview instead.
  const PenInput* pen = page.pen();
  // An empty filter means that every box is drawn, and the highlight preview as well. With a
  // filter the preview is left out.
  if (!pen || pen->lassoHidden().empty()) return paintTextBoxes(page, canvas, pg, {});
  paintTextBoxes(page, canvas, pg, [pen](const std::string& id) { return !pen->lassoHidden().count(id); });
}

void paintTextBoxes(InkPage& page, toolkit::Canvas& canvas, const Pg& pg,
                    const std::function<bool(const std::string& id)>& show) {
  const BoxEditor* editor = editorOf(page);
  for (const notes::TextBox& b : pg.doc().texts()) {
    // The open box is drawn by its editor with the live text; drawing the stored copy too would
    // show both.
    if (editor && editor->editing(pg, b.id())) continue;
    if (show && !show(b.id())) continue;
    notes::layoutBox(b).draw(canvas, {b.position().x + notes::TextBox::kInset, b.position().y + notes::TextBox::kInset});
  }
  if (!show) paintTextHighlightPreview(page, canvas, pg);
}
// On a sheet, typing with no box open starts text without a click: below the last box if that is
// in view, otherwise in the page's text, or on a PDF page in a new box near the top of the view.
bool typeFirstKey(InkPage& page, const toolkit::KeyEvent& e) {
  BoxEditor* ed = editorOf(page);
  InkPageState& s = page.state();
  if (!ed || ed->editing() || !s.sheet() || e.phase != toolkit::KeyPhase::Down) return false;
  if (e.modifiers & (toolkit::kAlt | toolkit::kControl | toolkit::kSuper)) return false;
  const std::u16string typed = toolkit::toUtf16(e.text);
  // Space and control characters do not start a box, so Space stays free to turn the page.
  if (typed.empty() || typed[0] <= 32 || typed[0] == 127) return false;
  if (s.column().pages().empty() || s.column().scale() <= 0) return false;
  PgRef pg = s.column().pages()[static_cast<std::size_t>(std::clamp(s.column().shownPage(), 0, static_cast<int>(s.column().pages().size()) - 1))];
  // The visible stretch in document units. An offset of -600 at scale 1.5 gives a top of 400, and
  // a viewport 900 high shows 600.
  const double viewTop = -s.column().offset().y / s.column().scale(), viewH = s.column().viewport().height / s.column().scale();
  std::optional<notes::Point> start;
  if (ed->lastBox) {
    const PgRef last = ed->lastBox->slot.lock();
    if (last && s.column().indexOf(last.get()) >= 0) {
      const double bottom = last->top + ed->lastBox->corner.y;
      // The new box goes under the last one only if that one's bottom is on screen with at least
      // 48 units left below it; otherwise the text would start out of sight.
      if (bottom > viewTop && bottom < viewTop + viewH - 48) {
        pg = last;
        start = notes::Point{ed->lastBox->corner.x + 4, ed->lastBox->corner.y + 17.175};
      }
    }
  }
  if (pg->isCanvas() || !pg->files) return false;
  s.column().enter(pg);
  if (!start && !pg->isPdf()) return typeIntoPageText(page, pg, typed);
  if (!start) {
    const double viewLeft = -s.column().offset().x / s.column().scale();
    // When the view ends within 992 of the page's left edge, the box starts 32 inside the view: a
    // view from 100 that is 800 wide gives 132. A wider view gives 752, which is 32 to the right
    // of the paper.
    const double x = viewLeft + s.column().viewport().width / s.column().scale() <= pg->x + 992 ? viewLeft - pg->x + 32 : 752;
    // 96 below the top of the view, but at least 40 above the page's end. On a page 1000 high at
    // top 0, a view from 500 gives 596 and one from 900 gives 960.
    const double y = std::min(pg->height - 40, std::max(0.0, viewTop - pg->top) + 96);
    start = notes::Point{x, y};
  }
  newBoxAt(page, pg, *start);
  if (!ed->editing()) return false;
  // The key that opened the box is its first character, with the caret set after it so that typing
  // goes on from there.
  ed->ctl().setValue({typed, toolkit::TextSelection::collapsed(static_cast<int>(typed.size())), {}});
  return true;
}

// ---- shared with the other text parts

TextTarget boxTarget(InkPage& page) {
  BoxEditor* ed = editorOf(page);
  // With no open box the target is empty, so callers must check it before they use its pointers.
  if (!ed || !ed->editing()) return {};
  return {&ed->ctl(), &ed->field(), true};
}

void breakBoxStep(InkPage& page) {
  // The next change then starts a snapshot of its own, however soon it follows, and can be undone
  // apart from the typing before it.
  if (BoxEditor* ed = editorOf(page)) ed->snapAt = kLongAgo;
}

void holdBoxOpen(InkPage& page, bool hold) {
  BoxEditor* ed = editorOf(page);
  if (!ed) return;
  // Calls must come in pairs, as holds are counted; an extra release stops at zero.
  ed->hold = std::max(0, ed->hold + (hold ? 1 : -1));
  // When the last hold ends, the field takes the focus back. Without it the box would stay open,
  // with no loss of focus left to finish it.
  if (!hold && ed->editing() && ed->hold == 0) ed->field().requestFocus();
}

}  // namespace vellumor::editor
