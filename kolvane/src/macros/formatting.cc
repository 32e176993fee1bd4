// The native formatting macros of the builtin table: \char, \dots, boxes, font selection and
// the bra-ket and set-builder commands.
#include <cmath>

#include "kolvane/macros/builtins.h"
#include "detail/definers.h"
#include "detail/formatting_data.h"
#include "kolvane/macros/registers.h"
#include "kolvane/symbols/symbols.h"

namespace kolvane::detail {

namespace {

using Tokens = std::vector<Token>;

// Positions from lexing the template would refer to the template itself. Overwriting them with the
// given span makes later messages point to the user's source.
Tokens lexAt(const std::u16string& text, SourceSpan span) {
  Tokens out = Lexer(text).tokenize();
  for (auto& t : out) t.span = span;
  return out;
}

Token ch(const char16_t* t, SourceSpan s) { return Token(TokenKind::character, t, s); }
Token word(const std::u16string& t, SourceSpan s) { return Token(TokenKind::controlWord, t, s); }

void append(Tokens& out, const Tokens& more) { out.insert(out.end(), more.begin(), more.end()); }

// With close set to false the group stays open, which is how callers pass on an argument that was
// cut off at the end of the input.
Tokens braced(const Token& cmd, const Tokens& body, SourceSpan s, bool close = true) {
  Tokens out{cmd, ch(u"{", s)};
  append(out, body);
  if (close) out.push_back(ch(u"}", s));
  return out;
}

// Gives -1 for anything that is not a digit in this radix, so one call both tests and converts.
// The character 8 has the value 8, which is not below radix 8, and therefore ends an octal number.
int digit(const Token& t, int radix) {
  if (t.kind != TokenKind::character || t.text.size() != 1) return -1;
  char16_t c = t.text[0];
  int d = c >= u'0' && c <= u'9' ? c - u'0'
          : c >= u'a' && c <= u'f' ? c - u'a' + 10
          : c >= u'A' && c <= u'F' ? c - u'A' + 10
                                    : -1;
  return d < radix ? d : -1;
}

// Expects a code already checked to be below 0x110000. Codes from 0x10000 up become a surrogate
// pair: 0x1F600 leaves 0xF600, whose upper bits give 0xD83D and whose lower ten bits give 0xDE00.
std::u16string codePointText(long long code) {
  if (code < 0x10000) return std::u16string(1, static_cast<char16_t>(code));
  code -= 0x10000;
  return {static_cast<char16_t>(0xD800 + (code >> 10)), static_cast<char16_t>(0xDC00 + (code & 0x3FF))};
}

// Accepts a decimal number, an octal one after an apostrophe, a hexadecimal one after a double
// quote, or a backquote followed by the character itself. Tokens are read raw, so macros are not
// expanded while the number is scanned. Input that ends before a number gives no output and no
// diagnostic, as it may still be in the middle of typing.
Tokens charMacro(MacroExpander& x, const Token& cmd) {
  auto produce = [&](long long code) {
    // Lone surrogate codes are no characters.
    if (code < 0 || code >= 0x110000 || (code >= 0xD800 && code < 0xE000)) {
      x.report(Diagnostic{u"invalidChar", u"\\char needs a character code", cmd.span, Severity::error});
      return Tokens{};
    }
    return Tokens{Token(TokenKind::character, codePointText(code), cmd.span, true)};
  };
  x.skipRawSpaces();
  Token t = x.popRaw();
  if (t.isEof()) return {};
  int radix = 10;
  if (t.isChar(u'\'') || t.isChar(u'"')) {
    radix = t.isChar(u'\'') ? 8 : 16;
    t = x.popRaw();
    if (t.isEof()) return {};
  } else if (t.isChar(u'`')) {
    Token c = x.popRaw();
    if (c.isEof()) return {};
    // A one-character command stands for its character, so a backquote and \% give 37. A longer
    // command name keeps its backslash and yields 92.
    std::u16string s = c.text.size() == 2 && c.text[0] == u'\\' ? c.text.substr(1) : c.text;
    long long code = s.empty() ? 92 : s[0];
    // A character outside the basic plane arrives as two UTF-16 units and has to be joined, or its
    // first half would be refused as a lone surrogate.
    if (s.size() > 1 && s[0] >= 0xD800 && s[0] < 0xDC00) code = 0x10000 + ((s[0] - 0xD800) << 10) + (s[1] - 0xDC00);
    return produce(code);
  }
  long long v = 0;
  bool any = false;
  if (digit(t, radix) >= 0) {
    // The next token is only peeked at until it proves to be a digit, so whatever follows the
    // number stays in the input. After a double quote, 41 is read as 4 * 16 + 1 = 65.
    for (Token d = t;;) {
      // The cap lies far above the largest character code. An endless row of digits therefore
      // cannot overflow and is still rejected as out of range.
      v = std::min<long long>(v * radix + digit(d, radix), 1LL << 40);
      any = true;
      int n = digit(x.peekRaw(), radix);
      if (n < 0) break;
      d = x.popRaw();
    }
    // As in TeX, one blank after the number ends it and is not printed.
    if (x.peekRaw().kind == TokenKind::space) x.popRaw();
  } else {
    // The token was taken to look for a digit; putting it back keeps it in the formula.
    x.push(std::move(t));
  }
  if (!any && x.peekRaw().isEof()) return {};
  if (!any) {
    x.report(Diagnostic{u"invalidChar", u"\\char needs a character code", cmd.span, Severity::error});
    return {};
  }
  return produce(v);
}

// Chooses the height of the dots from the token that follows, which is read unexpanded and left in
// place. Before + or = they are centred, before a comma or at the end of the input they sit on the
// baseline. In text mode the next token does not matter.
Tokens dots(MacroExpander& x, const Token& cmd) {
  if (x.mode == Mode::text) return {word(u"\\textellipsis", cmd.span)};
  x.skipRawSpaces();
  const Token& n = x.peekRaw();
  bool centred = false;
  if (n.isControl()) {
    // The integral signs are named here and so do not depend on their atom type in the symbol
    // table; other commands are centred if that table has them as a binary operator, relation or
    // large operator.
    if (n.text == u"\\int" || n.text == u"\\iint" || n.text == u"\\iiint" || n.text == u"\\oint") centred = true;
    else if (const auto* s = symbols::mathSymbols().find(n.text))
      centred = s->atom == AtomType::bin || s->atom == AtomType::rel || s->atom == AtomType::op;
  } else if (n.kind == TokenKind::character) {
    AtomType a = symbols::atomForCharacter(n.text);
    centred = a == AtomType::bin || a == AtomType::rel;
  }
  return {word(centred ? u"\\cdots" : u"\\ldots", cmd.span)};
}

// Replaces bars in the argument by a stretchy or spaced separator and puts the fences around it.
// Only bars outside inner braces count, so a bar can be kept as it is by bracing it. With every
// set all such bars are replaced, otherwise the first alone: in \set{x | |x|<1} the later two
// remain plain.
Tokens braketSet(MacroExpander& x, const Token& cmd, const std::u16string& open, const std::u16string& bar,
                 const std::u16string& close, bool every) {
  MacroArgument a = x.readArgument();
  // The fences are attributed to the whole use including its argument, while a replaced bar keeps
  // the position of the typed one.
  SourceSpan use(cmd.span.start, std::max(cmd.span.end, a.end));
  Tokens out = lexAt(open, use);
  int depth = 0;
  bool replaced = false;
  for (const Token& t : a.tokens) {
    if (t.isChar(u'{')) ++depth;
    else if (t.isChar(u'}')) --depth;
    if (depth == 0 && t.isChar(u'|') && (every || !replaced)) {
      append(out, lexAt(bar, t.span));
      replaced = true;
      continue;
    }
    out.push_back(t);
  }
  // With a cut-off argument the closing fence is left out, so the construct stays visibly
  // unfinished.
  if (!a.cutOff) append(out, lexAt(close, use));
  return out;
}

// Adds a blank only if a word seems to follow. The next token is peeked at and stays in the input;
// at the end, before a blank, before the listed punctuation or before a spacing command nothing is
// added. Math mode ignores blanks, so the macro is empty there.
Tokens xspace(MacroExpander& x, const Token& cmd) {
  if (x.mode == Mode::math) return {};
  const Token& n = x.peekRaw();
  if (n.isEof() || n.kind == TokenKind::space) return {};
  if (n.kind == TokenKind::character && n.text.size() == 1 &&
      std::u16string_view(u",.'/?;:!~-){}$\"").find(n.text[0]) != std::u16string_view::npos)
    return {};
  if (n.isControl() && (n.text == u"\\ " || n.text == u"\\/" || n.text == u"\\\\" || n.text == u"\\space" ||
                        n.text == u"\\footnote"))
    return {};
  return {Token(TokenKind::space, u" ", cmd.span)};
}

// Maps a free size to the nearest named size command. The second argument, the line spacing, is
// read so that it does not end up in the output, and is then dropped.
Tokens fontsize(MacroExpander& x, const Token& cmd) {
  MacroArgument size = x.readArgument();
  x.readArgument();
  if (x.reachedEnd) return {};
  std::u16string text = argumentText(size.tokens);
  std::string narrow(text.begin(), text.end());
  char* end = nullptr;
  double v = std::strtod(narrow.c_str(), &end);
  // A plain number must use up the whole text, so 12pt fails here and is scanned as a length
  // instead. Infinity and not-a-number are refused too. If the length cannot be read either, the
  // size is taken as 10.
  bool number = !narrow.empty() && end && *end == '\0' && std::isfinite(v);
  if (!number) {
    std::optional<TexGlue> g;
    scanTokens(x, size.tokens, cmd.span, [&](TexScanner& s) { g = s.scanGlue(); });
    v = g ? g->length.points() : 10;
  }
  static const std::pair<const char16_t*, double> sizes[] = {
      {u"\\tiny", 5},    {u"\\scriptsize", 7}, {u"\\footnotesize", 8}, {u"\\small", 9},  {u"\\normalsize", 10},
      {u"\\large", 12},  {u"\\Large", 14.4},   {u"\\LARGE", 17.28},    {u"\\huge", 20.74}, {u"\\Huge", 24.88}};
  const char16_t* choice = u"\\normalsize";
  // The search starts from \normalsize and demands a strictly smaller distance. Size 11 is one
  // point from both 10 and 12 and so stays \normalsize, while 13 becomes \large.
  double best = std::fabs(v - 10);
  for (auto [name, pt] : sizes)
    if (std::fabs(v - pt) < best) best = std::fabs(v - pt), choice = name;
  return {word(choice, cmd.span)};
}

enum class Attr { family, series, shape };

// Translates a font code to the matching switch. An unknown code gives no value, and the callers
// then leave that attribute as it is.
std::optional<std::u16string> fontAttribute(Attr a, const std::u16string& t) {
  auto in = [&](std::initializer_list<const char16_t*> l) {
    for (auto s : l)
      if (t == s) return true;
    return false;
  };
  switch (a) {
    case Attr::family:
      if (in({u"cmr", u"lmr", u"ptm", u"txr", u"pxr"})) return u"\\rmfamily";
      if (in({u"cmss", u"lmss", u"phv"})) return u"\\sffamily";
      if (in({u"cmtt", u"lmtt", u"pcr"})) return u"\\ttfamily";
      break;
    case Attr::series:
      if (in({u"b", u"bx", u"sb", u"eb", u"ub"})) return u"\\bfseries";
      if (in({u"m", u"n"})) return u"\\mdseries";
      break;
    case Attr::shape:
      if (t == u"it") return u"\\itshape";
      if (t == u"sl") return u"\\slshape";
      if (t == u"sc") return u"\\scshape";
      if (in({u"n", u"up"})) return u"\\upshape";
      break;
  }
  return std::nullopt;
}

// Shared by \makebox and \framebox, which differ only in the box command passed in. A position is
// looked for only after a width. The requested width is imitated by setting the body with no width
// of its own and adding exactly that much horizontal space.
Tokens makebox(MacroExpander& x, const Token& cmd, const std::u16string& box) {
  auto width = x.readOptionalArgument();
  std::optional<MacroArgument> pos;
  if (width) pos = x.readOptionalArgument();
  MacroArgument body = x.readArgument();
  SourceSpan s = cmd.span;
  // Ending inside a bracket gives nothing, as the body has not begun; ending inside the body keeps
  // what is there in an open box.
  if ((width && width->cutOff) || (pos && pos->cutOff)) return {};
  Token b = word(box, s);
  if (body.cutOff) return braced(b, body.tokens, s, false);
  // These lengths refer to the natural size of the body, which is not known during expansion. Such
  // a width, like an empty one, falls back to a box of natural size.
  bool relative = false;
  if (width)
    for (const Token& t : width->tokens)
      if (t.isCommand(u"\\width") || t.isCommand(u"\\height") || t.isCommand(u"\\depth") ||
          t.isCommand(u"\\totalheight"))
        relative = true;
  if (!width || width->tokens.empty() || relative) return braced(b, body.tokens, s);
  const Tokens& w = width->tokens;
  // Half the width, written so that TeX evaluates it: a width of 4cm gives 2cm. The final \relax
  // ends \dimexpr, so that nothing after it is read as part of the length.
  Tokens h = lexAt(u"0.5\\dimexpr", s);
  append(h, w);
  h.push_back(word(u"\\relax", s));
  std::u16string p = pos ? argumentText(pos->tokens) : u"c";
  Tokens inner;
  // On the left the body overlaps the space after it, on the right the space before it. Any other
  // position, including the default, puts half the space on each side of a centred body, so the
  // total is the same in each case.
  if (p == u"l") {
    append(inner, braced(word(u"\\rlap", s), body.tokens, s));
    append(inner, braced(word(u"\\hspace", s), w, s));
  } else if (p == u"r") {
    append(inner, braced(word(u"\\hspace", s), w, s));
    append(inner, braced(word(u"\\llap", s), body.tokens, s));
  } else {
    append(inner, braced(word(u"\\hspace", s), h, s));
    append(inner, braced(word(u"\\clap", s), body.tokens, s));
    append(inner, braced(word(u"\\hspace", s), h, s));
  }
  return braced(b, inner, s);
}

// Rewrites the box as a minipage, passing on the vertical position, the width and the body.
Tokens parbox(MacroExpander& x, const Token& cmd) {
  auto pos = x.readOptionalArgument();
  if (pos) {
    // Height and inner position can follow only if a first bracket was present. They have no
    // counterpart in the output, but must be consumed or they would be mistaken for the width.
    x.readOptionalArgument();
    x.readOptionalArgument();
  }
  MacroArgument width = x.readArgument();
  MacroArgument body = x.readArgument();
  if (width.cutOff) return {};
  SourceSpan s = cmd.span;
  Tokens out = lexAt(u"\\begin{minipage}", s);
  if (pos) {
    out.push_back(ch(u"[", s));
    append(out, pos->tokens);
    out.push_back(ch(u"]", s));
  }
  out.push_back(ch(u"{", s));
  append(out, width.tokens);
  out.push_back(ch(u"}", s));
  append(out, body.tokens);
  append(out, lexAt(u"\\end{minipage}", s));
  return out;
}

// Prints nothing; the column type is stored in the macro table under a prefixed key, which keeps
// it apart from commands. An empty name or a cut-off specification stores nothing.
Tokens newcolumntype(MacroExpander& x) {
  std::u16string name = argumentText(x.readArgument().tokens);
  auto count = x.readOptionalArgument();
  MacroArgument spec = x.readArgument();
  if (name.empty() || spec.cutOff) return {};
  int n = 0;
  // A missing or unreadable count means no parameters, and others are limited to TeX's range of 0
  // to 9.
  if (count)
    if (auto v = readInteger(argumentText(count->tokens))) n = static_cast<int>(std::clamp<long long>(*v, 0, 9));
  x.table().setState(u"coltype:" + name, MacroPtr(std::make_shared<TokenMacro>(spec.tokens, n)));
  return {};
}

// Adds to \jot instead of replacing it: from 3pt, \openup 2pt leads to 5pt, and using it again to
// 7pt. Without a readable length the register is left alone.
Tokens openup(MacroExpander& x) {
  auto d = TexScanner(x).scanDimen();
  if (!d) return {};
  auto r = registerOf(x.table(), u"\\jot");
  if (!r) return {};
  TexLength j = dimenRegister(x.table(), r->name);
  setDimen(x.table(), r->name, j + *d, false);
  return {};
}

}  // namespace

// Fills the map with the text-defined macros first and the native ones after them. Assignment
// overwrites, so for a name in both groups the native version is the one that remains.
void addFormatting(MacroMap& m) {
  auto fn = [&](std::u16string name, FunctionMacro::Fn f) {
    m[std::move(name)] = std::make_shared<FunctionMacro>(std::move(f));
  };
  for (const auto& t : textMacros()) m[t.name] = TokenMacro::parse(t.text, t.numArgs);
  // The body uses only its second parameter, so the first is accepted but not shown; the row
  // breaks set the caption on a line of its own.
  m[u"\\caption"] = TokenMacro::parse(u"\\\\\\text{#2}\\\\", 2, Tokens{});
  // \over serves as a delimiter: in \buildrel a\over b the first argument runs up to it and
  // becomes the upper limit of the second.
  Token over(TokenKind::controlWord, u"\\over", {0, 0});
  m[u"\\buildrel"] = std::make_shared<TokenMacro>(
      Lexer(u"\\mathrel{\\mathop{\\kern0pt #2}\\limits^{#1}}").tokenize(), 2, std::nullopt,
      TokenMacro::Delimiters{{}, {over}, {}});
  // Both arguments are consumed in either mode, otherwise the rejected one would be printed after
  // the chosen one.
  fn(u"\\TextOrMath", [](MacroExpander& x, const Token&) {
    Tokens a = x.readArgument().tokens, b = x.readArgument().tokens;
    return x.mode == Mode::text ? a : b;
  });
  fn(u"\\char", charMacro);
  fn(u"\\dots", dots);
  fn(u"\\Braket", [](MacroExpander& x, const Token& t) {
    return braketSet(x, t, u"\\left\\langle ", u"\\,\\middle\\vert\\,", u"\\right\\rangle ", true);
  });
  fn(u"\\set", [](MacroExpander& x, const Token& t) { return braketSet(x, t, u"\\{\\,", u"\\mid ", u"\\,\\}", false); });
  fn(u"\\Set", [](MacroExpander& x, const Token& t) {
    return braketSet(x, t, u"\\left\\{\\:", u"\\;\\middle\\vert\\;", u"\\:\\right\\}", false);
  });
  fn(u"\\xspace", xspace);
  fn(u"\\fontsize", fontsize);
  const std::pair<const char16_t*, Attr> attrs[] = {
      {u"\\fontfamily", Attr::family}, {u"\\fontseries", Attr::series}, {u"\\fontshape", Attr::shape}};
  // The attribute is copied into the lambda because the macro outlives both this loop and the
  // array.
  for (const auto& entry : attrs) {
    Attr a = entry.second;
    fn(entry.first, [a](MacroExpander& x, const Token& cmd) {
      std::u16string t = argumentText(x.readArgument().tokens);
      if (x.reachedEnd) return Tokens{};
      auto c = fontAttribute(a, t);
      return c ? Tokens{word(*c, cmd.span)} : Tokens{};
    });
  }
  // The first argument, the encoding, is skipped. The other three are looked up one by one, so
  // ptm, b and it give \rmfamily\bfseries\itshape, and an unknown code drops out without affecting
  // the rest. If the input ends among them, no switch is emitted at all.
  fn(u"\\usefont", [](MacroExpander& x, const Token& cmd) {
    x.readArgument();
    Tokens out;
    for (Attr a : {Attr::family, Attr::series, Attr::shape}) {
      std::u16string t = argumentText(x.readArgument().tokens);
      if (x.reachedEnd) return Tokens{};
      if (auto c = fontAttribute(a, t)) out.push_back(word(*c, cmd.span));
    }
    return out;
  });
  // Any version other than bold selects normal weight, so an unknown name also switches bold off.
  fn(u"\\mathversion", [](MacroExpander& x, const Token& cmd) {
    std::u16string t = argumentText(x.readArgument().tokens);
    if (x.reachedEnd) return Tokens{};
    return Tokens{word(t == u"bold" ? u"\\boldmath" : u"\\unboldmath", cmd.span)};
  });
  fn(u"\\makebox", [](MacroExpander& x, const Token& t) { return makebox(x, t, u"\\mbox"); });
  fn(u"\\framebox", [](MacroExpander& x, const Token& t) { return makebox(x, t, u"\\fbox"); });
  fn(u"\\parbox", parbox);
  fn(u"\\newcolumntype", [](MacroExpander& x, const Token&) { return newcolumntype(x); });
  fn(u"\\openup", [](MacroExpander& x, const Token&) { return openup(x); });
  // Consumes its three arguments so that they are not typeset; nothing is printed.
  fn(u"\\providecolor", [](MacroExpander& x, const Token&) {
    for (int i = 0; i < 3; ++i) x.readArgument();
    return Tokens{};
  });
}

}  // namespace kolvane::detail
