// The structured formula editor: typed keys become fractions, scripts, fences, arrows, chemical
// formulas, units and shortcut expansions; caret and selection move through the tree; undo keeps
// bursts of quick keys as one step. UI thread only.
//
// Every changing operation notifies once when it is done. Undo and redo replace the whole tree,
// so listeners re-read everything (never keep atom or row pointers across a notification).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vellumor_formula/model.h"
#include "vellumor_formula/rules.h"

namespace vellumor::formula {

struct Caret {
  MathRow* row = nullptr;
  int index = 0;
  friend bool operator==(const Caret&, const Caret&) = default;
};

struct CaretHash {
  size_t operator()(const Caret& c) const {
    return std::hash<const void*>()(c.row) ^ (std::hash<int>()(c.index) * 0x9E3779B97F4A7C15ull);
  }
};

class FormulaEditor {
 public:
  // Microseconds of any monotonic clock; tests inject their own.
  using Clock = std::function<int64_t()>;
  static constexpr int64_t kBurstMicros = 900000;
  static constexpr size_t kUndoSteps = 200;

  explicit FormulaEditor(std::u16string_view latex = {}, Clock clock = {});
  FormulaEditor(const FormulaEditor&) = delete;
  FormulaEditor& operator=(const FormulaEditor&) = delete;

  int addListener(std::function<void()> listener);
  void removeListener(int id);

  std::u16string latex() const { return toLatex(*root_); }
  Emitted display() const { return emit(*root_, true, open_); }
  bool chemistry() const { return hasChemistry(*root_); }
  const MathRow& root() const { return *root_; }
  Caret caret() const { return {row_, index_}; }
  std::optional<int> anchor() const { return anchor_; }
  bool hasSelection() const { return anchor_ && *anchor_ != index_; }
  std::pair<int, int> selection() const;
  const Piece* openPiece() const { return open_; }
  size_t undoSteps() const { return undo_.size(); }
  // Expires with the editor, for answers that arrive later (the clipboard's).
  std::weak_ptr<const int> lifetime() const { return life_; }

  void type(std::u16string_view text);
  void finish();
  void setCaret(Caret caret, bool select = false);
  void home(bool select = false);
  void end(bool select = false);
  void moveBy(int step, bool select = false);
  std::vector<Caret> positions() const;
  void backspace();
  void deleteForward();
  void nextBox();
  void undo();
  void redo();
  std::optional<std::u16string> copy() const;
  std::optional<std::u16string> cut();
  void paste(std::u16string_view text);
  void selectAll();
  void insert(std::u16string_view latex);

 private:
  struct Step {
    std::u16string latex;
    std::vector<int> path;
  };

  void notify();
  void typeRule(const std::u16string& t);
  bool keeps(const std::u16string& t) const;
  static bool keepsSource(const std::u16string& text, char16_t c);
  void endRun(const std::u16string& next = {});
  bool resume(const std::u16string& t);
  void shortcut();
  void flushAt(int position, const std::u16string& next = {});
  void flushShortcut() { flushAt(index_); }
  struct Match {
    int length = 0;
    std::u16string key, value;
  };
  std::vector<std::u16string> letters(int position) const;
  std::optional<Match> match(const std::vector<std::u16string>& run) const;
  bool waits(const std::vector<std::u16string>& run, const Match& m, const std::u16string& next = {}) const;
  void apply(int position, const Match& m);
  void insertTemplate(std::u16string_view latex);
  std::vector<AtomPtr> takeOperand();
  void leave();
  void leaveOnSpace();
  void enterFence(std::unique_ptr<Fence> fence);
  void put(AtomPtr atom);
  AtomPtr removePrev();
  void deleteSelection();
  void cleanup();
  void cleanRow(MathRow& row);
  void unwrapParens(MathRow& row);
  static bool delimitedArgument(const MathRow& row);
  bool closeForRelation(const std::u16string& t);
  void wordBetweenSpaces();
  void snapshot(bool burst = false);
  std::vector<int> path() const;
  void restore(const Step& step);
  void reset();
  void backspaceRule();
  void extendTo(Caret target);
  std::vector<Caret> chain(Caret c) const;
  bool inTree(const MathRow* row) const;
  bool caretInside(const Atom* atom) const;
  void forgetOpenIn(const Atom* atom);
  bool tooDeep() const;
  bool chemical(std::u16string_view text) const { return isChemical(text, hasChemistry(*root_)); }
  bool inSub() const;
  Atom* prev() const { return index_ > 0 ? (*row_)[static_cast<size_t>(index_ - 1)] : nullptr; }

  Clock clock_;
  std::shared_ptr<const int> life_ = std::make_shared<const int>(0);
  RowPtr root_;
  MathRow* row_ = nullptr;
  int index_ = 0;
  std::optional<int> anchor_;
  Piece* open_ = nullptr;
  bool afterChemical_ = false;
  bool afterNumber_ = false;
  std::u16string lastTyped_;
  // Where the last space was typed (compared, never followed: the row may be gone).
  const MathRow* spaceRow_ = nullptr;
  int spaceIndex_ = -1;
  std::vector<Step> undo_, redo_;
  std::optional<int64_t> lastSnapshot_;  // none: long ago
  int nextListener_ = 1;
  std::map<int, std::function<void()>> listeners_;
};

// Plain typed text (between dollar signs in rich text) as stored LaTeX: text holding a backslash
// is read as LaTeX; anything else is typed key by key into a fresh editor.
std::u16string latexFromTyped(std::u16string_view text);

// Code points of a UTF-16 text (a surrogate pair is one; a lone surrogate stands alone).
std::vector<std::u16string> codePoints(std::u16string_view text);

}  // namespace vellumor::formula
