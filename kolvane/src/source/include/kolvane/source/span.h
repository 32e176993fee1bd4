/*
 * Defines the text range that parse results carry, with merging, comparison and hashing.
 */
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>

namespace kolvane {

// Half-open range [start, end) of UTF-16 code units of a normalised formula text.
struct SourceSpan {
  int start = 0;
  int end = 0;

  constexpr SourceSpan() = default;
  constexpr SourceSpan(int s, int e) : start(s), end(e) {}

  static constexpr SourceSpan between(int a, int b) { return {std::min(a, b), std::max(a, b)}; }
  // Smallest span holding both, including any gap between them. A default span counts as position
  // 0, so [3, 7) covered with it gives [0, 7).
  constexpr SourceSpan cover(SourceSpan o) const {
    return {std::min(start, o.start), std::max(end, o.end)};
  }
  constexpr int length() const { return end - start; }

  friend constexpr bool operator==(SourceSpan a, SourceSpan b) = default;

  // "[3, 7)"
  std::u16string toString() const;
  std::string toUtf8() const;
};

}  // namespace kolvane

template <>
struct std::hash<kolvane::SourceSpan> {
  size_t operator()(kolvane::SourceSpan s) const noexcept {
    // The unsigned cast keeps a negative end from sign-extending over the half that holds start.
    return std::hash<long long>()((static_cast<long long>(s.start) << 32) ^ static_cast<unsigned>(s.end));
  }
};
