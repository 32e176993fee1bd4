/*
 * Lets the user rename the note in place: a text field with its own frame is laid over the title
 * in the bar. startRenaming adds the editor to the page the first time and reuses it afterwards;
 * start() then loads the note's title and takes the focus. Each edit passes through the formatter,
 * which holds the length to kTitleMax and records history. Submitting or losing focus commits,
 * Escape cancels, and both close through end(). Only a commit reaches renameNote, which changes
 * the note and has the manifest written.
 */
#include "editor/note_title.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "detail/features.h"
#include "editor/ink_page.h"
#include "editor/pen_panel.h"
#include "shell/design.h"
#include "toolkit/host.h"
#include "toolkit/text.h"
#include "toolkit/views.h"

namespace vellumor::editor {

namespace {

bool highSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }

// Characters, not UTF-16 units: a pair counts once.
int characters(std::u16string_view s) {
  int n = 0;
  // A high surrogate in last place has no partner to skip, so it counts as one character.
  for (std::size_t i = 0; i < s.size(); ++i, ++n)
    if (highSurrogate(s[i]) && i + 1 < s.size()) ++i;
  return n;
}

// Turns a count of characters into a length in UTF-16 units, so that a cut there doesn't split a
// pair. For "a", a pair and "b", 2 characters give 1 + 2 = 3 units. A shorter text gives its full
// size.
std::size_t unitsOf(std::u16string_view s, int chars) {
  std::size_t i = 0;
  for (int n = 0; n < chars && i < s.size(); ++n) i += highSurrogate(s[i]) && i + 1 < s.size() ? 2 : 1;
  return i;
}

std::string utf8Of(const std::u16string& s) { return toolkit::toUtf8(s); }

class TitleField;

}  // namespace

// The field and its frame over the bar's title, while renaming.
class detail::TitleEditor final : public toolkit::View {
 public:
  TitleEditor(InkPage& page);
  void start();
  void commit();
  void cancel();
  void focusLost() {
    if (editing_) commit();
  }
  bool onFieldKey(const toolkit::KeyEvent& e);
  void recordChange(const toolkit::TextEditingValue& before);

 protected:
  toolkit::Size onLayout(const toolkit::Constraints& c) override;
  void onPaint(toolkit::Canvas& canvas) override;

 private:
  void end();
  toolkit::Rect box() const;
  InkPage& page_;
  TitleField* field_ = nullptr;
  bool editing_ = false;
  // The field's own history, apart from the note's undo journal.
  std::vector<toolkit::TextEditingValue> undo_, redo_;
  // True while onFieldKey puts a stored value back; recordChange then leaves both stacks alone.
  bool restoring_ = false;
};

namespace {

using detail::TitleEditor;

class TitleField final : public toolkit::TextField {
 public:
  explicit TitleField(TitleEditor& owner) : owner_(owner) {}

 protected:
  bool onKey(const toolkit::KeyEvent& e) override {
    // The owner sees the key first, so Escape and the undo keys are taken before the text field
    // can act on them.
    if (owner_.onFieldKey(e)) return true;
    if (TextField::onKey(e)) return true;
    // Keys typed into the title never reach the page's tool keys or its scrolling.
    return e.phase == toolkit::KeyPhase::Down;
  }
  void onFocusChanged(bool focused) override {
    TextField::onFocusChanged(focused);
    if (!focused) owner_.focusLost();
  }

 private:
  TitleEditor& owner_;
};

toolkit::TextStyle fieldStyle() { return shell::Ds::manrope(700, shell::Ds::ink, 16, 1.25); }

}  // namespace

TitleEditor::TitleEditor(InkPage& page) : page_(page) {
  setHitTestMode(toolkit::HitTestMode::ChildrenOnly);
  auto field = std::make_unique<TitleField>(*this);
  field->setStyle(fieldStyle());
  field->setFormatters({[this](const toolkit::TextEditingValue& before, const toolkit::TextEditingValue& after) {
    const toolkit::TextEditingValue out = limitTitle(before, after);
    // Moving the caret or an edit that limitTitle refuses leaves the text equal, so neither
    // becomes an undo step.
    if (out.text != before.text) {
      recordChange(before);
      // The box follows the title's length.
      markNeedsLayout();
      markNeedsPaint();
    }
    return out;
  }});
  // commit() has cleared editing_ by the time the page takes the focus, so the focus loss doesn't
  // commit a second time.
  field->onSubmit = [this] {
    commit();
    page_.requestFocus();
  };
  field_ = add(std::move(field));
  setVisible(false);
}

