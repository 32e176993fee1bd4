// Truncated and bit-flipped copies of both embedded fonts: only FontFormatException or valid
// results, never a read outside the buffer (the sanitizer tree runs this too).
#include <gtest/gtest.h>

#include <random>

#include "../fuzz/font_exercise.h"
#include "detail/cff.h"

namespace kolvane::font {
namespace {

struct Damage {
  const char* name;
  std::span<const uint8_t> (*bytes)();
};

class DamagedFonts : public ::testing::TestWithParam<Damage> {};

// The glyph whose charstring holds the byte at `offset`, if any: a flipped charstring byte is
// only seen when that glyph is drawn.
std::optional<int> glyphAt(const OpenTypeFont& font, int64_t offset) {
  const detail::CffIndex& cs = font.cff()->charStrings();
  for (int64_t g = 0; g < cs.count(); ++g) {
    const auto [s, e] = cs.item(g);
    if (offset >= s && offset < e) return static_cast<int>(g);
  }
  return std::nullopt;
}

TEST_P(DamagedFonts, GiveCleanErrorsOrValidResults) {
  const std::span<const uint8_t> original = GetParam().bytes();
  auto intact = OpenTypeFont::parseStatic(original);
  std::mt19937 random(20261231);
  const int glyphCount = intact->glyphCount();
  std::vector<int64_t> hot;  // starts of the tables worth damaging most
  for (const char* tag : {"CFF ", "MATH", "GSUB", "cmap", "head", "hhea", "maxp"}) hot.push_back(intact->table(tag));
  // 2,500 truncations and 2,500 bit flips per font: 10,000 cases in all.
  for (int c = 0; c < 5000; ++c) {
    std::vector<uint8_t> bytes(original.begin(), original.end());
    std::vector<int> glyphs;
    for (int k = 0; k < 8; ++k) glyphs.push_back(static_cast<int>(random() % (glyphCount + 2)) - 1);
    if (c < 2500) {
      // Short prefixes often, the rest anywhere.
      const size_t keep = c % 2 ? random() % 4096 : random() % bytes.size();
      bytes.resize(keep);
    } else {
      int64_t at;
      switch (c % 3) {
        case 0: at = random() % 4096; break;
        case 1: at = hot[random() % hot.size()] + random() % 512; break;
        default: at = random() % bytes.size(); break;
      }
      at = std::min<int64_t>(at, static_cast<int64_t>(bytes.size()) - 1);
      bytes[at] ^= static_cast<uint8_t>(1u << (random() % 8));
      if (auto g = glyphAt(*intact, at)) glyphs.push_back(*g);
    }
    SCOPED_TRACE("case " + std::to_string(c));
    fuzzing::exerciseFont(std::move(bytes), glyphs);
  }
}

INSTANTIATE_TEST_SUITE_P(Fonts, DamagedFonts,
                         ::testing::Values(Damage{"LatinModern", &latinModernMathBytes},
                                           Damage{"StixTwo", &stixTwoMathBytes}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kolvane::font
