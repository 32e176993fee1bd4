// The card, the notebook choice and the "Imported" place, rendered headless over a recorded
// bridge that says OneNote is here: their texts, controls and pictures.
#include "onenote/onenote_views.h"

#include <gtest/gtest.h>

#include "fake_bridge.h"
#include "fake_shelf.h"
#include "shell/design.h"
#include "shell/ds_button.h"
#include "shell/ds_pressable.h"
#include "testing/temp_dir.h"
#include "toolkit/host.h"
#include "toolkit/render.h"
#include "toolkit/views.h"

namespace vellumor::onenote {
namespace {

namespace fs = std::filesystem;
using toolkit::Color;

// What a screen reported for one key. The view belongs to the card or panel being built, so the
// pointer is good only while that tree lives; tap may be empty.
struct Control {
  toolkit::View* view = nullptr;
  std::function<void()> tap;
  std::string label;
};

// home holds the state, and screens builds fresh views from it on each call. Tests change home,
// build again with sink(), and then look at the controls that were reported.
class Views : public ::testing::Test {
 protected:
  void SetUp() override {
    // The host is shared by the whole process, so it is cleared before and after each test.
    toolkit::Host::instance().reset();
    // Without animations a single frame shows the final state. The height test switches them on
    // again for itself.
    shell::Ds::setAnimationsOff(true);
    OneNoteHomeHooks h;
    h.shelf = [this]() -> std::optional<NoteShelf> { return fakeShelf(dir.path()); };
    // operator[] creates a missing counter as 0, so this hook does not answer with nothing.
    h.readCounter = [this](const std::string& k) -> std::optional<int> { return counters[k]; };
    h.writeCounter = [this](const std::string& k, int v) { counters[k] = v; };
    h.folderOpen = [] { return false; };
    h.changed = [this] { ++rebuilds; };
    home = std::make_unique<OneNoteHome>(std::move(h));
    screens = std::make_unique<OneNoteScreens>(*home);
  }
  void TearDown() override {
    toolkit::Host::instance().reset();
    shell::Ds::setAnimationsOff(false);
  }
  OneNoteKeys sink() {
    // sink() runs as an argument, before the screen is built, so controls describes the latest
    // build alone.
    controls.clear();
    return [this](const std::string& k, toolkit::View* v, std::function<void()> tap, const std::string& label) {
      // The first control reported under a key is kept; a later one with the same key is ignored.
      if (!controls.count(k)) controls[k] = {v, std::move(tap), label};
    };
  }
  // Mounts the view at the top left of a viewport, renders it and writes the PNG.
  toolkit::Image show(std::unique_ptr<toolkit::View> v, toolkit::Size size, const std::string& name) {
    auto& host = toolkit::Host::instance();
    // At scale 1 a point is one pixel, which shows() relies on when it uses view rectangles as
    // image coordinates.
    host.setViewport(size.width, size.height, 1);
    // The host takes over the view, so pointers kept in controls stay valid until another root is
    // set.
    host.setRoot(std::make_unique<toolkit::Align>(toolkit::Alignment::topLeft(), std::move(v)));
    // This frame does the layout; rectOf() gives useful numbers only after it.
    host.frame(0);
    toolkit::Image img = toolkit::renderHost(host, shell::Ds::paper);
    const std::string path = (fs::path(::testing::TempDir()) / name).string();
    EXPECT_TRUE(img.writePng(path).has_value());
    EXPECT_GT(fs::file_size(path), 1000u);
    return img;
  }
  toolkit::Rect rectOf(const std::string& key) {
    // at() throws on an unknown key, so a control that was not built fails the test here instead
    // of passing on a null view.
    toolkit::View* v = controls.at(key).view;
    return v->rectToRoot(v->bounds());
  }
  // One pixel within tol on each channel is enough. A true result says that the colour occurs in
  // the rectangle, not that it fills it.
  static bool shows(const toolkit::Image& img, toolkit::Rect r, Color c, int tol = 24) {
    for (int y = int(r.y); y < int(r.bottom()); ++y)
      for (int x = int(r.x); x < int(r.right()); ++x) {
        Color p = img.pixel(x, y);
        if (std::abs(p.red() - c.red()) <= tol && std::abs(p.green() - c.green()) <= tol &&
            std::abs(p.blue() - c.blue()) <= tol)
          return true;
      }
    return false;
  }
  static bool enabled(toolkit::View* v) {
    // A null view or one that is no DsButton also gives false, so a false result does not by
    // itself prove that a button is there.
    auto* b = dynamic_cast<shell::DsButton*>(v);
    return b && shell::accessibleNodeOf(&b->pressable())->enabled;
  }
  static std::string textOf(toolkit::View* v) {
    auto* t = dynamic_cast<toolkit::TextView*>(v);
    // Anything other than a TextView, null included, reads as an empty string.
    return t ? toolkit::toUtf8(t->text()) : "";
  }

