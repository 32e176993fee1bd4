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

#include "lexer/token.h"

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
  TokenMacro(std::vector<Token> tokens, int numArgs, std::optional<std::vector<Token>> optionalDefault = std::nullopt);
  // A body given as text, lexed on first use; numArgs defaults to the highest #n in the text.
  static std::shared_ptr<TokenMacro> parse(std::u16string text, std::optional<int> numArgs = std::nullopt,
                                           std::optional<std::vector<Token>> optionalDefault = std::nullopt);
  static int highestParameter(std::u16string_view text);

  const std::vector<Token>& body() const;
  int numArgs() const { return numArgs_; }
  const std::optional<std::vector<Token>>& optionalDefault() const { return optionalDefault_; }
  const std::optional<std::u16string>& bodyText() const { return bodyText_; }

 private:
  TokenMacro() = default;
  std::optional<std::u16string> bodyText_;
  mutable std::optional<std::vector<Token>> tokens_;
  int numArgs_ = 0;
  std::optional<std::vector<Token>> optionalDefault_;
};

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

  void setExtensions(const MacroMap* m) { extensions_ = m ? m : &emptyMap(); }
  void setFallbacks(const MacroMap* m) { fallbacks_ = m ? m : &emptyMap(); }

  // The definition in force, or null.
  const MacroDefinition* lookup(const std::u16string& name) const;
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

  static const MacroMap& emptyMap();

 private:
  struct Saved {
    bool absent = false;  // state entry did not exist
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
};

}  // namespace kolvane
