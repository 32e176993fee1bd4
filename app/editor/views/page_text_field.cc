// The page text field: one rich-text field that opens over the page text of the flow or side
// page being typed on, in document units under the view transform. While it is open the page
// does not draw that text itself; it closes when it loses the focus.
#include "editor/page_text_field.h"

#include <algorithm>
#include <cmath>

#include "detail/features.h"
#include "detail/text_edit.h"
#include "editor/format_strip.h"
#include "editor/ink_page.h"
#include "editor/pen_panel.h"
#include "editor/pen_input.h"
#include "editor/screen_bars.h"
#include "editor/text_boxes.h"
#include "editor/text_rules.h"
#include "notes/text_box_layout.h"
#include "rich/lines.h"
#include "rich/markdown.h"
#include "shell/os_adapters.h"
#include "toolkit/host.h"

namespace vellumor::editor {

// ---- DocLayer

namespace {

// A bare container: it takes the largest size it is offered and, hit-testing its children only,
// lets a press that misses them go through to what lies under it.
class Plane final : public toolkit::View {
 public:
  Plane() { setHitTestMode(toolkit::HitTestMode::ChildrenOnly); }

 protected:
  toolkit::Size onLayout(const toolkit::Constraints& c) override { return c.biggest(); }
};

}  // namespace

// Two nested planes: the outer one clips to the page area in screen units, the inner one carries
// the view transform. Children of the inner plane are therefore placed in document units and still
// cut at the area's edge.
DocLayer::DocLayer(InkPage& page) : page_(page) {
  setHitTestMode(toolkit::HitTestMode::ChildrenOnly);
  auto area = std::make_unique<Plane>();
  area->setClipsChildren(true);
  doc_ = area->add(std::make_unique<Plane>());
  area_ = add(std::move(area));
}

// Scaling applies before the offset: with offset 100 and scale 2, document x 50 lands at 100 + 50
// * 2 = 200 inside the area.
void DocLayer::follow() {
  const InkPageState& s = page_.state();
  const toolkit::Rect a = page_.pageArea();
  area_->setPosition({a.x, a.y});
  if (area_->size().width != a.width || area_->size().height != a.height)
    area_->layout(toolkit::Constraints::tight({a.width, a.height}));
  doc_->setTransform(toolkit::Matrix4::translation(s.column().offset().x, s.column().offset().y) * toolkit::Matrix4::scaling(s.column().scale(), s.column().scale()));
}

toolkit::Point DocLayer::docPoint(toolkit::Point root) const { return doc_->fromRoot(root); }

toolkit::Size DocLayer::onLayout(const toolkit::Constraints& c) {
  follow();
  // follow() lays the area out only when its size changed, so a layout pass does it here in any
  // case.
  area_->layout(toolkit::Constraints::tight({page_.pageArea().width, page_.pageArea().height}));
  // The size is nominal: children are positioned in document units and run past it.
  doc_->layout(toolkit::Constraints::tight({1, 1}));
  // The subclass places its children last, once the area and the transform are up to date.
  arrange();
  return c.biggest();
}

// Scrolling and zooming can repaint without a layout, so the transform is taken afresh on paint.
void DocLayer::onPaint(toolkit::Canvas&) { follow(); }

// ---- the page text field

namespace {

toolkit::TextStyle pageStyle() {
  toolkit::TextStyle st = notes::textBoxStyle(kPageTextSize, kPageTextLineHeight);
  return st;
}

using detail::PageTextEditor;

// Sits inside its owner's view tree, so the owner reference outlasts it. The overrides let the
// page act on presses, keys and focus changes around the toolkit's own editing.
class PageField final : public toolkit::TextField {
 public:
  explicit PageField(PageTextEditor& owner) : owner_(owner) {}

 protected:
  bool onPointer(const toolkit::PointerEvent& e) override;
  bool onKey(const toolkit::KeyEvent& e) override;
  void onFocusChanged(bool focused) override;

