// The notebook import as the composition root wires it: the library it writes into, the page
// shapes of attached PDFs from the real PDF worker, and the home screen that offers it only
// where OneNote answers.
#include "onenote_wiring.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "library/home_c.h"
#include "library/home_list.h"
#include "notes/note_pdf.h"
#include "onenote/onenote_desktop.h"
#include "pdf/worker.h"
#include "testing/temp_dir.h"
#include "testing/pdf_bytes.h"
#include "toolkit/host.h"
#include "toolkit/render.h"
#include "toolkit/text_field.h"

namespace vellumor::app {
namespace {

namespace fs = std::filesystem;

// A PDF of pages with the given sizes, its cross-reference table at the right offsets.
std::string pdfOfPages(const std::vector<std::pair<int, int>>& sizes) {
  // Objects are numbered from 1 by position: the catalog is 1, the page tree 2, and page i is 3 +
  // i.
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>"};
  std::string kids;
  // Two sizes give "3 0 R 4 0 R ", which must match the order in which the page objects are
  // appended below.
  for (std::size_t i = 0; i < sizes.size(); ++i) kids += std::to_string(3 + i) + " 0 R ";
  objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(sizes.size()) + " >>");
  for (const auto& [w, h] : sizes)
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(w) + " " + std::to_string(h) + "] >>");
  return vellumor::testing::pdfOfObjects(objects);
}

// The temporary stream closes at the end of the statement, so the file is complete before the next
// line reads it.
void write(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

// A shape is height divided by width, one per page in page order: about 1.415 for the upright page
// and 0.707 for the one on its side.
TEST(OneNoteWiring, PdfShapesComeFromTheWorker) {
  vellumor::testing::TempDir dir{"onenote-wiring"};
  pdf::Worker worker;
  auto shapes = pdfShapes(worker);
  write(dir.path() / "two.pdf", pdfOfPages({{595, 842}, {842, 595}}));
  auto two = shapes(dir.path() / "two.pdf");
  ASSERT_TRUE(two) << two.error().message;
  ASSERT_EQ(two->size(), 2u);
  EXPECT_NEAR((*two)[0], 842.0 / 595, 1e-6);
  EXPECT_NEAR((*two)[1], 595.0 / 842, 1e-6);
  // Has a PDF header but no objects, so there is no page to measure.
  write(dir.path() / "junk.pdf", "%PDF-1.4\nnothing here at all");
  auto junk = shapes(dir.path() / "junk.pdf");
  // The worker may report an error or find no pages; either is accepted, as long as no shape is
  // made up.
  EXPECT_TRUE(!junk || junk->empty()) << "a damaged file gives no shapes";
  // Stricter than for the damaged file: a missing one must be an error, not an empty list.
  EXPECT_FALSE(shapes(dir.path() / "missing.pdf"));
}

TEST(OneNoteWiring, TheShelfIsTheLibrary) {
  vellumor::testing::TempDir dir{"onenote-wiring"};
  onenote::NoteShelf shelf = noteShelf(dir.path());
  auto folder = shelf.createFolder("Physics", dir.path());
  ASSERT_TRUE(folder);
  auto note = shelf.createNote("Lenses: part 1", *folder);
  ASSERT_TRUE(note);
  // The colon is dropped from the file name, and the rest of the title stays.
  EXPECT_EQ(note->filename(), "Lenses part 1");
  EXPECT_TRUE(shelf.isNote(*note));
  EXPECT_FALSE(shelf.isNote(*folder));
  // ".." would name the parent folder, so the fallback given as second argument is used instead.
  EXPECT_EQ(shelf.cleanName("..", "Section"), "Section");
  // The same title again must give a second note with a number added, not reuse or replace the
  // first.
  auto again = shelf.createNote("Lenses: part 1", *folder);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->filename(), "Lenses part 1 2");
}

// Stands in for the real packer so the home screen can be built without a PDF worker. Each call
// succeeds; unpackNote's false is a value, not an error.
struct NoPacker : notes::NotePacker {
  base::Result<bool> unpackNote(const fs::path&, const fs::path&) override { return false; }
  base::Result<void> writeNotePdf(const fs::path&, const fs::path&) override { return {}; }
  base::Result<int> pageCount(const fs::path&) override { return 1; }
  base::Result<void> adoptNoteAnnotations(const fs::path&, const notes::Manifest&) override { return {}; }
};

// Builds the home screen over a temporary library. The OneNote functions are replaceable globals
// shared by the whole process, so they are saved before each test and put back after it.
class WiredHome : public ::testing::Test {
 protected:
  void SetUp() override {
    // The host is a single shared object; resetting it keeps focus or a root from an earlier test
    // out of this one.
    toolkit::Host::instance().reset();
    saved = {onenote::oneNoteAvailable, onenote::oneNoteNotebooks};
    fs::create_directories(dir.path() / "notes" / "Maths");
  }
  void TearDown() override {
    // The screen goes first, while the packer it points to and the functions the test installed
    // are still in place.
    route.reset();
    onenote::oneNoteAvailable = saved.first;
    onenote::oneNoteNotebooks = saved.second;
    toolkit::Host::instance().reset();
  }
  void open() {
    library::HomeRouteConfig c;
    c.notesDir = dir.path() / "notes";
    c.stateDir = dir.path() / "state";
    // A plain pointer to the fixture's member, which is declared before `route` and so is
    // destroyed after it.
    c.packer = &packer;
    // Delayed work is dropped, so nothing fires later in the middle of a test.
    c.after = [](std::chrono::milliseconds, std::function<void()>) {};
    route = library::makeHomeRoute(c);
    route->home().setOneNote(wireOneNote(*route, {}, {}, {}, {}));
  }
  // Lays the screen out at this width and checks that it can be painted. Tests call it mostly for
  // the layout, since what `has` finds afterwards depends on the width.
  toolkit::Image shot(double width, const std::string& name) {
    route->layout(toolkit::Constraints::tight({width, 720}));
    route->layout(toolkit::Constraints::tight({width, 720}));  // the build the first layout asked for
    toolkit::Image img = toolkit::renderToImage(*route, {width, 720});
    // The leading :: is needed: inside this namespace, plain `testing` would mean
    // vellumor::testing.
    const std::string path = (fs::path(::testing::TempDir()) / name).string();
    EXPECT_TRUE(img.writePng(path).has_value());
    // A rough check that the PNG was really written with some content.
    EXPECT_GT(fs::file_size(path), 1000u);
    fs::remove(path);
    return img;
  }
  bool has(const std::string& key) { return route->home().find(key) != nullptr; }

