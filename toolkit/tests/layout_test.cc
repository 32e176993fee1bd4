/*
 * Lays out small view trees with fixed constraints and compares the resulting sizes and positions
 * with sums done by hand. No host or painting is involved: each test builds a tree, calls layout
 * on its root and reads the frames back. Child positions are relative to the parent, so the nested
 * case converts them to root coordinates first. Changing a property affects the frames only after
 * layout is called again.
 */
#include <gtest/gtest.h>

#include "toolkit/views.h"

using namespace toolkit;

namespace {

std::unique_ptr<SizedBox> box(double w, double h) { return std::make_unique<SizedBox>(w, h); }

Rect frameInRoot(View* v) { return v->rectToRoot(v->bounds()); }

}  // namespace

TEST(Layout, NestedRowsAndColumnsShareSpaceByFlex) {
  Column col;
  col.setSpacing(10);
  auto* row = col.add(std::make_unique<Row>());
  auto* fixed = row->add(box(100, 40));
  // The last argument is the flex weight: the 300 left beside the fixed box is split 1 to 2.
  auto* one = row->add(expanded(box(0, 20), 1));
  auto* two = row->add(expanded(box(0, 30), 2));
  auto* middle = col.add(expanded(std::make_unique<Row>()));
  auto* inner = middle->add(std::make_unique<Column>());
  auto* a = inner->add(box(30, 30));
  auto* b = inner->add(box(50, 20));
  // The insets are left, top, right, bottom: width 5 + 20 + 7 = 32, height 6 + 10 + 8 = 24.
  auto* footer = col.add(std::make_unique<Padding>(Insets{5, 6, 7, 8}, box(20, 10)));

  col.layout(Constraints::tight({400, 300}));
  EXPECT_EQ(col.size(), (Size{400, 300}));
  EXPECT_EQ(row->size(), (Size{400, 40}));
  EXPECT_EQ(frameInRoot(fixed), (Rect{0, 0, 100, 40}));
  EXPECT_EQ(frameInRoot(one), (Rect{100, 0, 100, 20}));  // 300 left: 1/3 and 2/3
  EXPECT_EQ(frameInRoot(two), (Rect{200, 0, 200, 30}));
  // Footer: 10 + padding 14 = 24 high; middle gets 300 - 40 - 24 - 2 gaps.
  EXPECT_EQ(footer->size(), (Size{32, 24}));
  EXPECT_EQ(frameInRoot(footer).y, 276);
  EXPECT_EQ(middle->size().height, 300 - 40 - 24 - 20);
  EXPECT_EQ(frameInRoot(middle).y, 50);
  EXPECT_EQ(frameInRoot(a), (Rect{0, 50, 30, 30}));
  EXPECT_EQ(frameInRoot(b), (Rect{0, 80, 50, 20}));
  // The footer starts at 276 and its top inset is 6, hence 282.
  EXPECT_EQ(frameInRoot(footer->childAt(0)), (Rect{5, 282, 20, 10}));
}

struct AlignCase {
  MainAlign main;
  CrossAlign cross;
  // Expected left edges of the two children, then the top edge of the first.
  double x0, x1, y0;
};

class FlexAlignment : public ::testing::TestWithParam<AlignCase> {};

TEST_P(FlexAlignment, PlacesChildren) {
  const AlignCase& c = GetParam();
  Row row;
  row.setMainAlign(c.main).setCrossAlign(c.cross);
  auto* a = row.add(box(20, 10));
  auto* b = row.add(box(30, 20));
  row.layout(Constraints::tight({100, 40}));
  EXPECT_DOUBLE_EQ(a->position().x, c.x0);
  EXPECT_DOUBLE_EQ(b->position().x, c.x1);
  EXPECT_DOUBLE_EQ(a->position().y, c.y0);
  // Stretch replaces the child's own height of 10 with the row's 40.
  if (c.cross == CrossAlign::Stretch) {
    EXPECT_EQ(a->size().height, 40);
  }
}

