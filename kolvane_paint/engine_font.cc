#include "kolvane_paint/engine_font.h"

#include <pthread.h>

#include <chrono>
#include <memory>
#include <optional>
#include <unordered_map>

#include "kolvane_paint/font_copy.h"
#include "toolkit/text.h"

namespace kolvane::paint {

namespace {

int familyCounter = 0;

struct FaceKey {
  const uint8_t* data;
  size_t size;
  int64_t head;
  bool operator<(const FaceKey& o) const { return std::tie(data, size, head) < std::tie(o.data, o.size, o.head); }
};

// Font buffers live as long as the program (embedded fonts) or longer than any view that paints
// them, so their copies are kept for the process.
std::map<FaceKey, std::unique_ptr<EngineFont>>& faces() {
  static auto* m = new std::map<FaceKey, std::unique_ptr<EngineFont>>();
  return *m;
}

}  // namespace

void FontsLoaded::bump() {
  ++count_;
  // Listeners may unlisten while being told.
  auto copy = listeners_;
  for (auto& [id, f] : copy)
    if (listeners_.count(id)) f();  // one gone meanwhile is not told
}

int FontsLoaded::listen(std::function<void()> listener) {
  listeners_.emplace(++next_, std::move(listener));
  return next_;
}

void FontsLoaded::unlisten(int id) { listeners_.erase(id); }

FontsLoaded& EngineFont::loadedFonts() {
  static auto* f = new FontsLoaded();
  return *f;
}

EngineFont& EngineFont::of(const layout::MathFont& font) {
  const auto bytes = font.font().bytes();
  const FaceKey key{bytes.data(), bytes.size(), font.font().tableOffset("head").value_or(0)};
  auto& all = faces();
  auto it = all.find(key);
  if (it == all.end()) it = all.emplace(key, std::unique_ptr<EngineFont>(new EngineFont(font))).first;
  return *it->second;
}

EngineFont::EngineFont(const layout::MathFont& font) : family_("kolvane_math_" + std::to_string(familyCounter++)) {
  std::optional<FontCopyRequest> request;
  try {
    request = FontCopyRequest::of(font.font());
  } catch (...) {
    request.reset();
  }
  if (!request) {
    loaded_ = true;
    return;
  }
  glyphCount_ = request->glyphCount;
  try {
    build_ = std::async(std::launch::async, [r = std::move(*request)] {
      pthread_setname_np(pthread_self(), "kolvane font");
      return buildFontCopy(r);
    });
  } catch (...) {
    loaded_ = true;
    return;
  }
  // With a main loop running, the copy registers itself as soon as it is built.
  poll_.start(
      20, [this] {
        if (loaded()) poll_.cancel();
      },
      true);
}

bool EngineFont::loaded() {
  if (loaded_) return true;
  if (build_.valid() && build_.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
    std::vector<uint8_t> bytes;
    try {
      bytes = build_.get();
    } catch (...) {
      bytes.clear();
    }
    finish(std::move(bytes));
  }
  return loaded_;
}

void EngineFont::waitLoaded() {
  if (loaded_) return;
  if (build_.valid()) build_.wait();
  loaded();
}

bool EngineFont::waitLoadedUntil(std::chrono::steady_clock::time_point deadline) {
  if (loaded_) return true;
  if (build_.valid() && build_.wait_until(deadline) != std::future_status::ready) return false;
  return loaded();
}

void EngineFont::finish(std::vector<uint8_t> bytes) {
  loaded_ = true;
  poll_.cancel();
  // A copy that cannot be registered leaves the font painted as outlines, silently. Only the
  // glyph code points are reachable: the copy must not stand in for fonts in the app's own text.
  if (bytes.empty() || !toolkit::loadPrivateFontBytes(bytes, family_, kGlyphBase, kLastCodePoint)) return;
  ready_ = true;
  loadedFonts().bump();
}

}  // namespace kolvane::paint
