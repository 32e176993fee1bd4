// The headless tool renders the real appcode's first screen: its pixels, not just a file.
#include <cairo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

struct Png {
  cairo_surface_t* surface = nullptr;
  explicit Png(const fs::path& p) : surface(cairo_image_surface_create_from_png(p.c_str())) {}
  ~Png() { cairo_surface_destroy(surface); }
  bool ok() const { return cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS; }
  int width() const { return cairo_image_surface_get_width(surface); }
  int height() const { return cairo_image_surface_get_height(surface); }
  uint32_t rgb(int x, int y) const {
    const unsigned char* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
    return reinterpret_cast<const uint32_t*>(row)[x] & 0xffffff;
  }
  bool near(int x, int y, uint32_t want, int tolerance = 6) const {
    uint32_t v = rgb(x, y);
    for (int shift : {16, 8, 0})
      if (std::abs(int((v >> shift) & 0xff) - int((want >> shift) & 0xff)) > tolerance) return false;
    return true;
  }
  // Pixels in the logical rectangle (scaled) whose channels add up to less than `below`.
  int darkIn(int x0, int y0, int x1, int y1, double scale, int below) const {
    int n = 0;
    for (int y = int(y0 * scale); y < int(y1 * scale); ++y)
      for (int x = int(x0 * scale); x < int(x1 * scale); ++x) {
        uint32_t v = rgb(x, y);
        if (int((v >> 16) & 0xff) + int((v >> 8) & 0xff) + int(v & 0xff) < below) ++n;
      }
    return n;
  }
};

class ShotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tmp_ = fs::temp_directory_path() / ("vellumor-shot-" + std::to_string(getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(tmp_);
    fs::create_directories(tmp_);
  }
  void TearDown() override { fs::remove_all(tmp_); }

  int shoot(const std::string& options, const std::string& args) {
    std::string command = std::string("'") + VELLUMOR_SHOT + "' " + options + " --out '" + (tmp_ / "shot.png").string() +
                          "' --env VELLUMOR_ARGS_LOG='" + (tmp_ / "args.txt").string() + "' -- " + args + " 2>'" +
                          (tmp_ / "err.txt").string() + "'";
    return std::system(command.c_str());
  }
  std::string read(const char* name) {
    std::ifstream in(tmp_ / name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  fs::path tmp_;
};

TEST_F(ShotTest, StartScreenAtTheGivenSizeAndScale) {
  ASSERT_EQ(shoot("--size 900x540 --scale 2", "'/tmp/a b.pdf' /tmp/c.pdf"), 0) << read("err.txt");
  Png png(tmp_ / "shot.png");
  ASSERT_TRUE(png.ok());
  EXPECT_EQ(png.width(), 1800);
  EXPECT_EQ(png.height(), 1080);
  EXPECT_TRUE(png.near(20, 20, 0xf6f7f9)) << "background";
  EXPECT_TRUE(png.near(1780, 1060, 0xf6f7f9)) << "background fills the whole size";
  EXPECT_TRUE(png.near(70 * 2, 124 * 2, 0x4f7cf7)) << "the accent tile";
  EXPECT_TRUE(png.near(136 * 2, 140 * 2, 0xffffff, 20)) << "the white leaf on the tile";
  EXPECT_GT(png.darkIn(216, 80, 560, 170, 2, 200), 6000) << "the title";
  EXPECT_GT(png.darkIn(64, 268, 400, 330, 2, 500), 1000) << "the argument lines";
  EXPECT_EQ(read("args.txt"), "/tmp/a b.pdf\n/tmp/c.pdf\n");
}

TEST_F(ShotTest, WithoutArgumentsNoArgumentLinesAreDrawn) {
  ASSERT_EQ(shoot("--size 1280x720", ""), 0) << read("err.txt");
  Png png(tmp_ / "shot.png");
  ASSERT_TRUE(png.ok());
  EXPECT_EQ(png.width(), 1280);
  EXPECT_EQ(png.height(), 720);
  EXPECT_TRUE(png.near(70, 124, 0x4f7cf7));
  EXPECT_EQ(png.darkIn(64, 268, 600, 330, 1, 500), 0);
  EXPECT_EQ(read("args.txt"), "");
}

}  // namespace
