// Function rows of the package table: tensors and staggered indices, equation numbers, struts,
// boxes and laps, commath derivatives, colours, \unicode, interval, mleftright and user-defined
// extensible arrows. Colour, arrow, interval and mleftright settings are ordinary scoped entries of
// the macro table, so they end with the group that made them.

#include "kolvane/macros/extensions/more_packages.h"

#include <algorithm>

#include "kolvane/macros/extensions/commath.h"
#include "kolvane/symbols/colors.h"
#include "kolvane/symbols/symbols.h"

namespace kolvane::extensions {

namespace {

// Builds macros that rewrite package commands into TeX the engine already understands. Fixed-shape
// commands name an argument specification and return parts, while those that must scan ahead,
// report an error or change definitions work on the expander directly. Scanned or read tokens go
// back into the output beside fresh text, so they expand later in the usual way. Some rows produce
// no output and act through the macro table instead: a colour, an arrow, an interval setting or a
// new meaning of \left is stored there, and a later command use looks it up.
Parts one(const MacroArgument& a) { return Parts{a}; }

// Prints a count of hundredths with two decimals, in integers so that no rounding creeps in: 104
// gives "1.04", 160 gives "1.60". The padding zero keeps 5 from reading as "0.5". Expects v to be
// zero or more.
std::u16string hundredths(int v) {
  std::string s = std::to_string(v / 100) + "." + (v % 100 < 10 ? "0" : "") + std::to_string(v % 100);
  return std::u16string(s.begin(), s.end());
}

// Every script of an index list on its own empty base.
Parts staggered(const Tokens& ts) {
  // For "^a_{bc}" the result is "{}^{a}{}_{{bc}}": the empty base before each script stops the two
  // from stacking, so the lower index starts to the right of the upper one.
  Parts p;
  for (size_t i = 0; i < ts.size(); ++i) {
    const Token& t = ts[i];
    if (t.kind == TokenKind::space) continue;
    // Tokens that are no script mark pass through in place, so a symbol between indices keeps its
    // position.
    if (!t.isChar(u'^') && !t.isChar(u'_')) {
      p << Tokens{t};
      continue;
    }
    Tokens script;
    // A script is the single token after the mark or, when that is an open brace, the whole group
    // with its braces. A mark at the very end has neither and gives an empty script.
    if (i + 1 < ts.size()) {
      ++i;
      script.push_back(ts[i]);
      if (ts[i].isChar(u'{')) {
        int depth = 1;
        // Depth counting keeps inner groups whole. The bound on i ends the loop when the closing
        // brace was never typed.
        while (depth > 0 && i + 1 < ts.size()) {
          ++i;
          if (ts[i].isChar(u'{')) ++depth;
          else if (ts[i].isChar(u'}')) --depth;
          script.push_back(ts[i]);
        }
      }
    }
    p << u"{}" + t.text + u"{" << script << u"}";
  }
  return p;
}

// Fills from the last digit backwards, four bits at a time, so the result has exactly width
// digits: leading zeros are kept and higher bits are dropped. The digits are lower case.
std::u16string hex(uint32_t v, int width) {
  static const char16_t* digits = u"0123456789abcdef";
  std::u16string s(width, u'0');
  for (int i = width - 1; i >= 0; --i, v >>= 4) s[i] = digits[v & 15];
  return s;
}

// Takes bare digits without a prefix. Empty text or one character that is no hexadecimal digit
// gives none, never a partial value.
std::optional<long long> hexNumber(std::u16string_view s) {
  if (s.empty()) return std::nullopt;
  long long v = 0;
  for (char16_t c : s) {
    int d = c >= u'0' && c <= u'9' ? c - u'0' : c >= u'a' && c <= u'f' ? c - u'a' + 10 : c >= u'A' && c <= u'F' ? c - u'A' + 10 : -1;
    if (d < 0) return std::nullopt;
    // Tested before the multiplication, so v stays below about 2^44 and cannot overflow however
    // many digits follow.
    if (v > (1LL << 40)) return std::nullopt;  // far past any code point
    v = v * 16 + d;
  }
  return v;
}

// Unicode scalar values only: 0 to 0x10FFFF without the surrogate range, which has meaning in
// UTF-16 only as pairs.
bool validCodePoint(long long v) { return v >= 0 && v < 0x110000 && !(v >= 0xD800 && v <= 0xDFFF); }

// UTF-16 text of a code point that validCodePoint has accepted. Values from 0x10000 up need a
// pair: 0x1F600 leaves 0xF600, whose upper part 0x3D gives 0xD83D and whose low ten bits 0x200
// give 0xDE00.
std::u16string codePointText(long long v) {
  if (v < 0x10000) return std::u16string(1, static_cast<char16_t>(v));
  v -= 0x10000;
  return {static_cast<char16_t>(0xD800 + (v >> 10)), static_cast<char16_t>(0xDC00 + (v & 0x3FF))};
}

// Null both when the name has no entry and when the entry is another kind of macro, so callers
// need only one test before reading a body.
const TokenMacro* tokenMacro(const MacroTable& table, const std::u16string& name) {
  return dynamic_cast<const TokenMacro*>(table.lookup(name));
}

// Raw scan to the closing command of a pair at brace depth 0: (collected tokens, closed).
std::pair<Tokens, bool> scanPair(MacroExpander& x, std::u16string_view open, std::u16string_view close, Token& last) {
  // The closing command is not among the collected tokens; it goes to last, which holds the
  // end-of-input token instead when the pair stays open. Callers take the source position from
  // there.
  Tokens collected;
  int depth = 0, nesting = 0;
  for (;;) {
    Token t = x.popRaw();
    if (t.isEof()) {
      last = t;
      return {collected, false};
    }
    // Braces are tested first so that commands inside a group never count. An open or close
    // command within braces belongs to that group and is collected like any other token.
    if (t.isChar(u'{')) ++depth;
    else if (t.isChar(u'}')) --depth;
    else if (depth == 0 && t.isControl() && t.text == open) ++nesting;
    else if (depth == 0 && t.isControl() && t.text == close) {
      // Only the closing command that matches the already taken opening one ends the scan. In "a
      // \left( b \right) c \right" the first \right lowers nesting back to 0 and is collected, the
      // second one ends it.
      if (nesting == 0) {
        last = t;
        return {collected, true};
      }
      --nesting;
    }
    collected.push_back(std::move(t));
  }
}

// The meaning \left has after mleftright: the same pair, wrapped so that it no longer takes the
// spacing of an inner formula. One shared object serves every use.
MacroPtr mleftAsLeft() {
  static const MacroPtr m = std::make_shared<FunctionMacro>([](MacroExpander& x, const Token& t) {
    // Without this mark the \left put back would be looked up again and reach this same macro,
    // without end. Nested \left tokens in the collected content stay unmarked and so get their own
    // wrapping.
    Token left = t.asNoexpand();
    Token right;
    auto [inner, closed] = scanPair(x, u"\\left", u"\\right", right);
    Tokens result{left};
    result.insert(result.end(), inner.begin(), inner.end());
    // An unfinished pair goes back without the wrapper, so no closing brace is added after input
    // that is still open.
    if (!closed) return result;
    // The delimiter follows \right and is not part of the scanned content; it has to be taken here
    // to land inside the \mathclose group.
    Token delim = x.popRaw();
    if (delim.isEof()) {
      result.push_back(right);
      return result;
    }
    int end = delim.span.end;
    Parts p;
    // The empty \mathopen next to the \mathclose group makes the outer spacing that of an opening
    // and a closing delimiter, which is why "f\left(x\right)" gets no gap after f.
    p << u"\\mathopen{}\\mathclose{" << Tokens{left} << inner << Tokens{right.asNoexpand(), delim} << u"}";
    return out(t, end, p);
  });
  return m;
}

struct ExtArrow {
  const char16_t* command;
  const char16_t* character;
};
// Order matters where a character occurs twice, because the lookup returns the first row: U+21C4
// gives \xtofrom and U+21CC gives \xrightleftharpoons.
const ExtArrow kExtArrows[] = {
    {u"\\xrightarrow", u"\u2192"},        {u"\\xleftarrow", u"\u2190"},        {u"\\xRightarrow", u"\u21D2"},
    {u"\\xLeftarrow", u"\u21D0"},         {u"\\xleftrightarrow", u"\u2194"},   {u"\\xLeftrightarrow", u"\u21D4"},
    {u"\\xhookleftarrow", u"\u21A9"},     {u"\\xhookrightarrow", u"\u21AA"},   {u"\\xmapsto", u"\u21A6"},
    {u"\\xrightharpoondown", u"\u21C1"},  {u"\\xrightharpoonup", u"\u21C0"},   {u"\\xleftharpoondown", u"\u21BD"},
    {u"\\xleftharpoonup", u"\u21BC"},     {u"\\xrightleftharpoons", u"\u21CC"}, {u"\\xleftrightharpoons", u"\u21CB"},
    {u"\\xlongequal", u"="},              {u"\\xtwoheadrightarrow", u"\u21A0"}, {u"\\xtwoheadleftarrow", u"\u219E"},
    {u"\\xtofrom", u"\u21C4"},            {u"\\xrightleftarrows", u"\u21C4"},  {u"\\xrightequilibrium", u"\u21CC"},
    {u"\\xleftequilibrium", u"\u21CB"}};

// Compares the text, not the pointer. Null means that no extensible command exists for the
// character, and newExtArrow then builds a fixed symbol.
const char16_t* arrowCommand(const std::u16string& c) {
  for (const ExtArrow& a : kExtArrows)
    if (c == a.character) return a.command;
  return nullptr;
}

}  // namespace

MacroPtr bigstrut() {
  return xparse(u"o", Body([](const Args& a) {
                  std::u16string o = a.has(0) ? trim(text(a[0])) : u"";
                  // Sizes in hundredths of an em. The option names the side that is extended: none
                  // gives 1.04 above and 0.56 below, "t" drops the extra depth to 0.36, and "b"
                  // drops the extra height to 0.84.
                  int height = 84 + (o != u"b" ? 20 : 0), depth = 36 + (o != u"t" ? 20 : 0);
                  // The rule is lowered by the depth and its total height is the sum, so no option
                  // gives "\rule[-0.56em]{0pt}{1.60em}". Zero width keeps it invisible.
                  return Parts{u"\\rule[-" + hundredths(depth) + u"em]{0pt}{" + hundredths(height + depth) + u"em}"};
                }));
}

MacroPtr eqno() {
  // The number has no braces around it in the source, so everything up to the end of the row or of
  // the enclosing group is taken as the tag.
  static const MacroPtr m = std::make_shared<FunctionMacro>([](MacroExpander& x, const Token& t) {
    Tokens got;
    int depth = 0, end = t.span.end;
    for (;;) {
      const Token& n = x.peekRaw();
      if (n.isEof()) break;
      // These tokens are only peeked at and stay in the input, since they end the cell, row, group
      // or environment around the command. Inside braces they belong to the number.
      if (depth == 0 && (n.isChar(u'}') || n.isChar(u'&') || n.isCommand(u"\\\\") || n.isCommand(u"\\cr") ||
                         n.isCommand(u"\\end")))
        break;
      if (n.isChar(u'{')) ++depth;
      else if (n.isChar(u'}')) --depth;
      end = n.span.end;
      got.push_back(x.popRaw());
    }
    Parts p;
    // The dollar signs return to math inside the tag's text, and the star leaves out the
    // parentheses.
    p << u"\\tag*{$" << got << u"$}";
    return out(t, end, p);
  });
  return m;
}

MacroPtr arrowBetweenLines() {
  // The star is accepted and has no effect; the option replaces the default double arrow.
  return xparse(u"s o", Body([](const Args& a) { return a.has(1) ? one(a[1]) : Parts{u"\\Updownarrow"}; }));
}

MacroPtr aboxed() {
  return xparse(u"m", Body([](const Args& a) {
                  const MacroArgument& m = a[0];
                  Parts p;
                  int depth = 0;
                  size_t amp = m.tokens.size();
                  // Finds the first alignment mark outside braces; one inside a nested group
                  // belongs to something else. amp equal to the token count means none was found.
                  for (size_t i = 0; i < m.tokens.size() && amp == m.tokens.size(); ++i) {
                    if (m.tokens[i].isChar(u'{')) ++depth;
                    else if (m.tokens[i].isChar(u'}')) --depth;
                    else if (depth == 0 && m.tokens[i].isChar(u'&')) amp = i;
                  }
                  // Without a mark there is nothing to align. A cut-off argument also goes this
                  // way, because passing it whole lets it end the output, which the split token
                  // lists could not do.
                  if (amp == m.tokens.size() || m.cutOff) {
                    p << u"\\boxed{" << m << u"}";
                    return p;
                  }
                  Tokens left(m.tokens.begin(), m.tokens.begin() + static_cast<long>(amp));
                  Tokens right(m.tokens.begin() + static_cast<long>(amp) + 1, m.tokens.end());
                  // A box cannot span two cells, so the full box is drawn with no width and
                  // phantoms reserve the room: the boxed left side before the mark, the right side
                  // after it. The empty group before the right side gives a leading relation a
                  // left neighbour, so it keeps its spacing. The two kerns cancel each other
                  // across the mark.
                  p << u"\\mathrlap{\\boxed{" << left << right << u"}}\\hphantom{\\boxed{" << left
                    << u"}}\\mkern-6.12mu&\\hphantom{{}" << right << u"}\\mkern6.12mu";
                  return p;
                }));
}

MacroPtr cramped(std::u16string lap) {
  return xparse(u"o m", Body([lap](const Args& a) {
                  Parts p;
                  // The outer braces make the cramped formula the single argument of the lap
                  // command; an empty lap leaves a plain group.
                  p << lap + u"{\\cramped";
                  if (a.has(0)) p << u"[" << a[0] << u"]";
                  p << u"{" << a[1] << u"}}";
                  return p;
                }));
}

MacroPtr moveEqLeft() {
  return xparse(u"o", Body([](const Args& a) {
                  std::u16string n = a.has(0) ? trim(text(a[0])) : u"2";
                  // The positive kern widens the first column and the negative one pulls the
                  // following content back by as much: without an option, "\kern2em&\kern-2em".
                  return Parts{u"\\kern" + n + u"em&\\kern-" + n + u"em"};
                }));
}

MacroPtr mathmakebox() {
  return xparse(u"o o m", Body([](const Args& a) {
                  std::optional<Dimension> w;
                  if (a.has(0)) w = parseDimension(trim(text(a[0])));
                  // A missing width and one that does not parse both leave the content at its
                  // natural size.
                  if (!w) return one(a[2]);
                  std::u16string pos = a.has(1) ? trim(text(a[1])) : u"c";
                  std::u16string width = w->toString();
                  Parts p;
                  // The lap commands give the content no width of its own, so the \hspace alone
                  // decides the width of the box, even for content wider than it.
                  if (pos == u"l") {
                    p << u"\\mathrlap{" << a[2] << u"}\\hspace{" + width + u"}";
                  } else if (pos == u"r") {
                    p << u"\\hspace{" + width + u"}\\mathllap{" << a[2] << u"}";
                  } else {
                    // Printing the value 1 and dropping its one digit leaves the bare unit, "em"
                    // from "1em". A width of 3em then puts 1.5em on either side of the centred
                    // content. Any position other than "l" or "r" comes here.
                    std::u16string unit = Dimension{1, w->unit}.toString().substr(1);
                    std::u16string half = formatDouble(w->value / 2) + unit;
                    p << u"\\hspace{" + half + u"}\\mathclap{" << a[2] << u"}\\hspace{" + half + u"}";
                  }
                  return p;
                }));
}

MacroPtr indices() {
  // The star returns the indices as typed, so an upper and a lower one stack in the usual way.
  return xparse(u"s m", Body([](const Args& a) { return a.flag(0) ? one(a[1]) : staggered(a[1].tokens); }));
}

MacroPtr tensor() {
  return xparse(u"s o m m", Body([](const Args& a) {
                  Parts p;
                  // The starred form stacks scripts: those of the option sit on an empty base in
                  // front, the last argument attaches directly to the symbol.
                  if (a.flag(0)) {
                    if (a.has(1)) p << u"{}" << a[1];
                    p << a[2] << a[3];
                    return p;
                  }
                  if (a.has(1)) p << staggered(a[1].tokens);
                  // Braces make the symbol one unit, and the staggered indices then follow it on
                  // empty bases of their own.
                  p << u"{" << a[2] << u"}" << staggered(a[3].tokens);
                  return p;
                }));
}

MacroPtr nuclide() {
  return xparse(u"o o m", Body([](const Args& a) {
                  Parts p;
                  // The first option is the upper number and the second the lower one: [14][6]{C}
                  // gives "\prescript{14}{6}{\mathrm{C}}". An absent option leaves its braces
                  // empty, so the later arguments keep their places.
                  p << u"\\prescript{";
                  if (a.has(0)) p << a[0];
                  p << u"}{";
                  if (a.has(1)) p << a[1];
                  p << u"}{\\mathrm{" << a[2] << u"}}";
                  return p;
                }));
}

MacroPtr commathDerivative(std::u16string symbol, std::u16string style) {
  return xparse(u"o m m", Body([symbol, style](const Args& a) {
                  Parts p;
                  // The extra group confines the style to this fraction.
                  if (!style.empty()) p << u"{" + style;
                  p << u"\\frac{" + symbol;
                  if (a.has(0)) p << u"^{" << a[0] << u"}";
                  // The order follows the symbol above but the variable below: with symbol "d",
                  // [2]{f}{x} gives "\frac{d^{2}f}{dx^{2}}".
                  p << a[1] << u"}{" + symbol << a[2];
                  if (a.has(0)) p << u"^{" << a[0] << u"}";
                  p << u"}";
                  if (!style.empty()) p << u"}";
                  return p;
                }));
}

MacroPtr commathMixed(std::u16string frac, bool inner) {
  return xparse(u"m m m m m m", Body([frac, inner](const Args& a) {
                  // An order given as empty braces prints no superscript at all.
                  auto order = [&](size_t i) {
                    Parts q;
                    if (!a[i].tokens.empty()) q << u"^{" << a[i] << u"}";
                    return q;
                  };
                  Parts p;
                  if (inner) p << u"\\mathinner{";
                  // Arguments are function, total order, then two pairs of variable and order:
                  // {f}{3}{x}{2}{y}{} gives \partial^{3} f over \partial x^{2}\partial y. The
                  // total is printed as typed, not summed from the others.
                  p << frac + u"{\\partial" << order(1) << u" " << a[0] << u"}{\\partial " << a[2] << order(3)
                    << u"\\partial " << a[4] << order(5) << u"}";
                  if (inner) p << u"}";
                  return p;
                }));
}

MacroPtr sVert() {
  return xparse(u"O{0}", Body([](const Args& a) {
                  auto s = commathSize(a.get(0), 0);
                  // Level 1 turns "\big" into "\bigr". Both no size and the empty text for
                  // automatic sizing print a plain bar, since there is no opening delimiter here
                  // for a \right to match.
                  return Parts{u"\\mathinner{" + (s && !s->empty() ? *s + u"r" : u"") + u"\\rvert}"};
                }));
}

MacroPtr unitfrac() {
  return xparse(u"o m m", Body([](const Args& a) {
                  Parts p;
                  // The option is the number in front, set apart by a thin space; only the two
                  // unit arguments are made upright.
                  if (a.has(0)) p << a[0] << u"\\,";
                  p << u"\\nicefrac{\\mathrm{" << a[1] << u"}}{\\mathrm{" << a[2] << u"}}";
                  return p;
                }));
}

MacroPtr columncolor() {
  // The two trailing options are read so that they do not appear as text, then dropped. The colour
  // applies to the cell holding the command.
  return xparse(u"o m o o", Body([](const Args& a) {
                  Parts p;
                  p << u"\\cellcolor";
                  if (a.has(0)) p << u"[" << a[0] << u"]";
                  p << u"{" << a[1] << u"}";
                  return p;
                }));
}

MacroPtr unicodeChar() {
  return std::make_shared<FunctionMacro>([](MacroExpander& x, const Token& t) {
    // Both options are taken off the input and ignored; the code is the argument after them.
    x.readOptionalArgument();
    x.readOptionalArgument();
    MacroArgument arg = x.readArgument();
    if (arg.cutOff) return Tokens{};
    std::u16string code = trim(text(arg));
    std::u16string_view digits = code;
    std::optional<long long> v;
    // The prefix decides the base: "U+41", "0x41" and "x41" are hexadecimal, a bare "65" is
    // decimal, and all four name the same character.
    if (digits.starts_with(u"U+")) v = hexNumber(digits.substr(2));
    else if (digits.starts_with(u"0x") || digits.starts_with(u"0X")) v = hexNumber(digits.substr(2));
    else if (digits.starts_with(u"x") || digits.starts_with(u"X")) v = hexNumber(digits.substr(1));
    else v = parseInteger(digits);
    // Negative numbers and lone surrogates are no characters either.
    if (!v || !validCodePoint(*v)) {
      x.report(Diagnostic{u"invalidCharacter", u"Invalid character code '" + code + u"' for \\unicode",
                          SourceSpan(t.span.start, arg.end), Severity::error});
      return Tokens{};
    }
    std::u16string h = hex(static_cast<uint32_t>(*v), 8);
    // Strips leading zeros but keeps at least one digit, so code 0 gives "0" and not an empty
    // number.
    h.erase(0, std::min(h.find_first_not_of(u'0'), h.size() - 1));
    // TeX reads only capital A to F as digits after \char", so lower-case ones would end the
    // number early.
    for (char16_t& c : h) c = (c >= u'a' && c <= u'f') ? static_cast<char16_t>(c - u'a' + u'A') : c;
    return out(t, arg.end, Parts{u"\\char\"" + h});
  });
}

MacroPtr toggle() {
  return std::make_shared<FunctionMacro>([](MacroExpander& x, const Token& t) {
    MacroArgument first = x.readArgument();
    int end = first.end;
    // Only the first group is shown. Further groups are read to remove them from the input, up to
    // \endtoggle or to a token that opens no group, which stays for normal reading.
    while (!first.cutOff) {
      x.skipRawSpaces();
      const Token& n = x.peekRaw();
      if (n.isEof()) break;
      if (n.isCommand(u"\\endtoggle")) {
        end = x.popRaw().span.end;
        break;
      }
      if (!n.isChar(u'{')) break;
      MacroArgument more = x.readArgument();
      end = more.end;
      if (more.cutOff) break;
    }
    // The span covers the dropped groups too, so the result stands for the whole construct as
    // typed.
    return out(t, end, Parts{u"{", first, u"}"});
  });
}

MacroPtr mleft() {
  static const MacroPtr m = std::make_shared<FunctionMacro>([](MacroExpander& x, const Token& t) {
    Token right;
    auto [inner, closed] = scanPair(x, u"\\mleft", u"\\mright", right);
    Parts p;
    // Input that ended inside the pair gives an open \left with no wrapper, so the construct still
    // reads as unfinished.
    if (!closed) {
      p << u"\\left" << inner;
      return out(t, right.span.end, p);
    }
    Token delim = x.popRaw();
    // \right was typed but its delimiter was not; the wrapper is left off here as well.
    if (delim.isEof()) {
      p << u"\\left" << inner << u"\\right";
      return out(t, right.span.end, p);
    }
    p << u"\\mathopen{}\\mathclose{\\left" << inner << u"\\right" << Tokens{delim} << u"}";
    return out(t, delim.span.end, p);
  });
  return m;
}

MacroPtr mleftright() {
  return std::make_shared<FunctionMacro>([](MacroExpander& x, const Token&) {
    // Replaces \left itself, so every later pair in this scope goes through mleftAsLeft with no
    // change in how it is typed.
    x.table().set(u"\\left", mleftAsLeft());
    return Tokens{};
  });
}

MacroPtr mleftrightRestore() {
  return std::make_shared<FunctionMacro>([](MacroExpander& x, const Token&) {
    // Enters null under the name that mleftright redefines, so later \left tokens no longer reach
    // mleftAsLeft.
    x.table().set(u"\\left", nullptr);
    return Tokens{};
  });
}

MacroPtr interval(std::u16string preset) {
  return std::make_shared<FunctionMacro>([preset](MacroExpander& x, const Token& t) {
    std::optional<MacroArgument> opt = x.readOptionalArgument();
    // Unfinished options give no fences to choose from, so only an open group is produced.
    if (opt && opt->cutOff) return out(t, opt->end, Parts{u"{"});
    MacroArgument first = x.readArgument();
    MacroArgument second = first.cutOff ? MacroArgument{{}, first.end, true} : x.readArgument();
    std::u16string options;
    if (const TokenMacro* config = tokenMacro(x.table(), u"\\interval config")) options = text(config->body());
    // Joined from the most general to the most specific. The loop assigns in order, so a key in
    // the command's own option overrides the preset, and the preset overrides the stored
    // configuration.
    options += u"," + preset + u"," + (opt ? text(*opt) : u"");
    std::u16string leftClosed = u"[", leftOpen = u"]", rightClosed = u"]", rightOpen = u"[", sep = u",", colour;
    std::optional<std::u16string> scaling;
    bool openLeft = false, openRight = false;
    for (const auto& [k, v] : keyvals(options)) {
      std::u16string value = v.value_or(u"");
      if (k == u"left open fence") leftOpen = value;
      else if (k == u"left closed fence") leftClosed = value;
      else if (k == u"right open fence") rightOpen = value;
      else if (k == u"right closed fence") rightClosed = value;
      else if (k == u"separator symbol") sep = value;
      else if (k == u"open left") openLeft = true;
      else if (k == u"open right") openRight = true;
      else if (k == u"open") openLeft = openRight = true;
      else if (k == u"scaled") scaling = v ? value : u"auto";
      else if (k == u"soft open fences") leftOpen = u"(", rightOpen = u")";
      else if (k == u"colorize") colour = value;
    }
    // Fences are picked only after all keys are read, so "open left, soft open fences" gives "("
    // in either order.
    std::u16string left = openLeft ? leftOpen : leftClosed, right = openRight ? rightOpen : rightClosed;
    bool autoSize = scaling && *scaling == u"auto";
    std::u16string size = scaling && !autoSize ? *scaling : u"";
    Parts p;
    if (!colour.empty()) p << u"{" + colour + u" ";
    // With the default fences, [open left]{0}{1} gives "\mathopen{]}0,1\mathclose{]}". The
    // explicit classes are needed because a bracket facing the wrong way would otherwise be spaced
    // as the opposite kind.
    p << (autoSize ? u"\\mathopen{}\\mathclose{\\left" + left + u" " : u"\\mathopen{" + size + left + u"}");
    p << first << sep << second;
    p << (autoSize ? u"\\right" + right + u"}" : u"\\mathclose{" + size + right + u"}");
    if (!colour.empty()) p << u"}";
    return out(t, second.end, p);
  });
}

MacroPtr intervalConfig() {
  return std::make_shared<FunctionMacro>([](MacroExpander& x, const Token&) {
    MacroArgument a = x.readArgument();
    std::u16string current;
    if (const TokenMacro* config = tokenMacro(x.table(), u"\\interval config")) current = text(config->body());
    // New settings go after the old ones, so a repeated key takes its latest value and the others
    // persist. The blank in the entry's name keeps it apart from any control word a user can type.
    x.table().set(u"\\interval config", std::make_shared<TokenMacro>(*lexed(current + u"," + text(a)), 0));
    return Tokens{};
  });
}

MacroPtr defineColor(bool provide, bool let) {
  return std::make_shared<FunctionMacro>([provide, let](MacroExpander& x, const Token& t) {
    x.readOptionalArgument();
    std::u16string name = trim(text(x.readArgument()));
    std::u16string model;
    // The let form takes an optional model and a colour expression, so model stays empty; the
    // other form names its model in a required argument.
    if (let) x.readOptionalArgument();
    else model = trim(text(x.readArgument()));
    MacroArgument value = x.readArgument();
    // Checked only after all arguments are read, so that none is left behind to be typeset.
    if (value.cutOff || name.empty()) return Tokens{};
    std::u16string values = trim(text(value));
    MacroTable& table = x.table();
    // Lets the new value refer to colours defined earlier in the formula.
    auto defined = [&table](std::u16string_view n) { return definedColor(table, n); };
    std::optional<LatexColor> c =
        model.empty() ? symbols::parseColor(values, defined) : symbols::parseModelColor(model, values, defined);
    if (!c) {
      x.report(Diagnostic{u"invalidColor", u"Invalid colour '" + values + u"'", SourceSpan(t.span.start, value.end),
                          Severity::error});
      return Tokens{};
    }
    const std::u16string key = u"\\color@" + name;
    // The providing form yields to a colour of this name from the table or from the built-in
    // names. It comes after parsing, so an invalid value is reported even when the name is taken.
    if (provide && (table.lookup(key) || symbols::parseColor(name))) return Tokens{};
    uint32_t argb = c->argb;
    // Moves alpha from the front to the back: opaque red 0xFFFF0000 is stored as "ff0000ff", the
    // order definedColor reads.
    table.set(key, TokenMacro::parse(hex((argb << 8) | (argb >> 24), 8), 0));
    return Tokens{};
  });
}

MacroPtr newExtArrow() {
  static const MacroPtr m = std::make_shared<FunctionMacro>([](MacroExpander& x, const Token& t) {
    std::optional<Token> name = x.readMacroName();
    // The spacing argument is read only to reach the next one.
    x.readArgument();
    MacroArgument arrow = x.readArgument();
    if (!name || arrow.cutOff) return Tokens{};
    std::optional<std::u16string> character;
    // One function serves both commands: this one gives the arrow as a character number, the other
    // as drawing commands from which the character must be inferred.
    if (t.text == u"\\Newextarrow") {
      std::u16string code = trim(text(arrow));
      std::optional<long long> v = code.starts_with(u"0x") || code.starts_with(u"0X")
                                       ? hexNumber(std::u16string_view(code).substr(2))
                                       : parseInteger(code);
      // Control characters and invalid numbers leave the name undefined, with no report.
      if (!v || *v < 32 || !validCodePoint(*v)) return Tokens{};
      character = codePointText(*v);
    } else {
      std::vector<std::u16string> found;
      bool mapsto = false, allRelbar = true, anyCommand = false;
      for (const Token& a : arrow.tokens) {
        if (!a.isControl()) continue;
        anyCommand = true;
        if (a.text == u"\\mapstochar") mapsto = true;
        if (a.text != u"\\Relbar") allRelbar = false;
        const symbols::SymbolInfo* s = symbols::mathSymbols().find(a.text);
        // Collects distinct arrow characters that have an extensible command, so an arrowhead
        // repeated in the pieces counts once. Two different ones leave the choice open, and no
        // character is set.
        if (s && arrowCommand(s->text) && std::find(found.begin(), found.end(), s->text) == found.end())
          found.push_back(s->text);
      }
      // A right arrow together with \mapstochar is the mapping arrow; this must come before the
      // general case, which would lose the bar. Nothing but \Relbar is a long equals sign.
      if (found.size() == 1 && found[0] == u"\u2192" && mapsto) character = u"\u21A6";
      else if (found.size() == 1) character = found[0];
      else if (found.empty() && anyCommand && allRelbar) character = u"=";
    }
    if (character) {
      if (const char16_t* cmd = arrowCommand(*character)) {
        // An alias to the built-in command makes the new arrow stretch with its labels: code
        // 0x2192 becomes \xrightarrow.
        x.table().set(name->text, std::make_shared<LetMacro>(Token(TokenKind::controlWord, cmd, t.span)));
        return Tokens{};
      }
    }
    // No extensible command fits, so the symbol keeps its size as a relation with #1 below and #2
    // above, the same order as in \xrightarrow[below]{above}. Without a character the typed arrow
    // tokens are used.
    std::u16string body = u"\\mathrel{\\overset{#2}{\\underset{#1}{" + character.value_or(text(arrow)) + u"}}}";
    x.table().set(name->text, TokenMacro::parse(body, 2, Tokens{}));
    return Tokens{};
  });
  return m;
}

}  // namespace kolvane::extensions