 private:
  PageTextEditor& owner_;
};

}  // namespace

// openAt() loads a page's stored Markdown into ctl_, the field edits ctl_, and changed() writes
// the result back through the journal. sync() goes the other way when the stored text changed
// elsewhere. One editor serves the whole InkPage and moves from page to page.
class detail::PageTextEditor final : public DocLayer {
 public:
  explicit PageTextEditor(InkPage& page) : DocLayer(page), ctl_(std::make_shared<rich::PageText>(page.state().args().formulas.make,
                                                  page.state().args().formulas.latexFromTyped)) {
    setVisible(false);
    auto field = std::make_unique<PageField>(*this);
    field->setMultiline(true);
    rich::attachPageText(*field, ctl_);
    field->setStyle(pageStyle());
    // A side page's text shows through its frame only, as the side page itself does.
    window_ = doc().add(std::make_unique<Plane>());
    field_ = window_->add(std::move(field));
    ctl_->addListener([this] { changed(); });
  }

  rich::PageText& ctl() { return *ctl_; }
  PageField& field() const { return *field_; }
  // Null when the field is closed, and also when the page itself has gone.
  PgRef slot() const { return slot_.lock(); }
  bool open() const { return !slot_.expired() && visible(); }
  // Count of holders; while it is above zero, losing the focus does not close the field.
  int hold = 0;

  // A page's text as it was before a tap below it added line breaks, for restoreTextBeforeTap().
  struct Before {
    std::weak_ptr<Pg> slot;
    std::string text;
  };
  std::optional<Before> before;

  void openAt(const PgRef& pg, std::optional<int> caret) {
    // Already open on this page: only the caret moves, and the text is not loaded again.
    if (open() && slot() == pg) {
      const int n = static_cast<int>(ctl_->text().size());
      // No caret means the end of the text; with 12 units of text a caret of 40 becomes 12.
      const int c = std::clamp(caret.value_or(n), 0, n);
      ctl_->setSelection({c, c});
      field_->requestFocus();
      return;
    }
    close();
    closeEditorPopup(page_);
    // reload() reads the page through slot_, so this comes first.
    slot_ = pg;
    reload(caret);
    setVisible(true);
    markNeedsLayout();
    page_.markNeedsPaint();
    field_->requestFocus();
    page_.state().column().enter(pg);
    // If the field had the focus already, requestFocus() may bring no focus change, so the text
    // focus is set here as well.
    if (field_->hasFocus()) page_.state().column().setTextFocus(pg);
  }

  // Puts the page's stored text into the field (after it changed outside: undo, redo).
  void reload(std::optional<int> caret) {
    const PgRef pg = slot();
    if (!pg) return;
    // Loading fires the listener too; the flag keeps changed() from recording it in the journal as
    // an edit.
    loading_ = true;
    ctl_->load(toolkit::toUtf16(pg->text), caret);
    loading_ = false;
    // The loaded revision is the baseline: a later notice with the same number is no edit.
    rev_ = ctl_->revision();
    written_ = pg->text;
  }

  // Nothing needs saving here, since changed() stores each edit as it happens. The repaint lets
  // the page draw its text itself again.
  void close() {
    if (!open()) return;
    slot_.reset();
    setVisible(false);
    page_.markNeedsPaint();
  }

  // The page's text changed outside the field (undo, redo): follow it.
  void sync() {
    // The stored text is compared with what the field last loaded or wrote, so the field's own
    // edits cause no reload.
    const PgRef pg = slot();
    if (pg && pg->text != written_) {
      // The caret is carried over the reload; an invalid selection becomes -1 and then no caret at
      // all.
      const int caret = ctl_->selection().isValid() ? ctl_->selection().extent : -1;
      reload(caret < 0 ? std::nullopt : std::optional<int>(caret));
    }
  }

 protected:
  void arrange() override {
    const PgRef pg = slot();
    if (!pg) return;
    // Fixed width and unbounded height: the field grows with its text.
    field_->layout(toolkit::Constraints{kPageTextWidth, kPageTextWidth, 0, toolkit::kInfinity});
    place();
  }
  void onPaint(toolkit::Canvas& canvas) override {
    DocLayer::onPaint(canvas);
    // Catches text changed by something other than this field's undo keys.
    sync();
    // A side page may have scrolled (wheel, typing) since the last layout.
    place();
  }

