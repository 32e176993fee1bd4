// Clipboard text pasted into a text field, as any other program puts it there (the first byte
// makes the field single-line or multiline, the rest is the clipboard's UTF-8). No crash; a
// single-line field takes no line break, and the caret stays inside the text.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "toolkit/host.h"
#include "toolkit/text_field.h"
#include "toolkit/views.h"

using namespace toolkit;

namespace {

void press(uint32_t keyval, uint32_t mods) {
  KeyEvent k;
  k.keyval = keyval;
  k.modifiers = mods;
  Host::instance().key(k);
  Host::instance().frame(0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 1 << 14) return 0;
  Host& host = Host::instance();
  host.reset();
  auto f = std::make_unique<TextField>();
  TextField* field = f.get();
  field->setMultiline(data[0] & 1);
  host.setViewport(400, 100, 1);
  host.setRoot(std::make_unique<Align>(Alignment::topLeft(), std::move(f)));
  host.frame(0);
  field->requestFocus();
  host.clipboard().setText(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
  press('v', kControl);
  press('v', kControl);
  const TextEditingValue& v = field->controller().value();
  const int n = static_cast<int>(v.text.size());
  if (!(data[0] & 1) && v.text.find(u'\n') != std::u16string::npos) __builtin_trap();
  if (v.selection.isValid() && (v.selection.start() < 0 || v.selection.end() > n)) __builtin_trap();
  press(keys::kLeft, kControl);
  press(keys::kRight, kShift);
  press('x', kControl);
  host.reset();
  return 0;
}
