/*
 * Shows the typed text boxes of a page, opens one for editing in a text field laid over the paper,
 * and writes the result back as a commit. One BoxEditor sits among the page's children, hidden
 * until begin() fills its Edit and focuses the field. finish() ends the edit and stores it, while
 * keep() stores and stays open; both go through store(). A press reaches textBoxPointer(), which
 * closes the edit under way before it looks for a box under the point. Painting leaves out the box
 * being edited, because the field stands in its place.
 */
#include "editor/text_boxes.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "editor/ink_page.h"
#include "editor/pen_input.h"
#include "rich/markdown.h"
#include "toolkit/canvas.h"
#include "toolkit/host.h"
#include "toolkit/text.h"
#include "toolkit/text_field.h"

namespace vellumor::editor {

namespace {

// Text size of a new box in page units. It also sets how far above the click such a box starts.
constexpr double kBoxSize = 17;

// The painter passes the size in page units and the field passes it times the view's scale.
// lineHeight goes in unscaled both ways, so the two must keep using this one function to look
// alike.
toolkit::TextStyle boxStyle(double size, double lineHeight) {
  toolkit::TextStyle t;
  t.family = "Nunito";
  t.size = size;
  t.lineHeight = lineHeight;
  t.color = toolkit::Color(notes::TextBox::kColor);
  return t;
}

// Keeps the parsed text and drops the styles the parser found beside it.
std::u16string plainOf(const std::string& markdown) {
  return rich::parseMarkdown(toolkit::toUtf16(markdown)).text;
}

// True when writing the plain text back gives the stored string byte for byte. Text with a bold
// word comes back without its markers, so it differs and the box is not opened for editing.
bool plainRoundTrips(const std::string& markdown) {
  rich::Styled plain;
  plain.text = plainOf(markdown);
  return toolkit::toUtf8(rich::toMarkdown(plain)) == markdown;
}

// An empty string counts as blank too, since all_of holds on an empty range. store() removes a box
// on this answer.
bool blank(std::u16string_view s) {
  return std::all_of(s.begin(), s.end(), [](char16_t c) { return c == u' ' || c == u'\n' || c == u'\t' || c == u'\r'; });
}

class BoxEditor;

class BoxField final : public toolkit::TextField {
 public:
  explicit BoxField(BoxEditor& owner) : owner_(owner) {}

 protected:
  bool onKey(const toolkit::KeyEvent& e) override;
  void onFocusChanged(bool focused) override;

 private:
  BoxEditor& owner_;
};

class BoxEditor final : public toolkit::View {
 public:
  explicit BoxEditor(InkPage& page) : page_(page) {
    // The editor is laid out as large as the page, so it must not take presses itself; those
    // beside the field have to get through to the page.
    setHitTestMode(toolkit::HitTestMode::ChildrenOnly);
    auto field = std::make_unique<BoxField>(*this);
    field->setMultiline(true);
    field_ = add(std::move(field));
    setVisible(false);
  }

  // Compares the page by identity. A new box has no id until it is first stored, so it matches
  // nothing here.
  bool editing(const Pg& pg, const std::string& id) const {
    return edit_ && edit_->slot.lock().get() == &pg && edit_->id && *edit_->id == id;
  }
  bool editing() const { return edit_.has_value(); }

  // Ends an edit still open before it starts the next. `at` counts only for a new box; an existing
  // one keeps its own position, size, line height and width. The caret goes behind the last UTF-16
  // unit.
  void begin(const PgRef& pg, notes::Point at, std::optional<notes::TextBox> box) {
    finish();
    Edit e;
    e.slot = pg;
    e.position = box ? box->position() : at;
    e.size = box ? box->size() : kBoxSize;
    e.lineHeight = box ? box->lineHeight() : notes::TextBox::kDefaultLineHeight;
    e.fixedWidth = box ? box->fixedWidth() : std::nullopt;
    if (box) {
      e.id = box->id();
      // The stored markdown, not the plain text shown in the field, because store() compares
      // markdown with markdown. Opening a box and leaving it untouched therefore makes no commit.
      e.original = box->text();
    }
    edit_ = e;
    const std::u16string text = box ? plainOf(box->text()) : u"";
    toolkit::TextEditingValue v;
    v.text = text;
    v.selection = {static_cast<int>(text.size()), static_cast<int>(text.size())};
    field_->controller().setValue(v);
    setVisible(true);
    markNeedsLayout();
    page_.markNeedsPaint();
    field_->requestFocus();
  }

