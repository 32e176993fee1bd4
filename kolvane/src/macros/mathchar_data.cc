// Glyph tables laid out like the classic roman, math italic, symbol and extension fonts.
#include "detail/mathchar_data.h"

namespace kolvane::detail {

namespace {

using Table = std::array<std::u16string, 128>;

// Both ends are included. The caller must see that the run fits, since the table does not check
// its index.
void letters(Table& t, int at, char16_t from, char16_t to) {
  for (char16_t c = from; c <= to; ++c) t[at++] = std::u16string(1, c);
}

// Cells go to consecutive positions from `at`. Positions that no row touches stay empty strings,
// which the lookup treats as having no character, so an empty cell serves to keep the following
// ones aligned.
void row(Table& t, int at, std::initializer_list<const char16_t*> cells) {
  for (const char16_t* c : cells) t[at++] = c;
}

// Fills positions 0 to 10 in both the roman and the italic table; the test for \mathit in
// mathCharTokens() relies on that range.
void greekCapitals(Table& t) { row(t, 0, {u"Γ", u"Δ", u"Θ", u"Λ", u"Ξ", u"Π", u"Σ", u"Υ", u"Φ", u"Ψ", u"Ω"}); }

}  // namespace

// Built on the first call and shared from then on, as are the other tables here, so the references
// returned stay valid.
const Table& cmr() {
  static const Table t = [] {
    Table t;
    greekCapitals(t);
    row(t, 0x0B, {u"ﬀ", u"ﬁ", u"ﬂ", u"ﬃ", u"ﬄ"});
    row(t, 0x10, {u"ı", u"ȷ", u"`", u"\u00B4", u"\u02C7", u"\u02D8", u"\u00AF", u"\u02DA", u"\u00B8", u"ß", u"æ",
                  u"œ", u"ø", u"Æ", u"Œ", u"Ø"});
    // The empty first cell leaves position 0x20 without a glyph and puts the exclamation mark at
    // 0x21.
    row(t, 0x20, {u"", u"!", u"\u201D", u"#", u"$", u"%", u"&", u"\u2019", u"(", u")", u"*", u"+", u",", u"-",
                  u".", u"/"});
    letters(t, 0x30, u'0', u'9');
    row(t, 0x3A, {u":", u";", u"¡", u"=", u"¿", u"?", u"@"});
    letters(t, 0x41, u'A', u'Z');
    row(t, 0x5B, {u"[", u"\u201C", u"]", u"\u02C6", u"\u02D9", u"\u2018"});
    letters(t, 0x61, u'a', u'z');
    row(t, 0x7B, {u"\u2013", u"\u2014", u"\u02DD", u"\u02DC", u"\u00A8"});
    return t;
  }();
  return t;
}

const Table& cmmi() {
  static const Table t = [] {
    Table t;
    greekCapitals(t);
    // These 37 cells run from 0x0B to 0x2F, right up to the digits. The two empty ones hold 0x2C
    // and 0x2D open so that the triangles land on 0x2E and 0x2F.
    row(t, 0x0B, {u"α", u"β", u"γ", u"δ", u"\u03F5", u"ζ", u"η", u"θ", u"ι", u"κ", u"λ", u"μ", u"ν", u"ξ", u"π",
                  u"ρ", u"σ", u"τ", u"υ", u"\u03D5", u"χ", u"ψ", u"ω", u"\u03B5", u"\u03D1", u"\u03D6", u"\u03F1",
                  u"\u03C2", u"\u03C6", u"↼", u"↽", u"⇀", u"⇁", u"", u"", u"▹", u"◃"});
    letters(t, 0x30, u'0', u'9');
    row(t, 0x3A, {u".", u",", u"<", u"/", u">", u"\u22C6", u"∂"});
    letters(t, 0x41, u'A', u'Z');
    row(t, 0x5B, {u"♭", u"♮", u"♯", u"⌣", u"⌢", u"ℓ"});
    letters(t, 0x61, u'a', u'z');
    // Five cells from 0x7B end at 0x7F, the last index of the table; one more would write outside
    // it.
    row(t, 0x7B, {u"ı", u"ȷ", u"℘", u"", u"\u2040"});
    return t;
  }();
  return t;
}

const Table& cmsy() {
  static const Table t = [] {
    Table t;
    row(t, 0x00, {u"\u2212", u"\u22C5", u"×", u"\u2217", u"÷", u"\u22C4", u"±", u"∓", u"⊕", u"⊖", u"⊗", u"⊘",
                  u"⊙", u"\u25EF", u"\u2218", u"\u2219"});
    row(t, 0x10, {u"≍", u"≡", u"⊆", u"⊇", u"≤", u"≥", u"\u2AAF", u"\u2AB0", u"\u223C", u"≈", u"⊂", u"⊃", u"≪",
                  u"≫", u"≺", u"≻"});
    row(t, 0x20, {u"←", u"→", u"↑", u"↓", u"↔", u"↗", u"↘", u"≃", u"⇐", u"⇒", u"⇑", u"⇓", u"⇔", u"↖", u"↙", u"∝"});
    // This row has 17 cells, not 16: the last one is position 0x40, just before the capitals.
    row(t, 0x30, {u"\u2032", u"∞", u"∈", u"∋", u"\u25B3", u"\u25BD", u"", u"", u"∀", u"∃", u"¬", u"∅", u"ℜ", u"ℑ",
                  u"⊤", u"⊥", u"ℵ"});
    letters(t, 0x41, u'A', u'Z');
    row(t, 0x5B, {u"∪", u"∩", u"⊎", u"∧", u"∨"});
    // The braces and the backslash are single characters here, not commands, so mathCharTokens()
    // flags them as special instead of emitting a control word.
    row(t, 0x60, {u"⊢", u"⊣", u"⌊", u"⌋", u"⌈", u"⌉", u"{", u"}", u"⟨", u"⟩", u"|", u"\u2016", u"↕", u"⇕", u"\\",
                  u"≀"});
    row(t, 0x70, {u"√", u"\u2A3F", u"∇", u"∫", u"⊔", u"⊓", u"⊑", u"⊒", u"§", u"†", u"‡", u"¶", u"♣", u"\u2662",
                  u"\u2661", u"♠"});
    return t;
  }();
  return t;
}

// A map rather than an array, as only some positions are known; a missing key means no glyph.
const std::unordered_map<int, std::u16string>& cmex() {
  static const std::unordered_map<int, std::u16string> m = [] {
    std::unordered_map<int, std::u16string> m;
    const char16_t* small[] = {u"(", u")", u"[", u"]", u"⌊", u"⌋", u"⌈", u"⌉",
                               u"{", u"}", u"⟨", u"⟩", u"|", u"‖", u"/", u"\\"};
    for (int i = 0; i < 16; ++i) m[i] = small[i];
    const std::pair<int, const char16_t*> ops[] = {
        {70, u"\\bigsqcup"}, {72, u"\\oint"},    {74, u"\\bigodot"},  {76, u"\\bigoplus"}, {78, u"\\bigotimes"},
        {80, u"\\sum"},      {81, u"\\prod"},    {82, u"\\int"},      {83, u"\\bigcup"},   {84, u"\\bigcap"},
        {85, u"\\biguplus"}, {86, u"\\bigwedge"}, {87, u"\\bigvee"}};
    for (auto [p, n] : ops) {
      // Each operator sits at two positions that give the same command. Below 80 the second is the
      // next one (70 and 71 for \bigsqcup); from 80 on it is eight further (80 and 88 for \sum).
      m[p] = n;
      m[p < 80 ? p + 1 : p + 8] = n;
    }
    m[96] = m[97] = u"\\coprod";
    return m;
  }();
  return m;
}

// Keys are the family times 256 plus the position: 18 is family 0, while 382 is 256 + 126, family
// 1.
const std::unordered_map<int, std::u16string>& mathAccents() {
  static const std::unordered_map<int, std::u16string> m = {
      {18, u"\\grave"}, {19, u"\\acute"}, {20, u"\\check"}, {21, u"\\breve"}, {22, u"\\bar"},   {23, u"\\mathring"},
      {94, u"\\hat"},   {95, u"\\dot"},   {125, u"\\H"},    {126, u"\\tilde"}, {127, u"\\ddot"}, {382, u"\\vec"}};
  return m;
}

}  // namespace kolvane::detail
