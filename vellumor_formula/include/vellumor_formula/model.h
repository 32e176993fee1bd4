// The structured formula: rows of atoms, written to LaTeX by `emit` (with the source range of
// every atom, row and label text) and read back by the total reader `parseLatex`.
//
// Rows own their atoms and atoms own their child rows; `parent` links are borrowed and kept
// right by every operation. All texts are UTF-16 and all ranges UTF-16 code unit offsets.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vellumor::formula {

struct Atom;
class MathRow;
using AtomPtr = std::unique_ptr<Atom>;
using RowPtr = std::unique_ptr<MathRow>;

// Deeper input is kept as raw LaTeX, so no reader, writer or walk recurses without bound.
inline constexpr int kMaxDepth = 256;

class MathRow {
 public:
  explicit MathRow(std::vector<AtomPtr> atoms = {});
  MathRow(const MathRow&) = delete;
  MathRow& operator=(const MathRow&) = delete;
  ~MathRow();

  Atom* parent = nullptr;
  bool blankEnd = false;  // read with a blank after its last atom ("a & b"), written back as read

  size_t size() const { return atoms_.size(); }
  bool isEmpty() const { return atoms_.empty(); }
  Atom* operator[](size_t i) const { return atoms_[i].get(); }
  const std::vector<AtomPtr>& atoms() const { return atoms_; }

  void insert(size_t index, AtomPtr atom);
  void insertAll(size_t index, std::vector<AtomPtr> atoms);
  void append(AtomPtr atom) { insert(atoms_.size(), std::move(atom)); }
  AtomPtr removeAt(size_t index);
  std::vector<AtomPtr> removeRange(size_t start, size_t end);
  int indexOf(const Atom* atom) const;

 private:
  std::vector<AtomPtr> atoms_;
};

enum class AtomKind { Sym, Take, Piece, Frac, Script, Root, Fence, Accent, Grid };
// `source`: LaTeX being typed after a backslash, read as LaTeX once its command ends.
enum class PieceKind { word, unit, label, text, raw, source };

struct Atom {
  explicit Atom(AtomKind k) : atomKind(k) {}
  Atom(const Atom&) = delete;
  Atom& operator=(const Atom&) = delete;
  virtual ~Atom() = default;

  const AtomKind atomKind;
  MathRow* parent = nullptr;
  // A blank stood before it in the LaTeX it was read from ("g = 9.81"); written back so a stored
  // formula keeps its spacing. Typed atoms have none.
  bool blankBefore = false;
  // Child rows in caret order; absent optional rows are left out.
  virtual std::vector<MathRow*> rows() const { return {}; }
  bool hasRows() const { return !rows().empty(); }
  bool allRowsEmpty() const;

  template <class T>
  T* as() {
    return T::is(atomKind) ? static_cast<T*>(this) : nullptr;
  }
  template <class T>
  const T* as() const {
    return T::is(atomKind) ? static_cast<const T*>(this) : nullptr;
  }

 protected:
  RowPtr adopt(RowPtr row);
};

struct Sym : Atom {
  explicit Sym(std::u16string t) : Atom(AtomKind::Sym), text(std::move(t)) {}
  std::u16string text;
  static bool is(AtomKind k) { return k == AtomKind::Sym || k == AtomKind::Take; }

 protected:
  Sym(AtomKind k, std::u16string t) : Atom(k), text(std::move(t)) {}
};

// The "#@" slot of a template: receives the selection or the operand; writes nothing.
struct Take : Sym {
  Take() : Sym(AtomKind::Take, {}) {}
  static bool is(AtomKind k) { return k == AtomKind::Take; }
};

struct Piece : Atom {
  Piece(PieceKind k, std::u16string t) : Atom(AtomKind::Piece), kind(k), text(std::move(t)) {}
  PieceKind kind;
  std::u16string text;
  static bool is(AtomKind k) { return k == AtomKind::Piece; }
};

struct Frac : Atom {
  Frac(RowPtr n = nullptr, RowPtr d = nullptr);
  RowPtr num, den;
  std::u16string command = u"\\frac";  // "\dfrac" and "\tfrac" are written back as read
  std::vector<MathRow*> rows() const override { return {num.get(), den.get()}; }
  static bool is(AtomKind k) { return k == AtomKind::Frac; }
};

// Scripts of the atom before it in the same row.
struct Script : Atom {
  Script(RowPtr sub = nullptr, RowPtr sup = nullptr);
  RowPtr sub, sup;
  // A subscript of plain letters read from LaTeX ("a_{ij}") stays italic; typed letters are upright.
  bool italicSub = false;
  // A one-symbol script read without braces ("x^2") is written back without them.
  bool bareSub = false, bareSup = false;
  bool spaceAfter = false;  // a blank stood after the script read without braces ("x^2 y")
  MathRow& ensureSub();
  MathRow& ensureSup();
  std::vector<MathRow*> rows() const override;
  static bool is(AtomKind k) { return k == AtomKind::Script; }
};

struct Root : Atom {
  Root(RowPtr body = nullptr, RowPtr degree = nullptr);
  RowPtr body, degree;
  std::vector<MathRow*> rows() const override;
  static bool is(AtomKind k) { return k == AtomKind::Root; }
};

struct Fence : Atom {
  Fence(std::u16string l, std::u16string r, RowPtr body = nullptr);
  std::u16string left, right;
  RowPtr body;
  std::vector<MathRow*> rows() const override { return {body.get()}; }
  static bool is(AtomKind k) { return k == AtomKind::Fence; }
};

struct Accent : Atom {
  Accent(std::u16string c, RowPtr body = nullptr);
  std::u16string command;
  RowPtr body;
  std::vector<MathRow*> rows() const override { return {body.get()}; }
  static bool is(AtomKind k) { return k == AtomKind::Accent; }
};

struct Grid : Atom {
  Grid(std::u16string n, std::vector<std::vector<RowPtr>> cells);
  std::u16string name;
  std::vector<std::vector<RowPtr>> cells;
  std::vector<MathRow*> rows() const override;
  static bool is(AtomKind k) { return k == AtomKind::Grid; }
};

struct Range {
  int start = 0, end = 0;
  bool contains(Range o) const { return start <= o.start && o.end <= end; }
  friend bool operator==(Range, Range) = default;
};

struct Emitted {
  std::u16string latex;
  std::unordered_map<const Atom*, Range> atoms;
  std::unordered_map<const MathRow*, Range> rows;
  std::unordered_map<const Piece*, Range> pieces;  // label pieces: their editable text
};

inline constexpr std::u16string_view kPlaceholder = u"{\\color{#C3CBD7}\\square}";

Emitted emit(const MathRow& root, bool editing = false, const Piece* open = nullptr);
std::u16string toLatex(const MathRow& root);
bool hasChemistry(const MathRow& root);
std::u16string asMaths(std::u16string_view text);
// Never fails: a command it has no atom for is kept with its arguments as a raw piece that is
// written back byte for byte, and so is a group, environment, "\\ce" or "\\pu" whose text the
// writer would not give back exactly.
RowPtr parseLatex(std::u16string_view text);

// Held while the formula engine's shared tables and caches are used: they are built on first use
// and not safe to build from two threads at once.
std::mutex& typesetLock();

// Rows from the root down to `row` (1 for the root itself).
int depthOf(const MathRow& row);

bool isBigOperator(std::u16string_view text);

}  // namespace vellumor::formula
