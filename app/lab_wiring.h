// The lab flags that reach below the shell: the composition root hands each to the package that
// acts on it, at start and again whenever the settings screen switches one.
#pragma once

namespace vellumor::shell {
class Lab;
}  // namespace vellumor::shell

namespace vellumor::app {

void wireLabFlags(shell::Lab& lab);
// The flag "sheet" as wired above; callable from any thread.
bool sheetShown();

}  // namespace vellumor::app
