/*
 * Works out picture sizes, asset names and the rectangles for moving and resizing pictures on a
 * page. These are plain calculations that never touch the disk, and bad input gives an empty or
 * unchanged result instead of an error.
 */
#include "editor/picture_place.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vellumor::editor {

PictureSize placedSize(double pixelWidth, double pixelHeight, bool pdfPage) {
  // Written as !(x > 0) so that NaN is turned away along with zero and negatives.
  if (!(pixelWidth > 0) || !(pixelHeight > 0)) return {};
  const double w = std::min(pixelWidth, pdfPage ? kPdfPictureWidth : kFlowPictureWidth);
  return {w, pixelHeight * w / pixelWidth};
}

std::pair<int, int> decodeSize(int pixelWidth, int pixelHeight) {
  if (pixelWidth <= 0 || pixelHeight <= 0) return {0, 0};
  const int w = std::min(pixelWidth, kDecodeWidth);
  // Multiplying as double avoids int overflow on large pictures. A very wide, flat one could round
  // to height 0, hence the minimum of 1 below.
  const int h = static_cast<int>(std::lround(double(pixelHeight) * w / pixelWidth));
  return {w, std::max(1, h)};
}

std::optional<std::string> pictureExtension(const std::filesystem::path& picked) {
  std::string ext = picked.extension().string();
  // Covers both no extension and a lone dot, as in "photo.".
  if (ext.size() < 2) return std::nullopt;
  ext.erase(0, 1);
  for (char& ch : ext) ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
  static constexpr std::array<std::string_view, 6> kKinds = {"png", "jpg", "jpeg", "gif", "webp", "bmp"};
  if (std::find(kKinds.begin(), kKinds.end(), ext) == kKinds.end()) return std::nullopt;
  return ext;
}

std::string assetSource(std::string_view id, std::string_view extension) {
  std::string s = "assets/";
  s.append(id).append(".").append(extension);
  return s;
}

// Takes what assetSource makes, such as "assets/a1.png", and allows just one plain file name after
// the prefix, so the result stays directly inside the note's assets folder.
std::optional<std::filesystem::path> assetFile(const std::filesystem::path& noteDir,
                                               std::string_view source) {
  constexpr std::string_view kPrefix = "assets/";
  if (source.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
  const std::string_view name = source.substr(kPrefix.size());
  if (name.empty() || name == "." || name == ".." || name.size() > 255) return std::nullopt;
  for (char ch : name) {
    // Where char is signed, UTF-8 bytes are negative and would fail the < 0x20 test without this
    // cast.
    const auto u = static_cast<unsigned char>(ch);
    if (u < 0x20 || ch == '/' || ch == '\\' || ch == ':' || u == 0x7F) return std::nullopt;
  }
  if (name.front() == '.') return std::nullopt;
  return noteDir / "assets" / std::string(name);
}

notes::Rect movePicture(const notes::Rect& r, double dx, double dy, double leftBound,
                        double rightBound) {
  const double w = r.width(), h = r.height();
  double left = r.left + dx, top = r.top + dy;
  constexpr double kStay = 40;
  // At least 40 units stay within the side bounds: a picture 200 wide with leftBound 0 stops at
  // left = -160, its right edge at 40. There is no limit downwards.
  if (left < leftBound + kStay - w) left = leftBound + kStay - w;
  if (left > rightBound - kStay) left = rightBound - kStay;
  if (top < 0) top = 0;
  return {left, top, left + w, top + h};
}

notes::Rect resizePicture(const notes::Rect& r, double dx, double dy) {
  if (!(r.width() > 0) || !(r.height() > 0)) return r;
  const double a = r.width() / r.height();
  // The largest candidate wins and the height follows from the ratio. Dragging 200 by 100 by (10,
  // 20) compares 210 with 120 * 2 = 240 and gives 240 by 120, if kPictureMin is no larger.
  const double w = std::max({r.width() + dx, (r.height() + dy) * a, kPictureMin});
  return {r.left, r.top, r.left + w, r.top + w / a};
}

}  // namespace vellumor::editor
