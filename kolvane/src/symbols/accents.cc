/*
 * Builds the accent table on the first call, main rows before combining rows, and returns that
 * same table on later calls. Entries keep this order, and a command repeated among the main rows
 * takes its last values.
 */
#include <span>

#include "detail/tables.h"
#include "kolvane/symbols/symbols.h"

namespace kolvane::symbols {

const OrderedTable<AccentInfo>& accents() {
  static const OrderedTable<AccentInfo> t = [] {
    OrderedTable<AccentInfo> m;
    for (const auto& r : std::span(detail::kMainAccentRows, detail::kMainAccentCount))
      m.set(r.command, {r.accent, r.stretchy, r.under, r.textMode, r.mathMode});
    // Combining accents are math-only and never replace a main-table command.
    for (const auto& r : std::span(detail::kCombiningAccentRows, detail::kCombiningAccentCount))
      if (!m.contains(r.command)) m.set(r.command, {r.accent, r.stretchy, r.under, false, true});
    return m;
  }();
  return t;
}

}  // namespace kolvane::symbols
