// The editor's public operations besides typing: caret and selection, deletion, slots, undo,
// the clipboard texts and insertion, and the one-shot conversion of typed text.
#include <algorithm>
#include <chrono>

#include "vellumor_formula/editor.h"
#include "vellumor_formula/rules.h"

namespace vellumor::formula {

namespace {

// A typed reaction: chemical formulas, each with an optional coefficient and state arrow, joined
// by "+" and at least one reaction arrow, as one chemistry command ("\\ce{2H2 + O2 -> 2H2O}"),
// the way chemists write a reaction. None for anything else.
std::optional<std::u16string> reaction(const MathRow& root) {
  enum class At { start, coefficient, formula } at = At::start;
  std::u16string out;
  int formulas = 0;
  bool arrow = false;
  const auto& atoms = root.atoms();
  for (size_t i = 0; i < atoms.size(); ++i) {
    const Atom* a = atoms[i].get();
    // Letters typed before the formula had chemistry ("CO" in "CO+O2->CO2") are a formula too.
    if (at != At::formula) {
      std::u16string word;
      size_t k = i;
      for (; k < atoms.size() && atoms[k]->atomKind == AtomKind::Sym; ++k) {
        const std::u16string& t = atoms[k]->as<Sym>()->text;
        const bool upper = t.size() == 1 && t[0] >= u'A' && t[0] <= u'Z';
        if (!(word.empty() ? upper : t.size() == 1 && (isLetter(t) || isDigit(t)) && t[0] < 0x80)) break;
        word += t;
      }
      if (!word.empty() && isChemical(word, true)) {
        out += word;
        at = At::formula;
        ++formulas;
        i = k - 1;
        continue;
      }
    }
    if (const Piece* p = a->as<Piece>()) {
      if (p->kind == PieceKind::word && at != At::formula && isChemical(p->text, true)) {
        out += chemPrep(p->text);
        at = At::formula;
        ++formulas;
        continue;
      }
      const bool plainLabel = std::none_of(p->text.begin(), p->text.end(), [](char16_t c) {
        return std::u16string_view(u"[]{}\\$%&#^_~").find(c) != std::u16string_view::npos;
      });
      if (p->kind == PieceKind::label && at == At::formula && plainLabel && !p->text.empty()) {
        out += u" ->[" + p->text + u"] ";
        at = At::start;
        arrow = true;
        continue;
      }
      return std::nullopt;
    }
    if (a->atomKind != AtomKind::Sym) return std::nullopt;
    const std::u16string& t = a->as<Sym>()->text;
    if (isDigit(t) && at != At::formula) {
      out += t;
      at = At::coefficient;
      continue;
    }
    if (t == u"\\," && at == At::coefficient) continue;
    if (at != At::formula) return std::nullopt;
    if (t == u"\\downarrow" || t == u"\\uparrow") {
      out += t == u"\\downarrow" ? u" v" : u" ^";
      continue;
    }
    static const std::pair<std::u16string_view, std::u16string_view> joins[] = {
        {u"+", u" + "},
        {u"\\longrightarrow", u" -> "},
        {u"\\to", u" -> "},
        {u"\\longrightleftharpoons", u" <=> "},
        {u"\\longleftarrow", u" <- "},
        {u"\\longleftrightarrow", u" <-> "}};
    const auto* j = std::find_if(std::begin(joins), std::end(joins), [&](const auto& e) { return e.first == t; });
    if (j == std::end(joins)) return std::nullopt;
    out += j->second;
    arrow = arrow || t != u"+";
    at = At::start;
  }
  if (!arrow || formulas < 2 || at != At::formula) return std::nullopt;
  return u"\\ce{" + out + u"}";
}

int64_t steadyMicros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void collect(MathRow* r, std::vector<Caret>& out) {
  for (size_t i = 0; i <= r->size(); ++i) {
    out.push_back({r, static_cast<int>(i)});
    if (i < r->size())
      for (MathRow* child : (*r)[i]->rows()) collect(child, out);
  }
}

void dropLastChar(std::u16string& t) {
  if (t.empty()) return;
  const bool pair = t.size() >= 2 && t.back() >= 0xDC00 && t.back() <= 0xDFFF && t[t.size() - 2] >= 0xD800 &&
                    t[t.size() - 2] <= 0xDBFF;
  t.resize(t.size() - (pair ? 2 : 1));
}

}  // namespace

FormulaEditor::FormulaEditor(std::u16string_view latex, Clock clock)
    : clock_(clock ? std::move(clock) : Clock(steadyMicros)), root_(parseLatex(latex)) {
  row_ = root_.get();
  index_ = static_cast<int>(root_->size());
}

int FormulaEditor::addListener(std::function<void()> listener) {
  listeners_.emplace(nextListener_, std::move(listener));
  return nextListener_++;
}

void FormulaEditor::removeListener(int id) { listeners_.erase(id); }

void FormulaEditor::notify() {
  // A listener may remove itself or others while being told.
  const auto copy = listeners_;
  for (const auto& [id, l] : copy)
    if (listeners_.count(id)) l();
}

std::pair<int, int> FormulaEditor::selection() const {
  const int a = anchor_.value_or(index_);
  return {std::min(a, index_), std::max(a, index_)};
}

void FormulaEditor::reset() {
  afterChemical_ = afterNumber_ = false;
  spaceRow_ = nullptr;
  lastTyped_.clear();
}

bool FormulaEditor::inTree(const MathRow* row) const {
  for (const MathRow* r = row; r; r = r->parent ? r->parent->parent : nullptr)
    if (r == root_.get()) return true;
  return false;
}

void FormulaEditor::type(std::u16string_view text) {
  if (text.empty()) return;
  const std::u16string t(text);
  snapshot(t.size() == 1 && t != u" ");
  try {
    typeRule(t);
  } catch (...) {
    lastTyped_ = t;
    cleanup();
    notify();
    throw;
  }
  lastTyped_ = t;
  cleanup();
  notify();
}

void FormulaEditor::finish() {
  endRun();
  cleanup();
  notify();
}

void FormulaEditor::setCaret(Caret caret, bool select) {
  endRun();
  if (caret.row && inTree(caret.row)) {
    if (select) {
      extendTo(caret);
    } else {
      anchor_.reset();
      row_ = caret.row;
      index_ = std::clamp(caret.index, 0, static_cast<int>(caret.row->size()));
    }
  }
  reset();
  cleanup();
  notify();
}

void FormulaEditor::home(bool select) { setCaret({row_, 0}, select); }
void FormulaEditor::end(bool select) { setCaret({row_, static_cast<int>(row_->size())}, select); }

std::vector<Caret> FormulaEditor::chain(Caret c) const {
  std::vector<Caret> out{c};
  for (const MathRow* r = c.row; r->parent && r->parent->parent; r = r->parent->parent) {
    const Atom* a = r->parent;
    out.insert(out.begin(), Caret{a->parent, a->parent->indexOf(a)});
  }
  return out;
}

void FormulaEditor::extendTo(Caret target) {
  if (!anchor_) anchor_ = index_;
  target.index = std::clamp(target.index, 0, static_cast<int>(target.row->size()));
  const auto ca = chain({row_, *anchor_});
  const auto ct = chain(target);
  size_t level = 0;
  while (level + 1 < ca.size() && level + 1 < ct.size() && ca[level + 1].row == ct[level + 1].row) ++level;
  const int a = ca[level].index, t = ct[level].index;
  const bool aDeeper = ca.size() > level + 1, tDeeper = ct.size() > level + 1;
  row_ = ca[level].row;
  if (aDeeper && tDeeper && a == t) {
    anchor_ = a;
    index_ = a + 1;
    return;
  }
  anchor_ = a + (aDeeper && a >= t ? 1 : 0);
  index_ = t + (tDeeper && t >= a ? 1 : 0);
}

std::vector<Caret> FormulaEditor::positions() const {
  std::vector<Caret> out;
  collect(root_.get(), out);
  return out;
}

void FormulaEditor::moveBy(int step, bool select) {
  endRun();
  step = step < 0 ? -1 : 1;
  if (select) {
    if (!anchor_) anchor_ = index_;
    if ((step > 0 && index_ < static_cast<int>(row_->size())) || (step < 0 && index_ > 0)) {
      index_ += step;
    } else if (Atom* a = row_->parent) {
      MathRow* p = a->parent;
      const int i = p->indexOf(a);
      row_ = p;
      anchor_ = step > 0 ? i : i + 1;
      index_ = step > 0 ? i + 1 : i;
    }
  } else if (hasSelection()) {
    const auto [s, e] = selection();
    index_ = step > 0 ? e : s;
    anchor_.reset();
  } else {
    anchor_.reset();
    const auto pos = positions();
    const auto it = std::find(pos.begin(), pos.end(), Caret{row_, index_});
    const int k = it == pos.end() ? 0 : static_cast<int>(it - pos.begin());
    const Caret to = pos[static_cast<size_t>(std::clamp(k + step, 0, static_cast<int>(pos.size()) - 1))];
    row_ = to.row;
    index_ = to.index;
  }
  reset();
  cleanup();
  notify();
}

void FormulaEditor::backspace() {
  snapshot(true);
  backspaceRule();
  cleanup();
  notify();
}

void FormulaEditor::backspaceRule() {
  afterChemical_ = afterNumber_ = false;
  lastTyped_ = u"Backspace";
  if (hasSelection()) {
    deleteSelection();
    return;
  }
  anchor_.reset();
  auto shorten = [this](Piece* p) {
    if (p->text.empty()) {
      endRun();
      return;
    }
    dropLastChar(p->text);
    if (p->text.empty() && p->kind != PieceKind::label) {
      open_ = nullptr;
      MathRow* pr = p->parent;
      const int i = pr->indexOf(p);
      pr->removeAt(static_cast<size_t>(i));
      if (row_ == pr && index_ > i) --index_;
    }
  };
  if (open_) {
    shorten(open_);
    return;
  }
  if (index_ > 0) {
    Atom* a = prev();
    if (Piece* p = a->as<Piece>(); p && p->kind != PieceKind::raw && p->kind != PieceKind::source) {
      open_ = p;
      shorten(p);
      if (open_ && open_->kind == PieceKind::label && open_->text.empty()) endRun();
      return;
    }
    if (!a->hasRows() || a->allRowsEmpty()) {
      removePrev();
      return;
    }
    MathRow* last = a->rows().back();
    row_ = last;
    index_ = static_cast<int>(last->size());
    return;
  }
  Atom* owner = row_->parent;
  if (!owner) return;
  MathRow* p = owner->parent;
  const int b = p->indexOf(owner);
  const auto rows = owner->rows();
  if (owner->allRowsEmpty()) {
    row_ = p;
    index_ = b;
    p->removeAt(static_cast<size_t>(b));
    return;
  }
  const auto k = static_cast<size_t>(std::find(rows.begin(), rows.end(), row_) - rows.begin());
  if (k > 0 && !row_->isEmpty()) {
    row_ = rows[k - 1];
    index_ = static_cast<int>(row_->size());
    return;
  }
  // Dissolve: the atom's rows take its place, in order.
  int before = 0;
  std::vector<AtomPtr> atoms;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (i < k) before += static_cast<int>(rows[i]->size());
    auto part = rows[i]->removeRange(0, rows[i]->size());
    for (auto& x : part) atoms.push_back(std::move(x));
  }
  row_ = p;
  AtomPtr gone = p->removeAt(static_cast<size_t>(b));
  p->insertAll(static_cast<size_t>(b), std::move(atoms));
  index_ = b + before;
}

