// The TeX number and dimension scanner.
#include "kolvane/macros/tex.h"

#include <cmath>
#include <cstdio>
#include <tuple>

#include "kolvane/macros/registers.h"

namespace kolvane {

namespace {
// Reads TeX integers, dimensions and glue from a macro expander's token stream and evaluates the
// arithmetic of \numexpr, \dimexpr, \glueexpr and \muexpr. A scan takes a sign, tries an internal
// quantity such as a register or expression, and otherwise reads literal digits and a unit. The
// expression methods fetch their operands through the scans, and the scans call back into them for
// nested expressions, so both sides share x_.exprDepth as one nesting bound. Errors go through
// report(), which marks the scan incomplete instead of complaining when the input has just run
// out. Value helpers handle lengths, glue, number text and roman numerals.
constexpr long long kCap = 2147483647;
// Bounds the shared counter, not the visible nesting. Each nested \dimexpr costs two levels, one
// for exprDimen and one for the scanDimen that reads its operand.
constexpr int kMaxExprDepth = 200;

// Returns -1 for a token that is no digit in this radix, which is how scanInt finds the end of a
// number. Hex letters count in upper case only. The last test rejects 8 and 9 in octal.
int digitValue(const Token& t, int radix) {
  if (t.kind != TokenKind::character || t.noexpand || t.text.size() != 1) return -1;
  char16_t c = t.text[0];
  int d = c >= u'0' && c <= u'9' ? c - u'0' : radix == 16 && c >= u'A' && c <= u'F' ? c - u'A' + 10 : -1;
  return d < radix ? d : -1;
}

// Halves away from zero; values past int64 saturate (callers range-check first).
long long roundAway(double v) {
  // Converting NaN to an integer is undefined in C++, so it is caught before the cast.
  if (std::isnan(v)) return 0;
  // Rounds the magnitude and puts the sign back: 2.5 gives floor(3.0) = 3, and -2.5 gives -3.
  double r = v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5);
  // The limit lies a little below 2^63, so whatever reaches the cast fits in a long long.
  if (r >= 9.2e18) return INT64_MAX;
  if (r <= -9.2e18) return INT64_MIN;
  return static_cast<long long>(r);
}
}  // namespace

namespace {
// An expression value: an integer for \numexpr, a length for \dimexpr.
struct Guard {
  MacroExpander& x;
  // With raise false the depth was already raised by the caller; the guard only lowers it.
  explicit Guard(MacroExpander& e, bool raise = true) : x(e) {
    if (raise) ++x.exprDepth;
  }
  // Runs during unwinding too, so a LimitExceeded thrown under a guard leaves the counter
  // balanced.
  ~Guard() { --x.exprDepth; }
};
}  // namespace

// Prints up to five decimals but keeps at least one: 1.5 becomes "1.50000" and then "1.5", while 2
// is trimmed to "2." and gets its zero back as "2.0". Infinity and NaN print as zero.
std::u16string texNumber(double v) {
  if (!std::isfinite(v)) v = 0;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.5f", v);
  std::string s = buf;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s += '0';
  // A tiny negative such as -0.000001 rounds to "-0.00000", which would otherwise keep a
  // meaningless sign.
  if (s == "-0.0") s = "0.0";
  return std::u16string(s.begin(), s.end());
}

// Writes glue the way TeX shows it, leaving out zero stretch or shrink. A length of 3pt with
// stretch 1 of order 2 gives "3.0pt plus 1.0fill".
std::u16string TexGlue::toTex(bool mu) const {
  std::u16string unitName = mu ? u"mu" : u"pt";
  std::u16string s = texNumber(mu ? length.mu : length.points()) + unitName;
  auto part = [&](const char16_t* word, double amount, int order) {
    if (amount == 0) return;
    s += word + texNumber(amount);
    // The order is the number of l's after "fi", capped at three for filll. Order 0 is finite and
    // takes the unit of the length.
    s += order > 0 ? u"fi" + std::u16string(static_cast<size_t>(std::min(order, 3)), u'l') : unitName;
  };
  part(u" plus ", stretch, stretchOrder);
  part(u" minus ", shrink, shrinkOrder);
  return s;
}

