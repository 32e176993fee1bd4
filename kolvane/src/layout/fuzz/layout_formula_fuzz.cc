// Parses and lays out arbitrary formula text: layout must never crash or hang on parser output.
#include <cstddef>
#include <cstdint>
#include <string>

#include "kolvane/layout/layout.h"
#include "kolvane/source/utf.h"

namespace {
class Shaper : public kolvane::layout::ParagraphTextShaper {
 public:
  kolvane::layout::ShapedText shape(const std::u16string& text, const kolvane::layout::TextFont&) override {
    return {0.5 * static_cast<double>(text.size()), 0.7, 0.2};
  }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  Shaper shaper;
  const std::u16string source = kolvane::toUtf16(std::string(reinterpret_cast<const char*>(data), size));
  (void)kolvane::layout::renderLatex(source, {}, shaper).root.width;
  return 0;
}
