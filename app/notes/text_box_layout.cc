#include "text_box_layout.h"

namespace vellumor::notes {
namespace {

BoxSpans& spansSlot() {
  static BoxSpans spans;
  return spans;
}

}  // namespace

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

void setBoxSpans(BoxSpans spans) { spansSlot() = std::move(spans); }

toolkit::TextLayout measureText(std::string_view text, const toolkit::TextStyle& style,
                                std::optional<double> width) {
  toolkit::ParagraphStyle para;
  para.maxWidth = width.value_or(600);
  std::vector<toolkit::TextSpan> spans;
  if (const auto& make = spansSlot()) spans = make(text, style);
  else spans.push_back({toolkit::toUtf16(text), style});
  return toolkit::TextLayout(std::move(spans), para);
}

toolkit::TextLayout measureBox(const TextBox& box) {
  return measureText(box.text(), textBoxStyle(box), box.fixedWidth() ? *box.fixedWidth() : box.autoWidth());
}

}  // namespace vellumor::notes
