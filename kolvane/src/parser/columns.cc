// Column specifications of array, tabular and \multicolumn, the position option and the length
// registers that arrays read.
//
// A specification is read from raw tokens: macros and user column types expand only where the
// reader asks for it. Expansion and user types share a counter of 100 per column list, and
// everything that repetitions and user types push back shares one token budget, so nested
// repetitions such as *{100}{*{100}{...}} cannot multiply without bound.
#include <any>
#include <cmath>

#include "kolvane/macros/registers.h"
#include "kolvane/macros/tex.h"
#include "detail/arrays.h"
#include "detail/registry.h"
#include "detail/tables.h"
#include "kolvane/parser/parser.h"

namespace kolvane {

namespace {

constexpr int kMaxExpansions = 100;
constexpr long long kMaxRepeat = 100;
// Tokens that repetitions and user column types may push back in one specification, and columns
// that one specification may give. Far above any real table (a hundred decorated columns take
// about 1,500 tokens), far below a slow parse or layout.
constexpr long long kRepeatBudget = 4096;
constexpr size_t kMaxColumns = 4096;


// The pointer form of any_cast gives null on a type mismatch instead of throwing, so a stored
// value of another type, or a macro that is no TokenMacro, reads as "no such column type".
std::shared_ptr<const TokenMacro> userColumnType(LatexParser& p, const std::u16string& name) {
  if (!p.macros.hasState()) return nullptr;
  const std::any* v = p.macros.state(u"coltype:" + name);
  if (!v) return nullptr;
  const auto* def = std::any_cast<MacroPtr>(v);
  if (!def) return nullptr;
  return std::dynamic_pointer_cast<const TokenMacro>(*def);
}

// Reads one braced specification whose opening brace the caller has already taken. Macros, user
// types and repetitions push their tokens back onto the expander, and read() meets them again like
// typed input: "*{2}{c|}" becomes "c|c|" and gives four columns.
class SpecReader {
 public:
  explicit SpecReader(LatexParser& p) : p_(p), x_(p.expander()) {}

  std::vector<ColumnPtr> read() {
    for (;;) {
      if (p_.aborted) break;
      Token t = x_.popRaw();
      if (t.isEof()) {
        p_.incomplete();
        cut_ = true;
        break;
      }
      if (t.kind == TokenKind::space) continue;
      // Handlers consume their own braced arguments, so a closing brace seen here ends the
      // specification.
      if (t.isChar(u'}')) break;
      // append() gets no token, so the place of a column overrun is remembered here.
      lastSpan_ = t.span;
      step(t);
    }
    // Reported once, after the loop, and not for input that ended early.
    if (overBudget_ && !cut_)
      p_.error(u"columnLimit",
               u"Column specification too long (more than " + decimal(kRepeatBudget) +
                   u" repeated tokens or columns); the rest is dropped",
               overBudgetSpan_);
    return std::move(columns_);
  }

 private:
  // Adds an alignment column and gives it the pending ">" code. Separators and spacers go through
  // append() instead, so in ">{x}|c" the code waits for the c.
  void add(std::unique_ptr<AlignColumn> c) {
    if (before_) {
      auto copy = std::make_unique<AlignColumn>(c->withCode(before_, std::nullopt));
      c = std::move(copy);
    }
    append(std::move(c));
    before_.reset();
  }

  void append(ColumnPtr c) {
    if (columns_.size() < kMaxColumns) {
      columns_.push_back(std::move(c));
    } else if (!overBudget_) {
      overBudget_ = true;
      overBudgetSpan_ = lastSpan_;
    }
  }

  // Takes `n` tokens from the budget; false (and the overrun noted) when they do not fit.
  bool spend(long long n, const Token& at) {
    if (n <= budget_) {
      budget_ -= n;
      return true;
    }
    // Only the first overrun sets the span. The budget stays as it was, so a later, smaller
    // request can still fit.
    if (!overBudget_) overBudgetSpan_ = at.span;
    overBudget_ = true;
    return false;
  }

  void unknown(const Token& t) {
    p_.error(u"invalidColumnSpec", u"Unknown column type '" + t.text + u"'", t.span);
  }

