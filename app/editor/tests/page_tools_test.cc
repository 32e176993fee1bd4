/*
 * Checks the calculations behind marker colours, page layers, PDF copies and the pages panel
 * against fixed inputs and results. The private-folder case needs a real directory, so it points
 * XDG_RUNTIME_DIR at a temporary one before the call and unsets it at the end.
 */
#include "editor/page_tools.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "temp_dir.h"

namespace vellumor::editor {
namespace {

TEST(PageTools, MarkerPaintDoublesAboveTheMiddle) {
  // The expected channels follow 2c - 1 with a floor of 0: 0.8 gives 0.6, and 0.2 would give -0.6
  // and ends at 0. At alpha 0.5 over white, 0.6 comes back as 0.8.
  const MarkerColour m = markerPaint(1.0, 0.8, 0.2);
  EXPECT_NEAR(m.r, 1.0, 1e-12);
  EXPECT_NEAR(m.g, 0.6, 1e-12);
  EXPECT_NEAR(m.b, 0.0, 1e-12);
  EXPECT_EQ(m.a, 0.5);
}

TEST(PageTools, LayerGridMarksCellsAboveAlpha24) {
  // With 8-pixel cells, 17 x 9 leaves one pixel over each way, which still gets a cell. Pixel (16,
  // 8) is alone in row 1, column 2, so index 5.
  std::vector<std::uint8_t> px(17 * 9 * 4, 0);
  auto alpha = [&px](int x, int y) -> std::uint8_t& { return px[(static_cast<std::size_t>(y) * 17 + x) * 4 + 3]; };
  alpha(16, 8) = 255;
  LayerGrid g = layerGrid(px.data(), 17, 9);
  ASSERT_EQ(g.w, 3);
  ASSERT_EQ(g.h, 2);
  EXPECT_EQ(g.cells, (std::vector<std::uint8_t>{0, 0, 0, 0, 0, 1}));
  alpha(16, 8) = 0;
  alpha(0, 0) = 24;
  EXPECT_EQ(layerGrid(px.data(), 17, 9).cells[0], 0);
  alpha(0, 0) = 25;
  EXPECT_EQ(layerGrid(px.data(), 17, 9).cells[0], 1);
}

TEST(PageTools, LayerPlacementNeedsFourNumbers) {
  struct Case {
    const char* json;
    bool ok;
  } cases[] = {
      {R"({"rect":[1,2,300,400]})", true},
      {R"({ "rect" : [1.0, 2.0, 300.0, 400.0], "x": 1 })", true},
      {R"({"rect":[1,2,300]})", false},
      {R"({"other":[1,2,3,4]})", false},
      {R"({"rect":"1,2,3,4"})", false},
  };
  for (const Case& c : cases) {
    auto r = layerRectOf(c.json);
    EXPECT_EQ(r.has_value(), c.ok) << c.json;
    if (r) {
      EXPECT_EQ(r->left(), 1);
      EXPECT_EQ(r->bottom(), 400);
    }
  }
  notes::PageEntry e = notes::PageEntry::pdfPage("source/a.pdf", 0);
  auto png = layerPng("/n", e);
  ASSERT_TRUE(png);
  EXPECT_EQ(png->filename().string(), e.id + ".layer.png");
  // An ink name that climbs out of the note's folder yields no layer path.
  e.ink = "../x.ink.json";
  EXPECT_FALSE(layerPng("/n", e));
}

TEST(PageTools, PdfCopyNamesAreFileSafe) {
  EXPECT_EQ(pdfFileName("a/b:c"), "a b c.pdf");
  EXPECT_EQ(pdfFileName("   "), "Note.pdf");
  EXPECT_EQ(pdfFileName(""), "Note.pdf");
  EXPECT_EQ(pdfFileName("..hidden.."), "hidden.pdf");
  EXPECT_EQ(pdfFileName(std::string(80, 'x')), std::string(60, 'x') + ".pdf");
}

TEST(PageTools, PdfCopyFolderIsPrivate) {
  testing::TempDir tmp;
  ::setenv("XDG_RUNTIME_DIR", tmp.path.c_str(), 1);
  std::filesystem::permissions(tmp.path, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
  auto f = pdfCopyFolder();
  ASSERT_TRUE(f);
  EXPECT_EQ(f->filename(), "Vellumor PDFs");
  struct stat st {};
  ASSERT_EQ(::stat(f->c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 077, 0u);
  // A base folder others can read is refused.
  std::filesystem::permissions(tmp.path, std::filesystem::perms::all, std::filesystem::perm_options::replace);
  EXPECT_FALSE(pdfCopyFolder());
  ::unsetenv("XDG_RUNTIME_DIR");
}

TEST(PageTools, PagesPanelSizesAndJumps) {
  EXPECT_EQ(thumbBox(2000).width, 132);
  EXPECT_EQ(thumbBox(2000).height, 198);
  // 132 wide stands for 720 page units: 100 * 132 / 720 = 18.333, while 2000 would give about 367
  // and is held at 198.
  EXPECT_NEAR(thumbBox(100).height, 18.333, 1e-3);
  EXPECT_EQ(rowExtent(100), 72);
  // Fifteen rows either side of the current one, cut to 0..39: row 30 stops at 39, not 45.
  EXPECT_EQ(thumbRange(3, 40), (std::pair<int, int>{0, 18}));
  EXPECT_EQ(thumbRange(30, 40), (std::pair<int, int>{15, 39}));
  struct Case {
    const char* typed;
    // Typed numbers count from 1, results from 0, and both ends clamp, even for digits too large
    // for an int.
    std::optional<int> want;
  } cases[] = {{"999", 11}, {"0", 0}, {"5", 4}, {"", std::nullopt}, {"4a", std::nullopt}, {"-3", std::nullopt},
               {"99999999999999", 11}};
  for (const Case& c : cases) EXPECT_EQ(pageJumpTarget(c.typed, 12), c.want) << c.typed;
}

}  // namespace
}  // namespace vellumor::editor
