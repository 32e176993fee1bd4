/*
 * Reads a canvas document from disk and writes it back through the swap-file helper. Text that
 * fails the readability check is still parsed but flagged, and a later save copies such text to a
 * side file before replacing it.
 */
#include "canvas/canvas_file.h"

#include <fstream>
#include <sstream>
#include <system_error>

#include "base/swap_file.h"

namespace vellumor::canvas {

namespace fs = std::filesystem;

namespace {

std::optional<std::string> slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace

CanvasFile readCanvasFile(const fs::path& path) {
  CanvasFile f;
  auto text = slurp(path);
  if (!text) return f;
  f.unreadable = !readableCanvasText(*text);
  f.doc = CanvasDoc::parse(*text);
  return f;
}

base::Result<void> writeCanvasFile(const fs::path& path, const CanvasDoc& doc) {
  std::error_code ec;
  if (fs::is_regular_file(path, ec)) {
    auto old = slurp(path);
    // If that copy fails, the save stops with its error and the old file stays as it was. Names
    // run .bad, .bad-2, .bad-3 and so on.
    if (old && !readableCanvasText(*old)) {
      fs::path aside = path;
      aside += ".bad";
      for (int n = 2; fs::exists(aside, ec) && n < 1000; ++n) {
        aside = path;
        aside += ".bad-" + std::to_string(n);
      }
      if (auto kept = base::SwapFile::write(aside, *old); !kept) return kept;
    }
  }
  return base::SwapFile::write(path, doc.encode());
}

}  // namespace vellumor::canvas
