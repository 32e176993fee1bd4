// The one mapping between the model's UTF-16 offsets and the UTF-8 byte offsets of a text
// layout (layout, hit tests, placeholders and selection all go through it).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vellumor::rich {

class Utf8Offsets {
 public:
  // Lone surrogates are written as U+FFFD (three bytes), like the layout will see them.
  explicit Utf8Offsets(std::u16string_view text);

  const std::string& utf8() const { return utf8_; }
  // A UTF-16 offset inside a surrogate pair maps to the pair's start; offsets are clamped.
  int toUtf8(int utf16) const;
  // A byte offset inside a character maps to that character's start; offsets are clamped.
  int toUtf16(int byte) const;

 private:
  std::string utf8_;
  std::vector<int> byteAt_;  // per UTF-16 offset 0..n: its byte offset
};

}  // namespace vellumor::rich
