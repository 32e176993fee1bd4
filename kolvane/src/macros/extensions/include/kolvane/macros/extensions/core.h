#pragma once

// The library every package map is built with. A package command is a FunctionMacro that reads
// its arguments from the expander (an argument specification in the letters "s m g o O{..} d()
// t\word") and returns TeX text in parts; `out` lexes the text parts and gives them the span of
// the whole command use, while argument tokens keep the spans of what the user typed. Input that
// ends inside an argument stops the produced text right after that argument, so the parser sees
// an open construct and marks the parse incomplete instead of reporting anything.
//
// Threads: the maps and caches here are process-wide, built on first use (thread-safe static
// initialisation) and afterwards only read, except the lexing cache, which belongs to the parsing
// thread (one per thread).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "kolvane/macros/expander.h"
#include "kolvane/macros/macro.h"
#include "kolvane/ast/values.h"
#include "kolvane/ast/options.h"

namespace kolvane::extensions {

using Tokens = std::vector<Token>;

// One piece of produced TeX: source text, a read argument (kept with its own spans; a cut-off
// argument ends the output), or tokens appended as they are.
using Part = std::variant<std::u16string, MacroArgument, Tokens>;
using Parts = std::vector<Part>;

// Appends parts: `ps << u"\\left(" << arg << u"\\right)"`.
inline Parts& operator<<(Parts& ps, std::u16string s) {
  ps.emplace_back(std::move(s));
  return ps;
}
inline Parts& operator<<(Parts& ps, const char16_t* s) {
  ps.emplace_back(std::u16string(s));
  return ps;
}
inline Parts& operator<<(Parts& ps, const MacroArgument& a) {
  ps.emplace_back(a);
  return ps;
}
inline Parts& operator<<(Parts& ps, const Tokens& t) {
  ps.emplace_back(t);
  return ps;
}
inline Parts& operator<<(Parts& ps, const Parts& more) {
  ps.insert(ps.end(), more.begin(), more.end());
  return ps;
}

// The values read for a specification, one entry per item: a flag for "s" and "t", an argument
// for the others; absent when an optional item was not there or an earlier argument was cut off.
class Args {
 public:
  using Value = std::optional<std::variant<bool, MacroArgument>>;
  std::vector<Value> values;

  // The argument at i; the entry must be a present argument (a package map's own error otherwise).
  const MacroArgument& operator[](size_t i) const;
  // The argument at i, or null when absent.
  const MacroArgument* get(size_t i) const;
  bool has(size_t i) const { return get(i) != nullptr; }
  // True exactly when the entry is the flag true.
  bool flag(size_t i) const;
};

using Body = std::function<Parts(const Args&)>;
// A body that also needs the expander (to define names, read the table) or its own token.
using FullBody = std::function<Parts(MacroExpander&, const Token&, const Args&)>;

// The items of a specification ("s o m d()" -> s, o, m, d()). A malformed specification is a
// programming error (asserts).
std::vector<std::u16string> signature(std::u16string_view spec);
std::shared_ptr<FunctionMacro> xparse(std::u16string_view spec, Body body);
std::shared_ptr<FunctionMacro> xparse(std::u16string_view spec, FullBody body);
// Reads the arguments of a specification and calls the body: the function of an xparse macro.
Tokens runXparse(const std::vector<std::u16string>& items, const FullBody& body, MacroExpander& x, const Token& t);
// A macro that reads its arguments and produces nothing.
std::shared_ptr<FunctionMacro> ignore(std::u16string_view spec);
// A parameterless or parameter macro from text (#1..#9).
MacroPtr tex(std::u16string text, int numArgs = -1);

// Tokens of the parts, spanning from the macro token's start to max(end, its end).
Tokens out(const Token& macro, int end, const Parts& parts);
// The tokens of a TeX text, shared and never changed; cached per text (at most 2048 texts, emptied
// when full).
std::shared_ptr<const Tokens> lexed(const std::u16string& text);
size_t lexCacheSize();
inline constexpr size_t kLexCacheLimit = 2048;

// Token texts joined, with a blank after a control word that a letter follows.
std::u16string text(const Tokens& tokens);
inline std::u16string text(const MacroArgument& a) { return text(a.tokens); }
std::u16string trim(std::u16string_view s);
// Raw tokens after an already taken opening character up to its closing one (nested when they
// differ), at brace depth 0.
MacroArgument until(MacroExpander& x, char16_t open, char16_t close);
// Skips blanks, then whether the next raw token is the character c (not taken).
bool nextIs(MacroExpander& x, char16_t c);
// Takes a "*" that follows directly.
bool star(MacroExpander& x);
// The argument back with its delimiters, or nothing.
Parts grp(const MacroArgument* a, std::u16string open, std::u16string close);

std::vector<std::u16string> splitCommas(std::u16string_view s);
std::vector<std::u16string> clist(std::u16string_view s);
std::vector<std::pair<std::u16string, std::optional<std::u16string>>> keyvals(std::u16string_view s);
std::u16string unbrace(std::u16string_view s);
int topLevelEquals(std::u16string_view s);
// A decimal integer (optional sign), none on anything else or on 64-bit overflow.
std::optional<long long> parseInteger(std::u16string_view s);

// A package map that keeps its insertion order (for suggestions and for the layered maps).
class Definitions {
 public:
  void set(const std::u16string& name, MacroPtr def);
  MacroPtr find(const std::u16string& name) const;
  const MacroMap& map() const { return map_; }
  const std::vector<std::u16string>& names() const { return names_; }
  void addAll(const Definitions& other);

 private:
  MacroMap map_;
  std::vector<std::u16string> names_;
};

// Maps of the units and chemistry packages; their own files define them.
const Definitions& mhchemDefinitions();
const Definitions& siunitxDefinitions();

// The physics map for the default options, and the physics \qty (for the units \qty dispatcher).
const Definitions& physicsDefinitions();
std::shared_ptr<const FunctionMacro> physicsQuantity();

// The definition map of the enabled optional packages; the same object for equal options.
const MacroMap& extensionMacros(const std::set<LatexExtension>& enabled, const PhysicsOptions& physics);
// The cache key: enabled names in the order mhchem, siunitx, physics, then the three flags.
std::u16string extensionKey(const std::set<LatexExtension>& enabled, const PhysicsOptions& physics);
// Every optional package command name (mhchem, siunitx, physics), enabled or not.
std::vector<std::u16string> allExtensionCommands();

// The map of macros every formula may use: package table, physics, derivative package, own
// entries. The parser keeps only the names it has no meaning of its own for.
const Definitions& fallbackDefinitions();

// A colour made by \definecolor and its relatives ("\color@" + name, RRGGBBAA text).
std::optional<LatexColor> definedColor(const MacroTable& table, std::u16string_view name);

}  // namespace kolvane::extensions
