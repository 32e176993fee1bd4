#pragma once

#include <cstddef>
#include <string_view>

namespace kolvane {

// Length in UTF-16 code units of the first extended grapheme cluster (UAX #29, Unicode 16.0.0)
// of `text`, looking at no more than `limit` code units. At least 1 for a non-empty text.
size_t graphemeClusterLength(std::u16string_view text, size_t limit = 64);

}  // namespace kolvane