// Keeps em, ex and mu in fields of their own, since their size is relative, and converts other
// units to points at once.
TexLength TexLength::of(LengthUnit u, double value) {
  TexLength l;
  if (u == LengthUnit::em) l.em = value;
  else if (u == LengthUnit::ex) l.ex = value;
  else if (u == LengthUnit::mu) l.mu = value;
  else l.pt = value * kolvane::points(u);
  // Remembers the value and unit as written. scaled() carries them along, but a sum of two nonzero
  // lengths has no single unit and drops them.
  l.source = Dimension{value, u};
  return l;
}

TexLength TexLength::scaled(double f) const {
  TexLength l{pt * f, em * f, ex * f, mu * f, height * f, depth * f, width * f};
  if (source) l.source = Dimension{source->value * f, source->unit};
  return l;
}

TexLength TexLength::operator+(const TexLength& b) const {
  // Returning the other operand whole preserves its source, so 2cm plus zero is still known as
  // 2cm.
  if (b.isZero()) return *this;
  if (isZero()) return b;
  return {pt + b.pt, em + b.em, ex + b.ex, mu + b.mu, height + b.height, depth + b.depth, width + b.width};
}

TexGlue TexGlue::operator+(const TexGlue& b) const {
  // The higher order of infinity wins outright and equal orders add: 1fil and 2fill give 2fill,
  // 1fil and 2fil give 3fil. A zero amount yields to the other side whatever its order.
  auto add = [](double a, int ao, double v, int vo) -> std::pair<double, int> {
    if (a == 0) return {v, vo};
    if (v == 0 || ao > vo) return {a, ao};
    if (vo > ao) return {v, vo};
    return {a + v, ao};
  };
  TexGlue g;
  g.length = length + b.length;
  std::tie(g.stretch, g.stretchOrder) = add(stretch, stretchOrder, b.stretch, b.stretchOrder);
  std::tie(g.shrink, g.shrinkOrder) = add(shrink, shrinkOrder, b.shrink, b.shrinkOrder);
  return g;
}

// A report callback replaces the expander's own reporting, quiet suppresses both, and box lets
// internalLength accept \height, \depth, \width and \totalheight.
TexScanner::TexScanner(MacroExpander& x, Report report, bool quiet, bool box)
    : x_(x), report_(std::move(report)), quiet_(quiet), box_(box) {}

// Sorts real errors from input that merely stops too soon. At the end of the input, or before a
// control sequence that touches the end of the source and may be unfinished, it sets incomplete
// and issues no diagnostic. Quiet mode drops the diagnostic but still sets incomplete in those
// cases.
void TexScanner::report(const std::u16string& code, const std::u16string& message, SourceSpan span) {
  // The flag is needed because keyword() pushes its letters back. After "1p" the next raw token is
  // p again, and the end of the input behind it can't be seen from here.
  if (!endedInKeyword) {
    const Token& n = x_.peekRaw();
    int length = static_cast<int>(x_.lexer().source().size());
    if (!n.isEof() && (!n.isControl() || n.span.end < length)) {
      if (quiet_) return;
      if (report_) report_(code, message, span);
      else x_.report(Diagnostic{code, message, span, Severity::error});
      return;
    }
  }
  incomplete = true;
}

void TexScanner::skipSpaces() {
  while (x_.peek().kind == TokenKind::space) x_.pop();
}

// A number or unit swallows one space after it; further spaces stay in the input.
void TexScanner::optionalSpace() {
  if (x_.peek().kind == TokenKind::space) x_.pop();
}

// Folds a run of signs and spaces into 1 or -1, so "- -5" reads as 5. Spaces after the last sign
// are consumed even if no number follows.
int TexScanner::sign() {
  int s = 1;
  skipSpaces();
  for (;;) {
    const Token& t = x_.peek();
    if (t.noexpand || !(t.isChar(u'+') || t.isChar(u'-'))) return s;
    if (t.isChar(u'-')) s = -s;
    x_.pop();
    skipSpaces();
  }
}

