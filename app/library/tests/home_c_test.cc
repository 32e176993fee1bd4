// The home screen's views driven by their keys, wired as the app wires them, on real files.
#include "shell/lab.h"
#include "library/home_c.h"

#include <gtest/gtest.h>

#include <any>

#include "card_actions.h"
#include "home_navigation.h"
#include "home_tabs.h"
#include "library/home_list.h"
#include "library/name_dialog.h"
#include "shell/design.h"
#include "shell/ds_menu.h"
#include "toolkit/text.h"
#include "shell/updater.h"
#include "toolkit/drag_drop.h"
#include "toolkit/host.h"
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
  ASSERT_TRUE(h.state().navigation().listing());
  for (const char* key : {"place:notes", "place:unsorted", "place:trash", "place:settings", "Logo", "New",
                          "Import PDF as a note", "folder:Maths", "note:Lecture", "menu:Maths"})
    EXPECT_TRUE(h.has(key)) << key;
  EXPECT_FALSE(h.has("folder:Unsorted")) << "the sidebar leads to the inbox on the desk";
  EXPECT_FALSE(h.has("place:imported"));
  EXPECT_EQ(h.home().labelOf("folder:Maths"), "Maths, 1 topic");

}

// Every workflow reached from the screen: the New menu's subject with its name prompt, rename,
// colour and move from a tile's menu, delete, the trash page and its restore.
TEST(HomeView, MenusAndPromptsRunTheWorkflows) {
  Home h([](const fs::path& n) {
    note(n / "Lecture", "Lecture\n");
    fs::create_directories(n / "Maths");
  });
  // The head's "New": its menu on the desk has no "PDF" (the head's own button imports).
  std::vector<std::string> offered;
  h.home().answerPrompt = [&](const std::string& kind, const std::any& request) -> std::optional<std::any> {
    if (kind == "menu") {
      for (const auto& item : std::any_cast<std::vector<shell::DsMenuItem<std::string>>>(request)) offered.push_back(item.value);
      return std::any(std::string("folder"));
    }
    if (kind == "ask") {
      const auto& r = std::any_cast<AskRequest>(request);
      EXPECT_EQ(r.title, "New subject");
      EXPECT_TRUE(r.anchored);
      return std::any(std::string("Physics"));
    }
    return std::nullopt;
  };
  ASSERT_TRUE(h.tap("New"));
  EXPECT_EQ(offered, (std::vector<std::string>{"note", "canvas", "folder"}));
  EXPECT_TRUE(fs::is_directory(h.notes() / "Physics"));
  EXPECT_TRUE(h.has("folder:Physics"));

  // Blank names change nothing; a real one renames.
  h.answers["ask"] = std::string("   ");
  h.home().answerPrompt = [&](const std::string& kind, const std::any&) -> std::optional<std::any> {
    auto it = h.answers.find(kind);
    if (it == h.answers.end()) return std::nullopt;
    std::any a = it->second;
    h.answers.erase(it);
    return a;
  };
  // Tile menus open a design-system menu; the test runs the chosen entries directly.
  h.state().actions().rename(h.notes() / "Physics", "Physics");
  EXPECT_TRUE(fs::is_directory(h.notes() / "Physics"));
  h.answers["ask"] = std::string("Waves");
  h.state().actions().rename(h.notes() / "Physics", "Physics");
  h.layout(1280);
  EXPECT_TRUE(fs::is_directory(h.notes() / "Waves"));
  EXPECT_TRUE(h.has("folder:Waves"));

  h.answers["colour"] = std::int64_t(0xFF38C793);
  ASSERT_TRUE(h.state().navigation().listing());
  for (const FolderInfo& f : h.state().navigation().listing()->folders)
    if (f.name == "Waves") h.state().actions().pickColour(f);
  EXPECT_EQ(Library::folderColor(h.notes() / "Waves"), std::optional<std::int64_t>(0xFF38C793));

  h.answers["folder"] = h.notes() / "Maths";
  h.state().actions().moveTo(h.notes() / "Lecture");
  h.layout(1280);
  EXPECT_TRUE(fs::exists(h.notes() / "Maths" / "Lecture"));
  EXPECT_FALSE(h.has("note:Lecture"));

  // Delete, then restore from the trash page.
  h.state().actions().deleteItem(h.notes() / "Waves", "Waves");
  ASSERT_TRUE(h.tap("place:trash"));
  EXPECT_TRUE(h.has("trash"));
  ASSERT_TRUE(h.has("restore:Waves")) << "trash entries by name";
  ASSERT_TRUE(h.tap("restore:Waves"));
  EXPECT_TRUE(fs::is_directory(h.notes() / "Waves"));
  EXPECT_FALSE(h.has("restore:Waves"));
  EXPECT_TRUE(h.has("trash"));
  ASSERT_TRUE(h.tap("place:notes"));
  EXPECT_TRUE(h.has("folder:Waves"));
}