// The children use 50 of the 100 wide row, so 50 is free. SpaceBetween puts it all in the one gap
// (20 + 50 = 70), and SpaceEvenly makes three gaps of 50 / 3. Across, the first child has 40 - 10
// = 30 to spare, so centring puts it at 15.
INSTANTIATE_TEST_SUITE_P(Cases, FlexAlignment,
                         ::testing::Values(AlignCase{MainAlign::Start, CrossAlign::Start, 0, 20, 0},
                                           AlignCase{MainAlign::Center, CrossAlign::Center, 25, 45, 15},
                                           AlignCase{MainAlign::End, CrossAlign::End, 50, 70, 30},
                                           AlignCase{MainAlign::SpaceBetween, CrossAlign::Stretch, 0, 70, 0},
                                           AlignCase{MainAlign::SpaceEvenly, CrossAlign::Start, 50.0 / 3, 50.0 / 3 * 2 + 20, 0}));

TEST(Layout, UnboundedMainAxisIgnoresFlexAndShrinkWraps) {
  Row row;
  row.setSpacing(4);
  row.add(box(10, 10));
  row.add(expanded(box(15, 12)));
  row.layout(Constraints::unbounded());
  // With no limit there is no leftover to share, so the flexible child keeps its own width: 10 + 4
  // + 15 = 29. The height is that of the taller child.
  EXPECT_EQ(row.size(), (Size{29, 12}));
}

TEST(Layout, StackAlignsAndPositions) {
  Stack stack;
  stack.setAlignment(Alignment::center());
  auto* centred = stack.add(box(20, 10));
  auto* pinned = stack.add(std::make_unique<Positioned>(box(5, 5), std::nullopt, std::nullopt, 10.0, 20.0));
  auto* stretched = stack.add(std::make_unique<Positioned>(nullptr, 10.0, 10.0, 10.0, 10.0));
  stack.layout(Constraints::loose({200, 100}));
  // Non-positioned children size the stack.
  EXPECT_EQ(stack.size(), (Size{20, 10}));
  stack.setExpand(true);
  stack.layout(Constraints::loose({200, 100}));
  EXPECT_EQ(stack.size(), (Size{200, 100}));
  EXPECT_EQ(centred->size(), (Size{200, 100}));
  // Measured from the right and bottom edges: 200 - 10 - 5 = 185 and 100 - 20 - 5 = 75.
  EXPECT_EQ(pinned->position(), (Point{185, 75}));
  // Insets on all four sides fix the size even without a child: 200 - 20 by 100 - 20.
  EXPECT_EQ(stretched->size(), (Size{180, 80}));
}

TEST(Layout, AlignAndRelayoutOnlyWhenMarked) {
  Align align(Alignment::bottomRight(), box(10, 10));
  align.layout(Constraints::loose({100, 50}));
  EXPECT_EQ(align.childAt(0)->position(), (Point{90, 40}));
  EXPECT_FALSE(align.needsLayout());
  // The setter only marks the view; the child moves at the next layout, even though the
  // constraints are unchanged.
  align.setAlignment(Alignment::topLeft());
  EXPECT_TRUE(align.needsLayout());
  align.layout(Constraints::loose({100, 50}));
  EXPECT_EQ(align.childAt(0)->position(), (Point{0, 0}));
}

TEST(Layout, ScrollViewClampsOffsetAndScrollsByWheel) {
  auto content = std::make_unique<Column>();
  for (int i = 0; i < 10; ++i) content->add(box(50, 100));
  ScrollView scroll(std::move(content));
  scroll.layout(Constraints::tight({200, 300}));
  EXPECT_EQ(scroll.content()->size(), (Size{200, 1000}));
  // Content of 1000 in a 300 high viewport leaves 700 to scroll.
  EXPECT_EQ(scroll.maxOffset().y, 700);
  scroll.scrollTo({0, 5000});
  EXPECT_EQ(scroll.offset().y, 700);
  // Scrolling moves the content at once, without another layout.
  EXPECT_EQ(scroll.content()->position().y, -700);
  scroll.scrollTo({0, -3});
  EXPECT_EQ(scroll.offset().y, 0);
  scroll.ensureVisible({0, 450, 10, 100});
  // The target ends at 550, so the smallest scroll that shows it is 550 - 300 = 250.
  EXPECT_EQ(scroll.offset().y, 250);
}
