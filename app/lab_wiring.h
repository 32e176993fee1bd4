// The lab flags that reach below the shell: the composition root hands each to the package that
// acts on it, once at start (the flags are fixed for the run).
#pragma once

namespace vellumor::shell {
class Lab;
}  // namespace vellumor::shell

namespace vellumor::app {

void wireLabFlags(const shell::Lab& lab);

}  // namespace vellumor::app
