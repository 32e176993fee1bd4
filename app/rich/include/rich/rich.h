// Styled text: a plain UTF-16 text plus style ranges, and the line helpers every rich-text
// operation shares. All offsets are UTF-16 code-unit offsets; ranges are half open.
#pragma once

#include <compare>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/utf.h"

namespace vellumor::rich {

// A 32-bit ARGB colour.
struct Color {
  uint32_t argb = 0;
  auto operator<=>(const Color&) const = default;
};

inline constexpr Color kDefaultHighlight{0xFFFEEAB7};

// The value of a mark: none, a link target or LaTeX text, a colour, or a heading level.
using Value = std::variant<std::monostate, std::u16string, Color, int>;

// Style kinds; the order is the tie-break of sorting and of the writer's delimiters.
enum class Kind : uint8_t { bold, italic, strike, code, highlight, color, link, heading, quote, formula };
inline constexpr int kKindCount = 10;

enum class ListStyle : uint8_t { bullet, number, task };

std::string_view kindName(Kind kind);         // "bold", "italic", ...
std::string toString(Kind kind);              // "Kind.bold"
std::string toString(ListStyle style);        // "ListStyle.bullet"
inline bool isLineKind(Kind k) { return k == Kind::heading || k == Kind::quote; }

struct Mark {
  Kind kind = Kind::bold;
  int start = 0;
  int end = 0;
  Value value;

  Mark at(int s, int e) const { return Mark{kind, s, e, value}; }
  bool sameStyle(const Mark& o) const { return kind == o.kind && value == o.value; }
  bool operator==(const Mark&) const = default;
  std::string toString() const;  // e.g. "bold[0,4]", "heading[0,5 2]"
};

// Total order used by normalize: start, kind, end, then value (so ties are deterministic).
bool markLess(const Mark& a, const Mark& b);

struct Styled {
  std::u16string text;
  std::vector<Mark> marks;

  bool operator==(const Styled&) const = default;
  std::string toString() const;
};

// Characters with a meaning inside a styled text.
inline constexpr char16_t kFormulaChar = u'\uFFFC';
inline constexpr char16_t kTaskOpen = u'\uE45E';
inline constexpr char16_t kTaskDone = u'\uE186';
inline constexpr char16_t kBulletChar = u'\u2022';
inline constexpr std::u16string_view kBullet = u"\u2022 ";

struct LineRange {
  int start = 0;
  int end = 0;
  bool operator==(const LineRange&) const = default;
};

// All lines of a text; n line breaks give n + 1 lines, ends exclude the "\n".
std::vector<LineRange> linesOf(std::u16string_view text);
// Per line of linesOf: whether it belongs to a code fence (fence lines and what lies between).
std::vector<bool> fencedLines(std::u16string_view text);
// Whether a line, without leading white space, starts with the fence mark "```".
bool isFenceLine(std::u16string_view line);
// Length of the list prefix at the start of a line, or -1 when there is none.
int listPrefixLength(std::u16string_view line);
// Start of a line's content: its start plus the length of its list prefix.
int contentStart(std::u16string_view text, int lineStart, int lineEnd);

// The canonical mark list for a text. Never fails, never changes the text.
std::vector<Mark> normalize(std::u16string_view text, const std::vector<Mark>& marks);

// The Unicode white-space set that trimming and blank tests use (includes U+0085 and U+FEFF).
bool isWhiteSpace(char16_t c);
// The white-space class of the patterns (no U+0085).
bool isPatternSpace(char16_t c);
std::u16string_view trimView(std::u16string_view s);
inline std::u16string trim(std::u16string_view s) { return std::u16string(trimView(s)); }
inline bool isBlank(std::u16string_view s) { return trimView(s).empty(); }

// UTF-8 <-> UTF-16 through the base layer's strict converter.
inline std::string toUtf8(std::u16string_view s) { return base::toUtf8(s); }
inline std::u16string fromUtf8(std::string_view s) { return base::toUtf16(s); }

// Grapheme cluster boundaries of a text: 0, ..., text length.
std::vector<int> graphemeBoundaries(std::u16string_view text);

}  // namespace vellumor::rich

template <>
struct std::hash<vellumor::rich::Color> {
  size_t operator()(const vellumor::rich::Color& c) const noexcept { return std::hash<uint32_t>()(c.argb); }
};

template <>
struct std::hash<vellumor::rich::Mark> {
  size_t operator()(const vellumor::rich::Mark& m) const noexcept {
    size_t h = std::hash<int>()(static_cast<int>(m.kind));
    h = h * 31 + std::hash<int>()(m.start);
    h = h * 31 + std::hash<int>()(m.end);
    return h * 31 + std::hash<vellumor::rich::Value>()(m.value);
  }
};
