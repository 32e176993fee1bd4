// A complete new file without the objects nothing refers to any more (removed embedded files,
// annotations and their appearances), for documents stripped of part of their content.
// Worker thread only, like everything in document.h.
#pragma once

#include <cstdint>
#include <vector>

#include "pdf/document.h"
#include "pdf/result.h"

namespace vellumor::pdf {

// Errors: Internal when writing fails, Limit when memory runs out.
Result<std::vector<std::uint8_t>> saveCompactToBytes(WorkerDocument& doc);

}  // namespace vellumor::pdf
