/*
 * Checks the matrix, rectangle and colour arithmetic with small values that can be worked out by
 * hand. Matrix results are compared within 1e-9 because rotation and inversion round, while
 * rectangles and parsed colours are compared exactly.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "toolkit/color.h"
#include "toolkit/geometry.h"

using namespace toolkit;

namespace {

void expectNear(Point a, Point b) {
  EXPECT_NEAR(a.x, b.x, 1e-9);
  EXPECT_NEAR(a.y, b.y, 1e-9);
}

}  // namespace

TEST(Matrix4, InverseUndoesEachKindOfTransform) {
  const Matrix4 cases[] = {
      Matrix4::translation(10, -4),
      Matrix4::scaling(2, 0.5),
      Matrix4::rotationZ(0.7),
      Matrix4::translation(5, 6) * Matrix4::rotationZ(-1.2) * Matrix4::scaling(3, 3),
      Matrix4::affine(1, 0.3, -0.2, 1, 7, 8),
  };
  for (const Matrix4& m : cases) {
    auto inv = m.inverted();
    ASSERT_TRUE(inv);
    for (Point p : {Point{0, 0}, Point{13, -7}, Point{-2.5, 100}}) expectNear(inv->map(m.map(p)), p);
    // Multiplying back must give the identity in all sixteen cells, which also covers the z and w
    // parts that mapping 2D points may not reveal.
    Matrix4 id = m * *inv;
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) EXPECT_NEAR(id(r, c), r == c ? 1 : 0, 1e-9);
  }
}

TEST(Matrix4, SingularHasNoInverseAndPerspectiveDivides) {
  EXPECT_FALSE(Matrix4::scaling(0, 1).inverted());
  EXPECT_DOUBLE_EQ(Matrix4::scaling(0, 1).determinant(), 0);
  Matrix4 p;
  p.at(3, 0) = 0.01;  // w = 1 + 0.01 x
  // At x = 100, w is 1 + 0.01 * 100 = 2, so both coordinates are halved.
  expectNear(p.map({100, 50}), {50, 25});
  auto inv = p.inverted();
  ASSERT_TRUE(inv);
  expectNear(inv->map(p.map({30, 40})), {30, 40});
}

TEST(Matrix4, OrderOfComposition) {
  // Scale first, then translate.
  Matrix4 m = Matrix4::translation(10, 0) * Matrix4::scaling(2, 2);
  expectNear(m.map({1, 1}), {12, 2});
  expectNear(Matrix4::scaling(2, 2).then(Matrix4::translation(10, 0)).map({1, 1}), {12, 2});
  // A quarter turn sends (x, y) to (-y, x), so the 10 by 20 rectangle spans x -20..0 and y 0..10;
  // width and height swap.
  Rect r = Matrix4::rotationZ(M_PI / 2).mapRect({0, 0, 10, 20});
  EXPECT_NEAR(r.x, -20, 1e-9);
  EXPECT_NEAR(r.width, 20, 1e-9);
  EXPECT_NEAR(r.height, 10, 1e-9);
}

TEST(Rect, SetOperations) {
  Rect a{0, 0, 10, 10}, b{5, 5, 10, 10};
  EXPECT_EQ(a.intersected(b), (Rect{5, 5, 5, 5}));
  EXPECT_EQ(a.united(b), (Rect{0, 0, 15, 15}));
  EXPECT_EQ(a.united(Rect{}), a);
  EXPECT_TRUE(a.intersected(Rect{10, 0, 5, 5}).isEmpty());  // touching edges do not overlap
  EXPECT_TRUE(a.contains({0, 0}));
  // The right edge is outside although the top left corner is inside, so adjacent rectangles never
  // both claim a point.
  EXPECT_FALSE(a.contains({10, 5}));
  // The spans 0.5..1.5 and 0.2..1.2 both grow outwards to 0..2.
  EXPECT_EQ((Rect{0.5, 0.2, 1, 1}).roundedOut(), (Rect{0, 0, 2, 2}));
}

TEST(Color, ParseAndChannels) {
  EXPECT_EQ(Color::parse("#000000"), Color(0xff000000));
  // Each short digit is doubled, and a missing alpha means opaque.
  EXPECT_EQ(Color::parse("#fa0"), Color(0xffffaa00));
  EXPECT_EQ(Color::parse("#80112233"), Color(0x80112233));
  EXPECT_FALSE(Color::parse("000000"));
  EXPECT_FALSE(Color::parse("#12345"));
  EXPECT_FALSE(Color::parse("#gg0000"));
  Color c = Color::fromARGB(10, 20, 30, 40);
  EXPECT_EQ(c.alpha(), 10);
  EXPECT_EQ(c.red(), 20);
  EXPECT_EQ(c.green(), 30);
  EXPECT_EQ(c.blue(), 40);
  // Halfway is 127.5, which rounds up.
  EXPECT_EQ(Color::lerp(Color(0xff000000), Color(0xffffffff), 0.5).red(), 128);
}
