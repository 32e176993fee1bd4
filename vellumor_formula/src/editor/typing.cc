// Typing: the ordered rules that turn each key into structure, and the routines they share.
// Rules may re-type a key after moving the caret (leaving a script, turning a unit back into
// letters); those inner calls take no snapshot and do not notify.
#include <algorithm>
#include <array>
#include <chrono>

#include "vellumor_formula/editor.h"
#include "vellumor_formula/rules.h"

namespace vellumor::formula {

namespace {

bool asciiLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
bool asciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool one(const std::u16string& t, bool (*f)(char16_t)) { return t.size() == 1 && f(t[0]); }
bool upperChar(char16_t c) { return c >= u'A' && c <= u'Z'; }
bool lowerChar(char16_t c) { return c >= u'a' && c <= u'z'; }

bool operandStop(std::u16string_view t) {
  static constexpr std::array<std::u16string_view, 31> stops = {
      u"+",       u"-",      u"=",     u"<",        u">",
      u",",       u";",      u":",     u"\\cdot",   u"\\times",
      u"\\pm",    u"\\mp",   u"\\le",  u"\\ge",     u"\\ne",
      u"\\approx", u"\\to",  u"\\Rightarrow", u"\\Leftrightarrow", u"\\longrightarrow",
      u"\\longrightleftharpoons", u"\\,", u"\\;", u"\\quad", u"\\div",
      u"\\perp",  u"\\parallel", u"{,}", u"\\longleftarrow", u"\\longleftrightarrow",
      u"\\leftrightarrow"};
  return std::find(stops.begin(), stops.end(), t) != stops.end();
}

const Sym* plainSym(const Atom* a) { return a && a->atomKind == AtomKind::Sym ? a->as<Sym>() : nullptr; }

Script* scriptOf(const MathRow* row) { return row && row->parent ? row->parent->as<Script>() : nullptr; }

// The base of a script: the atom before it in its row.
const Atom* baseOf(const Atom* script) {
  if (!script || !script->parent) return nullptr;
  const int i = script->parent->indexOf(script);
  return i > 0 ? (*script->parent)[static_cast<size_t>(i - 1)] : nullptr;
}

bool bigOperatorBase(const Atom* script) {
  const Sym* s = plainSym(baseOf(script));
  return s && isBigOperator(s->text);
}

MathRow* firstEmpty(const Atom& a) {
  for (MathRow* r : a.rows()) {
    if (r->isEmpty()) return r;
    for (const auto& child : r->atoms())
      if (MathRow* e = firstEmpty(*child)) return e;
  }
  return nullptr;
}

bool hasTake(const MathRow& r) {
  for (const auto& a : r.atoms()) {
    if (a->atomKind == AtomKind::Take) return true;
    for (MathRow* c : a->rows())
      if (hasTake(*c)) return true;
  }
  return false;
}

// Replaces the first slot marker by the taken atoms and later ones by nothing.
void fill(MathRow& r, std::vector<AtomPtr>& taken, bool& done) {
  for (size_t i = 0; i < r.size();) {
    Atom* a = r[i];
    if (a->atomKind == AtomKind::Take) {
      r.removeAt(i);
      if (!done) {
        done = true;
        r.insertAll(i, std::move(taken));
        return;  // the rest of this row is left as it is
      }
      continue;
    }
    for (MathRow* c : a->rows()) fill(*c, taken, done);
    ++i;
  }
}

std::u16string signless(std::u16string t) {
  if (!t.empty() && (t.back() == u'+' || t.back() == u'-')) t.pop_back();
  return t;
}

}  // namespace

std::vector<std::u16string> codePoints(std::u16string_view text) {
  std::vector<std::u16string> out;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      out.emplace_back(text.substr(i, 2));
      ++i;
    } else {
      out.emplace_back(1, c);
    }
  }
  return out;
}

bool FormulaEditor::inSub() const {
  const Script* s = scriptOf(row_);
  return s && s->sub.get() == row_;
}

bool FormulaEditor::tooDeep() const { return depthOf(*row_) >= kMaxDepth - 4; }

void FormulaEditor::put(AtomPtr atom) {
  row_->insert(static_cast<size_t>(index_), std::move(atom));
  ++index_;
}

AtomPtr FormulaEditor::removePrev() {
  if (index_ <= 0) return nullptr;
  AtomPtr a = row_->removeAt(static_cast<size_t>(--index_));
  forgetOpenIn(a.get());
  return a;
}

void FormulaEditor::forgetOpenIn(const Atom* atom) {
  if (!atom || !open_) return;
  for (const Atom* a = open_; a; a = a->parent ? a->parent->parent : nullptr)
    if (a == atom) {
      open_ = nullptr;
      return;
    }
}

