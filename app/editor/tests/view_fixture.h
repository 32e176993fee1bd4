// An editor view as the window's root, for tests that drive it with real events.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "editor/ink_page.h"
#include "editor_fixture.h"
#include "toolkit/host.h"

namespace vellumor::editor::testing {

// Opens the note folder `dir` in a fresh window of 1000 x 800 and waits until its pages are read
// and one frame is drawn. Null when the pages are not read within five seconds. The view reads
// the loop's clock, which only moves when a test moves it: typing merges into one undo step or
// splits by the test's own steps, never by how slowly a loaded machine runs it.
inline InkPage* openView(const std::filesystem::path& dir, FakeLoop& loop, ClosingViews& closing) {
  toolkit::Host& host = toolkit::Host::instance();
  host.reset();
  host.setViewport(1000, 800, 1);
  InkPageArgs a;
  a.dir = dir;
  closing.watch(a);
  auto view = std::make_unique<InkPage>(std::move(a), nullptr, loop);
  InkPage* page = view.get();
  page->state().services().nowMicros = [&loop] { return loop.nowMicros(); };
  host.setRoot(std::move(view));
  for (int i = 0; i < 500 && !page->state().loaded(); ++i) {
    loop.drain();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!page->state().loaded()) return nullptr;
  host.frame(0);
  return page;
}

}  // namespace vellumor::editor::testing
