// The board builds, lays out inside the window and shows its components.
#include <gtest/gtest.h>

#include <cstdlib>

#include "gallery.h"
#include "shell/design.h"
#include "shell/ds_pressable.h"
#include "toolkit/host.h"
#include "toolkit/render.h"

namespace {
const bool kEnv = [] {
  setenv("VELLUMOR_FONT_DIR", GALLERY_FONT_DIR, 0);
  return true;
}();
}  // namespace

TEST(Gallery, RendersEveryComponentOnOneBoard) {
  using namespace toolkit;
  using vellumor::shell::Ds;
  Host& h = Host::instance();
  h.reset();
  h.setViewport(1440, 940, 1);
  h.setRoot(vellumor::gallery::buildGallery());
  for (int i = 0; i < 40; ++i) h.frame(i / 60.0);
  Image img = renderHost(h);
  EXPECT_EQ(img.pixel(5, 5), Ds::paper);
  // Accessible controls from several parts of the board.
  for (const char* label : {"Get started", "Use this colour", "Hue", "Rename", "Pen", "Vellumor", "Close"})
    EXPECT_NE(vellumor::shell::findAccessible(h.root(), label), nullptr) << label;
  int accent = 0, ink = 0;
  for (int y = 0; y < 940; y += 3)
    for (int x = 0; x < 1440; x += 3) {
      if (img.pixel(x, y) == Ds::accent) ++accent;
      if (img.pixel(x, y) == Ds::ink) ++ink;
    }
  EXPECT_GT(accent, 500);  // buttons, marks, swatches
  EXPECT_GT(ink, 2000);    // the snack cards
  h.reset();
}
