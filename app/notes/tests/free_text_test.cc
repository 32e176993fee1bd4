/*
 * Checks how typed text boxes become PDF text: the margins for overflow, string escaping, dates,
 * line layout and the annotation written to a page. The plain helpers are called directly, while
 * the layout tests load fonts once and have layoutRuns fill an ExportLayout that they read back.
 * The box tests keep a two-page document on a worker and touch it only inside submitted jobs.
 * There boxesAndMargins writes the boxes, widens pages, records their earlier boxes and returns
 * the appearances still to be set.
 */
#include "free_text.h"

#include <gtest/gtest.h>

#include <ctime>

#include "pdf_bridge.h"
#include "pdf_tools.h"
#include "toolkit/text.h"

namespace vellumor::notes {
namespace {

// timegm reads the fields as UTC, so the expected strings do not depend on the machine's time
// zone. A tm counts years from 1900 and months from 0.
std::chrono::system_clock::time_point utc(int y, int mo, int d, int h, int mi, int s) {
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  return std::chrono::system_clock::from_time_t(timegm(&tm));
}

TEST(FreeTextTest, MarginsRoundTheOverflowPlus28UpTo40) {
  // An overflow of 10 plus 28 is 38, which rounds up to 40. At 12 the sum is exactly 40 and stays
  // there, while 12.5 gives 40.5 and jumps to 80. No overflow gives 0, not 40.
  const std::pair<double, double> left[] = {{0, 0}, {-10, 40}, {-12, 40}, {-12.5, 80}, {-52, 80}};
  for (auto [x, m] : left) EXPECT_EQ(leftMargin(x), m) << x;
  // The right side measures from 720: 760 is 40 over, 68 with the 28, so 80. 812 gives exactly
  // 120.
  const std::pair<double, double> right[] = {{720, 0}, {730, 40}, {760, 80}, {812, 120}};
  for (auto [x, m] : right) EXPECT_EQ(rightMargin(x), m) << x;
}

TEST(FreeTextTest, WinAnsiEscapesAndReplaces) {
  EXPECT_EQ(winAnsi(u"a (b) \\"), "a \\(b\\) \\\\");
  EXPECT_EQ(winAnsi(u"5\u20ac\t\u00e9"), std::string("5??\xe9"));
}

TEST(FreeTextTest, PdfDatesAreUtcWithPaddedFields) {
  EXPECT_EQ(pdfDate(utc(2026, 3, 5, 7, 8, 9)), "D:20260305070809+00'00'");
  // Filled by hand to reach a three-digit year, which must come out as 0987 to keep the date's
  // fixed width.
  std::tm old{};
  old.tm_year = 987 - 1900;
  old.tm_mon = 11;
  old.tm_mday = 31;
  old.tm_hour = 23;
  old.tm_min = 59;
  old.tm_sec = 58;
  EXPECT_EQ(pdfDate(old), "D:09871231235958+00'00'");
  EXPECT_EQ(two(7), "07");
  // Padding is a minimum width, so a longer number is not cut.
  EXPECT_EQ(two(123), "123");
}

class LayoutTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { (void)toolkit::loadFontFolder(NOTES_TEST_FONT_DIR); }

