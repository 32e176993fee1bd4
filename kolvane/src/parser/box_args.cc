// Readers shared by the frame, text-box and space handlers: lengths with glue and box factors,
// assigned length registers and colours defined in the formula.
#include <any>

#include "kolvane/macros/registers.h"
#include "detail/boxes.h"
#include "detail/tables.h"
#include "kolvane/parser/parser.h"
#include "kolvane/symbols/colors.h"

namespace kolvane::boxes {

int argumentEnd(LatexParser& p, const Token& cmd) {
  if (p.aborted) return cmd.span.end;
  const Token& next = p.expander().peekRaw();
  int end = next.isEof() ? p.length() : next.span.start;
  return std::max(cmd.span.end, std::min(end, p.length()));
}

// The one reader of length arguments. Plain dimensions are read directly; registers,
// expressions and glue by the TeX scanner, whose first problem makes the argument invalid.
// Sets rawCut when the input ended inside the argument, so that callers clamp silently.
std::optional<TexGlue> lengthArg(LatexParser& p, const Token& cmd, bool box, bool glue, bool optional) {
  p.rawCut = false;
  if (p.aborted) return std::nullopt;
  MacroExpander& x = p.expander();
  x.skipRawSpaces();
  const Token& next = x.peekRaw();
  if (optional && !next.isChar(u'[')) return std::nullopt;
  std::optional<std::u16string> problem;
  auto firstProblem = [&](const std::u16string&, const std::u16string& message, SourceSpan) {
    if (!problem) problem = message;
  };
  if (!optional && !next.isChar(u'{')) {
    // Unbraced: scanned straight from the input.
    TexScanner s(x, firstProblem, false, box);
    std::optional<TexGlue> out;
    try {
      if (glue) {
        out = s.scanGlue();
      } else if (auto l = s.scanDimen()) {
        out = TexGlue{*l};
      }
    } catch (const LimitExceeded& e) {
      p.abort(e);
      return std::nullopt;
    }
    if (s.incomplete) {
      // "\vbox to 99999" may still become "99999sp"; a control word left at the very end
      // ("\moveleft\myl") is the length's register still being typed, not a command.
      p.incomplete();
      p.rawCut = true;
      const Token& n = x.peekRaw();
      if (n.isControl() && n.span.end >= p.length()) x.popRaw();
    } else if (problem) {
      p.error(u"invalidSize", *problem + u" for " + cmd.text, cmd.span);
    }
    return out;
  }
  std::vector<Token> group = p.rawGroupTokens(optional);
  bool controls = false;
  for (const Token& t : group) controls = controls || t.isControl();
  std::u16string text = tokenText(group);
  if (p.rawCut) {
    // Still being typed: keep what already reads as a length, report nothing.
    p.incomplete();
    if (!controls)
      if (auto d = parseDimension(text)) return TexGlue{TexLength::fromDimension(*d)};
    return std::nullopt;
  }
  if (!controls) {
    if (auto d = parseDimension(text)) return TexGlue{TexLength::fromDimension(*d)};
    std::u16string l = asciiLower(text);
    bool words = l.find(u"plus") != std::u16string::npos || l.find(u"minus") != std::u16string::npos ||
                 l.find(u"fil") != std::u16string::npos || l.find(u"true") != std::u16string::npos;
    if (!words) {
      p.error(u"invalidSize", u"Invalid size '" + text + u"' for " + cmd.text, cmd.span);
      return std::nullopt;
    }
  }
  std::optional<TexGlue> out;
  bool left = false;
  try {
    // A braced length is read whole, as glue: "{1ex plus 1ex}" is a valid \vspace. Only the
    // unbraced form stops after the dimension, so that "\kern 1pt plus 1pt" leaves "plus".
    left = scanInIsolation(
        x, group, SourceSpan(cmd.span.end, cmd.span.end), [&](TexScanner& s) { out = s.scanGlue(); }, firstProblem,
        false, box);
  } catch (const LimitExceeded& e) {
    p.abort(e);
    return std::nullopt;
  }
  if (out && !left && !problem) return out;
  p.error(u"invalidSize", u"Invalid size '" + trimmed(text) + u"' for " + cmd.text, cmd.span);
  // A partial read is still the best value there is.
  return out;
}

Dimension clampLength(LatexParser& p, const Token& cmd, const TexLength& length) {
  // "\kern 99999" may still become "99999sp": a length being typed is clamped silently.
  return p.rawCut ? p.clampSize(toDimension(length)) : p.clampSize(toDimension(length), &cmd);
}

std::optional<Dimension> sizeArg(LatexParser& p, const Token& cmd, bool optional) { return p.sizeArg(cmd, optional); }

std::optional<Dimension> lengthSet(LatexParser& p, const std::u16string& name) {
  if (!p.macros.hasState()) return std::nullopt;
  auto r = detail::registerOf(p.macros, name);
  if (!r) return std::nullopt;
  const std::any* v = p.macros.state(u"v" + r->name);
  if (!v) return std::nullopt;
  TexLength l;
  if (const auto* len = std::any_cast<TexLength>(v)) l = *len;
  else if (const auto* g = std::any_cast<TexGlue>(v)) l = g->length;
  else return std::nullopt;
  return p.clampSize(toDimension(l));
}

std::optional<LatexColor> definedColor(LatexParser& p, std::u16string_view name) {
  const MacroDefinition* def = p.macros.lookup(u"\\color@" + trimmed(name));
  const auto* tm = dynamic_cast<const TokenMacro*>(def);
  if (!tm) return std::nullopt;
  std::u16string text;
  for (const Token& t : tm->body()) text += t.text;
  return symbols::parseColor(text);
}

}  // namespace kolvane::boxes
