#pragma once

// One row of the environment table: what the array reader and the other builders do with an
// environment. Immutable; the table lives in environments.

#include <optional>
#include <set>
#include <string>

#include "kolvane/ast/enums.h"

namespace kolvane {

enum class EnvArgument { none, columnSpec, count };
enum class ListKind { bullet, number, description };

struct EnvSpec {
  ArrayKind kind = ArrayKind::gathered;
  std::optional<std::u16string> columns;  // default columns as alignment letters, e.g. u"rcl"
  std::optional<std::u16string> left, right;
  std::optional<MathStyle> style;
  bool numbered = false;
  bool numberLastRow = false;
  EnvArgument argument = EnvArgument::none;
  bool alignOption = false;
  bool textCells = false;
  bool widthArgument = false;
  bool ignoredOption = false;
  bool dropRows = false;
  std::optional<std::u16string> alias;
  std::set<int> textColumns;
  std::optional<ListKind> list;
  bool positionOption = false;
};

}  // namespace kolvane
