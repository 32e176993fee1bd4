#pragma once

#include <optional>
#include <string>

#include "kolvane/source/span.h"

namespace kolvane {

enum class Severity { error, warning };

struct Diagnostic {
  std::u16string code;
  std::u16string message;
  std::optional<SourceSpan> span;
  Severity severity = Severity::error;

  // "warning doubledBackslashes at [0, 6): Every backslash ..."; "null" for a missing span.
  std::u16string toString() const;
  friend bool operator==(const Diagnostic&, const Diagnostic&) = default;
};

}  // namespace kolvane
