// The colour dots of the editor's bars and the colour panel: the colours pinned for the pen and
// the highlighter (kept by the device, not the note), the two fixed palettes with their colour
// names, and what a chosen colour applies to (new lines, a PDF selection to highlight, selected
// words to colour). Colours are 32-bit ARGB values, compared as such. UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace toolkit {
class View;
}

namespace vellumor::editor {

class InkPage;

struct Swatch {
  const char* name;
  std::uint32_t colour;
};
struct Family {
  const char* name;
  std::vector<Swatch> swatches;
};
// Pen and text colours (6 families, 19 swatches) and highlighter colours (3 families, 12).
const std::vector<Family>& penPalette();
const std::vector<Family>& highlighterPalette();
// The first swatch of the palette with that colour, "Colour" when none has it.
std::string colourName(std::uint32_t colour, const std::vector<Family>& palette);

inline constexpr std::uint32_t kInkBlack = 0xFF111111;
inline constexpr std::uint32_t kHighlightYellow = 0xFFFEEAB7;
const std::vector<std::uint32_t>& defaultPenPins();
// Yellow, then the pale forms of blue, green, pink and violet.
const std::vector<std::uint32_t>& highlightColours();

// White mixed 33 % towards the colour, channel by channel.
std::uint32_t paleOf(std::uint32_t colour);
// a mixed t of the way towards b, channel by channel (alpha too), rounded.
std::uint32_t mixArgb(std::uint32_t a, std::uint32_t b, double t);
// Relative luminance of the colour (sRGB), 0..1.
double luminanceOf(std::uint32_t colour);

// Stored pins (any integers) become colours; nothing stored or an empty list gives a copy of the
// defaults. Integers outside 32 bits are dropped.
std::vector<std::uint32_t> pinnedColours(const std::optional<std::vector<std::int64_t>>& stored,
                                         const std::vector<std::uint32_t>& defaults);
// Pins an unpinned colour while fewer than 8 are pinned, unpins a pinned one while more than one
// is; true when the list changed.
bool togglePinIn(std::vector<std::uint32_t>& pins, std::uint32_t colour);
// The row of dots: the pins, and the colour in use at the end when no pin has it (only when no
// selection is being coloured).
std::vector<std::uint32_t> dotRow(const std::vector<std::uint32_t>& pins, std::uint32_t current, bool selectionMode);
// "ink:ff111111", "hl:fffeeab7", "text:...".
std::string dotKey(const std::string& word, std::uint32_t colour);

// What a dot applies to.
struct DotMode {
  bool textField = false;           // a text field holds a selection
  bool highlightSelection = false;  // a PDF selection, or a text selection with the highlighter
  bool highlighter = false;         // the dots show highlighter colours
  bool colourWords = false;         // the selected words are coloured
  friend bool operator==(const DotMode&, const DotMode&) = default;
};
DotMode dotModeFor(bool textSelection, bool pdfSelection, bool highlighterTool);
DotMode dotMode(const InkPage& page);

// The text tools' part: whether a text field holds a selection, and colouring or highlighting it.
struct TextColouring {
  std::function<bool()> selected;
  std::function<void(std::uint32_t)> colour;
  std::function<void(std::uint32_t)> highlight;
};
void setTextColouring(InkPage& page, TextColouring colouring);

void attachColourDots(InkPage& page);
// The pins of a tool as the editor holds them (read from the device at first use).
const std::vector<std::uint32_t>& pinsOf(InkPage& page, bool highlighter);
void togglePin(InkPage& page, std::uint32_t colour, bool highlighter);
// Applies a colour as the dot mode says.
void applyColour(InkPage& page, std::uint32_t colour);

// The row of dots for a cell width (null when the dots hide: eraser without a selection); the
// "More colours" dot ends it unless `narrow`, where the bar places that dot itself.
std::unique_ptr<toolkit::View> colourDots(InkPage& page, double cell, bool narrow);
std::unique_ptr<toolkit::View> moreColoursDot(InkPage& page, double cell);
bool moreColoursShown(const InkPage& page);
// The classic bar's cell: 44 at narrow windows, else (bar width - 560) / 7 within 24..34.
double classicDotCell(double barWidth, bool narrow);
// Changes whenever the dots or the panel would look different.
std::string dotsSignature(const InkPage& page);
// Opens (or closes) the colour panel at the "More colours" dot, in its palette view.
void openColourPanel(InkPage& page);
// The panel's title for a dot mode.
std::string colourPanelTitle(const DotMode& mode);

}  // namespace vellumor::editor
