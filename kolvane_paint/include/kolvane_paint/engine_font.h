// The toolkit copy of a math font, registered under a family of its own so that the text
// renderer can draw its glyphs. The copy is built on a background thread; until it is registered
// the painter fills glyphs as outlines, and once it is, every formula view is told to repaint.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "kolvane/layout/box.h"
#include "toolkit/timer.h"

namespace kolvane::paint {

// Counts registered font copies and tells listeners; views repaint when it notifies. UI thread.
class FontsLoaded {
 public:
  void bump();
  uint64_t count() const { return count_; }
  int listen(std::function<void()> listener);
  void unlisten(int id);

 private:
  uint64_t count_ = 0;
  int next_ = 0;
  std::map<int, std::function<void()>> listeners_;
};

class EngineFont {
 public:
  // Made on first request (UI thread); the same for every MathFont over the same bytes and face.
  static EngineFont& of(const layout::MathFont& font);
  static FontsLoaded& loadedFonts();

  const std::string& family() const { return family_; }
  uint32_t glyphCount() const { return glyphCount_; }
  bool ready() const { return ready_; }

  // True once the copy is registered or has failed; registers it when its build has finished.
  bool loaded();
  // Blocks until loaded (for pictures and tests that must not show outlines first).
  void waitLoaded();
  // The same, at most until the deadline; true when loaded.
  bool waitLoadedUntil(std::chrono::steady_clock::time_point deadline);

  EngineFont(const EngineFont&) = delete;
  EngineFont& operator=(const EngineFont&) = delete;

 private:
  explicit EngineFont(const layout::MathFont& font);
  void finish(std::vector<uint8_t> bytes);

  std::string family_;
  uint32_t glyphCount_ = 0;
  bool ready_ = false;
  bool loaded_ = false;
  std::future<std::vector<uint8_t>> build_;
  toolkit::Timer poll_;
};

}  // namespace kolvane::paint
