// The editor on a real view under the toolkit host: leaving the foreground saves at once.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "editor/ink_page.h"
#include "editor/text_boxes.h"
#include "editor_fixture.h"
#include "view_fixture.h"
#include "temp_dir.h"
#include "toolkit/host.h"

namespace vellumor::editor {
namespace {

namespace fs = std::filesystem;
using AppState = toolkit::Host::AppState;

std::string slurp(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class Lifecycle : public ::testing::Test {
 protected:
  void SetUp() override {
    page = testing::openView(dir.path, loop, closing);
    ASSERT_NE(page, nullptr);
  }
  void TearDown() override {
    host().reset();
    EXPECT_TRUE(loop.waitFor([&] { return closing.allClosed(); }));
  }
  static toolkit::Host& host() { return toolkit::Host::instance(); }

  // The file work runs on the editor's own thread; its results come back through the loop.
  // The clock never moves, so no save timer can fire: only the lifecycle saves.
  template <class F>
  bool until(F done) {
    for (int i = 0; i < 500; ++i) {
      loop.drain();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  void drawStroke() {
    InkPageState& s = page->state();
    notes::Stroke st(0xFF111111u, "lifecycle-stroke");
    st.points = {{100, 100}, {200, 120}};
    st.widths = {2, 2};
    auto next = s.column().doc().strokes();
    next.push_back(st);
    s.journal().commit(s.column().doc().withStrokes(std::move(next)));
  }

  testing::TempDir dir;
  testing::FakeLoop loop;
  testing::ClosingViews closing;
  InkPage* page = nullptr;
};

TEST_F(Lifecycle, HidingOrClosingSavesAtOnceAndResumingDoesNothing) {
  for (AppState st : {AppState::hidden, AppState::paused}) {
    SCOPED_TRACE(int(st));
    host().setAppState(AppState::resumed);
    drawStroke();
    host().setAppState(AppState::resumed);  // no change: nothing saved
    loop.drain();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    loop.drain();
    EXPECT_FALSE(fs::exists(dir.path / "note.ink.json"));
    host().setAppState(st);
    EXPECT_TRUE(until([&] { return slurp(dir.path / "note.ink.json").find("lifecycle-stroke") != std::string::npos; }));
    fs::remove(dir.path / "note.ink.json");
  }
}

TEST_F(Lifecycle, FocusLossStoresTheOpenBoxAndKeepsEditingIt) {
  const PgRef pg = page->state().column().pages().at(0);
  ASSERT_TRUE(newTextBoxAt(*page, pg, {100, 300}));
  toolkit::TextInputEvent typed;
  typed.text = "kept";
  host().textInput(typed);

  host().setAppState(AppState::inactive);
  EXPECT_TRUE(editingTextBox(*page));
  ASSERT_EQ(pg->doc().texts().size(), 1u);
  EXPECT_EQ(pg->doc().texts()[0].text(), "kept");
  EXPECT_TRUE(until([&] { return slurp(dir.path / "note.ink.json").find("kept") != std::string::npos; }));

  // Typing on after coming back edits the same box; hiding then closes the edit.
  host().setAppState(AppState::resumed);
  typed.text = "!";
  host().textInput(typed);
  host().setAppState(AppState::hidden);
  EXPECT_FALSE(editingTextBox(*page));
  ASSERT_EQ(pg->doc().texts().size(), 1u);
  EXPECT_EQ(pg->doc().texts()[0].text(), "kept!");
}

// Leaving the note while a box is still being written keeps what was typed, whether the editor
// is closed or simply taken off the screen.
TEST_F(Lifecycle, ABoxStillBeingWrittenIsSavedWhenTheEditorGoes) {
  for (bool viaClose : {true, false}) {
    SCOPED_TRACE(viaClose ? "close" : "taken away");
    if (!viaClose) {
      fs::remove(dir.path / "note.ink.json");
      page = testing::openView(dir.path, loop, closing);
      ASSERT_NE(page, nullptr);
    }
    const PgRef pg = page->state().column().pages().at(0);
    ASSERT_TRUE(newTextBoxAt(*page, pg, {100, 300}));
    toolkit::TextInputEvent typed;
    typed.text = viaClose ? "closing" : "dropped";
    host().textInput(typed);
    if (viaClose) page->close();
    else host().reset();
    EXPECT_TRUE(loop.waitFor([&] { return closing.allClosed(); }));
    EXPECT_NE(slurp(dir.path / "note.ink.json").find(typed.text), std::string::npos);
  }
}

}  // namespace
}  // namespace vellumor::editor
