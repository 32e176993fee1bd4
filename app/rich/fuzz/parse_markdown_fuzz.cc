// Stored page text is outside input: any text must read, write and read again without a crash,
// and the reader's marks must keep the model's invariants.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "rich/markdown.h"

namespace {

using namespace vellumor::rich;

void check(const Styled& s) {
  const int n = static_cast<int>(s.text.size());
  for (size_t i = 0; i < s.marks.size(); ++i) {
    const Mark& m = s.marks[i];
    if (m.start < 0 || m.start >= m.end || m.end > n) std::abort();
    if (i && markLess(m, s.marks[i - 1])) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  // The first byte picks how the rest is taken: as UTF-8, or as raw UTF-16 code units (which
  // reach lone surrogates and the reserved private-use range).
  std::u16string text;
  if (size && (data[0] & 1)) {
    for (size_t i = 1; i + 1 < size; i += 2) text += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
  } else if (size) {
    text = fromUtf8(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  }
  const Styled s = parseMarkdown(text);
  check(s);
  const std::u16string file = toMarkdown(s);
  check(parseMarkdown(file));
  bulletsForFile(bulletsForEditor(text));
  return 0;
}
