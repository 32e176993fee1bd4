// Filing an inbox note and the attached PDFs the editor offers.
#include <fstream>
#include <stdexcept>

#include <gtest/gtest.h>

#include "editor_fixture.h"
#include "notes/note_files.h"
#include "temp_dir.h"

namespace vellumor::editor {
namespace {

using testing::Editor;
using testing::TempDir;

// An empty filing function stands for a note that has no chooser; the tests below pass nullptr for
// it.
InkPageArgs argsFor(const fs::path& dir, std::function<std::optional<std::string>()> filing) {
  InkPageArgs a;
  a.dir = dir;
  a.filing = std::move(filing);
  return a;
}

TEST(Filing, AChosenPlaceIsKeptAndAnnouncedACancelledOneChangesNothing) {
  struct Case {
    std::optional<std::string> chosen;
    std::optional<std::string> filedTo;
    std::vector<std::string> notices;
  };
  const std::vector<Case> cases{
      {"Maths / Term 2", "Maths / Term 2", {"Will file in Maths / Term 2 when you close this PDF"}},
      {std::nullopt, std::nullopt, {}},
  };
  for (const Case& c : cases) {
    // Declared before the editor, so the folder outlives the state opened on it.
    TempDir dir;
    Editor e;
    bool busyWhileChoosing = false;
    InkPageState* seen = nullptr;
    InkPageState& s = e.open(argsFor(dir.path, [&] {
      // The busy flag is up only while the chooser runs, so it is read from inside it; seen is
      // still null while the note opens.
      busyWhileChoosing = seen && seen->handIn().filing();
      return c.chosen;
    }));
    seen = &s;
    std::vector<std::string> notices;
    // Replaces the notice handler the fixture installed, so anything announced while the note
    // opened is not counted.
    s.services().notice = [&](const std::string& t) { notices.push_back(t); };
    s.handIn().fileNote();
    EXPECT_TRUE(busyWhileChoosing) << "the chip is disabled while the chooser runs";
    EXPECT_FALSE(s.handIn().filing());
    EXPECT_EQ(s.handIn().filedTo(), c.filedTo);
    EXPECT_EQ(notices, c.notices);
  }
}

TEST(Filing, AFailingChooserClearsTheBusyFlagAndReachesTheCaller) {
  TempDir dir;
  Editor e;
  // The return type is spelled out because a body that only throws would be deduced as void and
  // not fit the filing function.
  InkPageState& s = e.open(argsFor(dir.path, []() -> std::optional<std::string> {
    throw std::runtime_error("chooser broke");
  }));
  EXPECT_THROW(s.handIn().fileNote(), std::runtime_error);
  // The flag has to be cleared while the exception passes through; otherwise the chip would stay
  // disabled after the failure.
  EXPECT_FALSE(s.handIn().filing());
  EXPECT_FALSE(s.handIn().filedTo());
}

// The home screen's chooser answers later: the answer runs the filing step again, and that
// run files the note.
TEST(Filing, RunsThroughTheScreenThatPromptsAndFilesOnItsSecondRun) {
  TempDir dir;
  Editor e;
  int asked = 0;
  std::vector<std::function<void()>> steps;
  InkPageArgs a = argsFor(dir.path, [&]() -> std::optional<std::string> {
    ++asked;
    if (asked == 1) return std::nullopt;  // the chooser opened; nothing chosen yet
    return std::string("Physics");
  });
  a.prompting = [&](std::function<void()> step) {
    // Keeps a copy and also runs the step at once. The copy is called after fileNote has returned,
    // so the step must not depend on anything local to that call.
    steps.push_back(step);
    step();
  };
  InkPageState& s = e.open(std::move(a));
  s.handIn().fileNote();
  ASSERT_EQ(steps.size(), 1u) << "the filing runs inside the screen's prompting";
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(s.handIn().filedTo());
  EXPECT_FALSE(s.handIn().filing()) << "the chip comes back if the chooser is cancelled";
  steps[0]();  // the chooser's answer
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(s.handIn().filedTo(), std::optional<std::string>("Physics"));
}

TEST(Filing, ANoteOutsideTheInboxHasNoChooserToRun) {
  TempDir dir;
  Editor e;
  // nullptr becomes an empty std::function, which throws when called, so fileNote has to test for
  // it first.
  InkPageState& s = e.open(argsFor(dir.path, nullptr));
  s.handIn().fileNote();
  EXPECT_FALSE(s.handIn().filing());
  EXPECT_FALSE(s.handIn().filedTo());
}

// An attached PDF as the home screen leaves it: a note folder of its own with the PDF's copy
// and a manifest whose first page is a PDF page.
void attach(const fs::path& note, const std::string& name, const std::optional<std::string>& title,
            bool withPdf = true) {
  const fs::path dir = note / ".attachments" / name;
  fs::create_directories(dir / "source");
  // The temporary stream closes at the end of the statement, so the file is complete before a note
  // is opened. The source folder exists either way; without the PDF just the file is missing.
  if (withPdf) std::ofstream(dir / "source/attachment.pdf") << "%PDF-1.4\n";
  notes::Manifest m;
  m.title = title;
  m.pages.push_back(notes::PageEntry::pdfPage("source/attachment.pdf", 0));
  // A failed ASSERT here leaves only this helper, not the test that called it.
  ASSERT_TRUE(m.write(dir));
}

TEST(Attachments, OpeningANoteListsItsAttachedPdfsInFolderOrder) {
  TempDir dir;
  notes::Manifest own;
  own.pages.push_back(notes::PageEntry::flow());
  ASSERT_TRUE(own.write(dir.path));
  // b is made before a, so the order checked below cannot come from the order of creation.
  attach(dir.path, "b", "Worksheet");
  attach(dir.path, "a", "Answers");
  attach(dir.path, "c", "No PDF", false);        // its PDF is missing: not offered
  attach(dir.path, "d", std::nullopt);           // no title: not offered
  Editor e;
  InkPageState& s = e.open(argsFor(dir.path, nullptr));
  ASSERT_TRUE(s.loaded());
  ASSERT_EQ(s.handIn().attachments().size(), 2u);
  EXPECT_EQ(s.handIn().attachments()[0].title, "Answers");
  EXPECT_EQ(s.handIn().attachments()[0].dir, dir.path / ".attachments" / "a");
  EXPECT_EQ(s.handIn().attachments()[1].title, "Worksheet");
}

TEST(Attachments, ANoteWithoutAttachmentsOffersNone) {
  TempDir dir;
  Editor e;
  InkPageState& s = e.open(argsFor(dir.path, nullptr));
  EXPECT_TRUE(s.handIn().attachments().empty());
}

}  // namespace
}  // namespace vellumor::editor
