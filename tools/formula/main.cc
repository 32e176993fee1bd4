// formula: parses formulas for people and tests.
//
//   formula [--dump | --diagnostics | --metrics | --expand] [--json] [--time N] [--png DIR] [FILE]
//
// Reads one formula per line from FILE or standard input (with --json: a JSON array of strings,
// for formulas that span lines). For each formula prints "#<index>" and then the tree dump
// (--dump) or the diagnostics, one a line (--diagnostics, the default), or the token text after
// full macro expansion followed by the expansion's diagnostics (--expand). --time N parses each
// formula N times and prints the median parse time. --metrics prints "width height depth" of the
// laid-out formula in em instead; text runs are measured by a rough stand-in shaper (0.5 em per
// UTF-16 unit), so only formulas without text give the painter's numbers. --png DIR also paints
// each formula, with the real text fonts, black on white at 48 px per em into DIR/<index>.png.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "kolvane_paint/math_painter.h"
#include "layout/layout.h"
#include "macros/builtins.h"
#include "parser/parser.h"
#include "source/utf.h"

namespace {

int usage() {
  std::fprintf(stderr, "usage: formula [--dump | --diagnostics | --metrics | --expand] [--json] [--time N] [--png DIR] [FILE]\n");
  return 2;
}

class RoughShaper : public kolvane::layout::ParagraphTextShaper {
 public:
  kolvane::layout::ShapedText shape(const std::u16string& text, const kolvane::layout::TextFont&) override {
    return {0.5 * static_cast<double>(text.size()), 0.7, 0.2};
  }
};

// The expanded token text, then the diagnostics met on the way (a limit ends the expansion).
std::string expandText(const std::u16string& source) {
  kolvane::LatexParser parser(source);
  std::vector<kolvane::Token> tokens;
  auto& x = parser.expander();
  std::string tail;
  try {
    tokens = kolvane::expandAll(x);
  } catch (const kolvane::LimitExceeded& e) {
    parser.report(kolvane::Diagnostic{e.code, e.message, e.span, kolvane::Severity::error});
  }
  std::string out = kolvane::toUtf8(kolvane::expandedText(tokens)) + "\n";
  for (const auto& d : parser.diagnostics) out += kolvane::toUtf8(d.toString()) + "\n";
  return out;
}

// Paints one formula into a PNG; false when the file cannot be written.
bool writePng(const std::u16string& source, const std::string& path) {
  constexpr double kSize = 48;
  constexpr int kPad = 8;
  auto& shaper = kolvane::paint::ParagraphTextShaper::shaperFor(kolvane::paint::MathTextFonts::standard());
  static kolvane::paint::MathPainter painter(shaper);
  const kolvane::layout::MathLayout layout = kolvane::layout::renderLatex(source, {}, shaper);
  const auto& box = layout.root;
  auto pixels = [](double em) {
    double px = std::ceil(std::max(0.0, em) * kSize);
    return std::isfinite(px) ? static_cast<int>(std::min(px, 4000.0)) : 0;
  };
  auto image = toolkit::Image::create(pixels(box.width) + 2 * kPad, pixels(box.height + box.depth) + 2 * kPad);
  {
    auto canvas = toolkit::Canvas::forImage(image);
    canvas->clear(toolkit::colors::kWhite);
    painter.paint(*canvas, {double(kPad), kPad + std::max(0.0, box.height) * kSize}, layout.items(),
                  toolkit::colors::kBlack, 1, kSize);
  }
  return image.writePng(path).has_value();
}

}  // namespace

int main(int argc, char** argv) {
  bool dump = false, json = false, metrics = false, expand = false;
  int runs = 0;
  std::string file, pngDir;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--dump") dump = true;
    else if (a == "--diagnostics") dump = false;
    else if (a == "--expand") expand = true;
    else if (a == "--metrics") metrics = true;
    else if (a == "--json") json = true;
    else if (a == "--png" && i + 1 < argc) pngDir = argv[++i];
    else if (a == "--time" && i + 1 < argc) {
      try {
        runs = std::stoi(argv[++i]);
      } catch (...) {
        return usage();
      }
      if (runs < 1 || runs > 1000000) return usage();
    } else if (a == "--help" || a == "-h") {
      usage();
      return 0;
    } else if (!a.empty() && a[0] == '-' && a != "-") {
      return usage();
    } else {
      file = a;
    }
  }
  if (!pngDir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(pngDir, ec);
    if (ec) {
      std::fprintf(stderr, "formula: cannot create %s: %s\n", pngDir.c_str(), ec.message().c_str());
      return 1;
    }
  }
  std::string input;
  if (file.empty() || file == "-") {
    input.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  } else {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "formula: cannot read %s\n", file.c_str());
      return 1;
    }
    input.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::vector<std::string> formulas;
  if (json) {
    nlohmann::json doc = nlohmann::json::parse(input, nullptr, false);
    if (doc.is_discarded() || !doc.is_array()) {
      std::fprintf(stderr, "formula: --json expects a JSON array of strings\n");
      return 1;
    }
    for (const auto& item : doc) {
      if (!item.is_string()) {
        std::fprintf(stderr, "formula: --json expects a JSON array of strings\n");
        return 1;
      }
      formulas.push_back(item.get<std::string>());
    }
  } else {
    std::istringstream lines(input);
    std::string line;
    while (std::getline(lines, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();  // CRLF files
      formulas.push_back(line);
    }
  }
  // The text fonts ship in the build's bundle.
  setenv("VELLUMOR_FONT_DIR", FORMULA_FONT_DIR, 0);
  int status = 0;
  std::string out;
  for (size_t i = 0; i < formulas.size(); ++i) {
    std::u16string source = kolvane::toUtf16(formulas[i]);
    if (expand) {
      out += "#" + std::to_string(i) + "\n" + expandText(source);
      continue;
    }
    kolvane::ParseResult result = kolvane::parseLatex(source);
    out += "#" + std::to_string(i) + "\n";
    if (!pngDir.empty()) {
      const std::string path = pngDir + "/" + std::to_string(i) + ".png";
      if (!writePng(source, path)) {
        std::fprintf(stderr, "formula: cannot write %s\n", path.c_str());
        status = 1;
      }
    }
    if (metrics) {
      RoughShaper shaper;
      const kolvane::layout::Box box = kolvane::layout::layoutFormula(result, {}, shaper).root;
      char buf[96];
      std::snprintf(buf, sizeof buf, "%.6f %.6f %.6f\n", box.width, box.height, box.depth);
      out += buf;
    } else if (dump) {
      out += kolvane::toUtf8(result.root().toString()) + "\n";
    } else {
      for (const auto& d : result.diagnostics()) out += kolvane::toUtf8(d.toString()) + "\n";
    }
    if (runs > 0) {
      std::vector<double> times;
      times.reserve(runs);
      for (int r = 0; r < runs; ++r) {
        auto start = std::chrono::steady_clock::now();
        kolvane::ParseResult again = kolvane::parseLatex(source);
        auto end = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double, std::micro>(end - start).count());
      }
      std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
      char buf[64];
      std::snprintf(buf, sizeof buf, "time %.1f us (median of %d)\n", times[times.size() / 2], runs);
      out += buf;
    }
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return status;
}
