// An editor view as the window's root, for tests that drive it with real events.
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "editor/ink_page.h"
#include "editor_fixture.h"
#include "notes/note_files.h"
#include "notes/pdf_pages.h"
#include "toolkit/host.h"

namespace vellumor::editor::testing {

// Puts an editor on the note folder `dir` as the root of a fresh window of `size`, without
// waiting for it. The view reads the loop's clock, which only moves when a test moves it:
// typing merges into one undo step or splits by the test's own steps, never by how slowly a
// loaded machine runs it.
inline InkPage* mountView(const std::filesystem::path& dir, FakeLoop& loop, ClosingViews& closing,
                          notes::PdfPages* pdf = nullptr, toolkit::Size size = {1000, 800},
                          rich::FormulaEditors formulas = {}) {
  toolkit::Host& host = toolkit::Host::instance();
  host.reset();
  host.setViewport(size.width, size.height, 1);
  InkPageArgs a;
  a.dir = dir;
  a.formulas = std::move(formulas);
  closing.watch(a);
  auto view = std::make_unique<InkPage>(std::move(a), pdf, loop);
  InkPage* page = view.get();
  page->state().services().nowMicros = [&loop] { return loop.nowMicros(); };
  host.setRoot(std::move(view));
  return page;
}

// Opens the note folder `dir` in a fresh window of 1000 x 800 and waits until its pages are read
// and one frame is drawn. Null when the pages are not read within five seconds.
// `formulas`: the formula editors the app would hand in (none: the LaTeX source as plain text).
inline InkPage* openView(const std::filesystem::path& dir, FakeLoop& loop, ClosingViews& closing,
                         rich::FormulaEditors formulas = {}) {
  InkPage* page = mountView(dir, loop, closing, nullptr, {1000, 800}, std::move(formulas));
  for (int i = 0; i < 500 && !page->state().loaded(); ++i) {
    loop.drain();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!page->state().loaded()) return nullptr;
  toolkit::Host::instance().frame(0);
  return page;
}

// A note of `pages` PDF pages of "source/a.pdf", a stand-in file that a fake PDF service reads.
inline void writePdfNote(const std::filesystem::path& dir, int pages) {
  notes::Manifest m;
  for (int i = 0; i < pages; ++i) m.pages.push_back(notes::PageEntry::pdfPage("source/a.pdf", i));
  EXPECT_TRUE(m.write(dir));
  std::filesystem::create_directories(dir / "source");
  std::ofstream(dir / "source" / "a.pdf") << "%PDF-1.4";
}

// One pointer event as the window delivers it: the mouse is pointer 0, anything else 5; the
// primary button goes down and up with the press.
inline void sendPointer(toolkit::PointerKind kind, toolkit::PointerPhase phase, toolkit::Point p, double ms) {
  using toolkit::PointerPhase;
  toolkit::PointerEvent e;
  e.kind = kind;
  e.phase = phase;
  e.position = p;
  e.pointerId = kind == toolkit::PointerKind::Mouse ? 0 : 5;
  e.button = phase == PointerPhase::Down || phase == PointerPhase::Up ? 1 : 0;
  e.buttons = phase == PointerPhase::Up || phase == PointerPhase::Hover ? 0 : toolkit::kPrimaryButton;
  e.timeSeconds = ms / 1000;
  toolkit::Host::instance().pointer(e);
}

// One key pressed and let go, as the window delivers it (`text`: what the key types, if any).
inline void sendKey(std::uint32_t keyval, std::uint32_t modifiers = 0, const std::string& text = {}) {
  toolkit::KeyEvent e;
  e.keyval = keyval;
  e.modifiers = modifiers;
  e.text = text;
  toolkit::Host::instance().key(e);
  e.phase = toolkit::KeyPhase::Up;
  toolkit::Host::instance().key(e);
}

// Text typed at once, as an input method commits it.
inline void sendText(const std::string& text) {
  toolkit::TextInputEvent e;
  e.text = text;
  toolkit::Host::instance().textInput(e);
}

}  // namespace vellumor::editor::testing