  vellumor::testing::TempDir dir{"onenote-views"};
  FakeBridge bridge;
  std::unique_ptr<OneNoteHome> home;
  // Built from a reference to home and declared after it, so it is destroyed first.
  std::unique_ptr<OneNoteScreens> screens;
  std::map<std::string, int> counters;
  std::map<std::string, Control> controls;
  int rebuilds = 0;
};

TEST_F(Views, CardHidesUntilOneNoteIsHereThenInvites) {
  // Until lookForOneNote has run there is no card at all, not an empty one.
  EXPECT_EQ(screens->card(800, sink()), nullptr);
  home->lookForOneNote();
  auto card = screens->card(800, sink());
  ASSERT_TRUE(card);
  for (const char* k : {"onenote-card", "Bring OneNote notes", "Choose notebooks", "Not now"}) EXPECT_TRUE(controls.count(k)) << k;
  EXPECT_EQ(controls["onenote-card"].label, "Bring your OneNote notes along");
  EXPECT_EQ(controls["Bring OneNote notes"].label, "Bring them over");
  EXPECT_EQ(controls["Not now"].label, "Dismiss OneNote suggestion");
  // Moving the card into the host leaves the view pointers in controls valid, as only ownership
  // changes. rectOf() below needs the layout that show() performs.
  toolkit::Image img = show(std::move(card), {800, 200}, "onenote-card-invitation.png");
  EXPECT_TRUE(shows(img, rectOf("Bring OneNote notes"), shell::Ds::accent)) << "the primary button";

  // Three dismissals, one per start, and it never shows on this device again.
  auto start = [this] {
    // Stands for a new start of the app: home and screens are new, and only the counters carry
    // over. The other hooks stay unset, which the card has to cope with.
    OneNoteHomeHooks h;
    h.readCounter = [this](const std::string& k) -> std::optional<int> { return counters[k]; };
    h.writeCounter = [this](const std::string& k, int v) { counters[k] = v; };
    // screens refers to the old home, so it has to go before home is replaced.
    screens.reset();
    home = std::make_unique<OneNoteHome>(std::move(h));
    screens = std::make_unique<OneNoteScreens>(*home);
    home->lookForOneNote();
  };
  for (int n = 0; n < 3; ++n) {
    start();
    ASSERT_TRUE(screens->card(800, sink())) << n;
    controls.at("Not now").tap();
    // One dismissal hides the card for the rest of this start; the next start shows it again until
    // three have been counted.
    EXPECT_EQ(screens->card(800, sink()), nullptr);
  }
  start();
  EXPECT_EQ(screens->card(800, sink()), nullptr);
  // The first card of this test was built but not dismissed, so the count comes from the three
  // rounds alone.
  EXPECT_EQ(counters[kCounterLater], 3);
}

TEST_F(Views, ProgressFaceShowsTheBarAndTheLine) {
  home->lookForOneNote();
  // The run has begun but no progress has come yet, so the line still speaks of asking for
  // notebooks.
  home->card().begin(std::nullopt);
  auto asking = screens->card(600, sink());
  EXPECT_EQ(controls.at("onenote-progress").label, "Asking OneNote for your notebooks");
  EXPECT_FALSE(controls.count("Bring OneNote notes")) << "no buttons while a run goes";
  EXPECT_FALSE(controls.count("Not now"));
  // 3 of 12 is a quarter, the share that the bar is measured against below.
  home->card().onProgress(3, 12, "Lenses");
  auto card = screens->card(600, sink());
  EXPECT_EQ(controls.at("onenote-card").label, "Bringing your OneNote notes over");
  EXPECT_EQ(controls.at("onenote-progress").label, "3 of 12 pages: Lenses");
  toolkit::Image img = show(std::move(card), {600, 220}, "onenote-card-progress.png");
  // Read after show(), since the bar has no position before layout.
  const toolkit::Rect bar = rectOf("onenote-bar");
  EXPECT_EQ(bar.height, 6);
  // A quarter filled: accent at the left, the light track at the right.
  EXPECT_TRUE(shows(img, {bar.x + 2, bar.y + 2, bar.width * 0.2, 2}, shell::Ds::accent, 12));
  EXPECT_FALSE(shows(img, {bar.x + bar.width * 0.4, bar.y + 2, bar.width * 0.5, 2}, shell::Ds::accent, 12));
}

// A change of face grows the card over 180 ms from the height it had, though every change
// builds the card anew.
TEST_F(Views, CardHeightFollowsTheFaceSmoothly) {
  // The fixture turned animations off; this test is about the movement itself and needs them.
  shell::Ds::setAnimationsOff(false);
  auto& host = toolkit::Host::instance();
  host.setViewport(700, 600, 1);
  home->lookForOneNote();
  host.setRoot(std::make_unique<toolkit::Align>(toolkit::Alignment::topLeft(), screens->card(700, sink())));
  host.frame(0);
  // The height of the invitation after layout, from which the growth has to start.
  const double small = rectOf("onenote-card").height;
  OneNoteRunResult r;
  r.failed = 3;
  r.failedPages = {"A (B, C)", "D (B, C)", "E (B, C)"};
  home->card().begin(std::nullopt);
  // begin and finished follow each other without a build in between, so the card goes straight
  // from the invitation to the summary.
  home->card().finished(r);
  host.setRoot(std::make_unique<toolkit::Align>(toolkit::Alignment::topLeft(), screens->card(700, sink())));
  host.frame(1.0);
  // One sixtieth of a second in, the card may have moved only a little, hence the margin of 40.
  host.frame(1.0 + 1.0 / 60);
  EXPECT_NEAR(rectOf("onenote-card").height, small, 40) << "starts from where it was";
  // Runs 0.4 seconds of frames, well past the 180 ms, so the height read next is the final one.
  for (double t = 1.0; t < 1.4; t += 1.0 / 60) host.frame(t);
  const double big = rectOf("onenote-card").height;
  EXPECT_GT(big, small + 60);
  host.setRoot(std::make_unique<toolkit::Align>(toolkit::Alignment::topLeft(), screens->card(700, sink())));
  // One frame has to give the full height at once: the face is the same as before, so there is
  // nothing to animate.
  host.frame(2.0);
  EXPECT_EQ(rectOf("onenote-card").height, big) << "a rebuild of the same face does not move";
}

TEST_F(Views, SummaryFaceListsWhatDidNotComeOver) {
  home->lookForOneNote();
  OneNoteRunResult r;
  r.pages = 12;
  r.notebooks = 2;
  r.skipped = {{"drawing", 2}, {"audio or video", 1}};
  // Ten names against a list that shows eight: pages 0 to 7 get a row and the last two are summed
  // up as "and 2 more".
  for (int i = 0; i < 10; ++i) r.failedPages.push_back("Page " + std::to_string(i) + " (Physics, Optics)");
  r.failed = 10;
  // The run is begun first, so that the result arrives as the end of a run.
  home->card().begin(std::nullopt);
  home->card().finished(r);
  auto card = screens->card(900, sink());
  EXPECT_EQ(controls.at("onenote-card").label, "Your OneNote notes are here");
  EXPECT_EQ(controls.at("onenote-skipped").label, "Not brought over: 2 drawings, 1 audio or video.");
  EXPECT_EQ(controls.at("onenote-failed").label,
            "These 10 pages could not be read yet. OneNote may still be downloading them:");
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(controls.count("failed:Page " + std::to_string(i) + " (Physics, Optics)")) << i;
  EXPECT_FALSE(controls.count("failed:Page 8 (Physics, Optics)"));
  EXPECT_EQ(controls.at("onenote-more").label, "and 2 more");
  ASSERT_TRUE(controls.count("OneNote again"));
  EXPECT_EQ(controls.at("OneNote again").label, "Try again");
  toolkit::Image img = show(std::move(card), {900, 520}, "onenote-card-summary.png");
  // "Done" is a ghost button beside the tonal "Try again": no fill of its own.
  EXPECT_FALSE(shows(img, rectOf("OneNote done"), shell::buttonColours(shell::DsButtonKind::tonal, true).rest, 2));
  // The narrow tolerance of 2 keeps similar shades from passing as the tonal fill.
  EXPECT_TRUE(shows(img, rectOf("OneNote again"), shell::buttonColours(shell::DsButtonKind::tonal, true).rest, 2));

  // The card built here is a temporary that lives to the end of the statement, so its view still
  // exists when textOf() reads it. This compares the drawn text, where the check above compared
  // the reported label.
  EXPECT_EQ(textOf(screens->card(900, sink()) ? controls.at("onenote-skipped").view : nullptr),
            "Not brought over: 2 drawings, 1 audio or video.");
  // This tap comes from the temporary card just built. The callback has to work although its view
  // is gone.
  controls.at("OneNote done").tap();
  EXPECT_EQ(screens->card(900, sink()), nullptr);
}

TEST_F(Views, ChoiceDialogCountsTheTickedNotebooks) {
  // The counts say that Latin has no fresh page and one already here. The other two have no entry,
  // so their 3 + 2 pages are all new and both start ticked.
  OneNoteChoice choice = OneNoteChoice::of(
      {bridge.add("a", "Physics", "Optics", {"1", "2", "3"}), bridge.add("b", "Biology", "Cells", {"1", "2"}),
       bridge.add("c", "Latin", "Verbs", {"1"})},
      {{"c", {0, 1}}});
  // The outer optional says whether an answer came, the inner one whether notebooks were chosen or
  // the dialog was closed.
  std::optional<std::optional<std::vector<OneNoteBook>>> answered;
  auto dialog = std::make_unique<OneNoteChoiceDialog>(choice, [&](auto a) { answered = a; });
  // The dialog is moved into the host below, which then owns it; this pointer stays good as long
  // as it is the root.
  OneNoteChoiceDialog* d = dialog.get();
  // Looks the button up afresh for each check, so no pointer to it is kept across a tap.
  auto primary = [d] { return dynamic_cast<shell::DsButton*>(d->find("Bring the chosen notebooks")); };
  ASSERT_TRUE(primary());
  EXPECT_TRUE(enabled(primary()));
  EXPECT_EQ(d->choice().primaryLabel(), "Bring 5 pages over");
  EXPECT_FALSE(d->tap("notebook:Latin")) << "a notebook that is all here cannot be ticked";
  toolkit::Image img = show(std::move(dialog), {600, 500}, "onenote-choice.png");
  EXPECT_TRUE(shows(img, primary()->rectToRoot(primary()->bounds()), shell::Ds::accent));

  // Tapping a ticked notebook unticks it, which leaves Biology's two pages.
  ASSERT_TRUE(d->tap("notebook:Physics"));
  EXPECT_EQ(d->choice().primaryLabel(), "Bring 2 pages over");
  ASSERT_TRUE(d->tap("notebook:Biology"));
  // With nothing ticked the label loses its number and the button is disabled.
  EXPECT_EQ(d->choice().primaryLabel(), "Bring them over");
  EXPECT_FALSE(enabled(primary()));
  ASSERT_TRUE(d->tap("notebook:Biology"));
  ASSERT_TRUE(d->tap("Bring the chosen notebooks"));
  // Both levels are checked: an answer came, and it holds notebooks.
  ASSERT_TRUE(answered && *answered);
  ASSERT_EQ((*answered)->size(), 1u);
  EXPECT_EQ((**answered)[0].name, "Biology");

  // Latin alone leaves nothing to bring, so the dialog has no primary button.
  OneNoteChoiceDialog all(OneNoteChoice::of({choice.rows[2].book}, {{"c", {0, 1}}}), [&](auto a) { answered = a; });
  EXPECT_EQ(all.find("Bring the chosen notebooks"), nullptr);
  ASSERT_TRUE(all.tap("Close"));
  // answered still held the Biology choice until now; an empty inner value shows that Close
  // replaced it.
  EXPECT_FALSE(*answered);
}

TEST_F(Views, ImportedPlaceShowsSectionsPagesAndWhereTheyGo) {
  // The page named with a single blank is shown as "Untitled page", while its key keeps the raw
  // name.
  bridge.add("{phys}", "Physics", "Optics", {"Lenses", "Mirrors", " "}, {"Year 1"});
  bridge.add("{bio}", "Biology", "Cells", {"Membranes"});
  home->readOneNote();
  auto panel = screens->panel(sink());
  for (const char* k : {"imported", "onenote-find", "onenote-sections", "notebook:Physics", "notebook:Biology",
                        "section:Physics/Optics", "bring-section", "section-place", "onenote-pages:{phys}/0",
                        "add:Lenses", "add:Mirrors"})
    EXPECT_TRUE(controls.count(k)) << k;
  // The first notebook starts open and the second folded, and a folded notebook reports no section
  // rows.
  EXPECT_FALSE(controls.count("section:Biology/Cells")) << "Biology is folded";
  EXPECT_EQ(controls["notebook:Physics"].label, "Physics, open");
  EXPECT_EQ(controls["section:Physics/Optics"].label, "Optics, 3 new");
  EXPECT_EQ(controls["bring-section"].label, "Add the 3 new pages");
  EXPECT_EQ(controls["section-place"].label, "Physics / Year 1 / Optics");
  EXPECT_EQ(controls["onenote-page: "].label, "Untitled page");
  EXPECT_EQ(controls["onenote-head"].label, "Optics  3 new pages");
  toolkit::Image img = show(std::move(panel), {1000, 640}, "onenote-imported.png");
  EXPECT_TRUE(shows(img, rectOf("section:Physics/Optics"), shell::Ds::tint(shell::Ds::accent, 0.1), 3)) << "selected row";
  EXPECT_TRUE(shows(img, rectOf("bring-section"), shell::Ds::accent));
  EXPECT_GE(rectOf("onenote-pages:{phys}/0").x, 264 + 24 + 32 - 1) << "the pages stand right of the list";

  // A run shows its line and disables the place's controls.
  home->card().begin(std::nullopt);
  // None done yet, and the line says "1 of 3": the panel counts the page in work, while the card's
  // own line gives the number done.
  home->card().onProgress(0, 3, "Lenses");
  panel = screens->panel(sink());
  EXPECT_EQ(controls.at("imported-progress").label, "Bringing 1 of 3 over: Lenses");
  EXPECT_FALSE(enabled(controls.at("add:Lenses").view));
  EXPECT_FALSE(enabled(controls.at("bring-section").view));
  // The place is still shown during a run, but without a tap action.
  EXPECT_FALSE(controls.at("section-place").tap);
  // Ends the run, so that the searches below see the panel in its normal state.
  home->card().failed();

  // Finding by page name, and a query that matches nothing.
  home->findInOneNote("membr");
  panel = screens->panel(sink());
  EXPECT_TRUE(controls.count("section:Biology/Cells"));
  EXPECT_FALSE(controls.count("section:Physics/Optics"));
  home->findInOneNote("zebra");
  panel = screens->panel(sink());
  EXPECT_TRUE(controls.count("onenote-nothing"));
}

TEST_F(Views, ImportedPlaceWithoutNotebooksOrAfterAFailure) {
  // Built before OneNote has been read, which differs from having read it and found no notebooks,
  // as the next step does.
  auto panel = screens->panel(sink());
  EXPECT_TRUE(controls.count("onenote-asking"));
  home->readOneNote();
  panel = screens->panel(sink());
  EXPECT_TRUE(controls.count("onenote-none"));
  // A failed read takes away the section list and offers to read again, instead of claiming that
  // there are no notebooks.
  bridge.notebooksFail = "no answer";
  home->readOneNote();
  panel = screens->panel(sink());
  ASSERT_TRUE(controls.count("onenote-read-again"));
  EXPECT_FALSE(controls.count("onenote-sections"));
  bridge.notebooksFail.reset();
  bridge.add("{bio}", "Biology", "Cells", {"Membranes"});
  // The tap itself reads OneNote again; the new panel only shows the result.
  controls.at("onenote-read-again").tap();
  panel = screens->panel(sink());
  EXPECT_TRUE(controls.count("section:Biology/Cells")) << "a single notebook is always open";
}

TEST(OneNoteShortDate, DaysAgainstNow) {
  // Now: 2024-03-12 15:00 in the test's zone.
  setenv("TZ", "UTC", 1);
  // The days are counted in the local zone, so the new TZ has to be taken up before the first date
  // is worked out.
  tzset();
  // The time is given in microseconds, hence the factor on the seconds.
  const std::int64_t now = 1710255600LL * 1000000;
  // 01:00 at +02:00 is 23:00 UTC on the 11th, so it counts as yesterday. The year is shown only
  // when it differs from the current one, and a month 13 or text after the time makes the whole
  // value unreadable.
  struct Case {
    const char* iso;
    std::optional<std::string> want;
  } cases[] = {
      {"2024-03-12T08:00:00.000Z", "Today"},
      {"2024-03-11T23:59:59Z", "Yesterday"},
      {"2024-03-12T01:00:00+02:00", "Yesterday"},
      {"2024-01-05T10:00:00Z", "5 Jan"},
      {"2023-12-31T10:00:00Z", "31 Dec 2023"},
      {"not a date", std::nullopt},
      {"2024-13-01T00:00:00Z", std::nullopt},
      {"2024-03-12T08:00:00Zjunk", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(oneNoteShortDate(c.iso, now), c.want) << c.iso;
}

}  // namespace
}  // namespace vellumor::onenote
