/*
 * Helper functions for pages that keep no state between calls: marker colours, a coverage grid for
 * a layer picture, paths of the files beside a page's ink, file names for PDF export and the
 * arithmetic behind thumbnails and page jumps. Input that cannot be used gives an empty optional,
 * an empty grid or a fallback name instead of an exception. The layer helpers share one naming
 * rule, so the picture and its JSON are found from the ink path alone. The two small readers look
 * at just the bytes they need, a rectangle in the JSON and the header of a PNG.
 */
#include "editor/page_tools.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "editor/editor_state.h"

namespace vellumor::editor {

namespace fs = std::filesystem;

MarkerColour markerPaint(double r, double g, double b) {
  auto m = [](double c) { return std::clamp(2 * c - 1, 0.0, 1.0); };
  return {m(r), m(g), m(b), 0.5};
}

// The top byte is ignored, since the opacity is fixed at one half.
MarkerColour markerPaint(std::uint32_t argb) {
  return markerPaint(((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0);
}

// Marks which 8 by 8 pixel cells of an RGBA picture hold something. Sizes round up, so 17 pixels
// across give three cells, the last one covering a single column.
LayerGrid layerGrid(const std::uint8_t* rgba, int width, int height) {
  LayerGrid g;
  if (!rgba || width <= 0 || height <= 0) return g;
  g.w = (width + 7) / 8;
  g.h = (height + 7) / 8;
  g.cells.assign(static_cast<std::size_t>(g.w) * g.h, 0);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = rgba + static_cast<std::size_t>(y) * width * 4;
    // One pixel with alpha above 24 is enough to mark its cell; fainter ones count as empty.
    for (int x = 0; x < width; ++x)
      if (row[x * 4 + 3] > 24) g.cells[static_cast<std::size_t>(y / 8) * g.w + x / 8] = 1;
  }
  return g;
}

namespace {

// Derives a neighbour of the ink file: "p3.ink.json" with ".layer.png" gives "p3.layer.png". A
// page without ink, or with a path lacking that ending, has no such file.
std::optional<fs::path> besideInk(const fs::path& folder, const notes::PageEntry& e, const char* suffix) {
  if (!e.ink) return std::nullopt;
  std::string p = *e.ink;
  const auto at = p.find(".ink.json");
  if (at == std::string::npos) return std::nullopt;
  p.replace(at, 9, suffix);
  return confined(folder, p);
}

}  // namespace

std::optional<fs::path> layerPng(const fs::path& folder, const notes::PageEntry& e) {
  return besideInk(folder, e, ".layer.png");
}

std::optional<fs::path> layerInfo(const fs::path& folder, const notes::PageEntry& e) {
  return besideInk(folder, e, ".layer.json");
}

// Reads four numbers as left, top, right and bottom: {"rect": [10, 20, 110, 220]} is 100 wide and
// 200 high.
std::optional<toolkit::Rect> layerRectOf(const std::string& json) {
  // Only the top-level "rect" key matters; a small scan instead of a full parser.
  std::size_t at = json.find("\"rect\"");
  if (at == std::string::npos) return std::nullopt;
  at = json.find_first_not_of(" \t\r\n", at + 6);
  if (at == std::string::npos || json[at] != ':') return std::nullopt;
  at = json.find_first_not_of(" \t\r\n", at + 1);
  if (at == std::string::npos || json[at] != '[') return std::nullopt;
  double v[4];
  const char* p = json.c_str() + at + 1;
  for (int i = 0; i < 4; ++i) {
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n' || (i > 0 && *p == ',')) ++p;
    char* end = nullptr;
    v[i] = std::strtod(p, &end);
    // end stays at p when no number follows, as when the list closes after two values. strtod also
    // accepts "inf" and "nan", which the finite test turns away.
    if (end == p || !std::isfinite(v[i])) return std::nullopt;
    p = end;
  }
  return toolkit::Rect::fromLTRB(v[0], v[1], v[2], v[3]);
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> pngSize(const std::vector<std::uint8_t>& b) {
  static const std::uint8_t sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // 24 bytes reach through the signature, the chunk length and type, and the two sizes, so the
  // reads up to b[23] stay in bounds.
  if (b.size() < 24 || !std::equal(sig, sig + 8, b.begin())) return std::nullopt;
  auto be = [&b](std::size_t o) {
    return (static_cast<std::uint32_t>(b[o]) << 24) | (static_cast<std::uint32_t>(b[o + 1]) << 16) |
           (static_cast<std::uint32_t>(b[o + 2]) << 8) | b[o + 3];
  };
  if (b[12] != 'I' || b[13] != 'H' || b[14] != 'D' || b[15] != 'R') return std::nullopt;
  return std::pair{be(16), be(20)};
}

// Turns text into a file name: "a/b  c." becomes "a b c". If nothing is left the fallback is
// returned as given.
std::string cleanName(const std::string& text, const std::string& fallback) {
  std::string out;
  bool space = false;
  for (unsigned char c : text) {
    const bool blank = c < 32 || c == 127 || c == ' ' || std::string_view("\\/:*?\"<>|").find(static_cast<char>(c)) != std::string_view::npos;
    if (blank) {
      // The space is merely noted here and written before the next kept character, so runs
      // collapse into one and none ends up at either end.
      space = !out.empty();
      continue;
    }
    if (space) out += ' ';
    space = false;
    out += static_cast<char>(c);
  }
  while (!out.empty() && (out.front() == '.' || out.front() == ' ')) out.erase(out.begin());
  while (!out.empty() && (out.back() == '.' || out.back() == ' ')) out.pop_back();
  // The limit is in bytes of UTF-8. If byte 60 is the second half of a two-byte character, the cut
  // moves back to 59 and drops that character whole.
  if (out.size() > 60) {
    std::size_t cut = 60;
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;  // whole characters
    out.resize(cut);
    while (!out.empty() && out.back() == ' ') out.pop_back();
  }
  return out.empty() ? fallback : out;
}

std::string pdfFileName(const std::string& title) {
  const bool blank = std::all_of(title.begin(), title.end(), [](unsigned char c) { return c <= ' '; });
  return (blank ? std::string("Note") : cleanName(title)) + ".pdf";
}

// Finds or creates the folder for PDF copies, under the user's runtime directory or else a
// per-user one in the temp directory.
std::optional<fs::path> pdfCopyFolder() {
  fs::path base;
  // A value that is empty or not an absolute path is passed over.
  if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && *run == '/') {
    base = run;
  } else {
    std::error_code ec;
    base = fs::temp_directory_path(ec) / ("vellumor-" + std::to_string(::getuid()));
    if (ec) return std::nullopt;
    ::mkdir(base.c_str(), 0700);
  }
  // The folder must be ours, private and not a link.
  const int fd = ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  // fstat looks at the directory already opened, not at whatever the path names by now. Mode 0700
  // passes; 0755 gives no folder at all.
  const bool ok = ::fstat(fd, &st) == 0 && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
  ::close(fd);
  if (!ok) return std::nullopt;
  const fs::path folder = base / "Vellumor PDFs";
  ::mkdir(folder.c_str(), 0700);
  const int fd2 = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd2 < 0) return std::nullopt;
  ::close(fd2);
  return folder;
}

toolkit::Size thumbBox(double pageHeight) {
  return {kThumbWidth, std::min(pageHeight * kThumbWidth / 720, 198.0)};
}

// Goes from 72 for a very short page (44 + 28) to 226 for a tall one (198 + 28).
double rowExtent(double pageHeight) { return std::max(thumbBox(pageHeight).height, 44.0) + 28; }

// Both ends are inclusive: page 20 of 100 gives 5 to 35. With no pages the end is -1, so a loop
// over the range does not run.
std::pair<int, int> thumbRange(int current, int count) {
  return {std::max(0, current - 15), std::min(count, current + 16) - 1};
}

// People count from 1, the result from 0: "3" gives 2, while "0" gives the first page and "500" in
// a ten-page note the last.
std::optional<int> pageJumpTarget(const std::string& typed, int count) {
  if (typed.empty() || count <= 0) return std::nullopt;
  if (!std::all_of(typed.begin(), typed.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  // Ten digits could overflow a 32-bit long, so such input skips the conversion.
  if (typed.size() > 9) return count - 1;
  const long n = std::strtol(typed.c_str(), nullptr, 10);
  return static_cast<int>(std::clamp(n - 1, 0L, static_cast<long>(count) - 1));
}

}  // namespace vellumor::editor