void FormulaEditor::deleteSelection() {
  if (anchor_) {
    const auto [s, e] = selection();
    auto gone = row_->removeRange(static_cast<size_t>(s), static_cast<size_t>(e));
    for (auto& a : gone) forgetOpenIn(a.get());
    index_ = s;
  }
  anchor_.reset();
  open_ = nullptr;
}

void FormulaEditor::leave() {
  Atom* a = row_->parent;
  if (!a || !a->parent) return;
  MathRow* p = a->parent;
  index_ = p->indexOf(a) + 1;
  row_ = p;
}

void FormulaEditor::leaveOnSpace() {
  const Atom* owner = row_->parent;
  const bool scriptRow = owner && owner->atomKind == AtomKind::Script;
  if (owner && (scriptRow || owner->atomKind == AtomKind::Frac) && !row_->isEmpty()) leave();
  if (scriptRow)
    while (scriptOf(row_)) leave();
}

void FormulaEditor::enterFence(std::unique_ptr<Fence> fence) {
  MathRow* body = fence->body.get();
  put(std::move(fence));
  row_ = body;
  index_ = 0;
}

std::vector<AtomPtr> FormulaEditor::takeOperand() {
  int j = index_;
  while (j > 0) {
    const Atom* a = (*row_)[static_cast<size_t>(j - 1)];
    if (const Sym* s = plainSym(a)) {
      if (operandStop(s->text) && s->text != u"\\cdot" && s->text != u"\\times") break;
      if (isBigOperator(s->text)) break;
    }
    if (const Piece* p = a->as<Piece>(); p && p->kind == PieceKind::label) break;
    if (a->atomKind == AtomKind::Script && bigOperatorBase(a)) break;
    --j;
  }
  auto taken = row_->removeRange(static_cast<size_t>(j), static_cast<size_t>(index_));
  index_ = j;
  return taken;
}

void FormulaEditor::insertTemplate(std::u16string_view latex) {
  RowPtr t = parseLatex(latex);
  if (hasTake(*t)) {
    std::vector<AtomPtr> taken;
    if (hasSelection()) {
      const auto [s, e] = selection();
      taken = row_->removeRange(static_cast<size_t>(s), static_cast<size_t>(e));
      index_ = s;
      anchor_.reset();
    } else {
      taken = takeOperand();
    }
    bool done = false;
    fill(*t, taken, done);
  } else if (hasSelection()) {
    deleteSelection();
  }
  anchor_.reset();
  auto atoms = t->removeRange(0, t->size());
  const int first = index_;
  const int n = static_cast<int>(atoms.size());
  row_->insertAll(static_cast<size_t>(index_), std::move(atoms));
  index_ += n;
  for (int i = first; i < first + n; ++i) {
    Atom* a = (*row_)[static_cast<size_t>(i)];
    if (MathRow* e = firstEmpty(*a)) {
      row_ = e;
      index_ = 0;
      return;
    }
    if (Piece* p = a->as<Piece>(); p && p->kind == PieceKind::label && p->text.empty()) {
      open_ = p;
      index_ = i + 1;
      return;
    }
  }
}

// ---- letter shortcuts

std::vector<std::u16string> FormulaEditor::letters(int position) const {
  std::vector<std::u16string> run;
  if (position < 0 || position > static_cast<int>(row_->size())) return run;
  for (int i = position - 1; i >= 0; --i) {
    const Sym* s = plainSym((*row_)[static_cast<size_t>(i)]);
    if (!s || !isLetter(s->text)) break;
    run.push_back(s->text);
  }
  std::reverse(run.begin(), run.end());
  return run;
}

std::optional<FormulaEditor::Match> FormulaEditor::match(const std::vector<std::u16string>& run) const {
  const int n = static_cast<int>(run.size());
  const int lowest = inSub() ? n : 2;
  for (int len = n; len >= std::max(lowest, 2); --len) {
    std::u16string key;
    for (int i = n - len; i < n; ++i) key += run[static_cast<size_t>(i)];
    if (auto it = shortcuts().find(key); it != shortcuts().end()) return Match{len, key, it->second};
  }
  return std::nullopt;
}

// Whether the letters typed so far may still become a longer name: "inf" of "infty", and "psi"
// at the end of "upsi", which is on its way to "upsilon". Names match longest first, so no name
// is taken apart by a shorter one inside it.
bool FormulaEditor::waits(const std::vector<std::u16string>& run, const Match& m, const std::u16string& next) const {
  if (m.value.find(u"#?") != std::u16string::npos) return false;
  std::u16string tail = next;
  for (size_t i = run.size(); i-- > 0;) {
    tail.insert(0, run[i]);
    if (run.size() - i < static_cast<size_t>(m.length)) continue;
    for (const auto& [k, v] : shortcuts())
      if (k.size() > tail.size() - (next.empty() ? 0 : 1) && k.starts_with(tail)) return true;
  }
  return false;
}

