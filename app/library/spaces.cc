/*
 * Keeps a user's spaces as plain folders under one root, with all lasting state in small JSON
 * files. A folder counts as a space when it holds space.json, and its subfolders count as
 * semesters when they hold semester.json; the root is a space of its own even without the file.
 * Reading goes from read() through readSpace() and parseStarted(), which puts semesters in time
 * order. Creating writes the same files that a later read() looks for, so nothing is cached here
 * and callers read again to see changes. The term helpers suggest names, and skeleton() repeats a
 * folder tree without its notes.
 */
#include "spaces.h"

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "detail/fs_util.h"
#include "detail/json.h"
#include "detail/text.h"

namespace vellumor::library {

using detail::OrderedJson;

namespace {

constexpr const char* kIcons[] = {"backpack", "house", "briefcase", "books", "notebook", "globe"};

// A file that gives no JSON, or JSON that is not an object, becomes an empty object, so callers
// can look up keys at once and fall back to defaults.
OrderedJson readObject(const fs::path& file) {
  auto j = detail::readJsonFile(file);
  if (!j || !j->is_object()) return OrderedJson::object();
  return std::move(*j);
}

Result<void> writeTabbed(const fs::path& file, const OrderedJson& j) {
  return detail::writeSwapped(file, detail::dumpTabs(j));
}

// Reads exactly n ASCII digits, so "07" gives 7 and "7-" fails. The length is checked first, which
// lets callers pass any start position. After a failure out may hold a partial number and must not
// be used.
bool digits(std::string_view s, std::size_t at, std::size_t n, int& out) {
  if (s.size() < at + n) return false;
  out = 0;
  for (std::size_t i = at; i < at + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    out = out * 10 + (s[i] - '0');
  }
  return true;
}

// The day becomes 15 because that day exists in every month: 31 August minus 6 months would
// otherwise be 31 February. Years carry over, so October 2025 plus 6 is April 2026.
std::chrono::year_month_day plusMonths(std::chrono::year_month_day d, int months) {
  using namespace std::chrono;
  const year_month ym = year_month{d.year(), d.month()} + std::chrono::months{months};
  return year_month_day{ym.year(), ym.month(), day{15}};
}

CivilDate civil(const std::chrono::year_month_day& d) {
  return CivilDate{static_cast<int>(d.year()), static_cast<unsigned>(d.month()),
                   static_cast<unsigned>(d.day())};
}

}  // namespace

Spaces::Spaces(fs::path root, Clock clock)
    : root_(detail::normal(root)), clock_(std::move(clock)) {}

// Gives microseconds since the Unix epoch, or nothing if any part of the text does not fit. With
// an offset, "1970-01-01T01:00+01:00" gives 0; without one, the time is read in the machine's
// local zone.
std::optional<std::int64_t> Spaces::parseStarted(std::string_view s) {
  // YYYY-MM-DD, then optionally [T ]HH:MM[:SS[.fraction]], then optionally Z or +HH[:MM].
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0;
  // The length test must come before s[4] and s[7] are read, since the first digits() call only
  // proves four characters.
  if (!digits(s, 0, 4, y) || s.size() < 10 || s[4] != '-' || !digits(s, 5, 2, mo) || s[7] != '-' ||
      !digits(s, 8, 2, d))
    return std::nullopt;
  std::size_t i = 10;
  std::int64_t micros = 0;
  if (i < s.size() && (s[i] == 'T' || s[i] == ' ')) {
    if (!digits(s, i + 1, 2, h) || s.size() < i + 6 || s[i + 3] != ':' || !digits(s, i + 4, 2, mi))
      return std::nullopt;
    i += 6;
    if (i < s.size() && s[i] == ':') {
      if (!digits(s, i + 1, 2, sec)) return std::nullopt;
      i += 3;
      if (i < s.size() && (s[i] == '.' || s[i] == ',')) {
        ++i;
        // The first fraction digit is worth 100000 microseconds, so ".5" adds 500000. After six
        // digits the scale is 0, and further digits are passed over without rounding.
        std::int64_t scale = 100000;
        const std::size_t start = i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
          if (scale > 0) micros += (s[i] - '0') * scale;
          scale /= 10;
          ++i;
        }
        if (i == start) return std::nullopt;
      }
    }
  }
  std::optional<int> offsetMinutes;
  if (i < s.size() && (s[i] == 'Z' || s[i] == 'z')) {
    offsetMinutes = 0;
    ++i;
  } else if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    int oh = 0, om = 0;
    const int sign = s[i] == '-' ? -1 : 1;
    if (!digits(s, i + 1, 2, oh)) return std::nullopt;
    i += 3;
    if (i < s.size() && s[i] == ':') ++i;
    if (i < s.size()) {
      if (!digits(s, i, 2, om)) return std::nullopt;
      i += 2;
    }
    // The sign covers hours and minutes together: "-03:30" gives -210, not -150.
    offsetMinutes = sign * (oh * 60 + om);
  }
  // Text left over after the last part read makes the whole value invalid.
  if (i != s.size()) return std::nullopt;
  using namespace std::chrono;
  const year_month_day ymd{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
  // This has to come before mktime, which would quietly turn 30 February into a day in March.
  if (!ymd.ok() || h > 23 || mi > 59 || sec > 59) return std::nullopt;
  std::int64_t seconds;
  if (offsetMinutes) {
    // The offset is subtracted because local time is UTC plus the offset.
    seconds = sys_days(ymd).time_since_epoch().count() * 86400LL + h * 3600 + mi * 60 + sec -
              *offsetMinutes * 60LL;
  } else {
    tm parts{};
    parts.tm_year = y - 1900;
    parts.tm_mon = mo - 1;
    parts.tm_mday = d;
    parts.tm_hour = h;
    parts.tm_min = mi;
    parts.tm_sec = sec;
    // A negative value lets mktime work out whether daylight saving applies on that date.
    parts.tm_isdst = -1;
    seconds = static_cast<std::int64_t>(mktime(&parts));
  }
  return seconds * 1000000 + micros;
}

