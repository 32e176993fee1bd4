// The context strip: while text is edited, the format items (line style chip, bold, italic,
// strike, code, link, formula, the three lists, and for a text box its size, line spacing and
// delete); for a PDF text selection "Copy"; for a lasso selection or a chosen picture their
// delete. The bars show the items; the style menu and the line spacing open over them.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editor/popup_place.h"
#include "toolkit/geometry.h"
#include "toolkit/view.h"

namespace vellumor::editor {

class InkPage;

void attachFormatStrip(InkPage& page);
// The strip's controls for what is edited or selected now; empty when the strip hides. The
// bars place the text part; the rest is here for callers without them.
std::vector<std::unique_ptr<toolkit::View>> contextItems(InkPage& page);
// The labels (tooltips) of the format items in order: 12 for a page text, 20 for a box.
std::vector<std::string> formatLabels(bool box, const std::string& lineStyle = "Normal text");
// Opens or closes the strip's popups: style (the line styles) or box (line spacing), hanging
// from the control that opens it (`anchor`, the chip or the line spacing button; without one,
// from the strip's start).
void toggleStripPopup(InkPage& page, PopupKind kind, const toolkit::View* anchor = nullptr);
// Closes the open strip popup, if one is.
void closeStripPopup(InkPage& page);
// The open strip popup (style, box or the text menu), none when none is.
std::optional<PopupKind> stripPopup(const InkPage& page);
// The text field's context menu (Cut, Copy, Paste, Select all) at a root point.
void openTextMenu(InkPage& page, toolkit::Point root);

}  // namespace vellumor::editor
