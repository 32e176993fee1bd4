#pragma once

namespace vellumor::editor {

// The package's name as it appears in logs.
const char* packageName();

}  // namespace vellumor::editor
