// The controller behind every editable rich text of a note: the text field's value plus the
// style marks, the pending styles, the typing rules and the inline formula being edited.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "shell/design.h"
#include "toolkit/text_field.h"
#include "toolkit/view.h"

#include "autoformat.h"
#include "display.h"
#include "edit.h"
#include "formula_seam.h"
#include "rich.h"
#include "spans.h"

namespace vellumor::rich {

// The colours the page text takes from the application theme: the editor theme's primary
// colour is the design system's accent.
struct PageTextTheme {
  static constexpr Color primary{shell::Ds::accent.argb};
  static constexpr double selectionOpacity = 0.28;
  static constexpr double openFormulaOpacity = 0.07;
};

TextValue fromToolkit(const toolkit::TextEditingValue& v);
toolkit::TextEditingValue toToolkit(const TextValue& v);
// The list formatter, for the field's formatter list.
toolkit::InputFormatter markdownInputFormatter();

class PageText : public toolkit::TextEditingController {
 public:
  struct Snapshot {
    std::vector<Mark> marks;
    toolkit::TextEditingValue value;
  };
  using Preview = SpanOptions::Preview;

  // No editors or conversion given: formulas are edited as their LaTeX source.
  explicit PageText(FormulaEditorFactory editors = {}, LatexFromTyped latexFromTyped = {});
  ~PageText() override;

  Styled styled() const { return {text(), marks_}; }
  std::u16string markdown() const;
  const std::vector<Mark>& marks() const { return marks_; }
  const std::optional<StyleSet>& pending() const { return pending_; }
  int revision() const { return revision_; }
  const std::optional<Preview>& preview() const { return preview_; }
  double blockAir() const { return blockAir_; }
  void setBlockAir(double air) { blockAir_ = air; }
  bool focused() const { return focused_; }
  void setFocused(bool focused);
  FormulaEditing* formula() const { return formula_.get(); }
  int formulaAt() const { return formulaAt_; }
  double formulaSize() const { return formulaSize_; }
  // The focus node of the field showing this controller; a tap on a formula focuses it.
  void setFocus(toolkit::View* focus) { focus_ = focus; }

  Snapshot snap() const { return {marks_, value()}; }
  void restore(const Snapshot& s);
  void format(const ToggleResult& r);
  void apply(const Styled& styled, TextSelection selection, std::optional<StyleSet> pending = std::nullopt);
  void load(std::u16string_view markdown, std::optional<int> caret = std::nullopt);
  void insertCopied(const Styled& part);
  void showPreview(std::optional<Preview> preview);

  // Every edit of the field arrives here.
  void setValue(toolkit::TextEditingValue v) override;
  void insertFormula();
  void openFormula(int at, bool atStart = false, std::u16string_view keys = {});
  // Opens the formula at `at` with its caret nearest `point` of its box shown at `fontSize`.
  void openFormulaAt(int at, toolkit::Point point, double fontSize);
  // True when the formula was empty and has been removed.
  bool closeFormula(bool forward = true);

  toolkit::BuiltText buildText(const toolkit::TextStyle& style, bool withComposing) const override;

  struct Change {
    int start = 0;
    int end = 0;
    std::u16string text;
    bool operator==(const Change&) const = default;
  };
  // Where a change from the old value to the new text happened: [start, end) became text.
  static Change changed(const toolkit::TextEditingValue& old, const std::u16string& text);

 private:
  void set(toolkit::TextEditingValue v);        // revision + 1, notifies even when equal
  void show(toolkit::TextEditingValue v);       // notifies even when equal
  void formulaChanged();
  void formulaChanged0(int at, const std::u16string& latex);
  void dropFormula();
  Span formulaSpan(const std::u16string& latex, const TextStyle& style, int offset,
                   std::optional<Color> background) const;
  std::unique_ptr<toolkit::View> formulaView(const FormulaPlaceholder& f) const;

  FormulaEditorFactory editors_;
  LatexFromTyped latexFromTyped_;
  std::vector<Mark> marks_;
  std::optional<StyleSet> pending_;
  int revision_ = 0;
  std::optional<Preview> preview_;
  double blockAir_ = 0;
  bool focused_ = false;
  std::unique_ptr<FormulaEditing> formula_;
  int formulaListener_ = 0;
  int formulaAt_ = -1;
  toolkit::View* focus_ = nullptr;
  mutable double formulaSize_ = 17 * 1.12;
};

// Sets a field up for a page text: the controller, the list formatter, the controller's own
// selection painting, the caret colour and the focus node the formula taps use. The owner still
// reports focus changes through `PageText::setFocused`.
void attachPageText(toolkit::TextField& field, const std::shared_ptr<PageText>& controller);

}  // namespace vellumor::rich
