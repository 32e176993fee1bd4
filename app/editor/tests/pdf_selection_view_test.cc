// The PDF text selection as a user sees it on a real editor view: read back from the painted
// pixels over a page picture of black glyph stems on white paper.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>

#include "editor/ink_page.h"
#include "editor/pdf_text_ui.h"
#include "editor/pen_input.h"
#include "editor/snip_ui.h"
#include "editor_fixture.h"
#include "shell/design.h"
#include "temp_dir.h"
#include "view_fixture.h"
#include "toolkit/canvas.h"
#include "toolkit/host.h"

namespace vellumor::editor {
namespace {

// One page 720 x 1000 points (one point a page unit) with eight characters in a row, each 20
// wide from x 100 and 100..130 from the top; each character is a black stem at 7..13 of its box.
constexpr int kChars = 8;
constexpr double kLeft = 100, kWidth = 20, kTop = 100, kBottom = 130;

bool inStem(double x, double y) {
  if (y < kTop || y >= kBottom || x < kLeft || x >= kLeft + kChars * kWidth) return false;
  const double in = std::fmod(x - kLeft, kWidth);
  return in >= 7 && in < 13;
}

class StemPdf final : public notes::PdfPages {
 public:
  explicit StemPdf(shell::Loop& loop, int pages = 1) : loop_(loop), pages_(pages) {}
  void open(const std::filesystem::path&, std::function<void(notes::Result<notes::PdfDocInfo>)> done) override {
    notes::PdfDocInfo info;
    info.handle = 3;
    info.pages.assign(static_cast<std::size_t>(pages_), {720, 1000});
    loop_.post([done, info] { done(info); });
  }
  void render(int, int, notes::RasterArea a, bool, std::function<void(notes::Result<notes::PagePixels>)> done) override {
    notes::PagePixels px;
    px.width = a.width > 0 ? a.width : a.fullWidth;
    px.height = a.height > 0 ? a.height : a.fullHeight;
    px.bgra.assign(static_cast<std::size_t>(px.width) * px.height * 4, 0xFF);
    const double k = 720.0 / a.fullWidth;
    for (int y = 0; y < px.height; ++y)
      for (int x = 0; x < px.width; ++x)
        if (inStem((x + a.x + 0.5) * k, (y + a.y + 0.5) * k)) {
          std::uint8_t* p = &px.bgra[(static_cast<std::size_t>(y) * px.width + x) * 4];
          p[0] = p[1] = p[2] = 0;
        }
    loop_.post([done, px = std::move(px)]() mutable { done(std::move(px)); });
  }
  void close(int) override {}
  void pageText(int, int, std::function<void(notes::Result<notes::PdfPageText>)> done) override {
    ++textAsks;
    notes::PdfPageText t;
    for (int i = 0; i < kChars; ++i) {
      t.text.push_back(static_cast<char16_t>(u'a' + i));
      t.boxes.push_back({kLeft + i * kWidth, 1000 - kBottom, kLeft + (i + 1) * kWidth, 1000 - kTop});
    }
    loop_.post([done, t] { done(t); });
  }

  int textAsks = 0;

 private:
  shell::Loop& loop_;
  int pages_;
};

class PdfSelectionView : public ::testing::Test {
 protected:
  virtual int pageCount() const { return 1; }
  void SetUp() override {
    pdf = std::make_unique<StemPdf>(loop, pageCount());
    testing::writePdfNote(dir.path, pageCount());
    // The view reads the loop's clock, so the stillness the picture waits for comes from the
    // loop's own steps below, however fast or slow the machine is.
    page = testing::mountView(dir.path, loop, closing, pdf.get());
    ASSERT_TRUE(loop.waitFor([&] { return page->state().loaded(); }));
    host().frame(0);
    pg = page->state().column().pages().at(0);
    // The picture comes at its full width once the view is still; painting asks for the text.
    const PdfPictures& pictures = page->state().pictures();
    for (int i = 0; i < 40 && pictures.images(*pg).pictureWidth < 720; ++i) {
      loop.advance(50);
      host().frame(0);
    }
    ASSERT_FALSE(pictures.images(*pg).picture.isNull());
    paint();
    // The text is read once the view has rested for 250 ms.
    loop.advance(240);
    ASSERT_FALSE(pdfCharNear(*page, *pg, {kLeft + 10, 115}, 1)) << "the page text came before the view rested";
    loop.advance(20);
    ASSERT_TRUE(pdfCharNear(*page, *pg, {kLeft + 10, 115}, 1)) << "the page text did not load";
  }
  void TearDown() override {
    host().reset();
    EXPECT_TRUE(loop.waitFor([&] { return closing.allClosed(); }));
  }
  static toolkit::Host& host() { return toolkit::Host::instance(); }

