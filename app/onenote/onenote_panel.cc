#include "onenote/onenote_panel.h"

#include <algorithm>

namespace vellumor::onenote {

namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return std::string(s);
}

}  // namespace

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

std::string oneNoteChanged(const OneNoteSection& section) {
  std::string latest;
  for (const auto& p : section.pages) latest = std::max(latest, p.modified);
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
  if (all.size() > 6) {
    std::stable_sort(all.begin(), all.end(), [&](const OneNoteSectionRow& a, const OneNoteSectionRow& b) {
      return oneNoteChanged(books[a.book].sections[a.section]) > oneNoteChanged(books[b.book].sections[b.section]);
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
  std::string line = "Bringing " + std::to_string(std::min(p.done + 1, p.total)) + " of " + std::to_string(p.total) + " over";
  if (!p.name.empty()) line += ": " + p.name;
  return line;
}

}  // namespace vellumor::onenote
