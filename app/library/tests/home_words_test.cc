// The pure pieces of the home screen: colours, glyphs, patterns, wording of times and counts,
// and the grid sizes.
#include <gtest/gtest.h>

#include <ctime>

#include "library/card_covers.h"
#include "library/home_grid.h"

namespace vellumor::library {
namespace {

// Local time of a calendar date, in microseconds.
std::int64_t at(int year, int month, int day, int hour = 12, int minute = 0, int second = 0) {
  std::tm tm{};
  // The tm struct counts years from 1900 and months from 0, so March 2026 is stored as 126 and 2.
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  // A negative value lets mktime work out whether daylight saving applies on that date; the 0 left
  // by tm{} would claim standard time and shift summer dates.
  tm.tm_isdst = -1;
  return static_cast<std::int64_t>(std::mktime(&tm)) * 1000000;
}

constexpr std::int64_t kSec = 1000000, kMin = 60 * kSec, kHour = 60 * kMin, kDay = 24 * kHour;

TEST(HomeWords, AutoColourAndGlyphRules) {
  EXPECT_EQ(autoColour("").argb, 0xFF4F7CF7u);
  EXPECT_EQ(autoColour("A").argb, 0xFFFF9F43u);
  // The name is used as written: the sum of "Physics" and "physics" differ by 32.
  EXPECT_NE(autoColour("Physics").argb, autoColour("physics").argb);
  // "Party" contains the letters "art" but gets 15, the same as the empty name, while "Art" gets
  // 7, so the letters alone do not select that rule.
  struct Case {
    const char* name;
    int rule;
  } cases[] = {{"Biochemie", 2}, {"Kunstgeschichte", 5}, {"Wirtschaftsinformatik", 9}, {"Party", 15},
               {"Flaw", 11},     {"Art", 7},             {"PHYSICS 2", 1},              {"", 15},
               {"Maths", 3},     {"English", 13}};
  for (const Case& c : cases) EXPECT_EQ(subjectGlyphRule(c.name), c.rule) << c.name;
  EXPECT_EQ(subjectGlyph("Biochemie").first.codePoint, 0xE79Fu);
  EXPECT_EQ(subjectGlyph("Party").second.codePoint, 0xE24Au);
}

TEST(HomeWords, PatternSeedOfTheEmptyName) {
  const PatternSeed s = patternSeed("");
  EXPECT_EQ(s.hash, 7u);
  EXPECT_EQ(s.kind, 3);
  EXPECT_EQ(s.ox, 7);
  EXPECT_EQ(s.oy, 0);
  // The hash stays within 31 bits for long names.
  EXPECT_LT(patternSeed(std::string(500, 'z')).hash, 1u << 31);
}

TEST(HomeWords, TimeAgoAndShortDate) {
  const std::int64_t now = at(2026, 3, 12, 15, 30);
  // The pairs sit on both sides of the limits at 60 s, 60 min, 24 h and 48 h. Units are cut off,
  // not rounded: 59 min 59 s is still "59 min ago". Elapsed time counts here, so 15:31 on the day
  // before is "23 h ago". A negative age, from a clock that was ahead, reads "just now".
  struct Case {
    std::int64_t ago;
    const char* text;
  } cases[] = {{59 * kSec, "just now"},           {60 * kSec, "1 min ago"},     {59 * kMin + 59 * kSec, "59 min ago"},
               {60 * kMin, "1 h ago"},            {23 * kHour + 59 * kMin, "23 h ago"}, {24 * kHour, "yesterday"},
               {47 * kHour + 59 * kMin, "yesterday"}, {48 * kHour, "2 days ago"}, {6 * kDay + 23 * kHour, "6 days ago"},
               {-3 * kMin, "just now"}};
  for (const Case& c : cases) EXPECT_EQ(timeAgo(now - c.ago, now), c.text) << c.ago;
  EXPECT_EQ(timeAgo(at(2026, 3, 5, 15, 30), now), "5 Mar");
  EXPECT_EQ(timeAgo(at(2024, 3, 5), now), "5 Mar 2024");

  // Unlike timeAgo, shortDate goes by the calendar day: 22:00 the evening before is only 17.5
  // hours back but already "Yesterday". A day in the future gets its plain date.
  EXPECT_EQ(shortDate(at(2026, 3, 12, 0, 5), now), "Today");
  EXPECT_EQ(shortDate(at(2026, 3, 11, 22, 0), now), "Yesterday");
  EXPECT_EQ(shortDate(at(2026, 3, 3), now), "3 Mar");
  EXPECT_EQ(shortDate(at(2025, 3, 3), now), "3 Mar 2025");
  EXPECT_EQ(shortDate(at(2026, 3, 13), now), "13 Mar");
}

TEST(HomeWords, CountsAndTrashLines) {
  EXPECT_EQ(countText(1, "page"), "1 page");
  EXPECT_EQ(countText(0, "note"), "0 notes");
  // A part with a zero count is left out, except that an empty folder still says "0 notes".
  EXPECT_EQ(folderCounts(0, 0), "0 notes");
  EXPECT_EQ(folderCounts(2, 0), "2 topics");
  EXPECT_EQ(folderCounts(1, 3), "1 topic, 3 notes");
  const std::int64_t now = at(2026, 3, 12);
  // trashLine takes the deletion time in milliseconds but now in microseconds, so the two must not
  // be swapped or scaled alike.
  const std::int64_t ms = now / 1000;
  EXPECT_EQ(trashLine(ms - 20 * 60 * 1000, "Maths/Algebra", now), "Deleted 20 min ago, from Algebra. 30 days left.");
  EXPECT_EQ(trashLine(ms - 20 * 60 * 1000, "", now), "Deleted 20 min ago. 30 days left.");
  // Started days are not counted as used up: at 29 days 23 hours, 30 - 29 leaves 1. The LL
  // matters, since 719 h is 2,588,400,000 ms, more than a 32-bit int holds.
  EXPECT_TRUE(trashLine(ms - (29 * 24 + 23) * 3600LL * 1000, "", now).ends_with(". 1 day left."));
  EXPECT_TRUE(trashLine(ms - 40LL * 24 * 3600 * 1000, "", now).ends_with(". 0 days left."));
  // A deletion time in the future must not raise the remaining days above 30, just as one 40 days
  // old must not push them below 0.
  EXPECT_EQ(trashLine(ms + 3600 * 1000, "", now), "Deleted just now. 30 days left.");
}

TEST(HomeGrid, TileGridSizes) {
  // In each row the columns and the gaps between them fill the width exactly. Narrow grids keep a
  // gap of 16 and stretch the slot: (383 - 16) / 2 = 183.5. Wide ones keep the slot at 168 and
  // share out the rest: (800 - 4 * 168) / 3 = 42.67.
  struct Case {
    double x;
    bool narrow;
    int columns;
    double slot, spacing, lineGap;
  } cases[] = {{360, true, 2, 172, 16, 24},   {383, true, 2, 183.5, 16, 24}, {384, false, 2, 168, 48, 32},
               {600, false, 3, 168, 48, 32},  {800, false, 4, 168, 128.0 / 3, 32}, {1120, false, 5, 168, 70, 32}};
  for (const Case& c : cases) {
    const TileGrid g = tileGrid(c.x);
    EXPECT_EQ(g.narrow, c.narrow) << c.x;
    EXPECT_EQ(g.columns, c.columns) << c.x;
    EXPECT_DOUBLE_EQ(g.slot, c.slot) << c.x;
    EXPECT_NEAR(g.spacing, c.spacing, 1e-9) << c.x;
    EXPECT_EQ(g.lineGap, c.lineGap) << c.x;
  }
  // With a slot of 172 these are 1.29 and 0.74 times the slot.
  EXPECT_NEAR(tileGrid(360).noteHeight(), 221.88, 1e-9);
  EXPECT_NEAR(tileGrid(360).coverHeight(), 127.28, 1e-9);
}

TEST(HomeGrid, ClassicColumns) {
  // Crossing 600 widens the gap from 12 to 16, so the card shrinks from 293.5 to (600 - 16) / 2 =
  // 292. Widths above 1120 add nothing: 2000 gives the same four cards of (1120 - 3 * 16) / 4 =
  // 268.
  struct Case {
    double width;
    int columns;
    double gap, card;
  } cases[] = {{299, 1, 12, 299}, {300, 2, 12, 144}, {599, 2, 12, 293.5}, {600, 2, 16, 292}, {1120, 4, 16, 268}, {2000, 4, 16, 268}};
  for (const Case& c : cases) {
    const CardColumns k = cardColumns(c.width);
    EXPECT_EQ(k.columns, c.columns) << c.width;
    EXPECT_EQ(k.gap, c.gap) << c.width;
    EXPECT_DOUBLE_EQ(k.card, c.card) << c.width;
  }
}

TEST(HomeGrid, StaggerDelaysStopAtNine) {
  std::vector<long> got;
  for (int i = 0; i < 12; ++i) got.push_back(staggerDelay(i).count());
  EXPECT_EQ(got, (std::vector<long>{0, 30, 60, 90, 120, 150, 180, 210, 240, 270, 270, 270}));
}

TEST(HomeGrid, WrapPutsOneTilePerLineBelow352) {
  for (double x : {351.0, 352.0}) {
    const TileGrid g = tileGrid(x);
    TileWrap wrap(g.spacing, g.lineGap);
    // Tiles take the fixed width, not g.slot: two of 168 plus a gap of 16 need exactly 352, so at
    // 351 the second one wraps.
    for (int i = 0; i < 4; ++i) wrap.add(std::make_unique<toolkit::SizedBox>(TileGrid::kTileWidth, 100));
    wrap.layout(toolkit::Constraints::loose({x, toolkit::kInfinity}));
    EXPECT_EQ(wrap.lines(), x < 352 ? 4 : 2) << x;
  }
}

}  // namespace
}  // namespace vellumor::library
