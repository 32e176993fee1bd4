// The page ink file: a page's Doc as compact JSON ("v" 1, "strokes", "texts", then
// "highlights", "cuts" and "pictures" when not empty).
#pragma once

#include <string>
#include <string_view>

#include "document.h"
#include "result.h"

namespace vellumor::notes {

std::string inkFileText(const Doc& doc);

// Text boxes take `wide` (the page's sheet flag) and `sheet` (the endless sheet of the lab
// flag) from the caller, never from the file.
// Malformed JSON, a missing "strokes" list or a bad record: ErrorKind::Format.
Result<Doc> docFromInkFile(std::string_view text, bool wide, bool sheet = false);

}  // namespace vellumor::notes