// Matches word in either letter case and consumes it only as a whole. Leading spaces stay consumed
// even on failure. The word must be given in lower case, because setting bit 0x20 turns an input P
// into p before the comparison.
bool TexScanner::keyword(std::u16string_view word) {
  skipSpaces();
  std::vector<Token> taken;
  for (char16_t c : word) {
    const Token& t = x_.peek();
    if (t.isEof() && !taken.empty()) endedInKeyword = true;
    if (t.kind != TokenKind::character || t.noexpand || t.text.size() != 1 ||
        (t.text[0] | 0x20) != c) {
      // Pushing back in reverse restores the reading order. For "pc", the try at "pt" takes p,
      // fails on c and returns p, so that the later try at "pc" can match.
      for (auto it = taken.rbegin(); it != taken.rend(); ++it) x_.push(*it);
      return false;
    }
    taken.push_back(x_.pop());
  }
  return true;
}

// The number before a unit: an integer in TeX's radix forms, or a decimal. At the end of
// the input the scan is incomplete (quietly); elsewhere a missing number is reported.
std::optional<double> TexScanner::factor(const Token& t) {
  // The token t has only been peeked at, so scanInt reads the radix or character prefix again
  // itself. These forms have no decimals.
  if (t.isChar(u'\'') || t.isChar(u'"') || t.isChar(u'`')) {
    auto v = scanInt();
    if (!v) return std::nullopt;
    return static_cast<double>(*v);
  }
  auto d = decimal();
  if (!d) {
    if (t.isEof()) {
      incomplete = true;
      return std::nullopt;
    }
    // The result stays empty after the report. scanDimen and scanGlue pass that on, and the
    // expression evaluators put a zero quantity in its place.
    report(u"missingNumber", u"Missing number, treated as zero", t.span);
  }
  return d;
}

// Takes digits with one point or comma among them and leaves the rest: "1.2.3" gives 1.2 and ".3"
// stays unread. Without digits or a separator nothing is consumed, and a lone separator counts as
// 0.
std::optional<double> TexScanner::decimal() {
  std::string s;
  bool sep = false;
  for (;;) {
    const Token& t = x_.peek();
    if (t.kind != TokenKind::character || t.noexpand || t.text.size() != 1) break;
    char16_t c = t.text[0];
    if (c >= u'0' && c <= u'9') s += static_cast<char>(c);
    else if ((c == u'.' || c == u',') && !sep) {
      sep = true;
      s += '.';
    } else break;
    x_.pop();
  }
  if (s.empty()) return std::nullopt;
  if (s == ".") s = "0";
  if (s.back() == '.') s += '0';
  return std::strtod(s.c_str(), nullptr);
}

// An empty result lets the caller try another reading of t. The kinds mask limits which registers
// qualify, so scanDimen can ask for counts alone.
std::optional<long long> TexScanner::internalInt(const Token& t, int kinds) {
  if (!t.isControl()) return std::nullopt;
  if (t.text == u"\\numexpr") {
    x_.pop();
    long long v = exprInt();
    return v;
  }
  // A length or glue where a number is read counts in scaled points, as TeX coerces it.
  if (t.text == u"\\dimexpr") {
    x_.pop();
    // One point is 65536 scaled points, so \dimexpr 2pt read as a number gives 131072.
    return roundAway(exprDimen().points() * 65536.0);
  }
  if (t.text == u"\\glueexpr" || t.text == u"\\muexpr") {
    x_.pop();
    const bool mu = t.text == u"\\muexpr";
    const TexLength l = exprGlue(mu).length;
    return roundAway((mu ? l.mu : l.points()) * 65536.0);
  }
  auto r = detail::peekRegister(x_, kinds);
  if (!r) return std::nullopt;
  using K = detail::RegisterKind;
  // A token register may hold a copied number, length or glue; a token list counts as 0.
  if (r->kind == K::count || r->kind == K::toks) return countRegister(x_.table(), r->name);
  double pt = r->kind == K::dimen ? dimenRegister(x_.table(), r->name).points()
                                  : glueRegister(x_.table(), r->name).length.points();
  return roundAway(pt * 65536.0);
}

