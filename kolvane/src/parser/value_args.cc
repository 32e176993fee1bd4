// Length, size, number and colour arguments.
#include <charconv>
#include <cmath>
#include <string>

#include "parser/detail/boxes.h"
#include "parser/detail/tables.h"
#include "macros/tex.h"
#include "parser/parser.h"

namespace kolvane {

namespace {

constexpr double kMaxEm = 1638.399999;
constexpr double kMaxNumber = 16383.99999;

double unitsPerEm(LengthUnit u) {
  switch (u) {
    case LengthUnit::em: return 1;
    case LengthUnit::ex: return 1 / 0.431;
    case LengthUnit::mu: return 18;
    default: return 10 / points(u);
  }
}

}  // namespace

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

Dimension LatexParser::clampSize(Dimension d, const Token* cmd) {
  double per = unitsPerEm(d.unit);
  double em = d.value / per;
  if (std::isnan(d.value) || !(std::fabs(em) > kMaxEm)) return d;
  if (cmd)
    error(u"dimensionTooLarge",
          u"Dimension too large for " + cmd->text + u" (the largest is \\maxdimen, 16383.99999pt)", cmd->span);
  return Dimension{(d.value < 0 ? -1 : 1) * kMaxEm * per, d.unit};
}

std::optional<double> LatexParser::factor(std::u16string_view text, const Token& cmd) {
  std::u16string t = trimmed(text);
  std::string ascii;
  for (char16_t c : t) {
    if (c > 127) return std::nullopt;
    ascii.push_back(static_cast<char>(c));
  }
  if (!ascii.empty() && ascii[0] == '+') ascii.erase(0, 1);
  double v = 0;
  auto r = std::from_chars(ascii.data(), ascii.data() + ascii.size(), v);
  if (ascii.empty() || r.ec != std::errc() || r.ptr != ascii.data() + ascii.size()) return std::nullopt;
  if (std::isnan(v) || std::isinf(v)) return std::nullopt;
  if (v == 0 || std::fabs(v) <= kMaxNumber) return v;
  error(u"dimensionTooLarge", u"Number too large for " + cmd.text + u" (the largest is 16383.99999)", cmd.span);
  return (v < 0 ? -1 : 1) * kMaxNumber;
}

std::optional<Dimension> LatexParser::dimensionOf(std::u16string_view text, const Token& cmd) {
  auto d = parseDimension(text);
  if (!d) return std::nullopt;
  return clampSize(*d, &cmd);
}

// Plain dimensions are read directly; registers, expressions and glue by the TeX scanner.
// Sets rawCut when the input ended inside the argument, so that sizeArg clamps silently.
std::optional<Dimension> LatexParser::lengthArg(const Token& cmd, bool optional) {
  rawCut = false;
  if (aborted) return std::nullopt;
  MacroExpander& x = expander();
  x.skipRawSpaces();
  const Token& next = x.peekRaw();
  if (optional && !next.isChar(u'[')) return std::nullopt;
  if (!optional && !next.isChar(u'{')) {
    // Unbraced: a TeX dimension scanned straight from the input; only the first problem counts.
    std::optional<std::u16string> problem;
    TexScanner s(x, [&](const std::u16string&, const std::u16string& message, SourceSpan) {
      if (!problem) problem = message;
    });
    std::optional<TexLength> length;
    try {
      length = s.scanDimen();
    } catch (const LimitExceeded& e) {
      abort(e);
      return std::nullopt;
    }
    if (s.incomplete) {
      // "\vbox to 99999" may still become "99999sp"; a control word left at the very end
      // ("\moveleft\myl") is the length's register still being typed, not a command.
      incomplete();
      rawCut = true;
      const Token& n = x.peekRaw();
      if (n.isControl() && n.span.end >= this->length()) x.popRaw();
    } else if (problem) {
      error(u"invalidSize", *problem + u" for " + cmd.text, cmd.span);
    }
    if (!length) return std::nullopt;
    return toDimension(*length);
  }
  std::vector<Token> group = rawGroupTokens(optional);
  bool controls = false;
  for (const Token& t : group) controls = controls || t.isControl();
  std::u16string text = tokenText(group);
  if (!controls) {
    if (auto d = parseDimension(text)) {
      if (rawCut) incomplete();
      return d;
    }
    std::u16string l = asciiLower(text);
    bool glue = l.find(u"plus") != std::u16string::npos || l.find(u"minus") != std::u16string::npos ||
                l.find(u"fil") != std::u16string::npos || l.find(u"true") != std::u16string::npos;
    if (!glue) {
      if (rawCut) incomplete();
      else error(u"invalidSize", u"Invalid size '" + text + u"' for " + cmd.text, cmd.span);
      return std::nullopt;
    }
  }
  if (rawCut) {
    incomplete();
    return std::nullopt;
  }
  // Registers, expressions and glue go through the TeX scanner; layout uses the natural length.
  std::optional<TexGlue> glue;
  std::optional<std::u16string> problem;
  bool left = false;
  try {
    left = scanInIsolation(
        x, group, SourceSpan(cmd.span.end, cmd.span.end), [&](TexScanner& s) { glue = s.scanGlue(); },
        [&](const std::u16string&, const std::u16string& message, SourceSpan) {
          if (!problem) problem = message;
        },
        false, false);
  } catch (const LimitExceeded& e) {
    abort(e);
    return std::nullopt;
  }
  if (glue && !left && !problem) return toDimension(glue->length);
  error(u"invalidSize", u"Invalid size '" + trimmed(text) + u"' for " + cmd.text, cmd.span);
  // A partial read is still the best value there is.
  if (glue) return toDimension(glue->length);
  return std::nullopt;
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
  if (x.peekRaw().isChar(u'*')) x.popRaw();
  if (!x.peekRaw().isChar(u'[')) return std::nullopt;
  Token bracket = x.peekRaw();
  return sizeArg(bracket, true);
}

std::optional<LatexColor> LatexParser::colorArg(const Token& cmd, std::u16string model) {
  std::u16string m = rawStringArg(true);
  if (trimmed(m).empty()) m = model;
  std::u16string value = rawStringArg();
  // Colours the formula defined itself (\definecolor) are looked up first.
  auto defined = [this](std::u16string_view name) { return boxes::definedColor(*this, name); };
  std::optional<LatexColor> c = m.empty() ? parseColor(value, defined) : parseModelColor(m, value, defined);
  if (c) return c;
  if (rawCut) return std::nullopt;
  error(u"invalidColor", u"Invalid colour '" + value + u"'", cmd.span);
  return std::nullopt;
}

}  // namespace kolvane
