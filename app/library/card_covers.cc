/*
 * Turns a folder or note name into a colour, a pair of icons and a background pattern, and turns
 * times and counts into short labels. Each look is computed from the name alone, so a name keeps
 * its look without anything being stored. Icons go through a rule number and patterns through a
 * seed, which the painter reads to pick shapes and offsets. Times are microseconds since 1970, and
 * the current time is passed in, so one label uses one moment throughout.
 */
#include "library/card_covers.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>

#include "detail/text.h"
#include "toolkit/text.h"

namespace vellumor::library {

namespace {

// autoColour takes its sum modulo 7, so the length must stay seven; reordering the entries
// recolours existing names.
constexpr toolkit::Color kPalette[] = {
    toolkit::Color(0xFF4F7CF7), toolkit::Color(0xFF38C793), toolkit::Color(0xFFFF9F43),
    toolkit::Color(0xFFF4C95D), toolkit::Color(0xFF8B6FF7), toolkit::Color(0xFFF46AC2),
    toolkit::Color(0xFF22B8CF)};

// With exactArt set, the whole name "art" also matches. As a substring key it would catch "Earth"
// too.
struct GlyphRule {
  std::initializer_list<std::string_view> contains;
  char32_t front, back;
  bool exactArt = false;
};

// The first match wins, so order matters: "Biochemistry" meets "chemi" before "bio". Keys must be
// lower case, since the name is lowered before the search.
const GlyphRule kRules[] = {
    {{"physik", "physics"}, 0xE5E5, 0xE5E4},
    {{"chemi"}, 0xE79F, 0xE79E},
    {{"mathe", "math", "algebra", "geometr", "analysis", "statisti"}, 0xE539, 0xE538},
    {{"bio"}, 0xE925, 0xE924},
    {{"geschichte", "history"}, 0xEB7B, 0xEB7A},
    {{"geogra", "erdkunde"}, 0xE28D, 0xE28C},
    {{"kunst", "zeichn", "gestalt", "design"}, 0xE6F1, 0xE6F0, true},
    {{"musik", "music"}, 0xE341, 0xE340},
    {{"informatik", "computer", "program", "coding"}, 0xE1BD, 0xE1BC},
    {{"sport", "turnen"}, 0xE0B7, 0xE0B6},
    {{"wirtschaft", "economi", "business", "recht", "law"}, 0xE0B5, 0xE0B4},
    {{"religion", "ethik", "philosoph", "ethics"}, 0xE2DD, 0xE2DC},
    {{"deutsch", "german", "english", "englisch", "franz", "french", "italien", "spanis", "latein",
      "sprach", "language"},
     0xE4A3, 0xE4A2},
    {{"literatur", "lesen", "reading"}, 0xE0E7, 0xE0E6},
};

constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::tm localTm(std::int64_t micros) {
  // Rounding down keeps times before 1970 in the right second: -1 microsecond becomes second -1,
  // not 0.
  std::time_t t = static_cast<std::time_t>(std::floor(static_cast<double>(micros) / 1e6));
  std::tm out{};
  localtime_r(&t, &out);
  return out;
}

// Local midnight of the day of a time, in microseconds.
std::int64_t midnightOf(std::int64_t micros) {
  std::tm tm = localTm(micros);
  tm.tm_hour = tm.tm_min = tm.tm_sec = 0;
  // -1 lets mktime work out whether summer time holds at midnight, which can differ from the time
  // given on a day the clocks change.
  tm.tm_isdst = -1;
  return static_cast<std::int64_t>(std::mktime(&tm)) * 1000000;
}

std::string dateText(std::int64_t time, std::int64_t now) {
  const std::tm t = localTm(time);
  std::string s = std::to_string(t.tm_mday) + " " + kMonths[t.tm_mon];
  if (t.tm_year != localTm(now).tm_year) s += " " + std::to_string(t.tm_year + 1900);
  return s;
}

}  // namespace

// Adds up UTF-16 units, so letter order does not count: "ab" and "ba" both give 195, and 195 % 7
// picks index 6. An empty name gets the first colour.
toolkit::Color autoColour(std::string_view name) {
  std::uint64_t sum = 0;
  for (char16_t c : toolkit::toUtf16(name)) sum += c;
  return kPalette[sum % 7];
}

// Rule numbers start at 1; 15 means no match. That number and the limit of 14 in subjectGlyph
// follow the table's length and must change with it.
int subjectGlyphRule(std::string_view name) {
  const std::string lower = detail::toLower(std::string(name));
  for (int i = 0; i < static_cast<int>(std::size(kRules)); ++i) {
    const GlyphRule& r = kRules[i];
    if (r.exactArt && lower == "art") return i + 1;
    for (std::string_view k : r.contains)
      if (lower.find(k) != std::string::npos) return i + 1;
  }
  return 15;
}

std::pair<shell::Icon, shell::Icon> subjectGlyph(std::string_view name) {
  const int rule = subjectGlyphRule(name);
  const char32_t front = rule <= 14 ? kRules[rule - 1].front : 0xE24B;
  const char32_t back = rule <= 14 ? kRules[rule - 1].back : 0xE24A;
  return {shell::Icon{front, shell::IconFamily::Duotone}, shell::Icon{back, shell::IconFamily::Duotone}};
}

PatternSeed patternSeed(std::string_view name) {
  std::uint32_t h = 7;
  // The product is taken in 64 bits and then cut to 31. For "A", 7 * 31 + 65 = 282, giving kind 2
  // and offsets 9 and 8.
  for (char16_t c : toolkit::toUtf16(name)) h = static_cast<std::uint32_t>((std::uint64_t(h) * 31 + c) & 0x7FFFFFFFu);
  return {h, static_cast<int>(h % 4), static_cast<int>(h % 13), static_cast<int>((h / 13) % 13)};
}

void paintCoverPattern(toolkit::Canvas& canvas, toolkit::Size size, std::string_view name,
                       toolkit::Color colour) {
  const PatternSeed s = patternSeed(name);
  const double w = size.width, h = size.height;
  const toolkit::Color soft = colour.withOpacity(0.26);
  const toolkit::Paint stroke = toolkit::Paint::stroke(soft, 1.4, toolkit::StrokeCap::Round);
  canvas.save();
  canvas.clipRect({0, 0, w, h});
  switch (s.kind) {
    case 0:
      // Offsets are at most 12, less than the spacing of 14, so starting outside the edge leaves
      // no gap; the clip cuts the overhang.
      for (double x = -s.ox; x < w + 14; x += 14)
        for (double y = -s.oy; y < h + 14; y += 14) canvas.drawCircle({x, y}, 1.5, toolkit::Paint::fill(soft));
      break;
    case 1:
      // Lines rise at 45 degrees and so run h to the right; starting at -h fills the upper left
      // corner.
      for (double x = -h - s.ox; x < w + 12; x += 12) canvas.drawLine({x, h}, {x + h, 0}, stroke);
      break;
    case 2:
      for (double r = 22; r < w + 40; r += 15) canvas.drawCircle({w - s.ox, h + s.oy}, r, stroke);
      break;
    default: {
      int row = 0;
      for (double y = -s.oy; y < h + 18; y += 18, ++row) {
        int col = 0;
        for (double x = -s.ox; x < w + 18; x += 18, ++col) {
          const toolkit::Rect r{x, y, 9, 9};
          if ((row + col) % 2 == 0) canvas.drawRoundedRect(r, 2.5, stroke);
          else canvas.drawRoundedRect(r, 2.5, toolkit::Paint::fill(colour.withOpacity(0.12)));
        }
      }
    }
  }
  canvas.restore();
}

shell::CoverPainter coverPattern(std::string name, toolkit::Color colour) {
  return [name = std::move(name), colour](toolkit::Canvas& c, toolkit::Size s) {
    paintCoverPattern(c, s, name, colour);
  };
}

void paintRuledPaper(toolkit::Canvas& canvas, toolkit::Size size, toolkit::Color colour) {
  const toolkit::Paint p = toolkit::Paint::fill(colour.withOpacity(0.13));
  for (double y = 36; y < size.height; y += 20) canvas.drawRect({0, y, size.width, 1}, p);
}

// Goes by elapsed time, not the calendar: 30 hours gives "yesterday". A time in the future gives
// "just now".
std::string timeAgo(std::int64_t time, std::int64_t now) {
  const std::int64_t d = now - time;
  const std::int64_t minutes = d / 60000000;
  if (minutes < 1) return "just now";
  if (minutes < 60) return std::to_string(minutes) + " min ago";
  const std::int64_t hours = d / 3600000000LL;
  if (hours < 24) return std::to_string(hours) + " h ago";
  const std::int64_t days = d / 86400000000LL;
  if (days == 1) return "yesterday";
  if (days < 7) return std::to_string(days) + " days ago";
  return dateText(time, now);
}

// Compares local midnights, so 23:50 seen at 00:10 is "Yesterday" although only 20 minutes have
// passed.
std::string shortDate(std::int64_t time, std::int64_t now) {
  const std::int64_t d = (midnightOf(now) - midnightOf(time)) / 86400000000LL;
  if (d == 0) return "Today";
  if (d == 1) return "Yesterday";
  return dateText(time, now);
}

std::string countText(long n, std::string_view word) {
  std::string s = std::to_string(n) + " " + std::string(word);
  if (n != 1) s += "s";
  return s;
}

// Zero notes are named only when there are no folders either: 2 and 0 give "2 topics", 0 and 0
// give "0 notes".
std::string folderCounts(int folders, int notes) {
  std::string s;
  if (folders > 0) s = countText(folders, "topic");
  if (notes > 0 || folders == 0) s += (s.empty() ? "" : ", ") + countText(notes, "note");
  return s;
}

std::string trashLine(std::int64_t deletedMillis, std::string_view place, std::int64_t now) {
  // The deletion time comes in milliseconds, unlike now.
  const std::int64_t deleted = deletedMillis * 1000;
  std::string s = "Deleted " + timeAgo(deleted, now);
  if (!place.empty()) {
    std::string_view last = place;
    while (!last.empty() && last.back() == '/') last.remove_suffix(1);
    if (auto slash = last.rfind('/'); slash != std::string_view::npos) last = last.substr(slash + 1);
    s += ", from " + std::string(last);
  }
  // Only full days count: after 12.5 days, 18 are left. The clamp holds the number within 0 to 30
  // even if the clock was set back.
  const std::int64_t n = std::clamp<std::int64_t>(30 - (now - deleted) / 86400000000LL, 0, 30);
  s += ". " + std::to_string(n) + (n == 1 ? " day" : " days") + " left.";
  return s;
}

std::int64_t nowMicros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace vellumor::library
