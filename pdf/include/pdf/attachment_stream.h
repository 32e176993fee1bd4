// Reading an embedded file with one copy of its data in memory: the decoded stream goes straight
// into the result, sized from the file's stated size (/Params /Size) when it has one. For large
// embedded archives, where WorkerDocument::attachmentBytes briefly holds the data twice.
#pragma once

#include <cstdint>
#include <vector>

#include "pdf/document.h"
#include "pdf/result.h"

namespace vellumor::pdf {

// The data of the embedded file at `index` (the order of WorkerDocument::attachmentName). Errors:
// Format when there is no such file or its data cannot be decoded; Limit above `limit` bytes.
Result<std::vector<std::uint8_t>> readAttachmentData(WorkerDocument& doc, int index,
                                                     std::uint64_t limit = std::uint64_t(1) << 34);

}  // namespace vellumor::pdf
