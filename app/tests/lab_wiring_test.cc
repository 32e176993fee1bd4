#include "lab_wiring.h"

#include <gtest/gtest.h>

#include "notes/document.h"
#include "shell/lab.h"

namespace vellumor::app {
namespace {

// With the sheet flag on (as the app runs), a text box far right on the page still gets its
// full width; without the wiring it would be squeezed to the narrowest box.
TEST(LabWiring, TheSheetFlagReachesTheNotes) {
  ASSERT_EQ(notes::TextBox::autoWidthAt({700, 0}, false, false), 48);
  shell::Lab lab;
  ASSERT_TRUE(lab["sheet"]);
  wireLabFlags(lab);
  EXPECT_EQ(notes::TextBox::autoWidthAt({700, 0}, false, sheetShown()), 600);
  // Switched off in the settings, and on again: the notes follow each change.
  lab.set("sheet", false);
  EXPECT_EQ(notes::TextBox::autoWidthAt({700, 0}, false, sheetShown()), 48);
  lab.set("sheet", true);
  EXPECT_EQ(notes::TextBox::autoWidthAt({700, 0}, false, sheetShown()), 600);
  EXPECT_THROW(lab.set("nope", true), std::out_of_range);
}

}  // namespace
}  // namespace vellumor::app