void TitleEditor::recordChange(const toolkit::TextEditingValue& before) {
  if (restoring_) return;
  undo_.push_back(before);
  redo_.clear();
}

// Both stacks are emptied so that undo can't bring back text from an earlier rename. The whole
// title starts selected, with the range in UTF-16 units, so typing replaces it.
void TitleEditor::start() {
  const std::u16string title = toolkit::toUtf16(page_.state().note().title());
  undo_.clear();
  redo_.clear();
  toolkit::TextEditingValue all;
  all.text = title;
  all.selection = {0, static_cast<int>(title.size())};
  field_->controller().setValue(all);
  editing_ = true;
  setVisible(true);
  markNeedsLayout();
  field_->requestFocus();
}

void TitleEditor::end() {
  // Cleared before the view is hidden: a focus loss caused by hiding then finds no edit to commit.
  editing_ = false;
  setVisible(false);
  page_.markNeedsPaint();
}

// The editor closes even when nothing is renamed. The empty test comes after cleanTitle, so a
// title that cleaning reduces to nothing also leaves the note as it was.
void TitleEditor::commit() {
  if (!editing_) return;
  const auto& clean = page_.state().args().cleanTitle;
  const std::string typed = utf8Of(field_->controller().text());
  const std::string title = clean ? clean(typed) : typed;
  end();
  if (title.empty() || title == page_.state().note().title()) return;
  renameNote(page_, title);
}

void TitleEditor::cancel() {
  if (!editing_) return;
  end();
  page_.requestFocus();
}

bool TitleEditor::onFieldKey(const toolkit::KeyEvent& e) {
  if (e.phase != toolkit::KeyPhase::Down) return false;
  // Asked before the cancel below: an Escape taken here leaves the rename open.
  if (escapeClosesPopup(page_, e)) return true;
  if (e.keyval == toolkit::keys::kEscape) {
    cancel();
    return true;
  }
  const bool command = (e.modifiers & (toolkit::kControl | toolkit::kSuper)) != 0;
  if (!command) return false;
  const bool shift = (e.modifiers & toolkit::kShift) != 0;
  const std::uint32_t k = e.keyval | 0x20;  // letters in lower case
  // Undo and redo are the same move in opposite directions: the current value goes onto one stack
  // and the last value of the other is shown.
  std::vector<toolkit::TextEditingValue>* from = nullptr;
  std::vector<toolkit::TextEditingValue>* to = nullptr;
  if (k == 'z' && !shift) from = &undo_, to = &redo_;
  else if ((k == 'z' && shift) || k == 'y') from = &redo_, to = &undo_;
  else return false;
  // Never the note's undo while renaming: the keys end here either way.
  if (!from->empty()) {
    to->push_back(field_->controller().value());
    // Without the flag, a formatter call during setValue would push onto undo_ and clear redo_,
    // one of which is the stack being read and popped here.
    restoring_ = true;
    field_->controller().setValue(from->back());
    restoring_ = false;
    from->pop_back();
  }
  return true;
}

toolkit::Rect TitleEditor::box() const {
  // The title stands smaller in the design bar's tab than the field writes it: the box holds
  // the whole title with room to type, as far as the window allows.
  toolkit::Rect r = page_.titleRect();
  const double text = toolkit::TextLayout(field_->controller().value().text, fieldStyle()).width();
  // 24 is the field's inset of 12 on both sides and 32 the room to type: a text 300 wide wants
  // 356.
  const double want = std::max({r.width, text + 24 + 32, 200.0});
  // Stops 8 short of the window's right edge, but is not made narrower than the title. At x 100 in
  // a window 400 wide, the 356 wanted becomes 292.
  r.width = std::max(r.width, std::min(want, page_.size().width - r.x - 8));
  const double h = std::max(r.height, 32.0);
  // Grows evenly about the title's middle: a height of 20 becomes 32 and the top moves up 6,
  // though not above 0.
  r.y = std::max(0.0, r.y - (h - r.height) / 2);
  r.height = h;
  return r;
}

