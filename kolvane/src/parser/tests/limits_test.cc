// Hard limits: each stops the parse with one error and one error node, and keeps the tree shallow.
#include <gtest/gtest.h>

#include <algorithm>

#include "parser_test_util.h"

namespace kolvane {
namespace {

using namespace kolvane::testing;
using Strings = std::vector<std::string>;

// A leaf counts as 1, so the result is the number of nodes on the longest path down. It recurses
// once per level.
int depthOf(const MathNode& n) {
  int d = 0;
  for (const MathNode* c : n.children()) d = std::max(d, depthOf(*c));
  return d + 1;
}

int countErrorNodes(const MathNode& n, const std::u16string& code) {
  int c = n.as<ErrorNode>() && n.as<ErrorNode>()->code == code ? 1 : 0;
  for (const MathNode* k : n.children()) c += countErrorNodes(*k, code);
  return c;
}

TEST(Limits, NestedBraces) {
  // The braces sit at 0 to 128, so the one at 128 is the 129th and the first past the limit.
  std::u16string src(129, u'{');
  src += u"x";
  ParseResult r = parseLatex(src);
  ASSERT_EQ(r.diagnostics().size(), 1u);
  EXPECT_EQ(toUtf8(r.diagnostics()[0].toString()), "error maxNesting at [128, 129): Nesting deeper than 128 levels");
  EXPECT_EQ(countErrorNodes(r.root(), u"maxNesting"), 1);
  // The root ends with the outer group, not with an extra error node.
  ASSERT_EQ(r.root().items.size(), 1u);
  const auto* outer = r.root().items[0]->as<RowNode>();
  ASSERT_NE(outer, nullptr);
  EXPECT_TRUE(outer->incomplete);
  // 128 groups are fine.
  std::u16string ok(128, u'{');
  ok += u"x" + std::u16string(128, u'}');
  EXPECT_TRUE(parseLatex(ok).diagnostics().empty());
}

TEST(Limits, NodeCount) {
  // One symbol more than the limit of 100000, so the last x is where the parse stops.
  std::u16string src(100001, u'x');
  ParseResult r = parseLatex(src);
  EXPECT_EQ(codesOf(r), Strings{"maxNodes"});
  ASSERT_FALSE(r.root().items.empty());
  const auto* last = r.root().items.back()->as<ErrorNode>();
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->code, u"maxNodes");
  EXPECT_EQ(toUtf8(r.diagnostics()[0].message), "Formula has more than 100000 nodes");
  EXPECT_EQ(r.root().items.size(), 100001u);  // 100000 symbols and the error node
  // Open groups at the limit come out incomplete.
  ParseResult grouped = parseLatex(u"{" + src + u"}");
  EXPECT_EQ(codesOf(grouped), Strings{"maxNodes"});
  EXPECT_TRUE(grouped.root().items[0]->as<RowNode>()->incomplete);
}

TEST(Limits, Expansions) {
  ParseOptions o;
  // The macro expands to itself and would never end. The span is that of its use in the source,
  // [1, 3), just after the x.
  o.macros[u"\\a"] = u"\\a";
  ParseResult r = parseLatex(u"x\\a", o);
  ASSERT_EQ(codesOf(r), Strings{"maxExpand"});
  EXPECT_EQ(r.diagnostics()[0].span, SourceSpan(1, 3));
  EXPECT_NE(toUtf8(r.diagnostics()[0].message).find("limit 1000"), std::string::npos);
  EXPECT_EQ(r.root().items.back()->as<ErrorNode>()->code, u"maxExpand");
}

TEST(Limits, DoubleScriptChainsStayShallow) {
  std::u16string src = u"x";
  // A second superscript wraps what came before in a row that becomes its base, so the tree
  // deepens although the source has no braces. The doubleSuperscript errors come first and
  // maxNesting ends the list.
  for (int i = 0; i < 5000; ++i) src += u"^a";
  ParseResult r = parseLatex(src);
  Strings codes = codesOf(r);
  ASSERT_FALSE(codes.empty());
  EXPECT_EQ(std::count(codes.begin(), codes.end(), "maxNesting"), 1);
  EXPECT_EQ(codes.back(), "maxNesting");
  // The bound is well above 128 because one nesting level may add several nodes to a path.
  EXPECT_LT(depthOf(r.root()), 600);
  EXPECT_EQ(r.root().items.back()->as<ErrorNode>()->code, u"maxNesting");
  // Primes after superscripts wrap the same way.
  std::u16string primes = u"x";
  for (int i = 0; i < 5000; ++i) primes += u"^a'";
  EXPECT_LT(depthOf(parseLatex(primes).root()), 600);
}

TEST(Limits, SwitchRunsStayShallow) {
  std::u16string src;
  // A switch encloses the rest of its row, so a run of them nests.
  for (int i = 0; i < 20000; ++i) src += u"\\bf ";
  ParseResult r = parseLatex(src + u"x");
  EXPECT_EQ(codesOf(r), Strings{"maxNesting"});
  EXPECT_LT(depthOf(r.root()), 600);
}

TEST(Limits, NestedCommands) {
  std::u16string src;
  // Each \sqrt is the argument of the one before it.
  for (int i = 0; i < 20000; ++i) src += u"\\sqrt";
  ParseResult r = parseLatex(src + u"x");
  EXPECT_EQ(codesOf(r), Strings{"maxNesting"});
  EXPECT_LT(depthOf(r.root()), 600);
  std::vector<const MathNode*> all;
  collect(r.root(), all);
  // Nodes left by the stopped parse need ids too.
  for (auto* n : all) EXPECT_FALSE(r.idOf(*n).empty());
}

}  // namespace
}  // namespace kolvane