void FormulaEditor::apply(int position, const Match& m) {
  if (tooDeep() && m.value.find(u'{') != std::u16string::npos) return;
  auto taken = row_->removeRange(static_cast<size_t>(position), static_cast<size_t>(index_));
  row_->removeRange(static_cast<size_t>(position - m.length), static_cast<size_t>(position));
  index_ = position - m.length;
  insertTemplate(m.value);
  const int n = static_cast<int>(taken.size());
  row_->insertAll(static_cast<size_t>(index_), std::move(taken));
  index_ += n;
}

void FormulaEditor::shortcut() {
  const auto run = letters(index_);
  if (auto m = match(run)) {
    if (!waits(run, *m)) apply(index_, *m);
  } else if (run.size() >= 3) {
    flushAt(index_ - 1, run.back());
  }
}

void FormulaEditor::flushAt(int position, const std::u16string& next) {
  if (position < 0 || position > static_cast<int>(row_->size())) return;
  const auto run = letters(position);
  auto m = match(run);
  if (!m || !waits(run, *m)) return;
  if (!next.empty() && waits(run, *m, next)) return;
  apply(position, *m);
}

// ---- open pieces

// What LaTeX being typed takes: the command's name, then a star and its braced and bracketed
// arguments; anything at all inside an open argument.
bool FormulaEditor::keepsSource(const std::u16string& text, char16_t c) {
  int braces = 0, brackets = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t t = text[i];
    if (t == u'\\') {
      ++i;
    } else if (t == u'{') {
      ++braces;
    } else if (t == u'}') {
      if (braces > 0) --braces;
    } else if (braces == 0 && t == u'[') {
      ++brackets;
    } else if (braces == 0 && t == u']' && brackets > 0) {
      --brackets;
    }
  }
  if (braces > 0 || brackets > 0) return true;
  if (text == u"\\") return true;  // the first character of the name ("\\," is a whole command)
  if (!asciiLetter(text[1])) return false;
  const bool name = std::all_of(text.begin() + 1, text.end(), [](char16_t ch) { return asciiLetter(ch); });
  if (name && (asciiLetter(c) || c == u'*')) return true;
  const bool argumentsSoFar = name || text.back() == u'}' || text.back() == u']' || text.back() == u'*';
  return argumentsSoFar && (c == u'{' || c == u'[');
}

bool FormulaEditor::keeps(const std::u16string& t) const {
  if (!open_ || t.size() != 1) return false;
  const char16_t c = t[0];
  const std::u16string& text = open_->text;
  if (open_->kind == PieceKind::source) return keepsSource(text, c);
  if (open_->kind == PieceKind::unit) {
    if (asciiLetter(c) || asciiDigit(c) || c == 0xB5 || c == 0x3BC || c == 0xB0 || c == 0x3A9 || c == u'/' ||
        c == u'*' || c == u'^')
      return true;
    if (c == u'-') return !text.empty() && (asciiLetter(text.back()) || text.back() == u'^');
    if (c == u' ') return !text.empty() && text.back() != u' ';
    return false;
  }
  // A sign ends a chemical formula: what follows it is the next formula ("H2+O2") or more.
  const bool signed_ = !text.empty() && (text.back() == u'+' || text.back() == u'-');
  if (asciiLetter(c) || asciiDigit(c)) return !signed_;
  if (c == u'+' || c == u'-') return !signed_;
  if (c == u'(' || c == u'^') return !signed_ && (chemical(text) || chemical(text + u"1"));
  if (c == u')')
    return std::count(text.begin(), text.end(), u'(') > std::count(text.begin(), text.end(), u')');
  return false;
}

