/*
 * Checks the per-device state kept as JSON in state/state.json: a test loads it, changes it
 * through setters, then compares the getters, a second load or the file's text. Setters change
 * memory at once, while the write may still be pending. Expectations on new file content therefore
 * come after wait(), flush() or running the queued jobs by hand. The last test also covers the
 * card cache, which takes the same kind of queue.
 */
#include <gtest/gtest.h>

#include "device_state.h"
#include "note_cards.h"
#include "test_support.h"

namespace vellumor::library {
namespace {

namespace fs = std::filesystem;
using testing::readText;
using testing::TempDir;
using testing::writeText;

// The clock is a counter, so successive uses get distinct, rising times (1001, 1002, ...) and
// "least used" never depends on real time. It belongs to the fixture, so a second load() continues
// the count, and a loaded state must not outlive the fixture.
class State : public ::testing::Test {
 protected:
  std::unique_ptr<DeviceState> load() {
    return DeviceState::load(dir.path / "state", [this] { return ++now; });
  }
  TempDir dir;
  std::int64_t now = 1000;
};

TEST_F(State, FirstStartIsEmptyAndTheFirstChangeCreatesTheFile) {
  auto s = load();
  EXPECT_EQ(s->last(), std::nullopt);
  EXPECT_TRUE(s->tabs().empty());
  EXPECT_EQ(s->space(), "");
  EXPECT_EQ(s->counter("onenoteLater"), 0);
  EXPECT_EQ(s->pins("pen"), std::nullopt);
  s->setCounter("onenoteLater", 2).wait();
  EXPECT_EQ(*readText(dir.path / "state/state.json"), R"({"onenoteLater":2})");
}

TEST_F(State, BrokenOrArrayFilesLoadEmptyAndAreReplaced) {
  // Valid JSON that is not an object, a parse failure and an empty file all count as no state.
  for (const char* text : {"[1,2]", "{broken", ""}) {
    writeText(dir.path / "state/state.json", text);
    auto s = load();
    EXPECT_EQ(s->last(), std::nullopt) << text;
    s->setLast("Maths/Waves.pdf").wait();
    EXPECT_EQ(*readText(dir.path / "state/state.json"), R"({"last":"Maths/Waves.pdf"})");
  }
}

TEST_F(State, UnknownKeysSurviveAndQuickSettersAllLand) {
  // The fractional counter 1.9 reads as 1, and "future" stands for a key this code does not know
  // but must write back.
  writeText(dir.path / "state/state.json", R"({"future":{"x":[1,2]},"onenoteImported":1.9})");
  auto s = load();
  EXPECT_EQ(s->counter("onenoteImported"), 1);
  s->setView("A.pdf", 120.5, 1.25);
  s->setPins("pen", {0xFF000000, 0xFFFF0000});
  s->setSpace("Home");
  s->setLast("A.pdf");
  // Without this the second load could read the file before the four changes reached it.
  s->flush();
  auto again = load();
  EXPECT_EQ(again->space(), "Home");
  EXPECT_EQ(again->last(), "A.pdf");
  ASSERT_TRUE(again->view("A.pdf"));
  EXPECT_EQ(again->view("A.pdf")->y, 120.5);
  EXPECT_EQ(again->pins("pen"), (std::vector<std::int64_t>{0xFF000000, 0xFFFF0000}));
  EXPECT_NE(readText(dir.path / "state/state.json")->find(R"("future":{"x":[1,2]})"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir.path / "state/state.json.tmp"));
}

TEST_F(State, SeventhTabDropsTheLeastUsed) {
  auto s = load();
  for (int i = 1; i <= 6; ++i) s->useTab(std::string(1, 'n').append(std::to_string(i)), i);
  s->useTab("n1", 100);  // n1 is now the most recent; n2 the least used
  s->useTab("n7", 7);
  std::vector<std::string> notes;
  for (const NoteTab& t : s->tabs()) notes.push_back(t.note);
  // Tabs keep their strip position whatever their recency: n1 stays first although just used, n2
  // goes, and n7 joins at the end.
  EXPECT_EQ(notes, (std::vector<std::string>{"n1", "n3", "n4", "n5", "n6", "n7"}));
  EXPECT_EQ(s->tabs()[0].colour, 100);
}

TEST_F(State, ReopeningKeepsThePlaceAndOddEntriesAreSkipped) {
  writeText(dir.path / "state/state.json",
            R"({"tabs":[{"note":"a","colour":1,"used":5},7,{"note":"b","used":5},"x",{"note":"c","colour":3,"used":9}]})");
  auto s = load();
  ASSERT_EQ(s->tabs().size(), 3u);
  EXPECT_EQ(s->tabs()[1].colour, 0);
  s->closeTab("a");
  // The write may still be pending here, so old or new text will do, but not an empty file.
  EXPECT_NE(readText(dir.path / "state/state.json").value_or("").size(), 0u);
  s->flush();
  // Closing "a" removes just that entry, leaving 7, b, "x", c in the file; the useTab below writes
  // the list back without the odd entries.
  EXPECT_NE(readText(dir.path / "state/state.json")->find("7,"), std::string::npos);
  s->useTab("c", 42);  // stored third of four: stays at the clamped place
  std::vector<std::string> notes;
  for (const NoteTab& t : s->tabs()) notes.push_back(t.note);
  EXPECT_EQ(notes, (std::vector<std::string>{"b", "c"}));
  s->flush();
  EXPECT_EQ(readText(dir.path / "state/state.json")->find("\"x\""), std::string::npos);
}

TEST_F(State, MovedRenamesViewLastAndTabs) {
  auto s = load();
  s->setView("Old.pdf", 1, 2);
  s->setLast("Old.pdf");
  s->useTab("Old.pdf", 5);
  s->moved("Old.pdf", "New.pdf");
  EXPECT_EQ(s->view("Old.pdf"), std::nullopt);
  EXPECT_EQ(s->view("New.pdf")->zoom, 2);
  EXPECT_EQ(s->last(), "New.pdf");
  EXPECT_EQ(s->tabs()[0].note, "New.pdf");
  s->setLast(std::nullopt);
  EXPECT_EQ(s->last(), std::nullopt);
}

TEST_F(State, PenStyleIsKeptAsJson) {
  auto s = load();
  EXPECT_EQ(s->penStyle(), std::nullopt);
  s->setPenStyle(R"({"width":2.5,"kind":"fountain"})");
  // Text that does not parse is ignored, so the earlier style stays.
  s->setPenStyle("not json");
  EXPECT_EQ(s->penStyle(), R"({"width":2.5,"kind":"fountain"})");
}

// On the file queue, a write that runs after the state and the card cache are gone still lands
// whole: their end waits for nothing, and the jobs own what they write.
TEST_F(State, WritesOnTheFileQueueLandAfterTheirOwnersAreGone) {
  std::vector<std::function<void()>> queue;
  // Jobs are only collected here; none runs until the loop below, after both owners are destroyed.
  auto onQueue = [&queue](std::function<void()> job) { queue.push_back(std::move(job)); };
  const fs::path pdf = dir.path / "Waves.pdf";
  writeText(pdf, "%PDF-1.7");
  {
    auto s = DeviceState::load(dir.path / "state", [this] { return ++now; }, onQueue);
    (void)s->setLast("Maths/Waves.pdf");
    (void)s->setCounter("onenoteLater", 3);
    NoteCards cards(dir.path / "state/cards.json", onQueue);
    (void)cards.note(pdf, CardFacts{7, std::string("Waves")});
  }
  EXPECT_FALSE(fs::exists(dir.path / "state/state.json")) << "nothing is written on the UI thread";
  // Two state changes and one card make three jobs, with no merging. Run in order, the later state
  // write leaves both keys in the file.
  ASSERT_EQ(queue.size(), 3u);
  for (auto& job : queue) job();
  EXPECT_EQ(*readText(dir.path / "state/state.json"), R"({"last":"Maths/Waves.pdf","onenoteLater":3})");
  // The lookup is given the PDF's current size (8 bytes) and modification time along with its
  // path.
  const FileFacts facts{static_cast<std::int64_t>(fs::file_size(pdf)), testing::mtimeOf(pdf)};
  EXPECT_EQ(NoteCards(dir.path / "state/cards.json").lookup(pdf, facts),
            (CardFacts{7, std::string("Waves")}));
}

}  // namespace
}  // namespace vellumor::library
