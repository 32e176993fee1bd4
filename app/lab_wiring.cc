#include "lab_wiring.h"

#include <atomic>

#include "shell/lab.h"

namespace vellumor::app {

namespace {

// The "sheet" flag as any thread may read it (the packing thread lays out text boxes by it).
std::atomic<bool>& sheetMirror() {
  static std::atomic<bool> on{false};
  return on;
}

}  // namespace

void wireLabFlags(shell::Lab& lab) {
  // "sheet": note pages are one endless sheet, so text boxes get the room of a wide page.
  sheetMirror().store(lab["sheet"]);
  lab.addListener([&lab] { sheetMirror().store(lab["sheet"]); });
}

bool sheetShown() { return sheetMirror().load(); }

}  // namespace vellumor::app