  // The order of the tests matters: l, c and r come first and cannot be redefined, while user
  // types come before the other built-in letters and so override them. Once the counter reaches
  // 100, macros and user types are no longer expanded and their tokens fall through to the tests
  // below.
  void step(const Token& t) {
    if (t.kind == TokenKind::character && (t.text == u"l" || t.text == u"c" || t.text == u"r")) {
      add(columnLetter(t.text));
      return;
    }
    if (t.isControl() && counter_ < kMaxExpansions && x_.expandable(t)) {
      // The token goes back so that expandOnce() finds it as the next input; read() then picks up
      // the result.
      x_.push(t);
      try {
        x_.expandOnce();
      } catch (const LimitExceeded& e) {
        p_.abort(e);
      }
      ++counter_;
      return;
    }
    if (counter_ < kMaxExpansions) {
      if (auto type = userColumnType(p_, t.text)) {
        std::vector<std::vector<Token>> args;
        std::optional<int> cutArg;
        for (int i = 0; i < type->numArgs(); ++i) {
          MacroArgument a = x_.readArgument();
          if (a.cutOff && !cutArg) cutArg = i;
          args.push_back(std::move(a.tokens));
        }
        if (cutArg) cut_ = true;
        ++counter_;
        // The length is checked before substitute() builds anything. When it does not fit, the
        // arguments are already consumed and the type adds no columns.
        if (!spend(MacroExpander::substitutedLength(type->body(), args), t)) return;
        // Output stops after an argument that the end of the input cut.
        x_.pushAll(MacroExpander::substitute(type->body(), args, t.span, cutArg));
        return;
      }
    }
    if (t.kind == TokenKind::character) {
      const std::u16string& c = t.text;
      if (c == u"X") {
        auto col = std::make_unique<AlignColumn>();
        col->align = u"X";
        add(std::move(col));
        return;
      }
      if (c == u">") {
        // Overwrites code still pending: ">{a}>{b}c" keeps only b.
        before_ = tokenText(rawTokenGroup(p_));
        if (p_.rawCut) cut_ = true;
        return;
      }
      if (c == u"<") {
        std::u16string after = tokenText(rawTokenGroup(p_));
        // Searches backwards past separators and spacers, so in "c|<{x}" the code belongs to the
        // c. With no alignment column before it, the code is dropped.
        for (auto it = columns_.rbegin(); it != columns_.rend(); ++it) {
          if (auto* a = dynamic_cast<AlignColumn*>(it->get())) {
            *it = std::make_unique<AlignColumn>(a->withCode(std::nullopt, after));
            break;
          }
        }
        return;
      }
      if (c == u"|" || c == u":") {
        auto sep = std::make_unique<SeparatorColumn>();
        sep->style = c == u"|" ? LineStyle::solid : LineStyle::dashed;
        append(std::move(sep));
        return;
      }
      if (c == u"@" || c == u"!") {
        auto sp = std::make_unique<SpacerColumn>();
        sp->body = asRow(p_.argumentIn(Mode::math, t));
        append(std::move(sp));
        return;
      }
      if (c == u"p" || c == u"m" || c == u"b") {
        std::u16string arg = p_.rawStringArg();
        // Saved at once, because rawCut is shared parser state that other reads overwrite.
        bool argCut = p_.rawCut;
        std::optional<Dimension> width;
        if (auto d = parseDimension(trimmed(arg))) width = p_.clampSize(*d, &t);
        if (width) {
          auto col = std::make_unique<AlignColumn>();
          col->align = c;
          col->width = width;
          add(std::move(col));
        } else {
          if (argCut) cut_ = true;
          else p_.error(u"invalidColumnSpec", u"Invalid width '" + arg + u"' for a " + c + u" column", t.span);
          // An l column takes the place of one without a usable width, so the columns after it
          // keep their positions.
          add(columnLetter(u"l"));
        }
        return;
      }
      if (c == u"*") {
        std::u16string countText = trimmed(p_.rawStringArg());
        // Text that is no number counts as 0 and larger counts stop at 100, so "*{150}{c}" asks
        // for 100 copies.
        long long n = std::clamp<long long>(clampedInteger(countText).value_or(0), 0, kMaxRepeat);
        std::vector<Token> group = rawTokenGroup(p_);
        if (p_.rawCut) {
          // Still being typed: one copy shows it, more would only repeat its errors.
          cut_ = true;
          n = std::min<long long>(n, 1);
        }
        // Whole copies only, and an empty group still costs one token per copy.
        long long each = std::max<long long>(1, static_cast<long long>(group.size()));
        // With the full budget of 4096 and a group of 50 tokens, 100 copies would need 5000; 4096
        // / 50 lets 81 through, which cost 4050 and leave 46.
        long long copies = std::min(n, budget_ / each);
        // Asking for one token more than is left must fail, so this call only records the overrun
        // and takes nothing.
        if (copies < n) spend(budget_ + 1, t);
        budget_ -= copies * each;
        std::vector<Token> out;
        out.reserve(static_cast<size_t>(copies) * group.size());
        for (long long i = 0; i < copies; ++i) out.insert(out.end(), group.begin(), group.end());
        // An inner repetition is expanded when read() reaches it and pays from the same budget
        // again.
        x_.pushAll(std::move(out));
        return;
      }
    }
    if (t.isControl() && p_.typedAtEnd(t)) {
      // A name still being typed at the end of the formula.
      p_.incomplete();
      cut_ = true;
      return;
    }
    // Reached by unknown letters, a stray opening brace, and control words that were not expanded.
    unknown(t);
  }

