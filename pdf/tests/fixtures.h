// Small PDFs made by the tests: Cairo draws them, qpdf changes them where a test needs it.
#pragma once

#include "testing/temp_dir.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "pdf/document.h"

namespace vellumor::pdf::test {

struct TempDir {
  vellumor::testing::TempDir owner{"vellumor-pdf"};
  std::filesystem::path path = owner.path();
  std::string file(const std::string& name) const { return (path / name).string(); }
};

// Pages of the given sizes in points; page i shows "Page i+1" in 24 pt Sans at (72, 100) from
// the top left, and, when `withLink`, page 1 has a web link and a link to the last page.
// With `secondLine`, each page also shows "x\u00b2 = \U0001D465" at (72, 300).
std::vector<std::uint8_t> makeTextPdf(const std::vector<std::pair<double, double>>& sizes, bool withLink = false,
                                      bool secondLine = false);
// One 612 x 792 pt page showing `line` (UTF-8) in `size` pt DejaVu Sans with its baseline at
// (72, 100) from the top left.
std::vector<std::uint8_t> makeLinePdf(const std::string& line, double size = 24);
// One page with a 100 x 50 pt image (red, half of it transparent) at (200, 300) from the top left.
std::vector<std::uint8_t> makeImagePdf();

// A classic-xref PDF of the given object bodies (object i + 1 is objects[i]) and trailer
// dictionary; "" leaves an object number free. `xrefAt` receives the xref section's offset.
std::vector<std::uint8_t> assemblePdf(const std::vector<std::string>& objects, const std::string& trailer,
                                      std::size_t* xrefAt = nullptr);
std::string text(const std::vector<std::uint8_t>& bytes);

std::vector<std::uint8_t> readFile(const std::string& path);
void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes);
// Runs a shell command; gives its exit status and fills `out` with its standard output.
int run(const std::string& command, std::string* out = nullptr);
bool haveTool(const std::string& name);
std::string fixtureDir();

// Pixel (x, y) of a bitmap as 0xAARRGGBB.
std::uint32_t pixel(const Bitmap& b, int x, int y);

}  // namespace vellumor::pdf::test
