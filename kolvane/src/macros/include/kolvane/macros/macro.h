#pragma once

// Macro definitions and the per-parse macro table: the user layer over the builtin, extension and
// fallback maps, with TeX-style groups. This is the core the macro engine grows on; the builtin
// map is still empty here.

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "kolvane/lexer/token.h"

namespace kolvane {

class MacroExpander;

class MacroDefinition {
 public:
  virtual ~MacroDefinition() = default;
};
using MacroPtr = std::shared_ptr<const MacroDefinition>;
using MacroMap = std::unordered_map<std::u16string, MacroPtr>;

class TokenMacro : public MacroDefinition {
 public:
  using Delimiters = std::vector<std::vector<Token>>;
  TokenMacro(std::vector<Token> tokens, int numArgs, std::optional<std::vector<Token>> optionalDefault = std::nullopt,
             std::optional<Delimiters> delimiters = std::nullopt);
  // A body given as text, lexed on first use; numArgs defaults to the highest #n in the text.
  static std::shared_ptr<TokenMacro> parse(std::u16string text, std::optional<int> numArgs = std::nullopt,
                                           std::optional<std::vector<Token>> optionalDefault = std::nullopt);
  static int highestParameter(std::u16string_view text);

  const std::vector<Token>& body() const;
  int numArgs() const { return numArgs_; }
  const std::optional<std::vector<Token>>& optionalDefault() const { return optionalDefault_; }
  const std::optional<std::u16string>& bodyText() const { return bodyText_; }
  // Entry 0 follows the name; entry i ends argument i (empty or missing: undelimited).
  const std::optional<Delimiters>& delimiters() const { return delimiters_; }
  // Made by letCharacter: \ifx compares it like the character itself.
  bool isLetCharacter() const { return letChar_; }
  friend std::shared_ptr<const TokenMacro> letCharacter(const Token& token);

 private:
  TokenMacro() = default;
  std::optional<std::u16string> bodyText_;
  mutable std::optional<std::vector<Token>> tokens_;
  int numArgs_ = 0;
  std::optional<std::vector<Token>> optionalDefault_;
  std::optional<Delimiters> delimiters_;
  bool letChar_ = false;
};

// The definition a name gets when it is \let to a plain character.
std::shared_ptr<const TokenMacro> letCharacter(const Token& token);

class FunctionMacro : public MacroDefinition {
 public:
  using Fn = std::function<std::vector<Token>(MacroExpander&, const Token&)>;
  explicit FunctionMacro(Fn f) : function(std::move(f)) {}
  Fn function;
};

class LetMacro : public MacroDefinition {
 public:
  explicit LetMacro(Token t) : token(std::move(t)) {}
  Token token;
};

// Definitions and scoped state of one parse. Not thread-safe; one table per parse.
class MacroTable {
 public:
  explicit MacroTable(const MacroMap* base = nullptr);

  void setExtensions(const MacroMap* m) {
    extensions_ = m ? m : &emptyMap();
    forget();
  }
  void setFallbacks(const MacroMap* m) {
    fallbacks_ = m ? m : &emptyMap();
    forget();
  }

  // The definition in force, or null.
  const MacroDefinition* lookup(const std::u16string& name) const;
  // The same definition as a shared object, for aliases that must keep its identity.
  MacroPtr lookupPtr(const std::u16string& name) const;
  void set(const std::u16string& name, MacroPtr def, bool global = false);
  void beginGroup();
  void endGroup();
  int groupDepth() const { return static_cast<int>(saveStack_.size()); }

  const std::any* state(const std::u16string& key) const;
  void setState(const std::u16string& key, std::any value, bool global = false);
  bool hasState() const { return !state_.empty(); }

  bool hasOwn(const std::u16string& name) const;
  bool hasUserDefinition(const std::u16string& name) const;
  std::vector<std::u16string> definedNames() const;
  // Whether some macro in force (of any layer) or builtin register is `prefix` followed by more: a
  // command typed up to the end of the input may still be on its way to it.
  bool hasLongerName(std::u16string_view prefix) const;

  static const MacroMap& emptyMap();
  // Registers a finished map that is never changed again, so tables may merge and cache it. The
  // registry keeps the map alive: its address is never reused for another map.
  static const MacroMap& fixedMacros(std::shared_ptr<const MacroMap> map);
  // How many merged base maps the process-wide cache holds (at most 16).
  static size_t mergedCacheSize();

 private:
  void forget() {
    cacheValid_ = false;
    mergedDone_ = false;
    merged_.reset();
  }
  const MacroMap* mergedBase() const;
  struct Saved {
    bool absent = false;  // the state entry, or the user layer's definition, did not exist
    MacroPtr def;
    std::any value;
  };
  const MacroDefinition* inherited(const std::u16string& name) const;
  MacroPtr inheritedPtr(const std::u16string& name) const;

  const MacroMap* base_;
  const MacroMap* extensions_;
  const MacroMap* fallbacks_;
  std::unordered_map<std::u16string, MacroPtr> user_;  // a null value hides the base layers
  std::vector<std::u16string> userOrder_;
  std::vector<std::vector<std::pair<std::u16string, Saved>>> saveStack_;
  std::unordered_map<std::u16string, std::any> state_;
  // One-entry lookup cache: the expander asks for the same name twice in a row.
  mutable bool cacheValid_ = false;
  mutable std::u16string lastName_;
  mutable const MacroDefinition* lastDefinition_ = nullptr;
  mutable bool mergedDone_ = false;
  mutable std::shared_ptr<const MacroMap> merged_;
};

}  // namespace kolvane
