// The shared temporary folder, with the path as a member as these tests spell it. Each is new
// and empty: a folder named after a reused process id could hold another run's note.
#pragma once

#include <filesystem>

#include "testing/temp_dir.h"

namespace vellumor::editor::testing {

struct TempDir {
  vellumor::testing::TempDir owner{"editor-test"};
  std::filesystem::path path = owner.path();
};

}  // namespace vellumor::editor::testing
