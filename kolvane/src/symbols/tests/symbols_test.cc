/*
 * Pins the content and the merge order of the symbol tables, then checks the two lookups built on
 * them, atomForCharacter and delimiterText. Row counts are taken from the raw tables and sizes
 * from the merged ones, so a lost row and a changed overlap show up separately. The merged tables
 * are also checked by position, because their entry order is part of what callers see.
 */
#include "kolvane/symbols/symbols.h"

#include <gtest/gtest.h>

#include <map>
#include <span>

#include "detail/tables.h"

namespace kolvane::symbols {
namespace {

// A class without rows gets no entry, so comparing whole maps also proves absence: the second
// table has no inner rows, for instance.
std::map<AtomType, int> countByClass(std::span<const detail::MathRow> rows) {
  std::map<AtomType, int> m;
  for (const auto& r : rows) ++m[r.atom];
  return m;
}

TEST(SymbolTables, RowCountsPerClass) {
  using A = AtomType;
  EXPECT_EQ(countByClass({detail::kMainMathRows, detail::kMainMathCount}),
            (std::map<A, int>{{A::ord, 180}, {A::op, 25}, {A::bin, 69}, {A::rel, 293}, {A::open, 16},
                              {A::close, 16}, {A::punct, 3}, {A::inner, 5}}));
  EXPECT_EQ(countByClass({detail::kSecondMathRows, detail::kSecondMathCount}),
            (std::map<A, int>{{A::ord, 1381}, {A::op, 38}, {A::bin, 126}, {A::rel, 395}, {A::open, 21},
                              {A::close, 19}, {A::punct, 3}}));
  EXPECT_EQ(countByClass({detail::kThirdMathRows, detail::kThirdMathCount}),
            (std::map<A, int>{{A::ord, 156}, {A::op, 13}, {A::bin, 58}, {A::rel, 57}, {A::open, 4}, {A::close, 4}}));
  // The three tables hold 607 + 1983 + 292 = 2882 rows. Six of them repeat a command that is
  // already present, which leaves 2876.
  EXPECT_EQ(mathSymbols().size(), 2876u);
  EXPECT_EQ(detail::kMainTextCount, 63u);
  EXPECT_EQ(detail::kSecondTextCount, 85u);
  EXPECT_EQ(detail::kThirdTextCount, 33u);
  EXPECT_EQ(detail::kMainAccentCount, 80u);
  EXPECT_EQ(detail::kCombiningAccentCount, 20u);
  // 80 + 20 rows give 100 entries, so no accent command occurs twice.
  EXPECT_EQ(accents().size(), 100u);
}

// The main table has 607 rows, so index 607 is the first entry that a later table contributed.
TEST(SymbolTables, MathSymbolsKeepTableOrderAndFirstTableWins) {
  const auto& m = mathSymbols();
  EXPECT_EQ(m.entries()[0].first, u"\\alpha");
  EXPECT_EQ(m.entries()[31].first, u"\\omega");
  EXPECT_EQ(m.entries()[607].first, u"\\mathexclam");  // the second table follows the main one
  EXPECT_EQ(*m.find(u"\\alpha"), (SymbolInfo{u"\u03B1", AtomType::ord, false}));
  EXPECT_EQ(*m.find(u"\\mathplus"), (SymbolInfo{u"+", AtomType::bin, false}));
  EXPECT_EQ(*m.find(u"\\mathexclam"), (SymbolInfo{u"!", AtomType::close, false}));
  EXPECT_EQ(*m.find(u"\\varGamma"), (SymbolInfo{u"\u0393", AtomType::ord, true}));
  EXPECT_EQ(*m.find(u"\\smallint"), (SymbolInfo{u"\u222B", AtomType::op, true}));
  EXPECT_EQ(m.find(u"\\halfnote")->text, u"\U0001D157\U0001D165");
  EXPECT_EQ(m.find(u"\\Bbbk")->text, u"\U0001D55C");
  // Commands of both later tables take the third table's row, at the second table's place.
  EXPECT_EQ(m.find(u"\\hexagon")->text, u"\u2B21");
  EXPECT_EQ(m.find(u"\\eighthnote")->text, u"\u266A");
  EXPECT_EQ(m.find(u"\\llceil")->text, u"\U000F0001");
  for (const char16_t* op : {u"\\sum", u"\\prod", u"\\coprod", u"\\bigcup", u"\\bigcap", u"\\bigvee", u"\\bigwedge",
                             u"\\bigoplus", u"\\bigotimes", u"\\bigodot", u"\\biguplus", u"\\bigsqcup", u"\\bigsqcap"}) {
    // Ends the test before a null pointer is dereferenced below. The message shows just the first
    // three characters of the command.
    ASSERT_NE(m.find(op), nullptr) << std::string(op, op + 3);
    EXPECT_EQ(m.find(op)->atom, AtomType::op);
  }
  EXPECT_EQ(m.find(u"\\nosuchsymbol"), nullptr);
  // Keys include the backslash, so the bare name is not found.
  EXPECT_EQ(m.find(u"alpha"), nullptr);
}

TEST(SymbolTables, TextSymbols) {
  const auto& t = textSymbols();
  EXPECT_EQ(*t.find(u"\\textohm"), u"\u03A9");
  EXPECT_EQ(*t.find(u"\\ss"), u"\u00DF");
  EXPECT_EQ(*t.find(u"\\textcopyleft"), u"\U0001F12F");
  // In the second and third tables: the third's empty text wins.
  ASSERT_NE(t.find(u"\\textcompwordmark"), nullptr);
  EXPECT_EQ(*t.find(u"\\textcompwordmark"), u"");
  // One command is shared by the second and third tables, so 181 rows give 180 entries.
  EXPECT_EQ(t.size(), 63u + 85u + 33u - 1u);
}

TEST(SymbolTables, Accents) {
  const auto& a = accents();
  EXPECT_EQ(*a.find(u"\\hat"), (AccentInfo{u"^", false, false, false, true}));
  EXPECT_EQ(*a.find(u"\\widehat"), (AccentInfo{u"^", true, false, false, true}));
  EXPECT_EQ(*a.find(u"\\widetriangle"), (AccentInfo{u"widetriangle", true, false, false, true}));
  EXPECT_EQ(*a.find(u"\\underlinesegment"), (AccentInfo{u"underlinesegment", true, true, false, true}));
  EXPECT_EQ(*a.find(u"\\underbar"), (AccentInfo{u"_", false, true, true, true}));
  EXPECT_EQ(*a.find(u"\\'"), (AccentInfo{u"\u00B4", false, false, true, false}));
  EXPECT_EQ(*a.find(u"\\c"), (AccentInfo{u"\u00B8", false, true, true, false}));
  EXPECT_EQ(*a.find(u"\\mathunderbar"), (AccentInfo{u"\u0332", true, true, false, true}));
  EXPECT_EQ(*a.find(u"\\threeunderdot"), (AccentInfo{u"\u20E8", false, true, false, true}));
  // The main accents fill indices 0 to 79, so this is the first entry after them.
  EXPECT_EQ(a.entries()[80].first, u"\\overbar");
}

TEST(AtomForCharacter, CharacterClassesThenUnicodeTable) {
  using A = AtomType;
  // The cases cover each route to an answer. "-" is settled by its character class, U+2211 by the
  // type of a command with that text, and U+2223 by an entry set after the commands. "+-" has two
  // units and no entry, so it falls back to ord.
  const std::pair<std::u16string, A> cases[] = {
      {u"-", A::bin},        {u"+", A::bin},      {u"\u2212", A::bin},  {u"=", A::rel},     {u"!", A::close},
      {u"?", A::close},      {u",", A::punct},    {u"|", A::ord},       {u".", A::ord},     {u"@", A::ord},
      {u"\u2A1D", A::op},    {u"\u2211", A::op},  {u"\u2223", A::rel},  {u"\u2225", A::rel}, {u"\u22C5", A::bin},
      {u"\u00B7", A::bin},   {u"\u22B2", A::rel}, {u"\u27E8", A::open}, {u"\u2264", A::rel}, {u"\u061F", A::close},
      {u"\u060C", A::punct}, {u"\u066B", A::ord}, {u"a", A::ord},       {u"", A::ord},      {u"+-", A::ord},
      {u"\U0001D55C", A::ord}, {u"\u2026", A::inner}};
  // Narrowing to char garbles non-ASCII input, but only in the failure message.
  for (const auto& [c, want] : cases) EXPECT_EQ(atomForCharacter(c), want) << std::string(c.begin(), c.end());
}

TEST(DelimiterText, PlainWideAndCommands) {
  // "\langle", "\rbrace" and "\llceil" are missing from the fixed delimiter table and resolve
  // through the math commands, as open or close atoms. "\alpha" is a known command of another
  // class and is refused. "((" shows that the whole token has to match, not just its first
  // character.
  const std::pair<std::u16string, std::optional<std::u16string>> cases[] = {
      {u"<", u"\u27E8"},        {u"\\lt", u"\u27E8"},     {u"\uFF1C", u"\u27E8"},   {u"|", u"\u2223"},
      {u"\\vert", u"\u2223"},   {u".", u"."},             {u"\u2016", u"\u2016"},   {u"\\|", u"\u2225"},
      {u"(", u"("},             {u"\uFF08", u"("},        {u"\u3010", u"\u3016"},   {u"\\backslash", u"\\"},
      {u"\\langle", u"\u27E8"}, {u"\\rbrace", u"}"},      {u"\\llceil", u"\U000F0001"}, {u"a", std::nullopt},
      {u"\\alpha", std::nullopt}, {u"", std::nullopt},    {u"((", std::nullopt}};
  for (const auto& [in, want] : cases) EXPECT_EQ(delimiterText(in), want) << std::string(in.begin(), in.end());
}

}  // namespace
}  // namespace kolvane::symbols
