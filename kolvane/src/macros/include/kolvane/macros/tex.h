#pragma once

// TeX quantities and their scanner: integers, dimensions, keywords and \numexpr/\dimexpr.

#include <functional>
#include <optional>
#include <string>

#include "kolvane/ast/values.h"
#include "kolvane/macros/expander.h"

namespace kolvane {

// A length as TeX keeps it before layout: points plus font- and math-relative parts, and the
// factors of a measured box's size (box-size arguments only).
struct TexLength {
  double pt = 0, em = 0, ex = 0, mu = 0;
  double height = 0, depth = 0, width = 0;
  // The number and unit as written, when the length is exactly one of them; layout gets it back.
  std::optional<Dimension> source = std::nullopt;

  static TexLength of(LengthUnit u, double value);
  static TexLength fromDimension(const Dimension& d) { return of(d.unit, d.value); }
  // In points, with the fixed font sizes the tests compare by; box factors are left out.
  double points() const { return pt + 10 * em + 4.30554 * ex + (10.0 / 18.0) * mu; }
  TexLength scaled(double f) const;
  bool isZero() const { return points() == 0 && height == 0 && depth == 0 && width == 0; }
  // A zero operand gives the other one back unchanged, source included.
  TexLength operator+(const TexLength& b) const;
  friend bool operator==(const TexLength& a, const TexLength& b) {
    return a.pt == b.pt && a.em == b.em && a.ex == b.ex && a.mu == b.mu && a.height == b.height &&
           a.depth == b.depth && a.width == b.width;
  }
};

struct TexGlue {
  TexLength length;
  double stretch = 0;
  int stretchOrder = 0;  // 0 finite, 1 fil, 2 fill, 3 filll
  double shrink = 0;
  int shrinkOrder = 0;
  TexGlue scaled(double f) const { return {length.scaled(f), stretch * f, stretchOrder, shrink * f, shrinkOrder}; }
  // The sum as TeX adds glue: of two stretch (or shrink) parts the higher order wins.
  TexGlue operator+(const TexGlue& b) const;
  // "6.0pt plus 2.0pt minus 2.0pt"; with mu the natural part is its mu field.
  std::u16string toTex(bool mu = false) const;
  friend bool operator==(const TexGlue&, const TexGlue&) = default;
};

// A number in TeX's printed form: at most five decimals, at least one ("5.0", "1.66667").
std::u16string texNumber(double v);

class TexScanner {
 public:
  using Report = std::function<void(const std::u16string& code, const std::u16string& message, SourceSpan)>;
  // Without a report callback, problems go to the expander as errors; `quiet` drops them.
  // With box, \height, \depth, \width and \totalheight read as box-size factors.
  explicit TexScanner(MacroExpander& x, Report report = nullptr, bool quiet = false, bool box = false);

  std::optional<long long> scanInt();
  std::optional<TexLength> scanDimen();
  // \numexpr, \dimexpr, \glueexpr and \muexpr bodies (after the command), up to an optional \relax.
  long long exprInt();
  TexLength exprDimen();
  TexGlue exprGlue(bool mu);
  bool keyword(std::u16string_view lowerWord);
  std::optional<TexGlue> scanGlue(bool mu = false);

  bool incomplete = false;
  bool endedInKeyword = false;

 private:
  void enter();
  int sign();
  std::optional<double> decimal();
  std::optional<double> factor(const Token& t);
  TexLength unit(const Token& start, double x, bool mu = false);
  std::pair<double, int> stretch(bool mu);
  std::optional<TexGlue> internalGlue(const Token& t);
  std::optional<long long> internalInt(const Token& t, int kinds = 31);
  std::optional<TexLength> internalLength(const Token& t);
  long long exprSum();
  long long exprTerm();
  long long exprFactor();
  long long exprIntFactor();
  // The leading minus signs of an expression factor, spaces skipped around them: true for an
  // odd count. `last`, when given, takes the last sign read.
  bool negations(Token* last = nullptr);
  void skipSpaces();
  void optionalSpace();
  void report(const std::u16string& code, const std::u16string& message, SourceSpan span);

  MacroExpander& x_;
  Report report_;
  bool quiet_;
  bool box_;
};

// The length handed to layout: a single part in its own unit, a mixed length in em.
Dimension toDimension(const TexLength& l);

// Scans the tokens in isolation, up to an end marker, with a silent scanner; true when tokens
// were left over after the value.
bool scanInIsolation(MacroExpander& x, const std::vector<Token>& tokens, SourceSpan span,
                     const std::function<void(TexScanner&)>& scan);
// The same with the scanner's report callback, quietness and box factors chosen by the caller.
// Macros among the tokens are expanded in isolation: reads past the list's end see the end of
// the input, never the rest of the formula. May throw LimitExceeded.
bool scanInIsolation(MacroExpander& x, const std::vector<Token>& tokens, SourceSpan span,
                     const std::function<void(TexScanner&)>& scan, TexScanner::Report report, bool quiet, bool box);

// Register values live in the table's state under "v" + register text ("\count0").
long long countRegister(const MacroTable& t, const std::u16string& name);
TexLength dimenRegister(const MacroTable& t, const std::u16string& name);
TexGlue glueRegister(const MacroTable& t, const std::u16string& name);

// "mcmxciv"; non-positive numbers give the empty text.
std::u16string romanNumeral(long long n);

namespace detail {
void addTex(MacroMap& m);
}

}  // namespace kolvane
