// formula: parses formulas for people and tests.
//
//   formula [--dump | --diagnostics | --metrics | --items | --expand] [--display] [--json] [--time N] [--layout-time]
//           [--png DIR] [--sheet FILE.png] [--size PX] [FILE]
//   formula --typed | --model [--json] [FILE]
//
// Reads one formula per line from FILE or standard input (with --json: a JSON array of strings,
// for formulas that span lines; one holding a lone surrogate escape is reported and skipped, the
// exit status then 1). For each formula prints "#<index>" and then the tree dump
// (--dump) or the diagnostics, one a line (--diagnostics, the default), or the token text after
// full macro expansion followed by the expansion's diagnostics (--expand). --time N parses each
// formula N times and prints the median parse time; --layout-time prints the median time of parse
// plus layout instead (over N runs, 21 without --time). --metrics prints "width height depth" of the
// laid-out formula in em instead, with text shaped in the real text fonts as the painter shapes it.
// --png DIR also paints each formula black on white at PX pixels per em (--size, 48 by default)
// into DIR/<index>.png; --sheet paints them all, numbered, one below the other into one picture.
// --items prints every display item of the layout instead, to compare two builds exactly.
// --display sets metrics, pictures and timings in display style.
// --typed and --model run the note editor's own converters instead, one result a line: --typed
// prints the LaTeX that plain typed text becomes (as between dollar signs in a note), --model
// prints the formula after the formula editor's model has read and written it (what every stored
// formula goes through before it is shown, measured or packed into a PDF).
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

#include "kolvane/engine.h"
#include "kolvane/layout/hit_test.h"
#include "kolvane_paint/math_painter.h"
#include "kolvane/macros/builtins.h"
#include "kolvane/source/utf.h"
#include "vellumor_formula/editor.h"
#include "vellumor_formula/model.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: formula [--dump | --diagnostics | --metrics | --items | --expand] [--display] [--json] [--time N]\n"
               "               [--layout-time] [--png DIR] [--sheet FILE.png] [--size PX] [FILE]\n"
               "       formula --typed | --model [--json] [FILE]\n");
  return 2;
}

kolvane::paint::ParagraphTextShaper& textShaper() {
  return kolvane::paint::ParagraphTextShaper::shaperFor(kolvane::paint::MathTextFonts::standard());
}

