/*
 * Checks the curve joining two cards: its end points, control points, samples, distance and
 * directions. Rectangles are left, top, right, bottom. The early cases build curves straight from
 * rectangles, and the last one goes through a parsed document and its edge.
 */
#include <gtest/gtest.h>

#include "canvas/edge_geom.h"

using namespace vellumor::canvas;

namespace {

TEST(EdgeGeom, ReachIsClamped) {
  struct Case {
    // Reach is 0.45 of the gap, held within 24 to 220: 400 gives 180, 10 would give 4.5, 1000
    // would give 450.
    double gap, reach;
  } cases[] = {{400, 180}, {10, 24}, {1000, 220}, {0, 24}};
  for (const Case& c : cases) {
    CRect a{0, 0, 100, 50}, b{100 + c.gap, 0, 200 + c.gap, 50};
    EdgeGeom g = edgeGeom(a, b, std::nullopt, std::nullopt);
    EXPECT_EQ(g.start, (Point{100, 25})) << c.gap;
    EXPECT_DOUBLE_EQ(g.control1.x - g.start.x, c.reach) << c.gap;
    EXPECT_DOUBLE_EQ(g.end.x - g.control2.x, c.reach) << c.gap;
  }
}

TEST(EdgeGeom, SamplesAndDistance) {
  EdgeGeom g = edgeGeom({0, 0, 100, 50}, {500, 0, 600, 50}, CSide::right, CSide::left);
  ASSERT_EQ(g.samples.size(), 33u);
  EXPECT_EQ(g.samples.front(), g.start);
  EXPECT_EQ(g.samples.back(), g.end);
  EXPECT_EQ(g.distanceTo(g.start), 0);
  EXPECT_NEAR(g.distanceTo(g.end + Point{30, 0}), 30, 1e-9);
  EXPECT_EQ(g.mid(), g.at(0.5));
  EXPECT_EQ(g.endDir(), (Point{1, 0}));
  // Points backwards out of the curve, unlike endDir, which follows its travel.
  EXPECT_EQ(g.startDir(), (Point{-1, 0}));
}

TEST(EdgeGeom, NearestSide) {
  CRect r{0, 0, 100, 20};
  // The point lies on the bottom edge but 20 short of the right one, so the larger raw offset does
  // not win.
  EXPECT_EQ(nearestSide(r, {80, 20}), CSide::bottom);  // 30 right, 10 below the centre
  EXPECT_EQ(nearestSide(r, {50, 10}), CSide::top);
  EXPECT_EQ(nearestSide(r, {200, 10}), CSide::right);
  EXPECT_EQ(nearestSide(r, {-200, 10}), CSide::left);
  EXPECT_EQ(nearestSide(r, {50, -5}), CSide::top);
  EXPECT_EQ(nearestSide({5, 5, 5, 5}, {6, 6}), CSide::bottom);  // a zero-sized card has sides too
}

TEST(EdgeGeom, DegenerateCurves) {
  CRect card{0, 0, 100, 50};
  EdgeGeom self = edgeGeom(card, card, std::nullopt, std::nullopt);
  EXPECT_EQ(self.start, self.end);
  // Coinciding centres pick the top side, and the minimum reach of 24 lifts both controls above
  // it.
  EXPECT_EQ(self.control1, (Point{50, -24}));
  EXPECT_EQ(self.control2, (Point{50, -24}));
  EdgeGeom loose = looseGeom(card, CSide::right, {100, 25}, std::nullopt);
  EXPECT_EQ(loose.endDir(), (Point{1, 0}));
  EdgeGeom toSide = looseGeom(card, CSide::right, {300, 25}, CSide::left);
  // The 200 gap gives a reach of 90.
  EXPECT_EQ(toSide.control2, (Point{300 - 90, 25}));
}

TEST(EdgeGeom, StoredConnectionNeedsBothCards) {
  CanvasDoc d = CanvasDoc::parse(R"({"nodes":[{"id":"a","type":"text"},{"id":"b","type":"text","x":500}],
    "edges":[{"id":"e","fromNode":"a","toNode":"b"}]})");
  ASSERT_EQ(d.edges.size(), 1u);
  auto g = geomOf(d, d.edges[0]);
  ASSERT_TRUE(g);
  // Omitted sizes default to 250 by 60, so the right side's middle is (250, 30).
  EXPECT_EQ(g->start, (Point{250, 30}));
  d.nodes.pop_back();
  EXPECT_FALSE(geomOf(d, d.edges[0]));
}

}  // namespace