void FormulaEditor::endRun(const std::u16string& next) {
  if (!open_) {
    flushShortcut();
    return;
  }
  Piece* p = open_;
  open_ = nullptr;
  MathRow* pr = p->parent;
  if (!pr) return;
  const int pi = pr->indexOf(p);
  if (p->kind == PieceKind::source) {
    // Read as LaTeX where it stands; the caret goes to its first empty slot, as for a template.
    AtomPtr gone = pr->removeAt(static_cast<size_t>(pi));
    const std::u16string latex = gone->as<Piece>()->text;
    if (row_ == pr && index_ == pi + 1) {
      index_ = pi;
      if (latex.size() > 1) insertTemplate(latex);
    } else {
      RowPtr r = parseLatex(latex);
      const int n = static_cast<int>(r->size());
      pr->insertAll(static_cast<size_t>(pi), r->removeRange(0, r->size()));
      if (row_ == pr && index_ > pi) index_ += n - 1;
    }
    return;
  }
  if (p->kind == PieceKind::label) {
    if (p->text.empty()) {
      pr->removeAt(static_cast<size_t>(pi));
      pr->insert(static_cast<size_t>(pi), std::make_unique<Sym>(u"\\longrightarrow"));
    }
    return;
  }
  std::u16string sign;
  if (!p->text.empty() && (p->text.back() == u'+' || p->text.back() == u'-')) {
    const bool nextWordChar = next.size() == 1 && (asciiLetter(next[0]) || asciiDigit(next[0]) || next[0] == u'(');
    // "->" after a formula is an arrow, never a charge.
    const bool keep = p->kind == PieceKind::word && !nextWordChar && next != u">" && chemical(p->text);
    if (!keep) {
      sign = std::u16string(1, p->text.back());
      p->text.pop_back();
    }
  }
  if (p->kind == PieceKind::unit)
    while (!p->text.empty() && p->text.back() == u' ') p->text.pop_back();

  std::vector<AtomPtr> replacement;
  bool keepPiece = false;
  const std::u16string text = p->text;
  if (text.empty()) {
  } else if (p->kind == PieceKind::word) {
    if (auto it = capitalWords().find(text); it != capitalWords().end()) {
      RowPtr r = parseLatex(it->second);
      replacement = r->removeRange(0, r->size());
    } else if (chemical(text)) {
      keepPiece = true;
    } else {
      for (auto& c : codePoints(text)) replacement.push_back(std::make_unique<Sym>(c));
    }
  } else if (p->kind == PieceKind::unit) {
    if (isUnit(text)) {
      keepPiece = true;
    } else if (row_ == pr && index_ == pi + 1) {
      // Not a unit after all: its keys are typed again as ordinary keys.
      pr->removeAt(static_cast<size_t>(pi));
      index_ = pi;
      for (auto& c : codePoints(text + sign)) typeRule(c);
      if (open_) endRun(next);
      return;
    } else {
      for (auto& c : codePoints(text))
        if (c != u" ") replacement.push_back(std::make_unique<Sym>(c));
    }
  } else {
    keepPiece = true;
  }
  int count = 1;
  if (!keepPiece) {
    pr->removeAt(static_cast<size_t>(pi));
    count = static_cast<int>(replacement.size());
    pr->insertAll(static_cast<size_t>(pi), std::move(replacement));
    if (row_ == pr && index_ > pi) index_ += count - 1;
  }
  if (!sign.empty()) {
    pr->insert(static_cast<size_t>(pi + count), std::make_unique<Sym>(sign));
    if (row_ == pr && index_ >= pi + count) ++index_;
  }
  if (open_) endRun(next);
}

bool FormulaEditor::resume(const std::u16string& t) {
  if (t.size() != 1 || index_ == 0) return false;
  const char16_t c = t[0];
  if (!asciiLetter(c) && !asciiDigit(c) && c != u'(') return false;
  Atom* before = prev();
  if (Piece* w = before->as<Piece>(); w && w->kind == PieceKind::word && isChemical(w->text, true)) {
    if (chemical(w->text + t) || chemical(w->text + t + u"1")) {
      open_ = w;
      return true;
    }
    return false;
  }
  if (!lowerChar(c) && !asciiDigit(c) && c != u'(') return false;
  int j = index_;
  auto letterOrDigit = [](const Atom* a) {
    const Sym* s = plainSym(a);
    return s && s->text.size() == 1 && (asciiLetter(s->text[0]) || asciiDigit(s->text[0]));
  };
  while (j > 0 && letterOrDigit((*row_)[static_cast<size_t>(j - 1)])) --j;
  int k = j;
  while (k < index_ && !upperChar(plainSym((*row_)[static_cast<size_t>(k)])->text[0])) ++k;
  if (k >= index_) return false;
  std::u16string word;
  for (int i = k; i < index_; ++i) word += plainSym((*row_)[static_cast<size_t>(i)])->text;
  if (!chemical(word + t) && !chemical(word + t + u"1")) return false;
  row_->removeRange(static_cast<size_t>(k), static_cast<size_t>(index_));
  auto piece = std::make_unique<Piece>(PieceKind::word, word);
  open_ = piece.get();
  row_->insert(static_cast<size_t>(k), std::move(piece));
  index_ = k + 1;
  return true;
}

// ---- the rules

