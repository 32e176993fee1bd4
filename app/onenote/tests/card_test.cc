/*
 * Checks the wording and the state of the OneNote import card and of its notebook choice dialog,
 * with no screen or real import behind them. The text tests fill a run result by hand and compare
 * the exact strings built from it. The state test drives one card through invitation, dismissal,
 * run and summary; the card keeps its counters behind a read and a write callback, which here
 * share a local map. The dialog test builds rows from notebooks plus per-notebook counts and
 * follows how ticking changes the buttons.
 */
#include "onenote/onenote_card.h"

#include <gtest/gtest.h>

#include <map>

namespace vellumor::onenote {
namespace {

TEST(OneNoteCardTexts, SummaryAndProblems) {
  OneNoteRunResult r;
  r.pages = 12;
  r.notebooks = 2;
  // The kind goes into the line in the plural when its count is above one: drawing with 2 reads "2
  // drawings", while audio or video with 1 stays as it is.
  r.skipped = {{"drawing", 2}, {"audio or video", 1}};
  EXPECT_EQ(oneNoteSummaryText(r), "12 pages from 2 notebooks, each notebook a subject.");
  EXPECT_EQ(oneNoteSkippedLine(r), "Not brought over: 2 drawings, 1 audio or video.");
  r.pages = 1;
  r.notebooks = 1;
  r.skipped.clear();
  EXPECT_EQ(oneNoteSummaryText(r), "1 page from 1 notebook, each notebook a subject.");
  EXPECT_EQ(oneNoteSkippedLine(r), std::nullopt);

  // The plural is not simply an s at the end: it can add a word ("files"), change the noun inside
  // the phrase ("text blocks") or change its first word ("pictures"). A count of 0 takes the
  // plural too.
  struct Case {
    const char* key;
    int n;
    const char* want;
  } cases[] = {
      {"audio or video", 3, "3 audio or video files"},
      {"handwriting in a text block", 2, "2 handwriting in text blocks"},
      {"handwriting in a text block", 1, "1 handwriting in a text block"},
      {"picture OneNote has not downloaded", 4, "4 pictures OneNote has not downloaded"},
      {"attached file", 0, "0 attached files"},
  };
  for (const auto& c : cases) EXPECT_EQ(oneNoteProblemText(c.key, c.n), c.want);
}

TEST(OneNoteCardTexts, FailureBlock) {
  OneNoteRunResult r;
  // Ten names give ten lines: the heading, eight bullets for pages 0 to 7, and a last line for the
  // 2 left over.
  for (int i = 0; i < 10; ++i) r.failedPages.push_back("Page " + std::to_string(i) + " (Physics, Optics)");
  r.failed = 10;
  auto lines = oneNoteFailureLines(r);
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[0], "These 10 pages could not be read yet. OneNote may still be downloading them:");
  EXPECT_EQ(lines[1], "\u2022 Page 0 (Physics, Optics)");
  EXPECT_EQ(lines[8], "\u2022 Page 7 (Physics, Optics)");
  EXPECT_EQ(lines[9], "and 2 more");
  r.failedPages.resize(1);
  r.failed = 1;
  EXPECT_EQ(oneNoteFailureLines(r)[0], "This page could not be read yet. OneNote may still be downloading it:");
  EXPECT_EQ(oneNoteProgressLine({"Lenses", 3, 12}), "3 of 12 pages: Lenses");
  // A total of 0 means the page count is not known yet, so the line speaks of asking OneNote
  // instead of showing "0 of 0".
  EXPECT_EQ(oneNoteProgressLine({"", 0, 0}), "Asking OneNote for your notebooks");
}

TEST(OneNoteCardState, ShowsByAvailabilityCountersAndRun) {
  std::map<std::string, int> counters{{kCounterImported, 0}, {kCounterLater, 0}};
  bool loaded = true;
  // The reader looks at loaded on each call, so the test can take the device state away later
  // without building a new card.
  OneNoteCard card([&](const std::string& k) -> std::optional<int> {
                     if (!loaded) return std::nullopt;
                     return counters[k];
                   },
                   [&](const std::string& k, int v) { counters[k] = v; });
  card.lookForOneNote();
  EXPECT_FALSE(card.hasOneNote);  // never available here
  EXPECT_EQ(card.face(false), OneNoteFace::hidden);

  // Set by hand because the lookup above finds no OneNote on this platform; without it the
  // invitation could not be reached.
  card.hasOneNote = true;
  EXPECT_EQ(card.face(false), OneNoteFace::invitation);
  EXPECT_EQ(card.face(true), OneNoteFace::hidden);  // inside a folder
  // Each dismissal adds one to the later counter and hides the card for this start. After the
  // third, clearing dismissed no longer brings the invitation back.
  for (int i = 0; i < 3; ++i) {
    card.dismiss();
    EXPECT_EQ(card.face(false), OneNoteFace::hidden);
    card.dismissed = false;  // the next start
  }
  EXPECT_EQ(counters[kCounterLater], 3);
  EXPECT_EQ(card.face(false), OneNoteFace::hidden);

  // A run shows whatever the counters say, and only one runs at a time.
  ASSERT_TRUE(card.begin(std::nullopt));
  // The first run is still open, so a second begin is refused until finished has been called.
  EXPECT_FALSE(card.begin(std::nullopt));
  EXPECT_EQ(card.face(false), OneNoteFace::progress);
  card.onProgress(1, 2, "Mirrors");
  EXPECT_EQ(oneNoteProgressLine(*card.progress), "1 of 2 pages: Mirrors");
  card.finished(OneNoteRunResult{});
  EXPECT_EQ(card.face(false), OneNoteFace::summary);
  EXPECT_EQ(counters[kCounterImported], 1);
  card.done();
  EXPECT_EQ(card.face(false), OneNoteFace::hidden);

  loaded = false;
  card.dismissed = false;
  counters[kCounterLater] = 0;
  EXPECT_EQ(card.face(false), OneNoteFace::hidden);  // no device state: no invitation
}

TEST(OneNoteChoiceDialog, RowsAndButtons) {
  OneNoteBook a, b, c;
  a.id = "a";
  a.name = "Physics";
  b.id = "b";
  b.name = "Maths";
  c.id = "c";
  c.name = "Done";
  // Each pair is new pages first, then pages already here: Physics has 3 new and 2 here. The
  // button adds up the new pages of the ticked rows, 3 + 2 = 5.
  std::map<std::string, OneNoteCounts> counts{{"a", {3, 2}}, {"b", {2, 0}}, {"c", {0, 1}}};
  auto choice = OneNoteChoice::of({a, b, c}, counts);
  EXPECT_FALSE(choice.everythingHere());
  EXPECT_EQ(choice.rows[0].subtitle(), "3 new pages, 2 pages already here");
  EXPECT_EQ(choice.rows[1].subtitle(), "2 pages");
  EXPECT_EQ(choice.rows[2].subtitle(), "All 1 page are here");
  EXPECT_EQ(choice.primaryLabel(), "Bring 5 pages over");
  EXPECT_EQ(choice.dismissLabel(), "Cancel");
  // Done has no new pages, so its row starts unticked and a toggle leaves it that way.
  choice.toggle(2);  // disabled
  EXPECT_FALSE(choice.rows[2].ticked);
  // With both remaining rows unticked there is nothing to count, so the label drops its number and
  // the button is disabled.
  choice.toggle(0);
  choice.toggle(1);
  EXPECT_EQ(choice.primaryLabel(), "Bring them over");
  EXPECT_FALSE(choice.primaryEnabled());
  choice.toggle(1);
  EXPECT_EQ(choice.chosen().size(), 1u);
  EXPECT_EQ(choice.chosen()[0].name, "Maths");

  auto all = OneNoteChoice::of({c}, counts);
  EXPECT_TRUE(all.everythingHere());
  EXPECT_EQ(all.dismissLabel(), "Close");
  EXPECT_EQ(OneNoteChoice::of({}, {}).intro().substr(0, 10), "Everything");
}

}  // namespace
}  // namespace vellumor::onenote
