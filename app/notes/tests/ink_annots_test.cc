/*
 * Checks how pen strokes and text highlights become PDF annotations. The first tests compare the
 * content text that inkAppearance builds for a stroke, without any document. The others let
 * inkAndHighlightsOn write to a one-page document on a worker, wait on the returned future, and
 * then read the annotations back in a second job through onAnnot. Page coordinates run downwards
 * and PDF ones upwards, so the expected y values are 720 minus the page value.
 */
#include "ink_annots.h"

#include <gtest/gtest.h>

#include "pdf_tools.h"

namespace vellumor::notes {
namespace {

// One page 720 x 720 points, so one page unit is one point and y(v) = 720 - v.
const PageFrame kFrame{0, 0, 720, 720};

// One width per point is expected; the last test breaks this on purpose.
Stroke strokeOf(Argb color, std::vector<Point> points, std::vector<double> widths) {
  Stroke s(color);
  s.points = std::move(points);
  s.widths = std::move(widths);
  return s;
}

int countOf(const std::string& s, const std::string& part) {
  int n = 0;
  // The search resumes one character after each hit, so overlapping matches would count too.
  for (std::size_t at = s.find(part); at != std::string::npos; at = s.find(part, at + 1)) ++n;
  return n;
}

TEST(InkAppearanceTest, OnePointIsADotAndTwoPointsOneStraightCubic) {
  // 0x11, 0x22 and 0x33 over 255 print as 0.07, 0.13 and 0.20. The line runs from the point to
  // itself, and the round cap set by "1 J" is what makes it show as a dot.
  EXPECT_EQ(inkAppearance(strokeOf(0xFF112233, {{10, 20}}, {3}), kFrame),
            "q 0.07 0.13 0.20 RG 1 J 1 j 3.00 w 10.00 700.00 m 10.00 700.00 l S Q");
  // c1 two thirds of the way to p1, c2 at p1.
  EXPECT_EQ(inkAppearance(strokeOf(0xFF000000, {{0, 0}, {30, 0}}, {2, 2}), kFrame),
            "q 0.00 0.00 0.00 RG 1 J 1 j 2.00 w 0.00 720.00 m 20.00 720.00 30.00 720.00 30.00 720.00 c S Q");
  // On a half-scale frame the widths and places shrink with it.
  const PageFrame half{100, 0, 460, 360};
  // The frame is 360 wide for 720 units, so x is 100 + 10 * 0.5 = 105, y is 360 - 20 * 0.5 = 350
  // and the width 4 becomes 2.
  EXPECT_EQ(inkAppearance(strokeOf(0xFFFFFFFF, {{10, 20}}, {4}), half),
            "q 1.00 1.00 1.00 RG 1 J 1 j 2.00 w 105.00 350.00 m 105.00 350.00 l S Q");
}

TEST(InkAppearanceTest, NewSubpathOnlyWhenTheWidthTextChanges) {
  const std::vector<Point> pts{{0, 0}, {10, 0}, {20, 10}, {30, 0}};
  // A segment takes the width of its end point, so the leading 5 leaves no trace. The other three
  // all print as 2.00 and therefore share one subpath.
  const std::string same = inkAppearance(strokeOf(0xFF000000, pts, {5, 2.001, 2.004, 2.003}), kFrame);
  EXPECT_EQ(countOf(same, " w "), 1) << same;
  EXPECT_EQ(countOf(same, " m "), 1);
  EXPECT_EQ(countOf(same, " c "), 3);
  EXPECT_EQ(countOf(same, "S "), 1);

  // The segment ending at the third point is the first with width 3. The midpoint of (10, 0) and
  // (20, 10) is (15, 5), which lands at y 715.
  const std::string changed = inkAppearance(strokeOf(0xFF000000, pts, {2, 2, 3, 3}), kFrame);
  EXPECT_EQ(countOf(changed, " w "), 2) << changed;
  // The second subpath starts at the start of its segment: the midpoint of p1 and p2.
  EXPECT_NE(changed.find("S 3.00 w 15.00 715.00 m "), std::string::npos) << changed;
  EXPECT_EQ(countOf(changed, "S "), 2);
}

class InkAnnotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    handle_ = worker_.submit(pdf::Priority::Visible, [](pdf::Session& s) {
                       auto h = s.create();
                       EXPECT_TRUE(s.document(*h)->insertBlankPage(0, 720, 720));
                       return *h;
                     }).get();
  }
  // Runs `check` on page 0's annotation `index` on the worker.
  template <class F>
  void onAnnot(int index, F check) {
    // Waiting on get() keeps the captured references valid while the job runs. A failed ASSERT
    // inside the lambda leaves only the lambda, not the test.
    worker_.submit(pdf::Priority::Visible, [&, index](pdf::Session& s) {
             auto page = (*s.document(handle_)->loadPage(0));
             auto a = page->annot(index);
             ASSERT_TRUE(a);
             check(*page, *a);
           }).get();
  }
  pdf::Worker worker_;
  int handle_ = 0;
};

