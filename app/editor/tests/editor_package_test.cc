/*
 * Checks that the editor package links and reports its name correctly.
 */
#include "editor/editor_package.h"

#include <gtest/gtest.h>

#include <string>

TEST(EditorPackage, Links) { EXPECT_EQ(std::string(vellumor::editor::packageName()), "editor"); }