 private:
  // A side page gets a clipping window the size of its frame, and the field slides inside it. Any
  // other page gets an unclipped window at the document's origin, with the field at its document
  // position.
  void place() {
    const PgRef pg = slot();
    if (!pg) return;
    if (pg->isSide()) {
      window_->setClipsChildren(true);
      const toolkit::Size frame{720, std::max(0.0, pg->hostHeight)};
      // This runs on each paint, so the window is laid out again only when the frame's size
      // changed.
      if (window_->size().width != frame.width || window_->size().height != frame.height)
        window_->layout(toolkit::Constraints::tight(frame));
      window_->setPosition({pg->x, pg->top});
      // Scrolled by 30, the field starts 30 above its usual top and the window cuts off what
      // sticks out.
      field_->setPosition({kPageTextLeft, kPageTextTop - pg->sideScroll});
    } else {
      window_->setClipsChildren(false);
      if (window_->size().width != 1 || window_->size().height != 1) window_->layout(toolkit::Constraints::tight({1, 1}));
      window_->setPosition({0, 0});
      field_->setPosition({pg->x + kPageTextLeft, pg->top + kPageTextTop});
    }
  }

  void changed() {
    const PgRef pg = slot();
    // Notices without a new revision, such as a moved caret, must not reach the journal.
    if (!pg || loading_ || ctl_->revision() == rev_) return;
    rev_ = ctl_->revision();
    // Set before the page is written, so sync() does not take this edit for an outside change.
    written_ = toolkit::toUtf8(ctl_->markdown());
    InkPageState& s = page_.state();
    s.journal().setPageText(pg, written_, s.now());
    markNeedsLayout();
    // The caret's place is known only after the new text is laid out. The state may be gone by
    // then, which the alive flag tells.
    s.services().afterFrame([this, alive = s.alive()] {
      if (*alive) revealCaret();
    });
  }

  // Keeps the caret 28 px inside the page area (below the floating shelf at the top).
  void revealCaret() {
    const PgRef pg = slot();
    InkPageState& s = page_.state();
    if (!pg || !field_->hasFocus() || s.column().viewport().width <= 0 || s.column().viewport().height <= 0) return;
    const toolkit::TextSelection sel = ctl_->selection();
    if (!sel.isValid()) return;
    const toolkit::Rect caret = field_->rectToRoot(field_->layoutObject().caretRect(sel.extent));
    if (pg->isSide()) {
      // A side page scrolls inside its frame, so the caret stays in the frame while typing.
      const double top = docPoint({caret.x, caret.y}).y - pg->top;
      const double bottom = docPoint({caret.x, caret.bottom()}).y - pg->top;
      const double room = 20;
      double dy = 0;
      // In a 500 high frame a caret bottom at 495 passes the limit of 480 and scrolls by 15; a
      // caret top at 5 scrolls back by 15.
      if (bottom > pg->hostHeight - room) dy = bottom - (pg->hostHeight - room);
      else if (top < room) dy = top - room;
      if (dy != 0 && s.column().scrollSide(*pg, dy)) {
        markNeedsLayout();
        page_.markNeedsPaint();
      }
      return;
    }
    keepCaretInView(page_, caret);
  }