  // Ends the edit: the box goes into its page as one step; a blank box is removed or never made.
  void finish() {
    // Giving the focus to the page makes the field report its loss, which calls finish() again.
    // The emptied edit_ and the flag both stop that inner call here.
    if (!edit_ || finishing_) return;
    finishing_ = true;
    // The edit is taken out first, so editing() already answers false while the commit runs. The
    // text itself is still in the field's controller, where store() reads it.
    Edit e = std::move(*edit_);
    edit_.reset();
    setVisible(false);
    store(e);
    page_.requestFocus();
    page_.markNeedsPaint();
    finishing_ = false;
  }

  // Stores the typed text as finish() does but keeps editing the same box (the window lost
  // focus: what was typed is saved, and typing goes on when the user comes back).
  void keep() {
    if (!edit_ || finishing_) return;
    finishing_ = true;
    // Passes edit_ itself, not a copy: the id that store() gives a new box must stay in the edit,
    // or the next store would add the box a second time.
    store(*edit_);
    finishing_ = false;
  }

  // Escape stores the typed text like any other end of an edit; it does not bring the old text
  // back.
  void cancelOnEsc() { finish(); }

 private:
  struct Edit;
  // Puts the field's text into the edit's page as one step; afterwards e names the box as it
  // is stored (none when it was blank).
  void store(Edit& e) {
    const std::u16string typed = field_->controller().text();
    const PgRef pg = e.slot.lock();
    InkPageState& s = page_.state();
    // The page may have gone since the edit began. A side page is looked up through its host. If
    // the page is no longer in the state, nothing is stored.
    if (!pg || s.indexOf(pg->isSide() ? pg->host.lock().get() : pg.get()) < 0) return;
    std::vector<notes::TextBox> boxes = pg->doc().texts();
    // An id that is no longer in the list also gives end(), so non-blank text is then added as a
    // new box under a new id.
    auto it = e.id ? std::find_if(boxes.begin(), boxes.end(), [&](const notes::TextBox& b) { return b.id() == *e.id; })
                   : boxes.end();
    bool changed = false;
    if (blank(typed)) {
      if (it != boxes.end()) {
        boxes.erase(it);
        changed = true;
      }
      // After keep() the edit goes on without an id, so text typed later makes a new box.
      e.id.reset();
      e.original.clear();
    } else {
      rich::Styled styled;
      styled.text = typed;
      const std::string markdown = toolkit::toUtf8(rich::toMarkdown(styled));
      if (it != boxes.end()) {
        if (markdown != e.original) {
          *it = it->edited(it->position(), markdown, it->fixedWidth());
          changed = true;
        }
      } else {
        boxes.emplace_back(e.position, markdown, e.size, e.lineHeight);
        e.id = boxes.back().id();
        changed = true;
      }
      e.original = markdown;
    }
    if (changed) {
      // commit() is handed a document but no page, so enter() has to come first.
      s.enter(pg);
      s.commit(pg->doc().withBoxes(std::move(boxes)));
      s.work(pg);
    }
  }

 public:

