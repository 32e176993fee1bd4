#include <gtest/gtest.h>

#include <cmath>
#include <vector>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "detail/cairo_canvas.h"
#include "test_support.h"
#include "toolkit/render.h"
#include "toolkit/text.h"
#include "toolkit/views.h"

using namespace toolkit;

namespace {

constexpr Color kRed{0xffff0000}, kBlue{0xff0000ff}, kWhite{0xffffffff};

::testing::AssertionResult near(Color got, Color want, int tol = 3) {
  auto d = [](int a, int b) { return std::abs(a - b); };
  if (d(got.alpha(), want.alpha()) <= tol && d(got.red(), want.red()) <= tol &&
      d(got.green(), want.green()) <= tol && d(got.blue(), want.blue()) <= tol)
    return ::testing::AssertionSuccess();
  char buf[64];
  std::snprintf(buf, sizeof buf, "got #%08x want #%08x", got.argb, want.argb);
  return ::testing::AssertionFailure() << buf;
}

}  // namespace

TEST(Headless, RenderedTreeShowsInPngPixels) {
  Stack root;
  root.setExpand(true);
  root.add(std::make_unique<BoxView>(Decoration::filled(kWhite)));
  auto square = std::make_unique<BoxView>(Decoration::filled(kRed));
  square->setFixedSize(20, 10);
  root.add(std::make_unique<Positioned>(std::move(square), 10.0, 5.0));
  std::string path = ::testing::TempDir() + "/tk_render.png";
  ASSERT_TRUE(renderToPng(root, {64, 32}, 2, path));
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  auto img = Image::decode(bytes);
  ASSERT_TRUE(img);
  EXPECT_EQ(img->width(), 128);
  EXPECT_EQ(img->height(), 64);
  // The square covers device pixels 20..60 x 10..30 at scale 2.
  EXPECT_TRUE(near(img->pixel(21, 11), kRed));
  EXPECT_TRUE(near(img->pixel(58, 28), kRed));
  EXPECT_TRUE(near(img->pixel(61, 28), kWhite));
  EXPECT_TRUE(near(img->pixel(19, 11), kWhite));
  EXPECT_TRUE(near(img->pixel(100, 50), kWhite));
}

TEST(Canvas, ClipsLayersGradientsAndTransforms) {
  Image img = Image::create(100, 100);
  auto c = Canvas::forImage(img);
  c->clear(kWhite);
  c->save();
  c->clipRect({0, 0, 50, 100});
  c->drawRect({0, 0, 100, 20}, Paint::fill(kRed));  // only the left half shows
  c->restore();
  c->saveLayer(0.5);
  c->drawRect({0, 30, 100, 10}, Paint::fill(kBlue));
  c->drawRect({0, 30, 100, 10}, Paint::fill(kBlue));  // inside a layer: not doubled
  c->restore();
  Paint grad;
  grad.withGradient(Gradient::linear({0, 0}, {100, 0}, {{0, Color(0xff000000)}, {1, kWhite}}));
  c->drawRect({0, 50, 100, 10}, grad);
  c->save();
  c->transform(Matrix4::translation(80, 80) * Matrix4::rotationZ(M_PI / 4));
  c->drawRect({-5, -5, 10, 10}, Paint::fill(kRed));
  c->restore();
  Path even;
  even.addRect({10, 70, 40, 20}).addRect({20, 75, 20, 10}).setFillRule(FillRule::EvenOdd);
  c->drawPath(even, Paint::fill(kBlue));
  c.reset();

  EXPECT_TRUE(near(img.pixel(10, 10), kRed));
  EXPECT_TRUE(near(img.pixel(60, 10), kWhite));
  EXPECT_TRUE(near(img.pixel(50, 35), Color(0xff7f7fff), 2));
  EXPECT_NEAR(img.pixel(50, 55).red(), 128, 3);
  EXPECT_LT(img.pixel(0, 55).red(), 5);
  EXPECT_TRUE(near(img.pixel(80, 84), kRed));  // the diamond reaches ~7 px down
  EXPECT_TRUE(near(img.pixel(86, 86), kWhite));
  EXPECT_TRUE(near(img.pixel(12, 72), kBlue));
  EXPECT_TRUE(near(img.pixel(30, 80), kWhite));  // the hole of the even-odd path
}

