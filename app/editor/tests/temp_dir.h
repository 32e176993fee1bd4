#pragma once

#include <filesystem>

#include "testing/temp_dir.h"

namespace vellumor::editor::testing {

// A new, empty folder for one test (made by mkdtemp), with the path as a member as these tests
// spell it. Never named from the process id: ids come back, and a folder an earlier run left
// behind would hand its note to a later test.
struct TempDir {
  vellumor::testing::TempDir owner{"editor-test"};
  std::filesystem::path path = owner.path();
};

}  // namespace vellumor::editor::testing
