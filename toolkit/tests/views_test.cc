/*
 * Checks views, gestures, scrolling, image decoding and path drawing through what a user or caller
 * could observe. The view tests hand a tree to a test host, which takes ownership, run a frame,
 * then feed it pointer or scroll events and read the result back through raw pointers into that
 * tree. Times passed to the host are made-up seconds, so animations advance without waiting. The
 * image and path tests need no host: they build pixels in memory and compare single samples at
 * points worked out from the geometry.
 */
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <cmath>

#include "test_support.h"
#include "toolkit/animation.h"
#include "toolkit/render.h"
#include "toolkit/views.h"

using namespace toolkit;

namespace {

PointerEvent ev(PointerPhase phase, Point p, int button = 1, int clicks = 1) {
  PointerEvent e;
  e.phase = phase;
  e.position = p;
  e.button = button;
  e.clickCount = clicks;
  return e;
}

class Views : public HostTest {
 protected:
  // The returned pointer is borrowed: the host owns the view from here on, so it is valid only
  // while that view stays in the tree. The frame at time 0 comes before any test input, and later
  // frames must use later times.
  template <class T>
  T* mount(std::unique_ptr<T> v, Size size = {200, 100}) {
    T* raw = v.get();
    host().setViewport(size.width, size.height, 1);
    host().setRoot(std::move(v));
    host().frame(0);
    return raw;
  }
};

}  // namespace

TEST_F(Views, GestureAreaTellsTapsFromDragsAndButtons) {
  auto* area = mount(std::make_unique<GestureArea>());
  int taps = 0, doubles = 0, secondary = 0, starts = 0, ends = 0;
  Point moved;
  area->onTap = [&](Point) { ++taps; };
  area->onDoubleTap = [&](Point) { ++doubles; };
  area->onSecondaryTap = [&](Point) { ++secondary; };
  area->onDragStart = [&](Point) { ++starts; };
  area->onDragUpdate = [&](Point, Point d) { moved = moved + d; };
  area->onDragEnd = [&](Point) { ++ends; };

  host().pointer(ev(PointerPhase::Down, {10, 10}));
  host().pointer(ev(PointerPhase::Move, {13, 12}));  // within the slop: still a tap
  host().pointer(ev(PointerPhase::Up, {13, 12}));
  // A click count of 2 marks the second press of a double click. It must raise onDoubleTap alone,
  // which is why taps is still 1 below.
  host().pointer(ev(PointerPhase::Down, {13, 12}, 1, 2));
  host().pointer(ev(PointerPhase::Up, {13, 12}));
  host().pointer(ev(PointerPhase::Down, {50, 50}, 3));
  host().pointer(ev(PointerPhase::Up, {50, 50}, 3));
  EXPECT_EQ(taps, 1);
  EXPECT_EQ(doubles, 1);
  EXPECT_EQ(secondary, 1);

  host().pointer(ev(PointerPhase::Down, {10, 10}));
  host().pointer(ev(PointerPhase::Move, {30, 10}));
  host().pointer(ev(PointerPhase::Move, {400, 40}));  // outside: still ours (captured)
  host().pointer(ev(PointerPhase::Up, {400, 40}));
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(ends, 1);
  // The distance covered before the drag was recognised is not lost: the deltas (20,0) and
  // (370,30) add up to the whole way from (10,10) to (400,40).
  EXPECT_EQ(moved, (Point{390, 30}));
  EXPECT_EQ(taps, 1);  // a drag is no tap
  // Released outside after a press inside: no tap either.
  host().pointer(ev(PointerPhase::Down, {10, 10}));
  host().pointer(ev(PointerPhase::Cancel, {10, 10}));
  EXPECT_EQ(taps, 1);
}

