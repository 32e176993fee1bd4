/*
 * Carries rich text over to the toolkit: it converts colours and styles, turns spans into toolkit
 * spans with boxes for the formulas, and shows or paints the formulas in those boxes. How a
 * formula is measured, shown and painted comes from one shared FormulaViews, which starts as plain
 * LaTeX source and can be replaced by the structured set. builtText makes the views and sizes the
 * boxes, RichTextView adopts the views and places them after the text layout, and paintFormulas
 * draws without a view tree. Formulas and boxes are paired by order alone, so neither list may be
 * reordered.
 */
#include "display.h"

#include <algorithm>
#include <cmath>

#include "toolkit/canvas.h"
#include "toolkit/host.h"
#include "vellumor_formula/views.h"

namespace vellumor::rich {

namespace {

// The source box: LaTeX in the mono face at 80 % of the formula size, a little padding.
constexpr double kSourceScale = 0.8;
constexpr double kPadX = 3;
constexpr double kPadY = 1;
constexpr const char* kSourceFamily = "Latin Modern Mono,monospace";

toolkit::TextStyle sourceStyle(double fontSize, Color colour) {
  toolkit::TextStyle s;
  s.family = kSourceFamily;
  // A formula size of 20 gives 16; the floor of 1 keeps a tiny or zero size from reaching the text
  // layout.
  s.size = std::max(1.0, fontSize * kSourceScale);
  s.color = toToolkit(colour);
  return s;
}

// An empty formula still gets half its font size as width, so it can be seen and hit: at size 20
// that is 10 plus 6 of padding, 16 in all. The baseline moves down by the top padding because
// paintSource draws the text that much lower.
PlaceholderDimensions dimensionsOf(const toolkit::TextLayout& t, double fontSize) {
  PlaceholderDimensions d;
  d.width = std::ceil(std::max(t.width(), fontSize * 0.5) + 2 * kPadX);
  d.height = std::ceil(t.height() + 2 * kPadY);
  d.baselineOffset = t.baseline() + kPadY;
  return d;
}

void paintSource(toolkit::Canvas& canvas, const FormulaPlaceholder& f, const toolkit::TextLayout& text,
                 toolkit::Rect box, bool open) {
  if (f.background) canvas.drawRect(box, toolkit::Paint::fill(toToolkit(*f.background)));
  const toolkit::Color line = toToolkit(f.color).withOpacity(open ? 0.6 : 0.3);
  // The half unit of inset keeps a stroke of width 1, centred on its path, wholly inside the box.
  canvas.drawRoundedRect({box.x + 0.5, box.y + 0.5, box.width - 1, box.height - 1}, 2, toolkit::Paint::stroke(line, 1));
  canvas.drawText(text, {box.x + kPadX, box.y + kPadY});
}

// Shows a formula as its LaTeX source in a thin frame, drawn stronger while an editor is open on
// it. Text and size are settled in the constructor; layout only fits that size to the constraints.
class SourceFormulaView : public toolkit::View {
 public:
  SourceFormulaView(FormulaPlaceholder f, FormulaEditing* editor, FormulaTap onTap)
      : f_(std::move(f)), open_(editor != nullptr), onTap_(std::move(onTap)) {
    // The editor is only read here: a rebuilt text replaces this view after each change.
    if (editor) f_.latex = editor->latex();
    // Comes after the editor's text has been taken over, so the box is measured for what is really
    // shown.
    text_ = toolkit::TextLayout(f_.latex, sourceStyle(f_.fontSize, f_.color));
    dims_ = dimensionsOf(text_, f_.fontSize);
    if (onTap_) setCursor(toolkit::Cursor::Pointer);
  }
  std::optional<double> baseline() const override { return dims_.baselineOffset; }
  const FormulaPlaceholder& formula() const { return f_; }

 protected:
  toolkit::Size onLayout(const toolkit::Constraints& c) override {
    return c.constrain({dims_.width, dims_.height});
  }
  void onPaint(toolkit::Canvas& canvas) override { paintSource(canvas, f_, text_, bounds(), open_); }
  // Without a tap handler the event is left to others. A press is claimed for mouse button 1 and
  // for any button of other pointers; the tap fires on release, and only inside the bounds, so
  // sliding off the formula cancels it.
  bool onPointer(const toolkit::PointerEvent& e) override {
    if (!onTap_) return false;
    if (e.phase == toolkit::PointerPhase::Down) return e.button == 1 || e.kind != toolkit::PointerKind::Mouse;
    if (e.phase == toolkit::PointerPhase::Up) {
      if (bounds().contains(e.position)) {
        auto tap = onTap_;  // the tap may rebuild the text and retire this view
        tap(e.position);
      }
      return true;
    }
    return false;
  }

