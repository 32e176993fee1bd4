/*
 * Brings text to composed normal form in three passes over code points: decompose fully, sort each
 * run of combining marks by class, then join marks and starters again. Text that passes the quick
 * check skips all of this. The lookup maps are built from the flat tables on first use and shared
 * read-only afterwards, while Hangul syllables are handled by arithmetic.
 */
#include "kolvane/source/nfc.h"

#include <algorithm>
#include <unordered_map>

#include "detail/nfc_data.h"

namespace kolvane {

namespace {

using namespace source::detail;

// The trailing base is one below the first real trailing consonant, so index 0 means that there is
// none.
constexpr char32_t kSBase = 0xAC00, kLBase = 0x1100, kVBase = 0x1161, kTBase = 0x11A7;
constexpr int kLCount = 19, kVCount = 21, kTCount = 28, kNCount = kVCount * kTCount,
              kSCount = kLCount * kNCount;

struct Tables {
  std::unordered_map<char32_t, int> ccc;
  std::unordered_map<char32_t, std::pair<char32_t, char32_t>> decomp;
  // Keyed by first * 0x110000 + second. Code points stay below 0x110000, so no two pairs share a
  // key.
  std::unordered_map<uint64_t, char32_t> comp;

  Tables() {
    ccc.reserve(kCombiningClassFlatSize / 2);
    for (int i = 0; i + 1 < kCombiningClassFlatSize; i += 2) ccc[kCombiningClassFlat[i]] = kCombiningClassFlat[i + 1];
    decomp.reserve(kDecompositionFlatSize / 3);
    for (int i = 0; i + 2 < kDecompositionFlatSize; i += 3)
      decomp[kDecompositionFlat[i]] = {static_cast<char32_t>(kDecompositionFlat[i + 1]),
                                       static_cast<char32_t>(kDecompositionFlat[i + 2])};
    comp.reserve(kCompositionFlatSize / 3);
    for (int i = 0; i + 2 < kCompositionFlatSize; i += 3)
      comp[static_cast<uint64_t>(kCompositionFlat[i]) * 0x110000 + kCompositionFlat[i + 1]] = kCompositionFlat[i + 2];
  }
};

const Tables& tables() {
  // Built once, on the first call; C++ makes this initialisation thread-safe.
  static const Tables t;
  return t;
}

void decompose(const Tables& t, char32_t p, std::vector<char32_t>& out) {
  if (p >= kSBase && p < kSBase + kSCount) {
    // U+D55C has index 10588: 10588 / 588 = 18 gives U+1112, the remainder 4 / 28 = 0 gives
    // U+1161, and 10588 % 28 = 4 gives U+11AB.
    int s = static_cast<int>(p - kSBase);
    out.push_back(kLBase + s / kNCount);
    out.push_back(kVBase + (s % kNCount) / kTCount);
    if (s % kTCount != 0) out.push_back(kTBase + s % kTCount);
    return;
  }
  auto it = t.decomp.find(p);
  if (it == t.decomp.end()) {
    out.push_back(p);
    return;
  }
  // The first part may decompose further, so U+1E69 ends as 0073 0323 0307. A second part of 0
  // marks a mapping to a single code point.
  decompose(t, it->second.first, out);
  if (it->second.second != 0) decompose(t, it->second.second, out);
}

int cccOf(const Tables& t, char32_t cp) {
  if (cp < 0x300) return 0;
  auto it = t.ccc.find(cp);
  return it == t.ccc.end() ? 0 : it->second;
}

// 0 when the pair does not compose.
char32_t compose(const Tables& t, char32_t a, char32_t b) {
  // A leading consonant and a vowel form a syllable without a trailing consonant.
  if (a >= kLBase && a < kLBase + kLCount && b >= kVBase && b < kVBase + kVCount)
    return kSBase + ((a - kLBase) * kVCount + (b - kVBase)) * kTCount;
  // Only a syllable that has no trailing consonant yet can take one, which the remainder 0 shows.
  // U+11A7 itself is left out because it stands for none.
  if (a >= kSBase && a < kSBase + kSCount && (a - kSBase) % kTCount == 0 && b > kTBase && b < kTBase + kTCount)
    return a + (b - kTBase);
  auto it = t.comp.find(static_cast<uint64_t>(a) * 0x110000 + b);
  return it == t.comp.end() ? 0 : it->second;
}

}  // namespace

bool isTriviallyNfc(const std::u16string& text) {
  for (char16_t c : text)
    if (c >= 0x300) return false;
  return true;
}

std::u16string toNfc(std::u16string text) {
  // Returns before tables() is touched, and the by-value parameter is moved out, so an rvalue
  // keeps its buffer.
  if (isTriviallyNfc(text)) return text;
  const Tables& t = tables();
  std::vector<char32_t> cps;
  cps.reserve(text.size() + 8);
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      c = 0x10000 + (c - 0xD800) * 1024 + (text[i + 1] - 0xDC00);
      ++i;
    }
    decompose(t, c, cps);
  }
  // Canonical ordering: stable sort of every run of non-starters.
  std::vector<int> cls(cps.size());
  for (size_t i = 0; i < cps.size(); ++i) cls[i] = cccOf(t, cps[i]);
  for (size_t i = 0; i < cps.size();) {
    if (cls[i] == 0) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < cps.size() && cls[j] != 0) ++j;
    if (j - i >= 2) {
      std::vector<std::pair<int, char32_t>> run;
      for (size_t k = i; k < j; ++k) run.push_back({cls[k], cps[k]});
      // Stability matters: marks of equal class must keep their order, or the text would no longer
      // be equivalent.
      std::stable_sort(run.begin(), run.end(), [](auto& a, auto& b) { return a.first < b.first; });
      for (size_t k = i; k < j; ++k) {
        // The classes move along with the code points, since the composition pass reads both by
        // the same index.
        cls[k] = run[k - i].first;
        cps[k] = run[k - i].second;
      }
    }
    i = j;
  }
  // Canonical composition.
  std::vector<char32_t> out;
  out.reserve(cps.size());
  long starter = -1;
  int lastClass = -1;  // -1: nothing appended since the starter
  for (size_t i = 0; i < cps.size(); ++i) {
    char32_t c = cps[i];
    int cc = cls[i];
    // A mark can join only if no mark kept since the starter has an equal or higher class. A
    // starter (class 0) can join only when it directly follows the previous one, as Hangul letters
    // do.
    bool tryIt = starter >= 0 && (lastClass == -1 || lastClass < cc);
    if (tryIt) {
      char32_t composite = compose(t, out[starter], c);
      if (composite != 0) {
        out[starter] = composite;
        // The mark is absorbed, so lastClass stays as it was and the next mark is tried against
        // the new composite.
        continue;
      }
    }
    out.push_back(c);
    if (cc == 0) {
      starter = static_cast<long>(out.size()) - 1;
      lastClass = -1;
    } else {
      lastClass = cc;
    }
  }
  std::u16string result;
  result.reserve(out.size() + 4);
  for (char32_t c : out) {
    if (c >= 0x10000) {
      result.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      result.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      result.push_back(static_cast<char16_t>(c));
    }
  }
  return result;
}

std::vector<char32_t> canonicalDecomposition(char32_t cp) {
  std::vector<char32_t> out;
  decompose(tables(), cp, out);
  return out;
}

int combiningClass(char32_t cp) { return cccOf(tables(), cp); }

NfcTableSizes nfcTableSizes() {
  const Tables& t = tables();
  return {static_cast<int>(t.ccc.size()), static_cast<int>(t.decomp.size()), static_cast<int>(t.comp.size())};
}

}  // namespace kolvane
