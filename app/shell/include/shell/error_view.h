// What a screen that failed shows instead of itself: the exception and where it came from.
#pragma once

#include <memory>
#include <string>

#include "toolkit/error_boundary.h"
#include "toolkit/view.h"

namespace vellumor::shell {

inline constexpr const char* kErrorHeadline = "Something went wrong on this screen.";

// The headline, a blank line, the exception's text, a blank line and at most 8 stack lines.
std::string errorViewText(const toolkit::ErrorDetails& details);
std::unique_ptr<toolkit::View> buildErrorView(const toolkit::ErrorDetails& details);
// Makes buildErrorView the host's error view.
void installErrorView();

}  // namespace vellumor::shell