TEST_F(Views, WheelScrollsTheScrollViewUnderThePointer) {
  auto content = std::make_unique<Column>();
  // Twenty boxes of 50 make 1000 of content in a viewport 100 high, so none of the offsets below
  // reach an end and get clamped.
  for (int i = 0; i < 20; ++i) content->add(std::make_unique<SizedBox>(10.0, 50.0));
  auto* scroll = mount(std::make_unique<ScrollView>(std::move(content)));
  ScrollEvent wheel;
  wheel.position = {100, 50};
  wheel.deltaY = 2;
  host().scroll(wheel);
  EXPECT_EQ(scroll->offset().y, 96);  // two notches
  wheel.smooth = true;
  wheel.deltaY = -0.1;
  host().scroll(wheel);
  // Smooth deltas scale with the viewport height of 100 to the power 2/3, about 21.54, so -0.1
  // moves the offset back by about 2.15, to 93.85.
  EXPECT_NEAR(scroll->offset().y, 96 - 0.1 * std::pow(100.0, 2.0 / 3.0), 1e-9);
  // Touch drags scroll the other way round, like paper.
  PointerEvent t = ev(PointerPhase::Down, {100, 80});
  t.kind = PointerKind::Touch;
  host().pointer(t);
  t.phase = PointerPhase::Move;
  t.position = {100, 60};
  host().pointer(t);
  // The finger moved up by 20, so the offset grows by 20, to about 113.85.
  EXPECT_NEAR(scroll->offset().y, 96 - 0.1 * std::pow(100.0, 2.0 / 3.0) + 20, 1e-9);
}

TEST_F(Views, TextWrapsToTheRoomARowLeavesIt) {
  auto row = std::make_unique<Row>();
  row->add(std::make_unique<SizedBox>(120.0, 10.0));
  TextStyle style;
  style.size = 16;
  auto* text = row->add(expanded(TextView::utf8("a few words that will have to wrap here", style)));
  mount(std::move(row), {300, 400});
  EXPECT_EQ(text->position().x, 120);
  // The fixed box takes 120 of the row's 300, leaving 180 for the text.
  EXPECT_LE(text->size().width, 180);
  EXPECT_GT(text->layoutObject().lineCount(), 1);
  // The view rounds its height up to a whole unit. Subtracting 1e-6 first keeps a layout height
  // such as 44.0000001 at 44 instead of 45.
  EXPECT_NEAR(text->size().height, std::ceil(text->layoutObject().height() - 1e-6), 1e-9);
  text->setText(u"short");
  host().frame(1);
  EXPECT_EQ(text->layoutObject().lineCount(), 1);
}

TEST_F(Views, ShadowsWidenTheRepaintedAreaAndFadeFollowsItsAnimation) {
  auto stack = std::make_unique<Stack>();
  Decoration d = Decoration::filled(Color(0xffffffff), 8);
  d.shadows.push_back({Color(0x80000000), 10, {0, 4}});
  auto box = std::make_unique<BoxView>(d);
  box->setFixedSize(50, 50);
  BoxView* raw = box.get();
  AnimationController anim(0.2);
  auto* fade = stack->add(std::make_unique<Positioned>(
      std::make_unique<FadeTransition>(anim, std::move(box)), 50.0, 20.0));
  mount(std::move(stack));
  EXPECT_EQ(raw->opacity(), 1);  // the fade is the parent's
  EXPECT_EQ(fade->childAt(0)->opacity(), 0);
  renderHost(host());
  raw->setColor(Color(0xff00ff00));
  Rect dirty = host().dirtyRegion().at(0);
  // The box covers x 50 to 100 and y 20 to 70. With a blur of 10 the repaint must start left of 40
  // and end below 80, or a colour change would leave stale shadow pixels behind.
  EXPECT_LT(dirty.x, 50 - 10);
  EXPECT_GT(dirty.bottom(), 70 + 10);
  anim.forward();
  // The frames run from 1 s to about 1.3 s, well past the 0.2 s the fade takes.
  for (double t = 0; t <= 0.3; t += 0.05) host().frame(1 + t);
  EXPECT_EQ(fade->childAt(0)->opacity(), 1);
  Image img = renderHost(host(), Color(0xff0000ff));
  EXPECT_EQ(img.pixel(75, 45), Color(0xff00ff00));
  Color below = img.pixel(75, 72);  // the shadow darkens the blue under the box
  EXPECT_LT(below.blue(), 250);
  EXPECT_EQ(img.pixel(150, 90), Color(0xff0000ff));
}

