/*
 * Works out what the imported notes panel has to say, without drawing any of it: how many pages
 * are not here yet, when a section last changed, which rows the left list holds and how the
 * progress line reads. No state is kept between calls. Page times go from oneNoteTime through
 * oneNoteChanged into the ordering in oneNoteSectionsList, where text that can't be parsed sorts
 * last.
 */
#include "onenote/onenote_panel.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <ctime>

#include "rich/case_fold.h"

namespace vellumor::onenote {

namespace {

std::string lower(std::string_view s) { return rich::foldCase(s); }

std::string trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return std::string(s);
}

}  // namespace

// A book without an entry in `here` has all its pages counted as new. Otherwise a page is new when
// its id is missing from that entry's set: pages a, b and c with b in the set give 2.
int oneNoteNewIn(const OneNoteBook& book, const OneNoteSection& section, const std::map<std::string, OneNoteHere>& here) {
  auto it = here.find(book.id);
  int n = 0;
  for (const auto& p : section.pages) n += it == here.end() || !it->second.here.count(p.id) ? 1 : 0;
  return n;
}

int oneNoteImportedNew(const std::vector<OneNoteBook>& books, const std::map<std::string, OneNoteHere>& here) {
  int n = 0;
  for (const auto& b : books)
    for (const auto& s : b.sections) n += oneNoteNewIn(b, s, here);
  return n;
}

// Reads date and time from fixed positions and gives seconds since the epoch. Text that doesn't
// fit the pattern to its very end gives nullopt.
std::optional<std::int64_t> oneNoteTime(std::string_view iso) {
  auto num = [&](std::size_t at, std::size_t n) -> std::optional<int> {
    if (at + n > iso.size()) return std::nullopt;
    int v = 0;
    for (std::size_t i = at; i < at + n; ++i) {
      if (iso[i] < '0' || iso[i] > '9') return std::nullopt;
      v = v * 10 + (iso[i] - '0');
    }
    return v;
  };
  if (iso.size() < 19 || iso[4] != '-' || iso[7] != '-' || (iso[10] != 'T' && iso[10] != ' ') || iso[13] != ':' ||
      iso[16] != ':')
    return std::nullopt;
  auto Y = num(0, 4), M = num(5, 2), D = num(8, 2), h = num(11, 2), m = num(14, 2), s = num(17, 2);
  if (!Y || !M || !D || !h || !m || !s) return std::nullopt;
  // Second 60 is let through, because a leap second is written that way.
  if (*M < 1 || *M > 12 || *D < 1 || *D > 31 || *h > 23 || *m > 59 || *s > 60) return std::nullopt;
  std::size_t at = 19;
  // Fractions of a second are skipped, since the result counts whole seconds.
  if (at < iso.size() && iso[at] == '.') {
    ++at;
    while (at < iso.size() && iso[at] >= '0' && iso[at] <= '9') ++at;
  }
  std::tm t{};
  t.tm_year = *Y - 1900;
  t.tm_mon = *M - 1;
  t.tm_mday = *D;
  t.tm_hour = *h;
  t.tm_min = *m;
  t.tm_sec = *s;
  if (at == iso.size()) {
    // Without a zone the text is taken as local time, and -1 leaves it to mktime to work out
    // whether daylight saving applies.
    t.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&t));
  }
  if (iso[at] == 'Z' && at + 1 == iso.size()) return static_cast<std::int64_t>(timegm(&t));
  // The length test comes before iso[at + 3], which keeps that read inside the text.
  if ((iso[at] == '+' || iso[at] == '-') && at + 6 == iso.size() && iso[at + 3] == ':') {
    auto oh = num(at + 1, 2), om = num(at + 4, 2);
    if (!oh || !om || *oh > 23 || *om > 59) return std::nullopt;
    // An offset ahead of UTC is subtracted: 12:00+02:00 has the offset 7200 and becomes 10:00 UTC.
    const std::int64_t offset = (*oh * 60 + *om) * 60 * (iso[at] == '-' ? -1 : 1);
    return static_cast<std::int64_t>(timegm(&t)) - offset;
  }
  return std::nullopt;
}

// Gives back the page's own text, not the parsed number. On a tie the earlier page wins, and with
// no readable time the result is empty.
std::string oneNoteChanged(const OneNoteSection& section) {
  std::string latest;
  std::optional<std::int64_t> at;
  for (const auto& p : section.pages)
    if (auto t = oneNoteTime(p.modified); t && (!at || *t > *at)) {
      at = t;
      latest = p.modified;
    }
  return latest;
}

OneNoteLeftList oneNoteSectionsList(const std::vector<OneNoteBook>& books, const std::string& find) {
  OneNoteLeftList list;
  std::string q = lower(trim(find));
  std::vector<OneNoteSectionRow> all;
  for (std::size_t b = 0; b < books.size(); ++b)
    for (std::size_t s = 0; s < books[b].sections.size(); ++s) all.push_back({b, s, "section", books[b].name});
  if (!q.empty()) {
    for (auto row : all) {
      const OneNoteBook& book = books[row.book];
      const OneNoteSection& sec = book.sections[row.section];
      const OneNotePageRef* match = nullptr;
      // The first matching page is quoted under the section, even when the book or section matches
      // too.
      for (const auto& p : sec.pages)
        if (lower(p.name).find(q) != std::string::npos) {
          match = &p;
          break;
        }
      if (!match && lower(book.name).find(q) == std::string::npos &&
          lower(oneNoteSectionKey(sec)).find(q) == std::string::npos)
        continue;
      if (match) row.sub = book.name + ", \u201C" + trim(match->name) + "\u201D";
      list.found.push_back(row);
    }
    if (list.found.empty()) list.nothing = "Nothing in OneNote is called that.";
    return list;
  }
  // More than 6 rows also guarantees the four taken below.
  if (all.size() > 6) {
    // Sections with no readable time count as changed at the very beginning.
    auto changedAt = [&](const OneNoteSectionRow& r) {
      return oneNoteTime(oneNoteChanged(books[r.book].sections[r.section])).value_or(INT64_MIN);
    };
    std::stable_sort(all.begin(), all.end(), [&](const OneNoteSectionRow& a, const OneNoteSectionRow& b) {
      return changedAt(a) > changedAt(b);
    });
    for (std::size_t i = 0; i < 4; ++i) {
      all[i].key = "recent";
      list.recent.push_back(all[i]);
    }
  }
  return list;
}

std::string oneNotePanelProgressLine(const OneNoteProgressState& p) {
  if (p.total <= 0) return "Asking OneNote for your notebooks";
  // The count names the item under way: 3 done of 10 reads "4 of 10". The cap keeps 10 done of 10
  // from reading 11.
  std::string line = "Bringing " + std::to_string(std::min(p.done + 1, p.total)) + " of " + std::to_string(p.total) + " over";
  if (!p.name.empty()) line += ": " + p.name;
  return line;
}

}  // namespace vellumor::onenote
