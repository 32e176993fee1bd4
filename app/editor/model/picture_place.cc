/*
 * Pure calculations for pictures placed in a note: how large one is shown and decoded, which file
 * its source string stands for, what size its header bytes claim, and how a drag moves or
 * stretches it. The functions share no state and open no files; callers pass in numbers, names or
 * bytes. Input that cannot be used comes back as an empty optional or a zero size, except that
 * resizePicture returns the rectangle it was given. assetSource and assetFile are a pair: the
 * first builds the "assets/..." string, the second turns it into a path.
 */
#include "editor/picture_place.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace vellumor::editor {

// Shrinks to the width limit for the page kind but never enlarges; the height follows in
// proportion, so the aspect ratio holds.
PictureSize placedSize(double pixelWidth, double pixelHeight, bool pdfPage) {
  // Written as a negated test so that a NaN side is refused along with zero and negative ones.
  if (!(pixelWidth > 0) || !(pixelHeight > 0)) return {};
  const double w = std::min(pixelWidth, pdfPage ? kPdfPictureWidth : kFlowPictureWidth);
  return {w, pixelHeight * w / pixelWidth};
}

std::pair<int, int> decodeSize(int pixelWidth, int pixelHeight) {
  if (pixelWidth <= 0 || pixelHeight <= 0) return {0, 0};
  const int w = std::min(pixelWidth, kDecodeWidth);
  // The product is taken in double because height times width could overflow an int.
  const int h = static_cast<int>(std::lround(double(pixelHeight) * w / pixelWidth));
  // A very wide, flat picture can round to height 0; one row is the least a decoder can be asked
  // for.
  return {w, std::max(1, h)};
}

