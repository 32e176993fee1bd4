// CFF structure and the Type 2 charstring interpreter.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>

#include "detail/cff.h"
#include "detail/type2.h"
#include "kolvane/font/opentype.h"
#include "font_builder.h"

namespace kolvane::font {
namespace {

using namespace testing;
using detail::CffIndex;
using detail::Type2;

Bytes cs(const std::string& text) { return charstring(text); }

// Joins the commands with single spaces, giving the form that the expected strings below are
// written in.
std::string text(const std::vector<PathCommand>& commands) {
  std::string s;
  for (const PathCommand& c : commands) {
    if (!s.empty()) s += ' ';
    s += toString(c);
  }
  return s;
}

struct CharstringRun {
  std::vector<PathCommand> commands;
  int stems = 0;
};

// The interpreter on a bare buffer: [empty global INDEX][locals INDEX][charstring].
CharstringRun interpret(const std::string& charstring, const std::vector<std::string>& locals = {}, bool cff2 = false,
              size_t padLocals = 0) {
  // Everything goes into one buffer, and the start of each part is noted as it is appended,
  // because the reader and both INDEXes work with absolute offsets. An empty INDEX is just its
  // two-byte zero count.
  Bytes b;
  b.u16(0);  // empty Global Subrs
  std::vector<Bytes> subrs;
  // The given subroutines come first, so they keep indexes 0, 1 and so on; padding with bare
  // returns only raises the count, which decides the bias that callsubr adds.
  for (const auto& l : locals) subrs.push_back(cs(l));
  while (subrs.size() < padLocals) subrs.push_back(cs("return"));
  const size_t localAt = b.size();
  Bytes index;
  index.u16(static_cast<uint32_t>(subrs.size()));
  if (!subrs.empty()) {
    // Offsets are four bytes wide and count from the byte before the data, which is why the first
    // one is 1.
    index.u8(4);
    uint32_t off = 1;
    index.u32(off);
    // The offset is advanced before it is written, so each entry marks the end of its item: sizes
    // 3 and 2 give 1, 4, 6.
    for (const Bytes& s : subrs) index.u32(off += static_cast<uint32_t>(s.size()));
    for (const Bytes& s : subrs) index.append(s);
  }
  b.append(index);
  const size_t csAt = b.size();
  b.append(cs(charstring));
  const std::vector<uint8_t>& bytes = b.bytes();
  FontReader r(bytes);
  const CffIndex global = CffIndex::read(r, 0);
  const CffIndex local = CffIndex::read(r, static_cast<int64_t>(localAt));
  // A null pointer stands for a font without local subroutines, which is a different case from a
  // call outside the range of an existing INDEX.
  Type2 t(r, global, subrs.empty() && padLocals == 0 ? nullptr : &local, cff2);
  t.run(static_cast<int64_t>(csAt), static_cast<int64_t>(bytes.size()), 0);
  t.finish();
  CharstringRun out;
  out.stems = t.stemCount();
  out.commands = t.takeCommands();
  return out;
}

struct CharstringCase {
  const char* name;
  std::string charstring;
  std::string path;
  bool cff2 = false;
};

class Charstrings : public ::testing::TestWithParam<CharstringCase> {};

TEST_P(Charstrings, DrawThePath) {
  EXPECT_EQ(text(interpret(GetParam().charstring, {}, GetParam().cff2).commands), GetParam().path);
}

// Operands are relative, so the expected paths are running sums. In VhcurvetoEight the first curve
// leaves vertically to (0,1), goes on to (2,4) and ends horizontally at (6,4); the second leaves
// horizontally to (11,4), passes (17,11) and ends vertically at (17,19). In Flex1HorizontalEnds
// the first five pairs sum to (50,1); x dominates, so the last operand 5 extends x to 55 and y
// returns to its starting value 0. An operand beyond what the first stack-clearing operator needs
// is the width, except in CFF2.
INSTANTIATE_TEST_SUITE_P(
    Cases, Charstrings,
    ::testing::Values(
        CharstringCase{"RmovetoDropsWidth", "99 10 20 rmoveto endchar", "M10.0,20.0 Z"},
        CharstringCase{"OnlyFirstClearingOpTakesWidth", "10 20 rmoveto 1 2 3 rmoveto", "M10.0,20.0 Z M11.0,22.0 Z"},
        CharstringCase{"Cff2NeverDropsWidth", "1 2 3 rmoveto", "M1.0,2.0 Z", true},
        CharstringCase{"StemsTakeTheWidthFirst", "50 1 2 3 4 hstem 5 6 rmoveto", "M5.0,6.0 Z"},
        CharstringCase{"HmovetoVmoveto", "7 8 hmoveto 9 vmoveto", "M8.0,0.0 Z M8.0,9.0 Z"},
        CharstringCase{"LinesWithoutMoveto", "10 0 rlineto 5 hlineto", "L10.0,0.0 L15.0,0.0"},
        CharstringCase{"AlternatingLines", "0 0 rmoveto 1 2 3 hlineto 4 5 vlineto",
                       "M0.0,0.0 L1.0,0.0 L1.0,2.0 L4.0,2.0 L4.0,6.0 L9.0,6.0 Z"},
        CharstringCase{"VhcurvetoEight", "0 0 rmoveto 1 2 3 4 5 6 7 8 vhcurveto",
                       "M0.0,0.0 C0.0,1.0 2.0,4.0 6.0,4.0 C11.0,4.0 17.0,11.0 17.0,19.0 Z"},
        CharstringCase{"VhcurvetoNineEndsWithTheExtra", "0 0 rmoveto 1 2 3 4 5 6 7 8 9 vhcurveto",
                       "M0.0,0.0 C0.0,1.0 2.0,4.0 6.0,4.0 C11.0,4.0 17.0,11.0 26.0,19.0 Z"},
        CharstringCase{"HhcurvetoOddStartsWithDy", "0 0 rmoveto 5 1 2 3 4 hhcurveto",
                       "M0.0,0.0 C1.0,5.0 3.0,8.0 7.0,8.0 Z"},
        CharstringCase{"VvcurvetoOddStartsWithDx", "0 0 rmoveto 5 1 2 3 4 vvcurveto",
                       "M0.0,0.0 C5.0,1.0 7.0,4.0 7.0,8.0 Z"},
        CharstringCase{"RcurvelineEndsWithALine", "0 0 rmoveto 1 1 1 1 1 1 5 0 rcurveline",
                       "M0.0,0.0 C1.0,1.0 2.0,2.0 3.0,3.0 L8.0,3.0 Z"},
        CharstringCase{"RlinecurveEndsWithACurve", "0 0 rmoveto 5 0 1 1 1 1 1 1 rlinecurve",
                       "M0.0,0.0 L5.0,0.0 C6.0,1.0 7.0,2.0 8.0,3.0 Z"},
        CharstringCase{"Arithmetic", "6 3 div 2 3 mul 4 1 sub add rmoveto", "M2.0,9.0 Z"},
        CharstringCase{"EqNegExchDrop", "0 0 eq 5 neg exch 7 drop rmoveto", "M-5.0,1.0 Z"},
        CharstringCase{"DivisionByZeroAndRandom", "1 0 div random rmoveto", "M0.0,0.5 Z"},
        CharstringCase{"SqrtRounds", "2 sqrt -4 sqrt rmoveto", "M1.414213562373095,0.0 Z"},
        CharstringCase{"TransientStorage", "7 31 put 9 32 put 31 get 40 get rmoveto", "M7.0,0.0 Z"},
        // [1 2 3] -> index 2 -> [1 2 3 1] -> roll 3 1 -> [1 1 2 3]; the first moveto drops a width.
        CharstringCase{"StackOps", "1 2 3 2 index 3 1 roll rmoveto", "M1.0,2.0 Z"},
        CharstringCase{"IfElseAndLogic", "10 20 1 2 ifelse 1 0 and rmoveto", "M10.0,0.0 Z"},
        CharstringCase{"FixedOperand", "1.5 -2.25 rmoveto", "M1.5,-2.25 Z"},
        CharstringCase{"Flex", "0 0 rmoveto 1 2 3 4 5 6 7 8 9 10 11 12 50 flex",
                       "M0.0,0.0 C1.0,2.0 4.0,6.0 9.0,12.0 C16.0,20.0 25.0,30.0 36.0,42.0 Z"},
        CharstringCase{"Hflex", "0 0 rmoveto 1 2 3 4 5 6 7 hflex",
                       "M0.0,0.0 C1.0,0.0 3.0,3.0 7.0,3.0 C12.0,3.0 18.0,0.0 25.0,0.0 Z"},
        CharstringCase{"Hflex1", "0 0 rmoveto 1 2 3 4 5 6 7 8 9 hflex1",
                       "M0.0,0.0 C1.0,2.0 4.0,6.0 9.0,6.0 C15.0,6.0 22.0,14.0 31.0,0.0 Z"},
        CharstringCase{"Flex1HorizontalEnds", "0 0 rmoveto 10 1 10 1 10 1 10 -1 10 -1 5 flex1",
                       "M0.0,0.0 C10.0,1.0 20.0,2.0 30.0,3.0 C40.0,2.0 50.0,1.0 55.0,0.0 Z"},
        CharstringCase{"FlexWithTooFewOperandsDrawsNothing", "0 0 rmoveto 1 2 3 flex 4 0 rlineto",
                       "M0.0,0.0 L4.0,0.0 Z"},
        CharstringCase{"SeacFormEndchar", "0 0 rmoveto 5 0 rlineto 1 2 3 4 endchar 9 9 rlineto",
                       "M0.0,0.0 L5.0,0.0 Z"},
        CharstringCase{"UnknownOperatorClearsTheStack", "5 5 0x02 1 2 rmoveto", "M1.0,2.0 Z"},
        CharstringCase{"TwoContours", "0 0 rmoveto 5 0 rlineto 10 10 rmoveto 0 5 rlineto endchar",
                       "M0.0,0.0 L5.0,0.0 Z M15.0,10.0 L15.0,15.0 Z"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Type2, HintMasksSkipOneByteForEachEightStems) {
  // 2 horizontal + 2 implied vertical stems: one mask byte (0x15 would be rmoveto if read).
  CharstringRun four = interpret("1 2 3 4 hstem 5 6 7 8 hintmask 0x15 1 2 rmoveto");
  EXPECT_EQ(four.stems, 4);
  EXPECT_EQ(text(four.commands), "M1.0,2.0 Z");
  // Ten operands make five horizontal stems, and the eight before hintmask make four implied
  // vertical ones. Nine stems need two mask bytes; if only one were skipped, the second 0x15 would
  // run as a moveto.
  CharstringRun nine = interpret("1 2 3 4 5 6 7 8 9 10 hstemhm 11 12 13 14 15 16 17 18 hintmask 0x15 0x15 1 2 rmoveto");
  EXPECT_EQ(nine.stems, 9);
  EXPECT_EQ(text(nine.commands), "M1.0,2.0 Z");
}

// callsubr adds a bias to its operand: 107 below 1,240 subroutines and 1,131 from there on. Both
// -107 with 100 entries and -1131 with 1,240 entries therefore select subroutine 0, the only one
// that draws.
TEST(Type2, SubroutineBias) {
  CharstringRun hundred = interpret("-107 callsubr", {"0 0 rmoveto 3 0 rlineto return"}, false, 100);
  EXPECT_EQ(text(hundred.commands), "M0.0,0.0 L3.0,0.0 Z");
  CharstringRun many = interpret("-1131 callsubr", {"0 0 rmoveto 4 0 rlineto return"}, false, 1240);
  EXPECT_EQ(text(many.commands), "M0.0,0.0 L4.0,0.0 Z");
  // Out of range after biasing, or without local subroutines: ignored.
  EXPECT_EQ(text(interpret("0 0 rmoveto 500 callsubr 1 0 rlineto", {"9 9 rlineto"}).commands), "M0.0,0.0 L1.0,0.0 Z");
  EXPECT_EQ(text(interpret("0 0 rmoveto 5 callsubr 1 0 rlineto").commands), "M0.0,0.0 L1.0,0.0 Z");
  // The stack is shared across levels; endchar in a subroutine ends the glyph.
  EXPECT_EQ(text(interpret("3 4 -107 callsubr 9 9 rlineto", {"rmoveto endchar"}).commands), "M3.0,4.0 Z");
}

// Returns the message so that a test can compare the exact reason. Other exception types pass
// through and fail the test by themselves, and the fixed text for no exception makes a missing
// failure show up in the comparison.
std::string failureOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const FontFormatException& e) {
    return e.message();
  }
  return "(no failure)";
}

TEST(Type2, Limits) {
  // Subroutine 0 calls itself, so only the nesting limit can end this run.
  EXPECT_EQ(failureOf([] { interpret("-107 callsubr", {"-107 callsubr"}); }), "CFF subroutines too deep");
  // Six levels, each calling the next twenty times: far more than 65,536 tokens.
  std::vector<std::string> fan;
  for (int level = 0; level < 5; ++level) {
    std::string s;
    // The operand is the next level's index minus the bias of 107: level 0 pushes -106 and so
    // calls subroutine 1. Five levels of twenty calls would reach the last subroutine 20^5 =
    // 3,200,000 times, while the nesting stays shallow enough that the length limit is the one
    // reported.
    for (int k = 0; k < 20; ++k) s += std::to_string(level + 1 - 107) + " callsubr ";
    fan.push_back(s);
  }
  fan.push_back("1 1 rlineto");
  EXPECT_EQ(failureOf([&] { interpret("-107 callsubr", fan); }), "CFF charstring too long");
  // A moveto without its operands is damage, not a read past the stack.
  EXPECT_EQ(failureOf([] { interpret("rmoveto"); }), "CFF charstring operand missing");
  EXPECT_EQ(failureOf([] { interpret("5 rmoveto"); }), "CFF charstring operand missing");
  EXPECT_EQ(failureOf([] { interpret("hmoveto"); }), "CFF charstring operand missing");
}

// ---- structure ----

Bytes dictReal(std::string nibbles) {
  // Encodes a DICT real, given as hex digits, behind its prefix byte 30. The nibble f ends the
  // number, so it is added when absent; the argument must not be empty, because back() is read
  // first.
  if (nibbles.back() != 'f') nibbles += 'f';
  Bytes b;
  b.u8(30);
  for (size_t i = 0; i < nibbles.size(); i += 2) {
    const int hi = std::stoi(nibbles.substr(i, 1), nullptr, 16);
    // An odd number of nibbles is filled up with another f to complete the last byte: "e2a5f"
    // becomes e2 a5 ff.
    const int lo = i + 1 < nibbles.size() ? std::stoi(nibbles.substr(i + 1, 1), nullptr, 16) : 0xf;
    b.u8(static_cast<uint8_t>(hi << 4 | lo));
  }
  return b;
}

TEST(CffDict, OperandsAndFailures) {
  auto parse = [](const Bytes& b, const std::function<int(int)>* regions = nullptr) {
    // The reader works on the builder's own bytes, so the Bytes argument has to live until
    // parseDict returns; a temporary in the call does.
    const std::vector<uint8_t>& v = b.bytes();
    return detail::parseDict(FontReader(v), 0, static_cast<int64_t>(v.size()), regions);
  };
  // Covers three operand encodings. In the real, a is the decimal point and c a negative exponent,
  // so 1a5c3 is 1.5E-3. Byte 28 introduces a 16-bit integer, and 247 followed by 0 is (247 - 247)
  // * 256 + 0 + 108 = 108. The two-byte operator 12 7 is stored under the key 1207.
  auto d = parse(Bytes().append(dictReal("1a5c3f")).u8(17).u8(28).i16(-300).u8(247).u8(0).u8(12).u8(7));
  EXPECT_DOUBLE_EQ(d.at(17)[0], 0.0015);
  EXPECT_EQ(d.at(1207), (std::vector<double>{-300, 108}));
  // A real holding nothing but its terminator reads as 0 and is not an error.
  EXPECT_EQ(parse(Bytes().append(dictReal("f")).u8(17)).at(17)[0], 0);
  EXPECT_EQ(parse(Bytes().append(dictReal("e2a5f")).u8(17)).at(17)[0], -2.5);
  EXPECT_EQ(failureOf([&] { parse(Bytes().u8(31)); }), "Invalid CFF DICT byte 31");
  EXPECT_EQ(failureOf([&] { parse(Bytes().u8(255)); }), "Invalid CFF DICT byte 255");
  const std::function<int(int)> one = [](int) { return 1; };
  // With one region, each blended value has one delta. The stack 100, 10, 1 therefore means one
  // value, 100, with the delta 10; the blend leaves the 100 for operator 19.
  EXPECT_EQ(parse(Bytes().append(csInt(100)).append(csInt(10)).append(csInt(1)).u8(23).u8(19), &one).at(19),
            std::vector<double>{100});
  EXPECT_EQ(detail::matrixOf(parse(Bytes().append(csInt(1)).append(csInt(0)).append(csInt(0)).append(csInt(1))
                                       .append(csInt(0)).u8(12).u8(7))),
            std::nullopt);  // five operands: no matrix
}

// Both failures surface while the font is being constructed, before any glyph is requested. The
// second table has no Top DICT to read, so the request for INDEX item 0 is what fails.
TEST(CffFont, StructureFailures) {
  CffContents noCharStrings;
  noCharStrings.charStrings = {cs("endchar")};
  noCharStrings.withCharStrings = false;
  const std::vector<uint8_t> a = cff(noCharStrings);
  EXPECT_EQ(failureOf([&] { detail::CffFont(FontReader(a), 0); }), "CFF has no CharStrings");
  CffContents emptyTop;
  emptyTop.charStrings = {cs("endchar")};
  emptyTop.emptyTopDictIndex = true;
  const std::vector<uint8_t> b = cff(emptyTop);
  EXPECT_EQ(failureOf([&] { detail::CffFont(FontReader(b), 0); }), "CFF INDEX item 0 out of range (0)");
}

// Checks the whole way from an sfnt to a scaled outline. The matrix factor 0.002 times 1000 units
// per em is 2, so the start (10,20) becomes (20,40) and the line's end (40,20) becomes (80,40).
TEST(CffFont, OutlinesThroughTheFont) {
  CffContents contents;
  contents.charStrings = {cs("endchar"), cs("10 20 rmoveto 30 0 rlineto endchar")};
  // FontMatrix 0.002 0 0 0.002 0 0: twice the usual scale.
  contents.topDictExtra = Bytes().append(dictReal("a002")).append(csInt(0)).append(csInt(0)).append(dictReal("a002"))
                          .append(csInt(0)).append(csInt(0)).u8(12).u8(7);
  auto font = OpenTypeFont::parse(sfnt({{"CFF ", cff(contents)}, {"head", head(1000)}}, 0x4F54544F));
  EXPECT_EQ(text(font->outline(1).commands()), "M20.0,40.0 L80.0,40.0 Z");
  // A charstring with only endchar draws nothing and gives an empty path, the same result as a
  // glyph index outside the font.
  EXPECT_TRUE(font->outline(0).empty());
  EXPECT_TRUE(font->outline(2).empty());   // == CharStrings count
  EXPECT_TRUE(font->outline(-1).empty());
  // Comparing addresses shows that repeated calls return a reference to the same stored outline,
  // not a newly built one.
  EXPECT_EQ(&font->outline(1), &font->outline(1));
}

TEST(CffFont, FontMatrixRules) {
  const GlyphPath path({MoveTo{1, 2}, CubicTo{3, 4, 5, 6, 7, 8}, ClosePath{}});
  // At 1000 units per em a scale of 0.001 multiplies by 1, so the commands must come back
  // unchanged, just as they do with no matrix.
  EXPECT_TRUE(detail::applyFontMatrix(path, detail::FontMatrix{0.001, 0, 0, 0.001, 0, 0}, 1000).sameCommands(path));
  EXPECT_TRUE(detail::applyFontMatrix(path, std::nullopt, 1000).sameCommands(path));
  // After scaling by 1000 the rule is x' = x + 0.5y + 10 and y' = y. The start (1,2) gives 1 + 1 +
  // 10 = 12, and the end (7,8) gives 7 + 4 + 10 = 21. Control points go through the same mapping.
  const GlyphPath skewed = detail::applyFontMatrix(path, detail::FontMatrix{0.001, 0, 0.0005, 0.001, 0.01, 0}, 1000);
  EXPECT_EQ(text(skewed.commands()), "M12.0,2.0 C15.0,4.0 18.0,6.0 21.0,8.0 Z");
  // An FD matrix [1 0 0 1 0 0] under a Top DICT [0.001 ...] composes to [0.001 ...].
  EXPECT_EQ(detail::multiply({1, 0, 0, 1, 0, 0}, {0.001, 0, 0, 0.001, 0, 0}),
            (detail::FontMatrix{0.001, 0, 0, 0.001, 0, 0}));
  // The order of the arguments matters: the first matrix is applied first. Its shift of 10 is
  // scaled by the second matrix to 0.01, while the second's own shift of 5 is added unscaled.
  EXPECT_EQ(detail::multiply({2, 0, 0, 2, 10, 0}, {0.001, 0, 0, 0.001, 0, 5}),
            (detail::FontMatrix{0.002, 0, 0, 0.002, 0.01, 5}));
}

TEST(CffFont, FdSelect) {
  // Format 3: ranges [0, 2) -> 1, [2, 9) -> 2 with 5 glyphs: only up to the last glyph.
  const std::vector<uint8_t> f3 = Bytes().u8(3).u16(2).u16(0).u8(1).u16(2).u8(2).u16(9);
  EXPECT_EQ(detail::parseFdSelect(FontReader(f3), 0, 5, false), (std::vector<int>{1, 1, 2, 2, 2}));
  // Format 0 is a plain list with one byte for each glyph and no ranges.
  const std::vector<uint8_t> f0 = Bytes().u8(0).u8(3).u8(1).u8(4);
  EXPECT_EQ(detail::parseFdSelect(FontReader(f0), 0, 3, false), (std::vector<int>{3, 1, 4}));
  // Format 4 has the range layout of format 3 with wider fields. The single range covers glyphs 0
  // and 1 and ends at 2, so the third glyph keeps the default 0.
  const std::vector<uint8_t> f4 = Bytes().u8(4).u32(1).u32(0).u16(7).u32(2);
  EXPECT_EQ(detail::parseFdSelect(FontReader(f4), 0, 3, true), (std::vector<int>{7, 7, 0}));
  // The same bytes give all zeros when the last argument is false: format 4 is accepted only when
  // it is true, and otherwise every glyph falls back to 0.
  EXPECT_EQ(detail::parseFdSelect(FontReader(f4), 0, 3, false), (std::vector<int>{0, 0, 0}));
}

}  // namespace
}  // namespace kolvane::font