// Builds a space from its folder. Missing or mistyped keys in space.json get defaults; only a
// failed folder listing is returned as an error.
Result<Space> Spaces::readSpace(const fs::path& folder, bool isRoot) const {
  const OrderedJson j = readObject(detail::join(folder, "space.json"));
  auto names = detail::listNames(folder);
  if (!names) return propagate(names);
  std::vector<std::pair<std::int64_t, std::string>> terms;
  for (const std::string& n : *names) {
    if (n.empty() || n[0] == '.') continue;
    const fs::path p = detail::join(folder, n);
    const auto st = detail::statOf(p, true);
    const fs::path marker = detail::join(p, "semester.json");
    if (!st.directory || !detail::statOf(marker, true).regular) continue;
    const OrderedJson sj = readObject(marker);
    std::optional<std::int64_t> when;
    if (auto it = sj.find("started"); it != sj.end())
      when = parseStarted(it->is_string() ? it->get<std::string>() : detail::dumpCompact(*it));
    // A semester without a readable start date is sorted by its folder's change time instead of
    // being dropped.
    terms.emplace_back(when ? *when : st.changed, n);
  }
  // A stable sort keeps semesters with equal times in the order they were listed.
  std::stable_sort(terms.begin(), terms.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });

  Space space;
  space.folder = folder;
  auto text = [&](const char* key) -> std::optional<std::string> {
    auto it = j.find(key);
    if (it == j.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
  };
  space.name = text("name").value_or(isRoot ? "School" : Library::name(folder));
  space.icon = isRoot ? "backpack" : "notebook";
  if (auto icon = text("icon"))
    if (std::find(std::begin(kIcons), std::end(kIcons), *icon) != std::end(kIcons))
      space.icon = *icon;
  space.usesSemesters = isRoot;
  if (auto it = j.find("semesters"); it != j.end() && it->is_boolean())
    space.usesSemesters = it->get<bool>();
  // The space's own folder is its first semester, so the list is never empty. Its name stays empty
  // until "first" is stored, which newSemester() checks.
  space.semesters.push_back(Semester{folder, text("first").value_or("")});
  for (const auto& [when, n] : terms) space.semesters.push_back(Semester{detail::join(folder, n), n});
  return space;
}

// Creates the root if needed, then returns the root space first and the others by name. One space
// that cannot be listed fails the whole call.
Result<std::vector<Space>> Spaces::read() const {
  if (!detail::statOf(root_, true).directory)
    if (auto r = detail::makeDirs(root_); !r) return propagate(r);
  auto names = detail::listNames(root_);
  if (!names) return propagate(names);
  std::vector<std::string> kept;
  for (const std::string& n : *names) {
    if (n.empty() || n[0] == '.') continue;
    const fs::path p = detail::join(root_, n);
    if (detail::statOf(p, true).directory &&
        detail::statOf(detail::join(p, "space.json"), true).regular)
      kept.push_back(n);
  }
  // Comparing in lower case puts "art" before "Biology"; a plain comparison would put capitals
  // first.
  std::sort(kept.begin(), kept.end(), [](const std::string& a, const std::string& b) {
    return detail::lessUtf16(detail::toLower(a), detail::toLower(b));
  });
  std::vector<Space> out;
  auto rootSpace = readSpace(root_, true);
  if (!rootSpace) return propagate(rootSpace);
  out.push_back(std::move(*rootSpace));
  for (const std::string& n : kept) {
    auto s = readSpace(detail::join(root_, n), false);
    if (!s) return propagate(s);
    out.push_back(std::move(*s));
  }
  return out;
}

Result<Space> Spaces::newSpace(std::string_view name, std::string_view icon, bool semesters) const {
  auto folderName = Library::uniqueName(root_, Library::cleanName(name, "Space"));
  if (!folderName) return propagate(folderName);
  const fs::path folder = detail::join(root_, *folderName);
  if (auto r = detail::makeDirs(folder); !r) return propagate(r);
  std::string shown = Library::cleanTitle(name);
  if (shown.empty()) shown = *folderName;
  OrderedJson j = OrderedJson::object();
  j["name"] = shown;
  j["icon"] = std::string(icon);
  j["semesters"] = semesters;
  if (auto r = writeTabbed(detail::join(folder, "space.json"), j); !r) return propagate(r);
  // Reading back returns what read() would show: an icon outside kIcons is stored, but comes back
  // as "notebook".
  return readSpace(folder, false);
}

