/*
 * Checks how enclosures such as frames, strikes, arrows and overlays become drawing items around a
 * body box. The geometry cases build a node by hand, lay out its body alone and then the whole
 * node in the same context, and state expected positions relative to the measured body. Shape
 * helpers are tested directly without an engine, and the closing cases go through the parser.
 * Coordinates have y pointing down with the baseline at 0, so a box runs from -height to depth.
 * Items are checked in draw order: the body comes first unless a background lies under it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

#include "helpers.h"
#include "detail/enclose.h"
#include "detail/engine.h"
#include "kolvane/source/utf.h"

namespace kolvane::layout {
namespace {

using namespace testing;
using detail::Engine;
using font::ClosePath;
using font::CubicTo;
using font::LineTo;
using font::MoveTo;
using font::QuadTo;
constexpr double kEps = 1e-6;
// Distance of a cubic's control points from its end points, as a fraction of the radius, that
// approximates a quarter circle: 4/3 * (sqrt(2) - 1).
constexpr double kKappa = 0.5522847498;

NodePtr row(std::vector<NodePtr> c) { return std::make_unique<RowNode>(std::move(c), SourceSpan(0, 1)); }
// The operands are pushed one by one because node pointers are move-only and cannot be copied out
// of a braced initializer list. The three-item row stands for a body that is not a single
// character, which changes where a cancel line overhangs.
NodePtr sum() {
  std::vector<NodePtr> c;
  c.push_back(sym(u"x"));
  c.push_back(sym(u"+", AtomType::bin));
  c.push_back(sym(u"y"));
  return row(std::move(c));
}

// Takes ownership of the body, which may be null. The span end of 5 is what the tagging test later
// looks for on the drawn items. Pad, rule, colours, the target and the cancel flag keep their
// defaults until a test sets them.
std::unique_ptr<EncloseNode> encl(const char16_t* cmd, std::initializer_list<const char16_t*> notation, NodePtr body) {
  auto e = std::make_unique<EncloseNode>(SourceSpan(0, 5));
  e->cmd = cmd;
  for (const char16_t* n : notation) e->notation.insert(n);
  e->body = std::move(body);
  return e;
}

// One letter per item: G glyph, T text, P path, L line, R rect.
std::string kinds(const Box& b) {
  std::string s;
  // The letter is picked by the variant's index, so the string must keep the order of the item
  // type's alternatives; reordering them would silently relabel every expected string below.
  for (const auto& it : b.list()) s += "GTPLRI"[it.index()];
  return s;
}

// Collects copies of the items of one type in draw order. The vector is returned by value, so
// callers that index the result directly must copy the element: a reference into the temporary
// would dangle.
template <typename T>
std::vector<T> all(const Box& b) {
  std::vector<T> out;
  for (const auto& it : b.list())
    if (const auto* x = std::get_if<T>(&it)) out.push_back(*x);
  return out;
}

// x and y are the top left corner, so y is negative for a rectangle that starts above the
// baseline.
void expectRect(const RectItem& r, double x, double y, double w, double h) {
  EXPECT_NEAR(r.x, x, kEps);
  EXPECT_NEAR(r.y, y, kEps);
  EXPECT_NEAR(r.width, w, kEps);
  EXPECT_NEAR(r.height, h, kEps);
}

// The ends are compared in order, so a line drawn from the opposite end fails even though it would
// look the same.
void expectLine(const LineItem& l, double x1, double y1, double x2, double y2) {
  EXPECT_NEAR(l.x1, x1, kEps);
  EXPECT_NEAR(l.y1, y1, kEps);
  EXPECT_NEAR(l.x2, x2, kEps);
  EXPECT_NEAR(l.y2, y2, kEps);
  EXPECT_FALSE(l.dashed);
}

// An engine over an empty formula: enclosures are laid out directly in its base context.
class EncloseTest : public ::testing::Test {
 protected:
  // The engine takes the other three members, so it must stay declared last: members are
  // initialized in declaration order, whatever order this list has.
  EncloseTest() : parse(resultOf({})), engine(parse, options, shaper) {}
  Box lay(const EncloseNode& n, const LayoutContext* c = nullptr) { return engine.enclose(n, c ? *c : ctx()); }
  // Dereferences the body, so it must not be called for a node without one; such a node goes
  // through lay alone.
  Box body(const EncloseNode& n) { return engine.nodeBox(*n.body, ctx()); }
  const LayoutContext& ctx() { return engine.ctx0(); }

  FakeShaper shaper;
  LayoutOptions options;
  ParseResult parse;
  Engine engine;
};

// Braces, colour and font wrappers are looked through at any depth tried here, as long as exactly
// one symbol is inside. An empty row, a wrapper with no body and a text node do not count, even
// when the text is one letter.
TEST(EncloseShapes, CharacterBoxes) {
  EXPECT_TRUE(detail::isCharacterBox(*sym(u"x")));
  EXPECT_TRUE(detail::isCharacterBox(*braced(sym(u"x"))));
  EXPECT_TRUE(detail::isCharacterBox(*braced(braced(sym(u"x")))));
  EXPECT_FALSE(detail::isCharacterBox(*sum()));
  EXPECT_FALSE(detail::isCharacterBox(*row({})));
  auto color = std::make_unique<ColorNode>(SourceSpan(0, 1));
  color->body = std::make_unique<RowNode>(std::vector<NodePtr>{}, SourceSpan(0, 1));
  color->body->items.push_back(sym(u"x"));
  EXPECT_TRUE(detail::isCharacterBox(*color));
  // One node is reused with its body swapped: first null, which must be answered without a
  // dereference, then a sum, then a single letter.
  auto font = std::make_unique<FontNode>(SourceSpan(0, 1));
  EXPECT_FALSE(detail::isCharacterBox(*font));  // no body
  font->body = sum();
  EXPECT_FALSE(detail::isCharacterBox(*font));
  font->body = sym(u"y");
  EXPECT_TRUE(detail::isCharacterBox(*font));
  EXPECT_FALSE(detail::isCharacterBox(TextNode(u"x", SourceSpan(0, 1))));
}

TEST(EncloseShapes, RoundedRectCapsItsRadiusAndUsesQuarterCircleControls) {
  // Arguments are top, width, height and radius. The cap is half the shorter side: min(4, 0.6) / 2
  // = 0.3, below the 0.5 asked for. The bottom edge is at -1 + 0.6 = -0.4.
  const auto p = detail::roundedRect(-1, 4, 0.6, 0.5);  // radius capped at 0.3
  // One move, four pairs of a side and a corner, and a close: 1 + 4 * 2 + 1 = 10. Odd indices up
  // to 7 are sides and even ones from 2 to 8 are corners.
  ASSERT_EQ(p.size(), 10u);
  const double r = 0.3, k = kKappa * r;
  EXPECT_EQ(std::get<MoveTo>(p[0]), (MoveTo{r, -1}));
  EXPECT_EQ(std::get<LineTo>(p[1]), (LineTo{4 - r, -1}));
  const auto& c = std::get<CubicTo>(p[2]);
  EXPECT_NEAR(c.x1, 4 - r + k, kEps);
  EXPECT_NEAR(c.y1, -1, kEps);
  EXPECT_NEAR(c.x2, 4, kEps);
  EXPECT_NEAR(c.y2, -1 + r - k, kEps);
  EXPECT_NEAR(c.x, 4, kEps);
  EXPECT_NEAR(c.y, -1 + r, kEps);
  // With the radius capped at half the height, this side runs from y = -0.7 to y = -0.7. The
  // zero-length line is still emitted, which keeps the command count and the indices fixed.
  EXPECT_EQ(std::get<LineTo>(p[3]), (LineTo{4, -0.4 - r}));
  EXPECT_EQ(std::get<LineTo>(p[5]), (LineTo{r, -0.4}));
  // The last corner must end on the starting point, so that closing the path adds no visible
  // segment.
  const auto& last = std::get<CubicTo>(p[8]);
  EXPECT_NEAR(last.x, r, kEps);
  EXPECT_NEAR(last.y, -1, kEps);
  EXPECT_TRUE(std::holds_alternative<ClosePath>(p[9]));
}

TEST(EncloseShapes, EllipseRunsThroughBottomLeftTopAndBack) {
  // Centre (1, -0.5) with radii 2 and 0.5, so the extremes are x = 3 and -1, y = 0 and -1. The
  // path starts at the rightmost point.
  const auto p = detail::ellipse(1, -0.5, 2, 0.5);
  ASSERT_EQ(p.size(), 6u);
  EXPECT_EQ(std::get<MoveTo>(p[0]), (MoveTo{3, -0.5}));
  // The first control point lies straight below the start and the second straight to the right of
  // the bottom point. This keeps the tangent vertical at the side and horizontal at the bottom, so
  // neighbouring quarters join without a corner.
  const auto& q1 = std::get<CubicTo>(p[1]);
  EXPECT_NEAR(q1.x1, 3, kEps);
  EXPECT_NEAR(q1.y1, -0.5 + kKappa * 0.5, kEps);
  EXPECT_NEAR(q1.x2, 1 + kKappa * 2, kEps);
  EXPECT_NEAR(q1.y2, 0, kEps);
  EXPECT_NEAR(q1.x, 1, kEps);
  EXPECT_NEAR(q1.y, 0, kEps);  // bottom (y down)
  EXPECT_NEAR(std::get<CubicTo>(p[2]).x, -1, kEps);
  EXPECT_NEAR(std::get<CubicTo>(p[3]).y, -1, kEps);
  EXPECT_NEAR(std::get<CubicTo>(p[4]).x, 3, kEps);
  EXPECT_NEAR(std::get<CubicTo>(p[4]).y, -0.5, kEps);
  EXPECT_TRUE(std::holds_alternative<ClosePath>(p[5]));
}

TEST(EncloseShapes, ArrowLineHeadIsAFilledTriangleAtTheEnd) {
  LayoutContext c;
  c.font = &lm();
  c.sizeMultiplier = 2;  // the head is 0.2 em of the context: 0.4
  const LatexColor red{0xFFFF0000};
  const auto items = detail::arrowLine(c, red, ItemInfo{}, 0, 0, 0, -1, 0.05);
  ASSERT_EQ(items.size(), 2u);
  const auto& l = std::get<LineItem>(items[0]);
  expectLine(l, 0, 0, 0, -1);
  EXPECT_NEAR(l.thickness, 0.05, kEps);
  EXPECT_EQ(l.color, red);
  const auto& h = std::get<PathItem>(items[1]);
  EXPECT_TRUE(h.fill);
  EXPECT_FALSE(h.strokeWidth);
  EXPECT_EQ(h.color, red);
  ASSERT_EQ(h.commands.size(), 4u);
  EXPECT_EQ(std::get<MoveTo>(h.commands[0]), (MoveTo{0, -1}));
  // Direction of the line from (0, 0) to (0, -1): straight up is -90 degrees with y down. The base
  // corners lie 0.4 back from the tip, turned 0.45 radians to either side, which puts them near
  // (0.174, -0.64) and (-0.174, -0.64).
  const double th = -std::numbers::pi / 2;
  const auto& b1 = std::get<LineTo>(h.commands[1]);
  EXPECT_NEAR(b1.x, -0.4 * std::cos(th - 0.45), kEps);
  EXPECT_NEAR(b1.y, -1 - 0.4 * std::sin(th - 0.45), kEps);
  const auto& b2 = std::get<LineTo>(h.commands[2]);
  EXPECT_NEAR(b2.x, -0.4 * std::cos(th + 0.45), kEps);
  EXPECT_NEAR(b2.y, -1 - 0.4 * std::sin(th + 0.45), kEps);
  EXPECT_NEAR(b1.x, -b2.x, kEps);  // symmetric about the line
  EXPECT_TRUE(std::holds_alternative<ClosePath>(h.commands[3]));
}

TEST_F(EncloseTest, CancelOfOneLetterOverhangsVerticallyOnly) {
  const auto n = encl(u"\\cancel", {u"updiagonalstrike"}, braced(sym(u"x")));
  // Set by hand because no parser runs here. The flag, not the notation, selects the overhang and
  // the heavier 0.046 line; the same strike without it is 0.04 thick and stops at the body's
  // corners.
  n->cancel = true;
  const Box b = body(*n), e = lay(*n);
  EXPECT_EQ(kinds(e), "GL");
  EXPECT_NEAR(e.width, b.width, kEps);
  EXPECT_NEAR(e.height, b.height, kEps);
  EXPECT_NEAR(e.depth, b.depth, kEps);
  const auto l = all<LineItem>(e)[0];
  // The line is lengthened by 0.2 at both ends but the box keeps the body's size, so the overhang
  // sticks out of the bounds and does not move neighbouring material.
  expectLine(l, 0, b.depth + 0.2, b.width, -b.height - 0.2);
  EXPECT_NEAR(l.thickness, 0.046, kEps);
}

TEST_F(EncloseTest, CancelFamilyOfASum) {
  struct Case {
    const char16_t* cmd;
    std::initializer_list<const char16_t*> notation;
    int lines;
  };
  for (const Case& c : {Case{u"\\cancel", {u"updiagonalstrike"}, 1}, Case{u"\\bcancel", {u"downdiagonalstrike"}, 1},
                        Case{u"\\xcancel", {u"updiagonalstrike", u"downdiagonalstrike"}, 2}}) {
    SCOPED_TRACE(std::string(c.cmd, c.cmd + std::char_traits<char16_t>::length(c.cmd)));
    const auto n = encl(c.cmd, c.notation, sum());
    n->cancel = true;
    const Box b = body(*n), e = lay(*n);
    const auto lines = all<LineItem>(e);
    ASSERT_EQ(static_cast<int>(lines.size()), c.lines);
    EXPECT_NEAR(e.width, b.width, kEps);
    // Wrapping the literal in a view makes this compare characters; two plain pointers would
    // compare addresses.
    const bool down = c.lines == 1 && c.cmd == std::u16string_view(u"\\bcancel");
    // For a body wider than one character the 0.2 overhang is horizontal, and the vertical ends
    // stay at the body's height and depth. With two strikes the rising one is drawn first.
    if (c.lines == 2 || !down) expectLine(lines[0], -0.2, b.depth, b.width + 0.2, -b.height);
    if (down) expectLine(lines[0], -0.2, -b.height, b.width + 0.2, b.depth);
    if (c.lines == 2) expectLine(lines[1], -0.2, -b.height, b.width + 0.2, b.depth);
    for (const auto& l : lines) EXPECT_NEAR(l.thickness, 0.046, kEps);
  }
}

TEST_F(EncloseTest, BoxedFrameLiesInsideItsBounds) {
  const auto n = encl(u"\\boxed", {u"box"}, sum());
  const Box b = body(*n), e = lay(*n);
  EXPECT_EQ(kinds(e).substr(kinds(b).size()), "RRRR");
  // The default pad is 0.3 on every side, so the width grows by 0.6 while height and depth grow by
  // 0.3 each.
  const double W = b.width + 0.6, T = b.height + 0.3, D = b.depth + 0.3;
  EXPECT_NEAR(e.width, W, kEps);
  EXPECT_NEAR(e.height, T, kEps);
  EXPECT_NEAR(e.depth, D, kEps);
  // Order is top, bottom, left, right. The 0.04 rules are measured inwards from the outer bounds,
  // hence the offsets D - 0.04 and W - 0.04, and the side rules run the full height, overlapping
  // the corners.
  const auto r = all<RectItem>(e);
  expectRect(r[0], 0, -T, W, 0.04);
  expectRect(r[1], 0, D - 0.04, W, 0.04);
  expectRect(r[2], 0, -T, 0.04, T + D);
  expectRect(r[3], W - 0.04, -T, 0.04, T + D);
  // The body moves right by the pad.
  const auto g0 = std::get<GlyphItem>(b.list()[0]), g1 = std::get<GlyphItem>(e.list()[0]);
  // Only x changes. The vertical pad is added to height and depth around the same baseline, so the
  // enclosed formula stays aligned with its surroundings.
  EXPECT_NEAR(g1.x - g0.x, 0.3, kEps);
  EXPECT_NEAR(g1.y, g0.y, kEps);
}

TEST_F(EncloseTest, GivenPadRuleAndColours) {
  auto n = encl(u"\\fcolorbox", {u"box"}, braced(sym(u"x")));
  n->pad = Dimension{2, LengthUnit::pt};  // 0.2 em
  n->rule = Dimension{-1, LengthUnit::pt};
  n->bg = LatexColor{0xFF00FF00};
  n->border = LatexColor{0xFF0000FF};
  const Box b = body(*n), e = lay(*n);
  // The background comes before the glyph so that it is painted beneath it; the frame follows on
  // top.
  EXPECT_EQ(kinds(e), "RGRRRR");
  const auto r = all<RectItem>(e);
  expectRect(r[0], 0, -(b.height + 0.2), b.width + 0.4, b.height + b.depth + 0.4);
  EXPECT_EQ(r[0].color, n->bg);
  // Starts at 1 to skip the background. The four frame rectangles are still emitted for a negative
  // rule, with their thickness held at zero rather than turned inside out.
  for (size_t i = 1; i < r.size(); ++i) {
    EXPECT_EQ(r[i].color, n->border);
    EXPECT_NEAR(std::min(r[i].width, r[i].height), 0, kEps);  // a negative rule draws nothing
  }
  // A background alone pads but draws no frame.
  auto bg = encl(u"\\colorbox", {}, braced(sym(u"x")));
  // With no pad given, the background uses the default 0.3, so the width grows by 0.6 even though
  // no box notation is present.
  bg->bg = LatexColor{0xFFFFFF00};
  const Box eb = lay(*bg);
  EXPECT_EQ(kinds(eb), "RG");
  EXPECT_NEAR(eb.width, b.width + 0.6, kEps);
  EXPECT_NEAR(eb.depth, b.depth + 0.3, kEps);
}

// Insets and item kinds of the notations on an unpadded one-letter body.
TEST_F(EncloseTest, NotationGeometry) {
  // left and right are total insets and already contain the pad, while pad is added to height and
  // depth and topExtra to height alone. For longdiv the width is 0.4 + body + 0.1 and the height
  // is body + 0.1, with the depth unchanged.
  struct Case {
    const char16_t* name;
    double left, right, topExtra, pad;
    const char* items;  // after the body
  };
  const Case cases[] = {
      {u"box", 0.3, 0.3, 0, 0.3, "RRRR"},
      {u"roundedbox", 0.3, 0.3, 0, 0.3, "P"},
      {u"circle", 0.3, 0.3, 0, 0.3, "P"},
      {u"slash", 0, 0, 0, 0, "G"},
      {u"horizontalstrike", 0, 0, 0, 0, "L"},
      {u"verticalstrike", 0, 0, 0, 0, "L"},
      {u"updiagonalarrow", 0, 0, 0, 0, "LP"},
      {u"actuarial", 0, 0.1, 0.1, 0, "RR"},
      {u"phasorangle", 0, 0, 0, 0, "LR"},
      {u"longdiv", 0.4, 0.1, 0.1, 0, "RP"},
      {u"top", 0, 0, 0, 0, "R"},
      {u"bottom", 0, 0, 0, 0, "R"},
      {u"left", 0, 0, 0, 0, "R"},
      {u"right", 0, 0, 0, 0, "R"},
      {u"madeup", 0, 0, 0, 0, ""},
      {u"overprint", 0, 0, 0, 0, ""},  // without a layer
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
    const auto n = encl(u"\\enclose", {c.name}, braced(sym(u"x")));
    const Box b = body(*n), e = lay(*n);
    const double W = c.left + b.width + c.right, T = b.height + c.pad + c.topExtra, D = b.depth + c.pad;
    EXPECT_NEAR(e.width, W, kEps);
    EXPECT_NEAR(e.height, T, kEps);
    EXPECT_NEAR(e.depth, D, kEps);
    EXPECT_EQ(kinds(e), "G" + std::string(c.items));
    // The body moves right by exactly the left inset; comparing against its own first glyph
    // cancels out any offset the glyph has inside its box.
    EXPECT_NEAR(std::get<GlyphItem>(e.list()[0]).x - std::get<GlyphItem>(b.list()[0]).x, c.left, kEps);
    for (const auto& it : e.list())
      if (const auto* p = std::get_if<PathItem>(&it); p && !p->fill) {
        // Falling back to -1 makes a path with neither a fill nor a stroke width fail, since it
        // would draw nothing. Filled arrow heads are skipped by the condition above.
        EXPECT_NEAR(p->strokeWidth.value_or(-1), 0.04, kEps);
      }
    if (c.name == std::u16string_view(u"longdiv")) {
      const auto p = all<PathItem>(e)[0];
      ASSERT_EQ(p.commands.size(), 2u);
      EXPECT_EQ(std::get<MoveTo>(p.commands[0]), (MoveTo{0, -T}));
      // The curve starts and ends at x = 0 and is pulled right by a control point at 0.3 halfway
      // down. A quadratic reaches half that distance, 0.15, so it stays clear of the body, which
      // starts at 0.4.
      const auto& q = std::get<QuadTo>(p.commands[1]);
      EXPECT_NEAR(q.x1, 0.3, kEps);
      EXPECT_NEAR(q.y1, (D - T) / 2, kEps);
      EXPECT_NEAR(q.x, 0, kEps);
      EXPECT_NEAR(q.y, D, kEps);
    }
    if (c.name == std::u16string_view(u"phasorangle")) {
      // The slanted stroke climbs from the bottom left corner to x = 0.4 at the top. This notation
      // has no inset, so the stroke passes over the body's left part.
      expectLine(all<LineItem>(e)[0], 0, D, 0.4, -T);
      expectRect(all<RectItem>(e)[0], 0, D - 0.04, W, 0.04);
    }
    if (c.name == std::u16string_view(u"actuarial")) {
      expectRect(all<RectItem>(e)[0], 0, -T, W, 0.04);
      expectRect(all<RectItem>(e)[1], W - 0.04, -T, 0.04, T + D);
    }
    if (c.name == std::u16string_view(u"circle")) {
      const auto p = all<PathItem>(e)[0];
      // The centre is halfway between -T and D: for T = 1 and D = 0.4 that is y = -0.3. The
      // ellipse touches the padded bounds, starting at the right edge and reaching the bottom at
      // the end of its first quarter.
      EXPECT_EQ(std::get<MoveTo>(p.commands[0]), (MoveTo{W, (D - T) / 2}));
      EXPECT_NEAR(std::get<CubicTo>(p.commands[1]).y, D, kEps);
    }
    if (c.name == std::u16string_view(u"slash")) {
      const auto g = std::get<GlyphItem>(e.list()[1]);
      // Centred by the glyph's advance, so x is negative when the slash is wider than the letter,
      // and the box does not grow for it.
      EXPECT_NEAR(g.x, (b.width - lm().metrics(g.glyph).advance) / 2, kEps);
      EXPECT_EQ(g.y, 0);
    }
    if (c.name == std::u16string_view(u"horizontalstrike"))
      expectLine(all<LineItem>(e)[0], 0, (b.depth - b.height) / 2, b.width, (b.depth - b.height) / 2);
  }
}

// Where each line and side lands, on a sum laid out by \enclose (not a cancel: no overhang).
TEST_F(EncloseTest, LinesAndSidesOfTheNotations) {
  // Returns the body box and the enclosed box by value, because the node itself is destroyed when
  // the lambda returns.
  auto e = [&](const char16_t* name) {
    const auto n = encl(u"\\enclose", {name}, sum());
    return std::pair{body(*n), lay(*n)};
  };
  {
    const auto [b, x] = e(u"verticalstrike");
    expectLine(all<LineItem>(x)[0], b.width / 2, -b.height, b.width / 2, b.depth);
  }
  {
    const auto [b, x] = e(u"downdiagonalstrike");
    expectLine(all<LineItem>(x)[0], 0, -b.height, b.width, b.depth);
    EXPECT_NEAR(all<LineItem>(x)[0].thickness, 0.04, kEps);
  }
  {
    const auto [b, x] = e(u"updiagonalarrow");
    expectLine(all<LineItem>(x)[0], 0, b.depth, b.width, -b.height);
    const auto head = all<PathItem>(x)[0];
    EXPECT_TRUE(head.fill);
    // The first point of the head is its tip, which lands exactly on the end of the line at the
    // body's top right corner.
    EXPECT_EQ(std::get<MoveTo>(head.commands[0]), (MoveTo{b.width, -b.height}));
  }
  // A single side adds no inset, so its rule is drawn over the body's own edge and the bounds stay
  // as they were.
  for (const char16_t* side : {u"top", u"bottom", u"left", u"right"}) {
    const auto [b, x] = e(side);
    const double W = b.width, T = b.height, D = b.depth;
    const auto r = all<RectItem>(x);
    ASSERT_EQ(r.size(), 1u);
    const std::u16string_view s = side;
    if (s == u"top") expectRect(r[0], 0, -T, W, 0.04);
    if (s == u"bottom") expectRect(r[0], 0, D - 0.04, W, 0.04);
    if (s == u"left") expectRect(r[0], 0, -T, 0.04, T + D);
    if (s == u"right") expectRect(r[0], W - 0.04, -T, 0.04, T + D);
  }
  {
    const auto [b, x] = e(u"roundedbox");
    const double W = b.width + 0.6, T = b.height + 0.3, D = b.depth + 0.3;
    const auto p = all<PathItem>(x)[0];
    EXPECT_FALSE(p.fill);
    // The pad alone makes both sides at least 0.6 long, so half the shorter side is 0.3 or more
    // and the radius of 0.2 is not capped.
    const auto want = detail::roundedRect(-T, W, T + D, 0.2);
    ASSERT_EQ(p.commands.size(), want.size());
    const auto& end = std::get<CubicTo>(p.commands[2]);  // the top right corner
    EXPECT_NEAR(end.x, W, kEps);
    EXPECT_NEAR(end.y, -T + 0.2, kEps);
    EXPECT_NEAR(std::get<LineTo>(p.commands[5]).y, D, kEps);
  }
}

// Several notations draw in one fixed order, whatever order they were given in, and the slash
// takes the border colour.
TEST_F(EncloseTest, NotationsDrawInAFixedOrder) {
  auto n = encl(u"\\enclose", {u"right", u"horizontalstrike", u"box", u"slash", u"madeup", u"circle"}, sum());
  n->border = LatexColor{0xFF0000FFu};
  const Box b = body(*n), e = lay(*n);
  // body, box (four sides), circle, slash, horizontal strike, right side
  EXPECT_EQ(kinds(e), kinds(b) + "RRRRPGLR");
  // Starting after the body's items leaves the glyphs of the sum out of the colour check; the
  // border colour applies to what the enclosure adds.
  for (size_t i = b.itemCount(); i < e.itemCount(); ++i) {
    EXPECT_EQ(colorOf(e.list()[i]), n->border) << i;
  }
}

TEST_F(EncloseTest, UnknownNotationGivesTheBodyBox) {
  const auto n = encl(u"\\enclose", {u"nothing", u"overprint"}, sum());
  // Sizes are compared exactly, without a tolerance: when no notation has an effect, no pad or
  // shift may be applied at all.
  const Box b = body(*n), e = lay(*n);
  EXPECT_EQ(e.width, b.width);
  EXPECT_EQ(e.height, b.height);
  EXPECT_EQ(e.depth, b.depth);
  EXPECT_EQ(e.itemCount(), b.itemCount());
  // No body at all: the empty box.
  const auto empty = encl(u"\\enclose", {u"nothing"}, nullptr);
  const Box eb = lay(*empty);
  EXPECT_EQ(eb.width, 0);
  EXPECT_EQ(eb.itemCount(), 0u);
}

TEST_F(EncloseTest, CancelToPlacesItsTargetInScriptSize) {
  auto n = encl(u"\\cancelto", {u"updiagonalarrow"}, sum());
  n->to = braced(sym(u"0"));
  const Box b = body(*n), e = lay(*n);
  // Measured in the superscript context, since the target is set smaller than the body; its own
  // height and depth decide where it goes.
  const Box t = engine.nodeBox(*n->to, ctx().sup());
  EXPECT_EQ(kinds(e), kinds(b) + "LPG");
  const auto l = all<LineItem>(e)[0];
  expectLine(l, 0, b.depth, b.width, -b.height);  // no overhang: not a cancel
  EXPECT_NEAR(l.thickness, 0.04, kEps);
  const auto g = std::get<GlyphItem>(e.list().back());
  EXPECT_NEAR(g.scale, constant("scriptPercentScaleDown"), kEps);
  EXPECT_NEAR(g.x, b.width + 0.05, kEps);
  // The baseline is raised until the target's bottom is 0.1 above the body's top. With a body
  // height of 0.7 and a target depth of 0.1 the baseline is at -0.9, and the total height is 0.9
  // plus the target's height.
  EXPECT_NEAR(g.y, -(b.height + 0.1 + t.depth), kEps);
  EXPECT_NEAR(e.width, b.width + 0.05 + t.width, kEps);
  EXPECT_NEAR(e.height, b.height + 0.1 + t.depth + t.height, kEps);
  EXPECT_NEAR(e.depth, b.depth, kEps);
  // In script style the target goes to script-script size.
  const LayoutContext script = ctx().withStyle(MathStyle::script, false);
  const Box es = lay(*n, &script);
  EXPECT_NEAR(std::get<GlyphItem>(es.list().back()).scale, constant("scriptScriptPercentScaleDown"), kEps);
}

TEST_F(EncloseTest, OverprintCentresTheLayer) {
  auto n = encl(u"\\ooalign", {u"overprint"}, braced(sym(u"O")));
  std::vector<NodePtr> c;
  c.push_back(sym(u"\u2014"));
  c.push_back(sym(u"\u2014"));
  n->to = row(std::move(c));
  const Box b = body(*n), layer = engine.nodeBox(*n->to, ctx()), e = lay(*n);
  EXPECT_EQ(kinds(e), "GGG");
  // The offset turns negative when the layer is wider than the body. The width remains the body's,
  // so such a layer sticks out equally on both sides, whereas height and depth grow to hold both.
  EXPECT_NEAR(std::get<GlyphItem>(e.list()[1]).x, (b.width - layer.width) / 2, kEps);
  EXPECT_NEAR(e.width, b.width, kEps);
  EXPECT_NEAR(e.height, std::max(b.height, layer.height), kEps);
  EXPECT_NEAR(e.depth, std::max(b.depth, layer.depth), kEps);
}

TEST_F(EncloseTest, ScalesWithTheContextAndTagsItsItems) {
  const LayoutContext big = ctx().withSize(2);
  const auto n = encl(u"\\boxed", {u"box", u"updiagonalstrike"}, braced(sym(u"x")));
  const Box b = engine.nodeBox(*n->body, big), e = lay(*n, &big);
  // Pad and rule are in ems of the context: at size 2 the pad is 0.6 on each side, 1.2 in total,
  // and the rule is 0.08.
  EXPECT_NEAR(e.width, b.width + 1.2, kEps);
  EXPECT_NEAR(all<RectItem>(e)[0].height, 0.08, kEps);
  for (const auto& it : e.list()) {
    // Glyphs belong to the body's own nodes. The items added by the enclosure must carry its span,
    // which ends at 5 as set in encl.
    if (std::holds_alternative<GlyphItem>(it)) continue;
    ASSERT_TRUE(infoOf(it).span);
    EXPECT_EQ(infoOf(it).span->end, 5);
  }
}

// The parser marks the cancelling strikes and the one relation; a plain strike or frame is neither.
TEST(EncloseFormula, ParserMarksCancelsAndTheRelation) {
  struct Case {
    const char16_t* src;
    bool cancel;
    AtomType atom;
  };
  for (const Case& c : {Case{u"\\cancel{x}", true, AtomType::ord}, Case{u"\\bcancel{x}", true, AtomType::ord},
                        Case{u"\\xcancel{x}", true, AtomType::ord}, Case{u"\\sout{x}", false, AtomType::ord},
                        Case{u"\\cancelto{0}{x}", false, AtomType::ord}, Case{u"\\slashed{D}", false, AtomType::ord},
                        Case{u"\\centernot\\exists", false, AtomType::rel}, Case{u"\\boxed{x}", false, AtomType::ord}}) {
    // Must outlive e, which points into the tree this result owns.
    const ParseResult parsed = parseLatex(c.src);
    const EncloseNode* e = nullptr;
    // Takes the first enclosure among the top-level items. The cast gives null for other node
    // types, so the search continues past them.
    for (const auto& item : parsed.root().as<RowNode>()->items)
      if (!e) e = item->as<EncloseNode>();
    ASSERT_NE(e, nullptr) << kolvane::toUtf8(c.src);
    EXPECT_EQ(e->cancel, c.cancel) << kolvane::toUtf8(c.src);
    EXPECT_EQ(e->atom, c.atom) << kolvane::toUtf8(c.src);
  }
}

// From source text through the layout core's dispatch, and every prefix of it while typing.
TEST(EncloseFormula, ParsedCommandsAndTheirPrefixes) {
  const MathLayout l = lay(u"\\cancel{x}");
  const auto lines = itemsOf<LineItem>(l);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NEAR(lines[0].thickness, 0.046, kEps);
  // Through the whole pipeline a single letter still counts as one character, so the line is
  // exactly as wide as the formula and overhangs vertically.
  EXPECT_NEAR(lines[0].x2 - lines[0].x1, l.root.width, kEps);
  const std::u16string src =
      u"\\cancelto{0}{x} \\boxed{a} \\enclose{longdiv,circle}{12} \\ooalign{O\\cr-} \\fcolorbox{red}{blue}{b} "
      u"\\xcancel{cd} \\slashed{D} \\centernot\\exists \\textcircled{e} \\angl{n} \\phase{3} \\sout{f}";
  // The bound is inclusive, so the empty string and the complete source are both covered. Cuts in
  // between end inside command names, open braces and half-given arguments.
  for (size_t i = 0; i <= src.size(); ++i) {
    const std::u16string cut = src.substr(0, i);
    const ParseResult parsed = parseLatex(cut);
    // Incomplete input may still produce milder diagnostics; what must not appear is one of error
    // severity.
    for (const auto& d : parsed.diagnostics()) EXPECT_NE(d.severity, Severity::error) << i;
    const MathLayout p = lay(cut);
    EXPECT_TRUE(std::isfinite(p.root.width) && std::isfinite(p.root.height) && std::isfinite(p.root.depth)) << i;
  }
}

}  // namespace
}  // namespace kolvane::layout
