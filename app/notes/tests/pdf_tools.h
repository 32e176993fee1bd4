// Running the worker and other programs (poppler, qpdf) on PDFs made by the tests.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "pdf/worker.h"
#include "toolkit/text.h"
#include "test_support.h"

namespace vellumor::notes::testing {

using Bytes = std::vector<std::uint8_t>;

inline void writeBytes(const std::filesystem::path& p, const Bytes& b) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

inline Bytes readBytes(const std::filesystem::path& p) {
  auto t = readText(p);
  return t ? Bytes(t->begin(), t->end()) : Bytes{};
}

inline std::u16string wide16(const std::string& s) { return toolkit::toUtf16(s); }

inline std::string textOf(const Bytes& b) { return std::string(b.begin(), b.end()); }

// Output and exit status of a shell command.
struct Ran {
  int status = -1;
  std::string out;
};
inline Ran run(const std::string& command) {
  Ran r;
  FILE* p = ::popen((command + " 2>&1").c_str(), "r");
  if (!p) return r;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  r.status = ::pclose(p);
  return r;
}

inline std::string quoted(const std::filesystem::path& p) {
  std::string q = "'";
  q += p.string();
  q += "'";
  return q;
}

// A page as poppler renders it at 72 dpi (one pixel per point), RGB.
struct Rendered {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
  // The pixel at PDF coordinates (x, y) of an unrotated page whose media box starts at 0, 0.
  std::array<int, 3> at(double x, double y) const {
    const int px = static_cast<int>(x), py = static_cast<int>(height - y);
    if (px < 0 || py < 0 || px >= width || py >= height) return {-1, -1, -1};
    const std::size_t i = (static_cast<std::size_t>(py) * width + px) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
  }
  bool inked(double x, double y, int below = 200) const {
    auto p = at(x, y);
    return p[0] >= 0 && (p[0] < below || p[1] < below || p[2] < below);
  }
};

inline std::optional<Rendered> renderWithPoppler(const std::filesystem::path& pdf, int page = 1) {
  const auto prefix = pdf.parent_path() / (pdf.stem().string() + "-render");
  Ran r = run("pdftoppm -r 72 -singlefile -f " + std::to_string(page) + " -l " + std::to_string(page) + " " +
              quoted(pdf) + " " + quoted(prefix));
  if (r.status != 0) {
    ADD_FAILURE() << r.out;
    return std::nullopt;
  }
  auto data = readText(prefix.string() + ".ppm");
  if (!data) return std::nullopt;
  Rendered out;
  int maxval = 0;
  int consumed = 0;
  if (std::sscanf(data->c_str(), "P6 %d %d %d%n", &out.width, &out.height, &maxval, &consumed) != 3) return std::nullopt;
  const std::size_t start = static_cast<std::size_t>(consumed) + 1;
  out.rgb.assign(data->begin() + static_cast<std::ptrdiff_t>(start), data->end());
  if (out.rgb.size() < static_cast<std::size_t>(out.width) * out.height * 3) return std::nullopt;
  return out;
}

// qpdf --check passes (status 0, or 3 for warnings only would fail: we want a clean file).
inline Ran qpdfCheck(const std::filesystem::path& pdf) { return run("qpdf --check " + quoted(pdf)); }

}  // namespace vellumor::notes::testing
