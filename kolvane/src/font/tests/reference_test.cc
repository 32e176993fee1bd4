// Checks the reader against HarfBuzz (MATH, cmap, advances) and FreeType (cmap, outline bounds)
// on every glyph of both embedded fonts and of a variable TrueType font at a few locations.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MULTIPLE_MASTERS_H
#include FT_OUTLINE_H
#include FT_BBOX_H
#include <gtest/gtest.h>
#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "kolvane/font/math_font.h"
#include "kolvane/font/math_table.h"
#include "kolvane/font/opentype.h"

namespace kolvane::font {
namespace {

// Opens the same bytes in HarfBuzz and FreeType. Neither library copies them here, so the buffer
// must outlive this object. A new HarfBuzz font is scaled to the units per em, so its results are
// in font units and can be compared without conversion.
struct Reference {
  explicit Reference(std::span<const uint8_t> bytes) {
    blob = hb_blob_create(reinterpret_cast<const char*>(bytes.data()), static_cast<unsigned>(bytes.size()),
                          HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    face = hb_face_create(blob, 0);
    font = hb_font_create(face);
    FT_Init_FreeType(&library);
    FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &ftFace);
  }
  ~Reference() {
    // The FreeType face goes before its library, which would otherwise free it first. The HarfBuzz
    // objects are released in the reverse order of their creation.
    FT_Done_Face(ftFace);
    FT_Done_FreeType(library);
    hb_font_destroy(font);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
  }
  hb_blob_t* blob;
  hb_face_t* face;
  hb_font_t* font;
  FT_Library library;
  FT_Face ftFace = nullptr;
};

// The font is held as a function, so it is fetched when a test runs and not while the cases are
// being registered. The glyph count is an expected value and also tells the two fonts apart in the
// kern check.
struct MathCase {
  const char* name;
  const MathFont& (*font)();
  int glyphCount;
};

class EmbeddedReference : public ::testing::TestWithParam<MathCase> {
 protected:
  const MathFont& font() const { return GetParam().font(); }
  const OpenTypeFont& ot() const { return font().font(); }
};

TEST_P(EmbeddedReference, MathConstantsEqualHarfBuzz) {
  Reference ref(ot().bytes());
  const auto& names = MathConstants::names();
  ASSERT_EQ(names.size(), 56u);
  for (size_t i = 0; i < names.size(); ++i) {
    // The cast works because the names follow the table order and HarfBuzz numbers its constants
    // the same way.
    EXPECT_EQ(font().math().constants()[names[i]],
              hb_ot_math_get_constant(ref.font, static_cast<hb_ot_math_constant_t>(i)))
        << names[i];
  }
  EXPECT_EQ(font().math().minConnectorOverlap(), hb_ot_math_get_min_connector_overlap(ref.font, HB_DIRECTION_TTB));
}

TEST_P(EmbeddedReference, PerGlyphMathDataEqualsHarfBuzz) {
  Reference ref(ot().bytes());
  const MathTable& math = font().math();
  ASSERT_EQ(ot().glyphCount(), GetParam().glyphCount);
  int kerned = 0, constructions = 0, assemblies = 0;
  for (int g = 0; g < ot().glyphCount(); ++g) {
    SCOPED_TRACE("glyph " + std::to_string(g));
    // HarfBuzz returns 0 for a glyph without a correction, so an absent value is compared as 0.
    EXPECT_EQ(math.italicsCorrection(g).value_or(0), hb_ot_math_get_glyph_italics_correction(ref.font, g));
    // Absent accents are left out of the comparison, because HarfBuzz then answers with half the
    // advance while this reader reports no value.
    if (auto accent = math.topAccentAttachment(g)) {
      EXPECT_EQ(*accent, hb_ot_math_get_glyph_top_accent_attachment(ref.font, g));
    }
    const MathKernInfo* info = math.kernInfo(g);
    // The corner index is shared by both sides: 0 to 3 are top right, top left, bottom right and
    // bottom left.
    for (int c = 0; c < 4; ++c) {
      const auto corner = static_cast<hb_ot_math_kern_t>(c);
      hb_ot_math_kern_entry_t entries[64];
      unsigned count = 64;
      // The return value is the full number of entries, while count is cut down to what fitted in
      // the array. Sizes are therefore compared with total, and the loops run to count.
      const unsigned total = hb_ot_math_get_glyph_kernings(ref.font, g, corner, 0, &count, entries);
      const MathKern* kern = info && info->corners[c] ? &*info->corners[c] : nullptr;
      if (!kern) {
        // HarfBuzz reports nothing for an absent kern.
        EXPECT_EQ(total, 0u);
        continue;
      }
      ++kerned;
      ASSERT_EQ(total, kern->kerns.size());
      for (unsigned k = 0; k < count; ++k) {
        EXPECT_EQ(entries[k].kern_value, kern->kerns[k]);
        // There is one height fewer than there are kerns, so the last entry has no height to
        // compare and reading one would run past the vector.
        if (k + 1 < count) {
          EXPECT_EQ(entries[k].max_correction_height, kern->heights[k]);
        }
      }
      // Between and around the correction heights (at a height itself HarfBuzz takes the lower
      // entry, this reader the upper one).
      std::vector<int> probes = {-100000, 100000};
      // The two far probes reach the first and last kern even when there are no heights at all.
      for (int h : kern->heights) probes.insert(probes.end(), {h - 1, h + 1});
      for (int h : probes) EXPECT_EQ(kern->at(h), hb_ot_math_get_glyph_kerning(ref.font, g, corner, h)) << h;
    }
    // Top-to-bottom selects the vertical constructions and left-to-right the horizontal ones, for
    // variants and assembly alike.
    for (bool vertical : {true, false}) {
      const hb_direction_t dir = vertical ? HB_DIRECTION_TTB : HB_DIRECTION_LTR;
      const GlyphConstruction* c = vertical ? math.verticalConstruction(g) : math.horizontalConstruction(g);
      hb_ot_math_glyph_variant_t variants[128];
      unsigned vcount = 128;
      const unsigned vtotal = hb_ot_math_get_glyph_variants(ref.font, g, dir, 0, &vcount, variants);
      hb_ot_math_glyph_part_t parts[64];
      unsigned pcount = 64;
      hb_position_t italic = 0;
      const unsigned ptotal = hb_ot_math_get_glyph_assembly(ref.font, g, dir, 0, &pcount, parts, &italic);
      // No construction on this side must mean that HarfBuzz finds neither variants nor an
      // assembly; a construction with no parts is handled further down by comparing sizes.
      if (!c) {
        EXPECT_EQ(vtotal, 0u);
        EXPECT_EQ(ptotal, 0u);
        continue;
      }
      ++constructions;
      ASSERT_EQ(vtotal, c->variants.size());
      for (unsigned i = 0; i < vcount; ++i) {
        EXPECT_EQ(variants[i].glyph, static_cast<hb_codepoint_t>(c->variants[i].glyph));
        EXPECT_EQ(variants[i].advance, c->variants[i].advance);
      }
      ASSERT_EQ(ptotal, c->parts.size());
      // Counted apart from the constructions, since a construction may hold variants only.
      if (ptotal) ++assemblies;
      EXPECT_EQ(italic, c->italicsCorrection);
      for (unsigned i = 0; i < pcount; ++i) {
        EXPECT_EQ(parts[i].glyph, static_cast<hb_codepoint_t>(c->parts[i].glyph));
        EXPECT_EQ(parts[i].start_connector_length, c->parts[i].startConnector);
        EXPECT_EQ(parts[i].end_connector_length, c->parts[i].endConnector);
        EXPECT_EQ(parts[i].full_advance, c->parts[i].fullAdvance);
        EXPECT_EQ((parts[i].flags & HB_OT_MATH_GLYPH_PART_FLAG_EXTENDER) != 0, c->parts[i].extender);
      }
    }
  }
  // The fonts carry all three kinds of data; a reader that finds none would pass trivially.
  if (GetParam().glyphCount == 6760) {
    EXPECT_GT(kerned, 10);  // Latin Modern Math has no cut-in kerns
  }
  EXPECT_GT(constructions, 50);
  EXPECT_GT(assemblies, 10);
}

// Checks the mapping both ways. Each character FreeType lists must give the same glyph here, and
// the equal counts then show that this reader lists no extra ones. The second loop checks the
// listed characters against HarfBuzz.
TEST_P(EmbeddedReference, CmapEqualsHarfBuzzAndFreeType) {
  Reference ref(ot().bytes());
  ASSERT_EQ(FT_Select_Charmap(ref.ftFace, FT_ENCODING_UNICODE), 0);
  const std::vector<uint32_t> cps = ot().codePoints();
  size_t ftCount = 0;
  FT_UInt index = 0;
  // FreeType signals the end of the list with glyph index 0, so the loop tests the index and not
  // the character code.
  for (FT_ULong c = FT_Get_First_Char(ref.ftFace, &index); index != 0; c = FT_Get_Next_Char(ref.ftFace, c, &index)) {
    ++ftCount;
    EXPECT_EQ(ot().glyphForCodePoint(c), static_cast<int>(index)) << std::hex << c;
  }
  EXPECT_EQ(cps.size(), ftCount);
  for (uint32_t cp : cps) {
    // Starts at 0 so that a character HarfBuzz does not know compares as glyph 0.
    hb_codepoint_t g = 0;
    hb_font_get_nominal_glyph(ref.font, cp, &g);
    EXPECT_EQ(ot().glyphForCodePoint(cp), static_cast<int>(g)) << std::hex << cp;
  }
}

// Bounds of FreeType's decoded outline, by sampling every segment densely. FT_Outline_Get_BBox
// itself is not used: in FreeType 2.12 it misses the extremum of a few cubics (Latin Modern
// Math's arrows 2874..2885 come out up to 2.4 units too narrow).
struct Sampler {
  // The current pen position, which is the start of the next segment. The decomposition callbacks
  // receive the other points but not this one.
  double x = 0, y = 0;
  // The limits start inverted, so the first point added replaces all four.
  double xMin = 1e300, yMin = 1e300, xMax = -1e300, yMax = -1e300;
  void add(double px, double py) {
    xMin = std::min(xMin, px), xMax = std::max(xMax, px);
    yMin = std::min(yMin, py), yMax = std::max(yMax, py);
  }
  static Sampler& of(void* user) { return *static_cast<Sampler*>(user); }
};

// Returns no value if FreeType cannot load or walk the glyph, and a zero box for a glyph without
// points, as an empty path has here. It leaves the glyph loaded in the face, and callers read its
// advance and contour count from there afterwards.
std::optional<GlyphBounds> freetypeBounds(FT_Face face, int g) {
  // Without scaling, FreeType gives outline and metrics in font units, and without hinting the
  // points stay where the font puts them.
  if (FT_Load_Glyph(face, g, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return std::nullopt;
  FT_Outline& outline = face->glyph->outline;
  if (outline.n_points == 0) return GlyphBounds{};
  // The nearest sample lies within 1/1024 of an extremum's parameter, so the error is about half
  // the second derivative times (1/1024)². Even a second derivative of 10000 costs only about
  // 0.005 units, far below the tolerance of 1.
  constexpr int kSteps = 512;
  // Zeroed so that the shift and delta fields leave the coordinates as they are.
  FT_Outline_Funcs funcs{};
  funcs.move_to = [](const FT_Vector* to, void* u) {
    Sampler& s = Sampler::of(u);
    s.x = to->x, s.y = to->y;
    s.add(s.x, s.y);
    return 0;
  };
  funcs.line_to = [](const FT_Vector* to, void* u) {
    Sampler& s = Sampler::of(u);
    s.x = to->x, s.y = to->y;
    s.add(s.x, s.y);
    return 0;
  };
  funcs.conic_to = [](const FT_Vector* c, const FT_Vector* to, void* u) {
    Sampler& s = Sampler::of(u);
    // Starts at 1 because the segment's first point was added by the previous callback. At i =
    // kSteps the end point itself is added exactly.
    for (int i = 1; i <= kSteps; ++i) {
      const double t = double(i) / kSteps, v = 1 - t;
      s.add(v * v * s.x + 2 * v * t * c->x + t * t * to->x, v * v * s.y + 2 * v * t * c->y + t * t * to->y);
    }
    // The pen moves only after the loop, since each sample is computed from the segment's start
    // point.
    s.x = to->x, s.y = to->y;
    return 0;
  };
  funcs.cubic_to = [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* u) {
    Sampler& s = Sampler::of(u);
    for (int i = 1; i <= kSteps; ++i) {
      const double t = double(i) / kSteps, v = 1 - t;
      // The four weights of the cubic Bernstein form; they add up to 1 for any t.
      const double a = v * v * v, b = 3 * v * v * t, c = 3 * v * t * t, d = t * t * t;
      s.add(a * s.x + b * c1->x + c * c2->x + d * to->x, a * s.y + b * c1->y + c * c2->y + d * to->y);
    }
    s.x = to->x, s.y = to->y;
    return 0;
  };
  Sampler sampler;
  if (FT_Outline_Decompose(&outline, &funcs, &sampler) != 0) return std::nullopt;
  return GlyphBounds{sampler.xMin, sampler.yMin, sampler.xMax, sampler.yMax};
}

// Contours that draw at least one segment (a bare moveto draws nothing and FreeType drops it).
int drawnContours(const GlyphPath& path) {
  int contours = 0;
  // A contour is counted at its first drawing command after a MoveTo, and only once. For example,
  // M M L L Z M Z gives 1: the first M is replaced, the two lines count once and the last M draws
  // nothing.
  bool open = false, counted = false;
  for (const PathCommand& c : path.commands()) {
    if (std::holds_alternative<MoveTo>(c)) {
      open = true;
      counted = false;
    } else if (!std::holds_alternative<ClosePath>(c) && open && !counted) {
      ++contours;
      counted = true;
    }
  }
  return contours;
}

// Compares the sides one by one, so a failure names the side that is off.
void expectNear(const GlyphBounds& ours, const GlyphBounds& theirs, double tolerance) {
  EXPECT_NEAR(ours.xMin, theirs.xMin, tolerance);
  EXPECT_NEAR(ours.yMin, theirs.yMin, tolerance);
  EXPECT_NEAR(ours.xMax, theirs.xMax, tolerance);
  EXPECT_NEAR(ours.yMax, theirs.yMax, tolerance);
}

TEST_P(EmbeddedReference, AdvancesAndOutlineBoundsEqualFreeType) {
  Reference ref(ot().bytes());
  int drawn = 0;
  for (int g = 0; g < ot().glyphCount(); ++g) {
    SCOPED_TRACE("glyph " + std::to_string(g));
    const GlyphPath& path = ot().outline(g);
    // This call must come before the metrics are read below, because it is what loads glyph g into
    // the FreeType face.
    auto theirs = freetypeBounds(ref.ftFace, g);
    ASSERT_TRUE(theirs);
    EXPECT_EQ(ot().advance(g), ref.ftFace->glyph->metrics.horiAdvance);
    EXPECT_EQ(ot().advance(g), static_cast<int>(hb_font_get_glyph_h_advance(ref.font, g)));
    // One font unit leaves room for the sampling error and for coordinates that FreeType holds as
    // integers.
    expectNear(path.bounds(), *theirs, 1.0);
    EXPECT_EQ(drawnContours(path), ref.ftFace->glyph->outline.n_contours);
    if (!path.empty()) ++drawn;
  }
  // Requires outlines for more than nine tenths of the glyphs, for example over 4321 of 4802.
  // Otherwise a decoder that returned empty paths could be hidden by glyphs that are really empty.
  EXPECT_GT(drawn, GetParam().glyphCount * 9 / 10);
}

INSTANTIATE_TEST_SUITE_P(Fonts, EmbeddedReference,
                         ::testing::Values(MathCase{"LatinModern", &MathFont::latinModern, 4802},
                                           MathCase{"StixTwo", &MathFont::stixTwo, 6760}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- a variable TrueType font ----

std::vector<uint8_t> readFile(const std::string& path) {
  // A file that cannot be opened gives an empty vector and no error, so callers assert that the
  // result is not empty.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct AxisLocation {
  const char* name;
  double wght;
  double opsz;
};

class VariableReference : public ::testing::TestWithParam<AxisLocation> {};

TEST_P(VariableReference, AdvancesAndBoundsEqualReferenceAtLocation) {
  const std::vector<uint8_t> bytes = readFile(KOLVANE_VARIABLE_TTF);
  ASSERT_FALSE(bytes.empty()) << "missing " << KOLVANE_VARIABLE_TTF << " (Debian fonts-inter-variable)";
  auto root = OpenTypeFont::parse(bytes);
  ASSERT_TRUE(root->has("gvar"));
  ASSERT_TRUE(root->has("glyf"));
  Location location;
  // Sets only axes the font really has. If neither is present the location stays empty, and the
  // assertion below stops the test before it compares default outlines with themselves.
  for (const FontAxis& axis : root->axes()) {
    if (axis.tag == "wght") location["wght"] = GetParam().wght;
    if (axis.tag == "opsz") location["opsz"] = GetParam().opsz;
  }
  ASSERT_FALSE(location.empty());
  auto font = root->instance(location);

  Reference ref(bytes);
  std::vector<hb_variation_t> hbVars;
  std::vector<FT_Fixed> ftCoords;
  // HarfBuzz takes axis settings by tag, but FreeType takes them by position. The list must
  // therefore hold a value for each axis in the font's order, with the default for axes the case
  // does not set.
  for (const FontAxis& axis : root->axes()) {
    auto it = location.find(axis.tag);
    const double v = it != location.end() ? it->second : axis.defaultValue;
    hbVars.push_back({hb_tag_from_string(axis.tag.c_str(), 4), static_cast<float>(v)});
    // FreeType expects 16.16 fixed point: a weight of 620 becomes 620 * 65536 = 40632320.
    ftCoords.push_back(static_cast<FT_Fixed>(std::lround(v * 65536)));
  }
  hb_font_set_variations(ref.font, hbVars.data(), static_cast<unsigned>(hbVars.size()));
  ASSERT_EQ(FT_Set_Var_Design_Coordinates(ref.ftFace, static_cast<FT_UInt>(ftCoords.size()), ftCoords.data()), 0);

  // The normalized coordinates agree with HarfBuzz's (F2Dot14).
  unsigned length = 0;
  const int* hbCoords = hb_font_get_var_coords_normalized(ref.font, &length);
  ASSERT_EQ(length, font->normalizedCoordinates().size());
  // HarfBuzz stores normalized coordinates as integers in units of 1/16384, so ours are scaled up
  // to match; one unit of difference is allowed for rounding.
  for (unsigned i = 0; i < length; ++i) EXPECT_NEAR(font->normalizedCoordinates()[i] * 16384, hbCoords[i], 1.0);

  int varied = 0;
  for (int g = 0; g < font->glyphCount(); ++g) {
    SCOPED_TRACE("glyph " + std::to_string(g));
    EXPECT_EQ(font->advance(g), static_cast<int>(hb_font_get_glyph_h_advance(ref.font, g)));
    // The comparison with the root counts glyphs whose advance really changed, which shows that
    // the location took effect.
    if (font->advance(g) != root->advance(g)) ++varied;
    auto theirs = freetypeBounds(ref.ftFace, g);
    ASSERT_TRUE(theirs);
    expectNear(font->outline(g).bounds(), *theirs, 1.0);
    EXPECT_EQ(drawnContours(font->outline(g)), ref.ftFace->glyph->outline.n_contours);
  }
  // Away from the regular weight, more than 100 advances must differ from the root's. Without this
  // check, a location that was ignored on both sides would pass.
  if (GetParam().wght != 400) {
    EXPECT_GT(varied, 100);
  }
}

INSTANTIATE_TEST_SUITE_P(Locations, VariableReference,
                         ::testing::Values(AxisLocation{"Thin", 100, 14}, AxisLocation{"Light", 300, 20},
                                           AxisLocation{"SemiBold", 620, 28}, AxisLocation{"Black", 900, 32}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VariableReference, DefaultLocationIsTheRootAndMatchesTheStoredOutlines) {
  const std::vector<uint8_t> bytes = readFile(KOLVANE_VARIABLE_TTF);
  ASSERT_FALSE(bytes.empty());
  auto root = OpenTypeFont::parse(bytes);
  Location location;
  // Names each axis at its default, which must be recognized as the root's own location and return
  // the root itself, not an equal copy.
  for (const FontAxis& axis : root->axes()) location[axis.tag] = axis.defaultValue;
  EXPECT_EQ(root->instance(location).get(), root.get());
  Reference ref(bytes);
  // A sample of every seventh glyph. Since 7 and 26 share no factor, g % 26 still passes through
  // all the capital letters: 0, 7, 14, 21 and 28 give A, H, O, V and C.
  for (int g = 0; g < root->glyphCount(); g += 7) {
    auto theirs = freetypeBounds(ref.ftFace, g);
    ASSERT_TRUE(theirs);
    expectNear(root->outline(g).bounds(), *theirs, 1.0);
    EXPECT_EQ(root->glyphForCodePoint(0x41 + g % 26), static_cast<int>(FT_Get_Char_Index(ref.ftFace, 0x41 + g % 26)));
  }
}

}  // namespace
}  // namespace kolvane::font
