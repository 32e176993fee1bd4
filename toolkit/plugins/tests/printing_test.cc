// The print path without the dialog: pages keep their own sizes and orientation, and each shows
// the pixels the app rendered for it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "printing_export.h"

namespace toolkit::plugins {
namespace {

namespace fs = std::filesystem;

std::string capture(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[512];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    pclose(p);
  }
  return out;
}

class PrintExport : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) GTEST_SKIP() << "no display";
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "cannot open the display";
    dir_ = fs::temp_directory_path() / ("vellumor-print-" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }
  fs::path dir_;
};

platform::PageImage solid(int w, int h, uint32_t argb) {
  return platform::PageImage{w, h, std::vector<uint32_t>(static_cast<size_t>(w) * h, argb)};
}

TEST_F(PrintExport, PagesKeepTheirSizesAndShowTheirPixels) {
  std::vector<std::pair<int, int>> asked;
  platform::PrintJob job{"Biology notes",
                         {{595, 842}, {842, 595}, {300, 300}},
                         [&](int index, int w, int h) -> std::optional<platform::PageImage> {
                           asked.emplace_back(w, h);
                           if (index == 2) return std::nullopt;  // could not render: stays blank
                           return solid(w, h, index == 0 ? 0xffd02020 : 0xff2040d0);
                         }};
  fs::path pdf = dir_ / "out.pdf";
  platform::Result<void> r = exportPrintJob(job, pdf.string());
  ASSERT_TRUE(r) << r.error().message;
  ASSERT_TRUE(fs::exists(pdf));

  std::string info = capture("pdfinfo -f 1 -l 3 '" + pdf.string() + "' 2>&1");
  // One blank between words, whatever the column alignment.
  for (size_t at; (at = info.find("  ")) != std::string::npos;) info.erase(at, 1);
  EXPECT_NE(info.find("Pages: 3"), std::string::npos) << info;
  EXPECT_NE(info.find("Page 1 size: 595 x 842 pts"), std::string::npos) << info;
  EXPECT_NE(info.find("Page 2 size: 842 x 595 pts"), std::string::npos) << info;
  EXPECT_NE(info.find("Page 3 size: 300 x 300 pts"), std::string::npos) << info;

  ASSERT_EQ(asked.size(), 3u);
  for (size_t i = 0; i < asked.size(); ++i) {
    double aspect = double(asked[i].first) / asked[i].second;
    double want = job.pages[i].widthPt / job.pages[i].heightPt;
    EXPECT_NEAR(aspect, want, 0.01) << "page " << i;
  }

  // The centre pixel of each page, rendered back at a low resolution.
  const uint32_t centres[] = {0xd02020, 0x2040d0, 0xffffff};
  for (int page = 1; page <= 3; ++page) {
    fs::path root = dir_ / ("page" + std::to_string(page));
    capture("pdftoppm -r 10 -singlefile -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" +
            pdf.string() + "' '" + root.string() + "' 2>&1");
    std::ifstream file(root.string() + ".ppm", std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    std::string ppm = bytes.str();
    std::istringstream in(ppm);
    std::string magic;
    int w = 0, h = 0, max = 0;
    in >> magic >> w >> h >> max;
    in.get();
    ASSERT_EQ(magic, "P6") << "page " << page;
    std::string data((std::istreambuf_iterator<char>(in)), {});
    ASSERT_GE(data.size(), size_t(w) * h * 3);
    size_t at = (size_t(h / 2) * w + w / 2) * 3;
    uint32_t rgb = (uint32_t(uint8_t(data[at])) << 16) | (uint32_t(uint8_t(data[at + 1])) << 8) | uint8_t(data[at + 2]);
    for (int shift : {16, 8, 0}) {
      EXPECT_NEAR(int((rgb >> shift) & 0xff), int((centres[page - 1] >> shift) & 0xff), 8) << "page " << page;
    }
  }
}

TEST_F(PrintExport, InvalidJobsAreRefusedWithoutWritingAFile) {
  fs::path pdf = dir_ / "none.pdf";
  platform::Result<void> r = exportPrintJob(platform::PrintJob{"x", {}, nullptr}, pdf.string());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, platform::ErrorKind::Unsupported);
  EXPECT_FALSE(fs::exists(pdf));
}

}  // namespace
}  // namespace toolkit::plugins
