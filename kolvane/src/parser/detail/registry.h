#pragma once

// Command handlers by the name the command table gives them ("_frac", "_begin", ...). Each group
// of commands registers its handlers; the command table joins names to handlers once.

#include <functional>
#include <string>
#include <unordered_map>

#include "kolvane/ast/nodes.h"

namespace kolvane {

class LatexParser;
struct Token;

using CommandHandler = std::function<NodePtr(LatexParser&, const Token&)>;
using HandlerRegistry = std::unordered_map<std::string, CommandHandler>;

void addMathHandlers(HandlerRegistry& r);         // fractions, roots, operators, delimiters, groups, styles
void addBoxHandlers(HandlerRegistry& r);          // frames, strikes, accents, arrows, text, boxes, spaces
void addArrayHandlers(HandlerRegistry& r);        // plain arrays, cells, rules, \multicolumn
void addEnvironmentHandlers(HandlerRegistry& r);  // \begin, numbering, links and pictures
void addDiagramHandlers(HandlerRegistry& r);      // commands of diagrams and proof trees, if any

// All of the above, built on first use.
const HandlerRegistry& handlerRegistry();

}  // namespace kolvane
