/*
 * Builds the handler table once, on the first call, and returns the same constant table from then
 * on.
 */
#include "detail/registry.h"

namespace kolvane {

const HandlerRegistry& handlerRegistry() {
  static const HandlerRegistry r = [] {
    HandlerRegistry h;
    addMathHandlers(h);
    addBoxHandlers(h);
    addArrayHandlers(h);
    addEnvironmentHandlers(h);
    addDiagramHandlers(h);
    return h;
  }();
  return r;
}

}  // namespace kolvane
