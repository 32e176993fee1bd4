// What the home screen's cards show besides their names: the automatic colour and subject
// glyph of a name, the line pattern of a subject cover, the ruled paper behind a note's text,
// and the wording of times and counts. All pure functions of their inputs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "shell/icons.h"
#include "toolkit/canvas.h"

namespace vellumor::library {

// One of seven colours, chosen by the sum of the name's UTF-16 code units.
toolkit::Color autoColour(std::string_view name);

// The two-tone glyph pair (front, back) for a subject's name, by keyword.
std::pair<shell::Icon, shell::Icon> subjectGlyph(std::string_view name);
// Which keyword rule matched (1-based; 15 is the fallback), for tests.
int subjectGlyphRule(std::string_view name);

// The seed of a name's cover pattern and what it gives.
struct PatternSeed {
  std::uint32_t hash = 7;
  int kind = 0;  // 0 dots, 1 diagonals, 2 rings, 3 tiles
  int ox = 0, oy = 0;
};
PatternSeed patternSeed(std::string_view name);

// Paints the name's pattern over a w x h box at the origin (clipped to it).
void paintCoverPattern(toolkit::Canvas& canvas, toolkit::Size size, std::string_view name,
                       toolkit::Color colour);
shell::CoverPainter coverPattern(std::string name, toolkit::Color colour);

// Rules every 20 px from y 36, in the colour at 13 %.
void paintRuledPaper(toolkit::Canvas& canvas, toolkit::Size size, toolkit::Color colour);

// Times are microseconds since the epoch; days, months and years are local.
std::string timeAgo(std::int64_t time, std::int64_t now);
// "Today", "Yesterday", else "5 Mar" (with the year when it is not now's).
std::string shortDate(std::int64_t time, std::int64_t now);
// "1 note", "0 notes", "2 topics".
std::string countText(long n, std::string_view word);
// "2 topics, 1 note"; "3 topics"; "4 notes"; "0 notes".
std::string folderCounts(int folders, int notes);

// The trash page's line under an entry's name.
std::string trashLine(std::int64_t deletedMillis, std::string_view place, std::int64_t nowMicros);

// Microseconds since the epoch, from the system clock.
std::int64_t nowMicros();

}  // namespace vellumor::library