namespace kolvane::font {
namespace {

// A CFF2 table: one FD whose Private DICT blends a value, charstrings that blend and switch
// vsindex, and a variation store with one region peaking at wght = 1.
Bytes cff2Table(const std::vector<Bytes>& charStrings) {
  // A CFF2 INDEX has a 32-bit count where CFF has 16 bits. An empty one stops after the count,
  // hence the early return before the offset size.
  auto index32 = [](const std::vector<Bytes>& items) {
    Bytes b;
    b.u32(static_cast<uint32_t>(items.size()));
    if (items.empty()) return b;
    b.u8(4);
    uint32_t off = 1;
    b.u32(off);
    for (const Bytes& it : items) b.u32(off += static_cast<uint32_t>(it.size()));
    for (const Bytes& it : items) b.append(it);
    return b;
  };
  // Item variation store: one region (0, 1, 1) on one axis; two data tables of one region each.
  Bytes store;
  // The offsets count from the start of the store. This header takes 2 + 4 + 2 + 2 * 4 = 16 bytes,
  // the region list 2 + 2 + 3 * 2 = 10, and each data table 8, which gives 16, 26 and 34. Changing
  // one part means changing the offsets after it.
  store.u16(1).u32(16).u16(2).u32(26).u32(26 + 8);
  store.u16(1).u16(1).f2dot14(0).f2dot14(1).f2dot14(1);                 // region list at 16
  store.u16(0).u16(0).u16(1).u16(0);                                       // data 0 at 26: region 0
  store.u16(0).u16(0).u16(1).u16(0);                                       // data 1 at 34: region 0
  Bytes vstore;
  // In CFF2 the store is preceded by its own 16-bit length, so the offsets inside it do not count
  // these two bytes.
  vstore.u16(static_cast<uint32_t>(store.size())).append(store);
  // BlueValues 100 with one delta: the blend keeps 100 and drops the delta.
  const Bytes privateDict = Bytes().append(csInt(100)).append(csInt(10)).append(csInt(1)).u8(23).u8(6);
  // The zero offset is a placeholder: this first version serves only to measure the FDArray, whose
  // size is needed to place what follows it.
  const Bytes fdDict = Bytes().append(dictInt(static_cast<int32_t>(privateDict.size()))).append(dictInt(0)).u8(18);
  const Bytes fdArray = index32({fdDict});
  const Bytes charStringIndex = index32(charStrings);
  const Bytes globals = index32({});
  // Top DICT with fixed-size operands: CharStrings, FDArray, vstore.
  auto top = [](uint32_t cs, uint32_t fda, uint32_t vs) {
    return Bytes().append(dictInt(static_cast<int32_t>(cs))).u8(17).append(dictInt(static_cast<int32_t>(fda)))
        .u8(12).u8(36).append(dictInt(static_cast<int32_t>(vs))).u8(24);
  };
  // The Top DICT holds offsets that depend on its own size. Its operands have a fixed width, so
  // measuring it with zeros gives the final size and breaks the circle.
  const uint32_t topSize = static_cast<uint32_t>(top(0, 0, 0).size());
  // The header takes five bytes: two for the version, one for the header size and two for the Top
  // DICT length.
  const uint32_t globalsAt = 5 + topSize;
  const uint32_t csAt = globalsAt + static_cast<uint32_t>(globals.size());
  const uint32_t fdaAt = csAt + static_cast<uint32_t>(charStringIndex.size());
  const uint32_t vsAt = fdaAt + static_cast<uint32_t>(fdArray.size());
  const uint32_t privAt = vsAt + static_cast<uint32_t>(vstore.size());
  // The FD's Private offset is only known now: rebuild the FDArray with it (same size).
  const Bytes fd2 = Bytes().append(dictInt(static_cast<int32_t>(privateDict.size()))).append(dictInt(static_cast<int32_t>(privAt))).u8(18);
  Bytes b;
  // The parts must be appended in exactly the order used to compute the offsets above: globals,
  // charstrings, FDArray, variation store, Private DICT.
  b.u8(2).u8(0).u8(5).u16(topSize).append(top(csAt, fdaAt, vsAt)).append(globals).append(charStringIndex)
      .append(index32({fd2})).append(vstore).append(privateDict);
  return b;
}

TEST(Cff2Font, BlendsAtTheInstanceAndKeepsDefaultsOtherwise) {
  // In the first glyph the count 1 makes blend take only 200 and its delta 10, leaving 100 below
  // them untouched. The second glyph selects the other data table, which points at the same
  // region.
  const Bytes table = cff2Table({cs("100 200 10 1 blend rmoveto 50 0 rlineto"),
                                 cs("1 vsindex 0 0 rmoveto 5 -2 1 blend 0 rlineto"),
                                 cs("0 0 rmoveto 1 2 3 9 blend 4 0 rlineto"),
                                 cs("5 1 vsindex 0 0 rmoveto 1 0 rlineto")});
  auto root = OpenTypeFont::parse(sfnt({{"CFF2", table}, {"head", head()}, {"fvar", fvar({{"wght", 100, 400, 900}})}},
                                       0x4F54544F));
  // At the default weight 400 the region contributes nothing, so 200 stays 200.
  EXPECT_EQ(text(root->outline(0).commands()), "M100.0,200.0 L150.0,200.0 Z");
  auto bold = root->instance({{"wght", 900}});
  EXPECT_EQ(text(bold->outline(0).commands()), "M100.0,210.0 L150.0,210.0 Z");
  // 650 lies halfway between the default 400 and the maximum 900, so half the delta applies: 200 +
  // 0.5 * 10 = 205. At 900 all of it applies, giving 210.
  auto semi = root->instance({{"wght", 650}});
  EXPECT_EQ(text(semi->outline(0).commands()), "M100.0,205.0 L150.0,205.0 Z");
  // The blended operand is 5 - 2 = 3, the length of the line.
  EXPECT_EQ(text(bold->outline(1).commands()), "M0.0,0.0 L3.0,0.0 Z");
  // A blend asking for more operands than there are clears the stack.
  EXPECT_EQ(text(bold->outline(2).commands()), "M0.0,0.0 L4.0,0.0 Z");
  // vsindex clears what is left on the stack.
  EXPECT_EQ(text(root->outline(3).commands()), "M0.0,0.0 L1.0,0.0 Z");
  EXPECT_TRUE(root->outline(4).empty());
}

TEST(Cff2Font, MissingCharStrings) {
  Bytes b;
  // The Top DICT is zero bytes long and an empty global INDEX follows, so the header is well
  // formed and the only thing lacking is the CharStrings offset.
  b.u8(2).u8(0).u8(5).u16(0).u32(0);
  EXPECT_EQ(failureOf([&] { detail::Cff2Font(FontReader(b.bytes()), 0); }), "CFF2 has no CharStrings");
}

}  // namespace
}  // namespace kolvane::font