void FormulaEditor::deleteForward() {
  snapshot(true);
  endRun();
  if (hasSelection()) {
    deleteSelection();
  } else if (index_ < static_cast<int>(row_->size())) {
    anchor_.reset();
    Atom* a = (*row_)[static_cast<size_t>(index_)];
    if (!a->hasRows() || a->allRowsEmpty()) {
      AtomPtr gone = row_->removeAt(static_cast<size_t>(index_));
      forgetOpenIn(gone.get());
    } else {
      row_ = a->rows().front();
      index_ = 0;
    }
  } else if (Atom* owner = row_->parent) {
    anchor_.reset();
    MathRow* p = owner->parent;
    const int b = p->indexOf(owner);
    const auto rows = owner->rows();
    if (owner->allRowsEmpty()) {
      row_ = p;
      index_ = b;
      p->removeAt(static_cast<size_t>(b));
    } else if (row_ != rows.back()) {
      const auto k = static_cast<size_t>(std::find(rows.begin(), rows.end(), row_) - rows.begin());
      row_ = rows[k + 1];
      index_ = 0;
    }
  }
  cleanup();
  notify();
}

void FormulaEditor::nextBox() {
  endRun();
  const auto pos = positions();
  const auto it = std::find(pos.begin(), pos.end(), Caret{row_, index_});
  const size_t k = it == pos.end() ? 0 : static_cast<size_t>(it - pos.begin());
  for (size_t j = 1; j <= pos.size(); ++j) {
    const Caret c = pos[(k + j) % pos.size()];
    if (c.row->isEmpty() && c.row != row_) {
      setCaret(c);
      return;
    }
  }
  setCaret({root_.get(), static_cast<int>(root_->size())});
}

