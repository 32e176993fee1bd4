// Handlers of delimiters, stacking, frames, accents, arrows, text boxes, spaces and rules, run
// through the handler registry on the first command of a formula.
#include <gtest/gtest.h>

#include <functional>

#include "kolvane/macros/builtins.h"
#include "detail/boxes.h"
#include "detail/registry.h"
#include "parser_test_util.h"

namespace kolvane {
namespace {

using Strings = std::vector<std::string>;

// Holds the parser beside the node it built, so a test can look at both the result and what the
// handler left behind: the next token, the flags, the macros and the diagnostics. The parser sits
// in a unique_ptr, so returning a Handled from run moves the pointer and leaves the parser where
// it is.
struct Handled {
  std::unique_ptr<LatexParser> p;
  NodePtr node;

  bool incomplete() const { return p->isIncomplete; }
  // Turns diagnostics of whatever severity into text, so a test compares a full list with a
  // literal and a failure prints readable messages. Use errors() instead where warnings are
  // allowed.
  Strings diagnostics() const {
    Strings out;
    for (const auto& d : p->diagnostics) out.push_back(toUtf8(d.toString()));
    return out;
  }
  Strings errors() const {
    Strings out;
    for (const auto& d : p->diagnostics)
      if (d.severity == Severity::error) out.push_back(toUtf8(d.toString()));
    return out;
  }
  // Accepts a null node, because it is used to build failure messages, where the missing node may
  // be the very problem being reported.
  std::string dump() const { return node ? toUtf8(node->toString()) : "(none)"; }
  // Throws on a missing node or a wrong type, since the ASSERT macros return from a void function
  // and cannot be used where a value is returned. GoogleTest reports the exception as a failure of
  // the running test. The reference points into the node this object owns, so on a temporary, as
  // in run(…).as<LineNode>().over, it is good until the end of the full expression.
  template <class T>
  const T& as() const {
    const T* n = node ? node->as<T>() : nullptr;
    if (!n) throw std::runtime_error("unexpected node " + dump());
    return *n;
  }
};

// Runs register assignments in front of the command, then the handler on the command token.
Handled run(const std::u16string& src, const std::string& handler, Mode mode = Mode::math) {
  Handled r;
  r.p = std::make_unique<LatexParser>(src);
  LatexParser& p = *r.p;
  p.setMode(mode);
  // Consumes tokens until the next one is not a register command, so a source such as
  // \setlength{\fboxsep}{2pt}\fbox{a} reaches the handler with \fbox as its token and the length
  // already stored in the parser.
  for (;;) {
    p.skipSpaces();
    const Token& t = p.peek();
    if (!t.isControl() || !isRegisterCommand(p.macros, t.text)) break;
    p.command(t);
  }
  Token t = p.pop();
  // The handler is picked by the name the test gives, not by looking the command up, so a wrong
  // entry in the command table does not show here; the tests that call parseLatex go through that
  // table. The command token is already popped, and the handler starts reading right behind it.
  r.node = handlerRegistry().at(handler)(p, t);
  return r;
}

// An absent length becomes "none", which keeps it apart from a length of zero: "none" means that
// nothing was given, "0pt" that a zero was read or filled in.
std::string dim(const std::optional<Dimension>& d) { return d ? toUtf8(d->toString()) : "none"; }
std::string dim(const Dimension& d) { return toUtf8(d.toString()); }

// --- Delimiters and stacking ---

TEST(Delimiters, LeftMiddleRightIsOneNode) {
  Handled r = run(u"\\left( x \\middle| y \\right)", "_left");
  const auto& n = r.as<LeftRightNode>();
  EXPECT_EQ(n.left, u"(");
  EXPECT_EQ(n.right, u")");
  EXPECT_FALSE(n.incomplete);
  // The spaces leave no nodes behind, so the body is x, the middle delimiter and y.
  ASSERT_EQ(n.body->items.size(), 3u);
  ASSERT_NE(n.body->items[1]->as<MiddleNode>(), nullptr);
  // The typed bar is stored as U+2223, so a comparison with a plain '|' would fail.
  EXPECT_EQ(n.body->items[1]->as<MiddleNode>()->delim, u"\u2223");
  // Spans are half open. \middle begins at offset 9 and has 7 characters, which gives [9, 16); the
  // bar at offset 16 is outside the span. The pair itself runs from \left to the closing
  // parenthesis, offsets 0 to 27, and its body takes that same span rather than the extent of its
  // contents.
  EXPECT_EQ(n.body->items[1]->span, SourceSpan(9, 16));
  EXPECT_EQ(n.span, SourceSpan(0, 27));
  EXPECT_EQ(n.body->span, n.span);
  EXPECT_TRUE(r.diagnostics().empty());
}

TEST(Delimiters, LeftCutOffIsIncompleteWithoutDiagnostic) {
  // The input ends before \right, as it does while a user is typing. That sets both the parser's
  // flag and the node's, puts the null delimiter "." on the right, and reports nothing.
  Handled r = run(u"\\left( x", "_left");
  const auto& n = r.as<LeftRightNode>();
  EXPECT_TRUE(r.diagnostics().empty());
  EXPECT_TRUE(r.incomplete());
  EXPECT_TRUE(n.incomplete);
  EXPECT_EQ(n.right, u".");
  EXPECT_EQ(n.span, SourceSpan(0, 8));
}

TEST(Delimiters, LeftClosedByBraceReportsMissingRight) {
  // As inside {\left( x}: the enclosing group's brace ends the pair and stays in the input.
  auto p = std::make_unique<LatexParser>(u"\\left( x} y");
  Token t = p->pop();
  // Stands in for the enclosing group, which would set this stop before reading its contents. The
  // test builds its parser by hand because run has no way to set a stop.
  p->stops.untilBrace = true;
  NodePtr node = handlerRegistry().at("_left")(*p, t);
  const auto* n = node->as<LeftRightNode>();
  ASSERT_NE(n, nullptr);
  ASSERT_EQ(p->diagnostics.size(), 1u);
  EXPECT_EQ(toUtf8(p->diagnostics[0].toString()), "error missingRight at [0, 5): Missing \\right");
  EXPECT_TRUE(n->incomplete);
  // The two flags differ here: the node is incomplete because its \right is missing, but the
  // parser is not, because the input did not end. The brace at offset 8 stays unread, so the span
  // ends there and the group that owns the brace can still close.
  EXPECT_FALSE(p->isIncomplete);
  EXPECT_EQ(n->span, SourceSpan(0, 8));
  EXPECT_TRUE(p->peek().isChar(u'}'));
}

TEST(Delimiters, DefinitionsInsideAPairAreLocal) {
  // The pair acts as a group for macros: \z is defined between \left and \right and is gone once
  // the handler returns.
  Handled r = run(u"\\left( \\def\\z{1} \\right)", "_left");
  EXPECT_FALSE(r.p->macros.hasUserDefinition(u"\\z"));
}

TEST(Delimiters, NullDelimitersStay) {
  Handled r = run(u"\\left. x \\right.", "_left");
  EXPECT_EQ(r.as<LeftRightNode>().left, u".");
  EXPECT_EQ(r.as<LeftRightNode>().right, u".");
}

TEST(Delimiters, BigFamily) {
  struct Case {
    const char16_t* src;
    int size;
    AtomType atom;
  };
  // The name carries two facts. \big, \Big, \bigg and \Bigg are sizes 1 to 4, and the suffix l, m
  // or r makes the atom open, rel or close, while no suffix gives ord. So \Bigl is size 2 and
  // open, and \biggr is size 3 and close.
  for (const Case& c : {Case{u"\\Bigl(", 2, AtomType::open}, Case{u"\\bigm|", 1, AtomType::rel},
                        Case{u"\\Bigg\\}", 4, AtomType::ord}, Case{u"\\biggr]", 3, AtomType::close}}) {
    Handled r = run(c.src, "_bigDelimiter");
    const auto& n = r.as<DelimSizeNode>();
    EXPECT_EQ(n.size, c.size) << toUtf8(c.src);
    EXPECT_EQ(n.atom, c.atom) << toUtf8(c.src);
    // The node's span is that of the command token without its delimiter: for \Bigl( it is [0, 5),
    // not [0, 6).
    Token first = Lexer(c.src).next();
    EXPECT_EQ(n.span, first.span) << toUtf8(c.src);
  }
}

TEST(Delimiters, InvalidDelimiterIsLeftInTheInput) {
  Handled r = run(u"\\big x", "_bigDelimiter");
  EXPECT_EQ(r.as<DelimSizeNode>().delim, u".");
  // The error points at the offending token, x at offset 5, and not at \big. The node is still
  // built, with the null delimiter in place of the bad one.
  EXPECT_EQ(r.errors(), Strings{"error invalidDelimiter at [5, 6): Invalid delimiter 'x' after \\big"});
}

TEST(Stacking, OverUnderStackrel) {
  Handled over = run(u"\\overset{a}{=}", "_overset");
  EXPECT_NE(over.as<OverUnderNode>().over, nullptr);
  EXPECT_EQ(over.as<OverUnderNode>().under, nullptr);
  // \overset leaves the atom type unset, whereas \stackrel below fixes it to rel. This is what
  // separates two commands that otherwise build the same kind of node.
  EXPECT_FALSE(over.as<OverUnderNode>().atom);
  EXPECT_EQ(over.as<OverUnderNode>().span, SourceSpan(0, 14));
  Handled under = run(u"\\underset{a}{b}", "_underset");
  EXPECT_NE(under.as<OverUnderNode>().under, nullptr);
  EXPECT_EQ(under.as<OverUnderNode>().over, nullptr);
  Handled rel = run(u"\\stackrel{a}{b}", "_stackrel");
  EXPECT_EQ(rel.as<OverUnderNode>().atom, AtomType::rel);
  Handled ol = run(u"\\overline{x}", "_line");
  EXPECT_TRUE(ol.as<LineNode>().over);
  EXPECT_FALSE(run(u"\\underline{x}", "_line").as<LineNode>().over);
}

TEST(Stacking, Substack) {
  // An argument without braces is a single token, which becomes an array of one row with one cell.
  Handled one = run(u"\\substack x", "_substack");
  const auto& a = one.as<ArrayNode>();
  EXPECT_EQ(a.env, u"\\substack");
  EXPECT_EQ(a.arrayKind, ArrayKind::substack);
  EXPECT_EQ(a.style, MathStyle::script);
  ASSERT_EQ(a.rows.size(), 1u);
  EXPECT_EQ(a.rows[0].cells.size(), 1u);
  EXPECT_EQ(a.span, SourceSpan(0, 11));

  // A closing brace where the argument should start is an error, since nothing typed later at that
  // point could supply the argument. The end of the input in the next case is not: it gives an
  // incomplete node and no diagnostic.
  Handled missing = run(u"\\substack}", "_substack");
  EXPECT_EQ(missing.as<ErrorNode>().code, u"missingArgument");
  EXPECT_EQ(missing.errors(), Strings{"error missingArgument at [0, 9): \\substack needs {\u2026}"});

  Handled cut = run(u"\\substack", "_substack");
  EXPECT_NE(cut.node->as<IncompleteNode>(), nullptr);
  EXPECT_TRUE(cut.incomplete());
  EXPECT_TRUE(cut.diagnostics().empty());

  Handled braced = run(u"\\substack{a\\\\b}", "_substack");
  EXPECT_EQ(braced.as<ArrayNode>().arrayKind, ArrayKind::substack);
  EXPECT_EQ(braced.as<ArrayNode>().style, MathStyle::script);
}

TEST(Stacking, SidesetTakesScriptGroupsApart) {
  Handled r = run(u"\\sideset{_1^2}{_3^4}\\sum", "_sideset");
  const auto& s = r.as<ScriptsNode>();
  // Reads a script as plain text. A row with a single item is unwrapped first, because a script
  // may come with a row around it; an empty slot gives "none" and a node of another kind "?", so a
  // mismatch shows up as a failed comparison and not as a crash.
  auto text = [](const NodePtr& n) -> std::u16string {
    if (!n) return u"none";
    const MathNode* m = n.get();
    if (auto* row = m->as<RowNode>(); row && row->items.size() == 1) m = row->items[0].get();
    auto* sym = m->as<SymbolNode>();
    return sym ? sym->text : u"?";
  };
  // The first argument fills the scripts on the left of the operator and the second those on the
  // right, so 1 and 2 go to presub and presup, 3 and 4 to sub and sup.
  EXPECT_EQ(text(s.presub), u"1");
  EXPECT_EQ(text(s.presup), u"2");
  EXPECT_EQ(text(s.sub), u"3");
  EXPECT_EQ(text(s.sup), u"4");
  ASSERT_NE(s.base->as<OpNode>(), nullptr);
  EXPECT_EQ(s.base->as<OpNode>()->limits, LimitsMode::limits);

  // Material that is not a script has no slot to go to: the x fills none of the four and is not
  // reported either.
  Handled plain = run(u"\\sideset{x}{}\\sum", "_sideset");
  const auto& p = plain.as<ScriptsNode>();
  EXPECT_FALSE(p.sub || p.sup || p.presub || p.presup);
  EXPECT_TRUE(plain.diagnostics().empty());

  // Apostrophes without a base are primes, not lost: {'} is the usual way to mark a sum.
  auto primes = [](const NodePtr& n) {
    // Counts the items of a row made up of prime symbols. A null script, a node that is not a row
    // or an item other than a prime gives -1, so -1 in the table below means that the slot holds
    // no run of primes.
    const auto* row = n ? n->as<RowNode>() : nullptr;
    if (!row) return -1;
    for (const auto& c : row->items)
      if (!c->as<SymbolNode>() || c->as<SymbolNode>()->text != u"\u2032") return -1;
    return int(row->items.size());
  };
  struct Case {
    const char16_t* src;
    int presup, sup;
    bool sub;
  };
  // The side follows the argument: two apostrophes in the first give two primes in presup, three
  // in the second give three in sup. The last case mixes both kinds of script in one argument, so
  // the prime goes to sup while a goes to sub.
  for (const Case& c : {Case{u"\\sideset{}{'}\\sum", -1, 1, false}, Case{u"\\sideset{''}{}\\sum", 2, -1, false},
                        Case{u"\\sideset{}{'''}\\sum", -1, 3, false}, Case{u"\\sideset{}{'_a}\\sum", -1, 1, true}}) {
    Handled h = run(c.src, "_sideset");
    const auto& n = h.as<ScriptsNode>();
    EXPECT_EQ(primes(n.presup), c.presup) << toUtf8(c.src);
    EXPECT_EQ(primes(n.sup), c.sup) << toUtf8(c.src);
    EXPECT_EQ(bool(n.sub), c.sub) << toUtf8(c.src);
    EXPECT_TRUE(h.diagnostics().empty()) << toUtf8(c.src);
  }
}

TEST(Stacking, PrescriptDropsEmptyArguments) {
  // The arguments are superscript, subscript and base, in this order. The empty first one leaves
  // presup null instead of an empty row, so code that reads the node can test the pointer alone.
  Handled r = run(u"\\prescript{}{a}{X}", "_prescript");
  const auto& s = r.as<ScriptsNode>();
  EXPECT_EQ(s.presup, nullptr);
  EXPECT_NE(s.presub, nullptr);
  EXPECT_NE(s.base, nullptr);
  EXPECT_EQ(s.sub, nullptr);
  EXPECT_EQ(s.span, SourceSpan(0, 18));
}

// --- Frames, strikes and overprints ---

TEST(Frames, NotationsOfTheStrikeFamily) {
  struct Case {
    const char16_t* src;
    const char* handler;
    const char16_t* notation;
  };
  for (const Case& c : {Case{u"\\cancel{x}", "_cancel", u"updiagonalstrike"},
                        Case{u"\\bcancel{x}", "_cancel", u"downdiagonalstrike"},
                        Case{u"\\xcancel{x}", "_cancel", u"downdiagonalstrike,updiagonalstrike"},
                        Case{u"\\sout{x}", "_cancel", u"horizontalstrike"},
                        Case{u"\\slashed{x}", "_cancel", u"slash"},
                        Case{u"\\angl{x}", "_notation", u"actuarial"},
                        Case{u"\\phase{x}", "_notation", u"phasorangle"},
                        Case{u"\\longdiv{x}", "_notation", u"longdiv"},
                        Case{u"\\textcircled{x}", "_textcircled", u"circle"},
                        Case{u"\\boxed{x}", "_boxed", u"box"}, Case{u"\\fbox{x}", "_fbox", u"box"}}) {
    Handled r = run(c.src, c.handler);
    const auto& n = r.as<EncloseNode>();
    // The notations are kept in a std::set, which iterates in sorted order. That is why \xcancel
    // is expected as the down strike before the up strike, whatever order the handler inserts them
    // in.
    std::u16string joined;
    for (const auto& w : n.notation) joined += (joined.empty() ? u"" : u",") + w;
    EXPECT_EQ(joined, c.notation) << toUtf8(c.src);
    EXPECT_EQ(n.cmd, std::u16string(Lexer(c.src).next().text));
    EXPECT_EQ(n.span, SourceSpan(0, static_cast<int>(std::u16string_view(c.src).size()))) << toUtf8(c.src);
    // Neither length was assigned in these sources, so both stay unset; the handler does not fill
    // in default values.
    EXPECT_FALSE(n.pad || n.rule) << toUtf8(c.src);
  }
}

TEST(Frames, BoxedSetsDisplayStyleAndFboxTakesText) {
  // The display style is set outright: with keepStyle false the node's own style counts, not the
  // surrounding one. The body of \fbox is text, hence a text group and no style node.
  Handled b = run(u"\\boxed{x}", "_boxed");
  const auto* style = b.as<EncloseNode>().body->as<StyleNode>();
  ASSERT_NE(style, nullptr);
  EXPECT_EQ(style->style, MathStyle::display);
  EXPECT_FALSE(style->cramped || style->keepStyle);
  Handled f = run(u"\\fbox{a}", "_fbox");
  EXPECT_NE(f.as<EncloseNode>().body->as<TextGroupNode>(), nullptr);
}

TEST(Frames, PadAndRuleOnlyWhenAssigned) {
  Handled r = run(u"\\setlength{\\fboxsep}{2pt}\\fbox{a}", "_fbox");
  EXPECT_EQ(dim(r.as<EncloseNode>().pad), "2pt");
  EXPECT_EQ(dim(r.as<EncloseNode>().rule), "none");
  // A colour box has no frame, so the assigned \fboxrule is left out of the node while \fboxsep
  // still becomes its padding.
  Handled c = run(u"\\setlength{\\fboxrule}{1pt}\\setlength{\\fboxsep}{1em}\\colorbox{red}{a}", "_colorbox");
  EXPECT_EQ(dim(c.as<EncloseNode>().pad), "1em");
  EXPECT_EQ(dim(c.as<EncloseNode>().rule), "none");
}

TEST(Frames, ColourBoxes) {
  Handled c = run(u"\\colorbox{red}{a}", "_colorbox");
  EXPECT_TRUE(c.as<EncloseNode>().notation.empty());
  EXPECT_TRUE(c.as<EncloseNode>().bg);
  // The first colour is the border and the second the background. Colours are packed with alpha in
  // the top byte, so an opaque 1,0,0 is 0xFFFF0000 and 0,0,1 is 0xFF0000FF.
  Handled f = run(u"\\fcolorbox[rgb]{1,0,0}{0,0,1}{a}", "_fcolorbox");
  const auto& n = f.as<EncloseNode>();
  ASSERT_TRUE(n.border && n.bg);
  EXPECT_EQ(n.border->argb, 0xFFFF0000u);
  EXPECT_EQ(n.bg->argb, 0xFF0000FFu);
  EXPECT_EQ(n.notation, std::set<std::u16string>{u"box"});
  // The model read first is the default of both colours; each colour may name its own.
  Handled own = run(u"\\fcolorbox[rgb]{1,0,0}[HTML]{00FF00}{a}", "_fcolorbox");
  ASSERT_TRUE(own.as<EncloseNode>().border && own.as<EncloseNode>().bg);
  EXPECT_EQ(own.as<EncloseNode>().border->argb, 0xFFFF0000u);
  EXPECT_EQ(own.as<EncloseNode>().bg->argb, 0xFF00FF00u);
  // An unknown colour costs one error and leaves the background unset, but the box itself is still
  // built around its text.
  Handled bad = run(u"\\colorbox{nocolour}{a}", "_colorbox");
  EXPECT_FALSE(bad.as<EncloseNode>().bg);
  EXPECT_EQ(bad.errors().size(), 1u);
}

TEST(Frames, CanceltoAndEnclose) {
  // The first argument is the value the arrow points to, stored in "to", and the second is the
  // material struck out, stored as the body.
  Handled r = run(u"\\cancelto{0}{x}", "_cancelto");
  const auto& n = r.as<EncloseNode>();
  ASSERT_NE(n.to, nullptr);
  EXPECT_EQ(toUtf8(n.to->toString()), "(row braced (sym text=\"0\" atom=\"ord\"))");
  EXPECT_EQ(toUtf8(n.body->toString()), "(row braced (sym text=\"x\" atom=\"ord\"))");
  EXPECT_EQ(n.span, SourceSpan(0, 15));
  // The notation list is split at commas and at runs of spaces. The mixed separators here give
  // exactly three words, with no empty one between them.
  Handled e = run(u"\\enclose{circle, box  updiagonalstrike}[mathcolor=red]{x}", "_enclose");
  EXPECT_EQ(e.as<EncloseNode>().notation, (std::set<std::u16string>{u"circle", u"box", u"updiagonalstrike"}));
  EXPECT_NE(e.as<EncloseNode>().body, nullptr);
}

TEST(Frames, Bbox) {
  Handled bg = run(u"\\bbox[red]{x}", "_bbox");
  EXPECT_TRUE(bg.as<EncloseNode>().bg);
  EXPECT_TRUE(bg.as<EncloseNode>().notation.empty());
  // Entries of the option list are sorted by their form: a colour name sets the background,
  // "border:" adds the box notation and takes a colour if one is given, and a bare length such as
  // 5px is accepted without setting the padding.
  Handled framed = run(u"\\bbox[5px, border: 2px solid blue]{x}", "_bbox");
  EXPECT_EQ(framed.as<EncloseNode>().notation, std::set<std::u16string>{u"box"});
  ASSERT_TRUE(framed.as<EncloseNode>().border);
  EXPECT_EQ(framed.as<EncloseNode>().border->argb, 0xFF0000FFu);
  EXPECT_FALSE(framed.as<EncloseNode>().bg);
  EXPECT_FALSE(framed.as<EncloseNode>().pad);
  Handled plain = run(u"\\bbox[border: 1px]{x}", "_bbox");
  EXPECT_EQ(plain.as<EncloseNode>().notation, std::set<std::u16string>{u"box"});
  EXPECT_FALSE(plain.as<EncloseNode>().border);
  // Unlike \colorbox, \bbox passes over entries it does not know without a diagnostic, so a
  // misspelt colour just leaves the background unset.
  Handled junk = run(u"\\bbox[nocolour, padding: 3px]{x}", "_bbox");
  EXPECT_FALSE(junk.as<EncloseNode>().bg);
  EXPECT_TRUE(junk.diagnostics().empty());
}

TEST(Frames, BboxUsesDefinedColoursOnlyForTheBackground) {
  std::u16string def = u"\\def\\color@mine{11223344}";  // as \definecolor stores it
  Handled bg = run(def + u"\\bbox[mine]{x}", "_bbox");
  ASSERT_TRUE(bg.as<EncloseNode>().bg);
  // The stored digits are red, green, blue, alpha. 11223344 therefore has alpha 44, which moves to
  // the top byte and gives 0x44112233.
  EXPECT_EQ(bg.as<EncloseNode>().bg->argb, 0x44112233u);
  // The border colour is not looked up among the defined colours, so the same name that worked as
  // a background leaves the border unset.
  Handled border = run(def + u"\\bbox[border: 1px solid mine]{x}", "_bbox");
  EXPECT_FALSE(border.as<EncloseNode>().border);
}

TEST(Frames, CenterOverSpacesLikeItsSymbol) {
  // The atom type comes from the first argument. A relation such as = gets a class node of type
  // rel around the overprint, with the same span; the ordinary letter in the second case needs no
  // wrapper, and the enclose node is returned directly.
  Handled rel = run(u"\\centerOver{=}{/}", "_centerOver");
  const auto& c = rel.as<ClassNode>();
  EXPECT_EQ(c.atom, AtomType::rel);
  ASSERT_NE(c.body->as<EncloseNode>(), nullptr);
  EXPECT_EQ(c.body->as<EncloseNode>()->notation, std::set<std::u16string>{u"overprint"});
  EXPECT_NE(c.body->as<EncloseNode>()->to, nullptr);
  EXPECT_EQ(c.span, c.body->span);
  Handled ord = run(u"\\centerOver{a}{b}", "_centerOver");
  EXPECT_NE(ord.node->as<EncloseNode>(), nullptr);
}

TEST(Frames, Overprint) {
  Handled r = run(u"\\APLnot{x}", "_overprint");
  const auto& n = r.as<EncloseNode>();
  const auto* sym = n.to ? n.to->as<SymbolNode>() : nullptr;
  ASSERT_NE(sym, nullptr);
  // This symbol is made by the handler and does not appear in the source. It therefore has no
  // command of its own, and it borrows the span of \APLnot, [0, 7), while the enclose node covers
  // the argument as well, up to 10.
  EXPECT_EQ(sym->text, u"\u223C");
  EXPECT_EQ(sym->atom, AtomType::rel);
  EXPECT_FALSE(sym->cmd);
  EXPECT_EQ(sym->span, SourceSpan(0, 7));
  EXPECT_EQ(n.span, SourceSpan(0, 10));
  EXPECT_EQ(run(u"\\APLcirc{x}", "_overprint").as<EncloseNode>().to->as<SymbolNode>()->atom, AtomType::bin);
}

// --- Accents and arrows ---

TEST(Accents, MathAccentInMathAndText) {
  // accentCommand wants the table entry as well as the token, which the registry's call has no
  // place for, so these tests look the entry up, pop the command and call the function themselves.
  const symbols::AccentInfo& hat = *symbols::accents().find(u"\\hat");
  auto p = std::make_unique<LatexParser>(u"\\hat{x}");
  Token t = p->pop();
  NodePtr n = accentCommand(*p, t, hat);
  ASSERT_NE(n->as<AccentNode>(), nullptr);
  EXPECT_EQ(n->as<AccentNode>()->accent, hat.accent);
  EXPECT_EQ(n->as<AccentNode>()->cmd, u"\\hat");
  EXPECT_EQ(n->as<AccentNode>()->skew, 0);
  EXPECT_TRUE(p->diagnostics.empty());

  // In text mode the accent is still built and the misuse is a warning. The last check matters for
  // whatever follows the accent: the parser must be back in the mode it was in before.
  auto q = std::make_unique<LatexParser>(u"\\hat{x}");
  q->setMode(Mode::text);
  Token u = q->pop();
  NodePtr m = accentCommand(*q, u, hat);
  ASSERT_NE(m->as<AccentNode>(), nullptr);
  EXPECT_NE(m->as<AccentNode>()->base->as<RowNode>(), nullptr);
  ASSERT_EQ(q->diagnostics.size(), 1u);
  EXPECT_EQ(toUtf8(q->diagnostics[0].toString()),
            "warning mathAccentInText at [0, 4): \\hat is a math accent used in text mode");
  EXPECT_EQ(q->mode, Mode::text);
}

TEST(Accents, TextAndMathForms) {
  struct Case {
    const char16_t* cmd;
    const char16_t* src;
    Mode mode;
    const char* composed;  // precomposed text, or nullptr for an accent node
    bool stretchy;
    Strings diagnostics;
  };
  // In the first two cases accent and base merge into one text node and no accent node is built: e
  // with an acute becomes U+00E9, and an empty argument gives the free-standing mark U+00A8.
  const Case cases[] = {
      {u"\\'", u"\\'{e}", Mode::text, "\u00E9", false, {}},
      {u"\\\"", u"\\\"{}", Mode::text, "\u00A8", false, {}},
      // A text accent over math in math mode: warned, built in the math form.
      {u"\\'", u"\\'{a}", Mode::math, nullptr, false,
       {"warning textAccentInMath at [0, 2): \\' is a text accent used in math mode"}},
      // A math accent in text: warned, its argument still read in text mode, stretchy kept.
      {u"\\widehat", u"\\widehat{xy}", Mode::text, nullptr, true,
       {"warning mathAccentInText at [0, 8): \\widehat is a math accent used in text mode"}},
      {u"\\widehat", u"\\widehat{xy}", Mode::math, nullptr, true, {}},
  };
  for (const Case& c : cases) {
    const symbols::AccentInfo* info = symbols::accents().find(c.cmd);
    ASSERT_NE(info, nullptr) << toUtf8(c.cmd);
    auto p = std::make_unique<LatexParser>(c.src);
    p->setMode(c.mode);
    Token t = p->pop();
    NodePtr n = accentCommand(*p, t, *info);
    Strings diags;
    for (const auto& d : p->diagnostics) diags.push_back(toUtf8(d.toString()));
    EXPECT_EQ(diags, c.diagnostics) << toUtf8(c.src);
    EXPECT_EQ(n->span, SourceSpan(0, static_cast<int>(std::u16string_view(c.src).size()))) << toUtf8(c.src);
    EXPECT_EQ(p->mode, c.mode);
    if (c.composed) {
      ASSERT_NE(n->as<TextNode>(), nullptr) << toUtf8(c.src);
      EXPECT_EQ(toUtf8(n->as<TextNode>()->text), c.composed);
      continue;
    }
    const auto* a = n->as<AccentNode>();
    ASSERT_NE(a, nullptr) << toUtf8(c.src);
    EXPECT_EQ(a->accent, info->accent);
    EXPECT_EQ(a->stretchy, c.stretchy) << toUtf8(c.src);
    EXPECT_EQ(a->cmd, c.cmd);
    // The base is read in the mode the accent stands in.
    const MathNode* base = a->base.get();
    // A braced argument comes as a row, so a row of one item is opened first. In text mode {xy} is
    // a single text node inside the row and is found this way; in math mode the letters are not
    // text, and the check expects no text node.
    if (auto* r = base->as<RowNode>(); r && r->items.size() == 1) base = r->items[0].get();
    EXPECT_EQ(base->as<TextNode>() != nullptr, c.mode == Mode::text) << toUtf8(c.src);
  }
}

TEST(Accents, CutOffAccentGetsIncompleteBase) {
  const symbols::AccentInfo& hat = *symbols::accents().find(u"\\hat");
  auto p = std::make_unique<LatexParser>(u"\\hat");
  Token t = p->pop();
  NodePtr n = accentCommand(*p, t, hat);
  // The base of a cut-off accent is an incomplete node and not null, so code that walks the tree
  // can follow it without a special case.
  EXPECT_NE(n->as<AccentNode>()->base->as<IncompleteNode>(), nullptr);
  EXPECT_TRUE(p->isIncomplete);
  EXPECT_TRUE(p->diagnostics.empty());
}

TEST(Accents, Skew) {
  // The result is the accent node of \hat with the skew stored on it; \skew has no node of its
  // own. The span still covers the whole construct, 17 characters.
  Handled r = run(u"\\skew{3}{\\hat}{A}", "_skew");
  EXPECT_EQ(r.as<AccentNode>().cmd, u"\\hat");
  EXPECT_EQ(r.as<AccentNode>().skew, 3);
  EXPECT_EQ(r.as<AccentNode>().span, SourceSpan(0, 17));
  Handled plain = run(u"\\skew{3}{\\foo}{A}", "_skew");
  EXPECT_EQ(plain.node->as<AccentNode>(), nullptr);
  EXPECT_TRUE(plain.diagnostics().empty());
}

TEST(Arrows, EmptyArgumentsBecomeNull) {
  struct Case {
    const char16_t* src;
    bool above, below;
  };
  // The braced argument goes above the arrow and the bracketed one below it. Both {} and [] count
  // as absent, so the second case has just the part below and the third just the part above.
  for (const Case& c : {Case{u"\\xrightarrow{f}", true, false}, Case{u"\\xrightarrow[g]{}", false, true},
                        Case{u"\\xrightarrow[]{f}", true, false}}) {
    auto p = std::make_unique<LatexParser>(c.src);
    Token t = p->pop();
    NodePtr n = extensibleArrowCommand(*p, t);
    const auto* a = n->as<ExtArrowNode>();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->above != nullptr, c.above) << toUtf8(c.src);
    EXPECT_EQ(a->below != nullptr, c.below) << toUtf8(c.src);
    EXPECT_EQ(a->cmd, u"\\xrightarrow");
    EXPECT_EQ(a->span.end, static_cast<int>(std::u16string_view(c.src).size()));
  }
}

// The layout draws the arrow the parser names; an arrow the table lacks is a right arrow.
TEST(Arrows, EachCommandNamesItsArrow) {
  const std::pair<const char16_t*, const char16_t*> cases[] = {
      {u"\\xrightarrow{f}", u"\u2192"},       {u"\\xleftarrow{f}", u"\u2190"},
      {u"\\xLeftrightarrow{f}", u"\u21D4"},   {u"\\xhookrightarrow{f}", u"\u21AA"},
      {u"\\xmapsto{f}", u"\u21A6"},           {u"\\xlongequal{f}", u"="},
      {u"\\xtwoheadleftarrow{f}", u"\u219E"}, {u"\\xleftequilibrium{f}", u"\u21CB"},
  };
  for (const auto& [src, arrow] : cases) {
    auto p = std::make_unique<LatexParser>(src);
    Token t = p->pop();
    NodePtr n = extensibleArrowCommand(*p, t);
    ASSERT_NE(n->as<ExtArrowNode>(), nullptr);
    EXPECT_EQ(n->as<ExtArrowNode>()->arrow, arrow) << toUtf8(src);
  }
  auto p = std::make_unique<LatexParser>(u"\\xnotanarrow{f}");
  Token t = p->pop();
  EXPECT_EQ(extensibleArrowCommand(*p, t)->as<ExtArrowNode>()->arrow, u"\u2192");
}

// Text between alignment rows is marked by the parser, read straight after a row end, after a
// cell's material, or as an ordinary text command.
TEST(TextBoxes, InterTextIsMarked) {
  const std::pair<const char16_t*, InterText> cases[] = {
      {u"\\begin{align}a\\\\\\intertext{so}b\\end{align}", InterText::normal},
      {u"\\begin{align}a\\intertext{so}b\\end{align}", InterText::normal},
      {u"\\begin{align}a\\\\\\shortintertext{so}b\\end{align}", InterText::shortGaps},
      {u"\\begin{matrix}\\intertext{so}\\end{matrix}", InterText::normal},
      {u"\\text{so}", InterText::none},
      {u"\\mbox{so}", InterText::none},
  };
  for (const auto& [src, kind] : cases) {
    const ParseResult r = parseLatex(src);
    std::vector<const MathNode*> nodes;
    testing::collect(r.root(), nodes);
    // Requiring exactly one group keeps the check inside the loop from passing merely because the
    // tree held no text group, and catches text that was split in two.
    int groups = 0;
    for (const MathNode* n : nodes)
      if (const auto* g = n->as<TextGroupNode>()) {
        ++groups;
        EXPECT_EQ(g->interText, kind) << toUtf8(src);
      }
    EXPECT_EQ(groups, 1) << toUtf8(src);
  }
}

// --- Text, raised, lapped, smashed and phantom material ---

TEST(TextBoxes, TextInMathAndTextMode) {
  Handled math = run(u"\\text{a}", "_text");
  EXPECT_EQ(math.as<TextGroupNode>().cmd, u"\\text");
  // In text mode the argument needs no text group around it, since the surroundings are text
  // already. In math mode the group marks the change, and \textbf adds a font node outside it.
  Handled text = run(u"\\text{a}", "_text", Mode::text);
  EXPECT_EQ(text.node->as<TextGroupNode>(), nullptr);
  Handled bold = run(u"\\textbf{a}", "_text");
  EXPECT_EQ(bold.as<FontNode>().font, u"textbf");
  EXPECT_NE(bold.as<FontNode>().body->as<TextGroupNode>(), nullptr);
  EXPECT_EQ(bold.as<FontNode>().span, SourceSpan(0, 10));
}

TEST(TextBoxes, TypewriterTextHasNoLigatures) {
  // Two hyphens would otherwise be open to joining into a dash. The handler turns ligatures off
  // for the argument and must turn them on again, or the text that follows would lose them too.
  Handled r = run(u"\\texttt{--}", "_text");
  EXPECT_EQ(r.as<FontNode>().font, u"texttt");
  EXPECT_NE(r.dump().find("--"), std::string::npos) << r.dump();
  EXPECT_TRUE(r.p->ligatures);
}

TEST(TextBoxes, HboxToAndSpread) {
  // A fixed width is modelled as an array in the multline style with one left-aligned column of
  // that width. "spread" has its length read but gives an ordinary text group, as \hbox without a
  // length does.
  Handled to = run(u"\\hbox to 3cm{ab}", "_text");
  const auto& a = to.as<ArrayNode>();
  EXPECT_EQ(a.env, u"\\hbox");
  EXPECT_EQ(a.arrayKind, ArrayKind::multline);
  ASSERT_EQ(a.columnsGiven.size(), 1u);
  const auto* col = dynamic_cast<const AlignColumn*>(a.columnsGiven[0].get());
  ASSERT_NE(col, nullptr);
  EXPECT_EQ(col->align, u"l");
  EXPECT_EQ(dim(col->width), "3cm");
  EXPECT_EQ(a.pos, u"t");
  EXPECT_EQ(a.span, SourceSpan(0, 16));
  Handled spread = run(u"\\hbox spread 1em{ab}", "_text");
  EXPECT_NE(spread.node->as<TextGroupNode>(), nullptr);
  Handled plain = run(u"\\hbox{ab}", "_text");
  EXPECT_EQ(plain.as<TextGroupNode>().cmd, u"\\hbox");
  // The t inside the braces must not be taken for the start of the keyword "to".
  Handled tee = run(u"\\hbox{t}", "_text");
  EXPECT_NE(tee.node->as<TextGroupNode>(), nullptr);
  // Inside a vertical box (text mode) the row becomes a text group of its own.
  ParseResult inVbox = parseLatex(u"\\vbox{\\hbox{ab}}");
  EXPECT_NE(toUtf8(inVbox.root().toString()).find("(textgroup cmd=\"\\\\hbox\" (row braced (text text=\"ab\")))"),
            std::string::npos)
      << toUtf8(inVbox.root().toString());
}

TEST(TextBoxes, Rules) {
  Handled r = run(u"\\rule{1em}{2pt}", "_rule");
  EXPECT_EQ(dim(r.as<RuleNode>().shift), "none");
  EXPECT_EQ(dim(r.as<RuleNode>().width), "1em");
  EXPECT_EQ(dim(r.as<RuleNode>().height), "2pt");
  // The span of \rule is the command token alone, 5 characters, whereas \vrule further down covers
  // its dimensions too.
  EXPECT_EQ(r.as<RuleNode>().span, SourceSpan(0, 5));
  Handled s = run(u"\\rule[-1pt]{1em}{2pt}", "_rule");
  EXPECT_EQ(dim(s.as<RuleNode>().shift), "-1pt");
}

TEST(TextBoxes, RaiseAndLower) {
  // \lower shares the handler of \raise and stores the negated length. Without braces, as in the
  // next case, the length ends at its unit and the following token is the material to move.
  EXPECT_EQ(dim(run(u"\\lower{2pt}{x}", "_raise").as<RaiseNode>().shift), "-2pt");
  EXPECT_EQ(dim(run(u"\\raise 1ex x", "_raise").as<RaiseNode>().shift), "1ex");
}

TEST(TextBoxes, Raisebox) {
  // Multiples of the box's own height and depth are stored as factors beside the fixed shift,
  // because the parser does not know the size of the box. So 0.5\height leaves the shift at 0pt
  // and sets height to 0.5, and -\depth sets depth to -1.
  Handled f = run(u"\\raisebox{0.5\\height}{x}", "_raisebox");
  EXPECT_EQ(dim(f.as<RaiseNode>().shift), "0pt");
  EXPECT_EQ(f.as<RaiseNode>().height, 0.5);
  EXPECT_EQ(f.as<RaiseNode>().depth, 0);
  Handled mixed = run(u"\\raisebox{-\\depth}{x}", "_raisebox");
  EXPECT_EQ(dim(mixed.as<RaiseNode>().shift), "0pt");
  EXPECT_EQ(mixed.as<RaiseNode>().depth, -1);

  // The optional arguments state the height and depth the box should claim. The raised material is
  // smashed so that its real size does not count, and two rules of zero width supply the claimed
  // one: 2ex upwards, and 1ex hanging below the baseline through a shift of -1ex. With the height
  // alone there is one rule, and the smash leaves the depth as it is.
  Handled s = run(u"\\raisebox{1ex}[2ex][1ex]{x}", "_raisebox");
  const auto& row = s.as<RowNode>();
  ASSERT_EQ(row.items.size(), 3u);
  const auto* smash = row.items[0]->as<SmashNode>();
  ASSERT_NE(smash, nullptr);
  EXPECT_TRUE(smash->height && smash->depth);
  EXPECT_EQ(dim(smash->body->as<RaiseNode>()->shift), "1ex");
  EXPECT_EQ(dim(row.items[1]->as<RuleNode>()->height), "2ex");
  EXPECT_EQ(dim(row.items[1]->as<RuleNode>()->width), "0pt");
  EXPECT_EQ(dim(row.items[2]->as<RuleNode>()->height), "1ex");
  EXPECT_EQ(dim(row.items[2]->as<RuleNode>()->shift), "-1ex");
  EXPECT_EQ(row.span, SourceSpan(0, 27));
  Handled h = run(u"\\raisebox{1ex}[2ex]{x}", "_raisebox");
  ASSERT_EQ(h.as<RowNode>().items.size(), 2u);
  EXPECT_FALSE(h.as<RowNode>().items[0]->as<SmashNode>()->depth);
}

TEST(TextBoxes, SmashPhantomLapReflect) {
  // Binding the returned value to a const reference extends its life to the end of the test, so
  // the node can be read in later statements.
  const auto& b = run(u"\\smash[b]{y}", "_smash");
  EXPECT_FALSE(b.as<SmashNode>().height);
  EXPECT_TRUE(b.as<SmashNode>().depth);
  const auto& both = run(u"\\smash{y}", "_smash");
  EXPECT_TRUE(both.as<SmashNode>().height && both.as<SmashNode>().depth);
  struct Phantom {
    const char16_t* src;
    bool width, height;
  };
  // The flags say which dimensions of the invisible material still take up room: \hphantom keeps
  // the width, \vphantom the height, \phantom both.
  for (const Phantom& c : {Phantom{u"\\phantom{x}", true, true}, Phantom{u"\\hphantom{x}", true, false},
                           Phantom{u"\\vphantom{x}", false, true}}) {
    Handled r = run(c.src, "_phantom");
    EXPECT_EQ(r.as<PhantomNode>().width, c.width) << toUtf8(c.src);
    EXPECT_EQ(r.as<PhantomNode>().height, c.height) << toUtf8(c.src);
  }
  struct Lap {
    const char16_t* src;
    const char16_t* side;
  };
  for (const Lap& c : {Lap{u"\\llap{x}", u"left"}, Lap{u"\\rlap{x}", u"right"}, Lap{u"\\clap{x}", u"center"},
                       Lap{u"\\mathllap{x}", u"left"}, Lap{u"\\mathclap{x}", u"center"}})
    EXPECT_EQ(run(c.src, "_lap").as<LapNode>().side, c.side) << toUtf8(c.src);
  // The text forms read text; the math forms read math even in text mode.
  EXPECT_NE(run(u"\\llap{x}", "_lap").as<LapNode>().body->as<TextGroupNode>(), nullptr);
  EXPECT_EQ(run(u"\\mathrlap{x}", "_lap", Mode::text).as<LapNode>().body->as<TextGroupNode>(), nullptr);
  EXPECT_EQ(run(u"\\reflectbox{x}", "_reflect").as<ReflectNode>().command, u"\\reflectbox");
}

TEST(TextBoxes, Cramped) {
  // Without an option the surrounding style is kept, and the text value in the style field is a
  // mere filler. An option such as \scriptstyle replaces it and clears keepStyle.
  Handled keep = run(u"\\cramped{x}", "_cramped");
  EXPECT_TRUE(keep.as<StyleNode>().cramped);
  EXPECT_TRUE(keep.as<StyleNode>().keepStyle);
  EXPECT_EQ(keep.as<StyleNode>().style, MathStyle::text);
  Handled script = run(u"\\cramped[\\scriptstyle]{x}", "_cramped");
  EXPECT_EQ(script.as<StyleNode>().style, MathStyle::script);
  EXPECT_FALSE(script.as<StyleNode>().keepStyle);
}

TEST(TextBoxes, Multirow) {
  Handled a = run(u"\\multirow{3}{*}{x}", "_multirow");
  EXPECT_EQ(a.as<MultiRowNode>().count, 3);
  EXPECT_FALSE(a.as<MultiRowNode>().width);
  EXPECT_EQ(a.as<MultiRowNode>().span, SourceSpan(0, 18));
  // Position c is stored as no position, while t further down is kept. The brackets after the
  // width hold the vertical move.
  Handled b = run(u"\\multirow[c]{2}{1cm}[2pt]{x}", "_multirow");
  EXPECT_FALSE(b.as<MultiRowNode>().pos);
  EXPECT_EQ(dim(b.as<MultiRowNode>().width), "1cm");
  EXPECT_EQ(dim(b.as<MultiRowNode>().move), "2pt");
  // A row count that is not a number falls back to 1. The bracket between count and width is read
  // and ignored, and "=" stands for no given width, just as "*" does.
  Handled c = run(u"\\multirow[t]{two}[x]{=}{x}", "_multirow");
  EXPECT_EQ(c.as<MultiRowNode>().count, 1);
  EXPECT_EQ(c.as<MultiRowNode>().pos, u"t");
  EXPECT_FALSE(c.as<MultiRowNode>().width);
}

// --- Spaces, kerns, rules and fills ---

struct SpaceCase {
  const char16_t* src;
  const char* handler;
  const char* width;  // "none" for no width
  const char16_t* cmd;
  Strings diagnostics;
};

TEST(Spaces, Widths) {
  // Some rules show up just in these rows. An assigned \thinmuskip turns \, into an \mskip of that
  // width, negated for \!, but leaves \quad alone. Infinite stretch is dropped when the natural
  // width is not zero, so 1em plus 1fill is a plain 1em. \vskip is recorded as \vspace. A wrong
  // kind of unit is a warning and the length is kept, while an unreadable length is an error and
  // becomes 0pt.
  const SpaceCase cases[] = {
      {u"\\,", "_fixedSpace", "3mu", u"\\,", {}},
      {u"\\!", "_fixedSpace", "-3mu", u"\\!", {}},
      {u"\\negthickspace", "_fixedSpace", "-5mu", u"\\negthickspace", {}},
      {u"\\enskip", "_fixedSpace", "0.5em", u"\\enskip", {}},
      {u"\\thinmuskip=2mu\\,", "_fixedSpace", "2mu", u"\\mskip", {}},
      {u"\\thinmuskip=2mu\\!", "_fixedSpace", "-2mu", u"\\mskip", {}},
      {u"\\medmuskip=1mu\\>", "_fixedSpace", "1mu", u"\\mskip", {}},
      {u"\\thinmuskip=2mu\\quad", "_fixedSpace", "1em", u"\\quad", {}},
      {u"\\hspace{1em plus 1fill}", "_hspace", "1em", u"\\hspace", {}},
      {u"\\hspace*{2pt}", "_hspace", "2pt", u"\\hspace", {}},
      {u"\\hspace{x}", "_hspace", "0pt", u"\\hspace", {"error invalidSize at [0, 7): Invalid size 'x' for \\hspace"}},
      {u"\\vspace*{3pt}", "_vspace", "3pt", u"\\vspace", {}},
      {u"\\vskip 6pt plus 1pt", "_vskip", "6pt", u"\\vspace", {}},
      {u"\\kern3mu", "_kern", "3mu", u"\\kern",
       {"warning muUnit at [0, 5): \\kern does not accept mu units; use \\mkern"}},
      {u"\\mkern3pt", "_kern", "3pt", u"\\mkern", {"warning muUnit at [0, 6): \\mkern expects mu units"}},
      {u"\\mkern3mu", "_kern", "3mu", u"\\mkern", {}},
      {u"\\mskip 3mu plus 2mu", "_kern", "3mu", u"\\mskip", {}},
      {u"\\hskip 2pt plus 1fil", "_kern", "2pt", u"\\hskip", {}},
      {u"\\kern{1em}", "_kern", "1em", u"\\kern", {}},
      {u"\\hfill", "_fill", "1em", u"\\hfill", {}},
      {u"\\hss", "_zeroFill", "0em", u"\\hss", {}},
      {u"\\space", "_interwordSpace", "none", u"\\space", {}},
  };
  for (const SpaceCase& c : cases) {
    Handled r = run(c.src, c.handler);
    const auto* s = r.node->as<SpaceNode>();
    ASSERT_NE(s, nullptr) << toUtf8(c.src) << " " << r.dump();
    EXPECT_EQ(dim(s->width), c.width) << toUtf8(c.src);
    EXPECT_EQ(s->cmd, c.cmd) << toUtf8(c.src);
    // The width is a C string, so one side is made a std::string; comparing two pointers would not
    // compare their text.
    EXPECT_EQ(s->spaceKind, c.width == std::string("none") ? SpaceKind::interword : SpaceKind::fixed);
    EXPECT_EQ(r.diagnostics(), c.diagnostics) << toUtf8(c.src);
  }
  EXPECT_EQ(run(u"\\nobreakspace", "_interwordSpace").as<SpaceNode>().spaceKind, SpaceKind::nonBreaking);
}

// The layout reads what a space does from its role alone, so every command and every spelling
// that builds one (a fill made from glue, a skip, a root nudge, \hdotsfor) must set it.
TEST(Spaces, RoleFollowsTheCommand) {
  struct Case {
    const char16_t* src;
    SpaceRole role;
    int count = 1;  // spaces with that role
  };
  const Case cases[] = {
      {u"a\\hfil b", SpaceRole::stretch},
      {u"a\\hfill b", SpaceRole::stretch},
      {u"a\\hfilll b", SpaceRole::stretch},
      {u"a\\hss b", SpaceRole::stretch},
      {u"a\\hspace{\\fill}b", SpaceRole::stretch},
      {u"a\\hskip 0pt plus 3fill b", SpaceRole::stretch, 3},
      {u"\\text{a\\hfill b}", SpaceRole::stretch},
      {u"a\\rightarrowfill b", SpaceRole::rightArrowFill},
      {u"a\\leftarrowfill b", SpaceRole::leftArrowFill},
      {u"a\\dotfill b", SpaceRole::dotFill},
      {u"a\\hrulefill b", SpaceRole::ruleFill},
      {u"a\\downbracefill b", SpaceRole::downBraceFill},
      {u"a\\upbracefill b", SpaceRole::upBraceFill},
      {u"\\begin{matrix}a&b\\\\\\hdotsfor{2}\\end{matrix}", SpaceRole::dotsForColumns},
      {u"a\\vspace{2pt}b", SpaceRole::vertical},
      {u"a\\vskip 2pt b", SpaceRole::vertical},
      {u"\\sqrt[\\leftroot{2}n]{x}", SpaceRole::rootLeft},
      {u"\\sqrt[\\uproot{2}n]{x}", SpaceRole::rootUp},
      // Plain spaces, fills that only look alike included.
      {u"a\\hfilneg b", SpaceRole::plain},
      {u"a\\hspace{1em}b", SpaceRole::plain},
      {u"a\\hskip 2pt plus 1fil b", SpaceRole::plain},
      {u"a\\quad b", SpaceRole::plain},
      {u"a\\,b", SpaceRole::plain},
      {u"a\\ b", SpaceRole::plain},
      {u"a\\kern3pt b", SpaceRole::plain},
  };
  for (const Case& c : cases) {
    const ParseResult r = parseLatex(c.src);
    EXPECT_TRUE(r.diagnostics().empty()) << toUtf8(c.src);
    std::vector<const MathNode*> nodes;
    testing::collect(r.root(), nodes);
    // Counting the other roles as well means that a source passes just when its spaces have the
    // expected role and no stray space was built beside them.
    int withRole = 0, others = 0;
    for (const MathNode* n : nodes)
      if (const auto* s = n->as<SpaceNode>()) {
        (s->role == c.role ? withRole : others) += 1;
        // isFill depends on the order of the enumerators: the fills start at stretch and run to
        // the end. A new role has to go on the right side of that line.
        EXPECT_EQ(s->isFill(), s->role >= SpaceRole::stretch);
      }
    EXPECT_EQ(withRole, c.count) << toUtf8(c.src);
    EXPECT_EQ(others, 0) << toUtf8(c.src);
  }
}

TEST(Spaces, FixedSpaceTableAndMuskips) {
  struct Case {
    const char16_t* cmd;
    const char* width;          // nothing assigned
    const char* assignedWidth;  // after the three muskips are set to 1mu, 2mu and 7mu
  };
  const Case cases[] = {
      {u"\\,", "3mu", "1mu"},          {u"\\:", "4mu", "2mu"},           {u"\\>", "4mu", "2mu"},
      {u"\\;", "5mu", "7mu"},          {u"\\!", "-3mu", "-1mu"},         {u"\\negmedspace", "-4mu", "-4mu"},
      {u"\\negthickspace", "-5mu", "-5mu"}, {u"\\quad", "1em", "1em"},   {u"\\qquad", "2em", "2em"},
      {u"\\enspace", "0.5em", "0.5em"}, {u"\\enskip", "0.5em", "0.5em"},
  };
  // The three muskips are set in three ways: by assignment with glue, by \setlength and by plain
  // assignment. Of the glue just the natural 1mu counts. \: and \> follow \medmuskip, \; follows
  // \thickmuskip, and \! takes the negative of \thinmuskip, while the other negative spaces keep
  // their fixed widths.
  const std::u16string set = u"\\thinmuskip=1mu plus 1mu\\setlength{\\medmuskip}{2mu}\\thickmuskip=7mu";
  for (const Case& c : cases) {
    Handled plain = run(c.cmd, "_fixedSpace", Mode::text);
    EXPECT_EQ(dim(plain.as<SpaceNode>().width), c.width) << toUtf8(c.cmd);
    EXPECT_EQ(plain.as<SpaceNode>().cmd, c.cmd);
    EXPECT_EQ(plain.as<SpaceNode>().spaceKind, SpaceKind::fixed);
    Handled assigned = run(set + c.cmd, "_fixedSpace");
    EXPECT_EQ(dim(assigned.as<SpaceNode>().width), c.assignedWidth) << toUtf8(c.cmd);
    // Whether the command was replaced is worked out from the widths, which holds because 1mu, 2mu
    // and 7mu differ from the defaults 3mu, 4mu and 5mu. Assigning a default value here would make
    // the expectation wrong.
    bool replaced = std::string(c.width) != c.assignedWidth;
    EXPECT_EQ(assigned.as<SpaceNode>().cmd, replaced ? u"\\mskip" : std::u16string(c.cmd)) << toUtf8(c.cmd);
    EXPECT_TRUE(assigned.diagnostics().empty()) << toUtf8(c.cmd);
  }
}

// Every length of these handlers goes through one reader: a braced length is read whole, as
// glue, while an unbraced one stops where the command's own syntax ends.
TEST(Spaces, OneLengthReaderForAllHandlers) {
  struct Case {
    const char16_t* src;
    const char* handler;
    const char* expected;  // dump of the node, or empty
  };
  // In braces even \kern takes glue, and with a natural width of zero the 1fil makes it an \hfil
  // space of 1em. \vskip keeps its 6pt and drops the stretch, because its natural width is not
  // zero.
  const Case cases[] = {
      {u"\\vspace{1ex plus 1ex}", "_vspace", "(space width=1ex cmd=\"\\\\vspace\")"},
      {u"\\rule{1pt plus 1pt}{2pt}", "_rule", "(rule width=1pt height=2pt)"},
      {u"\\raisebox{1pt minus 1pt}{x}", "_raisebox", "(raise shift=1pt (textgroup (row braced (text text=\"x\"))))"},
      {u"\\raise{2pt plus 1fil}x", "_raise", "(raise shift=2pt (sym text=\"x\" atom=\"ord\"))"},
      {u"\\kern{0pt plus 1fil}", "_kern", "(space width=1em cmd=\"\\\\hfil\")"},
      {u"\\vskip{6pt plus 1fil}", "_vskip", "(space width=6pt cmd=\"\\\\vspace\")"},
      {u"\\hbox to {3cm plus 1pt}{a}", "_text", ""},
  };
  for (const Case& c : cases) {
    Handled r = run(c.src, c.handler);
    EXPECT_EQ(r.diagnostics(), Strings{}) << toUtf8(c.src);
    if (*c.expected) {
      EXPECT_EQ(r.dump(), c.expected) << toUtf8(c.src);
    }
  }
  // A macro inside a braced length that reads arguments stops at the group's end instead of
  // swallowing the rest of the formula.
  for (const Case& c : {Case{u"\\hspace{\\def} z", "_hspace", ""}, Case{u"\\vspace{1pt \\def} z", "_vspace", ""},
                        Case{u"\\kern{\\newcommand} z", "_kern", ""}, Case{u"\\rule{\\def\\q}{1pt} z", "_rule", ""},
                        Case{u"\\raisebox{\\def}{x} z", "_raisebox", ""},
                        // a definition late in the group turns an earlier name into a macro
                        Case{u"\\hspace{\\y\\def\\y{\\def}} z", "_hspace", ""}}) {
    Handled r = run(c.src, c.handler);
    // The z after the group shows where reading stopped. A \def that took its name and body from
    // beyond the brace would have eaten it.
    r.p->skipSpaces();
    EXPECT_TRUE(r.p->peek().isChar(u'z')) << toUtf8(c.src);
  }
  // TeX's \kern takes no glue: "plus" stays in the input.
  Handled kern = run(u"\\kern 1pt plus 1pt", "_kern");
  EXPECT_EQ(dim(kern.as<SpaceNode>().width), "1pt");
  EXPECT_TRUE(kern.p->peek().isChar(u'p'));
  // A finished length over the limit is still reported, once.
  Handled big = run(u"\\kern 99999pt x", "_kern");
  // The x after the unit shows that the length is finished, so it may be judged: 99999pt is above
  // 16383.99999pt. The prefix tests below use 99999sp, about 1.5pt, where an error on the bare
  // digits would be wrong.
  EXPECT_EQ(big.errors(), Strings{"error dimensionTooLarge at [0, 5): Dimension too large for \\kern (the largest is "
                                  "\\maxdimen, 16383.99999pt)"});
}

TEST(Spaces, SpansRunThroughTheLength) {
  struct Case {
    const char16_t* src;
    const char* handler;
    SourceSpan span;
  };
  for (const Case& c : {Case{u"\\hspace{1em}x", "_hspace", SourceSpan(0, 12)},
                        Case{u"\\hspace*{0pt plus 2fil}x", "_hspace", SourceSpan(0, 23)},
                        Case{u"\\vspace{1em}x", "_vspace", SourceSpan(0, 12)},
                        Case{u"\\kern{2pt}x", "_kern", SourceSpan(0, 10)},
                        Case{u"\\vrule width 1pt", "_texRule", SourceSpan(0, 16)},
                        Case{u"\\,x", "_fixedSpace", SourceSpan(0, 2)}, Case{u"\\hfill x", "_fill", SourceSpan(0, 6)}}) {
    Handled r = run(c.src, c.handler);
    EXPECT_EQ(r.node->span, c.span) << toUtf8(c.src);
    if (auto* row = r.node->as<RowNode>()) {
      // 2fil becomes a row of two spaces. Both come from the same piece of source, so they carry
      // the span of the whole command and not a share of it.
      for (const auto& item : row->items) EXPECT_EQ(item->span, c.span) << toUtf8(c.src);
    }
  }
}

TEST(Spaces, FillGlueGivesFillSpaces) {
  // Glue with zero natural width and a whole multiple of fil is written out as that many \hfil
  // spaces, so 2fil gives two. The row is not braced, as the source has no group of its own there.
  Handled two = run(u"\\hspace{0pt plus 2fil}", "_hspace");
  const auto& row = two.as<RowNode>();
  ASSERT_EQ(row.items.size(), 2u);
  for (const auto& item : row.items) {
    ASSERT_NE(item->as<SpaceNode>(), nullptr);
    EXPECT_EQ(item->as<SpaceNode>()->cmd, u"\\hfil");
    EXPECT_EQ(dim(item->as<SpaceNode>()->width), "1em");
  }
  EXPECT_FALSE(row.braced);
  EXPECT_EQ(run(u"\\hspace{0pt plus 1fill}", "_hspace").as<SpaceNode>().cmd, u"\\hfill");
  EXPECT_EQ(run(u"\\hspace{\\fill}", "_hspace").as<SpaceNode>().cmd, u"\\hfill");
  EXPECT_EQ(run(u"\\hskip 0pt plus 1filll", "_kern").as<SpaceNode>().cmd, u"\\hfill");
  // The number of spaces is capped at ten, so a large factor such as 40fil cannot fill the tree
  // with nodes.
  EXPECT_EQ(run(u"\\hspace{0pt plus 40fil}", "_hspace").as<RowNode>().items.size(), 10u);
  // Negative or zero stretch is no fill.
  EXPECT_EQ(dim(run(u"\\hspace{0pt plus -1fil}", "_hspace").as<SpaceNode>().width), "0pt");
}

TEST(Spaces, TexRules) {
  struct Case {
    const char16_t* src;
    const char *width, *height, *shift;
  };
  // The stored height is height plus depth, and the shift is the negative depth. A bare \vrule is
  // 0.75em above and 0.25em below the baseline, hence 1em and -0.25em. With height 2pt, counted as
  // 0.2em, the total is 0.2 + 0.25 = 0.45em. Where a keyword is repeated the last one wins, so the
  // width is 2pt, and a keyword without a length leaves the default.
  for (const Case& c : {Case{u"\\vrule", "0.4pt", "1em", "-0.25em"}, Case{u"\\hrule", "1em", "0.4pt", "0pt"},
                        Case{u"\\vrule height 2pt width 1pt", "1pt", "0.45em", "-0.25em"},
                        Case{u"\\vrule width 1pt width 2pt depth 0pt", "2pt", "0.75em", "0pt"},
                        Case{u"\\hrule height 1pt depth 1pt", "1em", "2pt", "-1pt"},
                        Case{u"\\vrule width x", "0.4pt", "1em", "-0.25em"}}) {
    Handled r = run(c.src, "_texRule");
    const auto& n = r.as<RuleNode>();
    EXPECT_EQ(dim(n.width), c.width) << toUtf8(c.src);
    EXPECT_EQ(dim(n.height), c.height) << toUtf8(c.src);
    EXPECT_EQ(dim(n.shift), c.shift) << toUtf8(c.src);
  }
  Handled after = run(u"\\vrule x", "_texRule");
  EXPECT_TRUE(after.diagnostics().empty());
  EXPECT_TRUE(after.p->peek().isChar(u'x'));
  Handled v = run(u"\\vline", "_vline");
  // The default height is split in the same way: 0.84em above the baseline and 0.36em below it,
  // 1.2em in total.
  EXPECT_EQ(dim(v.as<RuleNode>().height), "1.2em");
  EXPECT_EQ(dim(v.as<RuleNode>().shift), "-0.36em");
}

// --- Cut off while typing ---

struct Typed {
  const char16_t* src;
  const char* handler;
};

TEST(Typing, EveryPrefixIsQuiet) {
  const Typed cases[] = {
      {u"\\left( x \\middle| y \\right)", "_left"},
      {u"\\left\\langle x \\right\\rangle", "_left"},
      {u"\\Bigl\\{", "_bigDelimiter"},
      {u"\\overset{a}{b}", "_overset"},
      {u"\\substack{a\\\\b}", "_substack"},
      {u"\\sideset{_1^2}{_3^4}\\sum", "_sideset"},
      {u"\\prescript{a}{b}{X}", "_prescript"},
      {u"\\boxed{x}", "_boxed"},
      {u"\\fbox{ab}", "_fbox"},
      {u"\\colorbox[rgb]{1,0,0}{ab}", "_colorbox"},
      {u"\\fcolorbox{red}{blue}{ab}", "_fcolorbox"},
      {u"\\cancelto{0}{x}", "_cancelto"},
      {u"\\enclose{circle box}[mathcolor=red]{x}", "_enclose"},
      {u"\\bbox[5px, border: 2px solid blue]{x}", "_bbox"},
      {u"\\centerOver{=}{/}", "_centerOver"},
      {u"\\APLnot{x}", "_overprint"},
      {u"\\skew{3}{\\hat}{A}", "_skew"},
      {u"\\textbf{ab}", "_text"},
      {u"\\hbox to 3cm{ab}", "_text"},
      {u"\\hbox spread 1em{ab}", "_text"},
      {u"\\rule[-1pt]{1em}{2pt}", "_rule"},
      {u"\\raise 2pt{x}", "_raise"},
      {u"\\raisebox{0.5\\height}[2ex][1ex]{x}", "_raisebox"},
      {u"\\smash[tb]{y}", "_smash"},
      {u"\\mathllap{x}", "_lap"},
      {u"\\cramped[\\scriptstyle]{x}", "_cramped"},
      {u"\\multirow[t]{3}[2]{1cm}[2pt]{x}", "_multirow"},
      {u"\\hspace*{0pt plus 2fil}", "_hspace"},
      {u"\\hspace 3pt", "_hspace"},
      {u"\\vspace{3pt}", "_vspace"},
      {u"\\vskip 6pt plus 1fil", "_vskip"},
      {u"\\mskip 3mu plus 2mu minus 1mu", "_kern"},
      {u"\\kern-1.5pt", "_kern"},
      {u"\\vrule width 1pt height 2ex depth 3pt", "_texRule"},
      // Numbers that pass the limit until their unit is typed: no error before then.
      {u"\\kern 99999sp", "_kern"},
      {u"\\hspace{99999sp}", "_hspace"},
      {u"\\vrule height 99999sp", "_texRule"},
      {u"\\raisebox{99999sp}[99999sp][99999sp]{x}", "_raisebox"},
      {u"\\rule{99999sp}{99999sp}", "_rule"},
      {u"\\skew{99999e-4}{\\hat}{A}", "_skew"},
      {u"\\multirow{2}{99999sp}[99999sp]{x}", "_multirow"},
  };
  for (const Typed& c : cases) {
    std::u16string full = c.src;
    // The shortest prefix is the whole command name. A shorter one would be a different command,
    // and this handler would be called for a token it does not belong to. The last prefix is the
    // complete source.
    size_t commandLength = Lexer(full).next().text.size();
    for (size_t n = commandLength; n <= full.size(); ++n) {
      std::u16string prefix = full.substr(0, n);
      Handled r = run(prefix, c.handler);
      // Warnings are let through here; an error at this stage would flash up while the user is
      // still typing.
      EXPECT_EQ(r.errors(), Strings{}) << toUtf8(prefix);
      ASSERT_NE(r.node, nullptr) << toUtf8(prefix);
      int open = 0;
      // Counts the braces still open, leaving out those written as \{ or \}. For this to hold, a
      // source must not put a brace straight after a double backslash. An open brace proves that
      // the input is cut off; with none open the prefix may be complete or not, so nothing is
      // asserted then.
      for (size_t i = 0; i < prefix.size(); ++i)
        if (i == 0 || prefix[i - 1] != u'\\') open += prefix[i] == u'{' ? 1 : prefix[i] == u'}' ? -1 : 0;
      if (open > 0) {
        EXPECT_TRUE(r.incomplete()) << toUtf8(prefix);
      }
    }
  }
}

// The same constructs typed inside a formula, through the command table and the row parser.
TEST(Typing, EveryPrefixOfAFormulaIsQuiet) {
  const char16_t* formulas[] = {
      u"a = \\left( x \\middle| y \\right) + \\Bigl[ z \\Bigr]",
      u"\\sum_{\\substack{i<n\\\\j<m}} \\sideset{_1^2}{'}\\prod \\prescript{14}{2}{C}",
      u"\\boxed{\\fbox{a} \\colorbox{red}{b} \\fcolorbox{red}{blue}{c}} \\cancelto{0}{x} \\xcancel{y}",
      u"\\bbox[red, border: 1px solid blue]{x} \\enclose{circle}{y} \\centerOver{=}{/} \\APLvert{z}",
      u"\\skew{2}{\\hat}{A} \\hat{x} \\xrightarrow[below]{above} \\overset{!}{=} \\stackrel{def}{=}",
      u"\\text{a \\hspace{0pt plus 2fil} b \\textbf{c} \\hbox to 2cm{d}} \\raisebox{0.5ex}[1ex][0pt]{e}",
      u"\\smash[b]{y} \\phantom{x} \\mathrlap{z} \\cramped{x^2} \\reflectbox{r} \\lower 2pt{q}",
      u"a\\,b\\!c\\quad d \\kern 2pt e \\mkern 3mu f \\hskip 1em plus 1fil g \\vrule width 1pt height 1ex h",
      u"\\rule[-1pt]{2em}{1pt} \\vline \\hfill \\vspace{1ex} \\vskip 2pt \\nobreakspace \\hss",
      u"\\text{\\fbox{a} \\raisebox{1pt}[2pt]{b} \\hspace{1em} \\rule{1pt}{2pt} \\smash{c} \\llap{d} \\underline{e}}",
      u"\\kern 99999sp \\vspace{1ex plus 1ex} \\rule{1pt plus 1pt}{99999sp} \\skew{99999e-4}{\\hat}{A} \\hskip 99999sp",
  };
  for (std::u16string full : formulas) {
    // Starts at zero, unlike the test above, so the empty formula and half-typed command names
    // such as \lef are covered too and must not be reported as errors.
    for (size_t n = 0; n <= full.size(); ++n) {
      std::u16string prefix = full.substr(0, n);
      ParseResult r = parseLatex(prefix);
      Strings errors;
      for (const auto& d : r.diagnostics())
        if (d.severity == Severity::error) errors.push_back(toUtf8(d.toString()));
      EXPECT_EQ(errors, Strings{}) << toUtf8(prefix);
    }
    // The counterpart of the prefix check: a parser that called everything incomplete would stay
    // quiet on the prefixes but fail here.
    EXPECT_FALSE(parseLatex(full).incomplete()) << toUtf8(full);
  }
}

TEST(Delimiters, PairInsideAGroupThroughTheParser) {
  // The same case as with the hand-set stop earlier, now with a real group. The opening brace
  // shifts the offsets by one, so the pair spans [1, 9) and the brace at 9 closes the group, which
  // leaves the group and y as the two items of the root.
  ParseResult r = parseLatex(u"{\\left( x} y");
  EXPECT_EQ(testing::diagnosticsOf(r), Strings{"error missingRight at [1, 6): Missing \\right"});
  ASSERT_EQ(r.root().items.size(), 2u);
  const auto* group = r.root().items[0]->as<RowNode>();
  ASSERT_NE(group, nullptr);
  ASSERT_EQ(group->items.size(), 1u);
  EXPECT_EQ(group->items[0]->span, SourceSpan(1, 9));
}

TEST(Typing, CutOffAccentAndArrowAreQuiet) {
  const symbols::AccentInfo& bar = *symbols::accents().find(u"\\bar");
  // The bracketed argument is optional but the braced one is not, so \xrightarrow[a] still counts
  // as cut off although its bracket is closed.
  for (std::u16string src : {u"\\bar", u"\\bar{", u"\\bar{x", u"\\xrightarrow", u"\\xrightarrow[", u"\\xrightarrow[a",
                             u"\\xrightarrow[a]", u"\\xrightarrow[a]{b"}) {
    auto p = std::make_unique<LatexParser>(src);
    Token t = p->pop();
    NodePtr n = src.starts_with(u"\\bar") ? accentCommand(*p, t, bar) : extensibleArrowCommand(*p, t);
    ASSERT_NE(n, nullptr);
    EXPECT_TRUE(p->diagnostics.empty()) << toUtf8(src);
    EXPECT_TRUE(p->isIncomplete) << toUtf8(src);
  }
}

}  // namespace

