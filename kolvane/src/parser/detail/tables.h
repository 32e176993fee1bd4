#pragma once

// Stand-ins for the symbol, accent and colour tables and the command handlers that the parser
// core consults. They hold a small, common subset so that the parser works end to end; the full
// tables and handlers replace them behind the same functions.

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "ast/nodes.h"

namespace kolvane {

class LatexParser;
struct Token;

struct SymbolInfo {
  std::u16string text;
  AtomType atom = AtomType::ord;
  bool variant = false;
};

struct AccentInfo {
  std::u16string accent;
  bool stretchy = false;
  bool under = false;
  bool isText = false;
  bool isMath = true;
};

struct CommandSpec {
  std::function<NodePtr(LatexParser&, const Token&)> handler;
  bool mathOk = true;
  bool textOk = false;
};

const std::unordered_map<std::u16string, SymbolInfo>& mathSymbols();
const std::unordered_map<std::u16string, std::u16string>& textSymbols();
const std::unordered_map<std::u16string, AccentInfo>& accents();
const std::unordered_map<std::u16string, CommandSpec>& commands();
const std::unordered_set<std::u16string>& environments();

AtomType atomForCharacter(std::u16string_view c);
std::optional<std::u16string> delimiterText(std::u16string_view t);
std::optional<LatexColor> parseColor(std::u16string_view text);
std::optional<LatexColor> parseModelColor(std::u16string_view model, std::u16string_view value);

NodePtr accentHandler(LatexParser& p, const Token& t, const AccentInfo& info);
NodePtr extensibleArrow(LatexParser& p, const Token& t);
RowPtr asRow(NodePtr n);
bool isScriptCharacter(const std::u16string& c);
std::u16string tokenText(const std::vector<Token>& tokens);

}  // namespace kolvane
