// The program's own annotations as other programs see them: qpdf checks the files, poppler
// renders ink, highlights and typed text at their places.
#include <gtest/gtest.h>

#include <regex>

#include "free_text.h"
#include "ink_annots.h"
#include "pdf_tools.h"
#include "toolkit/text.h"

namespace vellumor::notes {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;

// The offset that the last "startxref" names.
long lastStartxref(const std::string& pdf) {
  // Searches from the end because an incremental update appends a "startxref" of its own. The 9
  // skips the word, and stol skips the line break before the number.
  const auto at = pdf.rfind("startxref");
  return at == std::string::npos ? -1 : std::stol(pdf.substr(at + 9));
}

// Gives each test a worker with an open document of one blank page, 720 by 720. Tests write
// through the worker, then examine the saved bytes.
class AnnotsInteropTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { (void)toolkit::loadFontFolder(NOTES_TEST_FONT_DIR); }
  void SetUp() override {
    handle_ = worker_.submit(pdf::Priority::Visible, [](pdf::Session& s) {
                       auto h = s.create();
                       EXPECT_TRUE(s.document(*h)->insertBlankPage(0, 720, 720));  // one unit is one point
                       return *h;
                     }).get();
  }

  // Adds a FreeText of another program, with an appearance of its own, on page 0.
  void addForeignFreeText() {
    // Capturing by reference works here because get() waits for the task to finish.
    worker_.submit(pdf::Priority::Visible, [&](pdf::Session& s) {
             auto page = *s.document(handle_)->loadPage(0);
             auto a = *page->createAnnot(pdf::AnnotSubtype::FreeText);
             a.setRect({500, 600, 600, 650});
             a.setStringValue("T", u"Someone");
             a.setStringValue("Contents", u"theirs");
             // The rectangle drawn matches setRect: 100 wide and 50 high from (500, 600). The font
             // test compares this string exactly to show that the annotation was not rewritten.
             a.setAppearance(u"0 0 1 rg 500 600 100 50 re f");
           }).get();
  }

  Bytes save() {
    return worker_.submit(pdf::Priority::Visible, [&](pdf::Session& s) { return *s.document(handle_)->saveToBytes(); })
        .get();
  }

  pdf::Worker worker_;
  int handle_ = 0;
  testing::TempDir dir_;
};

// Exact equality, so not even an empty revision may be appended.
TEST_F(AnnotsInteropTest, AnEmptyQueueLeavesTheBytesAsTheyAre) {
  const Bytes before = save();
  auto after = giveFreeTextFonts(worker_, before, {});
  ASSERT_TRUE(after);
  EXPECT_EQ(*after, before);
}

TEST_F(AnnotsInteropTest, FontRevisionIsOneIncrementalUpdateTouchingOnlyOurFreeTexts) {
  // Added before our own box, which makes it annotation 0 and ours annotation 1 in the checks at
  // the end.
  addForeignFreeText();
  std::map<int, EarlierBox> earlier;
  auto queue =
      boxesAndMargins(worker_, handle_, {{0, Doc().withBoxes({TextBox({100, 100}, "Typed *text*", 20, 1.55)})}}, earlier);
  ASSERT_EQ(queue.size(), 1u);
  // Saved after the box was placed but before the fonts are given, so the fonts can only come from
  // the update.
  const Bytes saved = save();
  auto patched = giveFreeTextFonts(worker_, saved, std::move(queue));
  ASSERT_TRUE(patched) << patched.error().message;
  ASSERT_GT(patched->size(), saved.size());
  ASSERT_TRUE(std::equal(saved.begin(), saved.end(), patched->begin()));  // appended, not rewritten
  const std::string all = testing::textOf(*patched);
  // Just the appended part. Searching the whole file could find a name that was there before.
  const std::string update = all.substr(saved.size());
  for (const char* font : {"Helvetica", "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique", "Courier"}) {
    std::string pattern = "/BaseFont\\s*/";
    pattern += font;
    // The character after the name must end it, or "Helvetica" would also match "Helvetica-Bold".
    pattern += "[\\s/>]";
    EXPECT_TRUE(std::regex_search(update, std::regex(pattern))) << font;
  }
  EXPECT_NE(update.find("/FreeTextTypewriter"), std::string::npos);
  EXPECT_NE(update.find("/Helv"), std::string::npos);
  std::smatch prev;
  const std::regex kPrev("/Prev\\s+(\\d+)");
  ASSERT_TRUE(std::regex_search(update, prev, kPrev));
  // An incremental update links back to the previous cross-reference section through /Prev, so it
  // must equal the offset the saved file ended with.
  EXPECT_EQ(std::stol(prev[1].str()), lastStartxref(testing::textOf(saved)));

  const fs::path file = dir_ / "typed.pdf";
  testing::writeBytes(file, *patched);
  auto check = testing::qpdfCheck(file);
  EXPECT_EQ(check.status, 0) << check.out;

  // Ours: fonts F1..F5 named by the form, typewriter, no border; theirs untouched.
  worker_.submit(pdf::Priority::Visible, [&](pdf::Session& s) {
           auto h = s.openBytes(*patched);
           ASSERT_TRUE(h);
           {
           // The inner block ends the page and annotation objects before the document they came
           // from is closed.
           auto page = *s.document(*h)->loadPage(0);
           ASSERT_EQ(page->annotCount(), 2);
           auto theirs = *page->annot(0);
           EXPECT_FALSE(theirs.hasKey("IT"));
           EXPECT_EQ(theirs.appearanceContent().value_or(""), "0 0 1 rg 500 600 100 50 re f");
           auto ours = *page->annot(1);
           EXPECT_TRUE(ours.hasKey("IT"));
           // A text object in our appearance shows that the words are drawn, not just stored in
           // the dictionary.
           auto objects = ours.appearanceObjects();
           EXPECT_TRUE(std::any_of(objects.begin(), objects.end(),
                                   [](auto& o) { return o.kind == pdf::AppearanceObject::Kind::Text; }));
           }
           s.close(*h);
         }).get();
}

