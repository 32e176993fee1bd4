/*
 * Checks when changes reach the disk, in what order, and what follows a failed write. The fixture
 * runs the editor state on a fake loop that is also its clock, so time passes only when a test
 * advances it. File jobs run inside the call while their completion is posted, so a file can exist
 * before the saver knows the outcome. Writes are made to fail by a folder placed where the
 * temporary file has to go; once it is removed, a retry succeeds.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "editor_fixture.h"
#include "temp_dir.h"

namespace vellumor::editor {
namespace {

namespace fs = std::filesystem;
using testing::Editor;
using testing::TempDir;

// Counts the file jobs that write something (the barrier after a save has no work).
class CountingBackground final : public Background {
 public:
  explicit CountingBackground(testing::FakeLoop& loop) : loop_(loop) {}
  // Null work is not counted, and its completion is still posted, so whoever waits on such a
  // barrier is answered.
  void run(std::function<void()> work, std::function<void()> done) override {
    if (work) {
      ++writes;
      at.push_back(loop_.nowMicros());
      work();
    }
    if (done) loop_.post(std::move(done));
  }
  int writes = 0;
  std::vector<std::int64_t> at;  // the loop's clock at each write

 private:
  testing::FakeLoop& loop_;
};

notes::Stroke line(double y) {
  notes::Stroke s(0xFF111111u);
  s.points = {{10, y}, {200, y}};
  s.widths = {2, 2};
  return s;
}

void draw(InkPageState& s, double y) {
  auto strokes = s.column().doc().strokes();
  strokes.push_back(line(y));
  s.journal().commit(s.column().doc().withStrokes(std::move(strokes)));
}

struct Saving : ::testing::Test {
  TempDir dir;
  testing::FakeLoop loop;
  CountingBackground io{loop};
  std::vector<std::string> problems;
  std::optional<SaveOutcome> closed;
  // Declared last so that it is destroyed first, while the loop and the background it points to
  // still exist.
  std::unique_ptr<InkPageState> state;

  InkPageState& open() {
    InkPageArgs a;
    a.dir = dir.path;
    a.filing = [] { return std::optional<std::string>(); };
    a.onClosed = [this](SaveOutcome o) { closed = o; };
    InkPageState::Services sv;
    sv.loop = &loop;
    sv.io = &io;
    sv.nowMicros = [this] { return loop.nowMicros(); };
    sv.problem = [this](const std::string& t, const std::string&, const std::string&) { problems.push_back(t); };
    state = std::make_unique<InkPageState>(std::move(a), std::move(sv));
    state->column().setViewport({1000, 800});
    state->load();
    loop.drain();
    // Writes made while loading do not count. The times in io.at are kept, so a test that reads
    // them clears them itself.
    io.writes = 0;
    return *state;
  }
  fs::path ink() const { return dir.path / "note.ink.json"; }
};

TEST_F(Saving, StrokesInQuickSuccessionAreWrittenOnceASecondAfterTheLast) {
  InkPageState& s = open();
  for (int i = 0; i < 5; ++i) {
    draw(s, 20 + 10 * i);
    EXPECT_EQ(s.saver().status(), SaveStatus::saving);
    loop.advance(500);
  }
  EXPECT_EQ(io.writes, 0);
  // The last stroke was 500 ms ago, so this stops at 990 ms, and at 2990 ms after the first
  // stroke, just short of the three-second limit as well. The next 20 ms pass both.
  loop.advance(490);
  EXPECT_EQ(io.writes, 0);
  loop.advance(20);
  EXPECT_EQ(io.writes, 1);
  EXPECT_EQ(s.saver().status(), SaveStatus::saved);
  auto back = notes::NoteFiles::of(dir.path, notes::Manifest::legacy().pages[0])->load();
  ASSERT_TRUE(back);
  EXPECT_EQ(back->strokes().size(), 5u);
}

TEST_F(Saving, SteadyWorkWithoutAPauseIsWrittenAtLeastEveryThreeSeconds) {
  InkPageState& s = open();
  const std::int64_t start = loop.nowMicros();
  io.at.clear();
  int made = 0;
  // Changes 300 ms apart never leave the one-second pause, so only the three-second limit can save
  // here. The loop makes 34 strokes in 10.2 seconds.
  for (int t = 0; t < 10'000; t += 300) {
    draw(s, 20 + made++);
    loop.advance(300);
  }
  const std::int64_t lastChange = loop.nowMicros() - 300'000;
  ASSERT_GE(io.at.size(), 3u);
  std::int64_t previous = start;
  for (std::int64_t t : io.at) {
    EXPECT_LE(t - previous, 3'000'000) << "a save came " << (t - previous) / 1000 << " ms after the one before";
    previous = t;
  }
  // Written up to the last save: what a crash right now would keep.
  auto back = notes::NoteFiles::of(dir.path, notes::Manifest::legacy().pages[0])->load();
  ASSERT_TRUE(back);
  // Three seconds hold at most ten strokes at this pace, so no more than ten may be missing from
  // the file.
  EXPECT_GE(static_cast<int>(back->strokes().size()), made - 10);
  // Once the work stops, the pause still saves a second after the last change.
  loop.advance(1010);
  EXPECT_LE(io.at.back() - lastChange, 1'010'000);
  back = notes::NoteFiles::of(dir.path, notes::Manifest::legacy().pages[0])->load();
  ASSERT_TRUE(back);
  EXPECT_EQ(static_cast<int>(back->strokes().size()), made);
}

TEST_F(Saving, MarkdownGoesFirstAndAFailedMarkdownWriteSkipsTheInk) {
  InkPageState& s = open();
  // A folder where the markdown's twin must go makes that write fail.
  fs::create_directories(dir.path / "note.md.tmp" / "x");
  s.journal().setPageText(s.column().target(), "Hello", loop.nowMicros());
  draw(s, 30);
  loop.advance(1010);
  EXPECT_FALSE(fs::exists(ink()));
  // Both marks must survive the failed attempt, or the retry would leave out the text or the ink.
  EXPECT_TRUE(s.column().target()->textDirty);
  EXPECT_TRUE(s.column().target()->inkDirty);
  fs::remove_all(dir.path / "note.md.tmp");
  loop.advance(3010);
  EXPECT_TRUE(fs::exists(ink()));
  std::ifstream md(dir.path / "note.md");
  std::string text((std::istreambuf_iterator<char>(md)), {});
  EXPECT_NE(text.find("Hello"), std::string::npos);
}

TEST_F(Saving, FailuresRetryEveryThreeSecondsAndWarnOnceAtTheThird) {
  InkPageState& s = open();
  fs::create_directories(dir.path / "note.ink.json.tmp" / "x");
  draw(s, 30);
  loop.advance(1010);
  EXPECT_EQ(s.saver().status(), SaveStatus::notSaved);
  EXPECT_EQ(s.saver().failures(), 1);
  // While failures are pending a change does not show "Saving…".
  draw(s, 40);
  EXPECT_EQ(s.saver().status(), SaveStatus::notSaved);
  // The new change brings the next attempt after its own one-second pause; with no further change,
  // the attempts below are three seconds apart.
  loop.advance(1010);
  EXPECT_EQ(s.saver().failures(), 2);
  EXPECT_TRUE(problems.empty());
  loop.advance(3010);
  EXPECT_EQ(s.saver().failures(), 3);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0], "This note could not be saved yet");
  loop.advance(3010);
  EXPECT_EQ(s.saver().failures(), 4);
  EXPECT_EQ(problems.size(), 1u);
  fs::remove_all(dir.path / "note.ink.json.tmp");
  loop.advance(3010);
  EXPECT_EQ(s.saver().status(), SaveStatus::saved);
  EXPECT_EQ(s.saver().failures(), 0);
  EXPECT_TRUE(fs::exists(ink()));
}

TEST_F(Saving, ClosingWritesTheLastChangeAndItsOutcomeCarriesAFailure) {
  {
    InkPageState& s = open();
    draw(s, 30);
    s.dispose();
    EXPECT_FALSE(closed);  // the write answers through the loop
    loop.drain();
    ASSERT_TRUE(closed);
    EXPECT_TRUE(closed->ok);
    EXPECT_TRUE(fs::exists(ink()));
  }
  closed.reset();
  fs::remove(ink());
  fs::create_directories(dir.path / "note.ink.json.tmp" / "x");
  InkPageState& s = open();
  draw(s, 30);
  s.dispose();
  // The callback captures the fixture and not the state, so it can still store the outcome. The
  // reference s must not be used from here on.
  state.reset();  // the outcome arrives after the editor is gone
  loop.drain();
  ASSERT_TRUE(closed);
  EXPECT_FALSE(closed->ok);
  EXPECT_FALSE(closed->error.empty());
}

TEST_F(Saving, AnInvalidManifestStopsLoadingAndIsNeverRewritten) {
  const std::string bad = "{ not json";
  std::ofstream(dir.path / "vellumor.json") << bad;
  InkPageState& s = open();
  EXPECT_TRUE(s.loadFailed());
  EXPECT_EQ(s.column().pages().size(), 1u);
  // Adding a page would normally change the manifest, and drawing and closing give two more
  // occasions to save; the unreadable file must come through all of them byte for byte.
  s.column().addPage(0);
  draw(s, 30);
  loop.advance(1010);
  s.dispose();
  loop.drain();
  std::ifstream in(dir.path / "vellumor.json");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(text, bad);
}

}  // namespace
}  // namespace vellumor::editor
