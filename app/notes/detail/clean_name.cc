/*
 * Works in passes over one string: forbidden characters become blanks, then come a trim, dot
 * removal, a second trim and the length cut. Removing dots or cutting can leave white space at an
 * end, so each is followed by its own trim.
 */
#include "detail/clean_name.h"

#include <cstdint>
#include <vector>

namespace vellumor::notes::detail {
namespace {

bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string trimmed(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && isSpace(s[b])) ++b;
  while (e > b && isSpace(s[e - 1])) --e;
  return s.substr(b, e - b);
}

}  // namespace

std::string cleanName(std::string_view text, std::string_view fallback) {
  std::string spaced;
  spaced.reserve(text.size());
  bool lastSpace = false;
  for (char ch : text) {
    // Where char is signed, the bytes of a multi-byte UTF-8 character are negative and would
    // otherwise pass the test for control characters.
    const auto c = static_cast<unsigned char>(ch);
    const bool blank = c < 0x20 || ch == ' ' || std::string_view("\\/:*?\"<>|").find(ch) != std::string_view::npos;
    if (blank) {
      if (!lastSpace) spaced += ' ';
      lastSpace = true;
    } else {
      spaced += ch;
      lastSpace = false;
    }
  }
  std::string s = trimmed(spaced);
  std::size_t b = 0, e = s.size();
  while (b < e && s[b] == '.') ++b;
  while (e > b && s[e - 1] == '.') --e;
  s = trimmed(s.substr(b, e - b));
  // Cut at 60 characters, never inside a UTF-8 sequence.
  std::size_t chars = 0, at = 0;
  while (at < s.size() && chars < 60) {
    // Steps over the lead byte, then its continuation bytes (10xxxxxx): "é" moves `at` by 2 and
    // `chars` by 1.
    ++at;
    while (at < s.size() && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80) ++at;
    ++chars;
  }
  if (at < s.size()) s = trimmed(s.substr(0, at));
  return s.empty() ? std::string(fallback) : s;
}

}  // namespace vellumor::notes::detail
