// Names and paths of the library: the tests that classify entries, the path functions and
// the rules that turn a user's text or a file name into a file name.
#include <time.h>

#include <thread>

#include "detail/fs_util.h"
#include "detail/text.h"
#include "library.h"
#include "notes/note_files.h"

namespace vellumor::library {

using detail::collapseSpace;
using detail::decode;
using detail::encode;
using detail::isSpace;
using detail::trim;

// Classifies entries by their name and a stat, and turns free text into names for the disk. Text
// is decoded to code points, cleaned and cut there, then encoded back to UTF-8, with lengths
// counted in UTF-16 units. A caller runs cleanName first and then uniqueName or uniquePdfName,
// which probe the folder for a free form of the name. Nothing reserves that name, so the later
// create or rename must still cope with it being taken. The object's state is the root path plus
// an optional clock and sleep, which replace the system's own when given.
CivilDate localDate(std::int64_t micros) {
  std::int64_t sec = micros / 1000000;
  // Division truncates toward zero, so a time before the epoch needs a step down: -1 gives second
  // 0 and has to become -1.
  if (micros % 1000000 < 0) --sec;
  const time_t t = static_cast<time_t>(sec);
  tm parts{};
  localtime_r(&t, &parts);
  return CivilDate{parts.tm_year + 1900, static_cast<unsigned>(parts.tm_mon + 1),
                   static_cast<unsigned>(parts.tm_mday)};
}

// The root is normalised once here because rel matches it as a plain text prefix.
Library::Library(fs::path root, Clock clock, Sleep sleep)
    : root_(detail::normal(root)), clock_(std::move(clock)), sleep_(std::move(sleep)) {}

std::int64_t Library::nowMillis() const { return clock_ ? clock_() : detail::nowMillis(); }

// A zero or negative wait returns before the injected sleep is called.
void Library::sleepFor(std::chrono::milliseconds d) const {
  if (d.count() <= 0) return;
  if (sleep_) sleep_(d);
  else std::this_thread::sleep_for(d);
}

// ---- path functions and tests ----

std::string Library::name(const fs::path& entity) {
  const std::string s = entity.string();
  std::size_t end = s.size();
  while (end > 0 && s[end - 1] == '/') --end;
  // For "/a/b/" the trailing slash is dropped first, so end is 4, the search finds the slash at 2
  // and the name is "b". A path of slashes alone gives an empty name.
  const std::size_t slash = s.rfind('/', end == 0 ? 0 : end - 1);
  const std::size_t begin = slash == std::string::npos || end == 0 ? 0 : slash + 1;
  return s.substr(begin, end - begin);
}

// The ending is dropped for files only, so a folder called "Scans.pdf" keeps its full name.
std::string Library::noteName(const fs::path& entity, bool isFile) {
  std::string n = name(entity);
  if (isFile && detail::endsWithNoCase(n, ".pdf")) n.resize(n.size() - 4);
  return n;
}

std::string Library::noteName(const fs::path& entity) {
  return noteName(entity, !detail::statOf(entity, true).directory);
}

// Paths outside the root, and the root itself, come back whole. The test for a slash after the
// prefix keeps "/notes2/a" from matching the root "/notes".
std::string Library::rel(const fs::path& entity) const {
  std::string s = entity.string();
  const std::string r = root_.string();
  if (s.size() > r.size() && s.compare(0, r.size(), r) == 0 && s[r.size()] == '/')
    s = s.substr(r.size() + 1);
  for (char& c : s)
    if (c == '\\') c = '/';
  return s;
}

std::string Library::titleOf(const fs::path& folderNote) {
  auto m = notes::Manifest::read(folderNote);
  // A title of blanks counts as missing, but a usable one is returned as stored, untrimmed. An
  // unreadable manifest also falls back to the folder name.
  if (m && m->title && !detail::trimUtf8(*m->title).empty()) return *m->title;
  return name(folderNote);
}

std::optional<fs::path> Library::noteAt(std::string_view relPath) const {
  const fs::path p = detail::join(root_, relPath);
  const std::string n = name(p);
  if (!n.empty() && n[0] != '.' && detail::endsWithNoCase(n, ".pdf") &&
      detail::statOf(p, true).regular)
    return p;
  if (detail::statOf(p, true).directory && isNote(p)) return p;
  return std::nullopt;
}

// Either file is enough, so a folder holding just note.md counts as a note without a manifest.
bool Library::isNote(const fs::path& folder) {
  return detail::statOf(detail::join(folder, "vellumor.json"), true).regular ||
         detail::statOf(detail::join(folder, "note.md"), true).regular;
}

// Marks a space or semester folder, which scan, count and allFolders leave out.
bool Library::isShelf(const fs::path& folder) {
  return detail::statOf(detail::join(folder, "space.json"), true).regular ||
         detail::statOf(detail::join(folder, "semester.json"), true).regular;
}

bool Library::isPdfNote(const fs::path& entity, bool followLinks) {
  const std::string n = name(entity);
  if (n.empty() || n[0] == '.' || !detail::endsWithNoCase(n, ".pdf")) return false;
  return detail::statOf(entity, followLinks).regular;
}

bool Library::isAnyNote(const fs::path& entity) {
  if (isPdfNote(entity)) return true;
  // The stat does not follow links, so a link to a folder note is not counted here.
  const auto st = detail::statOf(entity, false);
  return st.directory && isNote(entity);
}

// Compares normalised path text only and does not look at the disk. No target means the root.
// Moving to the present parent or onto itself is refused.
bool Library::canMove(const fs::path& entity, const std::optional<fs::path>& target) const {
  const std::string t = detail::normal(target ? *target : root_).string();
  const std::string e = detail::normal(entity).string();
  const std::string parent = detail::normal(fs::path(e).parent_path()).string();
  if (t == parent || t == e) return false;
  // A folder cannot go below itself: "/r/a" into "/r/a/b" is refused, while "/r/ab" passes because
  // the character after the prefix is not a slash.
  if (t.size() > e.size() && t.compare(0, e.size(), e) == 0 && t[e.size()] == '/') return false;
  return true;
}

// ---- name rules ----

namespace {

// A slash would split the name into two path parts; the other characters are refused by some file
// systems.
bool unsafeChar(char32_t c) {
  switch (c) {
    case U'\\': case U'/': case U':': case U'*': case U'?': case U'"': case U'<': case U'>':
    case U'|':
      return true;
    default:
      return c <= 0x1F;
  }
}

// Blanks replace the characters instead of removing them, so "a/b" becomes "a b" and not "ab".
std::u32string blankUnsafe(std::u32string t) {
  for (char32_t& c : t)
    if (unsafeChar(c)) c = U' ';
  return t;
}

// The longest prefix of whole code points within `units`, then trimmed.
std::u32string cutTrim(const std::u32string& t, std::size_t units) {
  // Text within the limit is returned untouched, so callers trim beforehand; a cut can expose a
  // new blank at the end, hence the second trim.
  if (detail::utf16Length(t) <= units) return t;
  return trim(detail::cutUtf16(t, units));
}

// Index (in code points) of the last blank among the first `units` UTF-16 units, or npos.
std::size_t lastBlankWithin(const std::u32string& t, std::size_t units, std::size_t& utf16At) {
  // The result counts code points and utf16At counts units; they differ once a character outside
  // the basic plane comes earlier. utf16At is left alone when no blank is found.
  const std::u32string head = detail::cutUtf16(t, units);
  const std::size_t at = head.rfind(U' ');
  if (at != std::u32string::npos) utf16At = detail::utf16Offset(t, at);
  return at;
}

}  // namespace

// The order matters: unsafe characters become blanks before blanks are collapsed, and outer dots
// go before the length is measured. "..a/b.." ends as "a b".
std::string Library::cleanName(std::string_view text, std::string_view fallback) {
  std::u32string t = trim(collapseSpace(blankUnsafe(decode(text))));
  std::size_t b = 0, e = t.size();
  while (b < e && t[b] == U'.') ++b;
  while (e > b && t[e - 1] == U'.') --e;
  // Removing dots can uncover blanks, as in ". Waves .", so the text is trimmed again.
  t = trim(std::u32string_view(t).substr(b, e - b));
  t = cutTrim(t, 60);
  // The fallback is returned as given, without cleaning.
  if (t.empty()) return std::string(fallback);
  return encode(t);
}

// A title lives in the manifest and is no file name, so slashes, colons and dots stay. The result
// can be empty, which renameNote takes as no change.
std::string Library::cleanTitle(std::string_view text) {
  std::u32string t = decode(text);
  for (char32_t& c : t)
    if (c <= 0x1F) c = U' ';
  t = trim(collapseSpace(t));
  return encode(cutTrim(t, 120));
}

namespace {

bool lineEnd(char32_t c) { return c == U'\r' || c == 0x2028 || c == 0x2029 || c == U'\n'; }

std::u32string unescape(const std::u32string& s) {
  std::u32string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // The escaped character is consumed with its backslash, so a double backslash yields a single
    // one. A backslash at the end of the text stays.
    if (s[i] == U'\\' && i + 1 < s.size() && !lineEnd(s[i + 1])) {
      out.push_back(s[++i]);
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

std::u32string dropTags(const std::u32string& s) {
  std::u32string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == U'<') {
      const std::size_t close = s.find(U'>', i + 1);
      // A "<" with no ">" after it is ordinary text, so "a < b" survives.
      if (close != std::u32string::npos) {
        i = close;
        continue;
      }
    }
    out.push_back(s[i]);
  }
  return out;
}

bool asciiDigit(char32_t c) { return c >= U'0' && c <= U'9'; }

// Length of a leading block marker: heading, quote, bullet with optional task box, number.
std::size_t blockMarker(const std::u32string& s) {
  // The length includes blanks before and after the marker. It is 0 when there is no marker, even
  // if the line starts with blanks, and only one marker is taken.
  std::size_t i = 0;
  while (i < s.size() && isSpace(s[i])) ++i;
  const std::size_t start = i;
  auto spaces = [&](std::size_t j) {
    while (j < s.size() && isSpace(s[j])) ++j;
    return j;
  };
  // #{1,6}\s+
  std::size_t j = start;
  while (j < s.size() && s[j] == U'#') ++j;
  // "#tag" and a run of seven hashes are text, not headings.
  if (j > start && j - start <= 6 && j < s.size() && isSpace(s[j])) return spaces(j);
  // >\s*
  if (start < s.size() && s[start] == U'>') return spaces(start + 1);
  // [-*+]\s+(\[[ xX]\]\s+)?
  if (start < s.size() && (s[start] == U'-' || s[start] == U'*' || s[start] == U'+') &&
      start + 1 < s.size() && isSpace(s[start + 1])) {
    j = spaces(start + 1);
    // In "- [x] Waves" j is 2 at the bracket, the box ends at 5 and the result is 6, leaving
    // "Waves".
    if (j + 3 < s.size() + 0 && s[j] == U'[' &&
        (s[j + 1] == U' ' || s[j + 1] == U'x' || s[j + 1] == U'X') && s[j + 2] == U']' &&
        j + 3 < s.size() && isSpace(s[j + 3]))
      return spaces(j + 3);
    return j;
  }
  // \d+[.)]\s+
  j = start;
  while (j < s.size() && asciiDigit(s[j])) ++j;
  // A blank must follow the punctuation, so "1.5 V" keeps its number.
  if (j > start && j < s.size() && (s[j] == U'.' || s[j] == U')') && j + 1 < s.size() &&
      isSpace(s[j + 1]))
    return spaces(j + 1);
  return 0;
}

std::u32string unlink(const std::u32string& s) {
  std::u32string out;
  std::size_t i = 0;
  while (i < s.size()) {
    if (s[i] == U'[') {
      const std::size_t close = s.find(U']', i + 1);
      if (close != std::u32string::npos && close + 1 < s.size() && s[close + 1] == U'(') {
        const std::size_t paren = s.find(U')', close + 2);
        if (paren != std::u32string::npos) {
          // Only the label is kept: "see [Waves](w.md) now" becomes "see Waves now". Brackets
          // without a target right behind them stay as they are.
          out.append(s, i + 1, close - i - 1);
          i = paren + 1;
          continue;
        }
      }
    }
    out.push_back(s[i++]);
  }
  return out;
}

std::u32string dropEmphasis(const std::u32string& s) {
  std::u32string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char32_t c = s[i];
    if (c == U'*' || c == U'_' || c == U'`') continue;
    // These two count only when doubled, so "==a==" becomes "a" but "a = b" is unchanged.
    if ((c == U'~' || c == U'=') && i + 1 < s.size() && s[i + 1] == c) {
      ++i;
      continue;
    }
    out.push_back(c);
  }
  return out;
}

}  // namespace