Result<Semester> Spaces::newSemester(const Space& space, std::string_view name,
                                     const std::optional<std::string>& firstName,
                                     const std::vector<fs::path>& copy) const {
  const fs::path spaceFile = detail::join(space.folder, "space.json");
  OrderedJson j = readObject(spaceFile);
  // The first semester is named only while it has no name, so an earlier choice is not
  // overwritten. The test uses the caller's Space, not the file just read.
  if (!space.semesters.empty() && space.semesters.front().name.empty() && firstName) {
    j["first"] = *firstName;
    if (auto r = writeTabbed(spaceFile, j); !r) return propagate(r);
  }
  auto folderName = Library::uniqueName(space.folder, Library::cleanName(name, "Semester"));
  if (!folderName) return propagate(folderName);
  const fs::path folder = detail::join(space.folder, *folderName);
  if (auto r = detail::makeDirs(folder); !r) return propagate(r);

  const std::int64_t now = clock_ ? clock_() : detail::nowMicros();
  std::int64_t sec = now / 1000000, us = now % 1000000;
  // Division truncates towards zero, so times before 1970 need a borrow: -1 becomes second -1 and
  // 999999 microseconds.
  if (us < 0) { us += 1000000; --sec; }
  const time_t t = static_cast<time_t>(sec);
  tm parts{};
  localtime_r(&t, &parts);
  char started[96];
  // Local time without an offset is the form parseStarted() reads back through mktime. Six padded
  // digits keep the fraction exact: 5000 microseconds print as ".005000".
  std::snprintf(started, sizeof started, "%04d-%02d-%02dT%02d:%02d:%02d.%06lld",
                parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour,
                parts.tm_min, parts.tm_sec, static_cast<long long>(us));
  OrderedJson sj = {{"started", std::string(started)}};
  if (auto r = writeTabbed(detail::join(folder, "semester.json"), sj); !r)
    return propagate(r);
  for (const fs::path& source : copy)
    if (auto r = skeleton(source, detail::join(folder, Library::name(source))); !r)
      return propagate(r);
  return Semester{folder, *folderName};
}

// January still belongs to the autumn term of the year before, so January 2026 gives "Autumn
// semester 2025"; February to July are spring.
std::string Spaces::termName(const CivilDate& date) {
  if (date.month == 1) return "Autumn semester " + std::to_string(date.year - 1);
  if (date.month <= 7) return "Spring semester " + std::to_string(date.year);
  return "Autumn semester " + std::to_string(date.year);
}

// Looks 60 days ahead to name the coming term: 10 December 2025 becomes 8 February 2026, so
// "Spring semester 2026". The second name is the term before it, here "Autumn semester 2025",
// because a six-month step always lands in the other kind of term.
TermNames Spaces::termNames(const CivilDate& date, const std::vector<std::string>& used) {
  using namespace std::chrono;
  year_month_day t{sys_days(year_month_day{year{date.year}, month{date.month}, day{date.day}}) +
                   days{60}};
  auto taken = [&](const std::string& n) {
    return std::find(used.begin(), used.end(), n) != used.end();
  };
  // Each step gives a new term name, so this ends after at most used.size() + 1 steps.
  for (std::size_t guard = 0; taken(termName(civil(t))) && guard <= used.size(); ++guard)
    t = plusMonths(t, 6);
  return TermNames{termName(civil(t)), termName(civil(plusMonths(t, -6)))};
}

// Recreates the subfolders of source with their folder.json files, leaving out notes, shelves and
// dot names. The target is made before source is checked, so a link still yields an empty folder.
Result<void> Spaces::skeleton(const fs::path& source, const fs::path& target) {
  if (auto r = detail::makeDirs(target); !r) return r;
  const auto top = detail::statOf(source, false);
  if (!top.directory) return {};  // a link (or anything but a real folder) is not copied
  const fs::path colour = detail::join(source, "folder.json");
  if (detail::statOf(colour, true).regular) {
    // With an error code, copy_file reports failure here instead of throwing.
    std::error_code ec;
    fs::copy_file(colour, detail::join(target, "folder.json"),
                  fs::copy_options::overwrite_existing, ec);
    if (ec) return failWith(detail::ioError("Cannot copy file", colour, ec.value()));
  }
  auto names = detail::listNames(source);
  if (!names) return propagate(names);
  for (const std::string& n : *names) {
    if (n.empty() || n[0] == '.') continue;
    const fs::path p = detail::join(source, n);
    if (!detail::statOf(p, false).directory || Library::isNote(p) || Library::isShelf(p)) continue;
    if (auto r = skeleton(p, detail::join(target, n)); !r) return r;
  }
  return {};
}

}  // namespace vellumor::library
