/*
 * Gives the enums their text forms through one macro. Each use lists an enum's names; name() takes
 * the value as an index into that list, and toString() puts the type's name and a point before the
 * result.
 */
#include "kolvane/ast/enums.h"

namespace kolvane {

namespace {
template <size_t N>
std::u16string_view pick(const char16_t* const (&names)[N], int i) {
  // A value outside the list gives an empty view instead of reading past the array, so toString()
  // then ends at the point.
  return i >= 0 && static_cast<size_t>(i) < N ? names[i] : u"";
}
}  // namespace

// The names must follow the declaration order of the enum, and a new member needs its name at the
// same position: ArrayKind::cases has the value 2 and so prints the third name, "cases".
#define KOLVANE_ENUM_NAMES(Type, ...)                                            \
  std::u16string_view name(Type v) {                                             \
    static const char16_t* const names[] = {__VA_ARGS__};                        \
    return pick(names, static_cast<int>(v));                                     \
  }                                                                              \
  template <>                                                                    \
  std::u16string toString<Type>(Type v) {                                        \
    return std::u16string(u"" #Type ".") + std::u16string(name(v));              \
  }

KOLVANE_ENUM_NAMES(AtomType, u"ord", u"op", u"bin", u"rel", u"open", u"close", u"punct", u"inner")
KOLVANE_ENUM_NAMES(SpaceKind, u"fixed", u"interword", u"nonBreaking")
KOLVANE_ENUM_NAMES(LimitsMode, u"auto", u"limits", u"noLimits", u"displayLimits")
KOLVANE_ENUM_NAMES(ArrayKind, u"array", u"matrix", u"cases", u"aligned", u"gathered", u"equation", u"multline",
                   u"cd", u"substack")
KOLVANE_ENUM_NAMES(LineStyle, u"solid", u"dashed")
KOLVANE_ENUM_NAMES(DiagramTip, u"none", u"arrow", u"bar", u"harpoon", u"harpoonOpposite", u"hook", u"hookOpposite",
                   u"tail", u"twoHeads")
KOLVANE_ENUM_NAMES(DiagramLine, u"solid", u"dashed", u"dotted")
KOLVANE_ENUM_NAMES(DiagramLabelPlacement, u"auto", u"description", u"center", u"above", u"below", u"left",
                   u"right")
KOLVANE_ENUM_NAMES(ProofRule, u"single", u"double", u"none")
KOLVANE_ENUM_NAMES(MathStyle, u"display", u"text", u"script", u"scriptScript")

#undef KOLVANE_ENUM_NAMES

}  // namespace kolvane
