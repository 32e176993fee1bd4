// A recorded bridge for the tests of the home screen's import: OneNote answers as available,
// with the given notebooks and page XML. Restores the real entry points when it goes.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "onenote/onenote_desktop.h"

namespace vellumor::onenote {

struct FakeBridge {
  std::vector<OneNoteBook> books;
  std::map<std::string, std::string> xml;  // page id -> content; a missing id fails that page
  std::optional<std::string> notebooksFail;
  int notebookReads = 0;

  FakeBridge() : savedAvailable(oneNoteAvailable), savedNotebooks(oneNoteNotebooks), savedPages(oneNotePages) {
    oneNoteAvailable = [] { return true; };
    oneNoteNotebooks = [this]() -> base::Result<std::vector<OneNoteBook>> {
      ++notebookReads;
      if (notebooksFail) return base::fail(base::ErrorKind::Io, *notebooksFail);
      return books;
    };
    oneNotePages = [this](const std::vector<std::string>& ids, const OneNotePageSink& sink) -> base::Result<void> {
      for (std::size_t i = 0; i < ids.size(); ++i) {
        auto it = xml.find(ids[i]);
        if (!sink({i, it == xml.end() ? std::nullopt : std::optional<std::string>(it->second)})) break;
      }
      return {};
    };
  }
  ~FakeBridge() {
    oneNoteAvailable = savedAvailable;
    oneNoteNotebooks = savedNotebooks;
    oneNotePages = savedPages;
  }
  FakeBridge(const FakeBridge&) = delete;
  FakeBridge& operator=(const FakeBridge&) = delete;

  // A notebook with one section (in the given groups) of pages named as given; every page reads.
  OneNoteBook& add(const std::string& id, const std::string& name, const std::string& section,
                   const std::vector<std::string>& pages, const std::vector<std::string>& groups = {}) {
    OneNoteBook b;
    b.id = id;
    b.name = name;
    OneNoteSection s;
    s.name = section;
    s.groups = groups;
    int n = 0;
    for (const auto& p : pages) {
      const std::string pid = id + "-" + std::to_string(n++);
      s.pages.push_back({pid, "2024-03-0" + std::to_string(n % 9 + 1) + "T10:00:00.000Z", p});
      xml[pid] = "<one:Page><one:Title><one:OE><one:T>" + p + "</one:T></one:OE></one:Title></one:Page>";
    }
    b.sections.push_back(s);
    books.push_back(b);
    return books.back();
  }

 private:
  decltype(oneNoteAvailable) savedAvailable;
  decltype(oneNoteNotebooks) savedNotebooks;
  decltype(oneNotePages) savedPages;
};

}  // namespace vellumor::onenote
