// Canvas pages of the note editor: where a page's map lives, and how a page shows it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "canvas/canvas.h"
#include "editor/editor_state.h"
#include "toolkit/canvas.h"

namespace vellumor::canvas {
class CanvasEditor;
}
#include "toolkit/view.h"

namespace vellumor::editor {

// "pages/<id>.canvas" in the note folder; none when the page id would leave the folder.
std::optional<std::filesystem::path> mapFile(const std::filesystem::path& folder, const PageEntry& entry);

// Blocking: the page's map (a missing or unreadable file reads as an empty map).
std::shared_ptr<const canvas::CanvasDoc> readMap(const std::filesystem::path& folder, const PageEntry& entry);

// Pushes the full-screen canvas editor over `host`: on the navigator above it, or, when the
// host is shown without one, on a navigator of its own laid over it while the editor is open.
// The editor shown, or null.
canvas::CanvasEditor* pushCanvasEditor(toolkit::View& host, const canvas::CanvasDoc& doc, const std::string& title,
                                       std::function<void(const canvas::CanvasDoc&)> onChanged, std::uint32_t accent);

// The title the canvas editor shows: the note's title, "Canvas" when that is blank.
std::string mapTitle(const std::string& noteTitle);

// Paints a canvas page's card in page-local units (720 wide, `height` high): the map's preview
// inset 24 left, top and right and 72 below, and the "Open canvas" pill.
void paintMapCard(toolkit::Canvas& canvas, const Pg& page, double height, std::uint32_t accent);

// The preview alone, scaled into `box`; "Empty canvas" without cards.
void paintMapPreview(toolkit::Canvas& canvas, const canvas::CanvasDoc& doc, const toolkit::Rect& box,
                     std::uint32_t accent);

}  // namespace vellumor::editor