std::optional<std::string> Library::nameFromText(std::string_view markdown) {
  const std::u32string all = decode(markdown);
  std::size_t pos = 0;
  // The "<=" gives the last line its turn when no newline ends the text; pos then passes the size
  // and the loop stops.
  while (pos <= all.size()) {
    std::size_t nl = all.find(U'\n', pos);
    if (nl == std::u32string::npos) nl = all.size();
    std::u32string line = all.substr(pos, nl - pos);
    pos = nl + 1;
    // Tags go before the block marker is sought, since a tag in front would hide it. A one-line
    // comment disappears here too, leaving an empty line that is skipped.
    line = dropTags(unescape(line));
    line.erase(0, blockMarker(line));
    line = trim(collapseSpace(dropEmphasis(unlink(line))));
    if (line.empty()) continue;
    if (detail::utf16Length(line) <= 40) return encode(line);
    std::u32string cut = detail::cutUtf16(line, 40);
    std::size_t at16 = 0;
    const std::size_t blank = lastBlankWithin(line, 40, at16);
    // A cut at a blank is used only past unit 20. With the last blank at 35 the name keeps 35
    // units; with it at 12, before a very long word, the word is split at 40 instead.
    if (blank != std::u32string::npos && at16 > 20) cut = line.substr(0, blank);
    while (!cut.empty() && isSpace(cut.back())) cut.pop_back();
    return encode(cut);
  }
  return std::nullopt;
}

