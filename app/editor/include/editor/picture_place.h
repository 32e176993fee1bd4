// Pictures on a page: the size a new picture is placed at, the size it is decoded at, and the
// checks that keep picture files inside the note's own "assets" folder.
#pragma once

#include <filesystem>
#include <optional>
#include <utility>
#include <string>
#include <string_view>

#include "notes/document.h"

namespace vellumor::editor {

// A new picture keeps its pixel size as page units, narrowed to fit the page's text column.
inline constexpr double kFlowPictureWidth = 672;
inline constexpr double kPdfPictureWidth = 360;
// A new picture stands centred across the 720-unit page.
inline double pictureLeft(double width) { return (720 - width) / 2; }
inline constexpr int kDecodeWidth = 2400;
inline constexpr double kPictureMin = 32;

struct PictureSize {
  double width = 0, height = 0;
};
PictureSize placedSize(double pixelWidth, double pixelHeight, bool pdfPage);
// The decode size of a picture file: at most 2400 wide, the height to the nearest pixel.
std::pair<int, int> decodeSize(int pixelWidth, int pixelHeight);

// The lower-case extension of a picked picture file when it is one the editor reads (png, jpg,
// jpeg, gif, webp, bmp), "png" for a file name without any "."; none for anything else, which
// then never names a file.
std::optional<std::string> pictureExtension(const std::filesystem::path& picked);
// "assets/" + 32 hex digits + "." + extension.
std::string assetSource(std::string_view id, std::string_view extension);
// The file a stored picture source names, only when it is a plain file name directly inside
// the note's "assets" folder: absolute paths, "..", "." and deeper or odd names give none.
std::optional<std::filesystem::path> assetFile(const std::filesystem::path& noteDir,
                                               std::string_view source);

// The pixel size a picture file's header states (PNG, JPEG, GIF, WebP, BMP); none for anything
// else or a header that is cut short or states no size.
std::optional<std::pair<int, int>> imageHeaderSize(std::string_view bytes);

// A picture rectangle moved by (dx, dy), then put back so that at least 40 units of it stay
// between the page's left and right bounds and its top stays on the page.
notes::Rect movePicture(const notes::Rect& r, double dx, double dy, double leftBound,
                        double rightBound);
// A picture resized by dragging its bottom right corner by (dx, dy): the top left corner and
// the aspect stay, and it never gets narrower than 32 units.
notes::Rect resizePicture(const notes::Rect& r, double dx, double dy);

}  // namespace vellumor::editor