TEST_F(InkAnnotTest, WritesInkListRectBorderColourAndMarks) {
  inkAndHighlightsOn(worker_, handle_,
                     {{0, {strokeOf(0xFF204080, {{100, 100}}, {0.5}), strokeOf(0x80FF0000, {{10, 10}, {50, 30}, {90, 10}}, {4, 6, 8})}, {}}})
      .get();
  onAnnot(0, [](pdf::Page& page, pdf::Annotation& a) {
    EXPECT_EQ(page.annotCount(), 2);
    EXPECT_EQ(a.subtype(), pdf::AnnotSubtype::Ink);
    ASSERT_EQ(a.inkListCount(), 1);
    EXPECT_EQ(a.inkListPath(0), (std::vector<pdf::Point>{{100, 620}, {100, 620}}));  // one point twice
    // Widths below 1 still pad by 1.
    EXPECT_EQ(a.rect(), (pdf::Rect{99, 619, 101, 621}));
    EXPECT_FLOAT_EQ(a.border()->width, 0.5f);
    EXPECT_EQ(annotString(a, "T"), "Vellumor");
    EXPECT_EQ(a.flags(), 4);
    auto ap = a.appearanceContent();
    ASSERT_TRUE(ap);
    EXPECT_NE(ap->find("0.13 0.25 0.50 RG 1 J 1 j 0.50 w 100.00 620.00 m 100.00 620.00 l S Q"), std::string::npos) << *ap;
  });
  onAnnot(1, [](pdf::Page&, pdf::Annotation& a) {
    EXPECT_EQ(a.color(pdf::ColorType::Color), (pdf::Color{255, 0, 0, 128}));
    // The points span x 10 to 90 and PDF y 690 to 710; 8 on each side gives 2 to 98 and 682 to
    // 718.
    EXPECT_EQ(a.rect(), (pdf::Rect{2, 682, 98, 718}));  // padded by the widest, 8
    // The border holds one number for the whole stroke: 6 is the mean of 4, 6 and 8.
    EXPECT_FLOAT_EQ(a.border()->width, 6);
    // Translucent: the appearance is a stroked path object, not our content text.
    auto objects = a.appearanceObjects();
    ASSERT_FALSE(objects.empty());
    EXPECT_EQ(objects[0].kind, pdf::AppearanceObject::Kind::Path);
    ASSERT_TRUE(objects[0].stroke);
    EXPECT_EQ(objects[0].stroke->r, 255u);
    auto ap = a.appearanceContent();
    // Either no content text or one without our pen setup passes.
    EXPECT_TRUE(!ap || ap->find(" RG 1 J 1 j ") == std::string::npos);
  });
}

TEST_F(InkAnnotTest, HighlightHasOneQuadPerRectAndTheUnionAsRect) {
  PdfHighlight h(0x40F4C95D, 3, 9, {{10, 10, 100, 20}, {10, 22, 60, 32}, {70, 22, 200, 34}});
  inkAndHighlightsOn(worker_, handle_, {{0, {}, {h}}}).get();
  onAnnot(0, [](pdf::Page&, pdf::Annotation& a) {
    EXPECT_EQ(a.subtype(), pdf::AnnotSubtype::Highlight);
    ASSERT_EQ(a.attachmentPointCount(), 3);
    // The corners go top left, top right, bottom left, bottom right, not around the outline.
    EXPECT_EQ(a.attachmentPoints(0), (pdf::Quad{{10, 710}, {100, 710}, {10, 700}, {100, 700}}));
    // The union spans page y 10 to 34, so 710 down to 686.
    EXPECT_EQ(a.rect(), (pdf::Rect{10, 686, 200, 710}));
    EXPECT_EQ(a.color(pdf::ColorType::Color), (pdf::Color{0xF4, 0xC9, 0x5D, 255}));  // opaque whatever its alpha
    EXPECT_EQ(annotString(a, "T"), "Vellumor");
  });
}

TEST_F(InkAnnotTest, SkipsEmptyItemsAndMissingPagesAndFailsOnShortWidths) {
  inkAndHighlightsOn(worker_, handle_, {{0, {strokeOf(0xFF000000, {}, {})}, {PdfHighlight(0xFF000000, 0, 0, {})}},
                                        {5, {strokeOf(0xFF000000, {{1, 1}}, {1})}, {}}})
      .get();
  worker_.submit(pdf::Priority::Visible, [&](pdf::Session& s) {
           EXPECT_EQ((*s.document(handle_)->loadPage(0))->annotCount(), 0);
         }).get();
  // Two points with one width. The call itself returns normally and the error arrives through the
  // future.
  auto bad = inkAndHighlightsOn(worker_, handle_, {{0, {strokeOf(0xFF000000, {{1, 1}, {2, 2}}, {1})}, {}}});
  EXPECT_THROW(bad.get(), std::invalid_argument);
}

}  // namespace
}  // namespace vellumor::notes
