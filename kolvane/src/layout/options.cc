/*
 * Gives LayoutOptions its value semantics: text forms for the enums, field-by-field equality and a
 * matching hash, so that options can serve as a key in hashed containers. Equality and hash must
 * change together: whatever hash() mixes in has to be equal whenever operator== says so, which is
 * why both reduce extra to its presence. The maps are compared by content but hashed by size.
 */
#include "kolvane/layout/options.h"

#include <functional>

namespace kolvane::layout {

std::string toString(LineBreaking v) {
  // Indexed by the enumerator's value, so the order must follow the declaration. The first entry
  // differs from its enumerator because auto is a C++ keyword.
  static const char* names[] = {"auto", "display", "none", "tex"};
  return std::string("LineBreaking.") + names[static_cast<int>(v)];
}
std::string toString(TextRunDirection v) {
  static const char* names[] = {"auto", "leftToRight", "rightToLeft"};
  return std::string("TextRunDirection.") + names[static_cast<int>(v)];
}
std::string toString(IncompleteStyle v) {
  return v == IncompleteStyle::hide ? "IncompleteStyle.hide" : "IncompleteStyle.show";
}
std::string toString(MissingGlyphs v) {
  return v == MissingGlyphs::shape ? "MissingGlyphs.shape" : "MissingGlyphs.box";
}
std::string toString(MathDirection v) { return v == MathDirection::ltr ? "MathDirection.ltr" : "MathDirection.rtl"; }
std::string toString(DigitStyle v) {
  return v == DigitStyle::western ? "DigitStyle.western" : "DigitStyle.arabicIndic";
}

// Options whose extra holds different values still compare equal as long as both hold something.
bool LayoutOptions::operator==(const LayoutOptions& o) const {
  return flag1 == o.flag1 && errorColor == o.errorColor && value3 == o.value3 && flag4 == o.flag4 && flag5 == o.flag5 &&
         value6 == o.value6 && referenceTexts == o.referenceTexts && incompleteStyle == o.incompleteStyle &&
         placeholderColor == o.placeholderColor && direction == o.direction && digits == o.digits &&
         operatorTexts == o.operatorTexts && extra.has_value() == o.extra.has_value() &&
         lineBreaking == o.lineBreaking && value15 == o.value15 && flag16 == o.flag16 && flag17 == o.flag17 &&
         flag18 == o.flag18 && textRunDirection == o.textRunDirection && classSizes == o.classSizes &&
         flag21 == o.flag21 && missingGlyphs == o.missingGlyphs && flag23 == o.flag23 && flag24 == o.flag24;
}

size_t LayoutOptions::hash() const {
  size_t h = 17;
  // The order of the calls matters, and overflow simply wraps: from 17, a false flag1 gives 17 *
  // 31 + 0 = 527.
  auto mix = [&h](size_t v) { h = h * 31 + v; };
  mix(flag1), mix(errorColor.argb), mix(std::hash<double>()(value3)), mix(flag4), mix(flag5), mix(value6);
  mix(referenceTexts.size()), mix(static_cast<size_t>(incompleteStyle)), mix(placeholderColor.argb);
  mix(static_cast<size_t>(direction)), mix(static_cast<size_t>(digits)), mix(operatorTexts.size());
  mix(extra.has_value()), mix(static_cast<size_t>(lineBreaking)), mix(std::hash<double>()(value15));
  mix(flag16), mix(flag17), mix(flag18), mix(static_cast<size_t>(textRunDirection)), mix(classSizes.size());
  mix(flag21), mix(static_cast<size_t>(missingGlyphs)), mix(flag23), mix(flag24);
  return h;
}

}  // namespace kolvane::layout
