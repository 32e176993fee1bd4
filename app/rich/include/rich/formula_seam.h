// What rich text needs of a formula editor: `StructuredFormulaEditor` builds the formula from
// typed keys; `SourceFormulaEditor` edits the LaTeX source as plain text (what a page text given
// no editors opens).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "toolkit/events.h"
#include "toolkit/geometry.h"
#include "vellumor_formula/editor.h"

namespace vellumor::rich {

class FormulaEditing {
 public:
  virtual ~FormulaEditing() = default;
  // The LaTeX of the formula being edited (trimmed; empty for an empty formula).
  virtual std::u16string latex() const = 0;
  // Types one character (code point) at the caret; notifies.
  virtual void type(std::u16string_view codePoint) = 0;
  // Ends the current typing run; notifies.
  virtual void finish() = 0;
  virtual void home(bool select = false) = 0;
  virtual int addListener(std::function<void()> listener) = 0;
  virtual void removeListener(int id) = 0;
  // A key for the open formula (arrows, deletion, slots, clipboard, undo, typed text); `close`
  // and `leave` get the direction the text caret goes on. False: not the formula's key.
  virtual bool key(const toolkit::KeyEvent& /*event*/, const std::function<void(bool)>& /*close*/,
                   const std::function<void(bool)>& /*leave*/) {
    return false;
  }
  // Puts the caret nearest a point of the formula's box as shown at `fontSize`.
  virtual void placeCaret(toolkit::Point /*at*/, double /*fontSize*/) {}
  // The LaTeX of the selection inside the formula, as a copy puts it on the clipboard; none
  // without a selection.
  virtual std::optional<std::u16string> selectedLatex() const { return std::nullopt; }
};

// Makes an editor on an initial LaTeX text, caret at its end.
using FormulaEditorFactory = std::function<std::unique_ptr<FormulaEditing>(const std::u16string& latex)>;

class SourceFormulaEditor : public FormulaEditing {
 public:
  explicit SourceFormulaEditor(std::u16string latex = {});
  std::u16string latex() const override;
  void type(std::u16string_view codePoint) override;
  void finish() override { notify(); }
  void home(bool select = false) override;
  int addListener(std::function<void()> listener) override;
  void removeListener(int id) override;

  const std::u16string& source() const { return source_; }
  int caret() const { return caret_; }

 private:
  void notify();
  std::u16string source_;
  int caret_ = 0;
  int anchor_ = 0;
  int nextId_ = 1;
  std::vector<std::pair<int, std::function<void()>>> listeners_;
};

FormulaEditorFactory sourceFormulaEditors();

class StructuredFormulaEditor : public FormulaEditing {
 public:
  explicit StructuredFormulaEditor(const std::u16string& latex = {}) : editor_(latex) {}
  std::u16string latex() const override { return editor_.latex(); }
  void type(std::u16string_view codePoint) override { editor_.type(codePoint); }
  void finish() override { editor_.finish(); }
  void home(bool select = false) override { editor_.home(select); }
  int addListener(std::function<void()> listener) override { return editor_.addListener(std::move(listener)); }
  void removeListener(int id) override { editor_.removeListener(id); }
  bool key(const toolkit::KeyEvent& event, const std::function<void(bool)>& close,
           const std::function<void(bool)>& leave) override;
  void placeCaret(toolkit::Point at, double fontSize) override;
  std::optional<std::u16string> selectedLatex() const override { return editor_.copy(); }
  formula::FormulaEditor& editor() { return editor_; }
  // The size the formula is shown at, for moving up and down between its rows.
  void setFontSize(double size) { fontSize_ = size; }

 private:
  formula::FormulaEditor editor_;
  double fontSize_ = 17 * 1.12;
};

FormulaEditorFactory structuredFormulaEditors();

// The editors a page text opens on its formulas and how it turns a typed "$...$" into LaTeX,
// handed in by the composition root; empty: the LaTeX source as plain text.
using TypedToLatex = std::function<std::u16string(std::u16string_view typed)>;
struct FormulaEditors {
  FormulaEditorFactory make;
  TypedToLatex latexFromTyped;
};
// The structured editors with the typed-formula conversion that goes with them.
FormulaEditors structuredFormulaEditing();

}  // namespace vellumor::rich