// Below 600 px the phone layout: the floating "New" (whose menu offers "PDF"), the title, and
// trash and settings as icon buttons; the Unsorted inbox shows as a tile there.
TEST(HomeView, PhoneLayoutBelow600AndStateKeptAcrossTheSwitch) {
  Home h([](const fs::path& n) {
    fs::create_directories(n / "Maths" / "Algebra");
    fs::create_directories(n / "Unsorted");
  });
  h.layout(599);
  EXPECT_FALSE(h.home().tabbed());
  for (const char* key : {"New", "phone-title", "place:trash", "place:settings", "folder:Unsorted"})
    EXPECT_TRUE(h.has(key)) << key;
  EXPECT_FALSE(h.has("place:notes")) << "no sidebar";
  std::vector<std::string> offered;
  h.home().answerPrompt = [&](const std::string& kind, const std::any& request) -> std::optional<std::any> {
    if (kind == "menu")
      for (const auto& item : std::any_cast<std::vector<shell::DsMenuItem<std::string>>>(request)) offered.push_back(item.value);
    return std::nullopt;
  };
  ASSERT_TRUE(h.tap("New"));
  EXPECT_EQ(offered, (std::vector<std::string>{"note", "canvas", "folder", "pdf"}));

  ASSERT_TRUE(h.tap("folder:Maths"));
  EXPECT_TRUE(h.has("back"));
  EXPECT_EQ(h.home().labelOf("phone-title"), "Maths");
  h.layout(600);
  EXPECT_TRUE(h.home().tabbed());
  EXPECT_EQ(h.home().labelOf("title"), "Maths") << "the trail stays across the switch";
  EXPECT_TRUE(h.has("crumb:0"));
  EXPECT_TRUE(h.has("folder:Algebra"));
  // Back goes up one folder, then the top level lets the app leave.
  EXPECT_TRUE(h.home().back());
  h.layout(600);
  EXPECT_EQ(h.home().labelOf("title"), "My notes");
  EXPECT_FALSE(h.home().back());
  ASSERT_TRUE(h.tap("place:trash"));
  EXPECT_TRUE(h.home().back());
  h.layout(600);
  EXPECT_EQ(h.state().navigation().place(), Place::notes);
}

// Breadcrumbs two folders deep, and the inbox's own crumbs; the sidebar counts unfiled notes.
TEST(HomeView, BreadcrumbsAndTheInbox) {
  Home h([](const fs::path& n) {
    fs::create_directories(n / "Maths" / "Algebra");
    fs::create_directories(n / "Unsorted" / "Trip");
  });
  ASSERT_TRUE(h.tap("folder:Maths"));
  ASSERT_TRUE(h.tap("folder:Algebra"));
  EXPECT_EQ(h.home().labelOf("crumb:0"), "My notes");
  EXPECT_EQ(h.home().labelOf("crumb:1"), "Maths");
  EXPECT_FALSE(h.has("crumb:2")) << "the innermost folder is plain text";
  ASSERT_TRUE(h.tap("crumb:1"));
  EXPECT_EQ(h.home().labelOf("title"), "Maths");
  ASSERT_TRUE(h.tap("crumb:0"));
  EXPECT_EQ(h.home().labelOf("title"), "My notes");

  ASSERT_TRUE(h.tap("place:unsorted"));
  EXPECT_EQ(h.home().labelOf("title"), "Unsorted");
  EXPECT_FALSE(h.has("crumb:0")) << "no crumbs in the inbox itself";
  EXPECT_EQ(h.home().find("place:unsorted") != nullptr, true);
  ASSERT_TRUE(h.tap("folder:Trip"));
  EXPECT_EQ(h.home().labelOf("crumb:1"), "Unsorted");
  EXPECT_FALSE(h.has("crumb:0"));
}

