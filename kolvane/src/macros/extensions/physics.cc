// Physics notation: automatically sized brackets and quantities, evaluation bars, commutators,
// operators and trigonometric functions with power and argument forms, vectors, quick quad words,
// derivatives, bra-ket notation and matrices. Optional arguments that a specification read but a
// form does not use are put back with their delimiters, so nothing the user typed is lost.

#include "kolvane/macros/extensions/physics.h"

#include <algorithm>

namespace kolvane::extensions {

namespace {

// Looks at four consecutive flags starting at slot first and returns the size command of the first
// one set, or nullptr when none is. braces and fbraces take nullptr as the request for automatic
// \left and \right sizing. The strings are literals, so the pointer stays valid.
const char16_t* bigOf(const Args& a, size_t first) {
  static const char16_t* const kSizes[] = {u"\\big", u"\\Big", u"\\bigg", u"\\Bigg"};
  for (size_t i = 0; i < 4; ++i)
    if (a.flag(first + i)) return kSizes[i];
  return nullptr;
}

Parts one(const MacroArgument& a) { return Parts{a}; }

// An argument read up to "]" or ")" may hold braces that pair with nothing in it; spliced into a
// produced group they would close it early or open one around the rest, so the parser would see
// groups running backwards. Such braces are left out.
MacroArgument pairedBraces(const MacroArgument& a) {
  // One mark per token records what survives, while open holds the positions of opening braces
  // still waiting for a partner. Marking first and copying later keeps those positions valid
  // throughout the scan.
  std::vector<bool> keep(a.tokens.size(), true);
  std::vector<size_t> open;
  bool changed = false;
  for (size_t i = 0; i < a.tokens.size(); ++i) {
    const Token& t = a.tokens[i];
    if (t.kind != TokenKind::character) continue;
    if (t.isChar(u'{')) {
      open.push_back(i);
    } else if (t.isChar(u'}')) {
      // A closing brace with no opener before it is dropped; otherwise it pairs with the latest
      // opener. For "a}b{c" the closer is dropped here and the opener after the loop, which leaves
      // "abc".
      if (open.empty()) keep[i] = false, changed = true;
      else open.pop_back();
    }
  }
  // Openers left on the stack did not find a partner, so they go too. In "{a}{b" the first pair
  // survives and the second opener is removed.
  for (size_t i : open) keep[i] = false, changed = true;
  if (!changed) return a;
  // The end token and the cutOff mark are carried over, so the copy differs from the argument in
  // its tokens alone.
  MacroArgument out{{}, a.end, a.cutOff};
  for (size_t i = 0; i < a.tokens.size(); ++i)
    if (keep[i]) out.tokens.push_back(a.tokens[i]);
  return out;
}

// xparse whose body sees every argument with its braces paired.
std::shared_ptr<FunctionMacro> paired(std::u16string_view spec, Body body) {
  return xparse(spec, Body([body = std::move(body)](const Args& a) {
    // The arguments arrive const, so the repair is done on a copy, which is then passed to the
    // body.
    Args p = a;
    // Absent optional arguments and values of another kind, such as star flags, are skipped, so
    // slot numbers and presence tests mean the same in the body as in the specification.
    for (auto& v : p.values)
      if (v && std::holds_alternative<MacroArgument>(*v)) *v = pairedBraces(std::get<MacroArgument>(*v));
    return body(p);
  }));
}

}  // namespace

// Sets content between delimiters in one of three ways, the star taking precedence over a size.
// The starred form smashes the content so the delimiters keep their normal height, then adds a
// \vphantom to reserve the real height. With \big and parentheses, x becomes \bigl({x}\bigr).
// Content is spliced in twice when starred.
Parts braces(bool starred, const char16_t* size, std::u16string_view open, std::u16string_view close,
             const Parts& content) {
  Parts p;
  std::u16string o(open), c(close);
  if (starred) p << u"\\left" + o + u"\\smash{" << content << u"}\\right" + c + u"\\vphantom{" << content << u"}";
  else if (size) p << std::u16string(size) + u"l" + o + u"{" << content << u"}" + std::u16string(size) + u"r" + c;
  else p << u"\\left" + o + u"{" << content << u"}\\right" + c;
  return p;
}

// Like braces, but with an operator text in front. TeX would put a thin space between an operator
// and a \left group; the empty \mathopen followed by \mathclose avoids it, so the bracket sits
// close to the operator name.
Parts fbraces(bool starred, const char16_t* size, std::u16string_view open, std::u16string_view close,
              std::u16string_view prefix, const Parts& content) {
  Parts p;
  std::u16string o(open), c(close), pre(prefix);
  if (starred)
    p << pre + u"\\mathopen{}\\mathclose{\\left" + o + u"\\smash{" << content << u"}\\right" + c + u"}\\vphantom{"
      << content << u"}";
  else if (size)
    p << pre + u"\\mathopen{}\\mathclose{" + size + u"l" + o + u"{" << content << u"}}" + std::u16string(size) + u"r" + c;
  else p << pre + u"\\mathopen{}\\mathclose{\\left" + o + u"{" << content << u"}\\right" + c + u"}";
  return p;
}

// Automatically sized parentheses for a function argument, with the same \mathopen and \mathclose
// spacing as fbraces but no prefix and no inner group around the content.
Parts argParens(const Parts& content) {
  Parts p;
  p << u"\\mathopen{}\\mathclose{\\left(" << content << u"\\right)}";
  return p;
}

// Text that does not parse as an integer counts as 1, so a bad dimension gives a small matrix and
// not an error.
long long count(const MacroArgument& a) { return parseInteger(trim(text(a))).value_or(1); }
// Clamps a matrix dimension to 1 to 256: 0 becomes 1 and 1000 becomes 256. Two such dimensions
// make at most 65536 cells, which bounds what a short input can produce.
int dim(const MacroArgument& a) { return static_cast<int>(std::clamp(count(a), 1LL, 256LL)); }

// Builds the body of a matrix without an environment around it, leaving the brackets to the
// caller. Cells are asked for row by row with indices from 1, so a 2 by 2 identity comes out as
// 1&0\\0&1. With no rows the result is empty.
std::u16string grid(int rows, int cols, const std::function<std::u16string(int, int)>& cell) {
  std::u16string s;
  for (int i = 1; i <= rows; ++i) {
    if (i > 1) s += u"\\\\";
    for (int j = 1; j <= cols; ++j) {
      if (j > 1) s += u'&';
      s += cell(i, j);
    }
  }
  return s;
}

namespace {

std::u16string num(long long v) {
  std::string s = std::to_string(v);
  // Decimal digits and the minus sign are ASCII, so widening char by char is enough.
  return std::u16string(s.begin(), s.end());
}

// Builds a bra-ket expression from parts with a stretching separator between neighbours, so seps
// needs at least one entry fewer than parts. Parts a and b with \vert between angle brackets give
// \left\langle{a}\middle\vert{b}\right\rangle. With phantom set, the parts are smashed so the
// delimiters keep their normal size.
Parts bk(bool phantom, std::u16string_view open, const std::vector<Parts>& parts,
         const std::vector<std::u16string>& seps, std::u16string_view close) {
  Parts p;
  if (phantom) {
    // The phantom holds the parts side by side, so its height is that of the tallest and the line
    // still makes room for the smashed content.
    p << u"\\vphantom{";
    for (const Parts& q : parts) p << q;
    p << u"}";
  }
  p << u"\\left" + std::u16string(open);
  for (size_t i = 0; i < parts.size(); ++i) {
    // \middle is put directly before the separator, so a separator has to begin with a delimiter.
    if (i > 0) p << u"\\middle" + seps[i - 1];
    p << (phantom ? u"\\smash{" : u"{") << parts[i] << u"}";
  }
  p << u"\\right" + std::u16string(close);
  return p;
}

// Slot 0 is the star, slots 1 to 4 are the size flags and slot 5 is the content; bigOf therefore
// starts at 1. Adding an argument in front of the sizes would shift these numbers.
MacroPtr bracesCommand(std::u16string open, std::u16string close) {
  return paired(u"s t\\big t\\Big t\\bigg t\\Bigg m", Body([open, close](const Args& a) {
                  return braces(a.flag(0), bigOf(a, 1), open, close, one(a[5]));
                }));
}

// Same slots as bracesCommand plus a second mandatory argument. The two are joined by a comma in
// one content, so \comm{A}{B} gives \left\lbrack{A,B}\right\rbrack and the brackets fit the taller
// of both.
MacroPtr pairCommand(std::u16string open, std::u16string close) {
  return paired(u"s t\\big t\\Big t\\bigg t\\Bigg m m", Body([open, close](const Args& a) {
                  Parts c;
                  c << a[5] << u"," << a[6];
                  return braces(a.flag(0), bigOf(a, 1), open, close, c);
                }));
}

// Chooses the opening side from the form used: a braced group opens with nothing, "[x|" with a
// bracket and "(x|" with a parenthesis, while the closing side is a bar in each case.
Parts evaluated(const Args& a) {
  bool s = a.flag(0);
  // The \vphantom{\int} makes the bar at least as tall as an integral sign, even after a short
  // expression. With a star the content is smashed, so the bar stays at that height, and the
  // leading \vphantom reserves the real height.
  auto bar = [s](std::u16string_view open, const MacroArgument& arg) {
    Parts p;
    if (s) p << u"\\vphantom{" << arg << u"}";
    p << u"\\left" + std::u16string(open);
    if (s) p << u"\\smash{" << arg << u"}";
    else p << arg;
    p << u"\\vphantom{\\int}\\right\\rvert";
    return p;
  };
  Parts p;
  // The first form present wins and those read after it are put back as text: after \eval{f}, a
  // following "(x|" is printed again and not taken as content.
  if (a.has(1)) p << bar(u".", a[1]) << grp(a.get(2), u"[", u"|") << grp(a.get(3), u"(", u"|");
  else if (a.has(2)) p << bar(u"[", a[2]) << grp(a.get(3), u"(", u"|");
  else if (a.has(3)) p << bar(u"(", a[3]);
  else p << u"\\mathopen{}\\mathclose{\\left.\\vphantom{\\int}\\right\\rvert}";
  return p;
}

// A power is applied when a parenthesised argument follows: \sin[2](x) gives the operator with
// ^{2} and then the sized (x). It returns the concrete macro type because withOperator needs its
// function member.
std::shared_ptr<FunctionMacro> trig(std::u16string n) {
  return paired(u"o d()", Body([n](const Args& a) {
                  Parts p;
                  p << n;
                  if (a.has(1)) {
                    if (a.has(0)) p << u"^{" << a[0] << u"}";
                    p << argParens(one(a[1]));
                  } else {
                    // Without parentheses the bracket cannot be taken as a power, so \sin[2]
                    // prints the operator followed by [2].
                    p << grp(a.get(0), u"[", u"]");
                  }
                  return p;
                }));
}

// Tries the braced, bracketed and parenthesised argument in that order and sets the first one
// found in its own kind of bracket. Arguments read after it are put back: \exp[a](b) sizes [a] and
// then prints (b) as typed.
std::shared_ptr<FunctionMacro> opbraces(std::u16string n) {
  return paired(u"g o d()", Body([n](const Args& a) {
                  Parts p;
                  if (a.has(0))
                    p << fbraces(false, nullptr, u"\\lbrace", u"\\rbrace", n, one(a[0])) << grp(a.get(1), u"[", u"]")
                      << grp(a.get(2), u"(", u")");
                  else if (a.has(1))
                    p << fbraces(false, nullptr, u"\\lbrack", u"\\rbrack", n, one(a[1])) << grp(a.get(2), u"(", u")");
                  else if (a.has(2)) p << fbraces(false, nullptr, u"\\lparen", u"\\rparen", n, one(a[2]));
                  else p << n;
                  return p;
                }));
}

// \trigbraces and \opbraces: the operator text is read first, then the form runs as usual.
MacroPtr withOperator(std::function<std::shared_ptr<FunctionMacro>(std::u16string)> make) {
  return std::make_shared<FunctionMacro>([make](MacroExpander& x, const Token& t) {
    // The operator has to be read here first, because the macro made below reads its own arguments
    // from the same expander and would otherwise take the operator text as one of them.
    MacroArgument n = x.readArgument();
    // A new macro is made for this use and run at once. The temporary pointer lives until the end
    // of the full expression, so the macro exists for as long as its function runs.
    return make(text(n))->function(x, t);
  });
}

// A braced argument follows the operator without brackets, so \grad{f} is the nabla and then f.
// Bracketed and parenthesised forms keep their delimiters, sized to the content. With withFbraces
// false, as for \div and \curl, plain \left and \right are used without the \mathopen and
// \mathclose wrapping.
MacroPtr vectorOperator(std::u16string n, bool withFbraces = true) {
  return paired(u"g o d()", Body([n, withFbraces](const Args& a) {
                  Parts p;
                  if (a.has(0)) {
                    p << n << a[0] << grp(a.get(1), u"[", u"]") << grp(a.get(2), u"(", u")");
                  } else if (a.has(1)) {
                    if (withFbraces) p << fbraces(false, nullptr, u"\\lbrack", u"\\rbrack", n, one(a[1]));
                    else p << n + u"\\left[" << a[1] << u"\\right]";
                    p << grp(a.get(2), u"(", u")");
                  } else if (a.has(2)) {
                    if (withFbraces) p << fbraces(false, nullptr, u"\\lparen", u"\\rparen", n, one(a[2]));
                    else p << n + u"\\left(" << a[2] << u"\\right)";
                  } else {
                    p << n;
                  }
                  return p;
                }));
}

// Both opening texts share one closing text, so starred and plain must leave the same number of
// braces open and after must close exactly that many. For \vu each opens two: \vu*{x} gives
// \boldsymbol{\hat{x}}.
MacroPtr vectorCommand(std::u16string starred, std::u16string plain, std::u16string after) {
  return paired(u"s m", Body([=](const Args& a) {
                  Parts p;
                  p << (a.flag(0) ? starred : plain) << a[1] << after;
                  return p;
                }));
}

MacroPtr qword(std::u16string word) {
  return paired(u"s", Body([word](const Args& a) {
                  Parts p;
                  // The star drops just the leading space: \qif gives \quad\text{if}\quad and
                  // \qif* gives \text{if}\quad.
                  p << (a.flag(0) ? u"" : u"\\quad") + (u"\\text{" + word + u"}\\quad");
                  return p;
                }));
}

// The sign with its optional power is built first and then joined to the variable. \dd[3]{x} gives
// \mathinner{\mathrm{d}^{3}x}, where \mathinner adds thin spaces next to ordinary symbols. \dd(x)
// keeps the parentheses inside the same group, and \dd alone is just the sign.
MacroPtr differential(std::u16string d) {
  return paired(u"o g d()", Body([d](const Args& a) {
                  Parts l;
                  l << d;
                  if (a.has(0)) l << u"^{" << a[0] << u"}";
                  Parts p;
                  if (a.has(1)) p << u"\\mathinner{" << l << a[1] << u"}" << grp(a.get(2), u"(", u")");
                  else if (a.has(2)) p << u"\\mathinner{" << l << argParens(one(a[2])) << u"}";
                  else p << u"{" << l << u"}";
                  return p;
                }));
}

// Gives ^{...} for the optional argument in slot i, or nothing when it is absent, so callers can
// splice the result without a test.
Parts power(const Args& a, size_t i) {
  Parts n;
  if (a.has(i)) n << u"^{" << a[i] << u"}";
  return n;
}

// The meaning of the first mandatory argument depends on whether a second group follows.
// \dv[2]{f}{x} puts f above and x below, each side with the power 2; \dv{x}(f) treats x as the
// variable and sets (f) after the fraction. A star selects the slashed \flatfrac.
MacroPtr derivative(std::u16string d) {
  return paired(u"s o m g d()", Body([d](const Args& a) {
                  std::u16string f = a.flag(0) ? u"\\flatfrac" : u"\\frac";
                  Parts n = power(a, 1);
                  Parts p;
                  if (a.has(3)) {
                    p << f + u"{" + d << n << a[2] << u"}{" + d << a[3] << n << u"}";
                  } else {
                    p << f + u"{" + d << n << u"}{" + d << a[2] << n << u"}";
                    if (a.has(4)) p << argParens(one(a[4]));
                  }
                  return p;
                }));
}

MacroPtr partial() {
  // The slots are star, power, first argument, two optional groups and a parenthesised argument.
  // The first argument is the function when a group follows and the variable when none does.
  static const MacroPtr m = paired(u"s o m g g d()", Body([](const Args& a) {
                                     std::u16string f = a.flag(0) ? u"\\flatfrac" : u"\\frac";
                                     Parts n = power(a, 1);
                                     Parts p;
                                     if (a.has(3) && a.has(4)) {
                                       // Two groups mean a mixed second derivative: \pdv{f}{x}{y}
                                       // gives \partial ^2 f over \partial x\partial y, with the
                                       // order fixed at 2.
                                       p << f + u"{\\partial ^2" << a[2] << u"}{\\partial " << a[3] << u"\\partial "
                                         << a[4] << u"}";
                                     } else if (a.has(3)) {
                                       // The space after \partial ends the control word; without
                                       // it a variable spliced in next could be read as part of
                                       // the command name.
                                       p << f + u"{\\partial " << n << a[2] << u"}{\\partial " << a[3] << n << u"}";
                                     } else {
                                       p << f + u"{\\partial " << n << u"}{\\partial " << a[2] << n << u"}";
                                       if (a.has(5)) p << argParens(one(a[5]));
                                     }
                                     return p;
                                   }));
  return m;
}

// Looks past the bra for \ket, so that \bra{a}\ket{b} becomes one bracket with a shared bar and
// not two separate ones. Slot 3 is a star and slot 4 a group after the optional \ket.
MacroPtr bra() {
  return paired(u"s m t\\ket s g", Body([](const Args& a) {
                  Parts p;
                  if (a.flag(2)) {
                    // Either star asks for normal sized delimiters, but the second counts as
                    // belonging to \ket only if a group follows it. Otherwise the star is printed
                    // after the bracket.
                    bool ph = a.flag(0) || (a.flag(3) && a.has(4));
                    p << bk(ph, u"\\langle", {one(a[1]), a.has(4) ? one(a[4]) : Parts{}}, {u"\\vert"}, u"\\rangle");
                    if (!a.has(4) && a.flag(3)) p << u"*";
                  } else {
                    p << bk(a.flag(0), u"\\langle", {one(a[1])}, {}, u"\\rvert");
                    // With no \ket, a star or group read here belongs to the text that follows the
                    // bra, so it is emitted again after it.
                    if (a.flag(3)) p << u"*";
                    if (a.has(4)) p << a[4].tokens;
                  }
                  return p;
                }));
}

// With a single argument the same content is used on both sides: \ip{a} gives
// \left\langle{a}\middle\vert{a}\right\rangle.
MacroPtr twoPart(std::u16string open, std::u16string sep, std::u16string close) {
  return paired(u"s m g", Body([=](const Args& a) {
                  return bk(a.flag(0), open, {one(a[1]), one(a.has(2) ? a[2] : a[1])}, {sep}, close);
                }));
}

MacroPtr expval() {
  return paired(u"s s m g", Body([](const Args& a) {
                  // Without a state the operator stands alone between angle brackets, and one star
                  // is enough to keep them at normal size.
                  if (!a.has(3)) return bk(a.flag(0), u"\\langle", {one(a[2])}, {}, u"\\rangle");
                  if (a.flag(0))
                    return bk(!a.flag(1), u"\\langle", {one(a[3]), one(a[2]), one(a[3])}, {u"\\vert", u"\\vert"},
                              u"\\rangle");
                  Parts p;
                  // Unstarred, the operator alone is smashed, so the delimiters fit the state
                  // a[3]. The leading \vphantom reserves the operator's height in the line.
                  p << u"\\vphantom{" << a[2] << u"}\\left\\langle{" << a[3] << u"}\\middle\\vert\\smash{" << a[2]
                    << u"}\\middle\\vert{" << a[3] << u"}\\right\\rangle";
                  return p;
                }));
}

// Follows the sizing rules of \expval with separate states: \mel{m}{A}{n} puts m before the
// operator A and n after it. No star sizes by the states, one star keeps normal size, two stars
// fit everything.
MacroPtr matrixElement() {
  return paired(u"s s m m m", Body([](const Args& a) {
                  if (a.flag(0))
                    return bk(!a.flag(1), u"\\langle", {one(a[2]), one(a[3]), one(a[4])}, {u"\\vert", u"\\vert"},
                              u"\\rangle");
                  Parts p;
                  p << u"\\vphantom{" << a[3] << u"}\\left\\langle{" << a[2] << u"}\\middle\\vert\\smash{" << a[3]
                    << u"}\\middle\\vert{" << a[4] << u"}\\right\\rangle";
                  return p;
                }));
}

// The argument's delimiters choose the matrix: braces give a bare matrix, while the other forms
// hand over to commands such as \bmqty defined in physicsCommands. The prefix "\s" picks their
// small versions, so \smqty[a] calls \sbmqty. Renaming those commands would break the names put
// together here.
MacroPtr matrixQuantity(bool small) {
  return paired(u"s g o d() d||", Body([small](const Args& a) {
                  std::u16string e = small ? u"smallmatrix" : u"matrix";
                  std::u16string s = small ? u"\\s" : u"\\";
                  Parts p;
                  p << u"\\mathord{";
                  if (a.has(1))
                    p << u"\\begin{" + e + u"}" << a[1] << u"\\end{" + e + u"}" << grp(a.get(2), u"[", u"]")
                      << grp(a.get(3), u"(", u")") << grp(a.get(4), u"|", u"|");
                  else if (a.has(2)) p << s + u"bmqty{" << a[2] << u"}" << grp(a.get(3), u"(", u")") << grp(a.get(4), u"|", u"|");
                  else if (a.has(3))
                    p << s + (a.flag(0) ? u"Pmqty{" : u"pmqty{") << a[3] << u"}" << grp(a.get(4), u"|", u"|");
                  else if (a.has(4)) p << s + u"vmqty{" << a[4] << u"}";
                  else p << u"()";
                  p << u"}";
                  return p;
                }));
}

// Places the comma separated entries on a diagonal and the optional filler, empty by default, in
// the other cells. With two entries a and b, \dmat gives \mqty{a}&\\&\mqty{b}.
MacroPtr diagonal(bool anti) {
  return paired(u"O{} m", Body([anti](const Args& a) {
                  std::u16string filler = text(a[0]);
                  std::vector<std::u16string> entries = splitCommas(text(a[1]));
                  // A few kB of commas must not build millions of cells.
                  if (entries.size() > 256) entries.resize(256);
                  Parts p;
                  // A lone entry needs no grid and is returned as it is, without the \mqty
                  // wrapper.
                  if (entries.size() == 1) {
                    p << entries[0];
                    return p;
                  }
                  int n = static_cast<int>(entries.size());
                  p << grid(n, n, [&](int i, int j) {
                    // Indices start at 1, so the antidiagonal is where i + j equals n + 1: for n =
                    // 3 the cells (1,3), (2,2) and (3,1). Entries are taken by row, the first one
                    // in the top row.
                    bool on = anti ? i + j == n + 1 : i == j;
                    // \mqty makes a nested matrix of the entry, so one that contains & or a row
                    // break forms a block and does not add columns to the outer grid.
                    return on ? u"\\mqty{" + entries[i - 1] + u"}" : filler;
                  });
                  return p;
                }));
}

// Registers the commands with their aliases, one macro object shared by the names of a group.
// Replacement texts may call other commands of this table, so those names are part of how they
// work.
Definitions physicsCommands() {
  Definitions d;
  auto def = [&](std::initializer_list<const char16_t*> names, MacroPtr m) {
    for (const char16_t* n : names) d.set(n, m);
  };
  auto op = [](std::u16string name) { return tex(u"\\operatorname{" + name + u"}", 0); };
  def({u"\\varE"}, tex(u"\\mathcal{E}", 0));
  def({u"\\ordersymbol"}, tex(u"\\mathcal{O}", 0));
  def({u"\\quantity", u"\\qty"}, physicsQuantity());
  def({u"\\pqty"}, bracesCommand(u"(", u")"));
  def({u"\\bqty"}, bracesCommand(u"\\lbrack", u"\\rbrack"));
  def({u"\\Bqty"}, bracesCommand(u"\\lbrace", u"\\rbrace"));
  def({u"\\vqty", u"\\absolutevalue", u"\\abs"}, bracesCommand(u"\\lvert", u"\\rvert"));
  def({u"\\norm"}, bracesCommand(u"\\lVert", u"\\rVert"));
  // \order{x} puts the sized parentheses close to the script O through fbraces; the star and size
  // flags sit in the same slots as in bracesCommand.
  def({u"\\order"}, paired(u"s t\\big t\\Big t\\bigg t\\Bigg m", Body([](const Args& a) {
                             return fbraces(a.flag(0), bigOf(a, 1), u"(", u")", u"\\mathcal{O}", one(a[5]));
                           })));
  // The delimiters come from the user, in slots 5 and 6, and are joined as text to \left, \right
  // or the size command. The content therefore moves to slot 7.
  def({u"\\braces"}, paired(u"s t\\big t\\Big t\\bigg t\\Bigg m m m", Body([](const Args& a) {
                              return braces(a.flag(0), bigOf(a, 1), text(a[5]), text(a[6]), one(a[7]));
                            })));
  def({u"\\evaluated", u"\\eval"}, paired(u"s g d[| d(|", Body(evaluated)));
  def({u"\\poissonbracket", u"\\pb"}, pairCommand(u"\\lbrace", u"\\rbrace"));
  def({u"\\commutator", u"\\comm"}, pairCommand(u"\\lbrack", u"\\rbrack"));
  def({u"\\anticommutator", u"\\acommutator", u"\\acomm"}, pairCommand(u"\\lbrace", u"\\rbrace"));

  def({u"\\vectorbold", u"\\vb"}, vectorCommand(u"\\boldsymbol{", u"\\mathbf{", u"}"));
  def({u"\\vectorarrow", u"\\va"}, vectorCommand(u"\\vec{\\boldsymbol{", u"\\vec{\\mathbf{", u"}}"));
  def({u"\\vectorunit", u"\\vu"}, vectorCommand(u"\\boldsymbol{\\hat{", u"\\mathbf{\\hat{", u"}}"));
  def({u"\\vnabla"}, tex(u"\\boldsymbol{\\nabla}", 0));
  def({u"\\dotproduct", u"\\vdot"}, tex(u"\\mathbin{\\boldsymbol{\\cdot}}", 0));
  def({u"\\crossproduct", u"\\cross", u"\\cp"}, tex(u"\\mathbin{\\boldsymbol{\\times}}", 0));
  def({u"\\gradient", u"\\grad"}, vectorOperator(u"\\boldsymbol{\\nabla}"));
  // \div is the divergence in this table, which is why the division sign has its own command,
  // \divisionsymbol, in the next row.
  def({u"\\divergence", u"\\div"}, vectorOperator(u"\\boldsymbol{\\nabla}\\vdot", false));
  def({u"\\divisionsymbol"}, tex(u"\\mathbin{\u00F7}", 0));
  def({u"\\curl"}, vectorOperator(u"\\boldsymbol{\\nabla}\\cross", false));
  def({u"\\laplacian"}, vectorOperator(u"\\nabla^2"));

  def({u"\\trace"}, op(u"tr"));
  def({u"\\Trace"}, op(u"Tr"));
  def({u"\\rank"}, op(u"rank"));
  def({u"\\erf"}, op(u"erf"));
  def({u"\\Residue"}, op(u"Res"));
  // A braced argument is optional and is set after the symbol as an ordinary atom, without
  // brackets.
  auto pv = [](std::u16string sym) {
    return paired(u"g", Body([sym](const Args& a) {
                    Parts p;
                    p << sym;
                    if (a.has(0)) p << u"\\mathord{" << a[0] << u"}";
                    return p;
                  }));
  };
  def({u"\\principalvalue", u"\\pv"}, pv(u"\\mathcal{P}"));
  def({u"\\PV"}, pv(u"\\mathrm{P.V.}"));
  def({u"\\real"}, tex(u"\\mathord{\u211C}", 0));
  def({u"\\imaginary"}, tex(u"\\mathord{\u2111}", 0));
  // \Re{z} sets z in sized braces after the operator name, and \Re alone is just the name.
  auto reim = [](std::u16string n) {
    return paired(u"g", Body([n](const Args& a) {
                    if (a.has(0)) return fbraces(false, nullptr, u"\\lbrace", u"\\rbrace", n, one(a[0]));
                    return Parts{n};
                  }));
  };
  def({u"\\Re"}, reim(u"\\operatorname{Re}"));
  def({u"\\Im"}, reim(u"\\operatorname{Im}"));
  def({u"\\opbraces"}, withOperator(opbraces));
  def({u"\\trigbraces"}, withOperator(trig));
  static const std::pair<const char16_t*, const char16_t*> kLong[] = {
      {u"sine", u"sin"},         {u"cosine", u"cos"},           {u"tangent", u"tan"},      {u"cosecant", u"csc"},
      {u"secant", u"sec"},       {u"cotangent", u"cot"},        {u"arcsine", u"arcsin"},   {u"arccosine", u"arccos"},
      {u"arctangent", u"arctan"}, {u"arccosecant", u"arccsc"},  {u"arcsecant", u"arcsec"}, {u"arccotangent", u"arccot"},
      {u"asine", u"asin"},       {u"acosine", u"acos"},         {u"atangent", u"atan"},    {u"acosecant", u"acsc"},
      {u"asecant", u"asec"},     {u"acotangent", u"acot"},      {u"hypsine", u"sinh"},     {u"hypcosine", u"cosh"},
      {u"hyptangent", u"tanh"},  {u"hypcosecant", u"csch"},     {u"hypsecant", u"sech"},   {u"hypcotangent", u"coth"},
      {u"exponential", u"exp"},  {u"logarithm", u"log"},        {u"naturallogarithm", u"ln"}};
  // The long names are bare operators that read no power or argument, unlike the short names
  // below. The temporary string lasts until the def call returns, so the pointer in the list is
  // valid while def uses it.
  for (const auto& [l, s] : kLong) def({(u"\\" + std::u16string(l)).c_str()}, op(s));
  // The starred operator name takes limits below it in display style, as wanted for subscripts to
  // det and Pr.
  def({u"\\determinant"}, tex(u"\\operatorname*{det}", 0));
  def({u"\\Probability"}, tex(u"\\operatorname*{Pr}", 0));
  for (const char16_t* s : {u"sin", u"cos", u"tan", u"csc", u"sec", u"cot", u"arcsin", u"arccos", u"arctan", u"arccsc",
                            u"arcsec", u"arccot", u"asin", u"acos", u"atan", u"acsc", u"asec", u"acot", u"sinh", u"cosh",
                            u"tanh", u"csch", u"sech", u"coth", u"log", u"ln"})
    def({(u"\\" + std::u16string(s)).c_str()}, trig(u"\\operatorname{" + std::u16string(s) + u"}"));
  def({u"\\exp"}, opbraces(u"\\operatorname{exp}"));
  def({u"\\det"}, opbraces(u"\\operatorname*{det}"));
  def({u"\\Pr"}, opbraces(u"\\operatorname*{Pr}"));
  def({u"\\tr"}, opbraces(u"\\operatorname{tr}"));
  def({u"\\Tr"}, opbraces(u"\\operatorname{Tr}"));
  def({u"\\Res"}, opbraces(u"\\operatorname{Res}"));

  def({u"\\qqtext", u"\\qq"}, paired(u"s m", Body([](const Args& a) {
                                        Parts p;
                                        p << (a.flag(0) ? u"\\text{" : u"\\quad\\text{") << a[1] << u"}\\quad";
                                        return p;
                                      })));
  def({u"\\qcomma", u"\\qc"}, tex(u",\\quad", 0));
  // The word serves as both name and text, so "if" defines \qif. \qcc needs its own row because
  // its text, c.c., cannot be part of a command name.
  for (const char16_t* w : {u"if", u"then", u"else", u"otherwise", u"unless", u"given", u"using", u"assume", u"since",
                            u"let", u"for", u"all", u"even", u"odd", u"integer", u"and", u"or", u"as", u"in"})
    def({(u"\\q" + std::u16string(w)).c_str()}, qword(w));
  def({u"\\qcc"}, qword(u"c.c."));

  def({u"\\diffd"}, tex(u"\\mathrm{d}", 0));
  def({u"\\differential", u"\\dd"}, differential(u"\\mathrm{d}"));
  def({u"\\derivative", u"\\dv"}, derivative(u"\\mathrm{d}"));
  def({u"\\partialderivative", u"\\pderivative", u"\\pdv"}, partial());
  def({u"\\variation", u"\\var"}, differential(u"\\delta"));
  def({u"\\functionalderivative", u"\\fderivative", u"\\fdv"}, derivative(u"\\delta"));
  // The null delimiters let \middle stretch the slash to the taller of numerator and denominator.
  // The starred derivatives expand to this command.
  def({u"\\flatfrac"}, tex(u"\\left.#1\\middle/#2\\right.", 2));

  def({u"\\bra"}, bra());
  def({u"\\ket"}, paired(u"s m", Body([](const Args& a) {
                           return bk(a.flag(0), u"\\lvert", {one(a[1])}, {}, u"\\rangle");
                         })));
  def({u"\\innerproduct", u"\\braket", u"\\ip"}, twoPart(u"\\langle", u"\\vert", u"\\rangle"));
  // bk writes \middle before the separator, so this one becomes \middle\rangle\!\middle\langle:
  // two stretched angle brackets drawn together by \!.
  def({u"\\outerproduct", u"\\dyad", u"\\op", u"\\ketbra"},
      twoPart(u"\\lvert", u"\\rangle\\!\\middle\\langle", u"\\rvert"));
  def({u"\\expectationvalue", u"\\expval", u"\\ev"}, expval());
  // The state is fixed to 0, so \vev{A} takes the two-argument path of \expval and gives 0, A and
  // 0 between the brackets.
  def({u"\\vev"}, tex(u"\\expval{#1}{0}", 1));
  def({u"\\matrixelement", u"\\matrixel", u"\\mel"}, matrixElement());

  def({u"\\matrixquantity", u"\\mqty"}, matrixQuantity(false));
  def({u"\\smallmatrixquantity", u"\\smqty"}, matrixQuantity(true));
  def({u"\\pmqty"}, tex(u"\\begin{pmatrix}#1\\end{pmatrix}", 1));
  def({u"\\Pmqty"}, tex(u"\\left\\lgroup\\begin{matrix}#1\\end{matrix}\\right\\rgroup", 1));
  def({u"\\bmqty"}, tex(u"\\begin{bmatrix}#1\\end{bmatrix}", 1));
  def({u"\\vmqty"}, tex(u"\\begin{vmatrix}#1\\end{vmatrix}", 1));
  def({u"\\matrixdeterminant", u"\\mdet"}, tex(u"\\vmqty{#1}", 1));
  // smallmatrix brings no delimiters, so the small versions wrap it in the sized brackets of
  // \pqty, \bqty and \vqty.
  def({u"\\spmqty"}, tex(u"\\pqty{\\begin{smallmatrix}#1\\end{smallmatrix}}", 1));
  def({u"\\sPmqty"}, tex(u"\\left\\lgroup\\begin{smallmatrix}#1\\end{smallmatrix}\\right\\rgroup", 1));
  def({u"\\sbmqty"}, tex(u"\\bqty{\\begin{smallmatrix}#1\\end{smallmatrix}}", 1));
  def({u"\\svmqty"}, tex(u"\\vqty{\\begin{smallmatrix}#1\\end{smallmatrix}}", 1));
  def({u"\\smallmatrixdeterminant", u"\\smdet"}, tex(u"\\svmqty{#1}", 1));
  def({u"\\identitymatrix", u"\\imat"}, paired(u"m", Body([](const Args& a) {
                                                  int n = dim(a[0]);
                                                  return Parts{grid(n, n, [](int i, int j) {
                                                    return std::u16string(i == j ? u"1" : u"0");
                                                  })};
                                                })));
  // Repeats one entry over the grid. With a star the cells get subscripts, and a dimension of 1
  // leaves out its index: \xmat*{x}{1}{3} gives x_{1}&x_{2}&x_{3}, while a 2 by 2 grid starts with
  // x_{11}&x_{12}.
  def({u"\\xmatrix", u"\\xmat"}, paired(u"s m m m", Body([](const Args& a) {
                                          std::u16string x = text(a[1]);
                                          int r = dim(a[2]), c = dim(a[3]);
                                          bool s = a.flag(0);
                                          return Parts{grid(r, c, [&](int i, int j) {
                                            if (!s) return x;
                                            return x + u"_{" + (r < 2 ? u"" : num(i)) + (c < 2 ? u"" : num(j)) + u"}";
                                          })};
                                        })));
  def({u"\\zeromatrix", u"\\zmat"}, paired(u"m g", Body([](const Args& a) {
                                             int r = dim(a[0]);
                                             // One dimension makes a square matrix, so \zmat{2}
                                             // gives 0&0\\0&0.
                                             int c = a.has(1) ? dim(a[1]) : r;
                                             return Parts{grid(r, c, [](int, int) { return std::u16string(u"0"); })};
                                           })));
  def({u"\\paulixmatrix"}, tex(u"0&1\\\\1&0", 0));
  def({u"\\pauliymatrix"}, tex(u"0&-i\\\\i&0", 0));
  def({u"\\paulizmatrix"}, tex(u"1&0\\\\0&-1", 0));
  def({u"\\paulimatrix", u"\\pmat"}, paired(u"m", Body([](const Args& a) {
                                              // Spaces around the key are ignored. 0 is the
                                              // identity, and 1, 2, 3 mean the same as x, y, z;
                                              // other keys give an empty body.
                                              std::u16string k = trim(text(a[0]));
                                              std::u16string body;
                                              if (k == u"0") body = u"1&0\\\\0&1";
                                              else if (k == u"1" || k == u"x") body = u"0&1\\\\1&0";
                                              else if (k == u"2" || k == u"y") body = u"0&-i\\\\i&0";
                                              else if (k == u"3" || k == u"z") body = u"1&0\\\\0&-1";
                                              return Parts{body};
                                            })));
  def({u"\\diagonalmatrix", u"\\dmat"}, diagonal(false));
  def({u"\\antidiagonalmatrix", u"\\admat"}, diagonal(true));
  // Expands to several commands of this table, among them \div, \curl, \pdv, \qc and \qq, so it
  // changes whenever they do.
  def({u"\\homework"},
      tex(u"\\div{\\vb{E}}=\\frac{\\rho}{\\epsilon_0} \\qc \\div{\\vb{B}}=0 \\qc \\curl{\\vb{E}}=-\\pdv{\\vb{B}}{t}\\qc "
          u"\\curl{\\vb{B}}=\\mu_0\\vb{J}+\\frac{1}{c^2}\\pdv{\\vb{E}}{t}\\qc H\\ket{\\Psi}=i\\hbar\\pdv{}{t}\\ket{\\Psi}, "
          u"\\qq{all else follows.}",
          0));
  return d;
}

}  // namespace

// \big and its relatives come first in the specification and there is no star, so bigOf starts at
// slot 0. The first argument found in slots 4 to 7 decides the brackets, and later ones are put
// back: \qty\big(x) gives \bigl({x}\bigr). With no argument at all the result is an empty pair of
// parentheses.
std::shared_ptr<const FunctionMacro> physicsQuantity() {
  static const std::shared_ptr<const FunctionMacro> q =
      paired(u"t\\big t\\Big t\\bigg t\\Bigg g o d() d||", Body([](const Args& a) {
               const char16_t* size = bigOf(a, 0);
               Parts p;
               if (a.has(4))
                 p << braces(false, size, u"\\lbrace", u"\\rbrace", one(a[4])) << grp(a.get(5), u"[", u"]")
                   << grp(a.get(6), u"(", u")") << grp(a.get(7), u"|", u"|");
               else if (a.has(5))
                 p << braces(false, size, u"\\lbrack", u"\\rbrack", one(a[5])) << grp(a.get(6), u"(", u")")
                   << grp(a.get(7), u"|", u"|");
               else if (a.has(6)) p << braces(false, size, u"(", u")", one(a[6])) << grp(a.get(7), u"|", u"|");
               else if (a.has(7)) p << braces(false, size, u"\\lvert", u"\\rvert", one(a[7]));
               else p << u"()";
               return p;
             }));
  return q;
}

// Built once on first use and kept for the life of the program, so the reference stays valid.
const Definitions& physicsDefinitions() {
  static const Definitions d = physicsCommands();
  return d;
}

}  // namespace kolvane::extensions