std::optional<TexLength> TexScanner::internalLength(const Token& t) {
  if (!t.isControl()) return std::nullopt;
  if (t.text == u"\\dimexpr") {
    x_.pop();
    return exprDimen();
  }
  if (t.text == u"\\glueexpr" || t.text == u"\\muexpr") {
    x_.pop();
    return exprGlue(t.text == u"\\muexpr").length;
  }
  // Refusing \numexpr here lets scanDimen pass it to internalInt and use the integer as a factor
  // before a unit.
  if (t.text == u"\\numexpr") return std::nullopt;
  if (box_) {
    // Box sizes are held as coefficients rather than lengths, as the box is not measured here.
    // With \height as 1, "0.5\height" is scaled to a height coefficient of 0.5.
    TexLength f;
    if (t.text == u"\\height") f.height = 1;
    else if (t.text == u"\\depth") f.depth = 1;
    else if (t.text == u"\\width") f.width = 1;
    else if (t.text == u"\\totalheight") f.height = f.depth = 1;
    if (f.height != 0 || f.depth != 0 || f.width != 0) {
      x_.pop();
      return f;
    }
  }
  using K = detail::RegisterKind;
  // Count registers are left out on purpose of the mask: they hold plain numbers, which the
  // callers read as factors that still need a unit.
  auto r = detail::peekRegister(x_, detail::kindBit(K::dimen) | detail::kindBit(K::skip) |
                                        detail::kindBit(K::muskip) | detail::kindBit(K::toks));
  if (!r) return std::nullopt;
  if (r->kind == K::dimen || r->kind == K::toks) return dimenRegister(x_.table(), r->name);
  return glueRegister(x_.table(), r->name).length;
}

// Quantities nest through registers and expressions (\count\count..., \numexpr\numexpr...);
// the nesting is bounded so that such input cannot exhaust the stack.
void TexScanner::enter() {
  if (++x_.exprDepth > kMaxExprDepth) {
    // No guard exists yet at this point, so the increment has to be undone by hand before
    // throwing.
    --x_.exprDepth;
    throw LimitExceeded{u"maxNesting", u"Expression nesting is too deep", x_.peekRaw().span};
  }
}

// Reads a sign and then a register or expression, a character code after a backquote, or octal,
// hex or decimal digits. An empty result means no number was found, which differs from a scanned
// 0.
std::optional<long long> TexScanner::scanInt() {
  enter();
  Guard done(x_, false);
  int s = sign();
  Token t = x_.peek();
  if (t.kind != TokenKind::character || t.noexpand) {
    if (t.isControl()) {
      if (auto v = internalInt(t)) return s * *v;
    }
    if (t.isEof()) {
      incomplete = true;
      return std::nullopt;
    }
    report(u"missingNumber", u"Missing number, treated as zero", t.span);
    return std::nullopt;
  }
  if (t.isChar(u'`')) {
    x_.pop();
    // Reads the character raw, so a macro name after the backquote is taken as a character and not
    // expanded: `\% gives 37.
    Token c = x_.popRaw();
    if (c.isEof()) return std::nullopt;
    // The end marker of an isolated scan is its end of input, never a character to read.
    if (c.isCommand(u"\\@endscan") && c.noexpand) {
      x_.push(std::move(c));
      return std::nullopt;
    }
    std::u16string text = c.isControl() ? c.text.substr(1) : c.text;
    // 92 is the code of the backslash itself, kept when nothing remains after the leading
    // backslash is cut off.
    long long code = 92;
    if (!text.empty()) {
      code = text[0];
      // Joins a surrogate pair into one code point: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
      // 0x1F600.
      if (code >= 0xD800 && code < 0xDC00 && text.size() > 1)
        code = 0x10000 + ((code - 0xD800) << 10) + (text[1] - 0xDC00);
    }
    optionalSpace();
    return s * code;
  }
  int radix = 10;
  if (t.isChar(u'\'')) radix = 8;
  else if (t.isChar(u'"')) radix = 16;
  if (radix != 10) x_.pop();
  long long v = 0;
  bool any = false;
  for (;;) {
    int d = digitValue(x_.peek(), radix);
    if (d < 0) break;
    x_.pop();
    any = true;
    // Clamping at each digit keeps the product far inside long long, and the surplus digits are
    // still consumed. 9999999999 reads as 2147483647.
    v = std::min(kCap, v * radix + d);
  }
  if (!any) {
    report(u"missingNumber", u"Missing number, treated as zero", t.span);
    return std::nullopt;
  }
  optionalSpace();
  return s * v;
}

