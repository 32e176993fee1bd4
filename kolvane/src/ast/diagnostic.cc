/*
 * Builds the text form of a diagnostic from its severity, code, span and message, in that order.
 */
#include "kolvane/ast/diagnostic.h"

namespace kolvane {

std::u16string Diagnostic::toString() const {
  std::u16string out = severity == Severity::error ? u"error " : u"warning ";
  out += code;
  out += u" at ";
  out += span ? span->toString() : u"null";
  out += u": ";
  out += message;
  return out;
}

}  // namespace kolvane