template <class T>
T* findView(toolkit::View* v) {
  if (auto* t = dynamic_cast<T*>(v)) return t;
  for (const auto& c : v->children())
    if (T* t = findView<T>(c.get())) return t;
  return nullptr;
}

// A real prompt: the empty state's create tile opens the name panel beside its button with
// the text selected; confirming runs the workflow again with the answer.
TEST(HomeView, NamePanelAnswersTheWorkflowThatAsked) {
  Home h;
  h.home().answerPrompt = nullptr;
  ASSERT_TRUE(h.has("New subject")) << "the empty state's create tile";
  ASSERT_TRUE(h.tap("New subject"));
  NamePrompt* prompt = findView<NamePrompt>(h.list.get());
  ASSERT_NE(prompt, nullptr);
  EXPECT_FALSE(fs::exists(h.notes() / "Chemistry"));
  prompt->controller()->setText(u"Chemistry");
  prompt->confirm();
  h.layout(1280);
  EXPECT_TRUE(fs::is_directory(h.notes() / "Chemistry"));
  EXPECT_TRUE(h.has("folder:Chemistry"));

  // A workflow started elsewhere (no action of this screen running) gets no dialog.
  h.state().actions().rename(h.notes() / "Chemistry", "Chemistry");
  EXPECT_EQ(findView<NamePrompt>(h.list.get()), nullptr) << "not asked from this screen: no dialog";
}

// Only the first listing animates: twelve tiles start 30 ms apart up to 270 ms; a later
// rebuild shows them at once.
TEST(HomeView, EntranceDelaysOnlyOnTheFirstListing) {
  Home h([](const fs::path& n) {
    for (int i = 0; i < 12; ++i) fs::create_directories(n / ("Subject " + std::to_string(100 + i)));
  });
  // The fixture's first layout came after the boot, so build a fresh view on the same state.
  HomeView fresh(h.state());
  h.state().navigation().staggerDone();
  fresh.layout(toolkit::Constraints::tight({1280, 720}));
  EXPECT_TRUE(fresh.entranceDelays().empty()) << "the boot switched the stagger off";

  Home first([](const fs::path& n) {
    for (int i = 0; i < 12; ++i) fs::create_directories(n / ("Subject " + std::to_string(100 + i)));
  });
  // The fixture laid the view out once: that was the first listing.
  EXPECT_EQ(first.home().entranceDelays(), (std::vector<int>{0, 30, 60, 90, 120, 150, 180, 210, 240, 270, 270, 270}));
  first.home().rebuild();
  first.layout(1280);
  EXPECT_TRUE(first.home().entranceDelays().empty());

  EXPECT_EQ(first.home().labelOf("place:unsorted"), "Unsorted") << "no count while nothing waits";
}

// The update round's notice shows as the update card at the top level only, and goes when
// the round's state drops it.
TEST(HomeView, UpdateCardAtTheTopLevel) {
  Home h([](const fs::path& n) { fs::create_directories(n / "Maths"); });
  shell::UpdateState updates{shell::Updater(shell::UpdaterSettings{})};
  h.home().setUpdates(&updates);
  h.layout(1280);
  EXPECT_FALSE(h.has("update-card"));
  shell::UpdateNotice notice;
  notice.info.version = "0.4.1";
  updates.setNotice(notice);
  h.layout(1280);
  EXPECT_TRUE(h.has("update-card"));
  ASSERT_TRUE(h.tap("folder:Maths"));
  EXPECT_FALSE(h.has("update-card")) << "inside a folder";
  ASSERT_TRUE(h.tap("crumb:0"));
  EXPECT_TRUE(h.has("update-card"));
  updates.setNotice(std::nullopt);
  h.layout(1280);
  EXPECT_FALSE(h.has("update-card"));
  h.home().setUpdates(nullptr);
}