TEST(Canvas, StrokesShadowsAndRoundedCorners) {
  Image img = Image::create(100, 100);
  auto c = Canvas::forImage(img);
  c->clear(kWhite);
  c->drawLine({10, 10}, {90, 10}, Paint::stroke(kRed, 6, StrokeCap::Butt));
  c->drawLine({10, 30}, {90, 30}, Paint::stroke(kRed, 6, StrokeCap::Round));
  c->drawRoundedRect({10, 50, 40, 40}, 20, Paint::fill(kBlue));
  c->drawShadow({60, 60, 30, 30}, 4, Color(0xff000000), 6);
  c.reset();
  EXPECT_TRUE(near(img.pixel(8, 10), kWhite));  // butt cap stops at the end
  EXPECT_TRUE(near(img.pixel(8, 30), kRed));    // round cap goes past it
  EXPECT_TRUE(near(img.pixel(30, 70), kBlue));
  EXPECT_TRUE(near(img.pixel(11, 51), kWhite));  // outside the round corner
  // A blurred shadow: dark inside, fading through grey at the edge, white far off.
  EXPECT_LT(img.pixel(75, 75).red(), 20);
  int edge = img.pixel(60, 75).red();
  EXPECT_GT(edge, 60);
  EXPECT_LT(edge, 200);
  EXPECT_TRUE(near(img.pixel(60, 40), kWhite));
}

// A large shadow is drawn from a small one's mask: its corners are the small shadow's corners
// and all along its edges it has the profile of the small one's middle, at 1x and 2x; a shadow
// larger than any mask (a page zoomed in) still shows.
TEST(Canvas, LargeShadowsMatchSmallOnesAtCornersAndEdges) {
  for (double scale : {1.0, 2.0}) {
    SCOPED_TRACE(scale);
    auto shadow = [scale](double w, double h) {
      Image img = Image::create(int(std::ceil(520 * scale)), int(std::ceil(420 * scale)));
      auto c = Canvas::forImage(img, scale);
      c->drawShadow({40, 40, w, h}, 3, Color(0xff000000), 8);
      return img;
    };
    const Image small = shadow(30, 30), large = shadow(400, 300);
    auto alpha = [scale](const Image& img, double x, double y) { return img.pixel(int(x * scale), int(y * scale)).alpha(); };
    int differing = 0;
    // The top-left corner with the blur around it, and the middle column's profile.
    for (double y = 20; y < 55; y += 1 / scale)
      for (double x = 20; x < 55; x += 1 / scale) differing += std::abs(alpha(small, x, y) - alpha(large, x, y)) > 1;
    for (double y = 20; y < 55; y += 1 / scale)
      for (double x : {120.0, 240.0, 400.0}) differing += std::abs(alpha(small, 55, y) - alpha(large, x, y)) > 1;
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(alpha(large, 240, 190), 255) << "the middle is solid";
    EXPECT_EQ(alpha(large, 240, 395), 0) << "nothing beyond the blur";
    EXPECT_GT(alpha(large, 240, 342), 0) << "the bottom edge blurs out";
    EXPECT_GT(alpha(large, 443, 190), 0) << "the right edge blurs out";
  }
  Image page = Image::create(300, 300);
  auto c = Canvas::forImage(page, 1);
  c->scale(4, 4);
  c->drawShadow({10, 10, 1200, 1600}, 1, Color(0xff000000), 2);
  EXPECT_GT(page.pixel(60, 38).alpha(), 0) << "the shadow of a page 4,800 pixels wide";
  EXPECT_EQ(page.pixel(20, 20).alpha(), 0);
}

// Pixels handed over whole give the image a copy of them gives; a buffer of the wrong size is
// refused.
TEST(Canvas, AdoptedPixelsAreTheCopiedImage) {
  std::vector<uint8_t> px(size_t(7) * 3 * 4);
  for (size_t i = 0; i < px.size(); i += 4) {
    px[i] = uint8_t(i), px[i + 1] = uint8_t(2 * i), px[i + 2] = uint8_t(3 * i), px[i + 3] = 0xFF;
  }
  auto copied = Image::fromBgraPremultiplied(px, 7, 3);
  auto adopted = Image::adoptBgraPremultiplied(std::vector<uint8_t>(px), 7, 3);
  ASSERT_TRUE(copied && adopted);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 7; ++x) EXPECT_EQ(adopted->pixel(x, y).argb, copied->pixel(x, y).argb);
  EXPECT_FALSE(Image::adoptBgraPremultiplied(std::vector<uint8_t>(10), 7, 3));
}

