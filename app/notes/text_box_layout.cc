#include "text_box_layout.h"

#include "rich/display.h"
#include "rich/spans.h"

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

toolkit::TextLayout measureText(std::string_view text, const toolkit::TextStyle& style,
                                std::optional<double> width) {
  toolkit::ParagraphStyle para;
  para.maxWidth = width.value_or(600);
  // The box theme: the application's primary colour, then the muted, secondary and code
  // background colours (the theme's defaults).
  static const rich::MdTheme theme;
  std::vector<toolkit::TextSpan> spans =
      rich::toolkitSpans(rich::markdownSpans(toolkit::toUtf16(text), rich::richStyle(style), theme), style);
  // The spans sit inside one span of the box style, so an empty text still has its line.
  if (spans.empty()) spans.push_back({u"", style});
  return toolkit::TextLayout(std::move(spans), para);
}

toolkit::TextLayout measureBox(const TextBox& box) {
  return measureText(box.text(), textBoxStyle(box), box.fixedWidth() ? *box.fixedWidth() : box.autoWidth());
}

}  // namespace vellumor::notes
