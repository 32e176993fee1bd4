/*
 * Builds the tree behind a maths formula and writes it out as LaTeX. Rows hold atoms, atoms hold
 * child rows, and raw parent pointers lead back up; the insert, remove and adopt functions keep
 * those pointers in step with the tree. To write it, emit() runs a Writer that recurses from row()
 * to atom() and back, appending to one string. On the way it records where each row and atom
 * landed, as start and end offsets in UTF-16 units. toLatex() takes that string and trims its
 * ends.
 */
#include "vellumor_formula/model.h"

#include <algorithm>
#include <array>

#include "vellumor_formula/rules.h"

namespace vellumor::formula {

// Goes through insertAll() so that the parent pointers are set and null atoms are dropped here
// too.
MathRow::MathRow(std::vector<AtomPtr> atoms) { insertAll(0, std::move(atoms)); }

MathRow::~MathRow() {
  // Tear down from the back so destruction of a long row is not one deep chain.
  while (!atoms_.empty()) atoms_.pop_back();
}

// A null atom is ignored, and an index past the end appends.
void MathRow::insert(size_t index, AtomPtr atom) {
  if (!atom) return;
  index = std::min(index, atoms_.size());
  // Has to come before the insert, which moves the atom away and leaves this pointer empty.
  atom->parent = this;
  atoms_.insert(atoms_.begin() + static_cast<std::ptrdiff_t>(index), std::move(atom));
}

void MathRow::insertAll(size_t index, std::vector<AtomPtr> atoms) {
  index = std::min(index, atoms_.size());
  // Null entries must not get into the row: the loops over atoms() dereference each one without a
  // check.
  std::erase_if(atoms, [](const AtomPtr& a) { return !a; });
  for (auto& a : atoms) a->parent = this;
  atoms_.insert(atoms_.begin() + static_cast<std::ptrdiff_t>(index), std::make_move_iterator(atoms.begin()),
                std::make_move_iterator(atoms.end()));
}

// Hands the atom over to the caller with its parent cleared, so it does not keep pointing at a row
// it has left. An index out of range gives null.
AtomPtr MathRow::removeAt(size_t index) {
  if (index >= atoms_.size()) return nullptr;
  AtomPtr a = std::move(atoms_[index]);
  atoms_.erase(atoms_.begin() + static_cast<std::ptrdiff_t>(index));
  a->parent = nullptr;
  return a;
}

std::vector<AtomPtr> MathRow::removeRange(size_t start, size_t end) {
  // The range is half open. Clamping end first and then start to end turns a reversed range into
  // an empty one: (4, 2) on five atoms becomes (2, 2) and removes nothing.
  end = std::min(end, atoms_.size());
  start = std::min(start, end);
  std::vector<AtomPtr> out(std::make_move_iterator(atoms_.begin() + static_cast<std::ptrdiff_t>(start)),
                           std::make_move_iterator(atoms_.begin() + static_cast<std::ptrdiff_t>(end)));
  // The moves above left emptied slots in atoms_; this erase takes them out before anything can
  // read them.
  atoms_.erase(atoms_.begin() + static_cast<std::ptrdiff_t>(start), atoms_.begin() + static_cast<std::ptrdiff_t>(end));
  for (auto& a : out) a->parent = nullptr;
  return out;
}

// Compares addresses, not content, so an equal-looking atom elsewhere is not found. Gives -1 when
// the atom is not in this row.
int MathRow::indexOf(const Atom* atom) const {
  for (size_t i = 0; i < atoms_.size(); ++i)
    if (atoms_[i].get() == atom) return static_cast<int>(i);
  return -1;
}

// An atom without child rows also counts as all empty, since the loop then finds nothing to object
// to.
bool Atom::allRowsEmpty() const {
  for (MathRow* r : rows())
    if (!r->isEmpty()) return false;
  return true;
}

// Sets the back pointer and passes the row through. Null is allowed, so optional rows such as a
// script's or a root's degree can take the same path.
RowPtr Atom::adopt(RowPtr row) {
  if (row) row->parent = this;
  return row;
}

// A missing part becomes an empty row, because the writer dereferences num and den without a
// check.
Frac::Frac(RowPtr n, RowPtr d) : Atom(AtomKind::Frac) {
  num = adopt(n ? std::move(n) : std::make_unique<MathRow>());
  den = adopt(d ? std::move(d) : std::make_unique<MathRow>());
}

// Either row may stay null, which differs from being empty: a null sub writes nothing, while an
// empty one still writes "_{}" or a placeholder.
Script::Script(RowPtr b, RowPtr p) : Atom(AtomKind::Script) {
  sub = adopt(std::move(b));
  sup = adopt(std::move(p));
}

MathRow& Script::ensureSub() {
  if (!sub) sub = adopt(std::make_unique<MathRow>());
  return *sub;
}

MathRow& Script::ensureSup() {
  if (!sup) sup = adopt(std::make_unique<MathRow>());
  return *sup;
}

// Lists just the rows that exist, so callers need no null check.
std::vector<MathRow*> Script::rows() const {
  std::vector<MathRow*> out;
  if (sub) out.push_back(sub.get());
  if (sup) out.push_back(sup.get());
  return out;
}

Root::Root(RowPtr b, RowPtr d) : Atom(AtomKind::Root) {
  body = adopt(b ? std::move(b) : std::make_unique<MathRow>());
  // Unlike the body, the degree may stay null, which means the root has none.
  degree = adopt(std::move(d));
}

std::vector<MathRow*> Root::rows() const {
  // Degree before body, the order in which they are written.
  if (degree) return {degree.get(), body.get()};
  return {body.get()};
}

Fence::Fence(std::u16string l, std::u16string r, RowPtr b)
    : Atom(AtomKind::Fence), left(std::move(l)), right(std::move(r)) {
  body = adopt(b ? std::move(b) : std::make_unique<MathRow>());
}

Accent::Accent(std::u16string c, RowPtr b) : Atom(AtomKind::Accent), command(std::move(c)) {
  body = adopt(b ? std::move(b) : std::make_unique<MathRow>());
}

Grid::Grid(std::u16string n, std::vector<std::vector<RowPtr>> c) : Atom(AtomKind::Grid), name(std::move(n)) {
  for (auto& tableRow : c) {
    std::vector<RowPtr> copy;
    // Null cells become empty rows, so rows() and the writer can dereference them all. The table
    // rows may differ in length.
    for (auto& cell : tableRow) copy.push_back(adopt(cell ? std::move(cell) : std::make_unique<MathRow>()));
    cells.push_back(std::move(copy));
  }
}

std::vector<MathRow*> Grid::rows() const {
  std::vector<MathRow*> out;
  for (const auto& r : cells)
    for (const auto& c : r) out.push_back(c.get());
  return out;
}

// The root row has depth 1. Each step goes from a row to its atom and on to the row around that,
// so the numerator of a fraction in the root row has depth 2. Inside a detached atom the count
// starts afresh.
int depthOf(const MathRow& row) {
  int d = 1;
  for (const MathRow* r = &row; r->parent && r->parent->parent; r = r->parent->parent) ++d;
  return d;
}

bool isBigOperator(std::u16string_view t) {
  static constexpr std::array<std::u16string_view, 10> ops = {u"\\int", u"\\iint", u"\\oint", u"\\sum",
                                                               u"\\prod", u"\\lim", u"\\max", u"\\min",
                                                               u"\\bigcup", u"\\bigcap"};
  return std::find(ops.begin(), ops.end(), t) != ops.end();
}

// Drops characters that have a special meaning in LaTeX, so typed text cannot open a group or
// start a command: "50%" becomes "50". "_" and "^" are not in the list and stay.
std::u16string asMaths(std::u16string_view text) {
  std::u16string out;
  for (char16_t c : text)
    if (std::u16string_view(u"\\{}$&#%~").find(c) == std::u16string_view::npos) out.push_back(c);
  return out;
}

namespace {

// Searches depth first and stops at the first sign of chemistry: a label, a chemical word, a raw
// "\ce" or one of two reaction arrows.
bool anyChemistry(const MathRow& row) {
  for (const auto& a : row.atoms()) {
    if (const Piece* p = a->as<Piece>()) {
      if (p->kind == PieceKind::label) return true;
      // Passes false where Writer::piece() passes chemistry_, because whether the formula is
      // chemistry is still being worked out here.
      if (p->kind == PieceKind::word && isChemical(p->text, false)) return true;
      if (p->kind == PieceKind::raw && p->text.starts_with(u"\\ce")) return true;
    } else if (const Sym* s = a->as<Sym>()) {
      if (s->text == u"\\longrightarrow" || s->text == u"\\longrightleftharpoons") return true;
    }
    for (MathRow* r : a->rows())
      if (anyChemistry(*r)) return true;
  }
  return false;
}

// The text with a lone trailing backslash dropped and open braces and brackets closed.
std::u16string balanced(std::u16string t) {
  int braces = 0, brackets = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] == u'\\') {
      if (i + 1 == t.size()) {
        // Left in place, the backslash would escape a brace appended below: "{a\" would end as
        // "{a\}" with its group still open.
        t.pop_back();
        break;
      }
      // Skips the escaped character, so "\{" does not count as an open brace.
      ++i;
    } else if (t[i] == u'{') {
      ++braces;
    } else if (t[i] == u'}') {
      if (braces > 0) --braces;
    } else if (t[i] == u'[' && braces == 0) {
      // Brackets inside a brace group are not counted.
      ++brackets;
    } else if (t[i] == u']' && braces == 0 && brackets > 0) {
      --brackets;
    }
  }
  t.append(static_cast<size_t>(braces), u'}');
  if (braces == 0) t.append(static_cast<size_t>(brackets), u']');
  return t;
}

