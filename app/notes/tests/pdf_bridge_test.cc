/*
 * Pins down the small helpers between the notes and the PDF worker: running a step with crumbs
 * around it, page geometry, mapping page units to points, tagging annotations, and formatting
 * numbers and strings. Tests that need a PDF build one with makeDocument, which leaves it open in
 * the worker's session and returns only its handle. Later steps look the document up by that
 * handle, so they must run on the same Worker.
 */
#include "pdf_bridge.h"

#include <gtest/gtest.h>

#include <mutex>

namespace vellumor::notes {
namespace {

// A document made on the worker: page 0 plain 612 x 792, page 1 with a crop box, page 2 turned.
int makeDocument(pdf::Worker& w) {
  return w.submit(pdf::Priority::Visible, [](pdf::Session& s) {
           auto h = s.create();
           pdf::WorkerDocument& d = *s.document(*h);
           EXPECT_TRUE(d.insertBlankPage(0, 612, 792));
           EXPECT_TRUE(d.insertBlankPage(1, 600, 800));
           EXPECT_TRUE(d.insertBlankPage(2, 612, 792));
           EXPECT_TRUE((*d.loadPage(1))->setCropBox(pdf::Rect{50, 40, 550, 760}));
           EXPECT_TRUE((*d.loadPage(2))->setRotation(90));
           return *h;
         })
      .get();
}

// The sink holds a pointer to this object, so the destructor clears it before the members go.
// Steps run on the worker, hence the lock.
struct Crumbs {
  Crumbs() {
    setCrumbSink([this](std::string_view t) {
      std::lock_guard<std::mutex> l(m);
      seen.emplace_back(t);
    });
  }
  ~Crumbs() { setCrumbSink({}); }
  std::mutex m;
  std::vector<std::string> seen;
};

TEST(PdfBridgeTest, OnPdfWorkerLeavesCrumbsAroundTheStep) {
  pdf::Worker w;
  // Declared after the worker, so it is destroyed first and the sink is already cleared when the
  // worker shuts down.
  Crumbs crumbs;
  auto r = onPdfWorker(w, "_double", [](pdf::Session&, int& x) { return 2 * x; }, 21).get();
  EXPECT_EQ(r, 42);
  // The exception travels through the future to get(). The step leaves its opening crumb but no
  // closing one, which is how the trail shows where a step broke off.
  auto thrown = onPdfWorker(w, "_fails", [](pdf::Session&, int&) -> int { throw std::out_of_range("index 9"); }, 0);
  EXPECT_THROW(thrown.get(), std::out_of_range);
  onPdfWorker(w, "_nothing", [](pdf::Session&, int&) {}, 0).get();
  EXPECT_EQ(crumbs.seen, (std::vector<std::string>{"> _double", "< _double", "> _fails", "> _nothing", "< _nothing"}));
}

TEST(PdfBridgeTest, PageGeometryFollowsBoxesAndRotation) {
  pdf::Worker w;
  const int h = makeDocument(w);
  auto g = pageGeometryOn(w, h, {0, 1, 2, 7, -1}).get();
  ASSERT_EQ(g.size(), 3u);  // indexes the document lacks get no record
  EXPECT_EQ(g[0].box, (Box{0, 0, 612, 792}));
  EXPECT_EQ(g[0].media, (Box{0, 0, 612, 792}));
  EXPECT_FALSE(g[0].crop);
  EXPECT_FALSE(g[0].rotated);
  EXPECT_EQ(g[1].box, (Box{50, 40, 550, 760}));
  EXPECT_EQ(g[1].crop, (Box{50, 40, 550, 760}));
  EXPECT_EQ(g[1].media, (Box{0, 0, 600, 800}));
  // A turned page maps with (0, 0, width, height) as the library reports them, after turning.
  EXPECT_TRUE(g[2].rotated);
  EXPECT_EQ(g[2].box, (Box{0, 0, 792, 612}));

  EXPECT_THROW(pageGeometryOn(w, 999, {0}).get(), std::runtime_error);
}

TEST(PdfBridgeTest, PageUnitsMapBothWays) {
  PageFrame f{50, 40, 550, 760};  // 500 pt wide: 720 units
  // 550 - 50 = 500 points share 720 units. y runs down from the top edge: 72 units are 50 points,
  // so y(72) is 710.
  EXPECT_DOUBLE_EQ(f.scale(), 500.0 / 720);
  EXPECT_DOUBLE_EQ(f.x(0), 50);
  EXPECT_DOUBLE_EQ(f.x(720), 550);
  EXPECT_DOUBLE_EQ(f.y(0), 760);
  EXPECT_DOUBLE_EQ(f.y(72), 760 - 50);
  for (double u : {0.0, 13.5, 360.0, 719.0}) {
    EXPECT_NEAR(f.px(f.x(u)), u, 1e-9);
    EXPECT_NEAR(f.py(f.y(u)), u, 1e-9);
  }
}

TEST(PdfBridgeTest, OwnMarksAndStringValues) {
  pdf::Worker w;
  const int h = makeDocument(w);
  auto values = w.submit(pdf::Priority::Visible, [h](pdf::Session& s) {
                   auto page = std::move(*documentOf(s, h).loadPage(0));
                   auto a = std::move(*page->createAnnot(pdf::AnnotSubtype::Ink));
                   tag(a);
                   a.setStringValue("Contents", u"");
                   a.setStringValue("VellumorText", wide("Grüße \xF0\x9F\x98\x80"));
                   // Subj was never set and Contents was set to nothing; annotString returns an
                   // empty string for both.
                   return std::vector<std::string>{annotString(a, "T"), std::to_string(a.flags()),
                                                   annotString(a, "Contents"), annotString(a, "Subj"),
                                                   annotString(a, "VellumorText")};
                 }).get();
  EXPECT_EQ(values, (std::vector<std::string>{"Vellumor", "4", "", "", "Grüße \xF0\x9F\x98\x80"}));
  // Only the exact author is ours.
  for (std::string_view other : {"vellumor", "Vellumor ", ""}) EXPECT_NE(other, kOwnAuthor);
}

// Infinity and NaN become 0.00, and a tiny negative number keeps its sign.
TEST(PdfBridgeTest, NumbersHaveExactlyTwoDecimals) {
  const std::pair<double, const char*> cases[] = {
      {3.14159, "3.14"}, {2, "2.00"}, {-0.001, "-0.00"}, {0, "0.00"},  {-2.5, "-2.50"},
      {0.005, "0.01"},   {1e6, "1000000.00"}, {-123.456, "-123.46"}, {1.0 / 0.0, "0.00"}, {0.0 / 0.0, "0.00"},
  };
  for (const auto& [v, s] : cases) EXPECT_EQ(n(v), s) << v;
}

TEST(PdfBridgeTest, WideGivesUtf16) {
  EXPECT_EQ(wide("ab"), u"ab");
  EXPECT_EQ(wide("\xC3\xA4"), u"ä");
  EXPECT_EQ(wide("\xF0\x9F\x98\x80"), u"\U0001F600");
  EXPECT_EQ(wide("\xFF"), u"\uFFFD");
  // The literal is split because \xC3A would be read as one hex escape.
  EXPECT_EQ(wide("\xC3" "A"), u"\uFFFDA") << "a broken sequence keeps the byte after it";
  EXPECT_EQ(wide("\xE2\x82"), u"\uFFFD");  // cut short: one replacement
  // A0 cannot follow ED, so each of the three bytes is broken by itself and gets its own
  // replacement.
  EXPECT_EQ(wide("\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD") << "an encoded surrogate never passes";
}

}  // namespace
}  // namespace vellumor::notes
