/*
 * Provides two kinds of formula editor through factories that make a new one per call. One holds
 * plain source text, with the selection lying between anchor and caret, and calls its listeners
 * after an edit or caret move. The other passes keys and taps to the formula library, with
 * geometry computed from the editor's current display.
 */
#include "formula_seam.h"

#include <algorithm>

#include "rich.h"
#include "vellumor_formula/views.h"

namespace vellumor::rich {

SourceFormulaEditor::SourceFormulaEditor(std::u16string latex)
    : source_(std::move(latex)), caret_(static_cast<int>(source_.size())), anchor_(caret_) {}

std::u16string SourceFormulaEditor::latex() const { return trim(source_); }

void SourceFormulaEditor::type(std::u16string_view codePoint) {
  const int a = std::min(anchor_, caret_), b = std::max(anchor_, caret_);
  source_.replace(static_cast<size_t>(a), static_cast<size_t>(b - a), codePoint);
  caret_ = anchor_ = a + static_cast<int>(codePoint.size());
  notify();
}

void SourceFormulaEditor::home(bool select) {
  // When selecting, the anchor stays put, so the selection runs from the start to it.
  caret_ = 0;
  if (!select) anchor_ = 0;
  notify();
}

int SourceFormulaEditor::addListener(std::function<void()> listener) {
  listeners_.emplace_back(nextId_, std::move(listener));
  return nextId_++;
}

void SourceFormulaEditor::removeListener(int id) {
  std::erase_if(listeners_, [id](const auto& p) { return p.first == id; });
}

void SourceFormulaEditor::notify() {
  // Iterating over a copy lets a listener add or remove listeners while it is being called.
  auto copy = listeners_;
  for (auto& [id, l] : copy) l();
}

FormulaEditorFactory sourceFormulaEditors() {
  return [](const std::u16string& latex) { return std::make_unique<SourceFormulaEditor>(latex); };
}

bool StructuredFormulaEditor::key(const toolkit::KeyEvent& event, const std::function<void(bool)>& close,
                                  const std::function<void(bool)>& leave) {
  // Geometry is built only if formulaKey asks for it, and it lives here so the returned reference
  // outlasts the lambda.
  std::optional<formula::FormulaGeometry> geometry;
  return formula::formulaKey(
      editor_, event, [&]() -> const formula::FormulaGeometry& { return geometry.emplace(editor_.display(), fontSize_); },
      close, leave);
}

void StructuredFormulaEditor::placeCaret(toolkit::Point at, double fontSize) {
  // The size is kept because key builds its geometry with it later.
  fontSize_ = fontSize;
  const formula::FormulaGeometry g(editor_.display(), fontSize);
  editor_.setCaret(g.nearest(editor_.positions(), at), false);
}

FormulaEditorFactory structuredFormulaEditors() {
  return [](const std::u16string& latex) { return std::make_unique<StructuredFormulaEditor>(latex); };
}

FormulaEditors structuredFormulaEditing() { return {structuredFormulaEditors(), formula::latexFromTyped}; }

}  // namespace vellumor::rich