bool asciiLetterOrDigit(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

// Makes one pass over a tree. Text goes through put() where it may need a separating space; direct
// appends to out_.latex are for text whose place is already settled.
class Writer {
 public:
  // The whole tree is searched for chemistry before anything is written, so a reaction arrow at
  // the end can still affect how a word at the start is read.
  Writer(const MathRow& root, bool editing, const Piece* open)
      : editing_(editing), open_(open), chemistry_(hasChemistry(root)) {}

  // Moves the result out, so it must be the last call on the writer.
  Emitted take() { return std::move(out_); }

  void put(std::u16string_view t) {
    if (t.empty()) return;
    const char16_t c = t[0];
    // A letter straight after a control word would become part of its name: "\alpha" and "x" must
    // give "\alpha x". U+00C0 to U+00FF is treated like the ASCII letters.
    if ((asciiLetterOrDigit(c) || (c >= 0xC0 && c <= 0xFF)) && endsWithControlWord()) out_.latex.push_back(u' ');
    // "\log_a x" stays as it was read rather than "\log_ax", which reads the same.
    else if (asciiLetterOrDigit(c) && pos() == bareEnd_ && pos() > 0 && asciiLetterOrDigit(out_.latex.back()))
      out_.latex.push_back(u' ');
    out_.latex += t;
  }

  void row(const MathRow& r, bool inDegree = false) {
    // A row that already has a range is not written again, so the first range stands.
    if (out_.rows.count(&r)) return;
    const int start = pos();
    if (!r.isEmpty()) {
      const Atom* previous = nullptr;
      const Atom* lastShown = nullptr;  // the last atom that wrote something
      for (const auto& a : r.atoms()) {
        // Added before the atom's start is taken, so this blank belongs to the row's range but not
        // to the atom's.
        if (a->blankBefore && !out_.latex.empty() && out_.latex.back() != u' ') out_.latex.push_back(u' ');
        const int before = pos();
        atom(*a, previous, inDegree, start, lastShown);
        previous = a.get();
        if (pos() > before) lastShown = a.get();
      }
      if (r.blankEnd && !out_.latex.empty() && out_.latex.back() != u' ') out_.latex.push_back(u' ');
    } else if (editing_) {
      // Outside editing an empty row writes nothing, and its range has equal start and end.
      put(kPlaceholder);
    }
    out_.rows[&r] = {start, pos()};
  }

  // The braces lie outside the range recorded for the row.
  void group(const MathRow& r) {
    put(u"{");
    row(r);
    // "{,}" is the decimal comma; a group holding only a comma must not read back as one.
    if (out_.latex.ends_with(u"{,")) out_.latex.push_back(u' ');
    put(u"}");
  }

 private:
  int pos() const { return static_cast<int>(out_.latex.size()); }

  bool endsWithControlWord() const {
    const std::u16string& s = out_.latex;
    size_t i = s.size();
    while (i > 0 && ((s[i - 1] >= u'a' && s[i - 1] <= u'z') || (s[i - 1] >= u'A' && s[i - 1] <= u'Z'))) --i;
    if (i == s.size()) return false;
    size_t slashes = 0;
    while (i > slashes && s[i - 1 - slashes] == u'\\') ++slashes;
    // An odd number of backslashes starts a command, an even number is made of line breaks: "\ab"
    // ends with a control word, "\\ab" does not.
    return slashes % 2 == 1;
  }

  // inDegree concerns the atoms directly in a root's degree. group() does not pass it on, since
  // braces already shield a bracket from the degree's end.
  void atom(const Atom& a, const Atom* previous, bool inDegree, int rowStart, const Atom* lastShown) {
    const int start = pos();
    switch (a.atomKind) {
      case AtomKind::Sym:
      case AtomKind::Take: {
        const auto& t = a.as<Sym>()->text;
        // A bare "]" would end a root's degree early.
        // Symbols that would end the degree, a cell or a fence are written inside a group.
        // An opening "[" too: an argument in brackets before it would reach the degree's "]".
        if ((inDegree && (t == u"]" || t == u"[")) || t == u"\\end" || t == u"\\right" || t == u"\\\\" ||
            t == u"&")
          put(u"{" + t + u"}");
        else
          put(t);
        break;
      }
      case AtomKind::Frac: {
        const Frac& f = *a.as<Frac>();
        put(f.command);
        group(*f.num);
        group(*f.den);
        break;
      }
      case AtomKind::Script: {
        const Script& s = *a.as<Script>();
        // With nothing written before it in its row, or right after another script (which it
        // would join when read back), the script gets an empty base.
        if (!previous || pos() == rowStart || (lastShown && lastShown->atomKind == AtomKind::Script)) put(u"{}");
        if (s.sub) {
          put(u"_");
          // The flag records a wish, and bare() checks that the present content still allows it.
          // Without braces, a two-letter row would keep just its first letter in the subscript.
          // The forms are "_a", "_{\mathrm{max}}" and "_{a+b}".
          if (s.bareSub && bare(*s.sub)) {
            row(*s.sub);
          } else if (!s.italicSub && uprightSub(*s.sub) && !out_.rows.count(s.sub.get())) {
            // Written by hand so the ranges leave out the wrapper. For "x" with subscript "ab" the
            // wrapper fills offsets 2 to 10, the letters get [11, 12) and [12, 13), and the row
            // gets [11, 13).
            put(u"{\\mathrm{");
            const int rs = pos();
            for (const auto& l : s.sub->atoms()) {
              const int ls = pos();
              out_.latex += l->as<Sym>()->text;
              out_.atoms[l.get()] = {ls, pos()};
            }
            out_.rows[s.sub.get()] = {rs, pos()};
            put(u"}}");
          } else {
            group(*s.sub);
          }
        }
        if (s.sup) {
          put(u"^");
          if (s.bareSup && bare(*s.sup)) {
            row(*s.sup);
          } else {
            group(*s.sup);
          }
        }
        if (s.spaceAfter) bareEnd_ = pos();
        break;
      }
      case AtomKind::Root: {
        const Root& r = *a.as<Root>();
        put(u"\\sqrt");
        // An empty degree is only a slot while editing; stored, the root is a square root.
        if (r.degree && (editing_ || !r.degree->isEmpty())) {
          put(u"[");
          row(*r.degree, true);
          put(u"]");
        }
        group(*r.body);
        break;
      }
      case AtomKind::Fence: {
        const Fence& f = *a.as<Fence>();
        put(u"\\left");
        put(f.left);
        row(*f.body);
        put(u"\\right");
        put(f.right);
        break;
      }
      case AtomKind::Accent: {
        const Accent& ac = *a.as<Accent>();
        put(ac.command);
        group(*ac.body);
        break;
      }
      case AtomKind::Grid: {
        const Grid& g = *a.as<Grid>();
        put(u"\\begin{");
        out_.latex += g.name;
        put(u"}");
        // Separators go between rows and cells, never after the last: two by two gives "a&b\\c&d".
        for (size_t i = 0; i < g.cells.size(); ++i) {
          if (i > 0) put(u"\\\\");
          for (size_t j = 0; j < g.cells[i].size(); ++j) {
            if (j > 0) put(u"&");
            row(*g.cells[i][j]);
          }
        }
        put(u"\\end{");
        out_.latex += g.name;
        put(u"}");
        break;
      }
      case AtomKind::Piece:
        piece(*a.as<Piece>(), previous);
        break;
    }
    // The start was taken before put() could add a space, so that space counts as part of this
    // atom: in "\alpha x" the ranges are [0, 6) and [6, 8).
    out_.atoms[&a] = {start, pos()};
  }

  // A script row that LaTeX reads whole without braces: one letter, digit or control word.
  bool bare(const MathRow& r) const {
    // The size test comes first, so r[0] is known to exist when it is read.
    if (r.size() != 1 || out_.rows.count(&r) || r[0]->atomKind != AtomKind::Sym) return false;
    const std::u16string& t = r[0]->as<Sym>()->text;
    if (t.size() == 1) return asciiLetterOrDigit(t[0]);
    // These commands need a partner or an argument after them and cannot stand alone as a script.
    if (t == u"\\right" || t == u"\\end" || t == u"\\left" || t == u"\\begin") return false;
    return t.size() > 1 && t[0] == u'\\' &&
           std::all_of(t.begin() + 1, t.end(), [](char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); });
  }

  static bool uprightSub(const MathRow& sub) {
    // A single letter keeps the usual italic of a variable; two or more are taken as a word.
    if (sub.size() < 2) return false;
    for (const auto& a : sub.atoms()) {
      if (a->atomKind != AtomKind::Sym) return false;
      if (!isLetter(a->as<Sym>()->text)) return false;
    }
    return true;
  }

  void piece(const Piece& p, const Atom* previous) {
    switch (p.kind) {
      case PieceKind::word: {
        if (isChemical(p.text, chemistry_)) {
          const Sym* s = previous ? previous->as<Sym>() : nullptr;
          // Puts a thin space between a coefficient and the formula after it, as in "2\,\ce{...}".
          if (s && isDigit(s->text)) put(u"\\,");
          put(u"\\ce{" + chemPrep(p.text) + u"}");
        } else if (auto it = capitalWords().find(p.text); it != capitalWords().end() && &p != open_) {
          put(it->second);
        } else {
          put(asMaths(p.text));
        }
        break;
      }
      case PieceKind::unit:
        // Text that is not a known unit falls back to plain maths, without the thin space.
        if (isUnit(p.text)) put(u"\\,\\pu{" + unitNice(p.text) + u"}");
        else put(asMaths(trimmed(p.text)));
        break;
      case PieceKind::label:
        if (!p.text.empty()) {
          put(u"\\xrightarrow{\\text{");
          const int s = pos();
          out_.latex += escapeText(p.text);
          // The range covers the escaped text as written, which can be longer than p.text.
          out_.pieces[&p] = {s, pos()};
          put(u"}}");
        } else if (editing_ && &p == open_) {
          put(u"\\xrightarrow{");
          const int s = pos();
          out_.latex += kPlaceholder;
          out_.pieces[&p] = {s, pos()};
          put(u"}");
        } else {
          put(u"\\longrightarrow");
        }
        break;
      case PieceKind::text:
        put(u"\\text{" + escapeText(p.text) + u"}");
        break;
      case PieceKind::raw:
        put(p.text);
        break;
      case PieceKind::source:
        // Shown as typed while it is being typed; otherwise what it will be read as.
        if (editing_ && &p == open_) put(u"\\texttt{" + escapeText(p.text) + u"}");
        else put(balanced(p.text));
        break;
    }
  }

  int bareEnd_ = -1;  // where a script read without braces and with a blank after it ends
  bool editing_;
  // Compared by address and not dereferenced here; null means no piece is being typed.
  const Piece* open_;
  bool chemistry_;
  Emitted out_;
};

}  // namespace

bool hasChemistry(const MathRow& root) { return anyChemistry(root); }

// The ranges are keyed by the addresses of rows and atoms, so they hold until the tree is next
// changed; after an edit, emit again.
Emitted emit(const MathRow& root, bool editing, const Piece* open) {
  Writer w(root, editing, open);
  w.row(root);
  return w.take();
}

// Trims what the reader skips as blank, no more: a leading symbol must survive storing, and so
// must a control space ("\ ") at the end.
std::u16string toLatex(const MathRow& root) {
  const std::u16string t = emit(root).latex;
  // A no-break space (U+00A0) is above this range and is kept.
  auto blank = [](char16_t c) { return c <= u' ' || c == 0x7F; };
  size_t a = 0, b = t.size();
  while (a < b && blank(t[a])) ++a;
  while (b > a && blank(t[b - 1])) {
    size_t slashes = 0;
    while (b - 1 > a + slashes && t[b - 2 - slashes] == u'\\') ++slashes;
    if (slashes % 2 == 1) break;
    --b;
  }
  return t.substr(a, b - a);
}

}  // namespace vellumor::formula