// The notebook import shows only where it is available: its card at the phone layout's top
// level, the "From OneNote" menu entry and the sidebar's "Imported" place with its count.
TEST(HomeView, OneNoteOnlyWhereAvailable) {
  Home h([](const fs::path& n) { fs::create_directories(n / "Maths"); });
  bool available = false;
  int booted = 0, entered = 0, chosen = 0;
  HomeOneNote o;
  o.available = [&] { return available; };
  o.booted = [&] { ++booted; };
  o.card = [](double width, const HomeKeySink& keys) {
    auto v = std::make_unique<toolkit::SizedBox>(width, 80);
    keys("onenote-card", v.get(), {}, "card");
    return v;
  };
  o.panel = [](const HomeKeySink& keys) {
    auto v = std::make_unique<toolkit::SizedBox>(std::nullopt, std::nullopt);
    keys("imported", v.get(), {}, "panel");
    return v;
  };
  o.newPages = [] { return 3; };
  o.choose = [&] { ++chosen; };
  o.entered = [&] { ++entered; };
  h.home().setOneNote(o);
  std::vector<std::string> offered;
  h.home().answerPrompt = [&](const std::string& kind, const std::any& request) -> std::optional<std::any> {
    if (kind != "menu") return std::nullopt;
    for (const auto& item : std::any_cast<std::vector<shell::DsMenuItem<std::string>>>(request)) offered.push_back(item.value);
    if (std::find(offered.begin(), offered.end(), "onenote") != offered.end()) return std::any(std::string("onenote"));
    return std::nullopt;
  };
  for (double width : {1280.0, 599.0}) {
    h.layout(width);
    EXPECT_FALSE(h.has("onenote-card")) << width;
    EXPECT_FALSE(h.has("place:imported")) << width;
    offered.clear();
    ASSERT_TRUE(h.tap("New"));
    EXPECT_EQ(std::count(offered.begin(), offered.end(), "onenote"), 0) << width;
  }
  EXPECT_EQ(booted, 1) << "once, after the library was read";

  available = true;
  h.home().rebuild();  // the import says so when its answer is in
  h.layout(599);
  EXPECT_TRUE(h.has("onenote-card"));
  ASSERT_TRUE(h.tap("New"));
  EXPECT_EQ(chosen, 1) << "the phone's menu entry opens the choice";
  ASSERT_TRUE(h.tap("folder:Maths"));
  EXPECT_FALSE(h.has("onenote-card")) << "inside a folder";
  offered.clear();
  ASSERT_TRUE(h.tap("New"));
  EXPECT_EQ(std::count(offered.begin(), offered.end(), "onenote"), 0) << "top level only";

  h.home().back();
  h.layout(1280);
  EXPECT_FALSE(h.has("onenote-card")) << "the desk has the place instead";
  EXPECT_EQ(h.home().labelOf("place:imported"), "Imported, 3 new");
  ASSERT_TRUE(h.tap("place:imported"));
  EXPECT_EQ(entered, 1);
  EXPECT_TRUE(h.has("imported"));
  ASSERT_TRUE(h.tap("place:notes"));
  offered.clear();
  ASSERT_TRUE(h.tap("New"));
  EXPECT_EQ(h.state().navigation().place(), Place::imported) << "the desk's menu entry goes to the place";
  EXPECT_EQ(entered, 2);
  EXPECT_EQ(booted, 1);
}

// A folder of many notes lays its tiles out at their sizes but builds none before they come
// on screen; the head stays whole.
TEST(HomeView, ManyTilesAreBuiltWhenShown) {
  Home h([](const fs::path& n) {
    for (int i = 0; i < 120; ++i) note(n / ("Note " + std::to_string(i)), "line\n");
  });
  EXPECT_TRUE(h.has("New"));
  EXPECT_FALSE(h.has("note:Note 0")) << "not painted yet";
  h.layout(600);
  h.layout(1280);
  EXPECT_FALSE(h.has("note:Note 0"));
}

// The head's "Import PDF" keeps its label from a head 440 px wide (a window of 800).
TEST(HomeView, ImportPdfLabelFrom440) {
  Home h([](const fs::path& n) { fs::create_directories(n / "Maths"); });
  auto labelled = [&] {
    auto* texts = findView<toolkit::TextView>(h.home().find("Import PDF as a note"));
    return texts && texts->text() == u"Import PDF";
  };
  h.layout(800);
  EXPECT_TRUE(labelled());
  h.layout(799);
  EXPECT_FALSE(labelled());
  auto* tip = dynamic_cast<toolkit::TooltipArea*>(h.home().find("Import PDF as a note")->parent());
  ASSERT_NE(tip, nullptr) << "the icon alone carries its label as a tooltip";
  EXPECT_EQ(tip->tooltip(), "Import PDF");
}

