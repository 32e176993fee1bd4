#pragma once

#include <string>

#include "kolvane/source/span.h"

namespace kolvane {

// A formula as given (`input`) and its normalised form (`text`: CR and CRLF folded to LF, then
// NFC). Every span of a parse indexes `text`.
class SourceText {
 public:
  explicit SourceText(std::u16string input);

  const std::u16string& input() const { return input_; }
  const std::u16string& text() const { return same_ ? input_ : text_; }
  int length() const { return static_cast<int>(text().size()); }

 private:
  std::u16string input_;
  std::u16string text_;
  bool same_ = false;  // text equals input: kept once
};

}  // namespace kolvane
