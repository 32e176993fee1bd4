/*
 * Prints spans; the UTF-16 form widens the UTF-8 one char by char, as it is pure ASCII.
 */
#include "kolvane/source/span.h"

#include <string>

namespace kolvane {

std::string SourceSpan::toUtf8() const {
  return "[" + std::to_string(start) + ", " + std::to_string(end) + ")";
}

std::u16string SourceSpan::toString() const {
  std::string s = toUtf8();
  return std::u16string(s.begin(), s.end());
}

}  // namespace kolvane
