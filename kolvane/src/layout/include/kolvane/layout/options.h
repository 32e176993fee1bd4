// Layout options. Only a few fields change the layout; the rest are carried, compared and hashed.
#pragma once

#include <any>
#include <cstddef>
#include <map>
#include <string>

#include "kolvane/ast/values.h"

namespace kolvane::layout {

enum class LineBreaking { automatic, display, none, tex };  // "auto" in text forms
enum class TextRunDirection { automatic, leftToRight, rightToLeft };
enum class IncompleteStyle { hide, show };
enum class MissingGlyphs { shape, box };
enum class MathDirection { ltr, rtl };
enum class DigitStyle { western, arabicIndic };

// "LineBreaking.auto", "TextRunDirection.rightToLeft", ...
std::string toString(LineBreaking v);
std::string toString(TextRunDirection v);
std::string toString(IncompleteStyle v);
std::string toString(MissingGlyphs v);
std::string toString(MathDirection v);
std::string toString(DigitStyle v);

// The 24 positional options with names of our own for those the layout does not read.
struct LayoutOptions {
  bool flag1 = false;
  LatexColor errorColor{0xFFCC0000};
  double value3 = 0;
  bool flag4 = false;
  bool flag5 = false;
  int value6 = 1;
  std::map<std::u16string, std::u16string> referenceTexts;
  IncompleteStyle incompleteStyle = IncompleteStyle::hide;
  LatexColor placeholderColor{0x66888888};
  MathDirection direction = MathDirection::ltr;
  DigitStyle digits = DigitStyle::western;
  std::map<std::u16string, std::u16string> operatorTexts;
  std::any extra;  // opaque; compared by presence only
  LineBreaking lineBreaking = LineBreaking::automatic;
  double value15 = 2;
  bool flag16 = true;
  bool flag17 = false;
  bool flag18 = false;
  TextRunDirection textRunDirection = TextRunDirection::automatic;
  std::map<std::u16string, double> classSizes;
  bool flag21 = true;
  MissingGlyphs missingGlyphs = MissingGlyphs::shape;
  bool flag23 = true;
  bool flag24 = false;

  bool operator==(const LayoutOptions& o) const;
  size_t hash() const;
};

}  // namespace kolvane::layout

template <>
struct std::hash<kolvane::layout::LayoutOptions> {
  size_t operator()(const kolvane::layout::LayoutOptions& o) const noexcept { return o.hash(); }
};