namespace kolvane::font {
namespace {

// All three glyphs run the same kind of charstring and call local subroutine 0, so differences in
// their outlines can come only from the FD that each is assigned to.
TEST(CffFont, CidKeyedFontsPickTheirFdSubroutinesAndMatrix) {
  // FD 0: subroutine draws a 10-unit line, no matrix (the Top DICT's 0.001 applies).
  // FD 1: subroutine draws a 20-unit line, FontMatrix [2 0 0 2 0 0] composed with the top one.
  const Bytes identity = Bytes().append(csInt(1)).append(csInt(0)).append(csInt(0)).append(csInt(1))
                             .append(csInt(0)).append(csInt(0));
  const Bytes twice = Bytes().append(csInt(2)).append(csInt(0)).append(csInt(0)).append(csInt(2))
                          .append(csInt(0)).append(csInt(0));
  Bytes top;
  top.u8(30).u8(0xa0).u8(0x01).u8(0xff);  // 0.001
  top.append(csInt(0)).append(csInt(0));
  top.u8(30).u8(0xa0).u8(0x01).u8(0xff);
  top.append(csInt(0)).append(csInt(0));
  // The pairs give a first glyph and its FD: glyph 0 uses FD 0, and glyphs 1 and 2 use FD 1. FD 0
  // carries an identity matrix, which leaves the top matrix unchanged when the two are composed.
  const Bytes table = cidCff({cs("0 0 rmoveto -107 callsubr endchar"), cs("0 0 rmoveto -107 callsubr endchar"),
                              cs("0 0 rmoveto -107 callsubr endchar")},
                             {{{cs("10 0 rlineto return")}, identity}, {{cs("20 0 rlineto return")}, twice}},
                             {{0, 0}, {1, 1}}, top);
  auto font = OpenTypeFont::parse(sfnt({{"CFF ", table}, {"head", head(1000)}}, 0x4F54544F));
  EXPECT_EQ(text(font->outline(0).commands()), "M0.0,0.0 L10.0,0.0 Z");
  // The subroutine's 20 units are doubled by the FD matrix, and 0.001 times 1000 units per em
  // cancels out, so the line is 40 long.
  EXPECT_EQ(text(font->outline(1).commands()), "M0.0,0.0 L40.0,0.0 Z");
  EXPECT_EQ(text(font->outline(2).commands()), "M0.0,0.0 L40.0,0.0 Z");
  const detail::CffFont* cff = font->cff();
  // This has to be an ASSERT, which ends the test here, because the lines below dereference the
  // pointer.
  ASSERT_NE(cff, nullptr);
  EXPECT_EQ(cff->fdSelect(), (std::vector<int>{0, 1, 1}));
  EXPECT_EQ(cff->fontMatrix(0), (detail::FontMatrix{0.001, 0, 0, 0.001, 0, 0}));
  EXPECT_EQ(cff->fontMatrix(1), (detail::FontMatrix{0.002, 0, 0, 0.002, 0, 0}));
}

}  // namespace
}  // namespace kolvane::font