  std::shared_ptr<rich::PageText> ctl_;
  PageField* field_ = nullptr;
  toolkit::View* window_ = nullptr;
  // Weak, so an open field does not keep a removed page alive.
  std::weak_ptr<Pg> slot_;
  // The Markdown last loaded from or written to the page.
  std::string written_;
  int rev_ = 0;
  bool loading_ = false;
};

namespace {

using detail::PageTextEditor;

// Presses the page area acts on (a pen, a box or picture under the press, a quick second tap
// off the text's lines) are given up, so they go on to the pen input under the field.
bool PageField::onPointer(const toolkit::PointerEvent& e) {
  InkPage& page = owner_.inkPage();
  // The secondary button opens the text's context menu.
  if (e.kind == toolkit::PointerKind::Mouse && e.button == 3) {
    if (e.phase == toolkit::PointerPhase::Up) openTextMenu(page, toRoot(e.position));
    // Press and release are both taken, so the text field does not treat them as a click.
    return e.phase == toolkit::PointerPhase::Down || e.phase == toolkit::PointerPhase::Up;
  }
  if (e.phase == toolkit::PointerPhase::Down && page.pen()) {
    const toolkit::Point at = page.fromRoot(toRoot(e.position));
    const toolkit::Rect area = page.pageArea();
    // The pen gets the press relative to the page area, not to this field.
    toolkit::PointerEvent local = e;
    local.position = {at.x - area.x, at.y - area.y};
    // Returning false passes the press on to the view below.
    if (page.pen()->claims(local)) return false;
  }
  return toolkit::TextField::onPointer(e);
}

bool PageField::onKey(const toolkit::KeyEvent& e) {
  InkPage& page = owner_.inkPage();
  // An open formula takes every key first (its Escape closes it, not a popup).
  if (lineKey(page, owner_.ctl(), e)) return true;
  if (escapeClosesPopup(page, e)) return true;
  if (formatKey(page, owner_.ctl(), *this, e)) return true;
  if (e.phase == toolkit::KeyPhase::Down) {
    InkPageState& s = page.state();
    // Undo runs on the note's journal, where the text edits are recorded. sync() then shows the
    // result at once instead of at the next paint.
    switch (undoKeyOf(e.keyval, e.modifiers)) {
      case UndoKey::undo:
        s.journal().undoAny();
        owner_.sync();
        return true;
      case UndoKey::redo:
        s.journal().redoAny();
        owner_.sync();
        return true;
      case UndoKey::none: break;
    }
    // Caps Lock is ignored, other modifiers are not. Moving the focus to the page closes the field
    // through onFocusChanged().
    if (e.keyval == toolkit::keys::kEscape && !(e.modifiers & ~toolkit::kCapsLock)) {
      page.requestFocus();
      return true;
    }
  }
  if (TextField::onKey(e)) return true;
  // A key press the field has no use for still stops here; releases go on.
  return e.phase == toolkit::KeyPhase::Down;
}

void PageField::onFocusChanged(bool focused) {
  TextField::onFocusChanged(focused);
  owner_.ctl().setFocused(focused);
  InkPageState& s = owner_.inkPage().state();
  // On losing the focus, the text focus is cleared only if it is still this page's, as another
  // page may have taken it.
  if (focused) s.column().setTextFocus(owner_.slot());
  else if (s.column().textFocus().lock() == owner_.slot()) s.column().setTextFocus({});
  if (!focused && owner_.hold == 0) owner_.close();
}

PageTextEditor* fieldOf(const InkPage& page) { return page.features().pageText.get(page); }

// The text's region is the 720 wide page down to 52 below the text: with a text height of 200, y
// may reach 252.
bool inText(const Pg& pg, notes::Point at) {
  return !pg.isPdf() && at.x >= 0 && at.x <= 720 && at.y >= 0 && at.y <= pg.textHeight + 52;
}

int offsetAt(const Pg& pg, notes::Point at) {
  if (pg.text.empty()) return 0;
  return pageTextLayout(pg.text).hitTest({at.x - kPageTextLeft, at.y - kPageTextTop});
}

}  // namespace

void attachPageTextField(InkPage& page) {
  // Calling this again does nothing once the editor is there.
  if (!fieldOf(page)) page.features().pageText.set(page.add(std::make_unique<PageTextEditor>(page)));
}

bool editingPageText(const InkPage& page, const Pg& pg) {
  const PageTextEditor* f = fieldOf(page);
  return f && f->open() && f->slot().get() == &pg;
}

// Uses the field's style and width, so that offsets found here fit the open field.
toolkit::TextLayout pageTextLayout(const std::string& markdown) {
  return notes::measureText(markdown, pageStyle(), kPageTextWidth);
}

notes::RichLayout pageTextRich(const std::string& markdown) {
  toolkit::ParagraphStyle para;
  para.maxWidth = kPageTextWidth;
  return notes::layoutText(markdown, pageStyle(), para);
}

bool onPageText(InkPage&, const Pg& pg, notes::Point at) {
  if (pg.isPdf() || pg.text.empty()) return false;
  const toolkit::TextLayout layout = pageTextLayout(pg.text);
  const double x = at.x - kPageTextLeft, y = at.y - kPageTextTop;
  for (const toolkit::LineMetrics& l : layout.lines()) {
    // An empty line offers nothing to hit.
    if (l.end <= l.start) continue;
    // A little slack around the line: with top 40 and height 20, y from 38 to 62 counts.
    if (y >= l.top - 2 && y <= l.top + l.height + 2 && x >= l.left - 3 && x <= l.left + l.width + 3) return true;
  }
  return false;
}

bool inPageText(const Pg& pg, notes::Point at) { return inText(pg, at); }

// Goes by the field's whole box, so the blank space beside a short line counts, unlike in
// onPageText().
bool inPageTextField(const InkPage& page, const Pg& pg, notes::Point at) {
  if (!editingPageText(page, pg)) return false;
  const PageTextEditor* f = fieldOf(page);
  const toolkit::Size size = f->field().size();
  const double x = at.x - kPageTextLeft, y = at.y - kPageTextTop;
  return x >= 0 && y >= 0 && x <= size.width && y <= size.height;
}

bool pageTextFocused(const InkPage& page) {
  const PageTextEditor* f = fieldOf(page);
  return f && f->open() && f->field().hasFocus();
}

namespace {

std::optional<std::u16string> linkUnder(InkPage& page, const Pg& pg, notes::Point at) {
  // The hit test gives an offset even for a point off the lines, so the point must first be on the
  // text.
  if (!inText(pg, at) || !onPageText(page, pg, at)) return std::nullopt;
  const rich::Styled styled = rich::parseMarkdown(toolkit::toUtf16(pg.text));
  return rich::linkAt(styled, offsetAt(pg, at));
}

// Works out the flipped text without changing the page; empty when there is no task to flip at the
// point.
std::optional<rich::TextValue> taskFlipped(const Pg& pg, notes::Point at) {
  if (!inText(pg, at) || pg.text.empty()) return std::nullopt;
  const int offset = offsetAt(pg, at);
  rich::TextValue v;
  v.text = rich::parseMarkdown(toolkit::toUtf16(pg.text)).text;
  v.selection = rich::TextSelection::collapsed(offset);
  return rich::toggleTaskAt(v, offset);
}

}  // namespace

bool pageLinkOrTaskAt(InkPage& page, const Pg& pg, notes::Point at) {
  return linkUnder(page, pg, at).has_value() || taskFlipped(pg, at).has_value();
}

bool openPageLinkAt(InkPage& page, const Pg& pg, notes::Point at) {
  const auto link = linkUnder(page, pg, at);
  if (!link) return false;
  shell::openLink(toolkit::toUtf8(*link));
  return true;
}

bool togglePageTaskAt(InkPage& page, const PgRef& pg, notes::Point at) {
  PageTextEditor* f = fieldOf(page);
  if (!f || !pg || !pg->files) return false;
  const auto flipped = taskFlipped(*pg, at);
  if (!flipped) return false;
  // Opening loads the stored text, so the flipped text has to go in afterwards; as an edit it then
  // reaches the journal through changed().
  f->openAt(pg, flipped->selection.extent);
  f->ctl().setValue(rich::toToolkit(*flipped));
  return true;
}

bool placePageCaret(InkPage& page, const PgRef& pg, notes::Point at) {
  PageTextEditor* f = fieldOf(page);
  if (!f || !pg || !pg->files || pg->isPdf() || pg->isCanvas()) return false;
  f->openAt(pg, offsetAt(*pg, at));
  // A tap on a formula opens it at once, its caret where the tap was.
  if (pg->text.find('$') != std::string::npos)
    openFormulaUnder(f->ctl(), pageTextRich(pg->text), {at.x - kPageTextLeft, at.y - kPageTextTop});
  return true;
}

bool pageTextTap(InkPage& page, const PgRef& pg, notes::Point at) {
  if (!pg || pg->isPdf() || pg->isCanvas() || !pg->files) return false;
  if (!inText(*pg, at)) {
    continueBelow(page, pg, at);
    return true;
  }
  // The first one that takes the tap ends the chain: a link wins over a task box, and the caret is
  // the fallback.
  return openPageLinkAt(page, *pg, at) || togglePageTaskAt(page, pg, at) || placePageCaret(page, pg, at);
}

void focusPageText(InkPage& page, const PgRef& pg) {
  PageTextEditor* f = fieldOf(page);
  if (!f || !pg || !pg->files || pg->isPdf() || pg->isCanvas()) return;
  f->openAt(pg, std::nullopt);
}

bool typeIntoPageText(InkPage& page, const PgRef& pg, const std::u16string& typed) {
  PageTextEditor* f = fieldOf(page);
  if (!f || !pg || !pg->files || pg->isPdf() || pg->isCanvas()) return false;
  f->openAt(pg, std::nullopt);
  std::u16string t = f->ctl().text();
  // Typed text starts on its own line: "abc" and "x" give "abc", a line break, "x", with the caret
  // at 5. Empty text gets no break.
  if (!t.empty() && t.back() != u'\n') t += u'\n';
  t += typed;
  // Taken before the string is moved away.
  const int end = static_cast<int>(t.size());
  f->ctl().setValue({std::move(t), {end, end}, {}});
  return true;
}

void continueBelow(InkPage& page, const PgRef& pg, notes::Point at) {
  PageTextEditor* f = fieldOf(page);
  if (!f || !pg) return;
  const int n = continueLines(at.y, pg->textHeight);
  // Saved before the line breaks go in, so the tap can be taken back.
  if (n > 0) f->before = PageTextEditor::Before{pg, pg->text};
  f->openAt(pg, std::nullopt);
  if (n > 0) {
    // Ten units of text and n = 3 give 13, with the caret at the end.
    std::u16string t = f->ctl().text() + std::u16string(static_cast<std::size_t>(n), u'\n');
    const int end = static_cast<int>(t.size());
    f->ctl().setValue({std::move(t), {end, end}, {}});
  }
}

void clearTextBeforeTap(InkPage& page) {
  if (PageTextEditor* f = fieldOf(page)) f->before.reset();
}

void restoreTextBeforeTap(InkPage& page, const PgRef& pg) {
  PageTextEditor* f = fieldOf(page);
  // Text saved for another page is left alone.
  if (!f || !f->before || f->before->slot.lock() != pg) return;
  const std::string text = f->before->text;
  f->before.reset();
  // Closed before the old text is written, so the field has no page left to reload.
  f->close();
  InkPageState& s = page.state();
  s.journal().setPageText(pg, text, s.now());
}

TextTarget pageTextTarget(InkPage& page) {
  PageTextEditor* f = fieldOf(page);
  if (!f || !f->open()) return {};
  return {&f->ctl(), &f->field(), false};
}

TextTarget textTarget(InkPage& page) {
  // A text box being edited comes before the page text.
  if (TextTarget t = boxTarget(page)) return t;
  return pageTextTarget(page);
}

void breakTextStep(InkPage& page) {
  breakBoxStep(page);
  page.state().journal().breakText();
}

void holdPageTextOpen(InkPage& page, bool hold) {
  PageTextEditor* f = fieldOf(page);
  if (!f) return;
  // A surplus release cannot take the count below zero.
  f->hold = std::max(0, f->hold + (hold ? 1 : -1));
  // The last release hands the focus back, so that losing it later closes the field as usual.
  if (!hold && f->hold == 0 && f->open()) f->field().requestFocus();
}

void holdTextOpen(InkPage& page, bool hold) {
  holdBoxOpen(page, hold);
  holdPageTextOpen(page, hold);
}

}  // namespace vellumor::editor