void FormulaEditor::undo() {
  if (undo_.empty()) return;
  endRun();
  redo_.push_back({emit(*root_).latex, path()});
  Step s = std::move(undo_.back());
  undo_.pop_back();
  restore(s);
  lastSnapshot_.reset();
  notify();
}

void FormulaEditor::redo() {
  if (redo_.empty()) return;
  endRun();
  undo_.push_back({emit(*root_).latex, path()});
  Step s = std::move(redo_.back());
  redo_.pop_back();
  restore(s);
  notify();
}

std::optional<std::u16string> FormulaEditor::copy() const {
  if (!hasSelection()) return std::nullopt;
  const auto [s, e] = selection();
  const Emitted em = emit(*root_);
  const auto a = em.atoms.find((*row_)[static_cast<size_t>(s)]);
  const auto b = em.atoms.find((*row_)[static_cast<size_t>(e - 1)]);
  if (a == em.atoms.end() || b == em.atoms.end() || b->second.end < a->second.start) return std::nullopt;
  return trimmed(std::u16string_view(em.latex).substr(static_cast<size_t>(a->second.start),
                                                      static_cast<size_t>(b->second.end - a->second.start)));
}

std::optional<std::u16string> FormulaEditor::cut() {
  auto text = copy();
  if (!text) return std::nullopt;
  snapshot();
  deleteSelection();
  cleanup();
  notify();
  return text;
}