// Draws four things far enough apart to probe one by one: opaque ink, translucent ink, a highlight
// and typed text. The checks use ranges, as rendering may shade pixels slightly.
TEST_F(AnnotsInteropTest, PopplerShowsInkHighlightsAndTypedTextInPlace) {
  Stroke ink(0xFF000000);
  ink.points = {{100, 100}, {200, 100}, {300, 100}};
  ink.widths = {8, 8, 8};
  // Alpha 0x80 is about half. Over white, this red should leave green and blue near 127, which the
  // limits 60 and 200 enclose.
  Stroke faint(0x80FF0000);
  faint.points = {{100, 200}, {300, 200}};
  faint.widths = {10, 10};
  // The character range is empty; the rectangle alone places the highlight.
  PdfHighlight mark(0xFFF4C95D, 0, 0, {{400, 90, 600, 130}});
  inkAndHighlightsOn(worker_, handle_, {{0, {ink, faint}, {mark}}}).get();
  std::map<int, EarlierBox> earlier;
  auto queue =
      boxesAndMargins(worker_, handle_, {{0, Doc().withBoxes({TextBox({100, 400}, "WWWW WWWW", 40, 1.2)})}}, earlier);
  // save() runs after the ink, the highlight and the box are in, so one file holds them all.
  auto patched = giveFreeTextFonts(worker_, save(), std::move(queue));
  ASSERT_TRUE(patched) << patched.error().message;
  const fs::path file = dir_ / "shown.pdf";
  testing::writeBytes(file, *patched);
  auto check = testing::qpdfCheck(file);
  EXPECT_EQ(check.status, 0) << check.out;

  auto page = testing::renderWithPoppler(file);
  ASSERT_TRUE(page);
  // 720 pixels for 720 points means one pixel per point, so the coordinates below need no scaling.
  ASSERT_EQ(page->width, 720);
  // Page units y down, PDF y up: y(v) = 720 - v.
  auto black = page->at(200, 720 - 100);
  EXPECT_LT(black[0], 60) << "ink";
  auto red = page->at(200, 720 - 200);
  EXPECT_GT(red[0], 200) << "translucent ink";
  EXPECT_LT(red[1], 200);
  EXPECT_GT(red[1], 60);  // half see-through over white
  auto yellow = page->at(500, 720 - 110);
  EXPECT_GT(yellow[0], 200) << "highlight";
  // The highlight's blue is 0x5D, or 93, well below the 255 of white paper.
  EXPECT_LT(yellow[2], 150);
  // Typed text: dark pixels inside the text line, white outside it.
  int dark = 0;
  // The area starts 4 units inside the box position, and its 48 rows are one line of size 40 at
  // line height 1.2. Over 500 of its 14208 pixels must be dark.
  for (int x = 104; x < 400; ++x)
    for (int v = 404; v < 452; ++v) dark += page->inked(x, 720 - v, 100);
  EXPECT_GT(dark, 500) << "typed text";
  // Two spots away from everything drawn must stay blank, so a page filled with ink would not
  // pass.
  EXPECT_FALSE(page->inked(650, 720 - 600));
  EXPECT_FALSE(page->inked(200, 720 - 300));
}

}  // namespace
}  // namespace vellumor::notes