// The order of attempts matters: a complete length needs no unit, an integer quantity is a factor
// that does, and only then are literal digits tried.
std::optional<TexLength> TexScanner::scanDimen() {
  enter();
  Guard done(x_, false);
  int s = sign();
  Token t = x_.peek();
  if (t.isControl()) {
    if (auto l = internalLength(t)) return l->scaled(s);
    if (auto v = internalInt(t, detail::kindBit(detail::RegisterKind::count)))
      return unit(t, static_cast<double>(s * *v));
  }
  auto number = factor(t);
  if (!number) return std::nullopt;
  return unit(t, s * *number);
}

// Turns the factor x into a length by reading a unit or another internal length, which x then
// multiplies. The start token only supplies an error position when the input ends here.
TexLength TexScanner::unit(const Token& start, double x, bool mu) {
  skipSpaces();
  const Token& n = x_.peek();
  if (n.isControl())
    if (auto l = internalLength(n)) return l->scaled(x);
  if (mu) {
    if (keyword(u"mu")) return optionalSpace(), TexLength{0, 0, 0, x};
    const Token& after = x_.peek();
    report(u"invalidSize", u"Illegal unit of measure (mu inserted)", after.isEof() ? start.span : after.span);
    return {0, 0, 0, x};
  }
  // The result is ignored, so "2truecm" and "2cm" mean the same.
  keyword(u"true");
  static const char16_t* const units[] = {u"pt", u"pc", u"in", u"bp", u"cm", u"mm", u"dd",
                                          u"cc", u"nd", u"nc", u"sp", u"em", u"ex", u"px"};
  for (const char16_t* u : units)
    if (keyword(u)) {
      optionalSpace();
      return TexLength::of(*unitFromName(u), x);
    }
  if (keyword(u"mu")) return optionalSpace(), TexLength{0, 0, 0, x};
  const Token& after = x_.peek();
  // The unknown text stays unread and the number counts as points: "3xy" gives 3pt with "xy" still
  // to come.
  report(u"invalidSize", u"Illegal unit of measure (pt inserted)", after.isEof() ? start.span : after.span);
  return {x, 0, 0, 0};
}


// A \relax right after the expression ends it and is swallowed, as in TeX.
long long TexScanner::exprInt() {
  long long v = exprSum();
  skipSpaces();
  if (x_.peek().isCommand(u"\\relax")) x_.pop();
  return v;
}

// True for an odd number of minus signs. The last one read is handed back so that an overflow can
// be reported at its position.
bool TexScanner::negations(Token* last) {
  skipSpaces();
  bool neg = false;
  while (x_.peek().isChar(u'-')) {
    Token t = x_.pop();
    if (last) *last = t;
    neg = !neg;
    skipSpaces();
  }
  return neg;
}

