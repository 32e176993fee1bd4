#pragma once

#include "kolvane/layout/text_font.h"

namespace kolvane::layout::testing {

// Deterministic measures: 0.5 em per UTF-16 unit (0.6 em bold), ascent 0.7, descent 0.2.
class FakeShaper : public ParagraphTextShaper {
 public:
  ShapedText shape(const std::u16string& text, const TextFont& font) override;
  int calls = 0;
};

}  // namespace kolvane::layout::testing