  static rich::TextStyle base(double size) {
    rich::TextStyle s;
    s.fontFamily = u"Nunito";
    s.fontSize = size;
    s.color = rich::Color{0xFF111111};
    return s;
  }
  static rich::Span run(std::u16string text, rich::TextStyle style = {}) {
    rich::TextRun r;
    r.text = std::move(text);
    r.style = std::move(style);
    return r;
  }
};

TEST_F(LayoutTest, WordsBackgroundsAndDecorations) {
  ExportLayout layout;
  rich::TextStyle under;
  under.decoration = rich::kUnderline | rich::kLineThrough;
  under.background = rich::Color{0xFFFFEE00};
  rich::TextStyle big = under;
  big.fontSize = 17;
  // Without a background this span adds no fill, so the first fill can only come from the span
  // before it.
  big.background.reset();
  big.fontWeight = 800;
  layoutRuns(layout, base(10), {run(u"a (b) \\"), run(u" under", under), run(u" big", big)}, {100, 50}, 600);
  ASSERT_EQ(layout.words.size(), 5u);
  EXPECT_EQ(layout.words[0].text, u"a");
  EXPECT_EQ(layout.words[1].text, u"(b)");
  EXPECT_EQ(layout.words[2].text, u"\\");
  EXPECT_GE(layout.words[0].x, 100);
  EXPECT_GT(layout.words[0].baseline, 50);
  EXPECT_FALSE(layout.words[0].bold);
  EXPECT_TRUE(layout.words[4].bold);
  EXPECT_EQ(layout.words[4].size, 17);
  ASSERT_FALSE(layout.fills.empty());
  EXPECT_EQ(layout.fills[0].color, 0xFFFFEE00u);
  ASSERT_EQ(layout.decorations.size(), 4u);  // underline and line-through of two spans
  // 0.06 of size 17 is the 1.02 expected for the big span. The same share of size 10 would be 0.6,
  // yet 0.7 is expected here.
  EXPECT_DOUBLE_EQ(layout.decorations[0].thickness, 0.7);
  EXPECT_NEAR(layout.decorations[2].thickness, 1.02, 1e-9);
  // The underline sits below the baseline, the line-through above it.
  EXPECT_GT(layout.decorations[0].from.y, layout.words[3].baseline);
  EXPECT_LT(layout.decorations[1].from.y, layout.words[3].baseline);
}

TEST_F(LayoutTest, AWordBrokenOverLinesIsDrawnByCharacter) {
  ExportLayout layout;
  // Twenty-six letters at size 20 cannot fit a width of 60, so the break falls inside the word and
  // each letter becomes its own entry.
  layoutRuns(layout, base(20), {run(u"abcdefghijklmnopqrstuvwxyz")}, {0, 0}, 60);
  EXPECT_EQ(layout.words.size(), 26u);
  EXPECT_EQ(layout.words[0].text, u"a");
  EXPECT_GT(layout.words.back().baseline, layout.words[0].baseline);
}

TEST_F(LayoutTest, BodyModeRecordsLineBottoms) {
  ExportLayout layout;
  // The last argument turns on body mode, which adds one line bottom per line and the total
  // height.
  layoutRuns(layout, base(12), {run(u"one\ntwo")}, {0, 100}, 600, true);
  ASSERT_EQ(layout.breaks.size(), 2u);
  EXPECT_GT(layout.breaks[1], layout.breaks[0]);
  EXPECT_GT(layout.bodyHeight, 0);
}

TEST_F(LayoutTest, BoxSpecStringsRectAndOps) {
  const TextBox box({100, 200}, "Hello **world**", 12, 1.55, std::string("b0x"));
  const PageFrame frame{0, 0, 360, 396};  // scale 0.5
  const BoxSpec spec = boxSpec(box, frame, utc(2026, 3, 5, 7, 8, 9));
  std::vector<std::string> keys;
  for (const auto& [k, v] : spec.strings) keys.push_back(k);
  // The order of the keys matters here, because the checks below pick the values by index.
  EXPECT_EQ(keys, (std::vector<std::string>{"Contents", "VellumorText", "DA", "Subj", "DS", "T", "NM", "CreationDate", "M"}));
  EXPECT_EQ(spec.strings[0].second, "Hello world");
  EXPECT_EQ(spec.strings[1].second, "Hello **world**");
  EXPECT_EQ(spec.strings[2].second, "0 0 0 rg /Helv 6.00 Tf");
  EXPECT_EQ(spec.strings[4].second, "font-family:Helvetica;font-size:6.00pt;color:#000000;");
  EXPECT_EQ(spec.strings[6].second, "b0x");
  EXPECT_EQ(spec.strings[7].second, "D:20260305070809+00'00'");
  const Rect r = box.rect();
  // The rectangle is inset by 4 page units before scaling. PDF y grows upwards, so the lower edge
  // is the page height 396 minus the scaled bottom.
  EXPECT_DOUBLE_EQ(spec.rect[0], (r.left + 4) * 0.5);
  EXPECT_DOUBLE_EQ(spec.rect[1], 396 - (r.bottom - 4) * 0.5);
  EXPECT_EQ(spec.ops.rfind("q BT /F1 6.00 Tf 0.07 0.07 0.07 rg 1 0 0 1 ", 0), 0u) << spec.ops;
  EXPECT_NE(spec.ops.find("(Hello) Tj ET "), std::string::npos);
  EXPECT_NE(spec.ops.find("BT /F2 6.00 Tf"), std::string::npos) << spec.ops;  // bold word
  EXPECT_EQ(spec.ops.back(), 'Q');
}

// A document on the worker: page 0 upright 612 x 792, page 1 turned.
class BoxesTest : public LayoutTest {
 protected:
  void SetUp() override {
    handle_ = worker_.submit(pdf::Priority::Visible, [](pdf::Session& s) {
                       auto h = s.create();
                       EXPECT_TRUE(s.document(*h)->insertBlankPage(0, 612, 792));
                       EXPECT_TRUE(s.document(*h)->insertBlankPage(1, 612, 792));
                       EXPECT_TRUE((*s.document(*h)->loadPage(1))->setRotation(90));
                       return *h;
                     }).get();
  }
  // The single stroke point at x = reach is what pushes the page's content past an edge.
  static Doc docWith(std::vector<TextBox> boxes, double reach) {
    Stroke s(0xFF000000);
    s.points = {{reach, 10}};
    s.widths = {2};
    return Doc().withBoxes(std::move(boxes)).withStrokes({s});
  }
  pdf::Worker worker_;
  int handle_ = 0;
};

TEST_F(BoxesTest, WidensPagesWithOverflowButNotTurnedOnes) {
  std::map<int, EarlierBox> earlier;
  const TextBox box({100, 100}, "Hi", 17, 1.55);
  // Page 0 reaches 760 and needs a right margin of 80. Page 1 would need a left one but is turned,
  // and page 3 does not exist, so neither is widened.
  const auto queue = boxesAndMargins(
      worker_, handle_, {{0, docWith({box}, 760)}, {1, docWith({box}, -10)}, {3, docWith({}, 100)}}, earlier);
  ASSERT_EQ(earlier.size(), 1u);
  EXPECT_EQ(earlier[0].media, (Box{0, 0, 612, 792}));
  EXPECT_FALSE(earlier[0].crop);
  // The appearances waiting for their fonts: one per written box, as the box was written.
  ASSERT_EQ(queue.size(), 2u);
  EXPECT_EQ(queue[0].ops, boxSpec(box, PageFrame{0, 0, 612, 792}).ops);
  worker_.submit(pdf::Priority::Visible, [&](pdf::Session& s) {
           auto p0 = *s.document(handle_)->loadPage(0);
           const double scale = 612.0 / 720;
           // The scale is 612 / 720 = 0.85, so 80 units add 68 points and the right edge moves to
           // 680.
           EXPECT_NEAR(p0->mediaBox()->right, 612 + 80 * scale, 1e-3);
           EXPECT_NEAR(p0->cropBox()->left, 0, 1e-3);
           ASSERT_EQ(p0->annotCount(), 1);
           auto a = *p0->annot(0);
           EXPECT_EQ(a.subtype(), pdf::AnnotSubtype::FreeText);
           EXPECT_EQ(annotString(a, "Subj"), "Typewriter");
           // 4 is the Print bit of the PDF annotation flags.
           EXPECT_EQ(a.flags(), 4);
           auto p1 = *s.document(handle_)->loadPage(1);
           EXPECT_EQ(p1->annotCount(), 1);
           EXPECT_EQ(p1->mediaBox()->left, 0);
         }).get();
  // A new source document starts with an empty queue.
  EXPECT_TRUE(boxesAndMargins(worker_, handle_, {}, earlier).empty());
}

}  // namespace
}  // namespace vellumor::notes
