// Length, size and colour arguments read straight off a parser, with what they leave behind.
#include <gtest/gtest.h>

#include "kolvane/macros/tex.h"
#include "detail/boxes.h"
#include "detail/tables.h"
#include "parser_test_util.h"

namespace kolvane {
namespace {

using Strings = std::vector<std::string>;
using testing::codesOf;
using testing::dumpOf;

struct Read {
  std::string value;  // the dimension's text form, or "none"
  Strings diagnostics;
  bool incomplete = false;
  std::string rest;  // the raw input left after the argument
};

enum class Reader { length, size, optionalSize, color, boxLength };

Read read(const std::u16string& source, Reader reader, void (*setup)(LatexParser&) = nullptr) {
  LatexParser p(source);
  if (setup) setup(p);
  Token cmd(TokenKind::controlWord, u"\\cmd", {0, 0});
  Read r;
  if (reader == Reader::color) {
    auto c = p.colorArg(cmd);
    r.value = c ? toUtf8(c->toString()) : "none";
  } else if (reader == Reader::boxLength) {
    auto g = boxes::lengthArg(p, cmd);
    r.value = g ? toUtf8(toDimension(g->length).toString()) : "none";
  } else {
    std::optional<Dimension> d = reader == Reader::length         ? p.lengthArg(cmd)
                                 : reader == Reader::size         ? p.sizeArg(cmd)
                                                                  : p.sizeArg(cmd, true);
    r.value = d ? toUtf8(d->toString()) : "none";
  }
  for (const auto& d : p.diagnostics) r.diagnostics.push_back(toUtf8(d.code + u": " + d.message));
  r.incomplete = p.isIncomplete;
  for (Token t = p.expander().popRaw(); !t.isEof(); t = p.expander().popRaw()) r.rest += toUtf8(t.text);
  return r;
}

struct Case {
  const char16_t* source;
  Reader reader;
  const char* value;
  Strings diagnostics;
  bool incomplete = false;
  const char* rest = "";
};

void PrintTo(const Case& c, std::ostream* os) { *os << toUtf8(c.source); }

class ValueArgs : public ::testing::TestWithParam<Case> {};

// The length argument of every command is read by one reader: the same value, diagnostics,
// cut flag and rest whichever handler asks.
TEST(ValueArgs, EveryHandlerReadsLengthsAlike) {
  for (const char16_t* src : {u"{1pt} x", u"{\\jot}", u"{1pt plus 2pt}", u"{\\numexpr 2\\relax}", u"{\\jot x}",
                              u"{3 x}", u"{\\dimexpr 1pt+\\jot\\relax}", u"\\jot x", u"2pt plus 1pt", u"\\myl",
                              u"{2p", u"{\\jo", u"99999"}) {
    SCOPED_TRACE(toUtf8(src));
    const Read a = read(src, Reader::length), b = read(src, Reader::boxLength);
    EXPECT_EQ(a.value, b.value);
    EXPECT_EQ(a.diagnostics, b.diagnostics);
    EXPECT_EQ(a.incomplete, b.incomplete);
    EXPECT_EQ(a.rest, b.rest);
  }
  // A number without a unit is no length, even when a scanner reads it.
  const Read n = read(u"{\\numexpr 2\\relax}", Reader::boxLength);
  EXPECT_EQ(n.diagnostics, Strings{"invalidSize: Invalid size '\\numexpr2\\relax' for \\cmd"});
  // A register name still being typed at the end is taken with the length.
  EXPECT_EQ(read(u"\\myl", Reader::boxLength).rest, "");
}

TEST_P(ValueArgs, ReadsAndLeavesTheRest) {
  const Case& c = GetParam();
  Read r = read(c.source, c.reader);
  EXPECT_EQ(r.value, c.value);
  EXPECT_EQ(r.diagnostics, c.diagnostics);
  EXPECT_EQ(r.incomplete, c.incomplete);
  EXPECT_EQ(r.rest, c.rest);
}

const std::string kTooLarge = "dimensionTooLarge: Dimension too large for \\cmd (the largest is \\maxdimen, 16383.99999pt)";

INSTANTIATE_TEST_SUITE_P(Braced, ValueArgs, ::testing::Values(
    Case{u"{3pt}x", Reader::length, "3pt", {}, false, "x"},
    Case{u"{ 1,5 cm }", Reader::length, "1.5cm", {}},
    Case{u"{3pt plus 1fil}x", Reader::length, "3pt", {}, false, "x"},
    Case{u"{2\\fill}", Reader::length, "0pt", {}},
    Case{u"{0.5\\arraycolsep}", Reader::length, "2.5pt", {}},
    Case{u"{\\dimexpr 1pt*3/4\\relax}", Reader::length, "0.75pt", {}},
    Case{u"{abc}x", Reader::length, "none", {"invalidSize: Invalid size 'abc' for \\cmd"}, false, "x"},
    Case{u"{}x", Reader::length, "none", {"invalidSize: Invalid size '' for \\cmd"}, false, "x"},
    Case{u"{3pt \\relax}x", Reader::length, "3pt", {"invalidSize: Invalid size '3pt \\relax' for \\cmd"}, false, "x"},
    // Glue syntax that the scanner cannot finish: reported, and the partial value is kept.
    Case{u"{3 plus}x", Reader::length, "3pt",
         {"invalidSize: Invalid size '3 plus' for \\cmd"}, false, "x"},
    Case{u"{\\numexpr 1/0\\relax pt}x", Reader::length, "1pt",
         {"invalidSize: Invalid size '\\numexpr1/0\\relax pt' for \\cmd"}, false, "x"},
    Case{u"[2pt]x", Reader::optionalSize, "2pt", {}, false, "x"},
    Case{u" x", Reader::optionalSize, "none", {}, false, "x"}));

// Macros inside a length meet the end of the group, never the rest of the formula.
INSTANTIATE_TEST_SUITE_P(Isolated, ValueArgs, ::testing::Values(
    Case{u"{\\def} x y", Reader::length, "none", {"invalidSize: Invalid size '\\def' for \\cmd"}, false, " x y"},
    Case{u"{\\newcommand} x", Reader::length, "none", {"invalidSize: Invalid size '\\newcommand' for \\cmd"}, false,
         " x"},
    Case{u"{\\frac1} x", Reader::length, "none", {"invalidSize: Invalid size '\\frac1' for \\cmd"}, false, " x"},
    // A definition made late in the group turns an earlier token into a macro that reads on.
    Case{u"{\\y\\def\\y{\\def}} x", Reader::length, "none",
         {"invalidSize: Invalid size '\\y\\def\\y{\\def}' for \\cmd"}, false, " x"},
    // The character after a backquote is read raw; the end of the group is not one.
    Case{u"{\\numexpr`} x", Reader::length, "0pt", {"invalidSize: Invalid size '\\numexpr`' for \\cmd"}, false,
         " x"},
    Case{u"{\\def\\w{2pt}\\w} x", Reader::length, "2pt", {}, false, " x"},
    Case{u"{\\ifdim\\jot>1pt 4pt\\else 5pt\\fi} x", Reader::length, "4pt", {}, false, " x"}));

INSTANTIATE_TEST_SUITE_P(Unbraced, ValueArgs, ::testing::Values(
    Case{u"3pt x", Reader::length, "3pt", {}, false, "x"},
    Case{u"-\\jot x", Reader::length, "-3pt", {}, false, "x"},
    Case{u"3 x", Reader::length, "3pt", {"invalidSize: Illegal unit of measure (pt inserted) for \\cmd"}, false, "x"},
    Case{u"x", Reader::length, "none", {"invalidSize: Missing number, treated as zero for \\cmd"}, false, "x"},
    // A register name still being typed is part of the cut-off length, not a command after it.
    Case{u"\\arraycol", Reader::length, "none", {}, true},
    Case{u"3\\relax", Reader::length, "3pt", {}, true},
    Case{u"3\\relax x", Reader::length, "3pt", {"invalidSize: Illegal unit of measure (pt inserted) for \\cmd"},
         false, "\\relaxx"}));

// The largest length reports once when it is finished; while it is typed it is clamped quietly.
INSTANTIATE_TEST_SUITE_P(Sizes, ValueArgs, ::testing::Values(
    Case{u"{20000pt}x", Reader::size, "16383.99999pt", {kTooLarge}, false, "x"},
    Case{u"{-2000em}", Reader::size, "-1638.399999em", {kTooLarge}},
    Case{u"99999pt x", Reader::size, "16383.99999pt", {kTooLarge}, false, "x"},
    Case{u"{\\dimexpr 9999pt*9\\relax}x", Reader::size, "16383.99999pt", {kTooLarge}, false, "x"},
    Case{u"[20000pt]", Reader::optionalSize, "16383.99999pt", {kTooLarge}},
    Case{u"99999", Reader::size, "16383.99999pt", {}, true},
    Case{u"99999p", Reader::size, "16383.99999pt", {}, true, "p"},
    Case{u"99999 ", Reader::size, "16383.99999pt", {}, true},
    Case{u"{99999pt", Reader::size, "16383.99999pt", {}, true},
    Case{u"[99999pt", Reader::optionalSize, "16383.99999pt", {}, true},
    Case{u"99999sp", Reader::size, "99999sp", {}},
    // A cut-off length that already reads as one is kept, and the parse is still being typed.
    Case{u"{2pt", Reader::length, "2pt", {}, true},
    Case{u"{ab", Reader::length, "none", {}, true},
    Case{u"{\\jot", Reader::length, "none", {}, true},
    Case{u"{3pt plus", Reader::length, "none", {}, true}));

INSTANTIATE_TEST_SUITE_P(Colours, ValueArgs, ::testing::Values(
    Case{u"{red}x", Reader::color, "#ff0000", {}, false, "x"},
    Case{u"[rgb]{0,0,1}", Reader::color, "#0000ff", {}},
    Case{u"[]{blue}", Reader::color, "#0000ff", {}},
    Case{u"{nosuch}", Reader::color, "none", {"invalidColor: Invalid colour 'nosuch'"}},
    Case{u"{nos", Reader::color, "none", {}, true},
    Case{u"[rgb", Reader::color, "none", {}, true}));

// Colours the formula defined are found by name, in mixtures and in the named model, ahead of
// the builtin names.
TEST(ValueArgs, DefinedColoursComeFirst) {
  auto define = [](LatexParser& p) {
    p.macros.set(u"\\color@mine", TokenMacro::parse(u"11223344"));
    p.macros.set(u"\\color@red", TokenMacro::parse(u"00ff00ff"));
  };
  EXPECT_EQ(read(u"{mine}", Reader::color, define).value, "#11223344");
  EXPECT_EQ(read(u"{red}", Reader::color, define).value, "#00ff00");
  EXPECT_EQ(read(u"{red!50!white}", Reader::color, define).value, "#80ff80");
  EXPECT_EQ(read(u"[named]{mine}", Reader::color, define).value, "#11223344");
  EXPECT_EQ(read(u"{mine}", Reader::color).diagnostics, Strings{"invalidColor: Invalid colour 'mine'"});
  EXPECT_EQ(dumpOf(u"\\def\\color@mine{11223344}\\textcolor{mine}{x}"),
            "(row (color color=#11223344 (row braced (sym text=\"x\" atom=\"ord\"))))");
  // The definition lasts to the end of its group.
  EXPECT_EQ(codesOf(u"{\\def\\color@mine{11223344}}\\color{mine}x"), Strings{"invalidColor"});
}

// Whole formulas on the core readers: \moveleft, \vbox to, row gaps, \color.
TEST(ValueArgs, FormulasKeepTheirRest) {
  EXPECT_EQ(dumpOf(u"\\moveleft{\\def} x y z"), dumpOf(u"\\moveleft{0pt} x y z"));
  EXPECT_EQ(codesOf(u"\\moveleft{\\def} x y z"), Strings{"invalidSize"});
  EXPECT_EQ(codesOf(u"\\moveleft{99999pt}x"), Strings{"dimensionTooLarge"});
  EXPECT_EQ(codesOf(u"a\\above 99999pt b"), Strings{"dimensionTooLarge"});
  EXPECT_EQ(dumpOf(u"a\\\\*[2pt]b"), dumpOf(u"a\\\\[2pt]b"));
  EXPECT_NE(dumpOf(u"a\\\\ [2pt]b"), dumpOf(u"a\\\\[2pt]b"));
}

// Every prefix of these formulas is a formula being typed: no error, whatever the cut.
TEST(ValueArgs, TypingGivesNoErrors) {
  const char16_t* formulas[] = {
      u"\\moveleft{\\numexpr 2*3\\relax pt}x",
      u"\\moveright 12.5pt x",
      u"\\vbox to 99999sp{x}",
      u"a\\above 99999sp b",
      u"\\vbox to 2\\jot{x}",
      u"a\\\\[3pt plus 1fil]b",
      u"a\\\\*[16383.99999pt]b",
      u"\\textcolor[rgb]{0.5,0,1}{x}",
      u"\\def\\color@mine{11223344}\\color{mine}x",
      u"\\moveleft{\\def\\w{2pt}\\w}x",
      u"\\newlength\\mylen\\setlength\\mylen{3pt}\\moveleft\\mylen x",
  };
  for (const char16_t* f : formulas) {
    std::u16string s(f);
    for (size_t n = 1; n <= s.size(); ++n) {
      ParseResult r = parseLatex(s.substr(0, n));
      for (const auto& d : r.diagnostics())
        EXPECT_NE(d.severity, Severity::error) << toUtf8(s.substr(0, n)) << ": " << toUtf8(d.toString());
    }
  }
}

}  // namespace
}  // namespace kolvane