long long TexScanner::exprFactor() {
  // Unary minus is a loop; only parentheses nest, and that nesting is bounded.
  skipSpaces();
  Token at = x_.peek();
  const bool neg = negations(&at);
  long long v;
  if (x_.peek().isChar(u'(')) {
    // The guard raises the counter before the test; if the test throws, its destructor lowers it
    // again.
    Guard g(x_);
    if (x_.exprDepth > kMaxExprDepth)
      throw LimitExceeded{u"maxNesting", u"Expression nesting is too deep", x_.peekRaw().span};
    x_.pop();
    v = exprSum();
    skipSpaces();
    if (x_.peek().isChar(u')')) x_.pop();
  } else {
    v = scanInt().value_or(0);
  }
  if (neg) {
    // The smallest int64 has no positive counterpart, so it is kept unchanged and reported.
    if (v == INT64_MIN) report(u"arithmeticOverflow", u"Arithmetic overflow", at.span);
    else v = -v;
  }
  return v;
}

// Multiplication and division run left to right, and each quotient is rounded before the next
// step: 7/2*2 is 4*2 = 8. A step that overflows or divides by zero is reported and skipped, so 5/0
// stays 5.
long long TexScanner::exprTerm() {
  long long v = exprFactor();
  for (;;) {
    skipSpaces();
    const Token& op = x_.peek();
    if (!op.isChar(u'*') && !op.isChar(u'/')) return v;
    Token o = x_.pop();
    long long n = exprFactor();
    if (o.isChar(u'*')) {
      long long r;
      if (__builtin_mul_overflow(v, n, &r)) report(u"arithmeticOverflow", u"Arithmetic overflow", o.span);
      else v = r;
    } else if (n == 0) {
      report(u"arithmeticOverflow", u"Arithmetic overflow", o.span);
    } else {
      v = roundAway(static_cast<double>(v) / static_cast<double>(n));
    }
  }
}

// Binds loosest, since its operands are whole terms: 2+3*4 gives 14. It stops at the first token
// that is neither plus nor minus, leaving a closing parenthesis or \relax to the caller.
long long TexScanner::exprSum() {
  long long v = exprTerm();
  for (;;) {
    skipSpaces();
    const Token& op = x_.peek();
    if (!op.isChar(u'+') && !op.isChar(u'-')) return v;
    Token o = x_.pop();
    long long n = exprTerm();
    long long r;
    bool over = o.isChar(u'+') ? __builtin_add_overflow(v, n, &r) : __builtin_sub_overflow(v, n, &r);
    if (over) report(u"arithmeticOverflow", u"Arithmetic overflow", o.span);
    else v = r;
  }
}

// Follows the integer grammar with lengths as operands, while multipliers and divisors are
// integers. Quotients are not rounded here: 3pt*2/4 gives 1.5pt.
TexLength TexScanner::exprDimen() {
  Guard g(x_);
  if (x_.exprDepth > kMaxExprDepth)
    throw LimitExceeded{u"maxNesting", u"Expression nesting is too deep", x_.peekRaw().span};
  // Parentheses reenter here, counted by the guard above.
  auto factor = [&]() -> TexLength {
    const bool neg = negations();
    TexLength v;
    if (x_.peek().isChar(u'(')) {
      x_.pop();
      v = exprDimen();
      skipSpaces();
      if (x_.peek().isChar(u')')) x_.pop();
    } else {
      v = scanDimen().value_or(TexLength{});
    }
    return neg ? v.scaled(-1) : v;
  };
  auto finite = [](const TexLength& l) {
    return std::isfinite(l.pt) && std::isfinite(l.em) && std::isfinite(l.ex) && std::isfinite(l.mu);
  };
  auto term = [&]() -> TexLength {
    TexLength v = factor();
    for (;;) {
      skipSpaces();
      const Token& op = x_.peek();
      if (!op.isChar(u'*') && !op.isChar(u'/')) return v;
      Token o = x_.pop();
      long long n = exprIntFactor();
      TexLength r = v;
      if (o.isChar(u'*')) r = v.scaled(static_cast<double>(n));
      else if (n == 0) {
        report(u"arithmeticOverflow", u"Arithmetic overflow", o.span);
        continue;
      } else r = v.scaled(1.0 / static_cast<double>(n));
      // Doubles overflow to infinity instead of wrapping, so the result is tested before it
      // replaces v.
      if (!finite(r)) report(u"arithmeticOverflow", u"Arithmetic overflow", o.span);
      else v = r;
    }
  };
  TexLength v = term();
  for (;;) {
    skipSpaces();
    const Token& op = x_.peek();
    if (!op.isChar(u'+') && !op.isChar(u'-')) break;
    Token o = x_.pop();
    TexLength n = term();
    double s = o.isChar(u'+') ? 1 : -1;
    // Each kind of unit adds up in its own field, so 1em-2pt keeps em 1 and pt -2 side by side.
    TexLength r = v + n.scaled(s);
    if (!finite(r)) report(u"arithmeticOverflow", u"Arithmetic overflow", o.span);
    else v = r;
  }
  skipSpaces();
  if (x_.peek().isCommand(u"\\relax")) x_.pop();
  return v;
}

