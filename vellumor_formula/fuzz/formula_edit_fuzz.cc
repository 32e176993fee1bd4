// Random text through the formula reader, the writer and the editor's keys: nothing may crash,
// and written LaTeX must read back to the same text after one normalisation.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "vellumor_formula/editor.h"

using namespace vellumor::formula;

namespace {

// Bytes below 0x80 are characters; a higher byte and the next make one UTF-16 code unit, so
// lone surrogates and every BMP character are reachable. Bytes 1 to 8 are editor operations.
std::u16string decode(const uint8_t* data, size_t size) {
  std::u16string out;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] < 0x80) {
      out.push_back(data[i]);
    } else if (i + 1 < size) {
      out.push_back(static_cast<char16_t>(((data[i] & 0x7F) << 8) | data[i + 1]));
      ++i;
    }
  }
  return out;
}

void stable(const std::u16string& latex) {
  const std::u16string once = toLatex(*parseLatex(latex));
  if (toLatex(*parseLatex(once)) != once) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  const std::u16string text = decode(data, size);
  stable(text);
  (void)emit(*parseLatex(text), true);

  int64_t now = 0;
  FormulaEditor editor(u"", [&now] { return now; });
  for (const auto& c : codePoints(text)) {
    now += 300000;
    switch (c.size() == 1 ? c[0] : 0) {
      case 1: editor.backspace(); break;
      case 2: editor.moveBy(-1); break;
      case 3: editor.moveBy(1, true); break;
      case 4: editor.undo(); break;
      case 5: editor.redo(); break;
      case 6: editor.nextBox(); break;
      case 7: editor.deleteForward(); break;
      case 8: {
        auto cut = editor.cut();
        if (cut) editor.paste(*cut);
        else editor.selectAll();
        break;
      }
      default: editor.type(c);
    }
    (void)editor.display();
  }
  editor.finish();
  stable(editor.latex());
  return 0;
}
