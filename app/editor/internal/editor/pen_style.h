// The device's pen settings, kept by the device state under "pen" for all notes: the base
// width of pen lines, pressure, snapping of drawn shapes and the highlighter width.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vellumor::editor {

class InkPage;

struct PenStyle {
  double size = 3.0;     // 0.5 .. 20 when read
  bool pressure = true;
  bool snap = true;
  double marker = 16.0;  // 4 .. 40 when read

  // Reading never fails: a key with a wrong type or out of range takes its default alone.
  static PenStyle fromJson(std::optional<std::string_view> stored);
  // {"size":3.0,"pressure":true,"snap":true,"marker":16.0}: these keys in this order, both
  // widths as floating-point numbers.
  std::string toJson() const;
  PenStyle copyWith(std::optional<double> size, std::optional<bool> pressure = std::nullopt,
                    std::optional<bool> snap = std::nullopt,
                    std::optional<double> marker = std::nullopt) const;

  friend bool operator==(const PenStyle&, const PenStyle&) = default;
};

// The widths the pen panel offers, and the highlighter widths of the tool shelf.
inline constexpr double kPenWidths[] = {1.5, 2.2, 3.0, 4.5, 7.0};
inline constexpr double kMarkerWidths[] = {8.0, 16.0};

// The editor's pen style: read from the stored object its screen was opened with.
PenStyle penStyleOf(const InkPage& page);
// Makes a style the editor's (its pen input draws with it from the next stroke) and hands it to
// the screen's store callback, when there is one.
void setPenStyle(InkPage& page, const PenStyle& style);
// Gives a new editor's pen input the stored style (the default one when none was stored).
void adoptStoredPenStyle(InkPage& page);

}  // namespace vellumor::editor