std::optional<std::string> pictureExtension(const std::filesystem::path& picked) {
  // A name without any "." says nothing of its kind: its bytes decide, and it is kept as png.
  if (picked.filename().string().find('.') == std::string::npos && !picked.filename().empty()) return "png";
  std::string ext = picked.extension().string();
  // Both "photo." (extension ".") and ".png" (a leading dot starts no extension) end here.
  if (ext.size() < 2) return std::nullopt;
  ext.erase(0, 1);
  // Lowers ASCII letters by hand, so the result does not depend on the locale.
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

// Accepts one plain name directly under "assets/". Separators, a colon, control characters and a
// leading dot are refused, so the result cannot name a subfolder, a drive or a parent folder.
std::optional<std::filesystem::path> assetFile(const std::filesystem::path& noteDir,
                                               std::string_view source) {
  constexpr std::string_view kPrefix = "assets/";
  if (source.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
  const std::string_view name = source.substr(kPrefix.size());
  if (name.empty() || name == "." || name == ".." || name.size() > 255) return std::nullopt;
  for (char ch : name) {
    const auto u = static_cast<unsigned char>(ch);
    if (u < 0x20 || ch == '/' || ch == '\\' || ch == ':' || u == 0x7F) return std::nullopt;
  }
  if (name.front() == '.') return std::nullopt;
  return noteDir / "assets" / std::string(name);
}

namespace {
// Each byte goes through uint8_t first, since a plain char of 0xFF may be negative and would smear
// its sign over the upper bits. The readers do no bounds check; callers test the length
// beforehand.
std::uint32_t be16(std::string_view b, std::size_t i) {
  return (std::uint32_t(std::uint8_t(b[i])) << 8) | std::uint8_t(b[i + 1]);
}
std::uint32_t be32(std::string_view b, std::size_t i) { return (be16(b, i) << 16) | be16(b, i + 2); }
std::uint32_t le16(std::string_view b, std::size_t i) {
  return std::uint8_t(b[i]) | (std::uint32_t(std::uint8_t(b[i + 1])) << 8);
}
std::uint32_t le24(std::string_view b, std::size_t i) { return le16(b, i) | (std::uint32_t(std::uint8_t(b[i + 2])) << 16); }
std::uint32_t le32(std::string_view b, std::size_t i) { return le16(b, i) | (le16(b, i + 2) << 16); }

// Takes 64-bit sides so that a full 32-bit header value is compared with the limit before it is
// narrowed to int.
std::optional<std::pair<int, int>> sized(std::int64_t w, std::int64_t h) {
  // Sides past this are not pictures a page can hold; the decoder is never asked.
  constexpr std::int64_t kMaxSide = 1 << 16;
  if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) return std::nullopt;
  return std::make_pair(static_cast<int>(w), static_cast<int>(h));
}
}  // namespace

// Goes by the signature in the bytes, not by a file name. Every branch checks the length before it
// reads its fields.
std::optional<std::pair<int, int>> imageHeaderSize(std::string_view b) {
  if (b.size() >= 24 && b.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8) && b.substr(12, 4) == "IHDR")
    return sized(be32(b, 16), be32(b, 20));
  if (b.size() >= 10 && (b.substr(0, 6) == "GIF87a" || b.substr(0, 6) == "GIF89a")) return sized(le16(b, 6), le16(b, 8));
  if (b.size() >= 26 && b.substr(0, 2) == "BM") {
    // BMP stores a negative height for rows running top to bottom. Widening before the negation
    // keeps the lowest 32-bit value from overflowing.
    const auto h = static_cast<std::int32_t>(le32(b, 22));
    return sized(static_cast<std::int32_t>(le32(b, 18)), h < 0 ? -std::int64_t(h) : h);
  }
  if (b.size() >= 30 && b.substr(0, 4) == "RIFF" && b.substr(8, 4) == "WEBP") {
    const std::string_view kind = b.substr(12, 4);
    if (kind == "VP8 " && b.size() >= 30) return sized(le16(b, 26) & 0x3FFF, le16(b, 28) & 0x3FFF);
    if (kind == "VP8L" && b.size() >= 25) {
      // Two 14-bit fields, each stored less one: 100 by 50 is 99 | 49 << 14 = 802915, which
      // unpacks to 99 + 1 and 49 + 1.
      const std::uint32_t v = le32(b, 21);
      return sized((v & 0x3FFF) + 1, ((v >> 14) & 0x3FFF) + 1);
    }
    if (kind == "VP8X") return sized(le24(b, 24) + 1, le24(b, 27) + 1);
    return std::nullopt;
  }
  if (b.size() >= 4 && std::uint8_t(b[0]) == 0xFF && std::uint8_t(b[1]) == 0xD8) {
    std::size_t i = 2;
    while (i + 4 <= b.size()) {
      if (std::uint8_t(b[i]) != 0xFF) return std::nullopt;
      const std::uint8_t m = std::uint8_t(b[i + 1]);
      // Extra 0xFF bytes may pad the space before a marker, so step one byte and look again.
      if (m == 0xFF) {
        ++i;
        continue;
      }
      // These markers stand alone, with no length field to skip by.
      if (m == 0xD8 || (m >= 0xD0 && m <= 0xD7) || m == 0x01) {
        i += 2;
        continue;
      }
      const std::uint32_t len = be16(b, i + 2);
      if (len < 2) return std::nullopt;
      // C4, C8 and CC lie inside the frame range but do not carry a picture size.
      const bool frame = m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
      if (frame) {
        if (i + 9 > b.size()) return std::nullopt;
        // A JPEG frame header holds the height before the width, hence the swapped offsets.
        return sized(be16(b, i + 7), be16(b, i + 5));
      }
      if (m == 0xDA || m == 0xD9) return std::nullopt;  // image data before any frame header
      // The length counts its own two bytes but not the marker: at i = 2 with length 16, the next
      // marker is at 20.
      i += 2 + len;
    }
  }
  return std::nullopt;
}

// Keeps 40 units of the picture's width inside the bounds: with leftBound 0 and width 200, left
// stops at -160. The top stops at 0, and there is no limit downwards.
notes::Rect movePicture(const notes::Rect& r, double dx, double dy, double leftBound,
                        double rightBound) {
  const double w = r.width(), h = r.height();
  double left = r.left + dx, top = r.top + dy;
  constexpr double kStay = 40;
  if (left < leftBound + kStay - w) left = leftBound + kStay - w;
  if (left > rightBound - kStay) left = rightBound - kStay;
  if (top < 0) top = 0;
  return {left, top, left + w, top + h};
}

notes::Rect resizePicture(const notes::Rect& r, double dx, double dy) {
  if (!(r.width() > 0) || !(r.height() > 0)) return r;
  const double a = r.width() / r.height();
  // The axis asking for the larger picture wins. For 200 by 100 with dx 10 and dy 30 the
  // candidates are 210 and 130 * 2 = 260, so it becomes 260 by 130 unless kPictureMin is larger.
  // The minimum applies to the width alone.
  const double w = std::max({r.width() + dx, (r.height() + dy) * a, kPictureMin});
  return {r.left, r.top, r.left + w, r.top + w / a};
}

}  // namespace vellumor::editor
