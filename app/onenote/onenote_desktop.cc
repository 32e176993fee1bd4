/*
 * Turns OneNote's hierarchy XML into notebooks and prepares the text that PowerShell is given:
 * quoted strings, encoded arguments and the id list. The rest of the program reaches OneNote
 * through three replaceable function objects, which on Windows lead to the PowerShell bridge and
 * elsewhere report that OneNote is not there. Those functions and relayPageLines hand over pages
 * through the same kind of sink.
 */
#include "onenote/onenote_desktop.h"

#include <charconv>
#include <fstream>
#include <sstream>
#include <system_error>

#include "base/utf.h"
#include "detail/base64.h"
#include "onenote/onenote_bridge.h"
#include "onenote/xml_lite.h"

#ifdef _WIN32
#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

namespace vellumor::onenote {

namespace {

// The fallback stands in only for an absent attribute; one that is present but empty stays empty.
std::string attr(const XmlNode& n, std::string_view name, std::string_view fallback = {}) {
  auto v = n[name];
  return std::string(v ? *v : fallback);
}

// Appends sections to out in document order, each with the names of its groups from the outermost
// inwards: a section inside Work, then Ideas, gets {"Work", "Ideas"}. An absent recycle bin
// attribute counts as not deleted. Sections and pages are marked by isInRecycleBin, groups by
// isRecycleBin, so the two tests are not interchangeable.
void walkSections(const XmlNode& el, const std::vector<std::string>& groups, std::vector<OneNoteSection>& out) {
  for (const auto& c : el.children) {
    if (c->local() == "Section" && (*c)["isInRecycleBin"] != "true") {
      OneNoteSection s;
      s.name = attr(*c, "name", "Section");
      s.groups = groups;
      for (const XmlNode& p : c->all("Page")) {
        if (p["isInRecycleBin"] == "true") continue;
        s.pages.push_back({attr(p, "ID"), attr(p, "lastModifiedTime"), attr(p, "name")});
      }
      out.push_back(std::move(s));
    } else if (c->local() == "SectionGroup" && (*c)["isRecycleBin"] != "true") {
      // Nesting is bounded by the XML's own depth; a hierarchy is small and comes from the
      // program, but a cap keeps a hostile file off the stack.
      if (groups.size() >= 64) continue;
      // A copy, so that the name added here does not leak into the sections and groups that follow
      // at this level.
      auto inner = groups;
      inner.push_back(attr(*c, "name", "Group"));
      walkSections(*c, inner, out);
    }
  }
}

#ifdef _WIN32
// The program is here when its automation class is registered; asking it would start it.
bool available() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, L"OneNote.Application\\CLSID", 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}
base::Result<std::vector<OneNoteBook>> notebooks() { return readNotebooks(systemPowerShell()); }
base::Result<void> pages(const std::vector<std::string>& ids, const OneNotePageSink& sink) {
  return readPages(systemPowerShell(), ids, sink);
}
#else
bool available() { return false; }
base::Result<std::vector<OneNoteBook>> notebooks() {
  return base::fail(base::ErrorKind::NotAvailable, "OneNote can only be reached on Windows.");
}
base::Result<void> pages(const std::vector<std::string>&, const OneNotePageSink&) {
  return base::fail(base::ErrorKind::NotAvailable, "OneNote can only be reached on Windows.");
}
#endif

}  // namespace

std::size_t OneNoteBook::pageCount() const {
  std::size_t n = 0;
  for (const auto& s : sections) n += s.pages.size();
  return n;
}

// These are variables and not plain functions so that another implementation can be assigned;
// OneNoteCard checks oneNoteAvailable for being empty before it calls it.
std::function<bool()> oneNoteAvailable = available;
std::function<base::Result<std::vector<OneNoteBook>>()> oneNoteNotebooks = notebooks;
std::function<base::Result<void>(const std::vector<std::string>&, const OneNotePageSink&)> oneNotePages = pages;

// Fails only when the XML cannot be parsed. A notebook without sections is still returned, and a
// missing name is replaced by a generic one.
base::Result<std::vector<OneNoteBook>> parseOneNoteHierarchy(std::string_view xml) {
  auto root = parseXml(xml);
  if (!root) return base::propagate(root);
  std::vector<OneNoteBook> books;
  for (const XmlNode& nb : root->all("Notebook")) {
    OneNoteBook b;
    b.id = attr(nb, "ID");
    b.name = attr(nb, "name", "Notebook");
    walkSections(nb, {}, b.sections);
    books.push_back(std::move(b));
  }
  return books;
}

// PowerShell ends a single-quoted string at any of four quote marks: ' and the curly ‘ ’ ‚ ‛
// (U+2018 to U+201B, E2 80 98..9B in UTF-8); each is written twice to stand for itself.
std::string psQuote(std::string_view text) {
  // The result includes the surrounding quotes: it's becomes 'it''s'.
  std::string out = "'";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\'') {
      out += "''";
    } else if (static_cast<unsigned char>(c) == 0xE2 && i + 2 < text.size() &&
               static_cast<unsigned char>(text[i + 1]) == 0x80 && static_cast<unsigned char>(text[i + 2]) >= 0x98 &&
               static_cast<unsigned char>(text[i + 2]) <= 0x9B) {
      // The mark is three bytes long, so all three are written twice; skipping two here and one in
      // the loop header moves past it.
      out.append(text.substr(i, 3)).append(text.substr(i, 3));
      i += 2;
    } else {
      out += c;
    }
  }
  return out + "'";
}

// EncodedCommand expects Base64 over UTF-16 with the low byte first, so "A" goes in as 41 00.
// Base64 has no blanks or quotes, which lets a script of many lines pass through the command line
// unchanged.
std::vector<std::string> psArgs(std::string_view script) {
  std::u16string units = base::toUtf16(script);
  std::vector<std::uint8_t> le;
  le.reserve(units.size() * 2);
  for (char16_t u : units) {
    le.push_back(static_cast<std::uint8_t>(u & 0xFF));
    le.push_back(static_cast<std::uint8_t>(u >> 8));
  }
  return {"-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass", "-EncodedCommand",
          detail::encodeBase64(le)};
}

// The order must be kept, because the script numbers the lines from 0 and PageLines reports that
// number as the index into ids. There is no line break after the last id.
std::string idsFile(const std::vector<std::string>& ids) {
  std::string out;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i) out += "\r\n";
    out += ids[i];
  }
  return out;
}

// Does for output already collected what readPages does for a running script. The last unfinished
// line is handled only if nothing has stopped the run before it.
base::Result<void> relayPageLines(std::string_view output, const std::filesystem::path& folder,
                                  std::size_t count, const OneNotePageSink& sink) {
  PageLines lines(folder, count, sink);
  if (lines.feed(output)) lines.finish();
  return lines.result();
}

}  // namespace vellumor::onenote