// A factor of a length or glue expression's multiplication or division: an integer, or a
// parenthesised integer expression.
long long TexScanner::exprIntFactor() {
  const bool neg = negations();
  long long v;
  if (x_.peek().isChar(u'(')) {
    x_.pop();
    // The parenthesised part is integer arithmetic and rounds: 10pt*(7/2) is 10pt*4 = 40pt,
    // whereas 10pt*7/2 is 35pt.
    v = exprSum();
    skipSpaces();
    if (x_.peek().isChar(u')')) x_.pop();
  } else {
    v = scanInt().value_or(0);
  }
  return neg && v != INT64_MIN ? -v : v;
}

// The counterpart of exprDimen for glue. The mu flag travels down to scanGlue and decides which
// units are legal, and sums combine stretch and shrink by their orders.
TexGlue TexScanner::exprGlue(bool mu) {
  Guard g(x_);
  if (x_.exprDepth > kMaxExprDepth)
    throw LimitExceeded{u"maxNesting", u"Expression nesting is too deep", x_.peekRaw().span};
  auto finite = [](const TexGlue& v) {
    const TexLength& l = v.length;
    return std::isfinite(l.pt) && std::isfinite(l.em) && std::isfinite(l.ex) && std::isfinite(l.mu) &&
           std::isfinite(v.stretch) && std::isfinite(v.shrink);
  };
  auto factor = [&]() -> TexGlue {
    const bool neg = negations();
    TexGlue v;
    if (x_.peek().isChar(u'(')) {
      x_.pop();
      v = exprGlue(mu);
      skipSpaces();
      if (x_.peek().isChar(u')')) x_.pop();
    } else {
      v = scanGlue(mu).value_or(TexGlue{});
    }
    return neg ? v.scaled(-1) : v;
  };
  auto term = [&]() -> TexGlue {
    TexGlue v = factor();
    for (;;) {
      skipSpaces();
      const Token& op = x_.peek();
      if (!op.isChar(u'*') && !op.isChar(u'/')) return v;
      Token o = x_.pop();
      long long n = exprIntFactor();
      if (o.isChar(u'/') && n == 0) {
        report(u"arithmeticOverflow", u"Arithmetic overflow", o.span);
        continue;
      }
      TexGlue r = v.scaled(o.isChar(u'*') ? static_cast<double>(n) : 1.0 / static_cast<double>(n));
      if (!finite(r)) report(u"arithmeticOverflow", u"Arithmetic overflow", o.span);
      else v = r;
    }
  };
  TexGlue v = term();
  for (;;) {
    skipSpaces();
    const Token& op = x_.peek();
    if (!op.isChar(u'+') && !op.isChar(u'-')) break;
    Token o = x_.pop();
    TexGlue n = term();
    TexGlue r = v + n.scaled(o.isChar(u'+') ? 1 : -1);
    if (!finite(r)) report(u"arithmeticOverflow", u"Arithmetic overflow", o.span);
    else v = r;
  }
  skipSpaces();
  if (x_.peek().isCommand(u"\\relax")) x_.pop();
  return v;
}

