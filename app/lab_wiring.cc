#include "lab_wiring.h"

#include "notes/document.h"
#include "shell/lab.h"

namespace vellumor::app {

void wireLabFlags(shell::Lab& lab) {
  // "sheet": note pages are one endless sheet, so text boxes get the room of a wide page.
  notes::setSheetMode(lab["sheet"]);
  lab.addListener([&lab] { notes::setSheetMode(lab["sheet"]); });
}

}  // namespace vellumor::app
