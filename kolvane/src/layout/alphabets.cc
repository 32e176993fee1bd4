/*
 * Classifies and maps single characters for math layout. variantFor picks an alphabet from a font
 * command and a character, and styledCodePoint turns that pair into the matching Unicode math
 * letter; both rely on greekIndex for Greek. Further functions replace fullwidth and CJK
 * punctuation, assign atom types, and detect invisible characters, script and text direction. Text
 * arrives as UTF-16 and is handled as whole code points. There is no mutable state, as the tables
 * are constant.
 */
#include "kolvane/layout/alphabets.h"

#include <algorithm>
#include <array>
#include <string>

#include "kolvane/symbols/symbols.h"

namespace kolvane::layout {

// Joins surrogate pairs and passes an unpaired surrogate through as its own value, so no input is
// dropped. 0xD835 0xDC00 becomes 0x10000 + (0x35 << 10) + 0 = 0x1D400.
std::u32string codePoints(std::u16string_view t) {
  std::u32string out;
  out.reserve(t.size());
  for (size_t i = 0; i < t.size(); ++i) {
    char32_t c = t[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < t.size() && t[i + 1] >= 0xDC00 && t[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (t[i + 1] - 0xDC00);
      ++i;
    }
    out.push_back(c);
  }
  return out;
}

// Returns 0 for empty text, which is indistinguishable from a leading NUL.
char32_t firstCodePoint(std::u16string_view t) {
  if (t.empty()) return 0;
  char32_t c = t[0];
  if (c >= 0xD800 && c < 0xDC00 && t.size() > 1 && t[1] >= 0xDC00 && t[1] < 0xE000)
    c = 0x10000 + ((c - 0xD800) << 10) + (t[1] - 0xDC00);
  return c;
}

// The reverse of the pairing above: 0x1D400 less 0x10000 is 0xD400, whose top bits 0x35 and low
// bits 0 give 0xD835 0xDC00. Expects c to be at most 0x10FFFF.
std::u16string fromCodePoint(char32_t c) {
  std::u16string s;
  if (c >= 0x10000) {
    c -= 0x10000;
    s.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    s.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
  } else {
    s.push_back(static_cast<char16_t>(c));
  }
  return s;
}

// The names are indexed by enumerator value, so this list must keep the order and length of
// MathVariant.
std::string toString(MathVariant v) {
  static const char* names[] = {"normal",     "italic",     "bold",           "boldItalic",   "script",
                                "boldScript", "fraktur",    "boldFraktur",    "doubleStruck", "sans",
                                "sansBold",   "sansItalic", "sansBoldItalic", "monospace",    "doubleStruckItalic"};
  return std::string("MathVariant.") + names[static_cast<int>(v)];
}

// Gives the position of a character in the 58-character order that Unicode uses for each
// mathematical Greek alphabet: capitals 0 to 24, nabla 25, small letters 26 to 50, then variant
// forms. Slot 17 is the capital theta symbol, filling the gap at 0x3A2, which is why the capitals
// are split in two ranges.
std::optional<int> greekIndex(char32_t c) {
  if (c >= 0x391 && c <= 0x3A1) return c - 0x391;
  if (c == 0x3F4) return 17;
  if (c >= 0x3A3 && c <= 0x3A9) return c - 0x3A3 + 18;
  if (c == 0x2207) return 25;
  if (c >= 0x3B1 && c <= 0x3C9) return c - 0x3B1 + 26;
  switch (c) {
    case 0x2202:
      return 51;
    case 0x3F5:
      return 52;
    case 0x3D1:
      return 53;
    case 0x3F0:
      return 54;
    case 0x3D5:
      return 55;
    case 0x3F1:
      return 56;
    case 0x3D6:
      return 57;
    default:
      return std::nullopt;
  }
}

namespace {

// First code point of each run in a styled alphabet; 0 means the style has no such run and the
// character stays as it is.
struct Bases {
  char32_t latin, digit, greek;
};

// Unicode has no slanted digits, so boldItalic borrows the bold ones and the slanted sans styles
// the upright sans ones. Styles not listed, such as doubleStruckItalic, have no runs at all.
Bases basesOf(MathVariant v) {
  switch (v) {
    case MathVariant::bold:
      return {0x1D400, 0x1D7CE, 0x1D6A8};
    case MathVariant::italic:
      return {0x1D434, 0, 0x1D6E2};
    case MathVariant::boldItalic:
      return {0x1D468, 0x1D7CE, 0x1D71C};
    case MathVariant::script:
      return {0x1D49C, 0, 0};
    case MathVariant::boldScript:
      return {0x1D4D0, 0, 0};
    case MathVariant::fraktur:
      return {0x1D504, 0, 0};
    case MathVariant::doubleStruck:
      return {0x1D538, 0x1D7D8, 0};
    case MathVariant::boldFraktur:
      return {0x1D56C, 0, 0};
    case MathVariant::sans:
      return {0x1D5A0, 0x1D7E2, 0};
    case MathVariant::sansBold:
      return {0x1D5D4, 0x1D7EC, 0x1D756};
    case MathVariant::sansItalic:
      return {0x1D608, 0x1D7E2, 0};
    case MathVariant::sansBoldItalic:
      return {0x1D63C, 0x1D7EC, 0x1D790};
    case MathVariant::monospace:
      return {0x1D670, 0x1D7F6, 0};
    default:
      return {0, 0, 0};
  }
}

// Some styled letters were encoded in the Letterlike Symbols block, leaving reserved holes in the
// math alphabets. These tables supply them, and 0 means there is no exception. For
// doubleStruckItalic the five listed letters are the whole alphabet.
char32_t letterlike(MathVariant v, char32_t c) {
  struct E {
    char32_t letter, cp;
  };
  static const E italic[] = {{'h', 0x210E}};
  static const E script[] = {{'B', 0x212C}, {'E', 0x2130}, {'F', 0x2131}, {'H', 0x210B}, {'I', 0x2110}, {'L', 0x2112},
                             {'M', 0x2133}, {'R', 0x211B}, {'e', 0x212F}, {'g', 0x210A}, {'o', 0x2134}};
  static const E fraktur[] = {{'C', 0x212D}, {'H', 0x210C}, {'I', 0x2111}, {'R', 0x211C}, {'Z', 0x2128}};
  static const E dstruck[] = {{'C', 0x2102}, {'H', 0x210D}, {'N', 0x2115}, {'P', 0x2119},
                              {'Q', 0x211A}, {'R', 0x211D}, {'Z', 0x2124}};
  static const E dsitalic[] = {{'D', 0x2145}, {'d', 0x2146}, {'e', 0x2147}, {'i', 0x2148}, {'j', 0x2149}};
  auto find = [c](const auto& table) -> char32_t {
    for (const auto& e : table)
      if (e.letter == c) return e.cp;
    return 0;
  };
  switch (v) {
    case MathVariant::italic:
      return find(italic);
    case MathVariant::script:
      return find(script);
    case MathVariant::fraktur:
      return find(fraktur);
    case MathVariant::doubleStruck:
      return find(dstruck);
    case MathVariant::doubleStruckItalic:
      return find(dsitalic);
    default:
      return 0;
  }
}

bool isLatin(char32_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

char32_t styledCodePoint(char32_t c, MathVariant v) {
  if (v == MathVariant::normal) return c;
  const Bases b = basesOf(v);
  if (isLatin(c)) {
    // Must come before the base arithmetic, which would land on a reserved code point: italic h is
    // 0x210E, not 0x1D434 + 26 + 7.
    if (char32_t l = letterlike(v, c)) return l;
    if (!b.latin) return c;
    // Small letters follow the 26 capitals, so bold b is 0x1D400 + 26 + 1 = 0x1D41B.
    return c <= 'Z' ? b.latin + (c - 'A') : b.latin + 26 + (c - 'a');
  }
  if (c >= '0' && c <= '9') return b.digit ? b.digit + (c - '0') : c;
  // Dotless i and j have a math form in italic alone; other styles return them unchanged.
  if (c == 0x131 || c == 0x237) {
    if (v == MathVariant::italic) return c == 0x131 ? 0x1D6A4 : 0x1D6A5;
    return c;
  }
  // Bold small alpha has index 26 and becomes 0x1D6A8 + 26 = 0x1D6C2.
  if (auto g = greekIndex(c)) return b.greek ? b.greek + *g : c;
  return c;
}

// The usual math convention: Latin letters and small Greek are italic, while capital Greek, digits
// and symbols stay upright. Index 26 is the border, so nabla at 25 is upright and the partial sign
// at 51 italic.
MathVariant defaultVariant(char32_t c) {
  if (isLatin(c) || c == 0x131 || c == 0x237) return MathVariant::italic;
  if (auto g = greekIndex(c); g && *g >= 26) return MathVariant::italic;
  return MathVariant::normal;
}

// Commands matching no group fall through to defaultVariant. The result may name an alphabet that
// lacks the character, which styledCodePoint then returns unchanged.
MathVariant variantFor(FontCommand cmd, char32_t c) {
  using F = FontCommand;
  auto is = [&cmd](std::initializer_list<FontCommand> names) {
    return std::find(names.begin(), names.end(), cmd) != names.end();
  };
  const bool greek = greekIndex(c).has_value();
  if (is({F::mathrm, F::mathup, F::textrm, F::textup, F::symup, F::symrm, F::symliteral})) return MathVariant::normal;
  if (is({F::mathit, F::symit})) return MathVariant::italic;
  if (is({F::mathbf, F::mathbfup, F::symbf, F::symbfup})) return MathVariant::bold;
  if (is({F::mathbfit, F::symbfit})) return MathVariant::boldItalic;
  if (is({F::boldsymbol, F::bm})) {
    // Bolding keeps a character's default slant: digits and capital Greek become upright bold,
    // other characters bold italic.
    const bool capitalGreek = greek && *greekIndex(c) < 26;
    return (c >= '0' && c <= '9') || capitalGreek ? MathVariant::bold : MathVariant::boldItalic;
  }
  if (is({F::mathcal, F::mathscr, F::symcal, F::symscr})) return MathVariant::script;
  if (is({F::mathbfcal, F::mathbfscr, F::symbfcal, F::symbfscr})) return MathVariant::boldScript;
  if (is({F::mathfrak, F::symfrak})) return MathVariant::fraktur;
  if (is({F::mathbffrak, F::symbffrak})) return MathVariant::boldFraktur;
  if (is({F::mathbb, F::symbb})) return MathVariant::doubleStruck;
  if (is({F::mathbbit, F::symbbit})) {
    // Exactly the letters that letterlike has in this style; others would come out unstyled, so
    // they use their default variant.
    if (c == 'D' || c == 'd' || c == 'e' || c == 'i' || c == 'j') return MathVariant::doubleStruckItalic;
    return defaultVariant(c);
  }
  // Unicode has Greek sans in bold weights only, so mathsf moves Greek to sansBold, whereas the
  // upright sans commands below give it its default style.
  if (is({F::mathsf})) return greek ? MathVariant::sansBold : MathVariant::sans;
  if (is({F::mathsfup, F::symsf, F::symsfup})) return greek ? defaultVariant(c) : MathVariant::sans;
  if (is({F::mathsfit, F::symsfit})) return MathVariant::sansItalic;
  if (is({F::mathbfsf, F::mathbfsfup, F::symbfsf, F::symbfsfup})) return MathVariant::sansBold;
  if (is({F::mathbfsfit, F::symbfsfit})) return MathVariant::sansBoldItalic;
  if (is({F::mathtt, F::symtt})) return MathVariant::monospace;
  return defaultVariant(c);
}

MathVariant variantFor(std::u16string_view command, char32_t c) { return variantFor(fontCommandOf(command), c); }

// Covers the soft hyphen, joiners, direction marks, variation selectors and tags. The first test
// is a shortcut for ASCII and most Latin-1.
bool isInvisible(char32_t c) {
  if (c < 0xAD) return false;
  return c == 0xAD || c == 0x34F || c == 0x61C || (c >= 0x180B && c <= 0x180F) || (c >= 0x200B && c <= 0x200F) ||
         (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) || (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFEFF ||
         (c >= 0xE0000 && c <= 0xE0FFF);
}

// Empty text counts as invisible.
bool invisibleText(std::u16string_view text) {
  for (char32_t c : codePoints(text))
    if (!isInvisible(c)) return false;
  return true;
}

bool isCombiningMark(char32_t c) {
  return (c >= 0x300 && c <= 0x36F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
         (c >= 0x20D0 && c <= 0x20F0) || (c >= 0xFE20 && c <= 0xFE2F);
}

// Maps fullwidth and CJK punctuation to the character used in math. No value is returned both for
// fullwidth letters and for characters that are not wide, so callers cannot tell the two apart.
std::optional<char32_t> wideForm(char32_t c) {
  if ((c >= 0xFF21 && c <= 0xFF3A) || (c >= 0xFF41 && c <= 0xFF5A)) return std::nullopt;
  if ((c >= 0xFF01 && c <= 0xFF20) || (c >= 0xFF3B && c <= 0xFF40) || (c >= 0xFF5B && c <= 0xFF5E)) {
    // Hyphen and asterisk become the minus sign and the asterisk operator, not their ASCII forms.
    // Other fullwidth characters sit 0xFEE0 above ASCII: 0xFF08 becomes 0x28, an opening
    // parenthesis.
    if (c == 0xFF0D) return 0x2212;
    if (c == 0xFF0A) return 0x2217;
    return c - 0xFEE0;
  }
  static const std::array<std::pair<char32_t, char32_t>, 25> table{{
      {0x3001, ','},    {0x3002, '.'},    {0x3008, 0x27E8}, {0x3009, 0x27E9}, {0x300A, 0x27EA},
      {0x300B, 0x27EB}, {0x300C, 0x231C}, {0x300D, 0x231F}, {0x3010, 0x3016}, {0x3011, 0x3017},
      {0x3014, 0x2997}, {0x3015, 0x2998}, {0x3018, 0x27EC}, {0x3019, 0x27ED}, {0x301A, 0x27E6},
      {0x301B, 0x27E7}, {0xFF5F, 0x2985}, {0xFF60, 0x2986}, {0xFFE2, 0x00AC}, {0xFFE4, 0x00A6},
      {0xFFE8, 0x2502}, {0xFFE9, 0x2190}, {0xFFEA, 0x2191}, {0xFFEB, 0x2192}, {0xFFEC, 0x2193},
  }};
  for (const auto& [from, to] : table)
    if (from == c) return to;
  return std::nullopt;
}

// Classifies by the replacement character, so wide and ordinary forms space alike. Characters
// without a replacement have no atom type here.
std::optional<AtomType> wideAtom(char32_t c) {
  const auto f = wideForm(c);
  if (!f) return std::nullopt;
  const char32_t v = *f;
  if (v >= 0x2190 && v <= 0x2193) return AtomType::rel;
  if (v == 0x2212 || v == 0x2217) return AtomType::bin;
  for (char32_t o : {0x231C, 0x27E6, 0x27E8, 0x27EA, 0x27EC, 0x2985, 0x2997, 0x3016})
    if (v == o) return AtomType::open;
  for (char32_t o : {0x231F, 0x27E7, 0x27E9, 0x27EB, 0x27ED, 0x2986, 0x2998, 0x3017})
    if (v == o) return AtomType::close;
  // Tests the original character, because its replacement is a plain comma or full stop that no
  // longer shows where it came from.
  if (c == 0x3001 || c == 0x3002) return AtomType::punct;
  return symbols::atomForCharacter(fromCodePoint(v));
}

// The atom type alone is enough for delimiters and large operators, whatever the character.
// Otherwise the arrow blocks and the listed asymmetric symbols count.
bool hasDirection(char32_t c, AtomType cls) {
  if (cls == AtomType::open || cls == AtomType::close || cls == AtomType::op) return true;
  if ((c >= 0x2190 && c <= 0x21FF) || (c >= 0x27F0 && c <= 0x27FF) || (c >= 0x2900 && c <= 0x297F)) return true;
  static const std::u32string set =
      U"<>()[]{}≤≥≦≧⩽⩾≪≫⋘⋙≺≻⪯⪰≼≽⊂⊃⊆⊇⊊⊋⫅⫆⊏⊐⊑⊒∈∋∉∌⊢⊣⊨⊩∝∖≲≳⊲⊳⊴⊵√∂¬∑∫∬∭∮∯∰⋉⋊⋋⋌≮≯≰≱⊄⊅⊈⊉⟨⟩⌊⌋⌈⌉⟦⟧∁";
  return set.find(c) != std::u32string::npos;
}

// Returns a number identifying a script, with 0 for characters tied to none of those listed,
// including Latin, Greek and Cyrillic.
int scriptOf(char32_t c) {
  if (c < 0x5B0) return 0;
  if ((c >= 0x5B0 && c <= 0x5FF) || (c >= 0xFB1D && c <= 0xFB4F)) return 1;
  if (c >= 0x600 && c <= 0x6FF) {
    // Punctuation and digits inside the Arabic block are neutral.
    if (c == 0x60C || c == 0x61B || c == 0x61F || (c >= 0x660 && c <= 0x66D) || (c >= 0x6F0 && c <= 0x6F9)) return 0;
    return 2;
  }
  if ((c >= 0x750 && c <= 0x77F) || (c >= 0x870 && c <= 0x8FF) || (c >= 0xFB50 && c <= 0xFDFF) ||
      (c >= 0xFE70 && c <= 0xFEFE))
    return 2;
  if (c >= 0x700 && c <= 0x74F) return 3;
  if (c >= 0x780 && c <= 0x7BF) return 4;
  if (c >= 0x7C0 && c <= 0x7FF) return 5;
  if (c >= 0x800 && c <= 0x86F) return 6;
  if (c >= 0x900 && c <= 0xDFF) {
    const unsigned pos = (c - 0x900) % 128;
    // The ten digits of these Indic blocks are neutral too; the test stops at 0xD7F, so the last
    // block is left out.
    if (c <= 0xD7F && pos >= 0x66 && pos <= 0x6F) return 0;
    // These blocks are 128 code points each and get consecutive numbers from 16 to 25: 0x995 lies
    // in the second block and gives 17.
    return static_cast<int>((c - 0x900) / 128 + 16);
  }
  if (c >= 0xE00 && c <= 0xE7F) return 32;
  if (c >= 0xE80 && c <= 0xEFF) return 33;
  if (c >= 0xF00 && c <= 0xFFF) return 34;
  if (c >= 0x1000 && c <= 0x109F) return 35;
  if (c >= 0x1780 && c <= 0x17FF) return 36;
  if (c >= 0x1800 && c <= 0x18AF) return 37;
  if (c >= 0xA800 && c <= 0xAAFF) return 38;
  return 0;
}

// The first character with a strong direction decides. Digits, spaces and punctuation are passed
// over, so "12" followed by a Hebrew letter is right to left, and text without a strong character
// is left to right.
bool isRtlText(std::u16string_view text) {
  for (char32_t c : codePoints(text)) {
    if ((c >= 0x590 && c <= 0x8FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF) ||
        (c >= 0x10800 && c <= 0x10FFF) || (c >= 0x1E800 && c <= 0x1EFFF))
      return true;
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c <= 0x24F) || (c >= 0x370 && c <= 0x58F) ||
        (c >= 0x900 && c <= 0x1FFF) || (c >= 0x3040 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF))
      return false;
  }
  return false;
}

}  // namespace kolvane::layout
