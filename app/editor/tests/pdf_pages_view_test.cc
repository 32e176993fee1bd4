// PDF pages as the PDF layer reads and renders them, on a real editor view: the text layer lies
// on the glyphs the page picture shows on turned and cropped pages, highlights made on it are
// written back onto the text, answer lines take a box on their baseline, and Arabic text takes
// highlights. The PDFs are drawn by Pango and Cairo with a Debian font (DejaVu Sans, which has
// Arabic glyphs), then turned and cropped through the PDF layer.
#include <gtest/gtest.h>

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "editor/ink_page.h"
#include "editor/pdf_text_ui.h"
#include "editor/pen_input.h"
#include "editor/text_boxes.h"
#include "editor_fixture.h"
#include "notes/note_pdf.h"
#include "notes/pdf_pages.h"
#include "pdf/document.h"
#include "pdf/worker.h"
#include "shell/design.h"
#include "shell/ds_pressable.h"
#include "shell/lab.h"
#include "temp_dir.h"
#include "toolkit/canvas.h"
#include "toolkit/host.h"
#include "toolkit/render.h"
#include "view_fixture.h"

namespace vellumor::editor {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// One page (612 x 792 pt unless given): `text` (UTF-8) in `font` with its first baseline at
// (x, y) from the top left, then turned by `rotate` degrees and cropped to `crop` (PDF space)
// by the PDF layer.
struct PageSpec {
  std::string text;
  int rotate = 0;
  std::optional<pdf::Rect> crop = std::nullopt;
  double x = 150, y = 300;
  std::string font = "DejaVu Sans 20";
  double width = 612, height = 792;
};

cairo_status_t collect(void* closure, const unsigned char* data, unsigned int length) {
  auto* out = static_cast<Bytes*>(closure);
  out->insert(out->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

Bytes makePdf(const std::vector<PageSpec>& pages) {
  Bytes drawn;
  cairo_surface_t* s = cairo_pdf_surface_create_for_stream(collect, &drawn, 612, 792);
  cairo_t* cr = cairo_create(s);
  // The system's fonts, not the toolkit's own set.
  PangoFontMap* map = pango_cairo_font_map_new();
  PangoContext* pc = pango_font_map_create_context(map);
  for (const PageSpec& p : pages) {
    cairo_pdf_surface_set_size(s, p.width, p.height);
    pango_cairo_update_context(cr, pc);
    PangoLayout* layout = pango_layout_new(pc);
    PangoFontDescription* font = pango_font_description_from_string(p.font.c_str());
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    pango_layout_set_text(layout, p.text.c_str(), -1);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_move_to(cr, p.x, p.y - pango_layout_get_baseline(layout) / double(PANGO_SCALE));
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
    cairo_show_page(cr);
  }
  g_object_unref(pc);
  g_object_unref(map);
  cairo_destroy(cr);
  cairo_surface_finish(s);
  cairo_surface_destroy(s);

  auto ctx = pdf::Context::create();
  auto doc = pdf::WorkerDocument::openBytes(**ctx, drawn);
  EXPECT_TRUE(doc);
  for (std::size_t i = 0; i < pages.size(); ++i) {
    auto page = (*doc)->loadPage(static_cast<int>(i));
    EXPECT_TRUE(page);
    if (pages[i].rotate) {
      EXPECT_TRUE((*page)->setRotation(pages[i].rotate));
    }
    if (pages[i].crop) {
      EXPECT_TRUE((*page)->setCropBox(*pages[i].crop));
    }
  }
  auto bytes = (*doc)->saveToBytes();
  EXPECT_TRUE(bytes);
  return bytes ? *bytes : Bytes{};
}

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// How many ink files of the note folder hold highlights.
int inkFilesWithHighlights(const fs::path& dir) {
  int n = 0;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.path().string().ends_with(".ink.json") && slurp(e.path()).find("\"highlights\"") != std::string::npos) ++n;
  return n;
}

// A rectangle in page units.
struct Box {
  double left = 1e9, top = 1e9, right = -1e9, bottom = -1e9;
  bool empty() const { return right < left; }
  double width() const { return right - left; }
  double height() const { return bottom - top; }
  toolkit::Point centre() const { return {(left + right) / 2, (top + bottom) / 2}; }
  void add(double l, double t, double r, double b) {
    left = std::min(left, l);
    top = std::min(top, t);
    right = std::max(right, r);
    bottom = std::max(bottom, b);
  }
};

class RealPdfView : public ::testing::Test {
 protected:
  void open(const std::vector<PageSpec>& specs) {
    testing::writePdfNote(dir.path, static_cast<int>(specs.size()));
    const Bytes bytes = makePdf(specs);
    ASSERT_FALSE(bytes.empty());
    std::ofstream(dir.path / "source" / "a.pdf", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    page = testing::mountView(dir.path, loop, closing, pages.get());
    ASSERT_TRUE(loop.waitFor([&] { return page->state().loaded(); }));
    host().frame(0);
  }
  void TearDown() override {
    host().reset();
    EXPECT_TRUE(loop.waitFor([&] { return closing.allClosed(); }));
  }
  static toolkit::Host& host() { return toolkit::Host::instance(); }

  // One frame painted as the window paints it (its post-frame work runs after the paint).
  void paint() {
    host().frame(0);
    (void)toolkit::renderHost(host());
  }
  // Brings page `i` to the top of the view and waits for its sharp picture and its text.
  PgRef show(int i) {
    InkPageState& s = page->state();
    PgRef pg = s.column().pages().at(static_cast<std::size_t>(i));
    s.column().setOffsetY(20 - pg->top * s.column().scale());
    s.column().viewChanged();
    // Bounded by real time: the PDF worker renders and reads the page on its own thread, as
    // slowly as the machine is loaded.
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
         std::chrono::steady_clock::now() < until;) {
      loop.advance(20);
      paint();
      const bool text = pdfCharNear(*page, *pg, {360, pg->height / 2}, 4000);
      const PageImages& im = s.pictures().images(*pg);
      if (text && !im.picture.isNull() && im.pictureWidth >= 700 && !im.rendering) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_FALSE(s.pictures().images(*pg).picture.isNull()) << "page " << i + 1 << " was never drawn";
    return pg;
  }
  // The dark pixels the window shows of the page (its picture as painted), in page units.
  // `part` keeps those of a part of the page only (page units in, true to keep).
  template <class Keep>
  Box inkOf(const Pg& pg, Keep part) {
    host().frame(0);
    const toolkit::Image shot = toolkit::renderHost(host());
    const InkPageState& s = page->state();
    const toolkit::Rect area = page->pageArea();
    Box b;
    // Above the page pill at the area's foot.
    for (int y = static_cast<int>(area.y); y < std::min<int>(shot.height(), static_cast<int>(area.bottom()) - 64); ++y)
      for (int x = static_cast<int>(area.x); x < std::min<int>(shot.width(), static_cast<int>(area.right())); ++x) {
        const double ux = (x - area.x - s.column().offset().x) / s.column().scale() - pg.x, uy = (y - area.y - s.column().offset().y) / s.column().scale() - pg.top;
        // The page's face only, away from its edges (seam handles, shadows) and from the tool
        // shelf floating over its top.
        if (ux < 8 || ux > 712 || uy < 60 || uy > pg.fixedHeight.value_or(pg.height) - 40 || !part(ux, uy)) continue;
        const std::uint32_t c = shot.pixel(x, y).argb;
        if (((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF) >= 3 * 128) continue;
        const double k = 1 / s.column().scale();
        b.add(ux, uy, ux + k, uy + k);
      }
    return b;
  }
  Box inkOf(const Pg& pg) {
    return inkOf(pg, [](double, double) { return true; });
  }
  toolkit::Point onScreen(const Pg& pg, toolkit::Point at) const {
    const InkPageState& s = page->state();
    const toolkit::Rect area = page->pageArea();
    return {area.x + (pg.x + at.x) * s.column().scale() + s.column().offset().x, area.y + (pg.top + at.y) * s.column().scale() + s.column().offset().y};
  }
  void click(const Pg& pg, toolkit::Point at, int clicks = 1) {
    for (int i = 1; i <= clicks; ++i)
      for (auto phase : {toolkit::PointerPhase::Down, toolkit::PointerPhase::Up}) {
        ms += 40;
        toolkit::PointerEvent e;
        e.kind = toolkit::PointerKind::Mouse;
        e.button = 1;
        e.buttons = phase == toolkit::PointerPhase::Up ? 0 : toolkit::kPrimaryButton;
        e.phase = phase;
        e.clickCount = i;
        e.timeSeconds = ms / 1000;
        e.position = onScreen(pg, at);
        host().pointer(e);
      }
    ms += 2000;  // the next click starts afresh
  }
  // Waits for the editor's save of the highlights of `pages` pages.
  bool savedHighlights(int pages) {
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
         std::chrono::steady_clock::now() < until;) {
      loop.advance(50);
      if (inkFilesWithHighlights(dir.path) >= pages) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  static testing::FakeLoop& sharedLoop() {
    static auto* loop = new testing::FakeLoop;
    return *loop;
  }
  testing::TempDir dir;
  testing::FakeLoop& loop = sharedLoop();
  pdf::Worker worker;
  std::unique_ptr<notes::PdfPages> pages =
      notes::PdfPages::onWorker(worker, [this](std::function<void()> fn) { loop.post(std::move(fn)); });
  testing::ClosingViews closing;
  InkPage* page = nullptr;
  double ms = 100000;
};

// On pages turned by a quarter, a half and three quarters, and on a cropped page, the word
// the page picture shows is where the text layer has it: a highlighter tap on the word's ink
// highlights it with rectangles around that ink, and the PDF written from the note carries the
// highlight over the word's own text.
TEST_F(RealPdfView, TurnedAndCroppedPagesKeepTheirTextOnTheGlyphs) {
  const std::vector<PageSpec> specs = {
      {"Mitosis"}, {"Mitosis", 90}, {"Mitosis", 180}, {"Mitosis", 270}, {"Mitosis", 0, pdf::Rect{60, 120, 535, 760}},
  };
  open(specs);
  page->pen()->tool = Tool::highlighter;
  for (std::size_t i = 0; i < specs.size(); ++i) {
    SCOPED_TRACE("page " + std::to_string(i + 1));
    PgRef pg = show(static_cast<int>(i));
    const Box ink = inkOf(*pg);
    ASSERT_FALSE(ink.empty());
    ASSERT_TRUE(pdfCharNear(*page, *pg, ink.centre(), 0)) << "a character under the word's ink";
    click(*pg, ink.centre());
    ASSERT_EQ(pg->doc().highlights().size(), 1u);
    const notes::PdfHighlight& h = pg->doc().highlights()[0];
    EXPECT_EQ(h.to - h.from, 7);
    Box marked;
    for (const notes::Rect& r : h.rects) marked.add(r.left, r.top, r.right, r.bottom);
    // The highlight covers the ink and stays on its line.
    EXPECT_LE(marked.left, ink.left + 1);
    EXPECT_LE(marked.top, ink.top + 1);
    EXPECT_GE(marked.right, ink.right - 1);
    EXPECT_GE(marked.bottom, ink.bottom - 1);
    EXPECT_LT(marked.width() * marked.height(), 3 * ink.width() * ink.height());
    EXPECT_TRUE(pg->doc().strokes().empty());
  }
  ASSERT_TRUE(savedHighlights(static_cast<int>(specs.size())));

  // The note written as a PDF: each page's highlight lies over the text as the PDF layer reads it.
  const fs::path out = dir.path.parent_path() / (dir.path.filename().string() + "-written.pdf");
  ASSERT_TRUE(notes::writeNotePdf(worker, dir.path, out));
  auto ctx = pdf::Context::create();
  auto doc = pdf::WorkerDocument::open(**ctx, out.string());
  ASSERT_TRUE(doc);
  for (std::size_t i = 0; i < specs.size(); ++i) {
    SCOPED_TRACE("written page " + std::to_string(i + 1));
    auto p = (*doc)->loadPage(static_cast<int>(i));
    ASSERT_TRUE(p);
    auto text = (*p)->text();
    ASSERT_TRUE(text);
    const auto at = text->text.find(u"Mitosis");
    ASSERT_NE(at, std::u16string::npos);
    float l = 1e9f, b = 1e9f, r = -1e9f, t = -1e9f;
    for (std::size_t k = at; k < at + 7; ++k) {
      const pdf::Rect& g = text->glyphs[k];
      l = std::min(l, g.left), b = std::min(b, g.bottom), r = std::max(r, g.right), t = std::max(t, g.top);
    }
    std::optional<pdf::Rect> quads;
    for (int k = 0; k < (*p)->annotCount(); ++k) {
      auto a = (*p)->annot(k);
      if (!a || a->subtype() != pdf::AnnotSubtype::Highlight) continue;
      for (int q = 0; q < a->attachmentPointCount(); ++q) {
        const pdf::Quad quad = a->attachmentPoints(q).value_or(pdf::Quad{});
        for (const pdf::Point& c : {quad.p1, quad.p2, quad.p3, quad.p4}) {
          if (!quads) quads = pdf::Rect{c.x, c.y, c.x, c.y};
          quads->left = std::min(quads->left, c.x), quads->bottom = std::min(quads->bottom, c.y);
          quads->right = std::max(quads->right, c.x), quads->top = std::max(quads->top, c.y);
        }
      }
    }
    ASSERT_TRUE(quads) << "a highlight annotation";
    EXPECT_LE(quads->left, l + 1);
    EXPECT_LE(quads->bottom, b + 1);
    EXPECT_GE(quads->right, r - 1);
    EXPECT_GE(quads->top, t - 1);
    EXPECT_LT((quads->right - quads->left) * (quads->top - quads->bottom), 3 * (r - l) * (t - b));
  }
}

// A double click on the blank of "Name: ____" opens a box whose first line stands on the
// blank's baseline, not on the line of text above it.
TEST_F(RealPdfView, ABoxOnAnAnswerLineSitsOnItsBaseline) {
  open({{"Name: ________"}, {"Name: ________", 90}});
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE("page " + std::to_string(i + 1));
    PgRef pg = show(i);
    const Box ink = inkOf(*pg);
    ASSERT_FALSE(ink.empty());
    // The printed baseline: the bottom of "Name" (the underscores hang below it), the first
    // quarter of the line: its left (or, turned, its top) end.
    const bool turned = i == 1;
    const Box name = inkOf(*pg, [&](double x, double y) {
      return turned ? y < ink.top + ink.height() / 4 : x < ink.left + ink.width() / 4;
    });
    // Along the line, three quarters in: on the blank.
    const toolkit::Point blank = turned ? toolkit::Point{ink.centre().x, ink.top + 0.8 * ink.height()}
                                        : toolkit::Point{ink.left + 0.8 * ink.width(), ink.centre().y};
    click(*pg, blank, 2);
    ASSERT_TRUE(editingTextBox(*page));
    const auto box = editedBox(*page);
    ASSERT_TRUE(box);
    finishTextBox(*page);
    if (turned) continue;  // a turned page's text runs down the face: its line is checked above
    const double baseline =
        box->position().y + notes::TextBox::kInset + ((box->lineHeight() - 1.364) / 2 + 1.011) * box->size();
    EXPECT_NEAR(baseline, name.bottom, 3) << "the box's first baseline on the printed one";
    EXPECT_LE(box->position().x, ink.left + 0.5 * ink.width());
  }
}

// Arabic text, shaped by the font, takes highlights on an upright and on a turned page, and on
// a slide whose 54 pt title has line boxes taller than an eighth of the page (its glyphs are
// not), and the highlights are stored in the pages' ink files.
TEST_F(RealPdfView, ArabicTextTakesHighlights) {
  const std::string arabic = "\u0627\u0644\u062E\u0644\u064A\u0629 \u062A\u0646\u0642\u0633\u0645";  // the cell divides
  PageSpec slide{arabic};
  slide.y = 200;
  slide.font = "DejaVu Sans 54";
  slide.width = 792;
  slide.height = 446;
  open({{arabic}, {arabic, 90}, slide});
  page->pen()->tool = Tool::highlighter;
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE("page " + std::to_string(i + 1));
    PgRef pg = show(i);
    const Box ink = inkOf(*pg);
    ASSERT_FALSE(ink.empty());
    ASSERT_TRUE(pdfCharNear(*page, *pg, ink.centre(), 10)) << "the page's text is usable";
    click(*pg, ink.centre());
    ASSERT_EQ(pg->doc().highlights().size(), 1u);
    EXPECT_TRUE(pg->doc().strokes().empty()) << "no marker band";
  }
  EXPECT_TRUE(savedHighlights(3));
}

// The margin tab beside a PDF page (separate pages) is a button of its own: the keyboard reaches
// it, Space opens the margin and Enter closes it while it keeps the focus and shows its ring,
// the mouse eases it from 0.55 to full strength, and a click opens the margin again.
TEST_F(RealPdfView, TheMarginTabIsAButtonTheKeyboardAndTheMouseReach) {
  struct SeparatePages {
    bool was = shell::lab()["sheet"];
    SeparatePages() { shell::lab().set("sheet", false); }
    ~SeparatePages() { shell::lab().set("sheet", was); }
  } separate;
  open({{"Cells"}, {"Tissue"}});
  PgRef pg = show(0);
  const std::string openLabel = "Open a margin for notes beside the page", closeLabel = "Close the margin";
  auto* tab = dynamic_cast<shell::DsPressable*>(shell::findAccessible(page, openLabel));
  ASSERT_NE(tab, nullptr);
  EXPECT_EQ(shell::accessibleNodeOf(tab)->role, shell::AccessibleNode::Role::Button);
  // It stands where the page shows its tab: at the page's right edge.
  auto shownTab = [&] {
    for (const auto& [p, r] : page->marginTabs())
      if (p == pg) return r;
    ADD_FAILURE() << "no tab shown";
    return toolkit::Rect{};
  };
  const toolkit::Rect r = shownTab();
  EXPECT_EQ(page->fromRoot(tab->toRoot({0, 0})), (toolkit::Point{r.x, r.y}));
  EXPECT_NEAR(r.right(), onScreen(*pg, {720, 0}).x, 0.5);
  EXPECT_NEAR(tab->child()->opacity(), 0.55, 1e-9);

  // Hovering eases the tab to full strength over 120 ms.
  double t = 10;
  auto frameAt = [&](double at) {
    host().frame(at);
    loop.drain();
  };
  frameAt(t);
  toolkit::PointerEvent hover;
  hover.kind = toolkit::PointerKind::Mouse;
  hover.phase = toolkit::PointerPhase::Hover;
  hover.position = r.center();
  host().pointer(hover);
  EXPECT_TRUE(tab->shownHover());
  frameAt(t += 0.016);
  frameAt(t += 0.05);
  const double halfway = tab->child()->opacity();
  EXPECT_GT(halfway, 0.56);
  EXPECT_LT(halfway, 0.99);
  frameAt(t += 0.2);
  EXPECT_NEAR(tab->child()->opacity(), 1, 1e-9);
  hover.position = {r.x - 200, r.y};
  host().pointer(hover);
  frameAt(t += 0.016);
  frameAt(t += 0.2);
  EXPECT_NEAR(tab->child()->opacity(), 0.55, 1e-9);

  // Tab moves the focus along the window until it reaches the tab.
  auto key = [&](std::uint32_t k, toolkit::KeyPhase phase = toolkit::KeyPhase::Down) {
    toolkit::KeyEvent e;
    e.keyval = k;
    e.phase = phase;
    host().key(e);
  };
  for (int i = 0; i < 40 && !tab->focused(); ++i) key(toolkit::keys::kTab);
  ASSERT_TRUE(tab->focused());
  EXPECT_TRUE(tab->ringShown());
  key(toolkit::keys::kSpace);
  key(toolkit::keys::kSpace, toolkit::KeyPhase::Up);
  EXPECT_EQ(pg->marginHeld, 240);
  for (int i = 0; i < 60; ++i) frameAt(t += 0.02);
  paint();
  EXPECT_EQ(pg->marginShown, 240);
  // The same button, now closing the margin, at the margin's right edge, still focused.
  EXPECT_EQ(shell::findAccessible(page, closeLabel), tab);
  EXPECT_TRUE(tab->focused());
  const toolkit::Rect opened = shownTab();
  EXPECT_NEAR(opened.right(), onScreen(*pg, {960, 0}).x, 0.5);
  EXPECT_EQ(page->fromRoot(tab->toRoot({0, 0})), (toolkit::Point{opened.x, opened.y}));
  // Its ring is on screen, rounded at the corners.
  const toolkit::Image shot = toolkit::renderHost(host());
  (void)shot.writePng(::testing::TempDir() + "margin_tab_ring.png");
  auto accentAt = [&](double x, double y) {
    const toolkit::Color c = shot.pixel(static_cast<int>(x), static_cast<int>(y));
    const toolkit::Color a = shell::Ds::accent;
    auto close = [](std::uint32_t p, std::uint32_t q) { return std::abs(int(p & 0xFF) - int(q & 0xFF)) < 40; };
    return close(c.argb >> 16, a.argb >> 16) && close(c.argb >> 8, a.argb >> 8) && close(c.argb, a.argb);
  };
  const double k = page->state().column().scale();
  // The ring's stroke within its first three pixels from the edge (the tab may sit between pixels).
  auto ringFrom = [&](double x, double y, double dx, double dy) {
    for (int i = 0; i < 3; ++i)
      if (accentAt(x + i * dx, y + i * dy)) return true;
    return false;
  };
  EXPECT_TRUE(ringFrom(opened.center().x, opened.y, 0, k)) << "the ring's top edge";
  EXPECT_TRUE(ringFrom(opened.x, opened.center().y, k, 0)) << "the ring's left edge";
  EXPECT_FALSE(ringFrom(opened.x, opened.y, k, k)) << "a rounded corner";
  EXPECT_FALSE(accentAt(opened.center().x, opened.center().y - 12 * k));

  key(toolkit::keys::kReturn);
  key(toolkit::keys::kReturn, toolkit::KeyPhase::Up);
  EXPECT_EQ(pg->marginHeld, 0);
  for (int i = 0; i < 60; ++i) frameAt(t += 0.02);
  paint();
  EXPECT_EQ(pg->marginShown, 0);
  EXPECT_EQ(shell::findAccessible(page, openLabel), tab);

  // A click on it opens the margin again and draws nothing on the page.
  click(*pg, {705, (shownTab().center().y - onScreen(*pg, {0, 0}).y) / k});
  EXPECT_EQ(pg->marginHeld, 240);
  EXPECT_TRUE(pg->doc().strokes().empty());
}

}  // namespace
}  // namespace vellumor::editor
