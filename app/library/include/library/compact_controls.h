// The desk layout's compact controls live in the design system, which the note editor's bar
// shares; the home screen keeps its names for them.
#pragma once

#include "shell/compact_controls.h"

namespace vellumor::library {

using shell::CButton;
using shell::CButtonOptions;
using shell::cNoteTab;
using shell::cRule;
using shell::CTab;
using shell::deskC;
using shell::deskFor;
using shell::NoteTabInfo;

}  // namespace vellumor::library