// One painter for every picture, so its glyph and text caches serve them all.
kolvane::paint::MathPainter& formulaPainter() {
  static kolvane::paint::MathPainter painter(textShaper());
  return painter;
}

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
bool writePng(const std::u16string& source, const std::string& path, const double kSize) {
  const int kPad = static_cast<int>(std::ceil(kSize / 6));
  auto& shaper = textShaper();
  auto& painter = formulaPainter();
  const kolvane::layout::MathLayout layout = kolvane::layout::renderLatex(source, {}, shaper);
  const auto& box = layout.root;
  // Pictures show glyphs as text from the font copies, never the outlines painted before them.
  painter.preloadFontsOf(layout.items()).wait();
  auto pixels = [kSize](double em) {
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

// All formulas numbered, one a row, in one picture.
bool writeSheet(const std::vector<std::u16string>& sources, const std::string& path, const double size) {
  auto& shaper = textShaper();
  auto& painter = formulaPainter();
  const double pad = size / 3, label = 2.2 * size;
  std::vector<kolvane::layout::MathLayout> layouts;
  std::vector<kolvane::layout::EmRect> inks;
  double width = 0, height = pad;
  for (const auto& source : sources) {
    layouts.push_back(kolvane::layout::renderLatex(source, {}, shaper));
    inks.push_back(kolvane::layout::inkExtent(layouts.back()));
    const auto& ink = inks.back();
    painter.preloadFontsOf(layouts.back().items()).wait();
    width = std::max(width, std::min(ink.right - ink.left, 60.0) * size);
    height += std::clamp(ink.bottom - ink.top, 1.0, 12.0) * size + pad;
  }
  const int w = static_cast<int>(std::ceil(label + width + 2 * pad));
  const int h = static_cast<int>(std::ceil(std::min(height, 30000.0)));
  auto image = toolkit::Image::create(w, h);
  {
    auto canvas = toolkit::Canvas::forImage(image);
    canvas->clear(toolkit::colors::kWhite);
    toolkit::TextStyle numbers;
    numbers.family = "Inter";
    numbers.size = size * 0.35;
    numbers.color = toolkit::Color(0xFF888888);
    double y = pad;
    for (size_t i = 0; i < layouts.size() && y < h; ++i) {
      const auto& ink = inks[i];
      const double rowHeight = std::clamp(ink.bottom - ink.top, 1.0, 12.0) * size;
      const double baseline = y + std::clamp(-ink.top, 0.7, 8.0) * size;
      toolkit::TextLayout number = toolkit::TextLayout::fromUtf8("#" + std::to_string(i), numbers);
      canvas->drawText(number, {pad, baseline - number.baseline()});
      canvas->save();
      canvas->clipRect({pad + label, y, width + pad, rowHeight});
      painter.paint(*canvas, {pad + label - ink.left * size, baseline}, layouts[i].items(), toolkit::colors::kBlack, 1,
                    size);
      canvas->restore();
      y += rowHeight + pad;
    }
  }
  return image.writePng(path).has_value();
}

// JSON text with every lone surrogate escape (a \uD800 without its pair, or a lone \uDC00)
// replaced by \uFFFD, which the JSON reader would reject; `bad` gets the array index of each
// top-level string that held one.
std::string mendLoneSurrogates(const std::string& json, std::vector<size_t>& bad) {
  auto unitAt = [&](size_t i) -> int {  // the code unit of an escape "\uXXXX" at i, or -1
    if (i + 6 > json.size() || json[i] != '\\' || json[i + 1] != 'u') return -1;
    int v = 0;
    for (size_t k = i + 2; k < i + 6; ++k) {
      const char c = json[k];
      const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
      if (d < 0) return -1;
      v = v * 16 + d;
    }
    return v;
  };
  std::string out;
  out.reserve(json.size());
  int depth = 0;
  bool inString = false;
  size_t item = 0;
  for (size_t i = 0; i < json.size(); ++i) {
    const char c = json[i];
    if (!inString) {
      if (c == '[' || c == '{') ++depth;
      else if (c == ']' || c == '}') --depth;
      else if (c == '"') inString = true;
      out += c;
      continue;
    }
    if (c == '"') {
      inString = false;
      if (depth == 1) ++item;
      out += c;
      continue;
    }
    if (c != '\\' || i + 1 >= json.size()) {
      out += c;
      continue;
    }
    const int u = unitAt(i);
    if (u >= 0xD800 && u < 0xDC00) {
      const int next = unitAt(i + 6);
      if (next >= 0xDC00 && next < 0xE000) {
        out.append(json, i, 12);
        i += 11;
        continue;
      }
    }
    if (u >= 0xD800 && u < 0xE000) {
      out += "\\uFFFD";
      if (depth == 1 && (bad.empty() || bad.back() != item)) bad.push_back(item);
      i += 5;
      continue;
    }
    out.append(json, i, 2);  // any other escape, taken whole so an escaped quote stays inside
    ++i;
  }
  return out;
}

// Every display item of the laid-out formula, one a line, to compare two builds exactly.
std::string itemsText(const kolvane::layout::MathLayout& layout) {
  using namespace kolvane::layout;
  std::string out;
  char buf[160];
  const Box& root = layout.root;
  std::snprintf(buf, sizeof buf, "box %.9g %.9g %.9g %.9g\n", root.width, root.height, root.depth, root.italic);
  out += buf;
  for (const DisplayItem& item : layout.items()) {
    if (auto* g = std::get_if<GlyphItem>(&item)) {
      std::snprintf(buf, sizeof buf, "glyph %d %.9g %.9g %.9g %d%d", g->glyph, g->x, g->y, g->scale, g->mirrorable,
                    g->flip);
    } else if (auto* t = std::get_if<TextItem>(&item)) {
      std::snprintf(buf, sizeof buf, "text %s %.9g %.9g %.9g %.9g", kolvane::toUtf8(t->text).c_str(), t->x, t->y,
                    t->scale, t->width);
    } else if (auto* p = std::get_if<PathItem>(&item)) {
      std::snprintf(buf, sizeof buf, "path %zu %d %.9g", p->commands.size(), p->fill, p->strokeWidth.value_or(-1));
    } else if (auto* l = std::get_if<LineItem>(&item)) {
      std::snprintf(buf, sizeof buf, "line %.9g %.9g %.9g %.9g %.9g %d", l->x1, l->y1, l->x2, l->y2, l->thickness,
                    l->dashed);
    } else if (auto* r = std::get_if<RectItem>(&item)) {
      std::snprintf(buf, sizeof buf, "rect %.9g %.9g %.9g %.9g", r->x, r->y, r->width, r->height);
    } else if (auto* im = std::get_if<ImageItem>(&item)) {
      std::snprintf(buf, sizeof buf, "image %.9g %.9g %.9g %.9g", im->x, im->y, im->width, im->height);
    }
    out += buf;
    const ItemInfo& info = infoOf(item);
    if (info.span) out += " [" + std::to_string(info.span->start) + "," + std::to_string(info.span->end) + ")";
    for (const auto& c : info.classes) out += " ." + kolvane::toUtf8(c);
    if (colorOf(item)) out += " color";
    out += "\n";
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  bool items = false;
  bool typed = false, model = false;
  bool dump = false, json = false, metrics = false, expand = false, display = false, layoutTime = false;
  int runs = 0;
  double size = 48;
  std::string file, pngDir, sheet;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--dump") dump = true;
    else if (a == "--diagnostics") dump = false;
    else if (a == "--expand") expand = true;
    else if (a == "--metrics") metrics = true;
    else if (a == "--items") items = true;
    else if (a == "--typed") typed = true;
    else if (a == "--model") model = true;
    else if (a == "--json") json = true;
    else if (a == "--display") display = true;
    else if (a == "--layout-time") layoutTime = true;
    else if (a == "--size" && i + 1 < argc) {
      try {
        size = std::stod(argv[++i]);
      } catch (...) {
        return usage();
      }
      if (!(size >= 4 && size <= 400)) return usage();
    }
    else if (a == "--png" && i + 1 < argc) pngDir = argv[++i];
    else if (a == "--sheet" && i + 1 < argc) sheet = argv[++i];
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
  std::vector<size_t> unreadable;  // formulas of the JSON input that held a lone surrogate
  if (json) {
    nlohmann::json doc = nlohmann::json::parse(mendLoneSurrogates(input, unreadable), nullptr, false);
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
  if (typed && model) return usage();
  if (typed || model) {
    std::string out;
    for (const auto& f : formulas) {
      const std::u16string source = kolvane::toUtf16(f);
      const std::u16string latex = typed ? vellumor::formula::latexFromTyped(source)
                                         : vellumor::formula::toLatex(*vellumor::formula::parseLatex(source));
      out += kolvane::toUtf8(latex) + "\n";
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return unreadable.empty() ? 0 : 1;
  }
  // The text fonts ship in the build's bundle.
  setenv("VELLUMOR_FONT_DIR", FORMULA_FONT_DIR, 0);
  int status = 0;
  std::string out;
  for (size_t i = 0; i < formulas.size(); ++i) {
    if (std::find(unreadable.begin(), unreadable.end(), i) != unreadable.end()) {
      out += "#" + std::to_string(i) + "\nnot read: the formula holds a lone surrogate escape\n";
      std::fprintf(stderr, "formula: #%zu holds a lone surrogate escape; skipped\n", i);
      status = 1;
      continue;
    }
    std::u16string source = kolvane::toUtf16(formulas[i]);
    if (expand) {
      out += "#" + std::to_string(i) + "\n" + expandText(source);
      continue;
    }
    kolvane::ParseResult result = kolvane::engine::parse(source);
    // Display style for what is set: the switch in front reaches the whole formula.
    const std::u16string set = display ? u"\\displaystyle " + source : source;
    out += "#" + std::to_string(i) + "\n";
    if (!pngDir.empty()) {
      const std::string path = pngDir + "/" + std::to_string(i) + ".png";
      if (!writePng(set, path, size)) {
        std::fprintf(stderr, "formula: cannot write %s\n", path.c_str());
        status = 1;
      }
    }
    if (items) {
      out += itemsText(kolvane::layout::renderLatex(set, {}, textShaper()));
    } else if (metrics) {
      const kolvane::layout::Box box = kolvane::layout::renderLatex(set, {}, textShaper()).root;
      char buf[96];
      std::snprintf(buf, sizeof buf, "%.6f %.6f %.6f\n", box.width, box.height, box.depth);
      out += buf;
    } else if (dump) {
      out += kolvane::toUtf8(result.root().toString()) + "\n";
    } else {
      for (const auto& d : result.diagnostics()) out += kolvane::toUtf8(d.toString()) + "\n";
    }
    if (runs > 0 || layoutTime) {
      const int n = runs > 0 ? runs : 21;
      std::vector<double> times;
      times.reserve(n);
      for (int r = 0; r < n; ++r) {
        auto start = std::chrono::steady_clock::now();
        if (layoutTime) {
          kolvane::layout::MathLayout laid = kolvane::layout::renderLatex(set, {}, textShaper());
        } else {
          kolvane::ParseResult again = kolvane::parseLatex(source);
        }
        auto end = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double, std::micro>(end - start).count());
      }
      std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
      char buf[80];
      std::snprintf(buf, sizeof buf, "%s %.1f us (median of %d)\n", layoutTime ? "layout-time" : "time",
                    times[times.size() / 2], n);
      out += buf;
    }
  }
  if (!sheet.empty()) {
    std::vector<std::u16string> sources;
    for (const auto& f : formulas) sources.push_back((display ? u"\\displaystyle " : u"") + kolvane::toUtf16(f));
    if (!writeSheet(sources, sheet, size)) {
      std::fprintf(stderr, "formula: cannot write %s\n", sheet.c_str());
      status = 1;
    }
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return status;
}