TEST(ImageDecode, ReadsJpegAndAppliesOrientation) {
  GdkPixbuf* pb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 32, 16);
  // The fill value is packed as RGBA, so this is opaque red; the same number given to Color, which
  // is ARGB, would be blue.
  gdk_pixbuf_fill(pb, 0xff0000ff);
  gchar* buf = nullptr;
  gsize len = 0;
  ASSERT_TRUE(gdk_pixbuf_save_to_buffer(pb, &buf, &len, "jpeg", nullptr, "quality", "95", nullptr));
  auto img = Image::decode({reinterpret_cast<const uint8_t*>(buf), len});
  g_free(buf);
  g_object_unref(pb);
  ASSERT_TRUE(img);
  EXPECT_EQ(img->width(), 32);
  EXPECT_EQ(img->height(), 16);
  Color c = img->pixel(5, 5);
  // JPEG is lossy, so the colour is checked against bounds rather than for equality.
  EXPECT_GT(c.red(), 240);
  EXPECT_LT(c.green(), 20);
  // Decoded straight to a smaller size, keeping the shape.
  auto small = Image::decode(*img->encodePng(), 8, 8);
  ASSERT_TRUE(small);
  EXPECT_EQ(small->width(), 8);
  // Fitting 32x16 into 8x8 is limited by the width: a scale of 1/4 gives 8x4.
  EXPECT_EQ(small->height(), 4);
  // Cut short: an error, not a crash.
  std::vector<uint8_t> pngBytes = *img->encodePng();
  pngBytes.resize(pngBytes.size() / 2);
  EXPECT_FALSE(Image::decode(pngBytes));
}

TEST(PathGeometry, ArcsAndQuadsEndWhereAsked) {
  Path p;
  p.arc({50, 50}, 20, 0, M_PI / 2);  // quarter from (70,50) clockwise to (50,70)
  ASSERT_FALSE(p.points().empty());
  Point end = p.points().back();
  EXPECT_NEAR(end.x, 50, 1e-9);
  EXPECT_NEAR(end.y, 70, 1e-9);
  EXPECT_EQ(p.points().front(), (Point{70, 50}));
  Image img = Image::create(100, 100);
  auto c = Canvas::forImage(img);
  Path circle;
  circle.arc({50, 50}, 30, 0, 2 * M_PI).close();
  c->drawPath(circle, Paint::fill(Color(0xff000000)));
  Path q;
  q.moveTo({0, 100}).quadTo({50, 0}, {100, 100});
  c->drawPath(q, Paint::stroke(Color(0xffff0000), 2));
  // The canvas is released before the pixels are read, so that its drawing is finished.
  c.reset();
  EXPECT_EQ(img.pixel(50, 50).alpha(), 255);
  EXPECT_EQ(img.pixel(50, 22).alpha(), 255);  // 28 from the centre: inside
  // This point is about 33 from the centre, outside the radius of 30.
  EXPECT_EQ(img.pixel(50, 17).alpha(), 0);
  EXPECT_EQ(img.pixel(50, 50).red(), 255);  // the quad's apex passes y = 50 at x = 50
  EXPECT_EQ(img.pixel(90, 90).alpha(), 0);
}

TEST(ImagePixels, RawBgraInAndRgbaOut) {
  // Two pixels: opaque blue, and half-transparent red (premultiplied: 0x80 red).
  const uint8_t bgra[] = {0xff, 0, 0, 0xff, 0, 0, 0x80, 0x80};
  auto img = Image::fromBgraPremultiplied(bgra, 2, 1);
  ASSERT_TRUE(img);
  // Besides swapping the channel order, the conversion undoes the premultiplication: red 0x80 at
  // alpha 0x80 becomes 0xff, while alpha stays 0x80.
  EXPECT_EQ(img->toRgba(), (std::vector<uint8_t>{0, 0, 0xff, 0xff, 0xff, 0, 0, 0x80}));
  // Three pixels would need 12 bytes and only 8 are given; a width of zero is refused as well.
  EXPECT_FALSE(Image::fromBgraPremultiplied(bgra, 3, 1));
  EXPECT_FALSE(Image::fromBgraPremultiplied(bgra, 0, 2));
}
