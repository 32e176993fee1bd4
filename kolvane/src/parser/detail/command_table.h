#pragma once

// The command table: every control sequence the parser turns into a node without a macro, with
// the handler that builds it and whether text mode accepts it. Built once on first use by joining
// each row's handler name to the handler registry; immutable afterwards, so safe to share.

#include <string>
#include <unordered_map>

#include "detail/registry.h"
#include "kolvane/symbols/symbols.h"

namespace kolvane {

// Where a row's handler came from; a placeholder (a row whose group registered nothing) reads no
// arguments and shows the command as unsupported.
enum class HandlerSource { registered, inlined, placeholder };

struct CommandSpec {
  CommandHandler handler;
  bool mathOk = true;
  bool textOk = false;
  std::string handlerName;  // the registry name ("_frac"); empty for handlers written in the table
  HandlerSource source = HandlerSource::placeholder;
};

using CommandTable = symbols::OrderedTable<CommandSpec>;

// The table in row order; its keys head the suggestion candidates in that order.
const CommandTable& commands();

}  // namespace kolvane
