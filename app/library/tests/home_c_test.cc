// The home screen's views driven by their keys, wired as the app wires them, on real files.
#include "library/home_c.h"

#include <gtest/gtest.h>

#include <any>

#include "library/home_list.h"
#include "notes/note_pdf.h"
#include "test_support.h"

namespace vellumor::library {
namespace {

using namespace testing;

struct FakePacker : notes::NotePacker {
  Result<bool> unpackNote(const fs::path&, const fs::path&) override { return false; }
  Result<void> writeNotePdf(const fs::path&, const fs::path&) override { return {}; }
  Result<int> pageCount(const fs::path&) override { return 1; }
  Result<void> adoptNoteAnnotations(const fs::path&, const notes::Manifest&) override { return {}; }
};

void note(const fs::path& folder, const std::string& text) { writeText(folder / "note.md", text); }

struct Home {
  TempDir dir;
  FakePacker packer;
  std::unique_ptr<HomeList> list;
  std::map<std::string, std::any> answers;  // by prompt kind

  explicit Home(const std::function<void(const fs::path&)>& fill = {}) {
    fs::create_directories(dir.path / "notes");
    if (fill) fill(dir.path / "notes");
    HomeRouteConfig c;
    c.notesDir = dir.path / "notes";
    c.stateDir = dir.path / "state";
    c.packer = &packer;
    c.after = [](std::chrono::milliseconds, std::function<void()>) {};
    list = makeHomeRoute(c);
    home().answerPrompt = [this](const std::string& kind, const std::any&) -> std::optional<std::any> {
      auto it = answers.find(kind);
      if (it == answers.end()) return std::nullopt;
      std::any a = it->second;
      answers.erase(it);
      return a;
    };
    layout(1280);
  }
  HomeView& home() { return list->home(); }
  HomeState& state() { return list->state(); }
  fs::path notes() const { return dir.path / "notes"; }
  void layout(double w, double h = 720) { list->layout(toolkit::Constraints::tight({w, h})); }
  bool tap(const std::string& key) {
    const bool ok = home().tap(key);
    layout(list->size().width);
    return ok;
  }
  bool has(const std::string& key) { return home().find(key) != nullptr; }
};

TEST(HomeView, DeskShowsSidebarTilesAndNoUnsortedTile) {
  Home h([](const fs::path& n) {
    note(n / "Maths" / "Algebra" / "Quadratics", "# Quadratics\n");
    note(n / "Lecture", "Lecture\n");
    fs::create_directories(n / "Unsorted");
  });
  ASSERT_TRUE(h.state().listing());
  for (const char* key : {"place:notes", "place:unsorted", "place:trash", "place:settings", "Logo", "New",
                          "Import PDF as a note", "folder:Maths", "note:Lecture", "menu:Maths"})
    EXPECT_TRUE(h.has(key)) << key;
  EXPECT_FALSE(h.has("folder:Unsorted")) << "the sidebar leads to the inbox on the desk";
  EXPECT_FALSE(h.has("place:imported"));
  EXPECT_EQ(h.home().labelOf("folder:Maths"), "Maths, 1 topic");

}

}  // namespace
}  // namespace vellumor::library
