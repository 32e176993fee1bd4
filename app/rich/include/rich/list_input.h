// The list formatter of the rich text fields: runs on each edit before the controller sees it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "text_value.h"

namespace vellumor::rich {

class MarkdownInput {
 public:
  // The value the field takes for an edit from `old` to `neu`.
  static TextValue formatEditUpdate(const TextValue& old, const TextValue& neu);

  static std::u16string nextMarker(std::u16string_view marker, std::optional<std::u16string_view> previous);
  static std::u16string toRoman(int64_t n);
  static std::optional<int64_t> fromRoman(std::u16string_view text);
  static bool inFence(std::u16string_view text, int offset);
};

}  // namespace vellumor::rich
