/*
 * Pins down the text rules behind the formula editor: which words count as units or chemistry, how
 * text and charges are rewritten for LaTeX and back, and what the shortcut tables hold. The checks
 * are mostly tables of input and expected result, chosen around near misses. Rewriting rules are
 * also run backwards, since stored text has to return to what was typed.
 */
#include <gtest/gtest.h>

#include "test_util.h"
#include "vellumor_formula/rules.h"

namespace vellumor::formula {
namespace {

using testing::u8;

TEST(Rules, UnitsAcceptWholeExpressionsOnly) {
  // A known unit at the front is not enough: kgs and Hzz fail although kg and Hz are units. A
  // dangling exponent and blank text fail too.
  const std::pair<std::u16string, bool> cases[] = {
      {u"kg m/s^2", true}, {u"km/h", true},   {u"mol/L", true}, {u"\u00B0C", true}, {u"degC", true},
      {u"\u00B5m", true},  {u"m^-2", true},   {u"s2", true},    {u"kg\u00B7m", true}, {u"%", true},
      {u"is", false},      {u"", false},      {u"kgs", false},  {u"  ", false},       {u"m^", false},
      {u"Hzz", false},     {u"\u03A9", true}, {u"kohm", true}};
  for (const auto& [text, want] : cases) EXPECT_EQ(isUnit(text), want) << u8(text);
}

TEST(Rules, UnitNiceReplacesWholeWords) {
  // Outer blanks are trimmed before the lookup. Only the whole word is replaced, so kohm and
  // degrees stay as they are.
  EXPECT_EQ(unitNice(u" ohm "), u"\u03A9");
  EXPECT_EQ(unitNice(u"degC"), u"\u00B0C");
  EXPECT_EQ(unitNice(u"deg"), u"\u00B0");
  EXPECT_EQ(unitNice(u"degrees"), u"degrees");
  EXPECT_EQ(unitNice(u"kohm"), u"kohm");
}

TEST(Rules, TextEscapesRoundTrip) {
  EXPECT_EQ(escapeText(u"50% off"), u"50\\% off");
  EXPECT_EQ(unescapeText(u"50\\% off"), u"50% off");
  const std::u16string mixed = u"a\\b {c}_^~$&#";
  // Holds the characters that need escaping. The backslash becomes a command ended by {}, so the
  // letter after it cannot join its name.
  EXPECT_EQ(escapeText(mixed), u"a\\backslash{}b \\{c\\}\\_\\^\\~\\$\\&\\#");
  EXPECT_EQ(unescapeText(escapeText(mixed)), mixed);
}

TEST(Rules, ChemicalWords) {
  // Word, whether chemistry is already present, and the expected answer. CO, NO and e- are
  // ambiguous and count only in such a context; a lone O does not count even there, nor does a
  // word with a leading number.
  const std::tuple<std::u16string, bool, bool> cases[] = {
      {u"H2O", false, true},   {u"NaCl", false, true}, {u"Fe3+", false, true},  {u"CO2", false, true},
      {u"Ca(OH)2", false, true}, {u"H2O(l)", false, true}, {u"NaCl(aq)", false, true}, {u"He", false, true},
      {u"CO", false, false},   {u"CO", true, true},     {u"NO", true, true},     {u"O", false, false},
      {u"O", true, false},     {u"Hello", false, false}, {u"Omega", false, false}, {u"RR", false, false},
      {u"e-", false, false},   {u"e-", true, true},     {u"e^-", true, true},    {u"2H2O", false, false},
      {u"SO4^{2-}", false, true}, {u"Xy2", false, false}, {u"", false, false},  {u"H+", false, true}};
  for (const auto& [word, chem, want] : cases) EXPECT_EQ(isChemical(word, chem), want) << u8(word) << " " << chem;
}

TEST(Rules, ChargesForTheChemistryCommand) {
  // A digit before the sign may be charge or count: Fe3+ gives a charge of 3+, NH4+ keeps its 4 as
  // a count, and SO42- splits into 4 and 2-.
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"Fe3+", u"Fe^{3+}"}, {u"SO42-", u"SO4^{2-}"}, {u"NH4+", u"NH4+"}, {u"H2O", u"H2O"},
      {u"2Fe3+", u"2Fe^{3+}"}, {u"Cl-", u"Cl-"}};
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(chemPrep(in), out) << u8(in);
    EXPECT_EQ(chemUnprep(chemPrep(in)), in) << u8(in);
  }
}

TEST(Rules, Characters) {
  EXPECT_TRUE(isLetter(u"a"));
  EXPECT_TRUE(isLetter(u"\u00E9"));
  // The multiplication sign sits among the accented letters in Latin-1, so a plain range test
  // would let it through.
  EXPECT_FALSE(isLetter(u"\u00D7"));
  EXPECT_FALSE(isLetter(u"ab"));
  // One character, but two UTF-16 units, and so not a letter here.
  EXPECT_FALSE(isLetter(u"\U0001D400"));
  EXPECT_TRUE(isDigit(u"7"));
  EXPECT_FALSE(isDigit(u"77"));
}

TEST(Rules, ShortcutTables) {
  const auto& s = shortcuts();
  EXPECT_EQ(s.size(), 62u);
  EXPECT_EQ(s.at(u"sqrt"), u"\\sqrt{#?}");
  EXPECT_EQ(s.at(u"deg"), u"^{\\circ}");
  EXPECT_EQ(s.at(u"epsilon"), u"\\varepsilon");
  EXPECT_EQ(s.at(u"phi"), u"\\varphi");
  EXPECT_EQ(s.at(u"abs"), u"\\left|#?\\right|");
  EXPECT_FALSE(s.count(u"xx1"));
  EXPECT_FALSE(s.count(u"*"));
  // Counts the pairs in which one shortcut begins another. Only inf may do so, once; a new
  // shortcut that overlaps another fails here.
  int prefixes = 0;
  for (const auto& [k, v] : s)
    for (const auto& [k2, v2] : s)
      if (k2.size() > k.size() && k2.starts_with(k)) {
        ++prefixes;
        EXPECT_EQ(k, u"inf");
      }
  EXPECT_EQ(prefixes, 1);
  EXPECT_EQ(capitalWords().size(), 15u);
  EXPECT_EQ(capitalWords().at(u"Omega"), u"\\Omega");
}

}  // namespace
}  // namespace vellumor::formula
