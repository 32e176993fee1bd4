/*
 * Builds update notices, mounts the card for them at a chosen width, and checks its wording, its
 * button and the flow of its highlights. Each notice goes into a shared UpdateState as well as
 * into the card, so that a dismissal can be seen in the state afterwards. Geometry is compared in
 * root coordinates, and the same rectangles then tell where to look in the rendered picture. The
 * grid test runs once for each listed width and number of highlights.
 */
#include <filesystem>

#include "design_support.h"
#include "shell/ds_button.h"
#include "shell/update_card.h"

using namespace vellumor::shell;
using namespace vellumor::shell::testing;
using namespace toolkit;

namespace {

// Takes timers and posted work but runs none of it, so the card changes only through what a test
// does itself. Code that waits for a callback from this loop would wait forever.
class NoLoop : public Loop {
 public:
  TimerId after(std::chrono::milliseconds, std::function<void()>) override { return 1; }
  void cancel(TimerId) override {}
  void post(std::function<void()>) override {}
};

// Makes a notice with a fixed version. ready chooses between the wording for a waiting update and
// the news after one, and a count of 0 leaves the list of highlights empty.
UpdateNotice notice(bool ready, int highlights) {
  UpdateNotice n;
  n.ready = ready;
  n.info.version = "0.5.0";
  for (int i = 0; i < highlights; ++i)
    n.info.highlights.push_back({"Title " + std::to_string(i + 1), "Text of highlight " + std::to_string(i + 1)});
  return n;
}

class UpdateCardTest : public DsTest {
 protected:
  // Stores the notice in the state first and then hands the same one to the card. The returned
  // pointer is owned by the mounted tree.
  UpdateCard* show(const UpdateNotice& n, double width) {
    state.setNotice(n);
    auto card = std::make_unique<UpdateCard>(state, n, loop);
    UpdateCard* raw = card.get();
    mount(std::make_unique<Align>(Alignment::topLeft(), std::move(card)), {width, 600});
    return raw;
  }
  // Writes the picture and reads it back, so the PNG itself is checked.
  Image png(const std::string& name) {
    Image img = shot(Ds::paper);
    std::string path = (std::filesystem::path(::testing::TempDir()) / name).string();
    EXPECT_TRUE(img.writePng(path).has_value());
    EXPECT_GT(std::filesystem::file_size(path), 1000u);
    return img;
  }
  // Whether some pixel of the root rectangle is close to colour.
  static bool shows(const Image& img, Rect r, Color colour, int tol = 40) {
    // Scans row by row and stops at the first match. The right and bottom edges are left out, so
    // neighbouring areas do not count. The default tolerance is wide because thin glyphs are
    // mostly blended edge pixels.
    for (int y = int(r.y); y < int(r.bottom()); ++y)
      for (int x = int(r.x); x < int(r.right()); ++x)
        if (near(img.pixel(x, y), colour, tol)) return true;
    return false;
  }
  NoLoop loop;
  UpdateState state{Updater(UpdaterSettings{})};
};

TEST_F(UpdateCardTest, ReadyWithoutHighlightsHasTitleOneButtonAndNoHighlightArea) {
  UpdateCard* card = show(notice(true, 0), 800);
  HomeNotice& home = card->home();
  EXPECT_EQ(home.title(), "Vellumor 0.5.0 is ready");
  EXPECT_EQ(home.text(), "It installs by itself when you close Vellumor. Your notes stay as they are.");
  EXPECT_EQ(home.dismissTooltip(), "Hide update until next time");
  EXPECT_EQ(card->highlights(), nullptr);
  EXPECT_EQ(home.contentView(), nullptr);
  ASSERT_TRUE(home.actionsView());
  ASSERT_EQ(home.actionsView()->childCount(), 1u);
  auto* button = dynamic_cast<DsButton*>(home.actionsView()->childAt(0));
  ASSERT_TRUE(button);
  // The face is measured apart from the button's own bounds: the face gives the 40 px height, the
  // bounds give the position below the card's 16 px padding.
  Rect b = button->face().rectToRoot(button->face().bounds());
  EXPECT_EQ(b.height, 40);
  // A wide card keeps the button beside the text, right of it, at most half the card.
  Rect t = home.textView()->rectToRoot(home.textView()->bounds());
  EXPECT_NEAR(button->rectToRoot(button->bounds()).y, 16, 1e-6);
  EXPECT_GE(b.x, t.right() + 16 - 1e-6);
  // 16 px of padding on each side leave 768 px inside, so the button may take up to 384.
  EXPECT_LE(b.width, (800 - 32) / 2.0);
  Rect cardRect = home.rectToRoot(home.bounds());
  EXPECT_EQ(cardRect.width, 800);
  EXPECT_LT(cardRect.height, 120);  // no highlight area below

  Image img = png("update-card-ready.png");
  EXPECT_TRUE(near(img.pixel(0, int(cardRect.center().y)), Ds::line, 6));  // 1 px border
  EXPECT_TRUE(near(img.pixel(8, int(cardRect.center().y)), Ds::white));
  // Four pixels in at mid height hits the button's fill, away from the rounded corners and before
  // the label.
  EXPECT_TRUE(near(img.pixel(int(b.x) + 4, int(b.center().y)), buttonColours(DsButtonKind::tonal, true).rest, 6));
  EXPECT_TRUE(shows(img, t, Ds::muted));
  EXPECT_TRUE(near(img.pixel(400, int(cardRect.bottom()) + 4), Ds::paper));
}

TEST_F(UpdateCardTest, NewsNoticeHasNoActionsAndDismissingClearsTheNotice) {
  UpdateCard* card = show(notice(false, 0), 800);
  EXPECT_EQ(card->home().title(), "Vellumor is now 0.5.0");
  EXPECT_EQ(card->home().text(), "Here is what is new.");
  EXPECT_EQ(card->home().dismissTooltip(), "Dismiss update news");
  EXPECT_EQ(card->home().actionsView(), nullptr);
  ASSERT_TRUE(card->home().dismissButton());
  View* x = card->home().dismissButton();
  // Clicks through the root like a user, so the test also covers hit testing and not just the
  // handler.
  click(x->rectToRoot(x->bounds()).center());
  EXPECT_FALSE(state.notice().has_value());
}

// One grid layout to expect. runs holds the row index of each item that is shown, so {0, 0, 0, 1}
// means three items in the first row and one in the second.
struct GridCase {
  double width;
  int highlights;
  int columns;
  std::vector<int> runs;
  const char* png;
};

class UpdateCardGrid : public UpdateCardTest, public ::testing::WithParamInterface<GridCase> {};

TEST_P(UpdateCardGrid, HighlightsFlowInColumnsOfEqualWidth) {
  const GridCase& g = GetParam();
  UpdateCard* card = show(notice(false, g.highlights), g.width);
  HighlightsGrid* grid = card->highlights();
  ASSERT_TRUE(grid);
  const double w = g.width - 32;
  EXPECT_EQ(grid->columns(), g.columns);
  EXPECT_EQ(grid->wrap().runs(), g.runs);
  // The gaps of 16 px come off first and the columns share the rest. At 800 with three columns
  // that is (768 - 32) / 3 = 245.33 px, so the columns start at x 16, 277.33 and 538.67.
  const double itemW = (w - (g.columns - 1) * 16) / g.columns;
  Rect title = card->home().titleView()->rectToRoot(card->home().titleView()->bounds());
  Image img = png(g.png);
  double runTop = -1, runBottom = 0;
  for (size_t i = 0; i < grid->wrap().childCount(); ++i) {
    View* item = grid->wrap().childAt(i);
    Rect r = item->rectToRoot(item->bounds());
    const int column = int(i) % g.columns;
    EXPECT_NEAR(r.width, itemW, 1e-6) << i;
    EXPECT_NEAR(r.x, 16 + column * (itemW + 16), 1e-6) << i;
    // Column 0 starts a new run, whose top the rest of the run must match. The first run begins
    // below the title and the text, with 4 px between those two and 12 px after them.
    if (column == 0) {
      if (runTop >= 0) EXPECT_NEAR(r.y, runBottom + 12, 1e-6) << i;  // 12 px between runs
      else EXPECT_NEAR(r.y, title.y + 4 + 12 + title.height + card->home().textView()->size().height, 1e-6);
      runTop = r.y;
    } else {
      EXPECT_EQ(r.y, runTop) << i;
    }
    // The tallest item decides where a run ends, so the next one starts 12 px below it even if its
    // neighbours are shorter.
    runBottom = std::max(runBottom, r.bottom());
    // The accent glyph sits 4 px down at the item's left; the title is ink beside it.
    EXPECT_TRUE(shows(img, {r.x, r.y + 4, 16, 16}, Ds::accent)) << i;
    // The strip above the glyph must stay free of the accent even at a wider tolerance, which
    // proves the 4 px offset.
    EXPECT_FALSE(shows(img, {r.x, r.y, 16, 3}, Ds::accent, 60)) << i;
    // The title starts after the 16 px glyph and a gap of 8 px.
    EXPECT_TRUE(shows(img, {r.x + 24, r.y, r.width - 24, 22}, Ds::ink)) << i;
  }
  Rect cardRect = card->home().rectToRoot(card->home().bounds());
  EXPECT_NEAR(cardRect.bottom(), runBottom + 16 + 1e-9, 1e-6);
}

// Five highlights still give four entries in runs, so the fifth is left out. The last case has 639
// px inside the padding and must stay at one column, while the same two highlights share a row at
// 768 px.
INSTANTIATE_TEST_SUITE_P(
    Widths, UpdateCardGrid,
    ::testing::Values(GridCase{800, 5, 3, {0, 0, 0, 1}, "update-card-5-at-800.png"},
                      GridCase{500, 5, 1, {0, 1, 2, 3}, "update-card-5-at-500.png"},
                      GridCase{800, 2, 2, {0, 0}, "update-card-2-at-800.png"},
                      GridCase{639 + 32, 2, 1, {0, 1}, "update-card-2-at-639.png"}));

}  // namespace