void FormulaEditor::typeRule(const std::u16string& t) {
  if (t.empty()) return;
  const std::u16string last = lastTyped_;
  // 1. a selection wraps or goes
  if (hasSelection()) {
    if ((t == u"/" || t == u"(" || t == u"[" || t == u"|") && !tooDeep()) {
      const auto [s, e] = selection();
      auto atoms = row_->removeRange(static_cast<size_t>(s), static_cast<size_t>(e));
      index_ = s;
      anchor_.reset();
      if (t == u"/") {
        auto frac = std::make_unique<Frac>(std::make_unique<MathRow>(std::move(atoms)));
        MathRow* den = frac->den.get();
        put(std::move(frac));
        row_ = den;
        index_ = 0;
      } else {
        const std::u16string right = t == u"(" ? u")" : t == u"[" ? u"]" : u"|";
        put(std::make_unique<Fence>(t, right, std::make_unique<MathRow>(std::move(atoms))));
      }
      return;
    }
    deleteSelection();
  }
  // 2. the open piece
  if (open_) {
    if (open_->kind == PieceKind::label) {
      if (t == u"]") endRun();
      else open_->text += t;
      return;
    }
    if (keeps(t)) {
      open_->text += t;
      return;
    }
    const bool note = open_->kind == PieceKind::word && chemical(signless(open_->text));
    // The space that ends a name being typed ("Delta v/Delta t") only ends the name.
    const bool name = open_->kind == PieceKind::word && capitalWords().count(open_->text);
    endRun(t);
    if (t == u" ") {
      afterChemical_ = note;
      afterNumber_ = false;
      if (!name) leaveOnSpace();
      spaceRow_ = row_;
      spaceIndex_ = index_;
      return;
    }
  }
  // 3.
  if (!isLetter(t)) flushShortcut();
  // 4.
  const bool afterChemical = afterChemical_, afterNumber = afterNumber_;
  afterChemical_ = afterNumber_ = false;
  // 5. differential after an integral
  if (t == u"d" && last == u" ") {
    for (int i = 0; i < index_; ++i)
      if (const Sym* s = plainSym((*row_)[static_cast<size_t>(i)]); s && s->text.find(u"int") != std::u16string::npos) {
        put(std::make_unique<Sym>(u"\\,"));
        put(std::make_unique<Sym>(u"d"));
        return;
      }
  }
  // 6. space
  if (t == u" ") {
    wordBetweenSpaces();
    if (last != u"/" && last != u"^" && last != u"_") {
      Atom* p = prev();
      if (const Piece* w = p ? p->as<Piece>() : nullptr; w && w->kind == PieceKind::word && chemical(w->text))
        afterChemical_ = true;
      if (const Sym* s = plainSym(p); s && (isDigit(s->text) || s->text == u"{,}") && !scriptOf(row_))
        afterNumber_ = true;
      leaveOnSpace();
    }
    spaceRow_ = row_;
    spaceIndex_ = index_;
    return;
  }
  // 7. state arrows
  if (afterChemical && (t == u"v" || t == u"^")) {
    put(std::make_unique<Sym>(t == u"v" ? u"\\downarrow" : u"\\uparrow"));
    return;
  }
  Script* script = scriptOf(row_);
  const bool sub = script && script->sub.get() == row_;
  // 8. subscript of a big operator
  if (sub && bigOperatorBase(script)) {
    if (t == u"^") {
      leave();
      typeRule(t);
      return;
    }
  } else if (sub) {
    // 9. other subscripts
    const Sym* p = plainSym(prev());
    if (p && (p->text == u"+" || p->text == u"-") && !one(t, asciiDigit)) {
      AtomPtr sign = removePrev();
      leave();
      put(std::move(sign));
      typeRule(t);
      return;
    }
    const bool digitsOnly = std::all_of(row_->atoms().begin(), row_->atoms().end(), [](const AtomPtr& a) {
      const Sym* s = plainSym(a.get());
      return s && isDigit(s->text);
    });
    // A subscript begun with digits ends at the first letter after them ("a_1x").
    const bool digitsThenLetter = isLetter(t) && !row_->isEmpty() && digitsOnly;
    if (digitsThenLetter ||
        (!isLetter(t) && !isDigit(t) && !row_->isEmpty() && t != u"+" && t != u"-" && !(t == u"," && digitsOnly))) {
      leave();
      typeRule(t);
      return;
    }
    if (isLetter(t) || isDigit(t) || t == u"+" || t == u"-" || t == u",") {
      put(std::make_unique<Sym>(t));
      if (isLetter(t)) shortcut();
      return;
    }
  } else if (script && script->sup.get() == row_ && !isDigit(t)) {
    // 10. an integer exponent ends at the first key that is no digit
    std::u16string shape;
    for (const auto& a : row_->atoms()) {
      const Sym* s = plainSym(a.get());
      shape += s ? s->text : u"?";
    }
    size_t i = !shape.empty() && shape[0] == u'-' ? 1 : 0;
    const bool integer = i < shape.size() && std::all_of(shape.begin() + static_cast<std::ptrdiff_t>(i), shape.end(), asciiDigit);
    if (integer) {
      leave();
      typeRule(t);
      return;
    }
  }
  // A number as denominator ends at a sign, as a number as exponent does ("1/2+1/3").
  if ((t == u"+" || t == u"-") && row_->parent && row_->parent->as<Frac>() &&
      row_->parent->as<Frac>()->den.get() == row_ && !row_->isEmpty() &&
      std::all_of(row_->atoms().begin(), row_->atoms().end(), [](const AtomPtr& a) {
        const Sym* s = plainSym(a.get());
        return s && (isDigit(s->text) || s->text == u"{,}" || s->text == u".");
      })) {
    leave();
    typeRule(t);
    return;
  }
  // A relation closes the denominators, accents and roots it stands in and goes after them.
  if ((t == u"=" || t == u"<" || t == u">") && closeForRelation(t)) {
    typeRule(t);
    return;
  }
  // 11. general rules
  const Sym* ps = plainSym(prev());
  const std::u16string d = ps ? ps->text : std::u16string();
  if (t == u">" && d == u"\\longleftarrow") {
    removePrev();
    put(std::make_unique<Sym>(u"\\longleftrightarrow"));
    return;
  }
  // "<-" is a reaction arrow only in chemistry: "x<-1" stays a comparison.
  if (t == u"-" && d == u"<" && hasChemistry(*root_)) {
    removePrev();
    put(std::make_unique<Sym>(u"\\longleftarrow"));
    return;
  }
  if (t == u">" && d == u"-" && index_ >= 2) {
    // "<->" outside chemistry ("<-" is a reaction arrow only there).
    const Sym* before = plainSym((*row_)[static_cast<size_t>(index_ - 2)]);
    if (before && before->text == u"<") {
      removePrev();
      removePrev();
      put(std::make_unique<Sym>(u"\\leftrightarrow"));
      return;
    }
  }
  if (t == u">" && (d == u"-" || d == u"=" || d == u"\\le")) {
    const bool chem = hasChemistry(*root_);
    removePrev();
    std::u16string arrow = d == u"\\le" ? (chem ? u"\\longrightleftharpoons" : u"\\Leftrightarrow")
                                        : (chem ? u"\\longrightarrow" : d == u"=" ? u"\\Rightarrow" : u"\\to");
    put(std::make_unique<Sym>(std::move(arrow)));
    return;
  }
  if (t == u"[" && (d == u"\\longrightarrow" || d == u"\\to")) {
    removePrev();
    auto label = std::make_unique<Piece>(PieceKind::label, u"");
    open_ = label.get();
    put(std::move(label));
    return;
  }
  {
    static const std::map<std::pair<std::u16string, std::u16string>, std::u16string> twoKeys = {
        {{u"+", u"-"}, u"\\mp"}, {{u"-", u"+"}, u"\\pm"},  {{u"=", u"<"}, u"\\le"},
        {{u"=", u">"}, u"\\ge"}, {{u"=", u"!"}, u"\\ne"}, {{u"=", u"\\sim"}, u"\\approx"}};
    if (auto it = twoKeys.find({t, d}); it != twoKeys.end() && ps) {
      removePrev();
      put(std::make_unique<Sym>(it->second));
      return;
    }
  }
  if (t == u"." && d == u"." && index_ >= 2) {
    const Sym* before = plainSym((*row_)[static_cast<size_t>(index_ - 2)]);
    if (before && before->text == u".") {
      removePrev();
      removePrev();
      put(std::make_unique<Sym>(u"\\ldots"));
      return;
    }
  }
  if (last != u" " && resume(t)) {
    open_->text += t;
    return;
  }
  if (afterNumber && t.size() == 1) {
    const char16_t c = t[0];
    if (asciiLetter(c) || c == 0xB5 || c == 0x3BC || c == 0xB0 || c == 0x3A9 || c == u'%') {
      auto unit = std::make_unique<Piece>(PieceKind::unit, t);
      open_ = unit.get();
      put(std::move(unit));
      return;
    }
  }
  const bool deep = tooDeep();
  if (t == u"/" && !deep) {
    auto operand = takeOperand();
    const bool any = !operand.empty();
    auto frac = std::make_unique<Frac>(std::make_unique<MathRow>(std::move(operand)));
    MathRow* target = any ? frac->den.get() : frac->num.get();
    put(std::move(frac));
    row_ = target;
    index_ = static_cast<int>(target->size());
    return;
  }
  if (t == u"^" || t == u"_") {
    if (deep) return;
    Script* s = prev() ? prev()->as<Script>() : nullptr;
    if (!s) {
      auto fresh = std::make_unique<Script>();
      s = fresh.get();
      put(std::move(fresh));
    }
    MathRow& target = t == u"^" ? s->ensureSup() : s->ensureSub();
    row_ = &target;
    index_ = static_cast<int>(target.size());
    return;
  }
  if ((t == u"(" || t == u"[") && !deep) {
    enterFence(std::make_unique<Fence>(t, t == u"(" ? u")" : u"]"));
    return;
  }
  if (t == u"|" && !deep) {
    const Fence* f = row_->parent ? row_->parent->as<Fence>() : nullptr;
    if (f && f->right == u"|" && index_ == static_cast<int>(row_->size())) leave();
    else enterFence(std::make_unique<Fence>(u"|", u"|"));
    return;
  }
  if (t == u")" || t == u"]") {
    for (MathRow* r = row_; r && r->parent; r = r->parent->parent) {
      const Fence* f = r->parent->as<Fence>();
      if (f && f->right == t && f->parent) {
        row_ = f->parent;
        index_ = row_->indexOf(f) + 1;
        // Brackets that hold a whole root, exponent or denominator only delimit it: they are
        // dropped, and what comes next goes after it ("sqrt(b^2-4ac)", "e^(i pi)+1").
        if (t == u")" && row_->size() == 1 && delimitedArgument(*row_)) {
          MathRow* arg = row_;
          Fence* fence = (*arg)[0]->as<Fence>();
          auto inner = fence->body->removeRange(0, fence->body->size());
          arg->removeAt(0);
          arg->insertAll(0, std::move(inner));
          index_ = static_cast<int>(arg->size());
          leave();
        }
        return;
      }
    }
    put(std::make_unique<Sym>(t));
    return;
  }
  if (t == u"*") return put(std::make_unique<Sym>(u"\\cdot"));
  if (t == u"{") return put(std::make_unique<Sym>(u"\\{"));
  if (t == u"}") return put(std::make_unique<Sym>(u"\\}"));
  if (t == u"~") return put(std::make_unique<Sym>(u"\\sim"));
  if (t == u"#" || t == u"$" || t == u"%" || t == u"&") return put(std::make_unique<Sym>(u"\\" + t));
  // LaTeX typed as such ("\\frac{1}{2}") is taken as LaTeX once its command ends.
  if (t == u"\\") {
    if (deep) return;
    auto source = std::make_unique<Piece>(PieceKind::source, t);
    open_ = source.get();
    put(std::move(source));
    return;
  }
  // Characters that would change the meaning of the LaTeX around them are typed as symbols.
  if (t == u"^" || t == u"_" || t == u"/" || t == u"(" || t == u"[" || t == u"|") {
    put(std::make_unique<Sym>(t == u"^" || t == u"_" ? u"\\" + t : t));
    return;
  }
  if (!sub && (one(t, upperChar) || (t == u"e" && hasChemistry(*root_)))) {
    auto word = std::make_unique<Piece>(PieceKind::word, t);
    open_ = word.get();
    put(std::move(word));
    return;
  }
  put(std::make_unique<Sym>(t));
  if (isLetter(t)) shortcut();
}

