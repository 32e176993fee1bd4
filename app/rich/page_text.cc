/*
 * Keeps the text, the marks and the open formula of a page being edited, and works out new marks
 * for each edit. A value from the text field enters through setValue, which finds the changed
 * range, carries the marks over and then tries autoformatting and typed formulas. Replacing the
 * whole content goes through apply or restore, and buildText draws from the same text and marks.
 * An open formula is one selected character in the text, while its LaTeX is edited in a separate
 * object and copied back into the mark. Marks are stored before the text is shown, so listeners
 * find the two in step.
 */
#include "page_text.h"

#include <algorithm>

#include "list_input.h"
#include "markdown.h"

namespace vellumor::rich {

namespace {

bool hasFormulaChar(std::u16string_view t) { return t.find(kFormulaChar) != std::u16string_view::npos; }

// The formula character means something only with a formula mark on it; arriving inside typed or
// selected text it has no LaTeX of its own.
std::u16string withoutFormulaChars(std::u16string_view t) {
  std::u16string out;
  out.reserve(t.size());
  for (char16_t c : t)
    if (c != kFormulaChar) out += c;
  return out;
}

// Code points one by one: what the formula editor types.
template <class F>
void eachCodePoint(std::u16string_view t, F&& f) {
  for (size_t i = 0; i < t.size();) {
    // A surrogate without its partner is passed on alone, as one unit.
    const bool pair = i + 1 < t.size() && t[i] >= 0xD800 && t[i] <= 0xDBFF && t[i + 1] >= 0xDC00 && t[i + 1] <= 0xDFFF;
    const size_t n = pair ? 2 : 1;
    f(t.substr(i, n));
    i += n;
  }
}

toolkit::TextSelection selectionOf(TextSelection s) { return {s.base, s.extent}; }

}  // namespace

TextValue fromToolkit(const toolkit::TextEditingValue& v) {
  return {v.text, {v.selection.base, v.selection.extent}, {v.composing.start, v.composing.end}};
}

toolkit::TextEditingValue toToolkit(const TextValue& v) {
  return {v.text, {v.selection.base, v.selection.extent}, {v.composing.start, v.composing.end}};
}

toolkit::InputFormatter markdownInputFormatter() {
  return [](const toolkit::TextEditingValue& old, const toolkit::TextEditingValue& neu) {
    return toToolkit(MarkdownInput::formatEditUpdate(fromToolkit(old), fromToolkit(neu)));
  };
}

PageText::PageText(FormulaEditorFactory editors, LatexFromTyped latexFromTyped)
    : editors_(editors ? std::move(editors) : sourceFormulaEditors()),
      latexFromTyped_(latexFromTyped ? std::move(latexFromTyped) : LatexFromTyped(plainLatexFromTyped)) {}

// The open editor's listener captures this object, so it is removed before the object goes.
PageText::~PageText() { dropFormula(); }

std::u16string PageText::markdown() const { return toMarkdown(styled()); }

// A change of marks alone leaves the value equal, so listeners are told directly. Otherwise the
// base class stores the value: going through this class's own setValue would treat it as a user
// edit.
void PageText::show(toolkit::TextEditingValue v) {
  if (v == value()) notifyListeners();
  else TextEditingController::setValue(std::move(v));
}

// Counts a revision as well; code that has already counted its change calls show instead.
void PageText::set(toolkit::TextEditingValue v) {
  ++revision_;
  show(std::move(v));
}

// The formula goes first, because formulaAt_ is an offset into the text being replaced.
void PageText::restore(const Snapshot& s) {
  dropFormula();
  marks_ = s.marks;
  pending_.reset();
  set(s.value);
}

void PageText::format(const ToggleResult& r) { apply(r.styled, r.selection, r.pending); }

void PageText::apply(const Styled& s, TextSelection selection, std::optional<StyleSet> pending) {
  dropFormula();
  marks_ = normalize(s.text, s.marks);
  set({s.text, selectionOf(selection), {}});
  // Written last, so nothing that runs while the value is being set can clear it.
  pending_ = std::move(pending);
}

void PageText::load(std::u16string_view md, std::optional<int> caret) {
  Styled s = parseMarkdown(md);
  const int n = static_cast<int>(s.text.size());
  // The caret counts positions in the parsed text, not in md, and without one it goes to the end.
  const int c = std::clamp(caret.value_or(n), 0, n);
  apply(s, TextSelection::collapsed(c));
}

void PageText::insertCopied(const Styled& part) {
  const int n = static_cast<int>(text().size());
  const toolkit::TextSelection sel = selection().isValid() ? selection() : toolkit::TextSelection::collapsed(n);
  const int s = std::clamp(sel.start(), 0, n), e = std::clamp(sel.end(), s, n);
  const Styled now = styled();
  // The pasted text first takes the styles found at the selection; its own marks are then added,
  // shifted by s: a mark at 0 to 3 pasted at 5 covers 5 to 8. Without a valid selection the part
  // goes to the end.
  Styled next = replace(now, s, e, part.text, stylesAt(now, s, e));
  for (const Mark& m : part.marks) next.marks.push_back(m.at(m.start + s, m.end + s));
  next.marks = normalize(next.text, next.marks);
  apply(next, TextSelection::collapsed(s + static_cast<int>(part.text.size())));
}

void PageText::showPreview(std::optional<Preview> preview) {
  auto same = [](const std::optional<Preview>& a, const std::optional<Preview>& b) {
    if (!a || !b) return !a && !b;
    return a->start == b->start && a->end == b->end && a->color == b->color;
  };
  // A preview is not content: it redraws the page but leaves revision_ alone, and repeating the
  // same one does nothing.
  if (same(preview, preview_)) return;
  preview_ = preview;
  notifyListeners();
}

void PageText::setFocused(bool focused) {
  if (focused == focused_) return;
  focused_ = focused;
  // Losing focus finishes the open formula, which also removes it if it was left empty.
  if (!focused) closeFormula(true);
  notifyListeners();
}

// Finds the replaced range and its new text. The old caret is tried first, since comparing the
// texts alone is ambiguous among equal letters: with the caret at 1 in "aab", typing "a" gives
// "aaab", and the caret puts the insertion at 1 where the comparison below would say 2. Other
// edits, such as replacing a selection, use the common start and end.
PageText::Change PageText::changed(const toolkit::TextEditingValue& old, const std::u16string& neu) {
  const std::u16string& o = old.text;
  const int on = static_cast<int>(o.size()), nn = static_cast<int>(neu.size());
  const int c = old.selection.start();
  if (old.selection.isCollapsed() && c >= 0 && c <= on) {
    const int c2 = c + (nn - on);
    const std::u16string_view ov(o), nv(neu);
    if (nn > on && nv.substr(0, c) == ov.substr(0, c) && nv.substr(c2) == ov.substr(c))
      return {c, c, neu.substr(c, c2 - c)};
    if (nn < on && c2 >= 0 && nv.substr(0, c2) == ov.substr(0, c2) && nv.substr(c2) == ov.substr(c))
      return {c2, c, u""};
  }
  const int shorter = std::min(on, nn);
  int i = 0;
  while (i < shorter && o[i] == neu[i]) ++i;
  // The common end may not reach into the common start: for "aa" becoming "aaa", i is 2 and j
  // stays 0, which gives one "a" inserted at 2.
  int j = 0;
  while (j < shorter - i && o[on - 1 - j] == neu[nn - 1 - j]) ++j;
  return {i, on - j, neu.substr(i, nn - j - i)};
}

void PageText::setValue(toolkit::TextEditingValue v) {
  // 1. Typing into the open formula: the run that replaced its selected character goes to the editor.
  if (formula_ && v.text != text()) {
    // Text an input method is still composing would reach the editor again with every update:
    // only its commit is typed into the formula.
    if (v.composing.start >= 0 && v.composing.end > v.composing.start) {
      // The value is not stored, so the text keeps its formula character while composition goes
      // on.
      notifyListeners();
      return;
    }
    const std::u16string& t = text();
    const std::u16string_view pre = std::u16string_view(t).substr(0, formulaAt_);
    const std::u16string_view post = std::u16string_view(t).substr(formulaAt_ + 1);
    const std::u16string_view nv(v.text);
    // With the formula at 1 between "a" and "b", typing x gives "axb" and the run is "x". Deleting
    // the character gives "ab", which leaves no run, so the edit falls through to step 2. The size
    // test also keeps pre and post from overlapping.
    if (pre.size() + post.size() < nv.size() && nv.starts_with(pre) && nv.ends_with(post)) {
      const std::u16string run(nv.substr(pre.size(), nv.size() - pre.size() - post.size()));
      const auto g = graphemeBoundaries(run);
      for (size_t k = 0; k + 1 < g.size(); ++k) {
        const std::u16string_view ch = std::u16string_view(run).substr(g[k], g[k + 1] - g[k]);
        // The "$" only ends the formula, as it does in the written form; it is not typed into it.
        if (ch == u"$") {
          closeFormula(true);
          return;
        }
        if (ch[0] < 32 || ch[0] == kFormulaChar) continue;
        eachCodePoint(ch, [&](std::u16string_view cp) { formula_->type(cp); });
      }
      notifyListeners();
      return;
    }
  }
  // 2. Leaving the open formula: any other edit, or the selection moving off its character.
  if (formula_ && (v.text != text() || v.selection != toolkit::TextSelection{formulaAt_, formulaAt_ + 1})) {
    const int i = formulaAt_;
    const std::u16string before = text();
    // True means the formula was empty and its character is gone, so v was made for a text one
    // longer. A changed text is then not applied; a mere selection is moved to fit: with i at 3, a
    // caret at 5 becomes 4.
    if (closeFormula(true)) {
      if (v.text != before) return;
      v.text = text();
      if (v.selection.base > i) --v.selection.base;
      if (v.selection.extent > i) --v.selection.extent;
      v.composing = {};
    }
  }
  // 3. Only the selection or the composing range moved.
  if (v.text == text()) {
    // Moving the caret ends the styles set for typing; a change of the composing range alone does
    // not.
    if (v.selection != selection()) pending_.reset();
    TextEditingController::setValue(std::move(v));
    return;
  }
  // 4. The text changed.
  Change ch = changed(value(), v.text);
  // The value is rebuilt from the old text and the filtered insertion, because v.text still holds
  // the unwanted characters.
  if (hasFormulaChar(ch.text)) {
    ch.text = withoutFormulaChars(ch.text);
    std::u16string t = text();
    t.replace(static_cast<size_t>(ch.start), static_cast<size_t>(ch.end - ch.start), ch.text);
    v = {std::move(t), toolkit::TextSelection::collapsed(ch.start + static_cast<int>(ch.text.size())), {}};
  }
  const Styled now = styled();
  // Styles the user set for typing win over those found around the edit.
  Styled next = replace(now, ch.start, ch.end, ch.text, pending_ ? *pending_ : stylesAt(now, ch.start, ch.end));
  // The inline styles the user set for typing stay set while they type on (until the caret
  // moves), so toggling one again ends it for what comes next instead of changing the last word.
  std::optional<StyleSet> typing;
  if (pending_ && !ch.text.empty()) {
    StyleSet inline_;
    // A line kind belongs to the whole line and a formula to its one character, so neither passes
    // on to the next letter. A deletion leaves typing empty, which ends the pending styles.
    for (const StylePair& p : *pending_)
      if (!isLineKind(p.kind) && p.kind != Kind::formula) addStyle(inline_, p);
    if (!inline_.empty()) typing = std::move(inline_);
  }
  pending_ = std::move(typing);
  // Input-method composition is not typing yet: its text goes in as it stands.
  const bool composing = v.composing.start >= 0 && v.composing.end >= 0 && v.composing.start != v.composing.end;
  // One UTF-16 unit with the caret right behind it counts as typing, so a longer paste or a
  // surrogate pair triggers no formatting.
  const bool typed = ch.text.size() == 1 && v.selection == toolkit::TextSelection::collapsed(ch.start + 1) && !composing;
  // Opening waits until the new marks and text are stored, since openFormula looks its formula up
  // in marks_.
  std::optional<int> openAt;
  std::u16string keys;
  if (typed) {
    if (auto a = autoformat(next, ch.start + 1)) {
      next = std::move(a->styled);
      v = {next.text, toolkit::TextSelection::collapsed(a->caret), {}};
      pending_ = std::move(a->pending);
    } else if (std::u16string_view(next.text).substr(0, ch.start + 1).find(u'$') != std::u16string_view::npos) {
      if (auto f = typedFormula(next, ch.start + 1, latexFromTyped_)) {
        next = std::move(f->styled);
        v = {next.text, toolkit::TextSelection::collapsed(f->caret + 1), {}};
        if (f->open) {
          openAt = f->caret;
          keys = f->keys;
        }
      }
    }
  }
  marks_ = std::move(next.marks);
  ++revision_;
  show(std::move(v));
  if (openAt) openFormula(*openAt, false, keys);
}

void PageText::insertFormula() {
  // Closing may remove an empty formula and shorten the text, so the length and selection are read
  // only afterwards.
  closeFormula(true);
  const int n = static_cast<int>(text().size());
  const toolkit::TextSelection sel = selection().isValid() ? selection() : toolkit::TextSelection::collapsed(n);
  const int s = std::clamp(sel.start(), 0, n), e = std::clamp(sel.end(), s, n);
  // Selected text becomes the formula's first LaTeX. With nothing selected the formula starts
  // empty, and closeFormula takes it out again if it stays so.
  const std::u16string seed = trim(withoutFormulaChars(std::u16string_view(text()).substr(s, e - s)));
  const std::u16string latex = seed.empty() ? std::u16string() : latexFromTyped_(seed);
  Styled next = replace(styled(), s, e, std::u16string(1, kFormulaChar));
  next.marks.push_back(Mark{Kind::formula, s, s + 1, latex});
  marks_ = normalize(next.text, next.marks);
  ++revision_;
  show({next.text, toolkit::TextSelection::collapsed(s + 1), {}});
  openFormula(s);
}

void PageText::openFormula(int at, bool atStart, std::u16string_view keys) {
  if (formula_) {
    if (formulaAt_ == at) return;
    const int old = formulaAt_;
    // Removing an empty formula ahead of this one shifts it: with old at 2, a formula at 6 is now
    // at 5.
    if (closeFormula(true) && old < at) --at;
  }
  const auto m = std::find_if(marks_.begin(), marks_.end(),
                              [at](const Mark& x) { return x.kind == Kind::formula && x.start == at; });
  if (m == marks_.end()) return;
  const auto* latex = std::get_if<std::u16string>(&m->value);
  std::unique_ptr<FormulaEditing> ed = editors_(latex ? *latex : std::u16string());
  if (atStart) ed->home();
  // The keys are typed before the listener is added, so they reach the mark in one step below
  // instead of one revision per key.
  eachCodePoint(keys, [&](std::u16string_view cp) { ed->type(cp); });
  formulaListener_ = ed->addListener([this] { formulaChanged(); });
  formula_ = std::move(ed);
  formulaAt_ = at;
  pending_.reset();
  if (!keys.empty()) formulaChanged0(at, formula_->latex());
  // Selecting exactly this character marks the formula as being edited; setValue takes any other
  // selection as leaving it.
  show({text(), {at, at + 1}, {}});
}

void PageText::openFormulaAt(int at, toolkit::Point point, double fontSize) {
  openFormula(at);
  if (formula_) formula_->placeCaret(point, fontSize);
  // The caret inside the formula is not part of the value, so listeners are told separately.
  notifyListeners();
}

// Returns true only if the formula was empty and its character was removed; callers must then
// shift their offsets beyond it. Otherwise the LaTeX goes into the mark and the caret lands after
// the character, or before it when forward is false.
bool PageText::closeFormula(bool forward) {
  if (!formula_) return false;
  // Listener off first, so changes made by finish do not come back through formulaChanged. Moving
  // formula_ out before show means listeners already see the formula as closed.
  formula_->removeListener(formulaListener_);
  formula_->finish();
  const std::unique_ptr<FormulaEditing> ed = std::move(formula_);
  const int i = formulaAt_;
  formulaAt_ = -1;
  const std::u16string latex = ed->latex();
  if (latex.empty()) {
    const Styled next = replace(styled(), i, i + 1, u"");
    marks_ = next.marks;
    ++revision_;
    show({next.text, toolkit::TextSelection::collapsed(i), {}});
    return true;
  }
  formulaChanged0(i, latex);
  show({text(), toolkit::TextSelection::collapsed(forward ? i + 1 : i), {}});
  return false;
}

void PageText::formulaChanged() {
  if (!formula_) return;
  const std::u16string latex = formula_->latex();
  for (Mark& m : marks_)
    if (m.kind == Kind::formula && m.start == formulaAt_) m.value = latex;
  ++revision_;
  notifyListeners();
}

// Counts a revision only if the LaTeX differs, so opening and closing a formula unchanged leaves
// revision_ as it was.
void PageText::formulaChanged0(int at, const std::u16string& latex) {
  bool changedAny = false;
  for (Mark& m : marks_)
    if (m.kind == Kind::formula && m.start == at && m.value != Value(latex)) {
      m.value = latex;
      changedAny = true;
    }
  if (changedAny) ++revision_;
}

// Used where the whole text is about to be replaced: unlike closeFormula it neither finishes the
// editor nor touches text or marks.
void PageText::dropFormula() {
  if (!formula_) return;
  formula_->removeListener(formulaListener_);
  formula_.reset();
  formulaAt_ = -1;
}

Span PageText::formulaSpan(const std::u16string& latex, const TextStyle& style, int offset,
                           std::optional<Color> background) const {
  const bool open = formula_ && offset == formulaAt_;
  const double size = style.fontSize.value_or(17) * 1.12;
  if (open) formulaSize_ = size;
  const toolkit::Color accent = toToolkit(PageTextTheme::primary);
  std::optional<Color> bg = background;
  if (open) bg = fromToolkit(accent.withOpacity(PageTextTheme::openFormulaOpacity));
  // An open formula is drawn from its editor, and its own background replaces the one passed in.
  return FormulaPlaceholder{offset, open ? formula_->latex() : latex, size, style.color.value_or(Color{0xFF111111}), bg};
}

std::unique_ptr<toolkit::View> PageText::formulaView(const FormulaPlaceholder& f) const {
  const bool open = formula_ && f.offset == formulaAt_;
  FormulaTap tap;
  if (!open) {
    auto* self = const_cast<PageText*>(this);  // the tap edits the controller the view belongs to
    const int at = f.offset;
    // The tap carries the size the formula was drawn at, so the point is read at the same scale.
    // It holds a plain pointer to this controller, which must outlive the view.
    tap = [self, at, size = f.fontSize](toolkit::Point point) {
      self->openFormulaAt(at, point, size);
      if (self->focus_) self->focus_->requestFocus();
    };
  }
  return formulaViews().view(f, open ? formula_.get() : nullptr, std::move(tap));
}

toolkit::BuiltText PageText::buildText(const toolkit::TextStyle& style, bool /*withComposing*/) const {
  SpanOptions o;
  // While a formula is open the selection is just its own character, so it is not painted as
  // selected text.
  if (focused_ && !formula_ && selection().isValid()) {
    o.selectionStart = selection().start();
    o.selectionEnd = selection().end();
  }
  const toolkit::Color accent = toToolkit(PageTextTheme::primary);
  o.selectionColor = fromToolkit(accent.withOpacity(PageTextTheme::selectionOpacity));
  o.preview = preview_;
  o.formula = [this](const std::u16string& latex, const TextStyle& st, int offset, std::optional<Color> bg) {
    return formulaSpan(latex, st, offset, bg);
  };
  o.blockAir = blockAir_;
  MdTheme md;
  md.primary = PageTextTheme::primary;
  const auto spans = styledSpans(styled(), richStyle(style), md, o);
  return builtText(spans, style, [this](const FormulaPlaceholder& f) { return formulaView(f); });
}

void attachPageText(toolkit::TextField& field, const std::shared_ptr<PageText>& controller) {
  field.setController(controller);
  field.setFormatters({markdownInputFormatter()});
  // buildText already paints the selection into the spans, so the field must not paint it again.
  field.setPaintsSelection(false);
  field.setCaretColor(toToolkit(PageTextTheme::primary));
  controller->setFocus(&field);
}

}  // namespace vellumor::rich
