// Reading an embedded file with one copy of its data in memory: the decoded stream goes straight
// into the result, which grows with the data actually read (the file's stated size is a claim
// and is only used to stop growing once the data reaches it). For large embedded archives,
// where WorkerDocument::attachmentBytes briefly holds the data twice.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "pdf/document.h"
#include "pdf/result.h"

namespace vellumor::pdf {

// The data of the embedded file at `index` (the order of WorkerDocument::attachmentName). Errors:
// Format when there is no such file or its data cannot be decoded; Limit above `limit` bytes
// (found while reading: nothing beyond limit + one chunk is ever held).
Result<std::vector<std::uint8_t>> readAttachmentData(WorkerDocument& doc, int index,
                                                     std::uint64_t limit = std::uint64_t(1) << 34);

// The index of the first embedded file named `name` (UTF-8, as WorkerDocument::attachmentName
// gives it), or -1. One walk of the name tree.
int attachmentIndex(WorkerDocument& doc, std::string_view name);

}  // namespace vellumor::pdf
