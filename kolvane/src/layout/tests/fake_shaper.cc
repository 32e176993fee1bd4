/*
 * Measures text by code-unit count alone, so tests can predict widths by hand.
 */
#include "fake_shaper.h"

namespace kolvane::layout::testing {

ShapedText FakeShaper::shape(const std::u16string& text, const TextFont& font) {
  ++calls;
  return {static_cast<double>(text.size()) * (font.bold ? 0.6 : 0.5), 0.7, 0.2};
}

}  // namespace kolvane::layout::testing