TEST(Canvas, PicturesReplayAndImagesRoundTrip) {
  PictureRecorder rec;
  rec.canvas().drawCircle({10, 10}, 5, Paint::fill(kRed));
  Picture pic = rec.finish();
  EXPECT_NEAR(pic.bounds().width, 10, 1.5);
  Image img = Image::create(40, 40);
  auto c = Canvas::forImage(img);
  c->clear(kWhite);
  c->drawPicture(pic);
  c->translate(20, 20);
  c->drawPicture(pic);
  c.reset();
  EXPECT_TRUE(near(img.pixel(10, 10), kRed));
  EXPECT_TRUE(near(img.pixel(30, 30), kRed));
  EXPECT_TRUE(near(img.pixel(20, 20), kWhite));

  auto png = img.encodePng();
  ASSERT_TRUE(png);
  auto back = Image::decode(*png);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->pixel(30, 30), img.pixel(30, 30));
  // Drawn scaled into another image.
  Image big = Image::create(80, 80);
  auto c2 = Canvas::forImage(big);
  c2->drawImage(*back, {0, 0, 80, 80}, ImageQuality::Nearest);
  c2.reset();
  EXPECT_TRUE(near(big.pixel(60, 60), kRed));

  const uint8_t junk[] = {0x89, 'P', 'N', 'G', 0, 1, 2};
  EXPECT_FALSE(Image::decode(junk));
  EXPECT_FALSE(Image::decode({}));

  // The same picture whose header claims 30,000 x 30,000 pixels (3.6 GB decoded): refused before
  // anything is allocated, also for a decode scaled down.
  std::vector<uint8_t> claim = *png;
  auto put = [&](std::size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) claim[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
  };
  put(16, 30000);
  put(20, 30000);
  uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 12; i < 29; ++i) {
    crc ^= claim[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  put(29, ~crc);
  for (int max : {0, 2000}) {
    auto huge = Image::decode(claim, max, max);
    ASSERT_FALSE(huge) << max;
    EXPECT_EQ(huge.error().kind, ErrorKind::Limit) << huge.error().message;
  }
}

class Repaint : public HostTest {};

TEST_F(Repaint, OnlyDirtyAreasAreTrackedAndIdleMeansNoPaint) {
  auto root = std::make_unique<Stack>();
  root->setExpand(true);
  root->add(std::make_unique<BoxView>(Decoration::filled(kWhite)));
  auto box = std::make_unique<BoxView>(Decoration::filled(kRed));
  box->setFixedSize(10, 10);
  auto* pos = root->add(std::make_unique<Positioned>(std::move(box), 30.0, 40.0));
  host().setViewport(200, 100, 1);
  host().setRoot(std::move(root));
  host().frame(0);
  Image first = renderHost(host());
  EXPECT_TRUE(near(first.pixel(35, 45), kRed));
  EXPECT_FALSE(host().needsPaint());
  EXPECT_FALSE(host().wantsFrame());  // nothing changed: nothing to do
  auto* red = static_cast<BoxView*>(pos->childAt(0));
  red->setColor(kBlue);
  ASSERT_EQ(host().dirtyRegion().size(), 1u);
  EXPECT_EQ(host().dirtyRegion()[0], (Rect{30, 40, 10, 10}));
  EXPECT_TRUE(host().wantsFrame());
  Image second = renderHost(host());
  EXPECT_TRUE(near(second.pixel(35, 45), kBlue));
  EXPECT_TRUE(near(second.pixel(100, 50), kWhite));
  // Moving marks the old and the new place.
  pos->setEdges(100.0, 40.0);
  host().frame(1);
  Rect all;
  for (const Rect& r : host().dirtyRegion()) all = all.united(r);
  EXPECT_EQ(all, (Rect{30, 40, 80, 10}));
}

TEST(Canvas, CachedShapesAreSharpOnHiDpiSurfaces) {
  // A window surface on a scaled screen: the scale sits in the surface, not in the matrix.
  Image img = Image::create(200, 200);
  cairo_surface_t* s = img.impl()->surface;
  cairo_surface_set_device_scale(s, 2, 2);
  cairo_t* cr = cairo_create(s);
  {
    auto c = detail::canvasForCairo(cr);
    c->clear(kWhite);
    c->drawRoundedRect({10, 10, 60, 60}, 8, Paint::fill(kBlue));
    c->drawRoundedRect({10.25, 80, 30, 10}, 4, Paint::fill(kRed));
    // Inside a layer (its own group surface, offset to the clip) and a clip.
    c->save();
    c->clipRect({72, 72, 28, 28});
    c->saveLayer(1.0);
    c->drawRoundedRect({80, 75, 15, 10}, 3, Paint::fill(kRed));
    c->drawText(TextLayout(u"Xg", TextStyle{}), {74, 84});
    c->restore();
    c->restore();
  }
  cairo_destroy(cr);
  cairo_surface_set_device_scale(s, 1, 1);
  EXPECT_TRUE(near(img.pixel(20, 70), kBlue));
  EXPECT_TRUE(near(img.pixel(19, 70), kWhite));
  EXPECT_TRUE(near(img.pixel(139, 70), kBlue));
  EXPECT_TRUE(near(img.pixel(140, 70), kWhite));
  // Quarter-pixel offsets are kept: the left edge pixel is half covered at 2x.
  EXPECT_NEAR(img.pixel(20, 170).green(), 128, 20);
  EXPECT_TRUE(near(img.pixel(21, 170), kRed));
  EXPECT_TRUE(near(img.pixel(160, 160), kRed));
  EXPECT_TRUE(near(img.pixel(159, 160), kWhite));
  int ink = 0;  // the text drew inside the layer
  for (int y = 172; y < 200; ++y)
    for (int x = 146; x < 200; ++x) ink += img.pixel(x, y).red() < 100;
  EXPECT_GT(ink, 10);
}