  LatexParser& p_;
  MacroExpander& x_;
  std::vector<ColumnPtr> columns_;
  // Code from ">" waiting for the next alignment column; an empty group is still a value, distinct
  // from none.
  std::optional<std::u16string> before_;
  int counter_ = 0;
  long long budget_ = kRepeatBudget;
  bool overBudget_ = false;
  SourceSpan overBudgetSpan_, lastSpan_;
  // Set when the input ended inside the specification; it silences the columnLimit error.
  bool cut_ = false;
};

}  // namespace

std::unique_ptr<AlignColumn> columnLetter(std::u16string_view text) {
  if (text != u"l" && text != u"c" && text != u"r") return nullptr;
  auto c = std::make_unique<AlignColumn>();
  c->align = std::u16string(text);
  return c;
}

// Returns the tokens inside a braced group without the outer braces, or the single next token when
// there is no brace. rawCut is reset on entry, so afterwards it tells whether this read hit the
// end of the input; the tokens read until then are still returned.
std::vector<Token> rawTokenGroup(LatexParser& p) {
  p.rawCut = false;
  if (p.aborted) return {};
  MacroExpander& x = p.expander();
  x.skipRawSpaces();
  Token t = x.popRaw();
  if (t.isEof()) {
    p.rawCut = true;
    return {};
  }
  if (!t.isChar(u'{')) return {t};
  std::vector<Token> out;
  int depth = 0;
  for (;;) {
    Token u = x.popRaw();
    if (u.isEof()) {
      p.rawCut = true;
      return out;
    }
    // Tokens marked noexpand are copied but not counted as braces. In "{a{b}c}" the inner pair
    // takes depth to 1 and back to 0, and the last brace, met at 0, ends the group with "a{b}c".
    if (u.kind == TokenKind::character && !u.noexpand) {
      if (u.isChar(u'{')) ++depth;
      else if (u.isChar(u'}') && depth-- == 0) return out;
    }
    out.push_back(std::move(u));
  }
}

std::vector<ColumnPtr> columnSpec(LatexParser& p) {
  if (p.aborted) return {};
  MacroExpander& x = p.expander();
  x.skipRawSpaces();
  Token t = x.popRaw();
  if (t.isEof()) {
    p.incomplete();
    return {};
  }
  if (!t.isChar(u'{')) {
    std::vector<ColumnPtr> out;
    // Without braces the specification is a single token, and only l, c or r is accepted.
    if (auto c = columnLetter(t.text)) {
      out.push_back(std::move(c));
    } else if (t.isControl() && p.typedAtEnd(t)) {
      p.incomplete();
    } else {
      p.error(u"invalidColumnSpec", u"Invalid column specification '" + t.text + u"'", t.span);
    }
    return out;
  }
  return SpecReader(p).read();
}

// Turns X columns into p columns of equal width. The width is divided by the number of all
// alignment columns, not just the X ones: 12cm over "XcX" gives each X 4cm. With no width each
// gets 10em.
std::vector<ColumnPtr> resolveFlexibleColumns(std::vector<ColumnPtr> columns, std::optional<Dimension> width) {
  int content = 0;
  bool flexible = false;
  for (const auto& c : columns) {
    if (auto* a = dynamic_cast<const AlignColumn*>(c.get())) {
      ++content;
      flexible = flexible || a->align == u"X";
    }
  }
  // Past this point at least one alignment column exists, so content is not zero in the division.
  if (!flexible) return columns;
  Dimension each = width ? Dimension{width->value / content, width->unit} : Dimension{10, LengthUnit::em};
  for (auto& c : columns) {
    auto* a = dynamic_cast<const AlignColumn*>(c.get());
    if (!a || a->align != u"X") continue;
    auto p = std::make_unique<AlignColumn>();
    p->align = u"p";
    p->width = each;
    // This destroys the column that a points to, so a must not be used afterwards.
    c = std::move(p);
  }
  return columns;
}

// Reads "[t]", "[b]" or "[c]", spaces allowed; c gives no value, the same as no option. Anything
// else is pushed back token by token, so "[x]" stays in the input for the next reader.
std::optional<std::u16string> positionOption(LatexParser& p) {
  if (p.aborted) return std::nullopt;
  MacroExpander& x = p.expander();
  x.skipRawSpaces();
  if (!x.peekRaw().isChar(u'[')) return std::nullopt;
  std::vector<Token> taken;
  taken.push_back(x.popRaw());
  std::optional<std::u16string> letter;
  bool ok = false;
  for (;;) {
    Token t = x.popRaw();
    if (t.isEof()) {
      p.incomplete();
      return std::nullopt;
    }
    taken.push_back(t);
    if (t.kind == TokenKind::space) continue;
    if (!letter) {
      if (t.isChar(u't') || t.isChar(u'b') || t.isChar(u'c')) {
        letter = t.text;
        continue;
      }
      break;
    }
    // Exactly one letter is allowed: in "[tb]" the b arrives where the bracket must close, and the
    // option is refused.
    ok = t.isChar(u']');
    break;
  }
  if (ok) return *letter == u"c" ? std::nullopt : letter;
  x.pushAll(std::move(taken));
  return std::nullopt;
}

std::optional<Dimension> lengthSet(LatexParser& p, const std::u16string& name) {
  if (!p.macros.hasState()) return std::nullopt;
  auto r = detail::registerOf(p.macros, name);
  // A register without a stored value gives nothing, so callers can tell an assigned length from
  // an unassigned one.
  if (!r || !p.macros.state(u"v" + r->name)) return std::nullopt;
  TexLength length;
  switch (r->kind) {
    case detail::RegisterKind::dimen: length = dimenRegister(p.macros, r->name); break;
    case detail::RegisterKind::skip:
    // Stretch and shrink are dropped; only the natural length of the glue is used.
    case detail::RegisterKind::muskip: length = glueRegister(p.macros, r->name).length; break;
    default: return std::nullopt;
  }
  return p.clampSize(toDimension(length));
}

// All three arguments are read before the count is checked, so a bad count leaves none of them in
// the input. countCut is saved first because columnSpec() can change rawCut.
NodePtr multicolumn(LatexParser& p, const Token& t) {
  std::u16string countText = trimmed(p.rawStringArg());
  bool countCut = p.rawCut;
  std::vector<ColumnPtr> cols = columnSpec(p);
  NodePtr body = p.mathArgument(t);
  std::optional<long long> count = clampedInteger(countText);
  if ((!count || *count < 1) && !countCut)
    p.error(u"invalidMulticolumn", u"\\multicolumn needs a column count", t.span);
  auto n = std::make_unique<MultiColumnNode>(t.span.cover(body->span));
  // A missing or non-positive count becomes 1, and the cap at a million is applied before
  // narrowing to int.
  n->count = count && *count >= 1 ? static_cast<int>(std::min<long long>(*count, 1'000'000)) : 1;
  n->cols = std::move(cols);
  n->body = std::move(body);
  return n;
}

}  // namespace kolvane
