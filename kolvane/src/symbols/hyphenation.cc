// English hyphenation by Liang's algorithm on the US English pattern set.

#include <cassert>
#include <string>
#include <unordered_map>
#include <vector>

#include "detail/tables.h"
#include "kolvane/symbols/line_breaks.h"

namespace kolvane::symbols {
namespace {

// Keys are at most 9 characters of "." and a-z: packed 5 bits a character (never 0), a key is
// one integer, so a probe hashes no string.
uint64_t code(char c) { return c == '.' ? 27 : static_cast<uint64_t>(c - 'a' + 1); }

struct Patterns {
  std::unordered_map<uint64_t, std::vector<uint8_t>> values;
  size_t longestKey = 0;
  std::unordered_map<std::string, std::vector<int>> exceptions;
};

std::vector<std::string> words(const char* text) {
  std::vector<std::string> out;
  std::string cur;
  for (const char* p = text;; ++p) {
    if (*p == ' ' || *p == '\0') {
      if (!cur.empty()) out.push_back(std::move(cur));
      cur.clear();
      if (*p == '\0') return out;
    } else {
      cur.push_back(*p);
    }
  }
}

const Patterns& patterns() {
  static const Patterns p = [] {
    Patterns t;
    for (const std::string& pat : words(detail::kHyphenationPatterns)) {
      // ".ach4" -> key ".ach", values 0 0 0 0 4: a digit sets the last value, anything else
      // extends the key and opens a new value.
      uint64_t key = 0;
      size_t length = 0;
      std::vector<uint8_t> v{0};
      for (char c : pat) {
        if (c >= '0' && c <= '9') {
          v.back() = static_cast<uint8_t>(c - '0');
        } else {
          key = key << 5 | code(c);
          ++length;
          v.push_back(0);
        }
      }
      assert(length <= 12 && "packed key overflows");
      t.longestKey = std::max(t.longestKey, length);
      t.values.emplace(key, std::move(v));
    }
    for (const std::string& ex : words(detail::kHyphenationExceptions)) {
      std::string word;
      std::vector<int> points;
      for (char c : ex)
        if (c == '-')
          points.push_back(static_cast<int>(word.size()));
        else
          word.push_back(c);
      t.exceptions.emplace(std::move(word), std::move(points));
    }
    return t;
  }();
  return p;
}

}  // namespace

std::vector<int> hyphenationPoints(std::u16string_view word) {
  if (word.size() < 5) return {};
  std::string w;
  for (char16_t c : word) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    if (c < u'a' || c > u'z') return {};
    w.push_back(static_cast<char>(c));
  }
  const Patterns& pats = patterns();
  if (auto it = pats.exceptions.find(w); it != pats.exceptions.end()) return it->second;

  const std::string s = "." + w + ".";
  std::vector<uint8_t> v(s.size() + 1, 0);
  for (size_t i = 0; i < s.size(); ++i) {
    uint64_t key = 0;
    for (size_t j = i + 1; j <= std::min(s.size(), i + pats.longestKey); ++j) {
      key = key << 5 | code(s[j - 1]);
      auto it = pats.values.find(key);
      if (it == pats.values.end()) continue;
      for (size_t k = 0; k < it->second.size(); ++k) v[i + k] = std::max(v[i + k], it->second[k]);
    }
  }
  // At least two letters before a hyphen and three after it.
  std::vector<int> points;
  for (size_t p = 2; p + 3 <= w.size(); ++p)
    if (v[p + 1] % 2 == 1) points.push_back(static_cast<int>(p));
  return points;
}

}  // namespace kolvane::symbols
