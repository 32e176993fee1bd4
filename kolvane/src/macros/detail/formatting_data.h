#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kolvane::detail {

struct TextMacro {
  TextMacro(std::u16string n, std::u16string t, std::optional<int> a = std::nullopt)
      : name(std::move(n)), text(std::move(t)), numArgs(a) {}
  std::u16string name;
  std::u16string text;
  std::optional<int> numArgs;  // none: the highest #n of the text
};

const std::vector<TextMacro>& textMacros();

}  // namespace kolvane::detail
