#include "text_box_layout.h"

#include "rich/display.h"
#include "rich/spans.h"
#include "toolkit/canvas.h"

namespace vellumor::notes {
toolkit::TextStyle textBoxStyle(double size, double lineHeight) {
  toolkit::TextStyle s;
  s.family = "Nunito";
  s.weight = 400;
  s.color = toolkit::Color(TextBox::kColor);
  s.size = size;
  s.lineHeight = lineHeight;
  s.letterSpacing = 0;
  return s;
}

RichLayout layoutText(std::string_view text, const toolkit::TextStyle& style, const toolkit::ParagraphStyle& para) {
  // The box theme: the application's primary colour, then the muted, secondary and code
  // background colours (the theme's defaults).
  static const rich::MdTheme theme;
  RichLayout out;
  out.spans = rich::markdownSpans(toolkit::toUtf16(text), rich::richStyle(style), theme);
  std::vector<toolkit::TextSpan> spans = rich::toolkitSpans(out.spans, style);
  // The spans sit inside one span of the box style, so an empty text still has its line.
  if (spans.empty()) spans.push_back({u"", style});
  out.text = toolkit::TextLayout(std::move(spans), para);
  return out;
}

toolkit::TextLayout measureText(std::string_view text, const toolkit::TextStyle& style,
                                std::optional<double> width) {
  toolkit::ParagraphStyle para;
  para.maxWidth = width.value_or(600);
  return layoutText(text, style, para).text;
}

toolkit::TextLayout measureBox(const TextBox& box) { return layoutBox(box).text; }

RichLayout layoutBox(const TextBox& box) {
  toolkit::ParagraphStyle para;
  para.maxWidth = box.fixedWidth() ? *box.fixedWidth() : box.autoWidth();
  return layoutText(box.text(), textBoxStyle(box), para);
}

void RichLayout::draw(toolkit::Canvas& canvas, toolkit::Point origin) const {
  canvas.drawText(text, origin);
  rich::paintFormulas(canvas, text, spans, origin);
}

}  // namespace vellumor::notes