  toolkit::Point onScreen(double x, double y) const {
    const InkPageState& s = page->state();
    const toolkit::Rect area = page->pageArea();
    return {area.x + (pg->x + x) * s.column().scale() + s.column().offset().x, area.y + (pg->top + y) * s.column().scale() + s.column().offset().y};
  }
  void press(toolkit::PointerKind kind, toolkit::PointerPhase phase, double x, double y, int clicks = 1) {
    toolkit::PointerEvent e;
    e.kind = kind;
    e.pointerId = kind == toolkit::PointerKind::Stylus ? 5 : 0;
    e.button = 1;
    e.buttons = phase == toolkit::PointerPhase::Up ? 0 : toolkit::kPrimaryButton;
    e.phase = phase;
    e.clickCount = clicks;
    e.position = onScreen(x, y);
    host().pointer(e);
  }
  void paint() {
    host().frame(0);
    shot = toolkit::Image::create(1000, 800);
    auto c = toolkit::Canvas::forImage(shot);
    c->clear(toolkit::Color{0xFFFFFFFF});
    page->paint(*c);
  }
  // The painted colour at a page point.
  std::uint32_t at(double x, double y) const {
    const toolkit::Point p = onScreen(x, y);
    return shot.pixel(static_cast<int>(p.x), static_cast<int>(p.y)).argb;
  }

