// Fuzz entry for the unit and chemistry converters. The input is UTF-8: a first line of settings
// (key=value pairs), then the text every converter gets. Checks that nothing crashes and that the
// output stays within a bound of the input size (no blow-up from settings or declarations).
//
// A long run: configure as for the parser's fuzzer, then
//   cmake --build build-fuzz --target fuzz_units_text
//   build-fuzz/fuzz/fuzz_units_text -max_total_time=600 -timeout=10 /tmp/units-corpus
//     kolvane/src/macros/extensions/fuzz/corpus
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "kolvane/macros/extensions/chem_formula.h"
#include "kolvane/macros/extensions/si_quantities.h"
#include "kolvane/macros/extensions/si_units.h"
#include "kolvane/source/utf.h"

namespace {

void bounded(const std::u16string& out, size_t in) {
  // Lists and products repeat the unit for every item, so the bound is quadratic, never worse.
  if (out.size() > 300000 + 400 * in + 4 * in * in) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  std::string_view all(reinterpret_cast<const char*>(data), size);
  size_t nl = all.find('\n');
  std::u16string settings = kolvane::toUtf16(all.substr(0, nl == std::string_view::npos ? 0 : nl));
  std::u16string text = kolvane::toUtf16(nl == std::string_view::npos ? all : all.substr(nl + 1));
  kolvane::SiOptions o = kolvane::SiOptions().apply(settings).declareUnit(u"\\u", text, settings);
  size_t n = text.size() + settings.size();
  bounded(kolvane::numToTex(text, o), n);
  bounded(kolvane::unitToTex(text, o), n);
  bounded(kolvane::unitToTex(u"\\u", o), n);
  bounded(kolvane::quantityToTex(text, text, o), n);
  bounded(kolvane::complexToTex(text, o), n);
  bounded(kolvane::listToTex(text, o, text), n);
  bounded(kolvane::productToTex(text, o, text), n);
  bounded(kolvane::angleToTex(text, o), n);
  bounded(kolvane::durationToTex(text, o), n);
  bounded(kolvane::ceeToTex(text), n);
  bounded(kolvane::cesplitToTex(text, text), n);
  bounded(kolvane::puToTex(text), n);
  return 0;
}