// A desk page too narrow for the title beside the buttons puts the buttons under the title,
// which then shows whole; a wide one keeps them on one row.
TEST(HomeView, NarrowDeskHeadKeepsTheTitleWhole) {
  Home h;
  auto rect = [&](const std::string& key) {
    toolkit::View* v = h.home().find(key);
    EXPECT_NE(v, nullptr) << key;
    return v ? v->rectToRoot(v->bounds()) : toolkit::Rect{};
  };
  toolkit::TextStyle style = shell::Ds::pageTitle();
  style.size = 34;
  const double whole = toolkit::TextLayout::fromUtf8("My notes", style).width();
  for (double w : {600.0, 640.0, 1280.0}) {
    h.home().rebuild();
    h.layout(w);
    const toolkit::Rect title = rect("title"), add = rect("New");
    EXPECT_GE(title.width + 0.5, whole) << w;
    const bool below = add.y >= title.bottom();
    EXPECT_EQ(below, w < 700) << w;
  }
}

// An opened note gets its tab in the desk layout's strip after the home tab.
TEST(HomeView, OpenNotesHaveTabs) {
  Home h([](const fs::path& n) { note(n / "Lecture", "Lecture\n"); });
  EXPECT_EQ(h.home().labelOf("Logo"), "Vellumor, My notes");
  ASSERT_TRUE(h.tap("note:Lecture"));
  ASSERT_FALSE(h.state().tabs().tabs().empty());
  EXPECT_TRUE(h.has("tab:" + h.state().tabs().tabs().front().relPath));
  EXPECT_TRUE(h.has("Close Lecture"));
}

// The settings page shows the notes folder and the version; test runs show the fixed path.
TEST(HomeView, SettingsPage) {
  Home h;
  ASSERT_TRUE(h.tap("place:settings"));
  EXPECT_TRUE(h.has("settings"));
  EXPECT_EQ(h.home().labelOf("app-version"), "Vellumor 0.4.1");
  EXPECT_EQ(h.home().labelOf("notes-folder"), h.notes().string());
  EXPECT_TRUE(h.has("Show in folder"));
}

// The page layout chosen in the settings is kept with the device's settings: the next start
// comes up with it again.
TEST(HomeView, ThePagesChoiceHoldsAcrossStarts) {
  const bool before = shell::lab()["sheet"];
  {
    Home h;
    ASSERT_TRUE(h.tap("place:settings"));
    ASSERT_TRUE(h.tap("lab:sheet"));
    EXPECT_EQ(shell::lab()["sheet"], !before);
    h.state().deviceState()->flush();
    // The next start begins from the built-in layout.
    shell::lab().set("sheet", before);
    HomeRouteConfig c;
    c.notesDir = h.dir.path / "notes";
    c.stateDir = h.dir.path / "state";
    c.packer = &h.packer;
    c.after = [](std::chrono::milliseconds, std::function<void()>) {};
    auto again = makeHomeRoute(c);
    again->layout(toolkit::Constraints::tight({1280, 720}));
    EXPECT_EQ(shell::lab()["sheet"], !before);
  }
  shell::lab().set("sheet", before);
}