std::string Library::prettyName(std::string_view pdfFileName) {
  std::string n(pdfFileName);
  if (detail::endsWithNoCase(n, ".pdf")) n.resize(n.size() - 4);
  std::u32string t = decode(n);
  for (char32_t& c : t)
    if (c == U'_') c = U' ';
  t = trim(collapseSpace(blankUnsafe(t)));
  // The shortening happens here because cleanName's own limit would cut in the middle of a word.
  if (detail::utf16Length(t) > 60) {
    std::size_t at16 = 0;
    // Looking at 61 units lets a blank right after the 60th count, so a word ending exactly there
    // is kept.
    const std::size_t blank = lastBlankWithin(t, 61, at16);
    if (blank != std::u32string::npos && at16 > 30) t = t.substr(0, blank);
    else t = detail::cutUtf16(t, 60);
  }
  return cleanName(encode(t));
}

std::string Library::dateName(const CivilDate& date) {
  static constexpr const char* kMonths[] = {"January", "February", "March",     "April",
                                            "May",     "June",     "July",      "August",
                                            "September", "October", "November", "December"};
  // A month outside 1 to 12 reads as January, which keeps the table index in range.
  const unsigned m = date.month >= 1 && date.month <= 12 ? date.month : 1;
  return std::to_string(date.day) + " " + kMonths[m - 1];
}