// ---- clean-up and undo

bool FormulaEditor::caretInside(const Atom* atom) const {
  for (const MathRow* r = row_; r && r->parent; r = r->parent->parent)
    if (r->parent == atom) return true;
  return false;
}

// A word of two or more letters typed between spaces ("15% of 80") is upright text with its
// spaces, not a product of letters.
void FormulaEditor::wordBetweenSpaces() {
  if (spaceRow_ != row_ || spaceIndex_ < 0 || index_ - spaceIndex_ < 2 || index_ > static_cast<int>(row_->size()))
    return;
  std::u16string word;
  for (int i = spaceIndex_; i < index_; ++i) {
    const Sym* s = plainSym((*row_)[static_cast<size_t>(i)]);
    if (!s || !isLetter(s->text)) return;
    word += s->text;
  }
  row_->removeRange(static_cast<size_t>(spaceIndex_), static_cast<size_t>(index_));
  index_ = spaceIndex_;
  put(std::make_unique<Piece>(PieceKind::text, u" " + word + u" "));
}

bool FormulaEditor::closeForRelation(const std::u16string& t) {
  auto closes = [](const MathRow* r) {
    const Atom* owner = r->parent;
    if (!owner || !owner->parent) return false;
    if (const Frac* f = owner->as<Frac>()) return f->den.get() == r;
    if (const Root* root = owner->as<Root>()) return root->body.get() == r;
    return owner->atomKind == AtomKind::Accent;
  };
  if (!closes(row_)) return false;
  // A key that joins the one before it into one relation or arrow ("!=", "<=", "->") takes it along.
  static const std::map<std::u16string, std::vector<std::u16string>> joins = {
      {u"=", {u"!", u"\\sim", u"<", u">"}}, {u">", {u"-", u"=", u"\\le"}}, {u"<", {}}};
  AtomPtr carried;
  if (const Sym* p = plainSym(prev())) {
    const auto& before = joins.at(t);
    if (std::find(before.begin(), before.end(), p->text) != before.end()) carried = removePrev();
  }
  while (closes(row_)) leave();
  if (carried) put(std::move(carried));
  return true;
}

