// The chemistry commands (\ce, \pu, \cesplit, ...) as function macros over the converters, and the
// arrow aliases of the package.
#include "kolvane/macros/extensions/chem_formula.h"
#include "kolvane/macros/extensions/core.h"
#include "kolvane/macros/extensions/siunitx.h"
#include "kolvane/macros/extensions/si_text.h"

namespace kolvane::extensions {

namespace {

using Texts = std::vector<std::u16string>;
using Convert = std::function<std::u16string(const std::optional<std::u16string>&, const Texts&)>;

// Reads [options] and n arguments. Input that ends inside an argument converts what was typed and
// leaves the group open; the chemistry output, which always ends with a brace, is not wrapped again
// unless `group` is set, so alignment marks inside it reach the surrounding environment.
std::shared_ptr<FunctionMacro> converter(int n, Convert convert, bool group, bool options) {
  return std::make_shared<FunctionMacro>([n, convert, group, options](MacroExpander& x, const Token& t) -> Tokens {
    std::optional<MacroArgument> opt;
    if (options) opt = x.readOptionalArgument();
    int end = opt ? opt->end : t.span.end;
    Texts texts;
    bool cut = false;
    for (int i = 0; i < n; ++i) {
      MacroArgument a = x.readArgument();
      std::u16string s = text(a);
      end = a.end;
      if (a.cutOff) {
        texts.push_back(sitext::dropPartialControlWord(s));
        cut = true;
        break;
      }
      texts.push_back(std::move(s));
    }
    texts.resize(static_cast<size_t>(n));
    std::u16string r;
    if (opt && opt->cutOff) {
      r = u"{";
    } else {
      std::u16string c = convert(opt ? std::optional<std::u16string>(text(*opt)) : std::nullopt, texts);
      if (!group && sitext::endsWith(c, u"}")) {
        r = c;
        if (cut) r.pop_back();
      } else {
        r = u"{" + c + (cut ? u"" : u"}");
      }
      if (!cut) r = mathInText(x, std::move(r));
    }
    return packageOut(t, end, std::move(r));
  });
}

Definitions mhchemCommands() {
  Definitions d;
  auto ce = [](const std::optional<std::u16string>&, const Texts& a) { return ceeToTex(a[0]); };
  d.set(u"\\ce", converter(1, ce, false, false));
  d.set(u"\\pu", converter(
                     1, [](const std::optional<std::u16string>&, const Texts& a) { return puToTex(a[0]); }, true,
                     false));
  d.set(u"\\cee", converter(1, ce, false, false));
  d.set(u"\\cf", converter(1, ce, false, true));
  d.set(u"\\cesplit", converter(
                          2,
                          [](const std::optional<std::u16string>&, const Texts& a) { return cesplitToTex(a[0], a[1]); },
                          false, false));
  d.set(u"\\mhchemoptions", ignore(u"m"));
  d.set(u"\\longrightleftharpoons", TokenMacro::parse(u"\\mathrel{\\xrightleftharpoons{}}"));
  d.set(u"\\longRightleftharpoons", TokenMacro::parse(u"\\mathrel{\\xrightequilibrium{}}"));
  d.set(u"\\longLeftrightharpoons", TokenMacro::parse(u"\\mathrel{\\xleftequilibrium{}}"));
  d.set(u"\\longleftrightarrows", TokenMacro::parse(u"\\mathrel{\\xrightleftarrows{}}"));
  d.set(u"\\xRightleftharpoons", TokenMacro::parse(u"\\xrightequilibrium"));
  d.set(u"\\xLeftrightharpoons", TokenMacro::parse(u"\\xleftequilibrium"));
  d.set(u"\\tripledash", TokenMacro::parse(ceToTex(u"\\bond{~}")));
  return d;
}

}  // namespace

const Definitions& mhchemDefinitions() {
  static const Definitions d = mhchemCommands();
  return d;
}

}  // namespace kolvane::extensions