namespace {

// "Maths", "Maths 2", "Maths 3", ...
std::string numbered(std::string_view n, long i) {
  std::string out(n);
  if (i > 1) {
    out.push_back(' ');
    out.append(std::to_string(i));
  }
  return out;
}

}  // namespace

Result<std::string> Library::uniqueName(const fs::path& folder, std::string_view n) {
  // Any kind of entry takes a name: with "Maths" and "Maths 2" present the result is "Maths 3". A
  // failed check ends the search instead of passing for a free name.
  for (long i = 1;; ++i) {
    const std::string candidate = numbered(n, i);
    auto taken = detail::exists(detail::join(folder, candidate), "Exists failed");
    if (!taken) return propagate(taken);
    if (!*taken) return candidate;
  }
}

// Takes the name without its ending and returns it with ".pdf" added.
Result<std::string> Library::uniquePdfName(const fs::path& folder, std::string_view n) {
  for (long i = 1;; ++i) {
    const std::string candidate = numbered(n, i);
    auto file = detail::exists(detail::join(folder, candidate + ".pdf"),
                               "Cannot check existence of file");
    if (!file) return propagate(file);
    if (*file) continue;
    const fs::path bare = detail::join(folder, candidate);
    auto any = detail::exists(bare, "Exists failed");
    if (!any) return propagate(any);
    // A folder with the bare name blocks the candidate too, because noteName drops the ending and
    // both would show the same name. A plain file of that name does not.
    if (*any && detail::statOf(bare, true).directory) continue;
    return candidate + ".pdf";
  }
}

}  // namespace vellumor::library
