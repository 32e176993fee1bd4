/*
 * Builds macros that wrap one argument in a pair of delimiters, with an optional first argument
 * picking the size. Each use reads the level through commathSize, and commathSized puts the
 * matching commands around the argument inside \mathinner.
 */
#include "kolvane/macros/extensions/commath.h"

#include "kolvane/macros/builtins.h"

namespace kolvane::extensions {

// Nothing means plain delimiters, an empty string means \left and \right. A level that is
// unreadable or outside -1 to 4 gives way to fallback: 7 with fallback -1 yields the empty string.
std::optional<std::u16string> commathSize(const MacroArgument* level, int fallback) {
  long long v = fallback;
  if (level) {
    if (auto n = readInteger(trim(text(*level))); n && *n >= -1 && *n <= 4) v = *n;
  }
  switch (v) {
    case 0: return std::nullopt;
    case 1: return u"\\big";
    case 2: return u"\\Big";
    case 3: return u"\\bigg";
    case 4: return u"\\Bigg";
    default: return u"";
  }
}

std::shared_ptr<FunctionMacro> commathSized(std::u16string left, std::u16string right, bool bang) {
  return xparse(u"o m", Body([=](const Args& a) {
                  auto s = commathSize(a.get(0), -1);
                  Parts p;
                  if (!s) {
                    p << u"\\mathinner{" + left + u"{" << a[1] << u"}" + right + u"}";
                    return p;
                  }
                  std::u16string open = s->empty() ? u"\\left" : *s + u"l";
                  std::u16string close = s->empty() ? u"\\right" : *s + u"r";
                  p << u"\\mathinner{" + std::u16string(bang ? u"\\!" : u"") + open + left + u"{" << a[1]
                    << u"}" + close + right + u"}";
                  return p;
                }));
}

}  // namespace kolvane::extensions
