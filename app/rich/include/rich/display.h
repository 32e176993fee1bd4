// Styled text on the toolkit: the span records become toolkit text spans laid out by Pango, and
// each inline formula becomes a view in its placeholder. Formula views come from one seam
// (`FormulaViews`); until the formula painter installs its own, a formula shows its LaTeX
// source in a box.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "toolkit/text.h"
#include "toolkit/text_field.h"
#include "toolkit/view.h"

#include "formula_seam.h"
#include "rich.h"
#include "spans.h"

namespace vellumor::rich {

// The toolkit style of a span style; unset fields come from `base`.
toolkit::TextStyle toolkitStyle(const TextStyle& style, const toolkit::TextStyle& base);
// A toolkit style as the base style of the span builder (always carries a font size).
TextStyle richStyle(const toolkit::TextStyle& style);
toolkit::Color toToolkit(Color c);
Color fromToolkit(toolkit::Color c);

// A tap on a formula that is not open, with the point tapped in the formula's box.
using FormulaTap = std::function<void(toolkit::Point at)>;
// The view of one inline formula: its record, the open editor (or none) and a tap action (or none).
using FormulaViewBuilder = std::function<std::unique_ptr<toolkit::View>(
    const FormulaPlaceholder& formula, FormulaEditing* editor, FormulaTap onTap)>;

// Paints a formula that is not open as its view would, its box's top left at `topLeft`.
using FormulaPaint = std::function<void(toolkit::Canvas& canvas, const FormulaPlaceholder& formula, toolkit::Point topLeft)>;

struct FormulaViews {
  FormulaDimensions dimensions;  // the placeholder size of a formula that is not open
  FormulaViewBuilder view;
  FormulaPaint paint;  // none: each formula's view is built and painted
};

// The LaTeX source in a thin box, sized by `sourceFormulaDimensions`.
FormulaViews sourceFormulaViews();
PlaceholderDimensions sourceFormulaDimensions(const std::u16string& latex, double fontSize);
// Typeset formulas: `InlineFormula` views, measured the same way for every caller.
FormulaViews structuredFormulaViews();
PlaceholderDimensions structuredFormulaDimensions(const std::u16string& latex, double fontSize);
// Installs the typeset views.
void installStructuredFormulas();
// The formula painter installs its views here; nothing installed gives the source boxes.
void installFormulaViews(FormulaViews views);
const FormulaViews& formulaViews();

// Spans for layout and measuring: every placeholder sized by `views.dimensions`.
std::vector<toolkit::TextSpan> toolkitSpans(const std::vector<Span>& spans, const toolkit::TextStyle& base,
                                            const FormulaViews& views = formulaViews());
// Spans and one view per placeholder, as a text field paints them. `view` makes each formula's
// view; none: `views.view` without editor or tap.
toolkit::BuiltText builtText(const std::vector<Span>& spans, const toolkit::TextStyle& base,
                             const std::function<std::unique_ptr<toolkit::View>(const FormulaPlaceholder&)>& view = {},
                             const FormulaViews& views = formulaViews());

// The formulas of a text laid out from `spans` (without views), in their placeholders: a text
// drawn with `Canvas::drawText` at `origin` shows its formulas as a field would.
void paintFormulas(toolkit::Canvas& canvas, const toolkit::TextLayout& layout, const std::vector<Span>& spans,
                   toolkit::Point origin, const FormulaViews& views = formulaViews());

// A read-only paragraph of styled text that wraps to its width, formulas as inline views.
class RichTextView : public toolkit::View {
 public:
  RichTextView(Styled styled, toolkit::TextStyle base, MdTheme theme = {}, double blockAir = 0);
  void setStyled(Styled styled);
  // A line limit and ellipsis (the width comes from the layout); formulas past them are hidden.
  void setParagraph(toolkit::ParagraphStyle para);
  const toolkit::TextLayout& layoutObject() const { return layout_; }
  std::optional<double> baseline() const override { return layout_.baseline(); }

 protected:
  toolkit::Size onLayout(const toolkit::Constraints& c) override;
  void onPaint(toolkit::Canvas& canvas) override;

 private:
  void build(double width);
  Styled styled_;
  toolkit::TextStyle base_;
  MdTheme theme_;
  double blockAir_ = 0;
  toolkit::ParagraphStyle para_;
  double width_ = -1;
  toolkit::TextLayout layout_;
  std::vector<toolkit::View*> inline_;
};

}  // namespace vellumor::rich