bool FormulaEditor::delimitedArgument(const MathRow& row) {
  const Atom* owner = row.parent;
  if (!owner) return false;
  if (const Root* r = owner->as<Root>()) return r->body.get() == &row;
  if (const Script* s = owner->as<Script>()) return s->sup.get() == &row;
  if (const Frac* f = owner->as<Frac>()) return f->den.get() == &row;
  return false;
}

void FormulaEditor::unwrapParens(MathRow& row) {
  if (row.size() != 1) return;
  Fence* f = row[0]->as<Fence>();
  if (!f || f->left != u"(" || f->right != u")" || caretInside(f)) return;
  auto inner = f->body->removeRange(0, f->body->size());
  const int n = static_cast<int>(inner.size());
  AtomPtr gone = row.removeAt(0);
  row.insertAll(0, std::move(inner));
  if (row_ == &row && index_ > 0) index_ += n - 1;
}

void FormulaEditor::cleanRow(MathRow& row) {
  for (int i = static_cast<int>(row.size()) - 1; i >= 0; --i) {
    if (i >= static_cast<int>(row.size())) continue;
    Atom* a = row[static_cast<size_t>(i)];
    for (MathRow* child : a->rows()) cleanRow(*child);
    if (Frac* f = a->as<Frac>()) {
      unwrapParens(*f->num);
      unwrapParens(*f->den);
    } else if (Script* s = a->as<Script>()) {
      if (s->sub && bigOperatorBase(s)) unwrapParens(*s->sub);
      if (row_ == s->sub.get() || row_ == s->sup.get()) continue;
      if (s->sub && s->sub->isEmpty()) s->sub.reset();
      if (s->sup && s->sup->isEmpty()) s->sup.reset();
      if (!s->sub && !s->sup) {
        row.removeAt(static_cast<size_t>(i));
        if (row_ == &row && index_ > i) --index_;
      }
    }
  }
}