// Accepts only quantities that are complete glue. A dimen register is refused, so that scanGlue
// can read it as a length and still look for plus and minus.
std::optional<TexGlue> TexScanner::internalGlue(const Token& t) {
  if (!t.isControl()) return std::nullopt;
  if (t.text == u"\\glueexpr" || t.text == u"\\muexpr") {
    x_.pop();
    return exprGlue(t.text == u"\\muexpr");
  }
  using K = detail::RegisterKind;
  auto r = detail::peekRegister(x_, detail::kindBit(K::skip) | detail::kindBit(K::muskip) | detail::kindBit(K::toks));
  if (!r) return std::nullopt;
  return glueRegister(x_.table(), r->name);
}

// Complete glue is returned at once; otherwise a length is read, then its optional parts. "3pt
// plus 1fil minus 2pt" gives length 3pt, stretch 1 of order 1 and shrink 2 of order 0.
std::optional<TexGlue> TexScanner::scanGlue(bool mu) {
  enter();
  Guard done(x_, false);
  int s = sign();
  Token t = x_.peek();
  TexGlue g;
  if (t.isControl()) {
    if (auto v = internalGlue(t)) return v->scaled(s);
  }
  bool have = false;
  if (t.isControl()) {
    if (auto l = internalLength(t)) {
      g.length = l->scaled(s);
      have = true;
    } else if (auto v = internalInt(t, detail::kindBit(detail::RegisterKind::count))) {
      g.length = unit(t, static_cast<double>(s * *v), mu);
      have = true;
    }
  }
  if (!have) {
    auto number = factor(t);
    if (!number) return std::nullopt;
    g.length = unit(t, s * *number, mu);
  }
  // The order is fixed: once minus has been read, a later plus is left in the input.
  if (keyword(u"plus")) std::tie(g.stretch, g.stretchOrder) = stretch(mu);
  if (keyword(u"minus")) std::tie(g.shrink, g.shrinkOrder) = stretch(mu);
  return g;
}

std::pair<double, int> TexScanner::stretch(bool mu) {
  int s = sign();
  Token t = x_.peek();
  if (t.isControl())
    if (auto l = internalLength(t)) return {mu ? l->mu * s : l->points() * s, 0};
  // A missing number counts as 1, so "plus fil" means 1fil.
  double number = decimal().value_or(1);
  // After "fil" each further l raises the order, up to 3, so "fill" gives order 2. Without "fil"
  // the amount needs a normal unit and has order 0.
  if (keyword(u"fil")) {
    int order = 1;
    while (order < 3 && keyword(u"l")) ++order;
    optionalSpace();
    return {s * number, order};
  }
  TexLength l = unit(t, s * number, mu);
  return {mu ? l.mu : l.points(), 0};
}

// Works greedily from the largest value, with subtractive pairs as entries of their own: 1994
// becomes m, cm, xc, iv. Zero and negative numbers give an empty string.
std::u16string romanNumeral(long long n) {
  static const std::pair<int, const char16_t*> table[] = {
      {1000, u"m"}, {900, u"cm"}, {500, u"d"}, {400, u"cd"}, {100, u"c"}, {90, u"xc"}, {50, u"l"},
      {40, u"xl"},  {10, u"x"},   {9, u"ix"},  {5, u"v"},    {4, u"iv"},  {1, u"i"}};
  std::u16string out;
  if (n <= 0) return out;
  // Large numbers repeat "m"; bounded so a huge counter cannot allocate without limit.
  n = std::min<long long>(n, 100000);
  // Thousands are written in one go, which leaves less than 1000 for the table loop.
  out.append(static_cast<size_t>(n / 1000), u'm');
  n %= 1000;
  for (const auto& [v, s] : table)
    while (n >= v) {
      out += s;
      n -= v;
    }
  return out;
}

}  // namespace kolvane