  static testing::FakeLoop& sharedLoop() {
    static auto* loop = new testing::FakeLoop;
    return *loop;
  }
  testing::TempDir dir;
  testing::FakeLoop& loop = sharedLoop();
  std::unique_ptr<StemPdf> pdf;
  testing::ClosingViews closing;
  InkPage* page = nullptr;
  PgRef pg;
  toolkit::Image shot;
};

bool near(std::uint32_t a, std::uint32_t b) {
  constexpr int tolerance = 6;
  for (int shift : {0, 8, 16})
    if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance) return false;
  return true;
}
bool dark(std::uint32_t a) {
  for (int shift : {0, 8, 16})
    if (((a >> shift) & 0xFF) > 0x30) return false;
  return true;
}

// Character 2's paper and stem, and paper beyond the selected characters.
constexpr double kPaperX = kLeft + 2 * kWidth + 3, kStemX = kLeft + 2 * kWidth + 10, kMidY = 115;

class PdfHighlighterDrag : public PdfSelectionView, public ::testing::WithParamInterface<toolkit::PointerKind> {};

// A pen and a mouse alike: the highlighter on PDF text marks the words, never a marker stroke.
TEST_P(PdfHighlighterDrag, ShowsTheFinishedHighlightsLookAndKeepsTextDark) {
  const toolkit::PointerKind kind = GetParam();
  ASSERT_NE(page->pen(), nullptr);
  page->pen()->tool = Tool::highlighter;
  page->pen()->hlColour = 0xFFFEEAB7u;
  press(kind, toolkit::PointerPhase::Down, kLeft + 10, kMidY);
  press(kind, toolkit::PointerPhase::Move, kLeft + 4 * kWidth + 10, kMidY);
  paint();
  EXPECT_PRED2(near, at(kPaperX, kMidY), 0xFFFEEAB7u) << "paper takes the highlighter colour";
  EXPECT_PRED1(dark, at(kStemX, kMidY)) << "text stays dark";
  EXPECT_PRED2(near, at(kLeft + 6 * kWidth + 3, kMidY), 0xFFFFFFFFu) << "characters outside the drag";
  // Released, the finished highlight looks the same.
  press(kind, toolkit::PointerPhase::Up, kLeft + 4 * kWidth + 10, kMidY);
  ASSERT_EQ(pg->doc().highlights().size(), 1u);
  EXPECT_EQ(pg->doc().highlights()[0].from, 0);
  EXPECT_EQ(pg->doc().highlights()[0].to, kChars);  // widened to the whole word
  EXPECT_TRUE(pg->doc().strokes().empty()) << "no marker band";
  paint();
  EXPECT_PRED2(near, at(kPaperX, kMidY), 0xFFFEEAB7u);
  EXPECT_PRED1(dark, at(kStemX, kMidY));
}

INSTANTIATE_TEST_SUITE_P(Pointers, PdfHighlighterDrag,
                         ::testing::Values(toolkit::PointerKind::Stylus, toolkit::PointerKind::Mouse),
                         [](const auto& info) { return info.param == toolkit::PointerKind::Mouse ? "Mouse" : "Pen"; });

// The pen's eraser end, and a pen with its side button held, erase over PDF text with the
// highlighter chosen too: they never highlight.
TEST_F(PdfSelectionView, TheEraserEndAndTheSideButtonEraseOverPdfTextWhateverTheTool) {
  ASSERT_NE(page->pen(), nullptr);
  for (const bool sideButton : {false, true}) {
    page->pen()->tool = Tool::pen;
    press(toolkit::PointerKind::Stylus, toolkit::PointerPhase::Down, kLeft, kMidY);
    for (int i = 1; i <= 8; ++i) press(toolkit::PointerKind::Stylus, toolkit::PointerPhase::Move, kLeft + i * 20, kMidY);
    press(toolkit::PointerKind::Stylus, toolkit::PointerPhase::Up, kLeft + 160, kMidY);
    ASSERT_EQ(pg->doc().strokes().size(), 1u);
    page->pen()->tool = Tool::highlighter;
    for (auto phase : {toolkit::PointerPhase::Down, toolkit::PointerPhase::Up}) {
      toolkit::PointerEvent e;
      e.kind = sideButton ? toolkit::PointerKind::Stylus : toolkit::PointerKind::Eraser;
      e.pointerId = 5;
      e.button = 1;
      e.buttons = phase == toolkit::PointerPhase::Up ? 0 : toolkit::kPrimaryButton | (sideButton ? toolkit::kSecondaryButton : 0);
      e.phase = phase;
      e.position = onScreen(kLeft + 80, kMidY);
      host().pointer(e);
    }
    EXPECT_TRUE(pg->doc().highlights().empty()) << sideButton;
    EXPECT_TRUE(pg->doc().strokes().empty()) << sideButton;
  }
}

// Repeated taps are counted by the editor for every pointer: a finger's double tap selects
// the word, a third tap the line; a mouse's second click 20 px away still counts.
TEST_F(PdfSelectionView, RepeatedTapsOfAFingerOrAMouseSelectWordsAndLines) {
  struct Case {
    toolkit::PointerKind kind;
    int taps;
    double dx;  // where the later taps land, from the first
    bool selects;
  };
  const Case cases[] = {
      {toolkit::PointerKind::Touch, 2, 0, true},  {toolkit::PointerKind::Touch, 3, 0, true},
      {toolkit::PointerKind::Mouse, 2, 20, true}, {toolkit::PointerKind::Touch, 2, 30, false},
  };
  double ms = 10000;
  for (const Case& c : cases) {
    ms += 5000;  // far from the taps before
    for (int i = 0; i < c.taps; ++i) {
      const double x = kStemX + (i > 0 ? c.dx : 0);
      for (auto phase : {toolkit::PointerPhase::Down, toolkit::PointerPhase::Up}) {
        toolkit::PointerEvent e;
        e.kind = c.kind;
        e.pointerId = c.kind == toolkit::PointerKind::Touch ? 9 : 0;
        e.button = 1;
        e.buttons = phase == toolkit::PointerPhase::Up ? 0 : toolkit::kPrimaryButton;
        e.phase = phase;
        e.clickCount = 1;  // a touch never carries one; the mouse's window system may not count it
        e.timeSeconds = ms / 1000;
        e.position = onScreen(x, kMidY);
        host().pointer(e);
        ms += 60;
      }
    }
    const auto text = pdfSelectedText(*page);
    ASSERT_EQ(text.has_value(), c.selects) << int(c.kind) << " " << c.taps << " " << c.dx;
    if (text) EXPECT_EQ(*text, u"abcdefgh");
    press(c.kind, toolkit::PointerPhase::Down, kLeft + 30, 600);  // a press elsewhere clears it
    press(c.kind, toolkit::PointerPhase::Up, kLeft + 30, 600);
  }
}

TEST_F(PdfSelectionView, APlainSelectionIsATranslucentWashOfThePrimaryColour) {
  // A double click on a word: its first click, then the second.
  press(toolkit::PointerKind::Mouse, toolkit::PointerPhase::Down, kStemX, kMidY, 1);
  press(toolkit::PointerKind::Mouse, toolkit::PointerPhase::Up, kStemX, kMidY, 1);
  press(toolkit::PointerKind::Mouse, toolkit::PointerPhase::Down, kStemX, kMidY, 2);
  press(toolkit::PointerKind::Mouse, toolkit::PointerPhase::Up, kStemX, kMidY, 2);
  ASSERT_TRUE(pdfSelectedText(*page).has_value());
  paint();
  const toolkit::Color primary = shell::editorTheme().scheme.primary;
  auto over = [](int c, int paper) { return std::uint32_t(std::lround(paper + (c - paper) * (71 / 255.0))); };
  const std::uint32_t washed = 0xFF000000u | over(primary.red(), 0xFF) << 16 | over(primary.green(), 0xFF) << 8 |
                               over(primary.blue(), 0xFF);
  EXPECT_PRED2(near, at(kPaperX, kMidY), washed);
  EXPECT_PRED2(near, at(kLeft - 4, kMidY), 0xFFFFFFFFu);
  EXPECT_NE(at(kStemX, kMidY), 0xFF000000u) << "the wash lies over the text";
}

// On the sheet a letter typed over a PDF selection starts text, H as any other: it does not
// highlight the selection.
TEST_F(PdfSelectionView, OnTheSheetHWithASelectionStartsTextInsteadOfHighlighting) {
  if (!page->state().sheet()) GTEST_SKIP() << "the sheet is off here";
  press(toolkit::PointerKind::Mouse, toolkit::PointerPhase::Down, kStemX, kMidY, 1);
  press(toolkit::PointerKind::Mouse, toolkit::PointerPhase::Up, kStemX, kMidY, 1);
  press(toolkit::PointerKind::Mouse, toolkit::PointerPhase::Down, kStemX, kMidY, 2);
  press(toolkit::PointerKind::Mouse, toolkit::PointerPhase::Up, kStemX, kMidY, 2);
  ASSERT_TRUE(pdfSelectedText(*page).has_value());
  testing::sendKey('h', 0, "h");
  EXPECT_TRUE(page->state().column().pages().at(0)->doc().highlights().empty());
}

// A column of twelve PDF pages.
class PdfColumnView : public PdfSelectionView {
 protected:
  int pageCount() const override { return 12; }
};

// Scrolling past pages does not read their text; the text of the pages the view rests on is
// read 250 ms after it stopped.
TEST_F(PdfColumnView, TextIsReadOnlyWhereTheViewRests) {
  InkPageState& s = page->state();
  const int before = pdf->textAsks;
  for (int i = 0; i < 40; ++i) {
    s.column().setOffsetY(s.column().offset().y - 120);
    s.column().viewChanged();
    host().frame(0);
    loop.advance(100);
    paint();
  }
  EXPECT_EQ(pdf->textAsks, before) << "no page was read while the view moved";
  loop.advance(300);
  paint();
  loop.drain();
  EXPECT_GT(pdf->textAsks, before);
  int near = 0;
  for (const PgRef& p : s.column().pages()) near += p->near;
  EXPECT_LE(pdf->textAsks - before, near);
}

// A snip dragged with the edge scrolling far down keeps the pages under its region near, so
// the first page is still painted from its own picture when the snip is taken.
TEST_F(PdfColumnView, ASnipDraggedFarKeepsThePagesUnderItNear) {
  InkPageState& s = page->state();
  toggleSnip(*page);
  host().frame(0);
  const toolkit::Rect area = page->pageArea();
  auto send = [&](toolkit::PointerPhase phase, double x, double y) {
    toolkit::PointerEvent e;
    e.kind = toolkit::PointerKind::Mouse;
    e.button = 1;
    e.buttons = phase == toolkit::PointerPhase::Up ? 0 : toolkit::kPrimaryButton;
    e.phase = phase;
    e.position = {area.x + x, area.y + y};
    host().pointer(e);
  };
  send(toolkit::PointerPhase::Down, 200, 60);
  send(toolkit::PointerPhase::Move, 500, area.height - 4);  // at the bottom edge: the view runs down
  // The first page's bottom on screen, in viewport heights.
  auto bottom = [&] { return (s.column().offset().y + (pg->top + pg->height) * s.column().scale()) / s.column().viewport().height; };
  for (int i = 0; i < 100 && bottom() > -3.5; ++i) {
    loop.advance(100);
    host().frame(0);
  }
  ASSERT_LT(bottom(), -3.5) << "the edge scrolled the view";
  EXPECT_TRUE(pg->near) << "the first page is under the region";
  EXPECT_FALSE(s.pictures().images(*pg).picture.isNull());
  send(toolkit::PointerPhase::Up, 500, area.height - 4);
  EXPECT_FALSE(snipping(*page));
  EXPECT_FALSE(s.column().snipRegion());
  // Released, far pages go again.
  s.column().viewChanged();
  EXPECT_FALSE(pg->near);
}

}  // namespace
}  // namespace vellumor::editor
