/*
 * Runs the importer against a real temporary library folder and a scripted bridge, then judges it
 * by the folders and JSON records left on disk. The fixture swaps the global oneNotePages hook for
 * a lambda that answers from the xml map. physics() both builds a notebook and fills that map, so
 * it has to come before run(), which imports and keeps the progress calls. Page ids already
 * brought over are read back from .onenote.json in the notebook folder or .onenote-places.json at
 * the library root.
 */
#include "onenote/onenote_import.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <unistd.h>

#include "fake_shelf.h"

namespace vellumor::onenote {
namespace {

namespace fs = std::filesystem;

// A file that is not there reads as an empty string, so a lacking record shows up as a failed
// comparison and not as an exception.
std::string slurp(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class Import : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's in place, so root may be taken from tmpl only
    // after the call.
    std::string tmpl = (fs::temp_directory_path() / "onenote-import-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    root = tmpl;
    shelf = fakeShelf(root);
    // The hook is global and the new lambda captures this fixture, so TearDown has to put the old
    // one back before the fixture dies.
    saved = oneNotePages;
    // The recorded bridge: each asked id answers with its XML, or nothing when unknown.
    oneNotePages = [this](const std::vector<std::string>& ids, const OneNotePageSink& sink) -> base::Result<void> {
      // Counts requests to the bridge, not pages: one run over two pages adds 1.
      ++requests;
      for (std::size_t i = 0; i < ids.size(); ++i) {
        // failAfter is an index into the asked ids. With 1, ids[0] has already gone to the sink
        // when the error is returned.
        if (failAfter && i == *failAfter) return base::fail(base::ErrorKind::Io, "the bridge broke");
        auto it = xml.find(ids[i]);
        sink({i, it == xml.end() ? std::nullopt : std::optional<std::string>(it->second)});
      }
      sink({ids.size() + 5, std::string("<junk/>")});  // out of range: ignored
      return {};
    };
  }
  void TearDown() override {
    oneNotePages = saved;
    fs::remove_all(root);
  }

  OneNoteBook physics() {
    OneNoteBook b;
    b.id = "{physics}";
    b.name = "Physics";
    OneNoteSection optics;
    optics.name = "Optics";
    optics.groups = {"Year 1"};
    optics.pages = {{"p1", "", "Lenses"}, {"p2", "", "Mirrors"}};
    b.sections.push_back(optics);
    // A page that a test adds later needs its own xml entry, or the bridge answers it with nothing
    // and it counts as failed.
    for (const auto& p : optics.pages) xml[p.id] = "<one:Page><one:Title><one:OE><one:T>" + p.name + "</one:T></one:OE></one:Title></one:Page>";
    return b;
  }

  OneNoteRunResult run(const std::vector<OneNoteBook>& books) {
    // calls holds the latest run alone, while requests keeps adding up over the whole test.
    calls.clear();
    auto r = importOneNote(shelf, books, [this](int d, int t, const std::string& n) { calls.push_back({d, t, n}); }, {});
    EXPECT_TRUE(r) << (r ? "" : r.error().message);
    return r ? *r : OneNoteRunResult{};
  }

  struct Call {
    int done, total;
    std::string next;
    bool operator==(const Call&) const = default;
  };
  fs::path root;
  NoteShelf shelf;
  std::function<base::Result<void>(const std::vector<std::string>&, const OneNotePageSink&)> saved;
  std::map<std::string, std::string> xml;
  // Empty means that the bridge does not break.
  std::optional<std::size_t> failAfter;
  std::vector<Call> calls;
  int requests = 0;
};

TEST_F(Import, FirstRunPlacesNotesAndASecondBringsNothing) {
  auto book = physics();
  auto r = run({book});
  EXPECT_EQ(r.pages, 2);
  EXPECT_EQ(r.notebooks, 1);
  EXPECT_EQ(r.failed, 0);
  EXPECT_EQ(requests, 1);
  // Progress comes before each page with the number already done, then once more at the end with
  // an empty name: two pages make three calls.
  EXPECT_EQ(calls, (std::vector<Call>{{0, 2, "Lenses"}, {1, 2, "Mirrors"}, {2, 2, ""}}));
  EXPECT_TRUE(fs::exists(root / "Physics" / "Year 1" / "Optics" / "Lenses" / "vellumor.json"));
  std::string record = slurp(root / "Physics" / ".onenote.json");
  EXPECT_EQ(record, R"({"notebook":"{physics}","pages":{"p1":true,"p2":true}})");
  EXPECT_FALSE(fs::exists(root / ".onenote-places.json"));

  auto again = run({book});
  EXPECT_EQ(again.pages, 0);
  // With nothing new there is still one closing call, 0 of 0, and the bridge is not asked, so
  // requests stays at 1.
  EXPECT_EQ(calls, (std::vector<Call>{{0, 0, ""}}));
  EXPECT_EQ(requests, 1);
  EXPECT_EQ(slurp(root / "Physics" / ".onenote.json"), record);

  auto counts = oneNotePagesHere(shelf, {book});
  book.sections[0].pages.push_back({"p3", "", "Prisms"});
  // counts was taken before p3 was added. Three pages are now listed and two recorded, which
  // leaves one fresh.
  EXPECT_EQ(oneNotePagesHere(shelf, {book})["{physics}"].fresh, 1);
  EXPECT_EQ(counts["{physics}"].here, 2);
}

TEST_F(Import, TheNotebookFolderIsFoundUpToFourLevelsDown) {
  auto book = physics();
  fs::create_directories(root / "School" / "Year" / "Science");
  fs::create_directories(root / "Physics");  // in the way of a new notebook folder
  // A plain folder without a record is not taken over, so the notebook lands in "Physics 2".
  run({book});
  fs::path made = root / "Physics 2";
  ASSERT_TRUE(fs::exists(made / ".onenote.json"));
  // The folder changes both place and name. The next run can recognise it only by the notebook id
  // in the record that moved with it.
  fs::rename(made, root / "School" / "Year" / "Science" / "Physics");
  book.sections[0].pages.push_back({"p3", "", "Prisms"});
  xml["p3"] = "<one:Page name='Prisms'/>";
  auto r = run({book});
  EXPECT_EQ(r.pages, 1);
  EXPECT_TRUE(fs::exists(root / "School" / "Year" / "Science" / "Physics" / "Year 1" / "Optics" / "Prisms"));

  fs::create_directories(root / "a" / "b" / "c" / "d");
  // Counted from root, a/b/c/d/Physics is five levels down and out of reach; counted from root/a
  // it is four and is found.
  fs::rename(root / "School" / "Year" / "Science" / "Physics", root / "a" / "b" / "c" / "d" / "Physics");
  EXPECT_FALSE(findBookFolder(root, book.id));
  EXPECT_EQ(findBookFolder(root / "a", book.id), root / "a" / "b" / "c" / "d" / "Physics");
  // A folder holding another notebook's record is not searched inside.
  std::ofstream(root / "a" / ".onenote.json") << R"({"notebook":"{other}","pages":{}})";
  EXPECT_FALSE(findBookFolder(root, book.id));
}

TEST_F(Import, ChosenPlacesStayInsideTheLibrary) {
  auto book = physics();
  fs::create_directories(root / "Mine");
  ASSERT_TRUE(chooseOneNotePlace(shelf, book.id, book.sections[0], root / "Mine"));
  // The section key joins its groups and name with slashes, and the folder is stored relative to
  // the library root. oneNoteHere turns it back into a full path.
  EXPECT_EQ(slurp(root / ".onenote-places.json"), R"({"{physics}":{"into":{"Year 1/Optics":"Mine"},"pages":{}}})");
  EXPECT_EQ(oneNoteHere(shelf, {book})[book.id].into.at("Year 1/Optics"), root / "Mine");
  EXPECT_FALSE(chooseOneNotePlace(shelf, book.id, book.sections[0], root.parent_path()));
  auto r = run({book});
  EXPECT_EQ(r.pages, 2);
  EXPECT_TRUE(fs::exists(root / "Mine" / "Lenses"));
  EXPECT_NE(slurp(root / ".onenote-places.json").find(R"("pages":{"p1":true,"p2":true})"), std::string::npos);

  // Each of these leads out of the library, "Mine/../.." after first entering it. Such an entry is
  // passed over and the section goes to its usual folder under the notebook.
  for (const char* hostile : {"../../tmp/x", "/tmp", "Mine/../..", ".."}) {
    // The notebook folder goes and the places file is overwritten, so no ids from an earlier round
    // remain; otherwise the run would bring 0 pages instead of 2.
    fs::remove_all(root / "Physics");
    std::ofstream(root / ".onenote-places.json")
        << R"({"{physics}":{"into":{"Year 1/Optics":")" << hostile << R"("}}})";
    auto h = run({book});
    EXPECT_EQ(h.pages, 2) << hostile;
    EXPECT_TRUE(fs::exists(root / "Physics" / "Year 1" / "Optics" / "Lenses")) << hostile;
  }
}

TEST_F(Import, FailedPagesAreListedAndNotRecorded) {
  auto book = physics();
  // p3 gets no XML from the bridge and p4 gets XML that breaks off, so both ways of failing are
  // covered. A name of blanks is listed as "Untitled page".
  book.sections[0].pages.push_back({"p3", "", "   "});
  book.sections[0].pages.push_back({"p4", "", "Broken"});
  xml["p4"] = "<one:Page";
  auto r = run({book});
  EXPECT_EQ(r.pages, 2);
  EXPECT_EQ(r.failed, 2);
  EXPECT_EQ(r.failedPages, (std::vector<std::string>{"Untitled page (Physics, Optics)", "Broken (Physics, Optics)"}));
  // Failed ids stay out of the record, so these pages still count as new.
  EXPECT_EQ(slurp(root / "Physics" / ".onenote.json"), R"({"notebook":"{physics}","pages":{"p1":true,"p2":true}})");
}

TEST_F(Import, ABrokenStreamStillRecordsWhatWasWritten) {
  auto book = physics();
  failAfter = 1;
  // Called directly because run() treats an error as a test failure. The empty progress function
  // has to be tolerated as well.
  auto r = importOneNote(shelf, {book}, {}, {});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "the bridge broke");
  // p1 arrived before the break and is recorded; p2 was never delivered.
  EXPECT_EQ(slurp(root / "Physics" / ".onenote.json"), R"({"notebook":"{physics}","pages":{"p1":true}})");
}

TEST_F(Import, DamagedRecordsReadAsEmpty) {
  auto book = physics();
  fs::create_directories(root / "Physics");
  std::ofstream(root / ".onenote-places.json") << "{not json";
  std::ofstream(root / "Physics" / ".onenote.json") << R"({"notebook":"{physics}","pages":[1,2]})";
  // The record names the notebook, so the folder is found; its broken "pages" reads as none.
  auto r = run({book});
  EXPECT_EQ(r.pages, 2);
  // The pages lie under "Physics" and not "Physics 2", which shows that the damaged record still
  // identified the folder.
  EXPECT_TRUE(fs::exists(root / "Physics" / "Year 1" / "Optics" / "Mirrors"));
}

}  // namespace
}  // namespace vellumor::onenote
