/*
 * Supplies the package's name as a literal that callers never free.
 */
#include "editor/editor_package.h"

namespace vellumor::editor {

const char* packageName() { return "editor"; }

}  // namespace vellumor::editor