 protected:
  // Places the field over its box by turning page units into view pixels. With pg->x 100, a box at
  // x 50, scale 2, offset 30 and the area at 0, x is (150 + kInset) * 2 + 30.
  toolkit::Size onLayout(const toolkit::Constraints& c) override {
    const toolkit::Size size = c.biggest();
    if (!edit_) return size;
    const PgRef pg = edit_->slot.lock();
    if (!pg) return size;
    const InkPageState& s = page_.state();
    const toolkit::Rect area = page_.pageArea();
    const double width = edit_->fixedWidth.value_or(notes::TextBox::autoWidthAt(edit_->position));
    field_->setStyle(boxStyle(edit_->size * s.scale, edit_->lineHeight));
    const double x = area.x + (pg->x + edit_->position.x + notes::TextBox::kInset) * s.scale + s.offset.x;
    const double y = area.y + (pg->top + edit_->position.y + notes::TextBox::kInset) * s.scale + s.offset.y;
    // The floor of 40 keeps the size positive when the box starts near or below the lower edge of
    // the area, where the room left can be negative.
    field_->layout(toolkit::Constraints::loose({std::max(40.0, width * s.scale), std::max(40.0, area.bottom() - y)}));
    field_->setPosition({x, y});
    return size;
  }
  void onPaint(toolkit::Canvas& canvas) override {
    if (!edit_) return;
    // A white card 4 px larger than the field on each side covers the paper below. The least width
    // of 40 keeps the card visible around an empty field.
    const toolkit::Rect r{field_->position().x - 4, field_->position().y - 4, std::max(40.0, field_->size().width) + 8,
                          field_->size().height + 8};
    canvas.drawRoundedRect(r, toolkit::Radii(6), toolkit::Paint::fill(toolkit::Color{0xFFFFFFFF}));
    canvas.drawRoundedRect(r, toolkit::Radii(6), toolkit::Paint::stroke(toolkit::Color{0xFF4F7CF7}, 1.5));
  }

