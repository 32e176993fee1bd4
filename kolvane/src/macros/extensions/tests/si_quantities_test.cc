/*
 * Runs the number-side printers for quantities, complex numbers, lists, ranges, products, angles
 * and durations against literal TeX strings. A case carries settings text, up to two inputs and
 * the expected output. The settings are applied to fresh options, the operation selects the
 * printer, and the UTF-16 result is converted to UTF-8 for the comparison. No state passes from
 * one case to the next, so the tables can be reordered or extended freely.
 */
#include <gtest/gtest.h>

#include "kolvane/macros/extensions/si_options.h"
#include "kolvane/macros/extensions/si_quantities.h"
#include "kolvane/source/utf.h"

namespace kolvane {
namespace {

// Selects the printer in run() and with it the meaning of the two inputs: for quantity,
// complexQty, qtyList and qtyProduct the second input is the unit, for range and qtyRange it is
// the upper end, and the others ignore it.
enum class Op { quantity, complexNum, complexQty, list, qtyList, range, qtyRange, product, qtyProduct, angle, duration };

// The strings are UTF-8 literals. An empty settings string means the defaults, and an input the
// operation does not use is left empty.
struct Case {
  Op op;
  const char* settings;
  const char* a;
  const char* b;
  const char* output;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to show a failing
// parameter, so it must stay in the namespace of Case.
void PrintTo(const Case& c, std::ostream* os) { *os << "[" << c.settings << "] " << c.a << " | " << c.b; }

// Options are rebuilt from the defaults for each case, so a setting such as
// uncertainty-mode=separate cannot leak into the following one.
std::string run(const Case& c) {
  SiOptions o = SiOptions().apply(toUtf16(c.settings));
  std::u16string a = toUtf16(c.a), b = toUtf16(c.b);
  switch (c.op) {
    case Op::quantity: return toUtf8(quantityToTex(a, b, o));
    case Op::complexNum: return toUtf8(complexToTex(a, o));
    case Op::complexQty: return toUtf8(complexQuantityToTex(a, b, o));
    case Op::list: return toUtf8(listToTex(a, o));
    case Op::qtyList: return toUtf8(listToTex(a, o, b));
    case Op::range: return toUtf8(rangeToTex(a, b, o));
    // Both inputs are taken by the ends of the range, which is why the unit is fixed to metre
    // here.
    case Op::qtyRange: return toUtf8(rangeToTex(a, b, o, u"\\metre"));
    case Op::product: return toUtf8(productToTex(a, o));
    case Op::qtyProduct: return toUtf8(productToTex(a, o, b));
    case Op::angle: return toUtf8(angleToTex(a, o));
    case Op::duration: return toUtf8(durationToTex(a, o));
  }
  // Every enumerator returns inside the switch; this only gives the function a value after it. A
  // new Op without its own case would end here and compare as an empty string.
  return {};
}

class Compound : public testing::TestWithParam<Case> {};
TEST_P(Compound, Prints) { EXPECT_EQ(run(GetParam()), GetParam().output); }

// In 1.2(3) the uncertainty counts in the last decimal place, so separate mode prints 1.2 and 0.3.
// The brackets make the unit, or a power of ten, apply to both parts. The polar case turns 3+4i
// into modulus 5 and the angle atan(4/3), about 53.13 degrees, with its decimals grouped in
// threes.
INSTANTIATE_TEST_SUITE_P(Quantities, Compound, testing::Values(
    Case{Op::quantity, "", "5", "\\metre", "5\\,\\mathrm{m}"},
    Case{Op::quantity, "", "30", "\\degree", "30\\mathrm{\u00B0}"},
    Case{Op::quantity, "quantity-product={}", "5", "\\metre", "5\\mathrm{m}"},
    Case{Op::quantity, "", "", "\\metre", "\\mathrm{m}"},
    Case{Op::quantity, "", "abc", "\\metre", "abc\\,\\mathrm{m}"},
    Case{Op::quantity, "", "5", "", "5"},
    Case{Op::quantity, "uncertainty-mode=separate", "1.2(3)", "\\metre", "(1.2\\pm 0.3)\\,\\mathrm{m}"},
    Case{Op::quantity, "uncertainty-mode=separate, separate-uncertainty-units=single", "1.2(3)", "\\metre", "1.2\\pm 0.3\\,\\mathrm{m}"},
    Case{Op::quantity, "uncertainty-mode=separate, separate-uncertainty-units=repeat", "1.2(3)", "\\metre", "1.2\\,\\mathrm{m}\\pm 0.3\\,\\mathrm{m}"},
    Case{Op::quantity, "uncertainty-mode=separate", "1.2(3)e3", "\\metre", "(1.2\\pm 0.3)\\times 10^{3}\\,\\mathrm{m}"},
    Case{Op::quantity, "", "9.81", "m/s^2", "9.81\\,\\mathrm{m}/\\mathrm{s}^{2}"},
    Case{Op::quantity, "", "2", "\\kWh", "2\\,\\mathrm{kWh}"},
    Case{Op::complexNum, "", "1+2i", "", "1+2\\mathrm{i}"},
    Case{Op::complexNum, "", "-i", "", "-\\mathrm{i}"},
    Case{Op::complexNum, "", "0+2i", "", "+2\\mathrm{i}"},
    Case{Op::complexNum, "print-complex-unity=true", "i", "", "1\\mathrm{i}"},
    Case{Op::complexNum, "complex-root-position=before-number", "1+2i", "", "1+\\mathrm{i}2"},
    Case{Op::complexNum, "", "2:45", "", "2\\angle45\\text{\u00B0}"},
    Case{Op::complexNum, "complex-mode=polar", "3+4i", "", "5\\angle53.130\\,102\\,354\\,2\\text{\u00B0}"},
    Case{Op::complexNum, "", "12345", "", "12\\,345"},
    // A conversion that overflows leaves the number as typed.
    Case{Op::complexNum, "complex-mode=polar", "1e308+1e308i", "", "1\\times10^{308}+1\\times10^{308}\\mathrm{i}"},
    Case{Op::complexNum, "complex-mode=cartesian", "1e309:45", "", "1\\times10^{309}\\angle45\\text{\u00B0}"},
    Case{Op::complexQty, "", "1+2i", "\\volt", "(1+2\\mathrm{i})\\,\\mathrm{V}"},
    Case{Op::complexQty, "", "2i", "\\volt", "2\\mathrm{i}\\,\\mathrm{V}"},
    Case{Op::complexQty, "", "5", "\\volt", "5\\,\\mathrm{V}"}));

// Units are repeated on each item unless a setting collects them. With the power settings the
// exponent is the number of factors: 2 x 3 x 4 in metres ends in the third power. An input of
// separators alone prints nothing, and an empty range-phrase joins the ends directly, so 1 and 5
// give 15.
INSTANTIATE_TEST_SUITE_P(ListsRangesProducts, Compound, testing::Values(
    Case{Op::list, "", "1;2;3", "", "1\\text{, }2\\text{ and }3"},
    Case{Op::list, "", "1;2", "", "1\\text{ and }2"},
    Case{Op::list, "", "1", "", "1"},
    Case{Op::list, "", ";;", "", ""},
    Case{Op::qtyList, "", "1;2", "\\metre", "1\\,\\mathrm{m}\\text{ and }2\\,\\mathrm{m}"},
    Case{Op::qtyList, "list-units=brackets", "1;2", "\\metre", "(1\\text{ and }2)\\,\\mathrm{m}"},
    Case{Op::qtyList, "list-units=bracket", "1;2", "\\metre", "(1\\text{ and }2)\\,\\mathrm{m}"},
    Case{Op::qtyList, "list-units=single", "1;2", "\\metre", "1\\text{ and }2\\,\\mathrm{m}"},
    Case{Op::range, "", "1", "5", "1\\text{ to }5"},
    Case{Op::range, "range-phrase=--", "1", "5", "1\\text{--}5"},
    Case{Op::range, "range-phrase=", "1", "5", "15"},
    Case{Op::qtyRange, "", "1", "5", "1\\,\\mathrm{m}\\text{ to }5\\,\\mathrm{m}"},
    Case{Op::product, "", "2 x 3", "", "2\\times3"},
    Case{Op::product, "product-mode=phrase", "2 x 3", "", "2\\text{ by }3"},
    Case{Op::qtyProduct, "", "2 x 3", "\\metre", "2\\,\\mathrm{m}\\times3\\,\\mathrm{m}"},
    Case{Op::qtyProduct, "product-units=power", "2 x 3 x 4", "\\metre", "2\\times3\\times4\\,\\mathrm{m}^{3}"},
    Case{Op::qtyProduct, "product-units=brackets-power", "2 x 3 x 4", "\\metre", "(2\\times3\\times4)\\,\\mathrm{m}^{3}"}));

// Arc mode splits the fraction by sixties: 1.2345 leaves 0.2345 degrees, which is 14.07 minutes,
// and the remaining 0.07 minutes are 4.2 seconds. The case -0;30 checks that the sign survives a
// zero degree part and yields -0.5. Empty fields are dropped unless fill-angle-degrees asks for
// the leading zero.
INSTANTIATE_TEST_SUITE_P(AnglesDurations, Compound, testing::Values(
    Case{Op::angle, "", "10;30;15", "", "10\\text{\u00B0}30\\mathrm{\u2032}15\\mathrm{\u2033}"},
    Case{Op::angle, "", ";30;", "", "30\\mathrm{\u2032}"},
    Case{Op::angle, "fill-angle-degrees=true", ";30;", "", "0\\text{\u00B0}30\\mathrm{\u2032}"},
    Case{Op::angle, "angle-mode=decimal", "1;30;", "", "1.5\\text{\u00B0}"},
    Case{Op::angle, "angle-mode=decimal", "-0;30", "", "-0.5\\text{\u00B0}"},
    Case{Op::angle, "angle-mode=arc", "1.2345", "", "1\\text{\u00B0}14\\mathrm{\u2032}4.2\\mathrm{\u2033}"},
    Case{Op::angle, "angle-mode=arc", "10.5", "", "10\\text{\u00B0}30\\mathrm{\u2032}"},
    Case{Op::angle, "angle-mode=arc", "1,5", "", "1\\text{\u00B0}30\\mathrm{\u2032}"},
    Case{Op::angle, "angle-mode=arc", "abc", "", "abc\\text{\u00B0}"},
    Case{Op::angle, "angle-symbol-over-decimal=true", "1.5", "", "1\\mathrlap{.}\\text{\u00B0}5"},
    Case{Op::angle, "angle-symbol-degree=\\circ", "5", "", "5\\circ"},
    Case{Op::duration, "", "1;30;", "", "1\\,\\mathrm{h}\\ 30\\,\\mathrm{min}"},
    Case{Op::duration, "", ";;5", "", "5\\,\\mathrm{s}"}));

}  // namespace
}  // namespace kolvane
