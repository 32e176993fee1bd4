/*
 * Derives layout settings for nested parts of a formula and turns dimensions into layout lengths.
 * The with- and style methods return a changed copy, so an inner part cannot alter the context of
 * its surroundings. Scripts and fractions move to smaller styles, whose factors come from the
 * font's constants.
 */
#include "kolvane/layout/context.h"

#include <cmath>

namespace kolvane::layout {

double LayoutContext::styleScale() const {
  switch (style) {
    case MathStyle::script:
      return font->constant(font::MathConstant::scriptPercentScaleDown);
    case MathStyle::scriptScript:
      return font->constant(font::MathConstant::scriptScriptPercentScaleDown);
    default:
      return 1;
  }
}

// NaN becomes 0 and infinities end at the limits, so the result is always finite.
double clampLength(double em) {
  constexpr double kMax = 1638.399999;
  if (std::isnan(em)) return 0;
  if (em > kMax) return kMax;
  if (em < -kMax) return -kMax;
  return em;
}

// Font-relative units follow the current scale, so 18 mu equal one em; the others ignore it and
// count ten points as one unit.
double LayoutContext::length(const Dimension& d) const {
  double v;
  switch (d.unit) {
    case LengthUnit::em:
      v = d.value * scale();
      break;
    case LengthUnit::ex:
      v = d.value * font->xHeight() * scale();
      break;
    case LengthUnit::mu:
      v = d.value / 18 * scale();
      break;
    default:
      v = d.value * points(d.unit) / 10;
      break;
  }
  return clampLength(v);
}

LayoutContext LayoutContext::withStyle(MathStyle s, bool cr) const {
  LayoutContext r = *this;
  r.style = s;
  r.cramped = cr;
  return r;
}

// Subscripts are always cramped, while superscripts inherit the setting.
LayoutContext LayoutContext::sub() const {
  return withStyle(displayOrText() ? MathStyle::script : MathStyle::scriptScript, true);
}
LayoutContext LayoutContext::sup() const {
  return withStyle(displayOrText() ? MathStyle::script : MathStyle::scriptScript, cramped);
}

LayoutContext LayoutContext::numerator() const {
  const MathStyle s = style == MathStyle::display ? MathStyle::text
                      : style == MathStyle::text  ? MathStyle::script
                                                  : MathStyle::scriptScript;
  return withStyle(s, cramped);
}

LayoutContext LayoutContext::denominator() const { return numerator().cramp(); }

LayoutContext LayoutContext::cramp() const { return withStyle(style, true); }

LayoutContext LayoutContext::textModeHere() const {
  LayoutContext r = *this;
  // Read from the unchanged context, before the style becomes text, so the current size is carried
  // over.
  r.sizeMultiplier = scale();
  r.textMode = true;
  r.style = MathStyle::text;
  return r;
}

LayoutContext LayoutContext::withColor(std::optional<LatexColor> c) const {
  LayoutContext r = *this;
  // No colour means keep the current one, not clear it.
  if (c) r.color = c;
  return r;
}

LayoutContext LayoutContext::withSize(double m) const {
  LayoutContext r = *this;
  r.sizeMultiplier = m;
  return r;
}

}  // namespace kolvane::layout
