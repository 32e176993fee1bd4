// The PDF text layer's part of the editor screen: selection, copying and links on PDF pages.
#pragma once

#include <optional>
#include <string>

#include "toolkit/events.h"

namespace vellumor::editor {

class InkPage;

void attachPdfText(InkPage& page);
// Pointer events in page-area pixels; true when the text layer took the event.
bool pdfTextPointer(InkPage& page, const toolkit::PointerEvent& local);
bool pdfTextKey(InkPage& page, const toolkit::KeyEvent& e);
std::optional<std::u16string> pdfSelectedText(const InkPage& page);

}  // namespace vellumor::editor
