// Math commands: fractions, roots, operators, delimiters, stacking, groups and styles.
#include "parser/detail/registry.h"
#include "parser/parser.h"

namespace kolvane {

void addMathHandlers(HandlerRegistry&) {}

}  // namespace kolvane
