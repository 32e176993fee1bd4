// The defaults of the unit settings, grouped by the converter that reads them.
#include "kolvane/macros/extensions/si_options.h"

namespace kolvane {

// Last source for SiOptions::operator[] before the empty string. Keys here must use the spelling
// that normaliseKey produces, because that is how settings are stored and looked up. Some keys are
// left out on purpose of the lookup order: per-mode falls back to the enum in perModeText, and
// phrases such as list-separator and range-phrase get their fallback in textSetting. A row here
// does not count as set, so code that checks values() can still tell a user's choice from a
// default.
const TextMap& siDefaults() {
  // Built on the first call and kept until the program ends, so references to its values stay
  // valid between calls. The language makes this initialisation run once even if several threads
  // arrive together.
  static const TextMap table = [] {
    // Each row needs both a key and a value. A row with the value missing would still compile, but
    // its second pointer would be null, and building a string from null is undefined. An empty
    // default is therefore written as an empty literal.
    static const char16_t* const rows[][2] = {
        // Reading numbers.
        {u"input-decimal-markers", u".,"},
        {u"parse-numbers", u"true"},
        {u"retain-explicit-decimal-marker", u"false"},
        {u"retain-explicit-plus", u"false"},
        {u"retain-negative-zero", u"false"},
        {u"retain-zero-uncertainty", u"false"},
        // Processing numbers.
        {u"drop-exponent", u"false"},
        {u"drop-uncertainty", u"false"},
        {u"drop-zero-decimal", u"false"},
        {u"exponent-mode", u"input"},
        {u"exponent-thresholds", u"-3:3"},
        {u"fixed-exponent", u"0"},
        {u"minimum-decimal-digits", u"0"},
        {u"minimum-integer-digits", u"0"},
        {u"round-direction", u"nearest"},
        {u"round-half", u"up"},
        {u"round-minimum", u"0"},
        {u"round-mode", u"none"},
        {u"round-pad", u"true"},
        {u"round-precision", u"2"},
        {u"round-zero-positive", u"true"},
        // Printing numbers.
        {u"bracket-ambiguous-numbers", u"true"},
        {u"bracket-negative-numbers", u"false"},
        {u"exponent-base", u"10"},
        {u"exponent-product", u"\\times"},
        {u"digit-group-size", u"3"},
        {u"group-digits", u"all"},
        {u"group-minimum-digits", u"5"},
        {u"group-separator", u"\\,"},
        {u"output-close-uncertainty", u")"},
        {u"output-decimal-marker", u"."},
        {u"output-exponent-marker", u""},
        {u"output-open-uncertainty", u"("},
        {u"print-exponent-implicit-plus", u"false"},
        {u"print-implicit-plus", u"false"},
        {u"print-mantissa-implicit-plus", u"false"},
        {u"print-unity-mantissa", u"true"},
        {u"print-zero-exponent", u"false"},
        {u"print-zero-integer", u"true"},
        {u"tight-spacing", u"false"},
        {u"uncertainty-mode", u"compact"},
        {u"uncertainty-separator", u""},
        {u"zero-decimal-as-symbol", u"false"},
        {u"zero-symbol", u"\\mbox{---}"},
        // Colours.
        {u"color", u""},
        {u"number-color", u""},
        {u"unit-color", u""},
        {u"negative-color", u""},
        // Quantities.
        {u"quantity-product", u"\\,"},
        {u"separate-uncertainty-units", u"bracket"},
        // Complex numbers.
        {u"complex-angle-unit", u"degrees"},
        {u"complex-mode", u"input"},
        {u"complex-root-position", u"after-number"},
        {u"complex-symbol-angle", u"\\angle"},
        {u"input-complex-root", u"ij"},
        {u"output-complex-root", u"\\mathrm{i}"},
        {u"print-complex-unity", u"false"},
        // Units.
        {u"bracket-unit-denominator", u"true"},
        {u"fraction-command", u"\\frac"},
        {u"inter-unit-product", u"\\,"},
        {u"parse-units", u"true"},
        {u"per-symbol", u"/"},
        {u"power-half-as-sqrt", u"false"},
        {u"qualifier-mode", u"subscript"},
        {u"qualifier-phrase", u""},
        {u"sticky-per", u"false"},
        {u"unit-font-command", u"\\mathrm"},
        // Lists, ranges and products.
        {u"list-close-bracket", u")"},
        {u"list-open-bracket", u"("},
        {u"list-units", u"repeat"},
        {u"product-close-bracket", u")"},
        {u"product-mode", u"symbol"},
        {u"product-open-bracket", u"("},
        {u"product-symbol", u"\\times"},
        {u"product-units", u"repeat"},
        {u"range-close-bracket", u")"},
        {u"range-open-bracket", u"("},
        {u"range-units", u"repeat"},
        // Angles and durations.
        {u"angle-mode", u"input"},
        {u"angle-symbol-degree", u"\\degree"},
        {u"angle-symbol-minute", u"\\arcminute"},
        {u"angle-symbol-over-decimal", u"false"},
        {u"angle-symbol-second", u"\\arcsecond"},
        {u"angle-separator", u""},
        {u"fill-angle-degrees", u"false"},
        {u"fill-angle-minutes", u"false"},
        {u"fill-angle-seconds", u"false"},
        {u"duration-unit-hour", u"\\hour"},
        {u"duration-unit-minute", u"\\minute"},
        {u"duration-unit-second", u"\\second"},
    };
    TextMap m;
    // Rows pass through TextMap::set, so a repeated key would keep its first position but take the
    // value of its last row. The literals are copied into strings here.
    for (const auto& r : rows) m.set(r[0], r[1]);
    return m;
  }();
  return table;
}

}  // namespace kolvane
