/*
 * Pins the numbers that boxes, item bounds, the layout context and the options give for small
 * hand-made inputs. rect and boxWith build boxes of one item; the tests join, move, resize or
 * decorate them and read extents and items back. Lengths are in em with y growing downward, so
 * raising a box lowers its items' y. A box holds its item list by shared pointer, and two tests
 * compare those pointers to show that no copy was made.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "helpers.h"
#include "kolvane/layout/context.h"
#include "kolvane/layout/options.h"

namespace kolvane::layout {
namespace {

RectItem rect(double x, double w) {
  RectItem r;
  r.x = x, r.width = w, r.height = 1;
  return r;
}

// The two zeros leave italic and topAccent at 0; a test that needs an italic sets it afterwards.
Box boxWith(double w, double h, double d, DisplayItem it) {
  return Box(w, h, d, 0, 0, std::make_shared<const std::vector<DisplayItem>>(1, std::move(it)));
}

TEST(Box, HboxConcatenatesAndClampsExtents) {
  Box a = boxWith(1, -0.5, -0.2, rect(0, 1));
  a.italic = 0.3;
  Box b = boxWith(2, -1, -1, rect(0.5, 1));
  b.italic = 0.1;
  // One box comes back as it is, negative extents included.
  const Box one = Box::hbox({a});
  EXPECT_EQ(one.height, -0.5);
  EXPECT_EQ(one.items, a.items);
  // Widths add up, 1 + 2 = 3, and the second box's item moves by the first box's width, 0.5 + 1 =
  // 1.5. Joining clamps negative heights and depths to 0, and the italic is the last box's.
  const Box both = Box::hbox({a, b});
  EXPECT_EQ(both.width, 3);
  EXPECT_EQ(both.height, 0);
  EXPECT_EQ(both.depth, 0);
  EXPECT_EQ(both.italic, 0.1);
  EXPECT_EQ(both.topAccent, 0);
  ASSERT_EQ(both.itemCount(), 2u);
  EXPECT_EQ(std::get<RectItem>(both.list()[1]).x, 1.5);
  const Box none = Box::hbox({});
  EXPECT_EQ(none.width, 0);
  EXPECT_EQ(none.itemCount(), 0u);
}

TEST(Box, VboxAndNanWinningMaxima) {
  const Box a = boxWith(1, 0.5, 0.1, rect(0, 1));
  // Each entry is a box, its downward shift and its rightward shift. The height is 0.5 + 1 from
  // the first, the depth 2 + 0.1 from the second, the width 0.5 + 1. An explicit width replaces
  // that last sum.
  const Box v = Box::vbox({{a, -1, 0.5}, {a, 2, 0}});
  EXPECT_DOUBLE_EQ(v.height, 1.5);
  EXPECT_DOUBLE_EQ(v.depth, 2.1);
  EXPECT_DOUBLE_EQ(v.width, 1.5);
  EXPECT_EQ(Box::vbox({{a, -1, 0.5}}, 7.0).width, 7);
  // The NaN must win over the 2 beside it instead of vanishing in the maximum.
  const Box n = Box::hbox({Box(1, std::nan(""), 0), Box(1, 2, 0)});
  EXPECT_TRUE(std::isnan(n.height));
}

TEST(Box, RaiseWithSizeAndShare) {
  const Box a = boxWith(1, 0.5, 0.1, rect(0, 1));
  const Box r = a.raise(0.25);
  EXPECT_DOUBLE_EQ(r.height, 0.75);
  EXPECT_DOUBLE_EQ(r.depth, -0.15);
  EXPECT_DOUBLE_EQ(std::get<RectItem>(r.list()[0]).y, -0.25);
  // withSize takes the depth before the height.
  const Box s = a.withSize(0.3, 2.0);
  EXPECT_EQ(s.items, a.items);  // shared, not copied
  EXPECT_EQ(s.depth, 0.3);
  EXPECT_EQ(s.height, 2);
  EXPECT_EQ(a.itemsAt(0, 0), a.items);
  EXPECT_EQ(a.toString(), "Box(w: 1.000, h: 0.500, d: 0.100, 1 items)");
}

TEST(Box, DecorateKeepsOwnColourAppendsClassReplacesLink) {
  RectItem coloured = rect(0, 1);
  coloured.color = LatexColor{0xFF00FF00};
  coloured.info.classes = {u"a"};
  coloured.info.link = u"old";
  ImageItem image;
  std::vector<DisplayItem> list{coloured, rect(1, 1), image};
  // The first rect keeps its own colour, the second has none and takes the new one, and the image
  // stays without.
  const Box b = Box(2, 1, 0).withItems(list).decorate(u"b", LatexColor{0xFFFF0000}, u"new");
  const auto& c0 = std::get<RectItem>(b.list()[0]);
  EXPECT_EQ(c0.color->argb, 0xFF00FF00u);
  EXPECT_EQ(c0.info.classes, (std::vector<std::u16string>{u"a", u"b"}));
  EXPECT_EQ(*c0.info.link, u"new");
  EXPECT_EQ(std::get<RectItem>(b.list()[1]).color->argb, 0xFFFF0000u);
  EXPECT_FALSE(std::get<ImageItem>(b.list()[2]).color.has_value());
  const Box isl = b.island(4);
  EXPECT_EQ(*infoOf(isl.list()[1]).island, 4);
}

TEST(ItemInfo, DeferredIdComputesOnce) {
  int calls = 0;
  ItemInfo i;
  // The copy shares this DeferredId, so the value computed for the first nodeId() serves both and
  // calls stays at 1.
  i.id = std::make_shared<const DeferredId>([&calls]() -> std::optional<std::u16string> {
    ++calls;
    return u"sym@0:1";
  });
  EXPECT_EQ(*i.nodeId(), u"sym@0:1");
  const ItemInfo copy = i;
  EXPECT_EQ(*copy.nodeId(), u"sym@0:1");
  EXPECT_EQ(calls, 1);
}

TEST(Affine, TimesIsNotCommutative) {
  const Affine move{1, 0, 0, 1, 2, 0}, scale{3, 0, 0, 3, 0, 0};
  // a.times(b) applies b first: moving after scaling keeps e at 2, scaling after moving gives 3 ·
  // 2 = 6.
  const Affine ms = move.times(scale), sm = scale.times(move);
  EXPECT_EQ(ms.e, 2);
  EXPECT_EQ(sm.e, 6);
  EXPECT_NE(ms, sm);
  EXPECT_EQ(move.moved(1, 1).f, 1);
}

TEST(ItemBounds, LinesTextPathsGlyphs) {
  LineItem l;
  l.x2 = 1, l.thickness = 0.04;
  EXPECT_EQ(itemBounds(l).toString(), "EmRect(-0.020, -0.020, 1.020, 0.020)");
  const EmRect lr = itemBounds(l);
  EXPECT_NEAR(lr.left, -0.02, 1e-12);
  EXPECT_NEAR(lr.right, 1.02, 1e-12);
  TextItem t;
  // The bounds reach 0.75 above and 0.25 below the baseline at y = 1, and right by the given
  // width, 2 + 3 = 5.
  t.x = 2, t.y = 1, t.scale = 1, t.width = 3, t.text = u"anything";
  const EmRect tr = itemBounds(t);
  EXPECT_DOUBLE_EQ(tr.top, 0.25);
  EXPECT_DOUBLE_EQ(tr.bottom, 1.25);
  EXPECT_DOUBLE_EQ(tr.right, 5);
  PathItem p;
  // Only end points count: the control points at ±100 do not widen the bounds.
  p.commands = {font::MoveTo{0, 0}, font::CubicTo{100, -100, 100, 100, 1, 1}, font::ClosePath{}};
  EXPECT_EQ(itemBounds(p), (EmRect{0, 0, 1, 1}));
  // A glyph covers at least its advance and its ink; flipping mirrors the ink in the advance.
  const MathFont& f = MathFont::latinModern();
  GlyphItem g;
  g.font = &f;
  g.glyph = f.glyph(0x1D453);  // italic f: ink beyond the advance on both sides
  g.scale = 1;
  const auto& m = f.metrics(g.glyph);
  const EmRect gr = itemBounds(g);
  EXPECT_DOUBLE_EQ(gr.left, std::min(0.0, m.inkLeft));
  EXPECT_DOUBLE_EQ(gr.right, std::max(m.inkRight, m.advance));
  EXPECT_DOUBLE_EQ(gr.top, -m.height);
  g.flip = true;
  EXPECT_DOUBLE_EQ(itemBounds(g).left, std::min(0.0, m.advance - m.inkRight));
}

TEST(LayoutContext, LengthsScaleAndClamp) {
  LayoutContext c;
  c.font = &MathFont::latinModern();
  // 10 pt make 1 em here, so 20000 pt would be 2000 em; the limit is 16383.99999 pt.
  EXPECT_DOUBLE_EQ(c.length({20000, LengthUnit::pt}), 1638.399999);
  EXPECT_DOUBLE_EQ(c.length({-20000, LengthUnit::pt}), -1638.399999);
  EXPECT_EQ(c.length({std::nan(""), LengthUnit::pt}), 0);
  EXPECT_DOUBLE_EQ(c.length({18, LengthUnit::mu}), 1);
  const LayoutContext s = c.withStyle(MathStyle::script, false);
  const double k = c.font->constant("scriptPercentScaleDown");
  EXPECT_DOUBLE_EQ(s.length({10, LengthUnit::pt}), 1);  // absolute units do not scale
  EXPECT_DOUBLE_EQ(s.length({1, LengthUnit::em}), k);
  const LayoutContext d = c.withStyle(MathStyle::display, false).sub();
  EXPECT_EQ(d.style, MathStyle::script);
  EXPECT_TRUE(d.cramped);
  EXPECT_EQ(s.sub().style, MathStyle::scriptScript);
  EXPECT_EQ(c.numerator().style, MathStyle::script);
  EXPECT_TRUE(c.denominator().cramped);
}

TEST(LayoutOptions, EqualityAndHashCoverFields) {
  LayoutOptions a, b;
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.hash(), b.hash());
  b.textRunDirection = TextRunDirection::rightToLeft;
  EXPECT_FALSE(a == b);
  EXPECT_NE(a.hash(), b.hash());
}

}  // namespace
}  // namespace kolvane::layout