 private:
  // What store() needs to put the text back. The page is held weakly, so an open edit does not
  // keep it alive; `original` is the markdown as last stored, and `position` is in page units.
  struct Edit {
    std::weak_ptr<Pg> slot;
    std::optional<std::string> id;
    std::string original;
    notes::Point position;
    double size = kBoxSize, lineHeight = notes::TextBox::kDefaultLineHeight;
    std::optional<double> fixedWidth;
  };
  InkPage& page_;
  BoxField* field_ = nullptr;
  std::optional<Edit> edit_;
  bool finishing_ = false;
};

// Escape is tested before the base class sees the key, so it ends the edit whatever the field
// would do with it.
bool BoxField::onKey(const toolkit::KeyEvent& e) {
  if (e.phase == toolkit::KeyPhase::Down && e.keyval == toolkit::keys::kEscape) {
    owner_.cancelOnEsc();
    return true;
  }
  if (TextField::onKey(e)) return true;
  // Typing keys stay in the box: nothing reaches the page's tool keys or the note's undo.
  return e.phase == toolkit::KeyPhase::Down;
}

void BoxField::onFocusChanged(bool focused) {
  TextField::onFocusChanged(focused);
  if (!focused) owner_.finish();
}

// Null until attachTextBoxes() has run, so each caller tests the result.
BoxEditor* editorOf(const InkPage& page) {
  for (const auto& ch : page.children())
    if (auto* e = dynamic_cast<BoxEditor*>(ch.get())) return e;
  return nullptr;
}

}  // namespace

void attachTextBoxes(InkPage& page) {
  if (!editorOf(page)) page.add(std::make_unique<BoxEditor>(page));
}

bool editingTextBox(const InkPage& page) {
  const BoxEditor* e = editorOf(page);
  return e && e->editing();
}

// True means the press is used up here. The open edit ends even when the press then draws or falls
// beside the paper.
bool textBoxPointer(InkPage& page, const toolkit::PointerEvent& e) {
  BoxEditor* editor = editorOf(page);
  if (!editor || e.phase != toolkit::PointerPhase::Down) return false;
  const bool draws = e.kind == toolkit::PointerKind::Stylus || (page.pen() && page.pen()->handDraws);
  InkPageState& s = page.state();
  const toolkit::Point doc = s.toDoc(e.position);
  const PgRef pg = s.pageAtDoc(doc);
  // Must come before the boxes are read below: finish() can commit a new list, and the search has
  // to see the box just stored.
  if (editor->editing()) editor->finish();
  if (!pg || draws || pg->isCanvas()) return false;
  const notes::Point at{doc.x - pg->x, doc.y - pg->top + (pg->isSide() ? pg->sideScroll : 0)};
  if (at.y < 0 || at.y > pg->height) return false;
  // The topmost box under the point is edited.
  const auto& boxes = pg->doc().texts();
  // Later boxes are painted over earlier ones, so the search runs from the back. The right and
  // bottom edges do not belong to a box.
  for (auto it = boxes.rbegin(); it != boxes.rend(); ++it) {
    const notes::Rect r = it->rect();
    if (at.x >= r.left && at.x < r.right && at.y >= r.top && at.y < r.bottom) {
      // The field edits plain text: a box whose stored text says more than its plain text
      // (formatting, formulas) is left as it is rather than losing that.
      if (!plainRoundTrips(it->text())) return false;
      editor->begin(pg, at, *it);
      return true;
    }
  }
  // A double click on empty paper opens a new box there.
  if (e.clickCount == 2) {
    // Starts the box 17 * 0.8 = 13.6 above the click, so a click at y 100 gives a box at 86.4 and
    // the first line falls near the pointer.
    editor->begin(pg, {at.x, at.y - kBoxSize * 0.8}, std::nullopt);
    return true;
  }
  return false;
}

// Uses the same box search as textBoxPointer() but never makes a new box: empty paper gives false,
// and so does a box with formatting.
bool openTextBoxAt(InkPage& page, const PgRef& pg, notes::Point at) {
  BoxEditor* editor = editorOf(page);
  if (!editor || !pg || pg->isCanvas()) return false;
  const auto& boxes = pg->doc().texts();
  for (auto it = boxes.rbegin(); it != boxes.rend(); ++it) {
    const notes::Rect r = it->rect();
    if (at.x >= r.left && at.x < r.right && at.y >= r.top && at.y < r.bottom) {
      if (!plainRoundTrips(it->text())) return false;
      editor->begin(pg, at, *it);
      return true;
    }
  }
  return false;
}

// Does not look for a box already at the point. Nothing enters the page until text is stored, so a
// box left blank leaves no trace.
bool newTextBoxAt(InkPage& page, const PgRef& pg, notes::Point at) {
  BoxEditor* editor = editorOf(page);
  if (!editor || !pg || pg->isCanvas()) return false;
  editor->begin(pg, {at.x, at.y - kBoxSize * 0.8}, std::nullopt);
  return true;
}

void finishTextBox(InkPage& page) {
  if (BoxEditor* editor = editorOf(page); editor && editor->editing()) editor->finish();
}

void storeTextBox(InkPage& page) {
  if (BoxEditor* editor = editorOf(page); editor && editor->editing()) editor->keep();
}

void paintTextBoxes(InkPage& page, toolkit::Canvas& canvas, const Pg& pg) {
  // Boxes the lasso has lifted are drawn by its drag preview instead.
  const PenInput* pen = page.pen();
  if (!pen || pen->lassoHidden().empty()) return paintTextBoxes(page, canvas, pg, {});
  paintTextBoxes(page, canvas, pg, [pen](const std::string& id) { return !pen->lassoHidden().count(id); });
}

// Draws in page units, so the canvas must already be moved and scaled to the page. An empty `show`
// lets each box through.
void paintTextBoxes(InkPage& page, toolkit::Canvas& canvas, const Pg& pg,
                    const std::function<bool(const std::string& id)>& show) {
  const BoxEditor* editor = editorOf(page);
  for (const notes::TextBox& b : pg.doc().texts()) {
    if (editor && editor->editing(pg, b.id())) continue;
    if (show && !show(b.id())) continue;
    toolkit::ParagraphStyle para;
    para.maxWidth = b.fixedWidth().value_or(b.autoWidth());
    canvas.drawText(toolkit::TextLayout::fromUtf8(toolkit::toUtf8(plainOf(b.text())), boxStyle(b.size(), b.lineHeight()), para),
                    {b.position().x + notes::TextBox::kInset, b.position().y + notes::TextBox::kInset});
  }
}

}  // namespace vellumor::editor
