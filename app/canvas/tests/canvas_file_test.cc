/*
 * Reads and writes canvas files in a temporary folder and checks what is left on disk. A damaged
 * file still yields a document, marked unreadable, and writing over it first keeps the old bytes
 * beside it.
 */
#include <gtest/gtest.h>

#include "canvas/canvas_file.h"
#include "testing/temp_dir.h"

using namespace vellumor::canvas;
using vellumor::testing::readText;
using vellumor::testing::TempDir;
using vellumor::testing::writeText;

namespace {

TEST(CanvasFile, MissingReadsEmptyAndWritesThrough) {
  TempDir dir;
  auto f = readCanvasFile(dir / "pages/p1.canvas");
  EXPECT_FALSE(f.unreadable);
  EXPECT_TRUE(f.doc.nodes.empty());
  CanvasDoc d = CanvasDoc::parse(R"({"nodes":[{"id":"a","type":"text","text":"x"}]})");
  ASSERT_TRUE(writeCanvasFile(dir / "pages/p1.canvas", d));
  EXPECT_EQ(readText(dir / "pages/p1.canvas"), d.encode());
  // There was no earlier file, so nothing had to be kept aside.
  EXPECT_FALSE(std::filesystem::exists(dir / "pages/p1.canvas.bad"));
}

TEST(CanvasFile, ADamagedFileIsKeptAsideBeforeItIsReplaced) {
  TempDir dir;
  auto path = dir / "p.canvas";
  writeText(path, "{\"nodes\": [ {\"id\": \"a\", \"type\": \"text\"  <- cut off");
  auto f = readCanvasFile(path);
  EXPECT_TRUE(f.unreadable);
  ASSERT_TRUE(writeCanvasFile(path, f.doc));
  EXPECT_EQ(readText(dir / "p.canvas.bad"), "{\"nodes\": [ {\"id\": \"a\", \"type\": \"text\"  <- cut off");
  // A second damaged version does not overwrite the first one kept.
  writeText(path, "[1, 2]");
  ASSERT_TRUE(writeCanvasFile(path, f.doc));
  EXPECT_EQ(readText(dir / "p.canvas.bad-2"), "[1, 2]");
  EXPECT_TRUE(readableCanvasText(*readText(path)));
  // Blank text counts as readable, unlike the JSON list above.
  EXPECT_TRUE(readableCanvasText("  \n"));
}

}  // namespace
