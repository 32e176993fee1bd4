/*
 * Tests how macro definitions are stored and how they are expanded. The table tests stack user
 * definitions over a base map, open and close groups, and compare raw pointers to show which
 * object a lookup yields. The expander tests feed a short source string through a lexer and pull
 * tokens out, so definitions have to be in the fixture's table before the first pop or peek.
 */
#include <gtest/gtest.h>

#include "kolvane/macros/expander.h"
#include "kolvane/macros/macro.h"

namespace kolvane {
namespace {

std::shared_ptr<TokenMacro> body(std::u16string text) { return TokenMacro::parse(std::move(text)); }

TEST(MacroTable, LayersAndGroups) {
  MacroMap base{{u"\\b", body(u"B")}};
  MacroTable t(&base);
  EXPECT_EQ(t.lookup(u"\\none"), nullptr);
  EXPECT_NE(t.lookup(u"\\b"), nullptr);
  EXPECT_FALSE(t.hasUserDefinition(u"\\b"));
  // A null entry differs from a missing one: lookup stops at it instead of falling through to the
  // base.
  t.set(u"\\b", nullptr);
  EXPECT_EQ(t.lookup(u"\\b"), nullptr);  // null hides the base
  EXPECT_FALSE(t.hasOwn(u"\\b"));

  MacroTable g(&base);
  g.beginGroup();
  g.set(u"\\b", body(u"local"));
  g.set(u"\\x", body(u"X"));
  g.endGroup();
  EXPECT_EQ(g.lookup(u"\\b"), base.at(u"\\b").get());
  EXPECT_FALSE(g.hasUserDefinition(u"\\b"));  // the user layer is as before the group
  EXPECT_EQ(g.lookup(u"\\x"), nullptr);
  EXPECT_EQ(g.definedNames(), std::vector<std::u16string>{});
  // A name the user layer held before the group gets that definition back.
  g.set(u"\\b", body(u"mine"));
  // Holding the raw pointer across the group proves that the same object comes back, not an equal
  // copy.
  const MacroDefinition* mine = g.lookup(u"\\b");
  g.beginGroup();
  g.set(u"\\b", body(u"local"));
  g.endGroup();
  EXPECT_EQ(g.lookup(u"\\b"), mine);
  EXPECT_EQ(g.definedNames(), std::vector<std::u16string>{u"\\b"});
}

TEST(MacroTable, GlobalSurvivesGroups) {
  MacroTable t;
  auto local = body(u"L"), global = body(u"G");
  t.beginGroup();
  t.set(u"\\m", local);
  t.beginGroup();
  // The global set has to replace the outer group's local as well, or closing that group would
  // undo it.
  t.set(u"\\m", global, true);
  t.endGroup();
  t.endGroup();
  EXPECT_EQ(t.lookup(u"\\m"), global.get());
  t.endGroup();  // nothing open: no effect
}

TEST(MacroTable, StateIsScoped) {
  MacroTable t;
  t.beginGroup();
  t.setState(u"k", 5);
  EXPECT_TRUE(t.hasState());
  t.endGroup();
  EXPECT_EQ(t.state(u"k"), nullptr);
  EXPECT_FALSE(t.hasState());
  t.setState(u"k", 1);
  t.beginGroup();
  t.setState(u"k", 2);
  t.endGroup();
  EXPECT_EQ(std::any_cast<int>(*t.state(u"k")), 1);
}

// Members initialise in declaration order, so lexer and table must stay above x, which is built
// from them.
struct Fixture {
  explicit Fixture(std::u16string src) : lexer(std::move(src)), x(lexer, table, nullptr, nullptr) {}
  Lexer lexer;
  MacroTable table;
  MacroExpander x;
};

TEST(Expander, Arguments) {
  Fixture f(u"}x");
  MacroArgument a = f.x.readArgument();
  EXPECT_TRUE(a.tokens.empty());
  EXPECT_EQ(a.end, 0);
  EXPECT_FALSE(a.cutOff);
  EXPECT_TRUE(f.x.peekRaw().isChar(u'}'));

  Fixture s(u"  x");
  EXPECT_EQ(s.x.readArgument().tokens.at(0).text, u"x");

  Fixture o(u"  y");
  EXPECT_FALSE(o.x.readOptionalArgument().has_value());
  EXPECT_EQ(o.x.peekRaw().text, u"y");  // the spaces are gone

  // The bracket inside braces does not close the argument, and the braces stay in its tokens.
  Fixture b(u"[a{]}b]");
  auto opt = b.x.readOptionalArgument();
  ASSERT_TRUE(opt.has_value());
  std::u16string text;
  for (const auto& t : opt->tokens) text += t.text;
  EXPECT_EQ(text, u"a{]}b");
}

TEST(Expander, CutOffArgumentStopsTheBody) {
  // Input ends before the closing brace, so output stops after the argument and the body's > never
  // appears.
  Fixture f(u"\\m{ab");
  f.table.set(u"\\m", body(u"<#1>"));
  std::u16string out;
  for (Token t = f.x.pop(); !t.isEof(); t = f.x.pop()) out += t.text;
  EXPECT_EQ(out, u"<ab");
  EXPECT_TRUE(f.x.reachedEnd);
}

TEST(Expander, Substitution) {
  auto tokens = [](std::u16string s) { return Lexer(std::move(s)).tokenize(); };
  auto text = [](const std::vector<Token>& v) {
    std::u16string s;
    for (const auto& t : v) s += t.text;
    return s;
  };
  EXPECT_EQ(text(MacroExpander::substitute(tokens(u"##1"), {}, {0, 1}, std::nullopt)), u"#1");
  // With one argument supplied, #2 expands to nothing.
  EXPECT_EQ(text(MacroExpander::substitute(tokens(u"a#2b"), {tokens(u"x")}, {0, 1}, std::nullopt)), u"ab");
  auto out = MacroExpander::substitute(tokens(u"(#1)"), {tokens(u"x")}, {3, 9}, std::nullopt);
  EXPECT_EQ(out[0].span, SourceSpan(3, 9));
  EXPECT_EQ(out[1].span, SourceSpan(0, 1));  // argument tokens keep their spans
}

TEST(Expander, Limits) {
  Fixture loop(u"\\a");
  loop.table.set(u"\\a", body(u"\\a"));
  try {
    loop.x.peek();
    FAIL();
  } catch (const LimitExceeded& e) {
    EXPECT_EQ(e.code, u"maxExpand");
    // The span is that of the call in the source, although later calls come from the body.
    EXPECT_EQ(e.span, SourceSpan(0, 2));
    EXPECT_EQ(loop.x.expansions(), 1001);
  }
  std::u16string thousand;
  for (int i = 0; i < 1000; ++i) thousand += u"x";
  Fixture wide(u"\\w");
  // Each expansion yields 1000 letters and another call, so a million pops need only 1000
  // expansions, short of the 1001 seen above; the token limit trips first.
  wide.table.set(u"\\w", body(thousand + u"\\w"));
  try {
    for (int i = 0; i < 1000000; ++i) wide.x.pop();
    FAIL();
  } catch (const LimitExceeded& e) {
    EXPECT_EQ(e.code, u"maxTokens");
  }
}

TEST(Expander, LetKeepsTheTokenUnexpanded) {
  Fixture f(u"\\x");
  // The stored span 9 to 15 gives way to the call's own, 0 to 2.
  f.table.set(u"\\x", std::make_shared<LetMacro>(Token(TokenKind::controlWord, u"\\alpha", {9, 15})));
  f.table.set(u"\\alpha", body(u"never"));
  Token t = f.x.pop();
  EXPECT_EQ(t.text, u"\\alpha");
  EXPECT_TRUE(t.noexpand);
  EXPECT_EQ(t.span, SourceSpan(0, 2));
}

TEST(TokenMacro, HighestParameter) {
  EXPECT_EQ(TokenMacro::highestParameter(u"#1 and #3"), 3);
  // A digit after a doubled # still counts here.
  EXPECT_EQ(TokenMacro::highestParameter(u"##1"), 1);
  EXPECT_EQ(TokenMacro::highestParameter(u"#0 #"), 0);
}

}  // namespace
}  // namespace kolvane
