// Length, size, number and colour arguments.
#include <charconv>
#include <cmath>
#include <string>

#include "detail/boxes.h"
#include "detail/tables.h"
#include "kolvane/macros/tex.h"
#include "kolvane/parser/parser.h"

namespace kolvane {

namespace {

// The largest size expressed in em: 16383.99999pt at 10pt per em, the em size that unitsPerEm
// uses.
constexpr double kMaxEm = 1638.399999;
// Limit for plain factors, with the same figure as the largest length in points.
constexpr double kMaxNumber = 16383.99999;

// How many of the unit make one em. Units without their own case are converted through their size
// in points and an em of 10pt.
double unitsPerEm(LengthUnit u) {
  switch (u) {
    case LengthUnit::em: return 1;
    case LengthUnit::ex: return 1 / 0.431;
    case LengthUnit::mu: return 18;
    default: return 10 / points(u);
  }
}

}  // namespace

// Rebuilds source text that can be read again. A space goes in after a control word when the next
// token starts with an ASCII letter, because "\alpha" followed by "x" would otherwise read as
// "\alphax".
std::u16string tokenText(const std::vector<Token>& tokens) {
  std::u16string out;
  for (size_t i = 0; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    out += t.kind == TokenKind::space ? u" " : t.text;
    if (t.kind == TokenKind::controlWord && i + 1 < tokens.size()) {
      const std::u16string& n = tokens[i + 1].text;
      if (!n.empty() && ((n[0] >= u'a' && n[0] <= u'z') || (n[0] >= u'A' && n[0] <= u'Z'))) out += u" ";
    }
  }
  return out;
}

// Limits the size in em but returns it in its own unit with its sign: 20000pt is 2000em, over the
// limit, and becomes 16383.99999pt. A null cmd clamps without reporting an error.
Dimension LatexParser::clampSize(Dimension d, const Token* cmd) {
  double per = unitsPerEm(d.unit);
  double em = d.value / per;
  // NaN is returned unchanged instead of being clamped.
  if (std::isnan(d.value) || !(std::fabs(em) > kMaxEm)) return d;
  if (cmd)
    error(u"dimensionTooLarge",
          u"Dimension too large for " + cmd->text + u" (the largest is \\maxdimen, 16383.99999pt)", cmd->span);
  return Dimension{(d.value < 0 ? -1 : 1) * kMaxEm * per, d.unit};
}

// The whole text must be a number. "20000" reports an error and gives 16383.99999, but text that
// isn't a number gives none without a report, and so does one beyond the range of double.
std::optional<double> LatexParser::factor(std::u16string_view text, const Token& cmd) {
  std::u16string t = trimmed(text);
  std::string ascii;
  for (char16_t c : t) {
    // Checked before the cast to char, which would cut a wider character down to some unrelated
    // ASCII one.
    if (c > 127) return std::nullopt;
    ascii.push_back(static_cast<char>(c));
  }
  if (!ascii.empty() && ascii[0] == '+') ascii.erase(0, 1);
  double v = 0;
  auto r = std::from_chars(ascii.data(), ascii.data() + ascii.size(), v);
  if (ascii.empty() || r.ec != std::errc() || r.ptr != ascii.data() + ascii.size()) return std::nullopt;
  // from_chars also accepts the words "inf" and "nan", so these must be turned away after parsing.
  if (std::isnan(v) || std::isinf(v)) return std::nullopt;
  if (v == 0 || std::fabs(v) <= kMaxNumber) return v;
  error(u"dimensionTooLarge", u"Number too large for " + cmd.text + u" (the largest is 16383.99999)", cmd.span);
  return (v < 0 ? -1 : 1) * kMaxNumber;
}

// Unparsable text gives none silently, while a size over the limit is reported against cmd and
// returned clamped.
std::optional<Dimension> LatexParser::dimensionOf(std::u16string_view text, const Token& cmd) {
  auto d = parseDimension(text);
  if (!d) return std::nullopt;
  return clampSize(*d, &cmd);
}

// The length's natural size; read by the one length reader of the parser.
std::optional<Dimension> LatexParser::lengthArg(const Token& cmd, bool optional) {
  std::optional<TexGlue> g = boxes::lengthArg(*this, cmd, false, false, optional);
  if (!g) return std::nullopt;
  return toDimension(g->length);
}

std::optional<Dimension> LatexParser::sizeArg(const Token& cmd, bool optional) {
  auto d = lengthArg(cmd, optional);
  if (!d) return std::nullopt;
  // While the length is still being typed it is clamped without a diagnostic.
  return rawCut ? clampSize(*d) : clampSize(*d, &cmd);
}

std::optional<Dimension> LatexParser::optionalGap() {
  if (aborted) return std::nullopt;
  MacroExpander& x = expander();
  // The star is consumed and has no effect on the gap. No spaces are skipped here before looking
  // for the bracket.
  if (x.peekRaw().isChar(u'*')) x.popRaw();
  if (!x.peekRaw().isChar(u'[')) return std::nullopt;
  // Copied, because sizeArg moves the expander on while it still needs this token for its
  // diagnostics.
  Token bracket = x.peekRaw();
  return sizeArg(bracket, true);
}

std::optional<LatexColor> LatexParser::colorArg(const Token& cmd, std::u16string model) {
  std::u16string m = rawStringArg(true);
  // A bracketed model wins over the caller's default; a blank or missing one falls back to it.
  if (trimmed(m).empty()) m = model;
  std::u16string value = rawStringArg();
  // Colours the formula defined itself (\definecolor) are looked up first.
  auto defined = [this](std::u16string_view name) { return boxes::definedColor(*this, name); };
  std::optional<LatexColor> c = m.empty() ? parseColor(value, defined) : parseModelColor(m, value, defined);
  if (c) return c;
  // An argument that is still being typed gives no colour and no error.
  if (rawCut) return std::nullopt;
  error(u"invalidColor", u"Invalid colour '" + value + u"'", cmd.span);
  return std::nullopt;
}

}  // namespace kolvane
