#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "kolvane/font/reader.h"

namespace kolvane::font::detail {

// The chosen cmap subtable, expanded: code point -> glyph, with the first-seen order kept.
struct Cmap {
  std::unordered_map<uint32_t, int> glyphs;
  std::vector<uint32_t> order;
  void put(uint32_t code, int glyph) {
    auto [it, fresh] = glyphs.try_emplace(code, glyph);
    if (fresh) order.push_back(code);
    else it->second = glyph;
  }
};

Cmap parseCmap(const FontReader& reader, int64_t cmap);

}  // namespace kolvane::font::detail
