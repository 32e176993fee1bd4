// The note folder's JSON readers on arbitrary bytes: the ink file and the manifest. Unpacked
// notes come from PDFs of unknown origin, so neither may crash or hang on any input.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "notes/ink_model.h"
#include "notes/note_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto doc = vellumor::notes::docFromInkFile(text, size % 2 == 0)) {
    // What was read must write back and read again.
    const std::string again = vellumor::notes::inkFileText(*doc);
    if (!vellumor::notes::docFromInkFile(again, false)) __builtin_trap();
  }
  if (auto m = vellumor::notes::Manifest::parse(text)) {
    if (!vellumor::notes::Manifest::parse(m->toJsonText())) __builtin_trap();
  }
  return 0;
}
