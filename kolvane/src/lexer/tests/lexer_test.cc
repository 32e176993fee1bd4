/*
 * Checks the lexer and its tokens by writing each token list as a compact string and comparing it
 * with the expected one. The table of cases covers comments, paragraphs, verbatim text, doubled
 * backslashes and clusters, with spans included. Separate tests cover the end of input, token
 * equality and marks after special characters.
 */
#include <gtest/gtest.h>

#include "kolvane/lexer/lexer.h"
#include "kolvane/source/utf.h"

namespace kolvane {
namespace {

// Tokens as "kind:text@start-end" joined with blanks; kinds c, w, s, _ (space), v, plus "!" for
// an incomplete token.
std::string lex(const std::u16string& src, bool paragraphs = false, bool doubled = false) {
  std::string out;
  Lexer lexer(src, paragraphs, doubled);
  for (const Token& t : lexer.tokenize()) {
    // The last branch stands for verb; the end token cannot get here because tokenize drops it.
    const char* k = t.kind == TokenKind::character       ? "c"
                    : t.kind == TokenKind::controlWord   ? "w"
                    : t.kind == TokenKind::controlSymbol ? "s"
                    : t.kind == TokenKind::space         ? "_"
                                                         : "v";
    if (!out.empty()) out += " ";
    out += std::string(k) + ":" + toUtf8(t.text) + "@" + std::to_string(t.span.start) + "-" +
           std::to_string(t.span.end) + (t.incomplete ? "!" : "");
  }
  return out;
}

// The two flags are passed to the lexer in the order of its constructor: paragraphs first, then
// doubled backslashes.
struct LexCase {
  std::u16string src;
  bool paragraphs, doubled;
  std::string expected;
};

class LexerCases : public ::testing::TestWithParam<LexCase> {};

TEST_P(LexerCases, Tokens) {
  const LexCase& c = GetParam();
  // The source is added to the message, since the cases have no names of their own.
  EXPECT_EQ(lex(c.src, c.paragraphs, c.doubled), c.expected) << toUtf8(c.src);
}

// Offsets count UTF-16 units, so U+1D400 spans 0-2. In the first case the blank run starts at 1,
// goes through the comment with its line feed and the blank after it, and ends at 6, giving one
// space. In the second no blank comes before the comment, so a and b follow each other directly.
INSTANTIATE_TEST_SUITE_P(
    Edge, LexerCases,
    ::testing::Values(
        LexCase{u"a %c\n b", false, false, "c:a@0-1 _: @1-6 c:b@6-7"},
        LexCase{u"a%c\n b", false, false, "c:a@0-1 c:b@5-6"},
        LexCase{u"a\n\nb", true, false, "c:a@0-1 w:\\par@1-3 c:b@3-4"},
        LexCase{u"a\n\nb", false, false, "c:a@0-1 _: @1-3 c:b@3-4"},
        LexCase{u"a\n%c\n\nb", true, false, "c:a@0-1 _: @1-6 c:b@6-7"},
        LexCase{u"a\n%c\n\n\nb", true, false, "c:a@0-1 w:\\par@1-7 c:b@7-8"},
        LexCase{u"a\n\n%c\nb", true, false, "c:a@0-1 _: @1-6 c:b@6-7"},
        LexCase{u"\\alpha\n\nb", true, false, "w:\\alpha@0-6 c:b@8-9"},
        LexCase{u"a\n\n", true, false, "c:a@0-1 w:\\par@1-3"},
        LexCase{u"a\n\n", false, false, "c:a@0-1 _: @1-3"},
        LexCase{u"x\\", false, false, "c:x@0-1 w:\\@1-2"},
        LexCase{u"\\verb|x|y", false, false, "v:\\verb|x|@0-8 c:y@8-9"},
        LexCase{u"\\verb*|x|", false, false, "v:\\verb*|x|@0-9"},
        LexCase{u"\\verb|x", false, false, "v:\\verb|x@0-7!"},
        LexCase{u"\\verb", false, false, "v:\\verb@0-5!"},
        LexCase{u"\\ \n  x", false, false, "s:\\ @0-5 c:x@5-6"},
        LexCase{u"\\\\frac", false, true, "w:\\frac@0-6"},
        LexCase{u"\\\\\\\\\\\\\\\\", false, true, "s:\\\\@0-4 s:\\\\@4-8"},
        LexCase{u"\\frac", false, true, "w:\\frac@0-5"},
        LexCase{u"\\\\", false, false, "s:\\\\@0-2"},
        LexCase{u"e\u20D7", false, false, "c:e\u20D7@0-2"},
        LexCase{u"\U0001D400x", false, false, "c:\U0001D400@0-2 c:x@2-3"},
        LexCase{u"a{", false, false, "c:a@0-1 c:{@1-2"},
        LexCase{u"\\\u00E9", false, false, "s:\\\u00E9@0-2"},
        LexCase{u"\\@x@y z", false, false, "w:\\@x@y@0-5 c:z@6-7"},
        LexCase{u"\\%\\,", false, false, "s:\\%@0-2 s:\\,@2-4"},
        LexCase{u"e\u0301{", false, false, "c:e\u0301@0-2 c:{@2-3"},
        LexCase{u"%only", false, false, ""}));

TEST(Lexer, EndIsSticky) {
  Lexer l(u"x");
  EXPECT_EQ(l.next().text, u"x");
  // Repeated calls must give the same empty span at offset 1, the length of the source.
  for (int i = 0; i < 3; ++i) {
    Token t = l.next();
    EXPECT_EQ(t.kind, TokenKind::eof);
    EXPECT_EQ(t.span, SourceSpan(1, 1));
    EXPECT_EQ(t.toString(), u"<EOF>");
  }
}

TEST(Token, EqualityIgnoresSpanAndFlags) {
  Token a(TokenKind::character, u"x", {0, 1});
  // Changes both the span and the flag, so the comparison would fail if either one took part in
  // equality.
  Token b = a.withSpan({5, 6}).asNoexpand();
  EXPECT_EQ(a, b);
  EXPECT_TRUE(b.noexpand);
  EXPECT_EQ(b.span, SourceSpan(5, 6));
  EXPECT_NE(a, Token(TokenKind::controlWord, u"x", {0, 1}));
  // Equal tokens must share a hash, or hashed containers would hold them twice.
  EXPECT_EQ(std::hash<Token>()(a), std::hash<Token>()(b));
  EXPECT_EQ(toString(TokenKind::controlWord), u"TokenKind.controlWord");
}

TEST(Lexer, ClusterNeverSwallowsSpecials) {
  // A combining mark after a special character stays outside it.
  EXPECT_EQ(lex(u"x^\u0301"), "c:x@0-1 c:^@1-2 c:\u0301@2-3");
}

}  // namespace
}  // namespace kolvane