 private:
  FormulaPlaceholder f_;
  bool open_ = false;
  FormulaTap onTap_;
  PlaceholderDimensions dims_;
  toolkit::TextLayout text_;
};

// Filled on first use with the source views, so text can be shown before anything has been
// installed.
FormulaViews& installed() {
  static FormulaViews views = sourceFormulaViews();
  return views;
}

}  // namespace

toolkit::Color toToolkit(Color c) { return toolkit::Color(c.argb); }
Color fromToolkit(toolkit::Color c) { return Color{c.argb}; }

// Unset fields keep the value of the base, except background, underline and strike: these follow
// the rich style alone, so a base underline is lost when the run has none.
toolkit::TextStyle toolkitStyle(const TextStyle& s, const toolkit::TextStyle& base) {
  toolkit::TextStyle out = base;
  if (s.fontFamily) {
    std::vector<std::u16string> names{*s.fontFamily};
    // Duplicates are dropped and the order kept, as the first name is the preferred one. Fallbacks
    // without a main family are ignored and the base family stays.
    for (const auto& f : s.fontFamilyFallback)
      if (std::find(names.begin(), names.end(), f) == names.end()) names.push_back(f);
    out.family.clear();
    for (const auto& n : names) {
      if (!out.family.empty()) out.family += ',';
      out.family += toUtf8(n);
    }
  }
  if (s.fontSize) out.size = *s.fontSize;
  if (s.fontWeight) out.weight = *s.fontWeight;
  if (s.italic) out.italic = *s.italic;
  if (s.height) out.lineHeight = *s.height;
  if (s.color) out.color = toToolkit(*s.color);
  out.background = s.background ? std::optional(toToolkit(*s.background)) : std::nullopt;
  out.underline = s.decoration & kUnderline;
  out.strike = s.decoration & kLineThrough;
  return out;
}

TextStyle richStyle(const toolkit::TextStyle& s) {
  TextStyle out;
  // The whole family list becomes one name, commas included; toolkitStyle writes it out again
  // unchanged.
  out.fontFamily = fromUtf8(s.family);
  out.fontSize = s.size;
  out.fontWeight = s.weight;
  out.italic = s.italic;
  // A line height of 0 means none was set, and it is left unset here too.
  if (s.lineHeight > 0) out.height = s.lineHeight;
  out.color = fromToolkit(s.color);
  if (s.background) out.background = fromToolkit(*s.background);
  out.decoration = static_cast<uint8_t>((s.underline ? kUnderline : 0) | (s.strike ? kLineThrough : 0));
  return out;
}

PlaceholderDimensions sourceFormulaDimensions(const std::u16string& latex, double fontSize) {
  // The colour only fills the style and has no bearing on the size.
  return dimensionsOf(toolkit::TextLayout(latex, sourceStyle(fontSize, Color{0xFF000000})), fontSize);
}

FormulaViews sourceFormulaViews() {
  return {sourceFormulaDimensions,
          [](const FormulaPlaceholder& f, FormulaEditing* editor, FormulaTap onTap) {
            return std::make_unique<SourceFormulaView>(f, editor, std::move(onTap));
          },
          [](toolkit::Canvas& canvas, const FormulaPlaceholder& f, toolkit::Point at) {
            // Lays the text out again at each call, with the same functions as the view, so
            // painted and hosted formulas agree in size.
            const toolkit::TextLayout text(f.latex, sourceStyle(f.fontSize, f.color));
            const PlaceholderDimensions d = dimensionsOf(text, f.fontSize);
            paintSource(canvas, f, text, {at.x, at.y, d.width, d.height}, false);
          }};
}

PlaceholderDimensions structuredFormulaDimensions(const std::u16string& latex, double fontSize) {
  const formula::FormulaDimensions d = formula::InlineFormula::dimensions(latex, fontSize);
  PlaceholderDimensions out;
  out.width = d.width;
  out.height = d.height;
  out.baselineOffset = d.baselineOffset;
  return out;
}

formula::InlineFormula inlineFormula(const FormulaPlaceholder& f) {
  formula::InlineFormula v;
  v.latex = f.latex;
  v.fontSize = f.fontSize;
  v.color = toToolkit(f.color);
  if (f.background) v.background = toToolkit(*f.background);
  return v;
}

FormulaViews structuredFormulaViews() {
  return {structuredFormulaDimensions,
          [](const FormulaPlaceholder& f, FormulaEditing* editor, FormulaTap onTap) {
            formula::InlineFormula v = inlineFormula(f);
            // A structured editor is passed on by address, its font size brought in line with the
            // text first. Any other editor only lends its present LaTeX.
            if (auto* s = dynamic_cast<StructuredFormulaEditor*>(editor)) {
              s->setFontSize(f.fontSize);
              v.editor = &s->editor();
            }
            else if (editor) v.latex = editor->latex();
            v.onTap = std::move(onTap);
            return v.build();
          },
          [](toolkit::Canvas& canvas, const FormulaPlaceholder& f, toolkit::Point at) {
            inlineFormula(f).paint(canvas, at);
          }};
}

void installStructuredFormulas() {
  installFormulaViews(structuredFormulaViews());
}

// Fills the gaps before the set is stored: a missing measure falls back on the source one. A view
// without a painter is kept as it is, and paintFormulas then paints through the view. Views that
// already exist are not rebuilt.
void installFormulaViews(FormulaViews views) {
  if (!views.dimensions) views.dimensions = sourceFormulaDimensions;
  if (!views.view) {
    // A painter only fits the views it paints like.
    views.view = sourceFormulaViews().view;
    views.paint = sourceFormulaViews().paint;
  }
  installed() = std::move(views);
}

const FormulaViews& formulaViews() { return installed(); }

// Gives exactly one toolkit span for each input span, in the same order.
std::vector<toolkit::TextSpan> toolkitSpans(const std::vector<Span>& spans, const toolkit::TextStyle& base,
                                            const FormulaViews& views) {
  std::vector<toolkit::TextSpan> out;
  out.reserve(spans.size());
  for (const Span& span : spans) {
    if (const auto* run = std::get_if<TextRun>(&span)) {
      out.emplace_back(run->text, toolkitStyle(run->style, base));
      continue;
    }
    const auto& f = std::get<FormulaPlaceholder>(span);
    // Without a measuring function the box starts at zero size; builtText relies on this and fills
    // in the size later.
    const PlaceholderDimensions d = views.dimensions ? views.dimensions(f.latex, f.fontSize) : PlaceholderDimensions{};
    toolkit::TextStyle st = base;
    st.size = f.fontSize;
    out.push_back(toolkit::TextSpan::inlineBox({d.width, d.height}, d.baselineOffset, st));
  }
  return out;
}

toolkit::BuiltText builtText(const std::vector<Span>& spans, const toolkit::TextStyle& base,
                             const std::function<std::unique_ptr<toolkit::View>(const FormulaPlaceholder&)>& view,
                             const FormulaViews& views) {
  // Each placeholder takes the size of its own view, so no formula is measured twice.
  FormulaViews sized = views;
  // Must be cleared before toolkitSpans runs, or each formula would be measured there and again by
  // its view below.
  sized.dimensions = nullptr;
  toolkit::BuiltText out;
  out.spans = toolkitSpans(spans, base, sized);
  size_t next = 0;
  for (const Span& span : spans) {
    const auto* f = std::get_if<FormulaPlaceholder>(&span);
    if (!f) continue;
    // The caller's factory wins; the default view has neither an editor nor a tap handler.
    auto v = view ? view(*f) : views.view(*f, nullptr, {});
    // Without bounds the view takes its natural size; RichTextView measures again once it knows
    // its width.
    const toolkit::Size s = v->layout(toolkit::Constraints::unbounded());
    while (next < out.spans.size() && !out.spans[next].placeholder) ++next;
    // The index has just moved past text runs to the next box: with text, formula, text, formula
    // it stops at 1 and then at 3.
    if (next < out.spans.size()) {
      out.spans[next].placeholder->size = s;
      // A view that reports no baseline stands with its bottom edge on the line.
      out.spans[next].placeholder->baseline = v->baseline().value_or(s.height);
      ++next;
    }
    out.inlineViews.push_back(std::move(v));
  }
  return out;
}

void paintFormulas(toolkit::Canvas& canvas, const toolkit::TextLayout& layout, const std::vector<Span>& spans,
                   toolkit::Point origin, const FormulaViews& views) {
  const std::vector<toolkit::Rect> boxes = layout.placeholderRects();
  size_t next = 0;
  for (const Span& span : spans) {
    const auto* f = std::get_if<FormulaPlaceholder>(&span);
    if (!f) continue;
    // The layout may hold fewer boxes than there are formulas; the rest then have no place to be
    // drawn.
    if (next >= boxes.size()) break;
    // The index moves on before the skips below, so a formula left out does not shift the boxes of
    // those after it.
    const toolkit::Rect box = boxes[next++];
    if (box.y >= layout.height()) continue;  // on a line cut off by a line limit
    const toolkit::Point at{origin.x + box.x, origin.y + box.y};
    if (canvas.quickReject({at.x, at.y, box.width, box.height})) continue;
    if (views.paint) {
      views.paint(canvas, *f, at);
      continue;
    }
    auto v = views.view(*f, nullptr, {});
    // The view is made to fill the box the layout reserved; it paints from its own origin, hence
    // the translation.
    v->layout(toolkit::Constraints::tight({box.width, box.height}));
    canvas.save();
    canvas.translate(at.x, at.y);
    v->paint(canvas);
    canvas.restore();
  }
}

RichTextView::RichTextView(Styled styled, toolkit::TextStyle base, MdTheme theme, double blockAir)
    : styled_(std::move(styled)), base_(std::move(base)), theme_(theme), blockAir_(blockAir) {}

void RichTextView::setStyled(Styled styled) {
  styled_ = std::move(styled);
  // No layout width equals -1, so the next layout is sure to rebuild. setParagraph uses the same
  // mark.
  width_ = -1;
  markNeedsLayout();
  markNeedsPaint();
}

void RichTextView::setParagraph(toolkit::ParagraphStyle para) {
  para_ = para;
  width_ = -1;
  markNeedsLayout();
  markNeedsPaint();
}

void RichTextView::build(double width) {
  // A tap on one of these views can lead here while its handler still runs, so they are handed to
  // the host and not destroyed on the spot.
  for (toolkit::View* v : inline_) toolkit::Host::instance().retire(removeChild(v));
  inline_.clear();
  SpanOptions o;
  o.blockAir = blockAir_;
  toolkit::BuiltText built = builtText(styledSpans(styled_, richStyle(base_), theme_, o), base_);
  size_t next = 0;
  for (toolkit::TextSpan& span : built.spans) {
    if (!span.placeholder || next >= built.inlineViews.size()) continue;
    toolkit::View* v = addChild(std::move(built.inlineViews[next++]));
    // Now the real width is known, so a formula too wide for it can adapt. The new size must reach
    // the span before the text layout is made, as line breaks depend on it.
    const toolkit::Size s = v->layout(toolkit::Constraints::loose({width, toolkit::kInfinity}));
    span.placeholder->size = s;
    span.placeholder->baseline = v->baseline().value_or(s.height);
    inline_.push_back(v);
  }
  // Empty text gets one empty run, so the layout still receives the base style.
  if (built.spans.empty()) built.spans.emplace_back(u"", base_);
  toolkit::ParagraphStyle para = para_;
  para.maxWidth = width;
  layout_ = toolkit::TextLayout(std::move(built.spans), para);
  width_ = width;
}

toolkit::Size RichTextView::onLayout(const toolkit::Constraints& c) {
  const double width = c.hasBoundedWidth() ? c.maxWidth : toolkit::kInfinity;
  // Infinity equals itself, so an unbounded view is not rebuilt at each pass either. Only a new
  // width or a reset mark costs a rebuild.
  if (width != width_) build(width);
  const auto boxes = layout_.placeholderRects();
  const auto lines = layout_.lines();
  for (size_t i = 0; i < inline_.size() && i < boxes.size(); ++i) {
    inline_[i]->layout(toolkit::Constraints::loose({width, toolkit::kInfinity}));
    inline_[i]->setPosition({boxes[i].x, boxes[i].y});
    // Past the last line shown, or cut off by the ellipsis on it.
    bool shown = !lines.empty() && boxes[i].y < layout_.height();
    if (shown && layout_.isEllipsized()) {
      const toolkit::LineMetrics& last = lines[std::min(lines.size(), size_t(std::max(1, layout_.lineCount()))) - 1];
      // A box belongs to the last line when its middle lies at or below that line's top. It is
      // hidden if it ends more than half a unit past the line: with a line ending at 100, a box
      // ending at 100.4 shows and one at 101 does not.
      if (boxes[i].y + boxes[i].height / 2 >= last.top && boxes[i].right() > last.left + last.width + 0.5) shown = false;
    }
    inline_[i]->setVisible(shown);
  }
  // A bounded width is taken in full; otherwise the text's own width is rounded up so the last
  // glyph is not cut.
  return c.constrain({c.hasBoundedWidth() ? c.maxWidth : std::ceil(layout_.width()), std::ceil(layout_.height())});
}

// Draws the text alone, as the formulas are child views with positions of their own.
void RichTextView::onPaint(toolkit::Canvas& canvas) { canvas.drawText(layout_, {0, 0}); }

}  // namespace vellumor::rich