  vellumor::testing::TempDir dir{"onenote-home"};
  NoPacker packer;
  std::unique_ptr<library::HomeList> route;
  std::pair<decltype(onenote::oneNoteAvailable), decltype(onenote::oneNoteNotebooks)> saved;
};

// Leaves the OneNote functions as they are. The "notes" place and the "New" button must be found
// too, so a screen that failed to build cannot pass.
TEST_F(WiredHome, OnLinuxNothingOfTheImportShows) {
  open();
  shot(1280, "home-desk-linux.png");
  EXPECT_TRUE(has("place:notes"));
  EXPECT_FALSE(has("place:imported"));
  shot(599, "home-phone-linux.png");
  EXPECT_TRUE(has("New"));
  EXPECT_FALSE(has("onenote-card"));
}

// One made-up notebook with one page. The narrow screen offers the import as a card; the wide one
// has a place for it instead.
TEST_F(WiredHome, WhereOneNoteAnswersTheCardAndThePlaceShow) {
  onenote::oneNoteAvailable = [] { return true; };
  onenote::oneNoteNotebooks = []() -> base::Result<std::vector<onenote::OneNoteBook>> {
    onenote::OneNoteBook b;
    b.id = "{phys}";
    b.name = "Physics";
    onenote::OneNoteSection s;
    s.name = "Optics";
    s.pages = {{"p1", "2024-03-01T10:00:00Z", "Lenses"}};
    b.sections.push_back(s);
    return std::vector<onenote::OneNoteBook>{b};
  };
  open();
  shot(599, "home-phone-onenote.png");
  EXPECT_TRUE(has("onenote-card"));
  EXPECT_TRUE(has("Bring OneNote notes"));
  shot(1280, "home-desk-onenote.png");
  EXPECT_FALSE(has("onenote-card"));
  ASSERT_TRUE(has("place:imported"));
  ASSERT_TRUE(route->home().tap("place:imported"));
  shot(1280, "home-imported.png");
  EXPECT_TRUE(has("notebook:Physics"));
  EXPECT_TRUE(has("add:Lenses"));
  // The single page has not been imported yet, so it counts as the one new item.
  EXPECT_EQ(route->home().labelOf("place:imported"), "Imported, 1 new");
}

// Typing into the find field rebuilds the home screen at every letter; the field keeps the
// focus and the text, so a whole word can be typed.
TEST_F(WiredHome, TheFindFieldKeepsTheFocusWhileTheListFollows) {
  onenote::oneNoteAvailable = [] { return true; };
  onenote::oneNoteNotebooks = []() -> base::Result<std::vector<onenote::OneNoteBook>> {
    // Neither section has pages, and "cel" occurs only in "Cells", so the search can match just
    // one of them.
    std::vector<onenote::OneNoteBook> books(2);
    books[0].id = "{phys}";
    books[0].name = "Physics";
    books[0].sections.resize(1);
    books[0].sections[0].name = "Optics";
    books[1].id = "{bio}";
    books[1].name = "Biology";
    books[1].sections.resize(1);
    books[1].sections[0].name = "Cells";
    return books;
  };
  open();
  auto& host = toolkit::Host::instance();
  host.setViewport(1280, 720, 1);
  // The host takes ownership on the next line and leaves `route` empty, so the test keeps a plain
  // pointer.
  library::HomeList* list = route.get();
  host.setRoot(std::move(route));
  host.frame(0);
  ASSERT_TRUE(list->home().tap("place:imported"));
  host.frame(0.1);
  // Looked up afresh each time, because a rebuild may replace the widget and leave a stored
  // pointer dangling.
  auto findField = [&] { return list->home().find("onenote-find-text"); };
  ASSERT_TRUE(findField());
  ASSERT_TRUE(dynamic_cast<toolkit::TextField*>(findField()));
  findField()->requestFocus();
  host.frame(0.2);
  // A frame after each letter lets the rebuild happen before the next one; sending the word at
  // once would not show a focus lost in between.
  for (const char* letter : {"c", "e", "l"}) {
    toolkit::TextInputEvent e;
    e.text = letter;
    host.textInput(e);
    host.frame(host.frameTime() + 0.1);
    ASSERT_TRUE(findField());
    EXPECT_TRUE(findField()->hasFocus()) << letter;
  }
  // Lower-case "cel" must find "Cells", so the search ignores case.
  EXPECT_TRUE(list->home().find("section:Biology/Cells"));
  EXPECT_FALSE(list->home().find("section:Physics/Optics"));
  // The host holds the screen now, so it has to let go here, before TearDown puts the OneNote
  // functions back.
  host.setRoot(nullptr);
}

}  // namespace
}  // namespace vellumor::app
