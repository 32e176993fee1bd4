// The editing value of a text field: text, selection and input-method composing range.
#pragma once

#include <algorithm>
#include <string>

namespace vellumor::rich {

// Base and extent offsets; -1 when the field has no selection.
struct TextSelection {
  int base = -1;
  int extent = -1;

  static TextSelection collapsed(int at) { return {at, at}; }
  int start() const { return std::min(base, extent); }
  int end() const { return std::max(base, extent); }
  bool isCollapsed() const { return base == extent; }
  bool isValid() const { return base >= 0 && extent >= 0; }
  bool operator==(const TextSelection&) const = default;
};

struct TextRange {
  int start = -1;
  int end = -1;
  bool isValid() const { return start >= 0 && end >= 0; }
  bool isEmptyOrInvalid() const { return !isValid() || start == end; }
  bool operator==(const TextRange&) const = default;
};

struct TextValue {
  std::u16string text;
  TextSelection selection;
  TextRange composing;
  bool operator==(const TextValue&) const = default;
};

}  // namespace vellumor::rich