// The sidebar counts the inbox notes that wait to be filed, in its text and its label.
TEST(HomeView, SidebarCountsWaitingInboxNotes) {
  Home h([](const fs::path& n) {
    for (const char* name : {"Essay", "Sheet", "Slides"}) {
      const fs::path f = n / "Unsorted" / name;
      note(f, "worked on\n");
      writeText(f / "opened.json", std::string(R"({"hash":")") + name + R"(","name":"x.pdf"})");
    }
    note(n / "Unsorted" / "Plain", "no record: not waiting\n");
  });
  EXPECT_EQ(h.home().labelOf("place:unsorted"), "Unsorted, 3");
  std::vector<std::u16string> texts;
  std::function<void(toolkit::View*)> walk = [&](toolkit::View* v) {
    if (auto* t = dynamic_cast<toolkit::TextView*>(v)) texts.push_back(t->text());
    for (auto& c : v->children()) walk(c.get());
  };
  ASSERT_NE(h.home().find("place:unsorted"), nullptr);
  walk(h.home().find("place:unsorted"));
  const bool count = texts == std::vector<std::u16string>{u"Unsorted", u"3"};
  EXPECT_TRUE(count) << "the count stands beside the label";
}

// A long press on a tile picks it up; a folder tile outlines itself while a note or folder
// that may move into it hovers, and a drop moves it there. A folder never takes itself.
TEST(HomeView, DragTilesOntoFolders) {
  Home h([](const fs::path& n) {
    fs::create_directories(n / "Maths");
    fs::create_directories(n / "Physics");
    note(n / "Lecture", "Lecture\n");
  });
  HomeList* list = h.list.get();
  toolkit::Host& host = toolkit::Host::instance();
  host.reset();
  host.setViewport(1280, 720, 1);
  host.setRoot(std::move(h.list));
  host.frame(0);
  auto centre = [&](const std::string& key) {
    toolkit::View* v = list->home().find(key);
    EXPECT_NE(v, nullptr) << key;
    const toolkit::Rect r = v ? v->rectToRoot(v->bounds()) : toolkit::Rect{};
    return toolkit::Point{r.x + r.width / 2, r.y + r.height / 2};
  };
  auto target = [&](const std::string& name) {
    return dynamic_cast<toolkit::DropTarget*>(list->home().find("drop:" + name));
  };
  double t = 0;
  auto send = [&](toolkit::PointerPhase phase, toolkit::Point p, double dt) {
    toolkit::PointerEvent e;
    e.phase = phase;
    e.position = p;
    e.button = 1;
    e.buttons = phase == toolkit::PointerPhase::Up ? 0u : uint32_t(toolkit::kPrimaryButton);
    t += dt;
    e.timeSeconds = t;
    host.pointer(e);
  };
  auto drag = [&](const std::string& from, const std::string& onto, bool expectOutline) {
    const toolkit::Point a = centre(from), b = centre("folder:" + onto);
    send(toolkit::PointerPhase::Down, a, 1);
    send(toolkit::PointerPhase::Move, {a.x + 2, a.y}, 0.3);
    ASSERT_TRUE(host.dragActive()) << from;
    send(toolkit::PointerPhase::Move, b, 0.1);
    ASSERT_NE(target(onto), nullptr);
    EXPECT_EQ(target(onto)->dragOver(), expectOutline) << from << " over " << onto;
    send(toolkit::PointerPhase::Up, b, 0.1);
    EXPECT_FALSE(host.dragActive());
    host.frame(t);
  };

  drag("folder:Maths", "Maths", false);
  EXPECT_TRUE(fs::is_directory(h.notes() / "Maths")) << "a folder dropped on itself stays";
  EXPECT_TRUE(list->state().navigation().trail().empty()) << "the long press did not tap the tile (no folder entered)";

  drag("note:Lecture", "Physics", true);
  EXPECT_TRUE(fs::is_directory(h.notes() / "Physics" / "Lecture"));

  drag("folder:Maths", "Physics", true);
  EXPECT_TRUE(fs::is_directory(h.notes() / "Physics" / "Maths"));
  EXPECT_FALSE(list->home().find("folder:Maths"));
  host.reset();
}

// With the lab's design flag off the classic layout shows, also in a wide window: logo,
// sections with counts, the continue card, menus on the cards, the version line; inside a
// folder the row of places and the counts as subtitle.
TEST(HomeView, ClassicLayoutWhenTheDesignFlagIsOff) {
  Home h([](const fs::path& n) {
    fs::create_directories(n / "Maths" / "Algebra");
    fs::create_directories(n / "Maths" / "Geometry");
    fs::create_directories(n / "Physics");
    note(n / "Lecture", "Lecture\n");
  });
  HomeEnv env;
  env.designC = [] { return false; };
  env.testRun = true;
  HomeView view(h.state(), env);
  // The state tells the route's own view; this one rebuilds when asked.
  auto layout = [&](double w) {
    view.rebuild();
    view.layout(toolkit::Constraints::tight({w, 720}));
  };
  layout(1280);
  EXPECT_FALSE(view.tabbed()) << "no desk without the design flag";
  for (const char* key : {"Logo", "continue", "folder:Maths", "folder:Physics", "note:Lecture", "menu:Maths",
                          "menu:Lecture", "New note", "app-version", "drop:Maths"})
    EXPECT_NE(view.find(key), nullptr) << key;
  EXPECT_EQ(view.find("place:trash"), nullptr) << "no sidebar";
  EXPECT_EQ(view.labelOf("continue"), "Continue Lecture");
  EXPECT_EQ(view.labelOf("title"), "My notes");
  std::vector<std::u16string> texts;
  std::function<void(toolkit::View*)> walk = [&](toolkit::View* v) {
    if (auto* t = dynamic_cast<toolkit::TextView*>(v)) texts.push_back(t->text());
    for (auto& c : v->children()) walk(c.get());
  };
  walk(&view);
  auto has = [&](const std::u16string& t) { return std::find(texts.begin(), texts.end(), t) != texts.end(); };
  EXPECT_TRUE(has(u"Subjects") && has(u"Notes") && has(u"2")) << "sections with their counts";

  ASSERT_TRUE(view.tap("folder:Maths"));
  layout(1280);
  EXPECT_EQ(view.labelOf("title"), "Maths");
  EXPECT_EQ(view.labelOf("subtitle"), "2 topics");
  for (const char* key : {"Back", "path:0"}) EXPECT_NE(view.find(key), nullptr) << key;
  EXPECT_EQ(view.find("continue"), nullptr) << "the continue card is for the top level";
  EXPECT_EQ(view.find("app-version"), nullptr);
  ASSERT_TRUE(view.tap("folder:Algebra"));
  layout(1280);
  EXPECT_EQ(view.labelOf("subtitle"), "Nothing here yet");
  EXPECT_NE(view.find("path:1"), nullptr);
  EXPECT_NE(view.find("app-version"), nullptr) << "the empty state ends with the version line";
  ASSERT_TRUE(view.tap("path:1"));
  layout(1280);
  EXPECT_EQ(view.labelOf("title"), "Maths");
  ASSERT_TRUE(view.tap("Back"));
  layout(599);
  EXPECT_EQ(view.labelOf("title"), "My notes");
  EXPECT_NE(view.find("Logo"), nullptr);
}

// Entering a folder in the classic layout passes the old content out while the new one comes
// in; once the passage is over only the new one is left.
TEST(HomeView, ClassicFolderContentSlidesIn) {
  Home h([](const fs::path& n) { fs::create_directories(n / "Maths" / "Algebra"); });
  HomeEnv env;
  env.designC = [] { return false; };
  toolkit::Host& host = toolkit::Host::instance();
  host.reset();
  host.setViewport(1280, 720, 1);
  auto owned = std::make_unique<HomeView>(h.state(), env);
  HomeView* view = owned.get();
  host.setRoot(std::move(owned));
  host.frame(0);
  auto pages = [&] {
    int n = 0;
    std::function<void(toolkit::View*)> walk = [&](toolkit::View* v) {
      if (dynamic_cast<toolkit::ScrollView*>(v)) ++n;
      for (auto& c : v->children()) walk(c.get());
    };
    walk(view);
    return n;
  };
  EXPECT_EQ(pages(), 1);
  ASSERT_TRUE(view->tap("folder:Maths"));
  view->rebuild();
  host.frame(1);
  EXPECT_EQ(pages(), 2) << "both contents while they pass";
  EXPECT_NE(view->find("folder:Algebra"), nullptr) << "the new content takes the taps";
  host.frame(1.1);
  host.frame(1.5);
  EXPECT_EQ(pages(), 1);
  host.reset();
}

// Closing a tab makes the strip again and leaves the page as it is.
TEST(HomeView, ClosingATabRebuildsOnlyTheStrip) {
  Home h([](const fs::path& n) { note(n / "Lecture", "Lecture\n"); });
  (void)h.state().deviceState()->useTab("Lecture", 0xFF4F7CF7);
  h.state().tabs().readTabs();
  h.home().rebuild();
  h.layout(1280);
  ASSERT_TRUE(h.has("tab:Lecture"));
  toolkit::View* page = h.home().find("note:Lecture");
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(h.tap("Close Lecture"));
  EXPECT_FALSE(h.has("tab:Lecture"));
  EXPECT_TRUE(h.has("Logo")) << "the home tab is made again with the strip";
  EXPECT_EQ(h.home().find("note:Lecture"), page) << "the page was not rebuilt";
  EXPECT_TRUE(h.state().deviceState()->tabs().empty());
}

}  // namespace
}  // namespace vellumor::library
