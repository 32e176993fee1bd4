#include "lab_wiring.h"

#include <gtest/gtest.h>

#include "notes/document.h"
#include "shell/lab.h"

namespace vellumor::app {
namespace {

// With the sheet flag on (as the app runs), a text box far right on the page still gets its
// full width; without the wiring it would be squeezed to the narrowest box.
TEST(LabWiring, TheSheetFlagReachesTheNotes) {
  notes::setSheetMode(false);
  ASSERT_EQ(notes::TextBox::autoWidthAt({700, 0}, false), 48);
  shell::Lab lab;
  ASSERT_TRUE(lab["sheet"]);
  wireLabFlags(lab);
  EXPECT_EQ(notes::TextBox::autoWidthAt({700, 0}, false), 600);
  notes::setSheetMode(false);
}

}  // namespace
}  // namespace vellumor::app
