#pragma once

// The formula language's vocabulary: which character and atom class a math command stands for,
// which text a text command stands for, how accents are drawn, the atom class of a bare
// character and the delimiter a delimiter argument denotes.
//
// All tables are built on first use and only read afterwards; the references returned stay
// valid for the life of the program. Not safe to build from two threads at once (the formula
// engine runs on one thread).

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kolvane/ast/enums.h"  // AtomType { ord, op, bin, rel, open, close, punct, inner }

namespace kolvane::symbols {

using kolvane::AtomType;

struct SymbolInfo {
  std::u16string text;  // the character(s) the command stands for
  AtomType atom = AtomType::ord;
  bool variant = false;  // copied into the symbol node's `variant` property
  friend bool operator==(const SymbolInfo&, const SymbolInfo&) = default;
};

struct AccentInfo {
  // The accent character, or a shape name: "overlinesegment", "underlinesegment", "widetriangle".
  std::u16string accent;
  bool stretchy = false;  // stretched to the width of the base
  bool under = false;     // placed below the base
  bool textMode = false;  // allowed in text mode
  bool mathMode = true;   // allowed in math mode
  friend bool operator==(const AccentInfo&, const AccentInfo&) = default;
};

// A map from command name (with its backslash) that keeps insertion order.
template <class V>
class OrderedTable {
 public:
  using Entry = std::pair<std::u16string, V>;

  const V* find(std::u16string_view key) const {
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : &entries_[it->second].second;
  }
  bool contains(std::u16string_view key) const { return find(key) != nullptr; }
  size_t size() const { return entries_.size(); }
  const std::vector<Entry>& entries() const { return entries_; }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }

  // Adds the key at the end, or replaces its value in place when already present.
  void set(std::u16string key, V value) {
    auto [it, added] = index_.try_emplace(key, entries_.size());
    if (added)
      entries_.emplace_back(std::move(key), std::move(value));
    else
      entries_[it->second].second = std::move(value);
  }

 private:
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::u16string_view s) const { return std::hash<std::u16string_view>()(s); }
  };
  std::vector<Entry> entries_;
  std::unordered_map<std::u16string, size_t, Hash, std::equal_to<>> index_;
};

// 2,876 math commands: "\alpha" -> U+03B1 ord, "\sum" -> U+2211 op, ...
const OrderedTable<SymbolInfo>& mathSymbols();
// Text-mode commands: "\ss" -> U+00DF, "\textcompwordmark" -> "" ...
const OrderedTable<std::u16string>& textSymbols();
// Accent commands: "\hat", "\widehat", "\c", "\mathunderbar", ...
const OrderedTable<AccentInfo>& accents();

// Atom class of a bare character (normally one character, a surrogate pair counts as one);
// ord when no table knows it.
AtomType atomForCharacter(std::u16string_view character);

// The delimiter character a delimiter argument denotes ("<" -> U+27E8, "\vert" -> U+2223,
// "\langle" -> U+27E8), or none when the argument is no delimiter.
std::optional<std::u16string> delimiterText(std::u16string_view text);

}  // namespace kolvane::symbols
