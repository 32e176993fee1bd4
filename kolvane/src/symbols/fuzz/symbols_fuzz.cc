// Feeds arbitrary UTF-16 text (including lone surrogates) through every reader of formula text
// in this package. The first byte picks how the rest is split into two texts.
#include <cstddef>
#include <cstdint>
#include <string>

#include "kolvane/symbols/colors.h"
#include "kolvane/symbols/line_breaks.h"
#include "kolvane/symbols/symbols.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::u16string text;
  for (size_t i = 1; i + 1 < size; i += 2) text.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
  const size_t cut = text.empty() ? 0 : data[0] % (text.size() + 1);
  const std::u16string_view a(text.data(), cut), b(text.data() + cut, text.size() - cut);

  using namespace kolvane::symbols;
  (void)parseColor(text);
  (void)parseModelColor(a, b);
  (void)atomForCharacter(a);
  (void)delimiterText(b);
  (void)hyphenationPoints(text);
  const int n = static_cast<int>(text.size());
  int last = 0;
  for (const auto& o : lineBreaks(text)) {
    if (o.position <= last || o.position >= n) __builtin_trap();  // ascending, inside the text
    last = o.position;
  }
  for (const auto& seg : textSegments(text, true))
    for (auto [from, to] : seg.parts)
      if (from >= to || to > static_cast<int>(seg.word.size())) __builtin_trap();
  if (auto map = alignText(a, b)) {
    if (map->size() != a.size() + 1) __builtin_trap();
    for (int v : *map)
      if (v < 0 || v > static_cast<int>(b.size())) __builtin_trap();
  }
  return 0;
}