// Every font node records its command, so the layout never reads the font's name.
TEST(FontNodes, RecordTheirCommand) {
  struct Case {
    const char16_t* src;
    FontCommand command;
  };
  const std::vector<Case> cases = {
      {u"\\mathbf{x}", FontCommand::mathbf},         {u"\\boldsymbol{x}", FontCommand::boldsymbol},
      {u"\\mathbb{R}", FontCommand::mathbb},         {u"\\textit{x}", FontCommand::textit},
      {u"{\\bf x}", FontCommand::mathbf},            {u"\\itshape x", FontCommand::textit},
      {u"\\text{\\bfseries x}", FontCommand::textbf}, {u"\\url{a}", FontCommand::texttt},
  };
  // Searches depth first and returns the outermost font node on the way, or null. It is a
  // std::function because the lambda calls itself through the captured name, and a slot may be
  // empty, so its node is checked before the descent.
  std::function<const FontNode*(const MathNode&)> firstFont = [&](const MathNode& n) -> const FontNode* {
    if (const auto* f = n.as<FontNode>()) return f;
    for (const Slot& s : n.slots())
      if (s.node)
        if (const FontNode* f = firstFont(*s.node)) return f;
    return nullptr;
  };
  for (const Case& c : cases) {
    ParseResult r = parseLatex(c.src);
    const FontNode* f = firstFont(r.root());
    ASSERT_NE(f, nullptr) << toUtf8(c.src);
    EXPECT_EQ(f->command, c.command) << toUtf8(c.src);
    // The stored command has to agree with the one looked up from the font's name, so the two
    // cannot drift apart. A name the lookup does not know gives "other".
    EXPECT_EQ(f->command, fontCommandOf(f->font)) << toUtf8(c.src);
  }
  EXPECT_EQ(fontCommandOf(u"notAFont"), FontCommand::other);
}

}  // namespace kolvane
