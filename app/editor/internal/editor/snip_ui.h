// The screen snip: a drag over the pages copies that region, rendered from the pages, as a PNG
// picture to the clipboard (or, when the clipboard takes none, offers to save it).
#pragma once

namespace vellumor::editor {

class InkPage;

// Switches snip mode on or off.
void toggleSnip(InkPage& page);
bool snipping(const InkPage& page);

}  // namespace vellumor::editor
