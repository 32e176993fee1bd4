/*
 * Holds an editable text value in a controller, and lays out, paints and edits it through a field.
 * Key, pointer and input-method events each build a new value: text changes pass through edit and
 * its formatters, while caret moves and selections go straight to the controller. The controller
 * drops equal values and otherwise calls its listeners; the field's listener rebuilds the layout,
 * restarts the blink and then reports onChanged. The layout, inline views and scroll offset all
 * derive from that value, and hit tests, caret moves and painting read them.
 */
#include "toolkit/text_field.h"

#include <algorithm>
#include <cmath>

#include "toolkit/canvas.h"
#include "toolkit/host.h"

namespace toolkit {

// ---- Controller.

TextEditingController::TextEditingController(std::u16string text) {
  // The length is read before the text is moved away, so the caret lands at the end: offset 3 for
  // "abc".
  int n = int(text.size());
  value_ = {std::move(text), TextSelection::collapsed(n), {}};
}

// An equal value notifies nobody, so a listener that writes back the value it was just told about
// does not loop.
void TextEditingController::setValue(TextEditingValue v) {
  if (v == value_) return;
  value_ = std::move(v);
  notifyListeners();
}

void TextEditingController::setText(std::u16string text) {
  int n = int(text.size());
  setValue({std::move(text), TextSelection::collapsed(n), {}});
}

// Keeps the text and the composing range; TextField::moveCaret, by contrast, also ends a
// composition.
void TextEditingController::setSelection(TextSelection s) {
  TextEditingValue v = value_;
  v.selection = s;
  setValue(std::move(v));
}

int TextEditingController::addListener(std::function<void()> l) {
  // Ids count up and are not reused, so a stale id cannot remove a later listener.
  listeners_.emplace_back(nextId_, std::move(l));
  return nextId_++;
}

void TextEditingController::removeListener(int id) {
  std::erase_if(listeners_, [id](const auto& p) { return p.first == id; });
}

void TextEditingController::notifyListeners() {
  // A listener may add or remove listeners while it runs, which would invalidate iteration over
  // listeners_. One removed in mid-round is therefore still called in this round.
  auto copy = listeners_;
  for (auto& [id, l] : copy) l();
}

// Yields one plain span, or three when a non-empty composing range fits the text: "abcd" composing
// 1 to 3 becomes "a", underlined "bc" and "d". A range at either edge leaves an empty outer span.
// The spans joined together equal the text, so layout offsets match the controller's.
BuiltText TextEditingController::buildText(const TextStyle& style, bool withComposing) const {
  BuiltText out;
  const std::u16string& t = value_.text;
  const TextRange& c = value_.composing;
  if (withComposing && c.isValid() && !c.isCollapsed() && c.end <= int(t.size())) {
    TextStyle under = style;
    under.underline = true;
    out.spans.resize(3);
    out.spans[0].text.assign(t, 0, size_t(c.start));
    out.spans[1].text.assign(t, size_t(c.start), size_t(c.end - c.start));
    out.spans[2].text.assign(t, size_t(c.end));
    out.spans[0].style = style;
    out.spans[1].style = under;
    out.spans[2].style = style;
  } else {
    out.spans.resize(1);
    out.spans[0].text = t;
    out.spans[0].style = style;
  }
  return out;
}

// ---- Field.

namespace {

constexpr double kCaretWidth = 2;
constexpr int kBlinkMs = 530;

bool isSurrogateTail(char16_t c) { return c >= 0xdc00 && c <= 0xdfff; }

// Code points from a UTF-16 offset, for input methods that count that way.
int moveByCodePoints(const std::u16string& t, int from, int count) {
  // Both halves of a surrogate pair are stepped over together, and the walk stops at either end of
  // the text. With the units a, high, low, b, one step from 1 lands on 3 and one step back from 3
  // returns to 1.
  int i = std::clamp(from, 0, int(t.size()));
  for (; count > 0 && i < int(t.size()); --count)
    i += (i + 1 < int(t.size()) && isSurrogateTail(t[size_t(i) + 1])) ? 2 : 1;
  for (; count < 0 && i > 0; ++count) i -= (i >= 2 && isSurrogateTail(t[size_t(i) - 1])) ? 2 : 1;
  return i;
}

}  // namespace

TextField::TextField(std::shared_ptr<TextEditingController> controller) {
  setFocusable(true);
  setCursor(Cursor::Text);
  setClipsChildren(true);
  // A null argument gets a fresh controller and setController ignores null, so the other methods
  // use controller_ without a check.
  setController(controller ? std::move(controller) : std::make_shared<TextEditingController>());
}

TextField::~TextField() {
  // The listener captures this, and a shared controller can outlive the field.
  if (controller_) controller_->removeListener(listener_);
}

// The listener moves along with the controller, so edits to the old one no longer reach this
// field. A swap rebuilds the layout but does not fire onChanged.
void TextField::setController(std::shared_ptr<TextEditingController> controller) {
  if (!controller || controller == controller_) return;
  if (controller_) controller_->removeListener(listener_);
  controller_ = std::move(controller);
  listener_ = controller_->addListener([this] { controllerChanged(); });
  rebuild();
}

void TextField::setStyle(const TextStyle& style) {
  style_ = style;
  rebuild();
}

void TextField::setMultiline(bool multiline) {
  multiline_ = multiline;
  rebuild();
}

void TextField::setPaintsSelection(bool paints, Color color) {
  paintsSelection_ = paints;
  selectionColor_ = color;
  markNeedsPaint();
}

// The layout is rebuilt before onChanged runs, so a callback that asks for the caret rectangle
// gets one that matches the new text.
void TextField::controllerChanged() {
  rebuild();
  restartBlink();
  if (onChanged) onChanged(controller_->value());
}

void TextField::rebuild() {
  // Done at once, with the last known wrap width, instead of waiting for the layout pass: key and
  // pointer handlers query layout_ right after an edit.
  buildLayout();
  markNeedsLayout();
  markNeedsPaint();
}

void TextField::setAlign(TextAlign align) {
  if (align_ == align) return;
  align_ = align;
  rebuild();
}

void TextField::setPlaceholder(std::u16string text, Color color) {
  placeholder_ = std::move(text);
  placeholderColor_ = color;
  rebuild();
}

// Inline views are measured first because the text layout needs their sizes, then the text is laid
// out around them, and last the views are moved to the boxes it reserved.
void TextField::buildLayout() {
  BuiltText built = controller_->buildText(style_, true);
  // Inline views are owned by the field; each placeholder takes its view's size.
  for (View* v : inlineViews_) Host::instance().retire(removeChild(v));
  // These raw pointers name views that have just left the tree, so they are dropped before the new
  // ones are collected.
  inlineViews_.clear();
  size_t next = 0;
  for (TextSpan& span : built.spans) {
    if (!span.placeholder || next >= built.inlineViews.size()) continue;
    View* v = addChild(std::move(built.inlineViews[next++]));
    Size s = v->layout(Constraints::loose({wrapWidth_, kInfinity}));
    span.placeholder->size = s;
    // A view with no baseline uses its height, which is its bottom edge.
    span.placeholder->baseline = v->baseline().value_or(s.height);
    inlineViews_.push_back(v);
  }
  ParagraphStyle para;
  // A single line aligned other than at the start is laid out across the field's width (it
  // never scrolls then: it is cut at the width).
  const bool aligned = align_ != TextAlign::Left && wrapWidth_ < kInfinity;
  // Start-aligned single-line text gets no width limit, so it can run past the field's edge and be
  // scrolled by keepCaretVisible.
  para.maxWidth = multiline_ || aligned ? wrapWidth_ : kInfinity;
  para.wrap = multiline_;
  para.align = wrapWidth_ < kInfinity ? align_ : TextAlign::Left;
  if (built.spans.empty()) built.spans.emplace_back(u"", style_);
  layout_ = TextLayout(std::move(built.spans), para);
  if (!placeholder_.empty()) {
    TextStyle faint = style_;
    faint.color = placeholderColor_;
    placeholderLayout_ = TextLayout({TextSpan(placeholder_, faint)}, para);
  }
  auto boxes = layout_.placeholderRects();
  for (size_t i = 0; i < inlineViews_.size() && i < boxes.size(); ++i)
    inlineViews_[i]->setPosition({boxes[i].x - scrollX_, boxes[i].y});
  keepCaretVisible();
}

Size TextField::onLayout(const Constraints& c) {
  double wrap = c.hasBoundedWidth() ? c.maxWidth : kInfinity;
  // The text is laid out again only when the wrap width changes; edits and style changes have
  // already rebuilt it.
  if (wrap != wrapWidth_) {
    wrapWidth_ = wrap;
    buildLayout();
  }
  // Cheap when nothing changed: View::layout returns the stored size of a clean view under equal
  // constraints.
  for (View* v : inlineViews_) v->layout(Constraints::loose({wrapWidth_, kInfinity}));
  auto boxes = layout_.placeholderRects();
  for (size_t i = 0; i < inlineViews_.size() && i < boxes.size(); ++i)
    inlineViews_[i]->setPosition({boxes[i].x - scrollX_, boxes[i].y});
  // A bounded field fills the width it is offered. An unbounded one fits its text plus room for
  // the caret: 41.3 wide gives 42 + 2 = 44.
  double w = c.hasBoundedWidth() ? c.maxWidth : std::ceil(layout_.width()) + kCaretWidth;
  return {w, std::ceil(layout_.height())};
}

// Scrolls a single line by the least that shows the caret. In a field 102 wide, w is 100: a caret
// at 130 scrolls to 30, and moving it back to 20 then scrolls to 20. Multiline fields and fields
// without a width yet stay at 0.
void TextField::keepCaretVisible() {
  if (multiline_ || size().width <= 0) {
    scrollX_ = 0;
    return;
  }
  const TextSelection sel = controller_->selection();
  double x = layout_.caretRect(sel.isValid() ? sel.extent : 0).x;
  double w = size().width - kCaretWidth;
  if (x - scrollX_ > w) scrollX_ = x - w;
  if (x < scrollX_) scrollX_ = x;
  // Pulls the text back after a deletion, so no gap stays open at the right: when 150 shrinks to
  // 110 with w at 100, the offset is at most 10.
  scrollX_ = std::clamp(scrollX_, 0.0, std::max(0.0, layout_.width() - w));
}

void TextField::onPaint(Canvas& canvas) {
  const TextSelection sel = controller_->selection();
  canvas.save();
  canvas.translate(-scrollX_, 0);
  // Selection rectangles go down before the text so that the glyphs stay on top of them.
  if (paintsSelection_ && sel.isValid() && !sel.isCollapsed())
    for (const Rect& r : layout_.selectionRects(sel.start(), sel.end()))
      canvas.drawRect(r, Paint::fill(selectionColor_));
  if (!placeholder_.empty() && controller_->text().empty()) canvas.drawText(placeholderLayout_, {0, 0});
  else canvas.drawText(layout_, {0, 0});
  canvas.restore();
}

void TextField::onPaintForeground(Canvas& canvas) {
  const TextSelection sel = controller_->selection();
  // The caret shows only in a focused, writable field with nothing selected. It is drawn in the
  // foreground pass, which View::paint runs after the children, so inline views do not cover it.
  if (!hasFocus() || readOnly_ || !caretOn_ || !sel.isValid() || !sel.isCollapsed()) return;
  Rect c = layout_.caretRect(sel.extent);
  // onPaint's translation has been restored by now, so the scroll offset is subtracted here. Half
  // the caret width centres the bar on the offset.
  canvas.drawRect({c.x - scrollX_ - kCaretWidth / 2, c.y, kCaretWidth, c.height},
                  Paint::fill(caretColor_));
}

Rect TextField::textInputCaretRect() const {
  // An unset selection may have a negative extent, which is reported as the start of the text.
  Rect c = layout_.caretRect(std::max(0, controller_->selection().extent));
  return {c.x - scrollX_, c.y, kCaretWidth, c.height};
}

void TextField::onFocusChanged(bool focused) {
  if (focused) restartBlink();
  else blink_.cancel();
  markNeedsPaint();
}

void TextField::restartBlink() {
  // Every restart shows the caret first, so it stays solid while typing and blinks only after a
  // full interval without changes.
  caretOn_ = true;
  if (!hasFocus()) return;
  blink_.start(kBlinkMs, [this] {
    caretOn_ = !caretOn_;
    markNeedsPaint();
  }, true);
  markNeedsPaint();
}

// Formatters run in order, each given the value before the edit and the result of the one before
// it. The reference to the old value stays good because the controller is not written until the
// loop is done.
void TextField::edit(TextEditingValue v) {
  const TextEditingValue& old = controller_->value();
  for (const InputFormatter& f : formatters_) v = f(old, v);
  controller_->setValue(std::move(v));
}

// Without a valid selection the text is appended. Replacing 1 to 3 of "abcd" with "X" gives "aXd"
// and a caret at 2; any composition ends.
void TextField::replaceSelection(const std::u16string& with) {
  TextEditingValue v = controller_->value();
  TextSelection sel = v.selection.isValid() ? v.selection : TextSelection::collapsed(int(v.text.size()));
  int s = std::clamp(sel.start(), 0, int(v.text.size())), e = std::clamp(sel.end(), 0, int(v.text.size()));
  v.text.replace(size_t(s), size_t(e - s), with);
  v.selection = TextSelection::collapsed(s + int(with.size()));
  v.composing = {};
  edit(std::move(v));
}

void TextField::moveCaret(int offset, bool extend) {
  TextEditingValue v = controller_->value();
  offset = std::clamp(offset, 0, int(v.text.size()));
  // Extending keeps the base and moves only the extent, so a selection can grow, shrink and flip
  // around its anchor.
  int base = extend && v.selection.isValid() ? v.selection.base : offset;
  v.selection = {base, offset};
  v.composing = {};
  controller_->setValue(std::move(v));
  // Needed even though a change restarts the blink through the listener: a move that leaves the
  // value equal notifies nobody.
  restartBlink();
}

// Skips blanks first and then the word, so it stops at a word's end going forward and at its start
// going back. In "one  two", forward from 3 gives 8 and backward from 5 gives 0. The offset must
// lie within the text; callers pass a clamped caret.
int TextField::wordBoundary(int offset, bool forward) const {
  const std::u16string& t = controller_->text();
  auto isSpace = [&](int i) { return t[size_t(i)] == u' ' || t[size_t(i)] == u'\n' || t[size_t(i)] == u'\t'; };
  int n = int(t.size()), i = offset;
  if (forward) {
    while (i < n && isSpace(i)) ++i;
    while (i < n && !isSpace(i)) ++i;
  } else {
    while (i > 0 && isSpace(i - 1)) --i;
    while (i > 0 && !isSpace(i - 1)) --i;
  }
  return i;
}

// Keeps the caret's x and hit-tests the middle of the target line. Going above the first line
// gives the start of the text, below the last line its end.
int TextField::verticalMove(int offset, int lines) const {
  auto all = layout_.lines();
  int line = layout_.lineForOffset(offset);
  int target = line + lines;
  if (target < 0) return 0;
  if (target >= int(all.size())) return int(controller_->text().size());
  Rect c = layout_.caretRect(offset);
  const LineMetrics& l = all[size_t(target)];
  return layout_.hitTest({c.x, l.top + l.height / 2});
}

bool TextField::onPointer(const PointerEvent& e) {
  // Layout coordinates ignore scrolling, so the offset is added back before any hit test.
  Point p{e.position.x + scrollX_, e.position.y};
  switch (e.phase) {
    case PointerPhase::Down: {
      if (e.kind == PointerKind::Mouse && e.button != 1) return false;
      requestFocus();
      int at = layout_.hitTest(p);
      if (e.clickCount == 2) {
        auto [s, end] = layout_.wordAt(at);
        controller_->setSelection({s, end});
      } else if (e.clickCount >= 3) {
        controller_->setSelection({0, int(controller_->text().size())});
      } else {
        moveCaret(at, (e.modifiers & kShift) != 0);
        // Set only by a single click, so a move after a double or triple click leaves the selected
        // word or text alone.
        selecting_ = true;
      }
      return true;
    }
    case PointerPhase::Move:
      if (!selecting_) return false;
      // Extends from the base that the press set.
      moveCaret(layout_.hitTest(p), true);
      return true;
    case PointerPhase::Up:
    case PointerPhase::Cancel:
      selecting_ = false;
      return true;
    default:
      return false;
  }
}

bool TextField::onKey(const KeyEvent& e) {
  if (e.phase != KeyPhase::Down) return false;
  // A reference into the controller: it changes under any call that sets a value, so each case
  // reads what it needs first and returns afterwards.
  const TextEditingValue& v = controller_->value();
  const int n = int(v.text.size());
  const TextSelection sel = v.selection.isValid() ? v.selection : TextSelection::collapsed(n);
  const bool shift = e.modifiers & kShift, ctrl = e.modifiers & kControl;
  const int caret = std::clamp(sel.extent, 0, n);
  switch (e.keyval) {
    case keys::kLeft:
      // A plain arrow on a selection goes to the edge on that side without stepping further.
      if (!shift && !sel.isCollapsed()) moveCaret(sel.start(), false);
      else moveCaret(ctrl ? wordBoundary(caret, false) : layout_.previousCaretOffset(caret), shift);
      return true;
    case keys::kRight:
      if (!shift && !sel.isCollapsed()) moveCaret(sel.end(), false);
      else moveCaret(ctrl ? wordBoundary(caret, true) : layout_.nextCaretOffset(caret), shift);
      return true;
    case keys::kUp:
    case keys::kDown:
      // Left unhandled in a single line, so the caller can use the key.
      if (!multiline_) return false;
      moveCaret(verticalMove(caret, e.keyval == keys::kUp ? -1 : 1), shift);
      return true;
    case keys::kHome:
    case keys::kEnd: {
      bool home = e.keyval == keys::kHome;
      // The ends of the whole text serve Control, and also a caret whose line index is out of
      // range.
      int target = home ? 0 : n;
      if (!ctrl) {
        auto lines = layout_.lines();
        int l = layout_.lineForOffset(caret);
        if (l < int(lines.size())) target = home ? lines[size_t(l)].start : lines[size_t(l)].end;
      }
      moveCaret(target, shift);
      return true;
    }
    case keys::kBackSpace:
    case keys::kDelete: {
      if (readOnly_) return true;
      if (sel.isCollapsed()) {
        bool back = e.keyval == keys::kBackSpace;
        // The far end of the deletion. Control+Backspace at 5 in "ab cd" finds 3, so two units are
        // erased and "ab " remains.
        int other = back ? (ctrl ? wordBoundary(caret, false) : layout_.previousCaretOffset(caret))
                         : (ctrl ? wordBoundary(caret, true) : layout_.nextCaretOffset(caret));
        // At the start or end of the text there is nothing to erase, yet the key counts as
        // handled.
        if (other == caret) return true;
        TextEditingValue nv = v;
        int s = std::min(caret, other), len = std::abs(caret - other);
        nv.text.erase(size_t(s), size_t(len));
        nv.selection = TextSelection::collapsed(s);
        nv.composing = {};
        edit(std::move(nv));
      } else {
        replaceSelection(u"");
      }
      return true;
    }
    case keys::kReturn:
    case keys::kKpEnter:
      // A writable multiline field takes the line break; otherwise the key submits, or stays
      // unhandled without an onSubmit.
      if (multiline_ && !readOnly_) {
        replaceSelection(u"\n");
        return true;
      }
      if (onSubmit) {
        onSubmit();
        return true;
      }
      return false;
    default:
      break;
  }
  if (ctrl && !(e.modifiers & kAlt)) {
    uint32_t k = e.keyval | 0x20;  // letters in either case
    if (k == 'a') {
      controller_->setSelection({0, n});
      return true;
    }
    if ((k == 'c' || k == 'x') && !sel.isCollapsed()) {
      // The text is copied before the cut erases it. A read-only field still copies on a cut but
      // keeps its text.
      Host::instance().clipboard().setText(toUtf8(v.text.substr(size_t(sel.start()), size_t(sel.end() - sel.start()))));
      if (k == 'x' && !readOnly_) replaceSelection(u"");
      return true;
    }
    if (k == 'v' && !readOnly_) {
      // The selection is read when the callback runs, not when the key was pressed.
      Host::instance().clipboard().readText([this](std::optional<std::string> text) {
        if (!text) return;
        std::u16string t = toUtf16(*text);
        // A NUL from another program's clipboard would cut the laid-out text short of the caret.
        std::erase(t, u'\0');
        if (!multiline_) std::replace(t.begin(), t.end(), u'\n', u' ');
        replaceSelection(t);
      });
      return true;
    }
    return false;
  }
  // Typed text that no input method took.
  if (!e.text.empty() && !(e.modifiers & (kControl | kAlt | kSuper)) && !readOnly_) {
    // Control characters such as Tab (0x09) are left to the caller. The cast matters where char is
    // signed: a UTF-8 lead byte like 0xC3 would be negative and count as below 0x20.
    if (static_cast<unsigned char>(e.text[0]) < 0x20) return false;
    replaceSelection(toUtf16(e.text));
    return true;
  }
  return false;
}

// During a composition each preedit overwrites the one before it, and the commit overwrites the
// last with the final text.
bool TextField::onTextInput(const TextInputEvent& e) {
  if (readOnly_) return false;
  TextEditingValue v = controller_->value();
  const int n = int(v.text.size());
  TextSelection sel = v.selection.isValid() ? v.selection : TextSelection::collapsed(n);
  // The composing text replaces itself; otherwise the selection.
  int s = v.composing.isValid() ? v.composing.start : sel.start();
  int end = v.composing.isValid() ? v.composing.end : sel.end();
  // Clamping the end from s upward keeps the length end - s from going negative, even for a range
  // outside the text.
  s = std::clamp(s, 0, n), end = std::clamp(end, s, n);
  switch (e.kind) {
    case TextInputKind::Commit: {
      std::u16string t = toUtf16(e.text);
      if (!multiline_) std::replace(t.begin(), t.end(), u'\n', u' ');
      v.text.replace(size_t(s), size_t(end - s), t);
      v.selection = TextSelection::collapsed(s + int(t.size()));
      v.composing = {};
      break;
    }
    case TextInputKind::Preedit: {
      std::u16string t = toUtf16(e.text);
      v.text.replace(size_t(s), size_t(end - s), t);
      v.composing = t.empty() ? TextRange{} : TextRange{s, s + int(t.size())};
      // The input method counts its cursor in code points from the start of the preedit. Preedit
      // "xy" with cursor 1 after "ab" gives "abxy", composing 2 to 4 and a caret at 3.
      v.selection = TextSelection::collapsed(moveByCodePoints(v.text, s, std::max(0, e.cursor)));
      // The walk above can run on into the text behind the preedit, so the caret is held at the
      // preedit's end.
      if (v.selection.extent > s + int(t.size())) v.selection = TextSelection::collapsed(s + int(t.size()));
      break;
    }
    case TextInputKind::PreeditEnd:
      // The composed text stays; only its mark goes.
      v.composing = {};
      break;
    case TextInputKind::DeleteSurrounding: {
      int caret = std::clamp(sel.extent, 0, n);
      // The offset counts from the caret and the count from there: with caret 5, offset -2 and
      // count 2, units 3 to 5 go when no pairs are involved. Both are cut at the ends of the text.
      int from = moveByCodePoints(v.text, caret, e.deleteOffset);
      int to = moveByCodePoints(v.text, from, e.deleteCount);
      if (to > from) {
        v.text.erase(size_t(from), size_t(to - from));
        v.selection = TextSelection::collapsed(from);
        v.composing = {};
      }
      break;
    }
  }
  // Preedit goes through the formatters too, and an event that changes nothing stays silent in
  // setValue.
  edit(std::move(v));
  return true;
}

}  // namespace toolkit
