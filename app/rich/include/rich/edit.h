// Pure editing operations on styled text. Each returns a new value with normalised marks.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rich.h"
#include "text_value.h"

namespace vellumor::rich {

// A (kind, value) pair: what a mark of that kind would carry.
struct StylePair {
  Kind kind = Kind::bold;
  Value value;
  bool operator==(const StylePair&) const = default;
};

// Insertion-ordered and free of repeats (use addStyle).
using StyleSet = std::vector<StylePair>;
void addStyle(StyleSet& set, StylePair pair);

// A set of kinds.
class KindSet {
 public:
  KindSet(std::initializer_list<Kind> kinds) {
    for (Kind k : kinds) bits_ |= 1u << static_cast<unsigned>(k);
  }
  bool has(Kind k) const { return bits_ & (1u << static_cast<unsigned>(k)); }

 private:
  unsigned bits_ = 0;
};

// What the toggle and set operations return.
struct ToggleResult {
  std::optional<StyleSet> pending;
  TextSelection selection;
  Styled styled;
};

// Replaces [a, b) by t; marks follow, and inserted text takes the pending pairs.
Styled replace(const Styled& s, int a, int b, std::u16string_view t, const StyleSet& pending = {});
// Marks of the given kinds lose [a, b); the result is not normalised.
std::vector<Mark> cut(const std::vector<Mark>& marks, KindSet kinds, int a, int b);
Styled setStyle(const Styled& s, Kind kind, int a, int b, const Value& value = {}, bool on = true);
std::pair<int, int> wordOr(std::u16string_view text, TextSelection sel);
ToggleResult toggleStyle(const Styled& s, TextSelection sel, Kind kind, const std::optional<StyleSet>& pending,
                         const Value& value = {});
bool hasStyle(const Styled& s, Kind kind, int a, int b, const std::optional<Value>& value = std::nullopt);
StyleSet stylesAt(const Styled& s, int a, int b);
// Names of the kinds, line style and list kind active at the selection.
std::vector<std::string> activeStyles(const Styled& s, TextSelection sel, const std::optional<StyleSet>& pending);
Styled setLink(const Styled& s, int a, int b, std::u16string_view target);
std::optional<std::u16string> linkAt(const Styled& s, int c);
// A target as it opens: none for empty or "url", "https://" added when it has no scheme.
std::optional<std::u16string> clean(std::u16string_view target);
std::pair<int, int> lineAt(std::u16string_view text, int p);

struct CopiedPart {
  Styled part;          // the text with only its formula marks, not normalised
  std::u16string plain; // formulas as "$latex$"
};
CopiedPart copyPart(const Styled& s, int a, int b);
// copyPart that also keeps the inline styles (bold, colour, links...) cut to the range; line
// styles stay with their lines. What the editor's clipboard keeps for pasting within the app.
CopiedPart copyStyledPart(const Styled& s, int a, int b);
std::u16string plainText(const Styled& s);
Color pastelOf(Color c);

bool isWordChar(char16_t c);  // [\p{L}\p{N}_] on one code unit

}  // namespace vellumor::rich