void FormulaEditor::paste(std::u16string_view text) {
  size_t a = 0, b = text.size();
  while (a < b && text[a] == u'$') ++a;
  while (b > a && text[b - 1] == u'$') --b;
  const std::u16string t = trimmed(text.substr(a, b - a));
  if (t.empty()) return;
  if (t.find(u'\\') != std::u16string::npos || t.find(u'{') != std::u16string::npos) {
    insert(t);
    return;
  }
  for (const auto& c : codePoints(t))
    if (c != u"\n" && c != u"\r") type(c);
}

void FormulaEditor::selectAll() {
  endRun();
  row_ = root_.get();
  anchor_ = 0;
  index_ = static_cast<int>(root_->size());
  notify();
}

void FormulaEditor::insert(std::u16string_view latex) {
  snapshot();
  endRun();
  if (!tooDeep()) insertTemplate(latex);
  reset();
  cleanup();
  notify();
}

std::u16string latexFromTyped(std::u16string_view text) {
  if (text.find(u'\\') != std::u16string_view::npos) return toLatex(*parseLatex(text));
  FormulaEditor editor;
  for (const auto& c : codePoints(text)) editor.type(c);
  editor.finish();
  if (auto r = reaction(editor.root())) return *r;
  return editor.latex();
}

}  // namespace vellumor::formula
