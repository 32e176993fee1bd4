/*
 * Joins an error's headline, message and stack into one text, shows it in a padded box and
 * registers that builder with the host.
 */
#include "shell/error_view.h"

#include "shell/design.h"
#include "toolkit/host.h"
#include "toolkit/views.h"

namespace vellumor::shell {

using namespace toolkit;

std::string errorViewText(const ErrorDetails& details) {
  std::string text = std::string(kErrorHeadline) + "\n\n" + details.message + "\n\n";
  // Stops at kMaxStack entries; the newline goes before all but the first, so the text does not
  // end in one.
  for (size_t i = 0; i < details.stack.size() && i < ErrorDetails::kMaxStack; ++i) {
    if (i) text += "\n";
    text += details.stack[i];
  }
  return text;
}

std::unique_ptr<View> buildErrorView(const ErrorDetails& details) {
  TextStyle style = Ds::small(Ds::muted);
  style.size = 11;
  return std::make_unique<BoxView>(Decoration::filled(Ds::paper), TextView::utf8(errorViewText(details), style),
                                   Insets::all(16));
}

void installErrorView() { Host::instance().setErrorViewBuilder(buildErrorView); }

}  // namespace vellumor::shell
