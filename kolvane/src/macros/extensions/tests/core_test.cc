/*
 * Tests the shared base of the package macros: argument reading by specification, source spans,
 * list and key parsing, the cache of lexed texts, the choice of macro maps, and how the parser
 * uses the fallback packages. Argument reading is tested through probe macros whose output spells
 * out what was read, so one string comparison covers a whole specification. The parser tests at
 * the end go through parseLatex and check diagnostics and completeness instead of text.
 */
#include <gtest/gtest.h>

#include "kolvane/macros/extensions/core.h"
#include "expand.h"
#include "kolvane/parser/parser.h"
#include "kolvane/source/utf.h"

namespace kolvane::extensions {
namespace {

using testing::expandOnce;

// A map of probes: each shows what its specification read, as "[item:value]" pieces.
const Definitions& probes() {
  static const Definitions d = [] {
    Definitions d;
    // Registers a macro whose body prints one piece per argument: "-" for an absent one, T or F
    // for a flag, and the text in angle brackets otherwise. Reading "*{a}" with "s m" therefore
    // prints [T][<a>].
    auto probe = [&](const char16_t* name, const char16_t* spec) {
      d.set(name, xparse(spec, Body([](const Args& a) {
                      Parts p;
                      for (size_t i = 0; i < a.values.size(); ++i) {
                        p << u"[";
                        // Absence is tested first, because the flag test below dereferences the
                        // optional.
                        if (!a.values[i]) p << u"-";
                        else if (const auto* b = std::get_if<bool>(&*a.values[i])) p << (*b ? u"T" : u"F");
                        else p << u"<" << a[i] << u">";
                        p << u"]";
                      }
                      return p;
                    })));
    };
    probe(u"\\sm", u"s m");
    probe(u"\\om", u"o m");
    probe(u"\\dp", u"d()");
    probe(u"\\dbar", u"d(|");
    probe(u"\\mgs", u"m g s t\\big");
    probe(u"\\Od", u"O{x+1} m");
    return d;
  }();
  return d;
}

struct ReadCase {
  const char16_t* input;
  const char16_t* text;
};

class Reading : public ::testing::TestWithParam<ReadCase> {};

TEST_P(Reading, ReadsAsSpecified) {
  EXPECT_EQ(toUtf8(expandOnce(probes().map(), GetParam().input).text), toUtf8(GetParam().text));
}

// In \dbar the opener is "(" and the closer is "|". For (f(x)|y|z the inner "(" nests, the first
// "|" closes it and the second ends the argument, giving f(x)|y. With a single "|" the outer level
// is still open, so that argument is cut off. In \om[{]}]{y} the braces hide the first "]".
INSTANTIATE_TEST_SUITE_P(
    Specs, Reading,
    ::testing::Values(
        // A star after blanks is taken; a missing argument at the end is cut off and ends the output.
        ReadCase{u"\\sm *{a}b", u"[T][<a>]b"}, ReadCase{u"\\sm", u"[F][<"},
        // Blanks before an absent optional argument are consumed.
        ReadCase{u"\\om x", u"[-][<x>]"}, ReadCase{u"\\om[{]}]{y}", u"[<{]}>][<y>]"},
        // An argument before "}" is empty, and the "}" stays.
        ReadCase{u"\\om}", u"[-][<>]}"},
        ReadCase{u"\\dp(a(b)c)d", u"[<a(b)c>]d"}, ReadCase{u"\\dbar(f(x)|y|z", u"[<f(x)|y>]z"},
        ReadCase{u"\\dbar(f(x)|", u"[<f(x)|"},
        // After a cut-off argument nothing more is read.
        ReadCase{u"\\mgs{a", u"[<a"}, ReadCase{u"\\mgs{a}{b}*\\big", u"[<a>][<b>][T][T]"},
        ReadCase{u"\\Od{y}", u"[<x+1>][<y>]"}, ReadCase{u"\\Od[2]{y}", u"[<2>][<y>]"}));

TEST(Output, PackageTextSpansTheUseAndArgumentsKeepTheirSpans) {
  Definitions d;
  d.set(u"\\w", xparse(u"m s", Body([](const Args& a) { return Parts{u"\\left(", a[0], u"\\right)"}; })));
  auto s = expandOnce(d.map(), u"\\w{ab}*");
  ASSERT_EQ(s.tokens.size(), 6u);  // the star is taken
  // The star after the last argument is not part of the use.
  EXPECT_EQ(s.tokens[0].span, SourceSpan(0, 6));
  // Token 2 is the "a" from the argument and keeps its own place in the source, offsets 3 to 4.
  EXPECT_EQ(s.tokens[2].span, SourceSpan(3, 4));
  EXPECT_EQ(s.tokens[5].span, SourceSpan(0, 6));
  EXPECT_EQ(toUtf8(s.text), "\\left(ab\\right)");
}

TEST(Text, BlanksOnlyBeforeLetters) {
  // A blank is needed only where a letter would otherwise join the command name: \alpha b keeps
  // it, while \alpha1 and \,x need none.
  EXPECT_EQ(toUtf8(text(Lexer(u"\\alpha b\\alpha1\\,x\\beta\\gamma").tokenize())), "\\alpha b\\alpha1\\,x\\beta\\gamma");
}

TEST(Lists, SplitCommasClistKeyvalsUnbrace) {
  using V = std::vector<std::u16string>;
  // splitCommas keeps braces and the empty piece after the last comma; clist drops empty pieces
  // and removes the outer braces.
  EXPECT_EQ(splitCommas(u"a, {b,c} ,"), (V{u"a", u"{b,c}", u""}));
  EXPECT_EQ(splitCommas(u""), (V{u""}));
  EXPECT_EQ(clist(u"a, {b,c} ,"), (V{u"a", u"b,c"}));
  // An item whose brace never closes is left out, whereas the stray "}" in the next check stays as
  // ordinary text.
  EXPECT_EQ(clist(u"a,{b"), (V{u"a"}));
  EXPECT_EQ(clist(u"a},b"), (V{u"a}", u"b"}));
  auto kv = keyvals(u"x=1, y = {a,b}, flag, =z");
  ASSERT_EQ(kv.size(), 4u);
  EXPECT_EQ(kv[0].first, u"x");
  EXPECT_EQ(kv[0].second, u"1");
  EXPECT_EQ(kv[1].second, u"a,b");
  EXPECT_FALSE(kv[2].second);
  // An "=" with no key before it does not split, so the whole piece becomes the key and has no
  // value.
  EXPECT_EQ(kv[3].first, u"=z");
  EXPECT_FALSE(kv[3].second);
  // The first "{" closes before the end, so these braces are not one pair around the whole text.
  // In {{a}} they are, and one layer goes.
  EXPECT_EQ(unbrace(u"{a}{b}"), u"{a}{b}");
  EXPECT_EQ(unbrace(u"{}"), u"");
  EXPECT_EQ(unbrace(u"{{a}}"), u"{a}");
  // The "=" at index 2 is inside braces; the one at index 5 is the first at top level.
  EXPECT_EQ(topLevelEquals(u"{a=b}=c"), 5);
  EXPECT_EQ(parseInteger(u"-12"), -12);
  // Twenty digits do not fit, and the result is empty instead of a wrapped number.
  EXPECT_EQ(parseInteger(u"99999999999999999999"), std::nullopt);
}

TEST(LexCache, EmptiedWhenFullAndNeverAbove2048) {
  auto first = lexed(u"\\kept");
  EXPECT_EQ(lexed(u"\\kept"), first);  // cached: the same list
  // All the texts differ, so each call adds an entry, and the limit is checked after every one.
  for (int i = 0; i < 5000; ++i) {
    lexed(u"\\x" + toUtf16(std::to_string(i)));
    ASSERT_LE(lexCacheSize(), kLexCacheLimit);
  }
}

TEST(ExtensionMacros, SameMapForEqualOptionsAndKeyed) {
  std::set<LatexExtension> app{LatexExtension::mhchem, LatexExtension::siunitx};
  // Compares addresses: equal options must lead to the same map object, not to an equal copy.
  EXPECT_EQ(&extensionMacros(app, {}), &extensionMacros(app, {}));
  EXPECT_EQ(toUtf8(extensionKey(app, {})), "mhchem,siunitx;true,false,false");
  // The set is written with physics first, yet the key lists mhchem first, so the order of writing
  // does not matter.
  std::set<LatexExtension> all{LatexExtension::physics, LatexExtension::mhchem};
  EXPECT_EQ(toUtf8(extensionKey(all, {false, true, false})), "mhchem,physics;false,true,false");
  EXPECT_TRUE(extensionMacros(all, {}).contains(u"\\qty"));
  EXPECT_FALSE(extensionMacros(app, {}).contains(u"\\bra"));
}

TEST(DefinedColor, OnlyTokenMacrosThatParse) {
  MacroTable t;
  t.set(u"\\color@a", TokenMacro::parse(u"ff0000ff"));
  t.set(u"\\color@b", std::make_shared<FunctionMacro>([](MacroExpander&, const Token&) { return Tokens{}; }));
  t.set(u"\\color@c", TokenMacro::parse(u"nonsense"));
  ASSERT_TRUE(definedColor(t, u" a "));
  // The stored digits are red, green, blue, alpha; argb puts alpha on top, so ff0000ff becomes
  // 0xFFFF0000.
  EXPECT_EQ(definedColor(t, u"a")->argb, 0xFFFF0000u);
  EXPECT_FALSE(definedColor(t, u"b"));
  EXPECT_FALSE(definedColor(t, u"c"));
  EXPECT_FALSE(definedColor(t, u"none"));
}

TEST(Parser, FallbackPackagesReachFormulasAndSuggestions) {
  // Physics is not enabled, but its commands arrive through the fallback layer.
  auto r = parseLatex(u"\\dv{f}{x}+\\abs{y}+\\vb{v}");
  // The streamed message is evaluated only on failure, so indexing the first diagnostic is fine
  // when the list is empty.
  EXPECT_TRUE(r.diagnostics().empty()) << toUtf8(r.diagnostics()[0].message);
  auto typo = parseLatex(u"\\pdvv{f}{x}");
  // ASSERT stops the test here, because the next check reads the first diagnostic.
  ASSERT_FALSE(typo.diagnostics().empty());
  EXPECT_NE(toUtf8(typo.diagnostics()[0].message).find("did you mean \\pdv"), std::string::npos);
  // The parser's own names keep their meaning: \sin stays the named operator.
  EXPECT_FALSE(LatexParser::fallbackLayer().contains(u"\\sin"));
  EXPECT_TRUE(LatexParser::fallbackLayer().contains(u"\\dv"));
  EXPECT_FALSE(LatexParser::fallbackLayer().contains(u"\\div"));
}

// An argument still being typed is not an error: the parse is marked incomplete and nothing is
// reported.
TEST(Parser, CutOffPackageArgumentLeavesTheParseIncomplete) {
  auto r = parseLatex(u"\\vb{x");
  EXPECT_TRUE(r.incomplete());
  EXPECT_TRUE(r.diagnostics().empty());
}

}  // namespace
}  // namespace kolvane::extensions
