// The bridge to the desktop notes program and the reader of its notebook hierarchy. The program
// can only be reached on Windows (a script run by PowerShell talks to its automation server); on
// every other system `oneNoteAvailable` answers false and the other entry points fail with
// NotAvailable. The entry points are variables so tests and recorded bridge output can stand in.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace vellumor::onenote {

struct OneNotePageRef {
  std::string id;
  std::string modified;  // as the program writes it; not interpreted
  std::string name;
};

struct OneNoteSection {
  std::string name = "Section";
  std::vector<std::string> groups;  // enclosing section groups, outermost first
  std::vector<OneNotePageRef> pages;
};

struct OneNoteBook {
  std::string id;
  std::string name = "Notebook";
  std::vector<OneNoteSection> sections;  // groups' sections in the place of the group, depth first
  std::size_t pageCount() const;
};

// One finished page of a page request: its index in the asked list, and its content XML or
// nothing when the program could not give it.
struct OneNoteFetched {
  std::size_t index = 0;
  std::optional<std::string> xml;
};
// Takes one page; answers false to stop the stream.
using OneNotePageSink = std::function<bool(OneNoteFetched)>;

// Replaceable entry points; the defaults are the real bridge.
extern std::function<bool()> oneNoteAvailable;
extern std::function<base::Result<std::vector<OneNoteBook>>()> oneNoteNotebooks;
extern std::function<base::Result<void>(const std::vector<std::string>& ids, const OneNotePageSink&)>
    oneNotePages;

// Notebooks, sections and pages of the hierarchy XML, without anything in the recycle bin.
base::Result<std::vector<OneNoteBook>> parseOneNoteHierarchy(std::string_view xml);

// A PowerShell single-quoted literal of `text`.
std::string psQuote(std::string_view text);
// The argument list for powershell.exe: the script travels base64-encoded as UTF-16LE, so no
// character of it is ever seen by a shell.
std::vector<std::string> psArgs(std::string_view script);
// The page script's id file: the ids joined by CR LF, no line end after the last.
std::string idsFile(const std::vector<std::string>& ids);
// Relays the page script's output lines ("OK i" -> the file i.xml in `folder`, "ERR i" ->
// nothing) to `sink`, skipping junk lines and indexes outside 0..count-1. Each page file is
// deleted once the sink took it. Fails with Io when a page file after "OK" cannot be read.
base::Result<void> relayPageLines(std::string_view output, const std::filesystem::path& folder,
                                  std::size_t count, const OneNotePageSink& sink);

// The marker the page script appends when pictures stay missing.
inline constexpr std::string_view kMissingMarker = "<!--vellumor-missing:";

}  // namespace vellumor::onenote
