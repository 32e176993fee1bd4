/*
 * Folds UTF-8 text with ICU's default, locale-independent case folding, by way of UTF-16.
 */
#include "rich/case_fold.h"

#include <unicode/unistr.h>

namespace vellumor::rich {

std::string foldCase(std::string_view utf8) {
  std::string out;
  icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())))
      .foldCase()
      .toUTF8String(out);
  return out;
}

}  // namespace vellumor::rich