void FormulaEditor::cleanup() {
  cleanRow(*root_);
  index_ = std::clamp(index_, 0, static_cast<int>(row_->size()));
  if (anchor_) anchor_ = std::clamp(*anchor_, 0, static_cast<int>(row_->size()));
}

std::vector<int> FormulaEditor::path() const {
  std::vector<int> out{index_};
  for (const MathRow* r = row_; r->parent && r->parent->parent; r = r->parent->parent) {
    const Atom* a = r->parent;
    const auto rows = a->rows();
    const int ri = static_cast<int>(std::find(rows.begin(), rows.end(), r) - rows.begin());
    out.insert(out.begin(), ri);
    out.insert(out.begin(), a->parent->indexOf(a));
  }
  return out;
}

void FormulaEditor::snapshot(bool burst) {
  const int64_t now = clock_();
  const bool merge = burst && lastSnapshot_ && now - *lastSnapshot_ < kBurstMicros && !undo_.empty();
  lastSnapshot_ = burst ? std::optional<int64_t>(now) : std::nullopt;
  redo_.clear();
  if (merge) return;
  undo_.push_back({emit(*root_).latex, path()});
  if (undo_.size() > kUndoSteps) undo_.erase(undo_.begin());
}

void FormulaEditor::restore(const Step& step) {
  root_ = parseLatex(step.latex);
  open_ = nullptr;
  anchor_.reset();
  spaceRow_ = nullptr;
  MathRow* r = root_.get();
  const auto& p = step.path;
  size_t k = 0;
  while (k + 2 < p.size()) {
    const int ai = p[k], ri = p[k + 1];
    if (ai < 0 || ai >= static_cast<int>(r->size())) break;
    const auto rows = (*r)[static_cast<size_t>(ai)]->rows();
    if (ri < 0 || ri >= static_cast<int>(rows.size())) break;
    r = rows[static_cast<size_t>(ri)];
    k += 2;
  }
  row_ = r;
  index_ = std::clamp(p.empty() ? 0 : p.back(), 0, static_cast<int>(r->size()));
}

}  // namespace vellumor::formula
