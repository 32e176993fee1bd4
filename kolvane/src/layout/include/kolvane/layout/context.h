// The immutable context of one piece of layout.
#pragma once

#include <optional>
#include <string>

#include "kolvane/ast/enums.h"
#include "kolvane/ast/values.h"
#include "kolvane/font/math_font.h"
#include "kolvane/layout/text_font.h"

namespace kolvane::layout {

using kolvane::MathStyle;

struct LayoutContext {
  const font::MathFont* font = nullptr;
  MathStyle style = MathStyle::text;
  bool cramped = false;
  double sizeMultiplier = 1;
  std::optional<LatexColor> color;
  std::optional<FontCommand> mathFont;  // current math alphabet
  TextFont textFont;
  bool textMode = false;

  double styleScale() const;
  double scale() const { return sizeMultiplier * styleScale(); }
  // The MATH constant `name` in em times the scale.
  double c(font::MathConstant k) const { return font->constant(k) * scale(); }
  // em of the base size; clamped to ±1638.399999, NaN gives 0.
  double length(const Dimension& d) const;
  bool isDisplay() const { return style == MathStyle::display; }
  bool displayOrText() const { return style == MathStyle::display || style == MathStyle::text; }

  LayoutContext withStyle(MathStyle s, bool cr) const;
  LayoutContext sub() const;
  LayoutContext sup() const;  // script style of the superscript, cramped flag kept
  LayoutContext numerator() const;
  LayoutContext denominator() const;
  LayoutContext cramp() const;
  LayoutContext textModeHere() const;
  LayoutContext withColor(std::optional<LatexColor> c) const;
  LayoutContext withSize(double m) const;
};

// Clamp of a length to what TeX's dimensions can hold.
double clampLength(double em);

}  // namespace kolvane::layout