toolkit::Size TitleEditor::onLayout(const toolkit::Constraints& c) {
  const toolkit::Size s = c.biggest();
  const toolkit::Rect r = box();
  // Uses the same box() as onPaint, which keeps the field inside its frame; the width stays at
  // least 1 when the box is narrower than the inset.
  field_->layout(toolkit::Constraints::tight({std::max(1.0, r.width - 24), 24}));
  field_->setPosition({r.x + 12, r.y + (r.height - 24) / 2});
  return s;
}

void TitleEditor::onPaint(toolkit::Canvas& canvas) {
  if (!editing_) return;
  const toolkit::Rect r = box();
  canvas.drawRoundedRect(r, toolkit::Radii(12), toolkit::Paint::fill(shell::Ds::white));
  const bool focused = field_->hasFocus();
  const double w = focused ? 2 : 1;
  // Inset by half the line width so that the stroke, centred on its path, stays within the box.
  canvas.drawRoundedRect({r.x + w / 2, r.y + w / 2, r.width - w, r.height - w}, toolkit::Radii(12),
                         toolkit::Paint::stroke(toolkit::Color(focused ? 0xFF4F7CF7u : 0xFFD5DBE3u), w));
}

namespace {

TitleEditor* editorOf(const InkPage& page) { return page.features().title.get(page); }

}  // namespace

// Returns the edit unchanged if it fits, otherwise keeps as much of the insert as there is room
// for. With room for 5 characters, a paste of 8 keeps its first 5; with no room, the edit is
// refused and the earlier value comes back.
toolkit::TextEditingValue limitTitle(const toolkit::TextEditingValue& before,
                                     const toolkit::TextEditingValue& after) {
  if (characters(after.text) <= kTitleMax) return after;
  // Room left by the text outside the replaced part: the insert is cut to fit it.
  const int kept = characters(before.text) - characters(std::u16string_view(before.text).substr(
                                                 before.selection.start(), before.selection.end() - before.selection.start()));
  if (kept >= kTitleMax || before.selection.start() < 0) return before;
  const std::size_t a = static_cast<std::size_t>(before.selection.start());
  const std::size_t b = static_cast<std::size_t>(before.selection.end());
  // What the new text has beyond the units outside the selection. Replacing "cd" in "abcdef" with
  // "XYZ" gives 7 - (6 - 2) = 3 units, starting at 2.
  const std::size_t insertedUnits = after.text.size() - (before.text.size() - (b - a));
  const std::u16string inserted = after.text.substr(a, insertedUnits);
  const std::u16string fitted = inserted.substr(0, unitsOf(inserted, kTitleMax - kept));
  toolkit::TextEditingValue out = after;
  // The composing range was measured on the uncut text, so it is dropped, and the caret goes right
  // after the part that was kept.
  out.composing = {};
  out.text = before.text.substr(0, a) + fitted + before.text.substr(b);
  const int caret = static_cast<int>(a + fitted.size());
  out.selection = {caret, caret};
  return out;
}

// Doesn't test the title; commit() has already turned away empty and unchanged ones. The note is
// renamed before the saver is asked to write.
void renameNote(InkPage& page, const std::string& title) {
  InkPageState& s = page.state();
  s.note().rename(title);
  page.markNeedsPaint();
  s.saver().writeManifest();
}

// Calling this during a rename starts over from the note's title and drops what was typed.
void startRenaming(InkPage& page) {
  TitleEditor* t = editorOf(page);
  if (!t) {
    t = page.add(std::make_unique<TitleEditor>(page));
    page.features().title.set(t);
  }
  page.markNeedsLayout();
  t->start();
}

// Visibility changes together with editing_ in start() and end(), so it tells whether a rename is
// running; before the first one there is no editor.
bool renaming(const InkPage& page) {
  const TitleEditor* t = editorOf(page);
  return t && t->visible();
}

}  // namespace vellumor::editor
