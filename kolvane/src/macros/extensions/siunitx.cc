// The unit commands (\num, \SI, \qty, \sisetup, ...) as function macros over the converters.
// Settings obey TeX groups: each change stores a fresh settings macro under a name no one can type,
// with the table's ordinary scoped set, so ending the group brings the previous settings back. The
// macro object itself holds its settings; there is no process-wide state.
#include "kolvane/macros/extensions/siunitx.h"

#include <algorithm>

#include "kolvane/lexer/lexer.h"
#include "kolvane/macros/extensions/core.h"
#include "kolvane/macros/extensions/si_quantities.h"
#include "kolvane/macros/extensions/si_text.h"
#include "kolvane/macros/extensions/si_units.h"

namespace kolvane::extensions {

namespace {

using Texts = std::vector<std::u16string>;
using Output = std::function<std::u16string(const SiOptions&, const Texts&, const std::optional<std::u16string>&)>;
using Setting = std::function<SiOptions(const SiOptions&, const Texts&, const std::optional<std::u16string>&)>;

// Both siOptions and setSiOptions go through this one key, so the settings are read from the same
// table slot they are written to.
const std::u16string kSettingsName = u"\u0001siunitx settings";

// Lets the settings live in the macro table as an ordinary entry. Expanding it yields no tokens;
// it exists to carry options, which siOptions gets back with a dynamic_cast. The options are
// const, so a change has to store a new object, and the one an outer group still relies on is left
// as it was.
class SettingsMacro : public FunctionMacro {
 public:
  explicit SettingsMacro(SiOptions o)
      : FunctionMacro([](MacroExpander&, const Token&) { return Tokens(); }), options(std::move(o)) {}
  const SiOptions options;
};

Tokens textOut(const Token& t, int end, std::u16string s) { return packageOut(t, end, std::move(s)); }

// Builds a typesetting command: it reads [options], then n arguments, and hands their texts to
// routine. The output opens with "{" and gets its "}" only when every argument was complete, so
// input that stops inside an argument gives output that stays open as well.
std::shared_ptr<FunctionMacro> si(int n, Output routine, bool preUnit = false) {
  return std::make_shared<FunctionMacro>([n, routine, preUnit](MacroExpander& x, const Token& t) -> Tokens {
    auto opt = x.readOptionalArgument();
    int end = opt ? opt->end : t.span.end;
    // With the option list itself unfinished there is nothing to convert, so the open brace is the
    // whole output.
    if (opt && opt->cutOff) return textOut(t, end, u"{");
    Texts texts;
    std::optional<std::u16string> pre;
    bool cut = false;
    for (int i = 0; i < n; ++i) {
      // The second bracket is looked for between the first and second arguments, as in
      // \SI[options]{5}[pre]{unit}, and only when preUnit is set.
      if (preUnit && i == 1) {
        if (auto p = x.readOptionalArgument()) {
          if (p->cutOff) return textOut(t, p->end, u"{");
          pre = text(*p);
        }
      }
      MacroArgument a = x.readArgument();
      std::u16string s = text(a);
      // Only a cut-off text can end in the middle of a command name, so complete arguments keep
      // their last control word.
      if (a.cutOff) s = sitext::dropPartialControlWord(s);
      texts.push_back(std::move(s));
      end = a.end;
      if (a.cutOff) {
        cut = true;
        break;
      }
    }
    // The routines index a[0] to a[n-1] without checking. If a two-argument command is cut off in
    // its first argument, texts has one entry here, and the resize adds an empty second one.
    texts.resize(static_cast<size_t>(n));
    // o is a local copy: the bracket options are applied on top of the settings in force and last
    // for this one use, since nothing is stored back.
    SiOptions o = siOptions(x);
    if (opt) o = o.apply(text(*opt));
    std::u16string r = u"{" + routine(o, texts, pre);
    // A complete result is wrapped for text mode after its brace is closed. A cut one gets no
    // dollars, which would otherwise end up inside the open brace.
    if (!cut) r = mathInText(x, r + u"}");
    return textOut(t, end, std::move(r));
  });
}

// Builds a command that changes settings and expands to nothing. The new settings are stored in
// the last step, after all arguments have been read, so any cut-off argument leaves the old
// settings untouched.
std::shared_ptr<FunctionMacro> siDeclare(int n, Setting routine, bool option = false) {
  return std::make_shared<FunctionMacro>([n, routine, option](MacroExpander& x, const Token&) -> Tokens {
    std::optional<std::u16string> opt;
    if (option) {
      if (auto o = x.readOptionalArgument()) {
        if (o->cutOff) return {};
        opt = text(*o);
      }
    }
    Texts texts;
    for (int i = 0; i < n; ++i) {
      MacroArgument a = x.readArgument();
      if (a.cutOff) return {};
      texts.push_back(sitext::trim(text(a)));
    }
    // routine returns a changed copy of the current settings, so successive declarations in a
    // group add up instead of replacing one another.
    setSiOptions(x, routine(siOptions(x), texts, opt));
    return {};
  });
}

// "key-name, other-key": hyphenated lower-case keys alone, which only the unit \qty takes.
bool keyAt(std::u16string_view s, size_t& i) {
  // Moves i over a run of letters and wants at least two of them. On failure i stays where the run
  // ended, so a caller must give up on false and not retry from i.
  auto word = [&] {
    size_t a = i;
    while (i < s.size() && s[i] >= u'a' && s[i] <= u'z') ++i;
    return i - a >= 2;
  };
  if (!word()) return false;
  int parts = 0;
  while (i < s.size() && s[i] == u'-') {
    ++i;
    if (!word()) return false;
    ++parts;
  }
  // At least one hyphen is required: "per-mode" has one further part and passes, while "sticky"
  // has none and is not taken for a key.
  return parts > 0;
}

}  // namespace

// The converters produce math, so in text mode the result needs its own dollars; in other modes it
// is returned unchanged.
std::u16string mathInText(const MacroExpander& x, std::u16string tex) {
  if (x.mode != Mode::text) return tex;
  return u"$" + std::move(tex) + u"$";
}

Tokens packageOut(const Token& t, int end, std::u16string s) {
  // Lists and products of many items can make long texts; those are lexed on their own instead of
  // filling the shared cache of lexed texts.
  if (s.size() <= kLongOutput) {
    // A text of exactly kLongOutput units still takes this path.
    Parts p;
    p << std::move(s);
    return out(t, end, p);
  }
  // The span runs from the command's start to the end of its last argument; the max keeps it from
  // ending before the command token does.
  const SourceSpan span(t.span.start, std::max(end, t.span.end));
  Tokens result = Lexer(std::move(s), false, false).tokenize();
  for (Token& k : result) k.span = span;
  return result;
}

// Every comma must be followed by another key, so "per-mode," fails, and so does an empty text. A
// text with "=" fails too; quantityDispatch tests for that sign separately.
bool siKeysAlone(std::u16string_view s) {
  size_t i = 0;
  auto spaces = [&] {
    while (i < s.size() && sitext::isSpace(s[i])) ++i;
  };
  spaces();
  if (!keyAt(s, i)) return false;
  spaces();
  while (i < s.size()) {
    if (s[i] != u',') return false;
    ++i;
    spaces();
    if (!keyAt(s, i)) return false;
    spaces();
  }
  return true;
}

// Returns a copy of the innermost settings, or the defaults when no group has stored any.
SiOptions siOptions(MacroExpander& x) {
  if (const auto* m = dynamic_cast<const SettingsMacro*>(x.table().lookup(kSettingsName))) return m->options;
  return SiOptions();
}

void setSiOptions(MacroExpander& x, SiOptions o) {
  x.table().set(kSettingsName, std::make_shared<const SettingsMacro>(std::move(o)));
}

namespace {

// Built on the first call and shared afterwards, so quantityDispatch does not create a new
// function object at each use.
std::shared_ptr<FunctionMacro> siQuantity() {
  static const auto q = si(2, [](const SiOptions& o, const Texts& a, const auto&) { return quantityToTex(a[0], a[1], o); });
  return q;
}

// Matches these four words exactly; a sided form such as \bigl does not count and sends \qty to
// the unit command.
bool isBigWord(const Token& t) {
  return t.kind == TokenKind::controlWord &&
         (t.text == u"\\big" || t.text == u"\\Big" || t.text == u"\\bigg" || t.text == u"\\Bigg");
}

// \qty of the unit package or of the physics package, decided by what follows; nothing is taken
// from the input before the chosen command reads it.
Tokens quantityDispatch(MacroExpander& x, const Token& t) {
  x.skipRawSpaces();
  const Token& next = x.peekRaw();
  // A delimiter right after \qty means the physics form, as in \qty(x).
  if (next.isChar(u'(') || next.isChar(u'|') || isBigWord(next)) return physicsQuantity()->function(x, t);
  // Everything else but "[" belongs to the unit package, so \qty{5}{\m} ends here.
  if (!next.isChar(u'[')) return siQuantity()->function(x, t);
  // "[" can open either form. The tokens are popped raw up to the matching "]" so that the text
  // can be judged, and are pushed back before either command runs.
  Token open = x.popRaw();
  Tokens collected;
  int depth = 0, brackets = 0;
  std::optional<Token> close;
  for (;;) {
    Token k = x.popRaw();
    if (k.isEof()) break;
    if (k.isChar(u'{')) ++depth;
    else if (k.isChar(u'}')) --depth;
    else if (depth == 0 && k.isChar(u'[')) ++brackets;
    else if (depth == 0 && k.isChar(u']')) {
      // Only a "]" outside braces and with no inner bracket open ends the scan: in [f[x]] the
      // first "]" lowers brackets from 1 to 0 and the second one closes.
      if (brackets == 0) {
        close = k;
        break;
      }
      --brackets;
    }
    collected.push_back(std::move(k));
  }
  Tokens back;
  back.push_back(open);
  back.insert(back.end(), collected.begin(), collected.end());
  // The input ended inside the bracket. The tokens go back and the unit command meets the
  // unfinished bracket itself.
  if (!close) {
    x.pushAll(std::move(back));
    return siQuantity()->function(x, t);
  }
  x.skipRawSpaces();
  // This peek has to come before pushAll, which puts the bracket in front of the brace again.
  bool brace = x.peekRaw().isChar(u'{');
  std::u16string s = text(collected);
  // Units need a following "{" and a bracket that looks like options: [per-mode=symbol], [] and
  // [sticky-per] qualify. [x+1] does not, and goes to physics.
  bool units = brace && (s.find(u'=') != std::u16string::npos || sitext::isBlank(s) || siKeysAlone(s));
  back.push_back(*close);
  x.pushAll(std::move(back));
  return units ? siQuantity()->function(x, t) : physicsQuantity()->function(x, t);
}

Definitions siunitxCommands() {
  Definitions d;
  auto num = si(1, [](const SiOptions& o, const Texts& a, const auto&) { return numToTex(a[0], o); });
  auto unit = si(1, [](const SiOptions& o, const Texts& a, const auto&) { return unitToTex(a[0], o); });
  auto range = si(3, [](const SiOptions& o, const Texts& a, const auto&) {
    return rangeToTex(a[0], a[1], o, std::u16string_view(a[2]));
  });
  auto list = si(2, [](const SiOptions& o, const Texts& a, const auto&) {
    return listToTex(a[0], o, std::u16string_view(a[1]));
  });
  auto prefix = siDeclare(3, [](const SiOptions& o, const Texts& a, const auto&) { return o.declarePrefix(a[0], a[1]); });
  d.set(u"\\num", num);
  d.set(u"\\tablenum", si(1, [](const SiOptions& o, const Texts& a, const auto&) { return numToTex(a[0], o); }));
  d.set(u"\\si", unit);
  d.set(u"\\unit", si(1, [](const SiOptions& o, const Texts& a, const auto&) { return unitToTex(a[0], o); }));
  d.set(u"\\SI", si(
                     2,
                     [](const SiOptions& o, const Texts& a, const std::optional<std::u16string>& pre) {
                       std::u16string q = quantityToTex(a[0], a[1], o);
                       // The pre-unit is set as a unit of its own before the quantity; a blank
                       // bracket counts as none.
                       if (pre && !sitext::isBlank(*pre)) return unitToTex(*pre, o) + q;
                       return q;
                     },
                     true));
  // Not built by si, because the package is chosen by lookahead before any argument is read.
  d.set(u"\\qty", std::make_shared<FunctionMacro>(quantityDispatch));
  d.set(u"\\ang", si(1, [](const SiOptions& o, const Texts& a, const auto&) { return angleToTex(a[0], o); }));
  d.set(u"\\duration", si(1, [](const SiOptions& o, const Texts& a, const auto&) { return durationToTex(a[0], o); }));
  d.set(u"\\numrange", si(2, [](const SiOptions& o, const Texts& a, const auto&) { return rangeToTex(a[0], a[1], o); }));
  d.set(u"\\SIrange", range);
  d.set(u"\\qtyrange", si(3, [](const SiOptions& o, const Texts& a, const auto&) {
          return rangeToTex(a[0], a[1], o, std::u16string_view(a[2]));
        }));
  d.set(u"\\numlist", si(1, [](const SiOptions& o, const Texts& a, const auto&) { return listToTex(a[0], o); }));
  d.set(u"\\SIlist", list);
  d.set(u"\\qtylist", si(2, [](const SiOptions& o, const Texts& a, const auto&) {
          return listToTex(a[0], o, std::u16string_view(a[1]));
        }));
  d.set(u"\\numproduct", si(1, [](const SiOptions& o, const Texts& a, const auto&) { return productToTex(a[0], o); }));
  d.set(u"\\qtyproduct", si(2, [](const SiOptions& o, const Texts& a, const auto&) {
          return productToTex(a[0], o, std::u16string_view(a[1]));
        }));
  d.set(u"\\complexnum", si(1, [](const SiOptions& o, const Texts& a, const auto&) { return complexToTex(a[0], o); }));
  d.set(u"\\complexqty", si(2, [](const SiOptions& o, const Texts& a, const auto&) {
          return complexQuantityToTex(a[0], a[1], o);
        }));
  d.set(u"\\sisetup", siDeclare(1, [](const SiOptions& o, const Texts& a, const auto&) { return o.apply(a[0]); }));
  d.set(u"\\DeclareSIUnit", siDeclare(
                                2,
                                [](const SiOptions& o, const Texts& a, const std::optional<std::u16string>& opt) {
                                  // The view points into the optional text held by siDeclare's
                                  // function, which outlives this call.
                                  return o.declareUnit(a[0], a[1],
                                                       opt ? std::optional<std::u16string_view>(*opt) : std::nullopt);
                                },
                                true));
  d.set(u"\\DeclareSIPrefix", prefix);
  d.set(u"\\DeclareBinaryPrefix",
        siDeclare(3, [](const SiOptions& o, const Texts& a, const auto&) { return o.declarePrefix(a[0], a[1]); }));
  d.set(u"\\DeclareSIQualifier",
        siDeclare(2, [](const SiOptions& o, const Texts& a, const auto&) { return o.declareQualifier(a[0], a[1]); }));
  d.set(u"\\DeclareSIPower",
        siDeclare(3, [](const SiOptions& o, const Texts& a, const auto&) { return o.declarePower(a[0], a[1], a[2]); }));
  // The one-sided forms share declarePower and leave the other side empty: here the second text,
  // in \DeclareSIPostPower the first.
  d.set(u"\\DeclareSIPrePower",
        siDeclare(2, [](const SiOptions& o, const Texts& a, const auto&) { return o.declarePower(a[0], u"", a[1]); }));
  d.set(u"\\DeclareSIPostPower",
        siDeclare(2, [](const SiOptions& o, const Texts& a, const auto&) { return o.declarePower(u"", a[0], a[1]); }));
  return d;
}

}  // namespace

// The table is built on first use and lives until the program ends, so the reference can be kept.
const Definitions& siunitxDefinitions() {
  static const Definitions d = siunitxCommands();
  return d;
}

}  // namespace kolvane::extensions
