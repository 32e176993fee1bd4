// Writes small built fonts into a folder as fuzzer seeds: CFF with subroutines and hint masks,
// TrueType with composites, and a variable TrueType font with gvar.
#include <cstdio>
#include <fstream>
#include <string>

#include "font_builder.h"

using namespace kolvane::font::testing;

namespace {
// The temporary stream closes at the end of the statement, so the file is flushed before the
// function returns. The folder has to exist already, since an ofstream creates files but not
// folders.
void write(const std::string& dir, const std::string& name, const std::vector<uint8_t>& bytes) {
  std::ofstream(dir + "/" + name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                          static_cast<std::streamsize>(bytes.size()));
}

// Both font flavours start from these tables. The cmap sends 0x41..0x43 to glyphs 1..3, so callers
// need at least 4 glyphs; the format 4 delta 1 - 0x41 turns 0x41 into 1.
Tables basics(int glyphs) {
  std::vector<std::pair<int, int>> metrics(glyphs, {500, 10});
  return {{"head", head()},
          {"maxp", maxp(glyphs)},
          {"hhea", hhea(glyphs)},
          {"hmtx", hmtx(metrics)},
          {"cmap", cmap({{3, 10, cmapFormat12({{0x41, 0x43, 1}, {0x1D465, 0x1D465, 2}})},
                         {3, 1, cmapFormat4({{0x41, 0x43, 1 - 0x41, {}}})}})},
          {"name", name({{3, 0x409, 1, "Seed"}})}};
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUT_DIR\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];

  CffContents contents;
  // Type 2 charstrings bias subroutine numbers by 107 for lists this short, so -107 calls local
  // subroutine 0 and -106 calls 1. The four operands before hintmask are implicit vertical stems;
  // with the two horizontal ones they need one mask byte.
  contents.charStrings = {charstring("endchar"),
                      charstring("50 10 20 30 40 hstemhm 1 2 3 4 hintmask 0xC0 100 200 rmoveto -107 callsubr endchar"),
                      charstring("0 0 rmoveto 1 2 3 4 5 6 7 8 9 10 11 12 50 flex 1 2 3 4 5 6 7 hflex -106 callsubr"),
                      charstring("0 0 rmoveto 2 sqrt 3 mul 1 2 3 3 1 roll 5 31 put 31 get 10 10 rlineto endchar")};
  contents.localSubrs = {charstring("10 0 rlineto 0 10 rlineto 1 2 3 4 5 6 rrcurveto return"),
                     charstring("1 2 3 4 5 6 7 8 vhcurveto -105 callgsubr return")};
  contents.globalSubrs = {charstring("5 5 rlineto return")};
  Tables cffFont = basics(4);
  cffFont.emplace_back("CFF ", cff(contents));
  write(dir, "seed-cff.otf", sfnt(cffFont, 0x4F54544F));

  const Bytes tri = simpleGlyph({{{0, 0, true}, {100, 0, false}, {100, 100, true}, {0, 100, false}}});
  // Glyph 3 names itself as its second component, which adds a reference cycle to the nesting from
  // glyph 3 through glyph 2 to glyph 1.
  auto [glyf, loca] = glyfLoca({Bytes(), tri, compositeGlyph({{1, 10, 20, true, 0.5}, {1, 0, 0, false}}),
                                compositeGlyph({{2, 5, 5}, {3, 0, 0}})});
  Tables ttf = basics(4);
  ttf.emplace_back("glyf", glyf);
  ttf.emplace_back("loca", loca);
  write(dir, "seed-glyf.ttf", sfnt(ttf));

  // One tuple at wght = 1 moving point 1 and the advance phantom.
  Bytes data;
  data.u16(1).u16(10);
  Bytes serialized;
  // Point numbers are stored as differences: 1, then 1 + 4 = 5, the second phantom after the real
  // points 0..3. The x deltas are 40 and 20, the y deltas 0.
  serialized.u8(2).u8(0x01).u8(1).u8(4).u8(0x01).u8(40).u8(20).u8(0x01).u8(0).u8(0);
  data.u16(static_cast<uint32_t>(serialized.size())).u16(0xA000).f2dot14(1.0).append(serialized);
  Bytes gvar;
  gvar.u16(1).u16(0).u16(1).u16(0).u32(32).u16(4).u16(0).u32(32);
  gvar.u16(0);
  for (int i = 0; i < 4; ++i) gvar.u16(static_cast<uint32_t>(data.size() / 2));
  while (gvar.size() < 32) gvar.u8(0);
  gvar.append(data);
  // The list grows in place, so seed-glyf.ttf must be written before this point or it would carry
  // the variation tables too.
  ttf.emplace_back("fvar", fvar({{"wght", 100, 400, 900}, {"wdth", 75, 100, 125}}));
  ttf.emplace_back("avar", avar({{{-1, -1}, {0, 0}, {0.5, 0.25}, {1, 1}}, {}}));
  ttf.emplace_back("gvar", gvar);
  write(dir, "seed-gvar.ttf", sfnt(ttf));
  return 0;
}
