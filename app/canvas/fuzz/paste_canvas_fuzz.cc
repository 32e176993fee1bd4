// Clipboard text pasted onto a canvas page, as any other program puts it there: a JSON Canvas
// text becomes its cards and connections at the pointer, anything else a card of that text. No
// crash, the pasted cards stay where numbers can hold them, and the page still writes and reads.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include "canvas/canvas_editor_state.h"

namespace {

using namespace vellumor::canvas;

class Platform : public CanvasPlatform {
 public:
  std::string clipboard;
  double nowMs() const override { return 0; }
  double cardTextHeight(const std::string& text, double width) const override {
    return 20.0 * (1 + static_cast<double>(text.size()) * 8 / std::max(width, 1.0));
  }
  void readClipboard(std::function<void(std::optional<std::string>)> done) override { done(clipboard); }
  void startPressTimer(int, std::function<void()>) override {}
  void cancelPressTimer() override {}
  void startGlideTicks() override {}
  void stopGlideTicks() override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  Platform platform;
  platform.clipboard.assign(reinterpret_cast<const char*>(data), size);
  CanvasDoc page = CanvasDoc::parse(R"({"nodes":[{"id":"a","type":"text","text":"Waves","x":0,"y":0,"width":200,"height":60}],"edges":[]})");
  CanvasEditorState state(page, [](const CanvasDoc&) {}, platform);
  state.paste();
  state.paste();  // the same cards again, with ids of their own
  for (const CNode& n : state.doc.nodes)
    if (!std::isfinite(n.rect.left) || !std::isfinite(n.rect.top) || !std::isfinite(n.rect.right) ||
        !std::isfinite(n.rect.bottom))
      __builtin_trap();
  const std::string once = state.doc.encode();
  if (CanvasDoc::parse(once).encode() != once) __builtin_trap();
  return 0;
}
