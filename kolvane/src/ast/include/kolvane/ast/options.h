#pragma once

#include <cstddef>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace kolvane {

enum class Strict { ignore, warn, error };
enum class LatexExtension { mhchem, siunitx, physics };

struct PhysicsOptions {
  bool first = true, second = false, third = false;
  friend bool operator==(const PhysicsOptions&, const PhysicsOptions&) = default;
  size_t hash() const;
};

// Settings of a parse. Only the default is used by the system; the unnamed settings keep their
// places so that equality and hashing cover all nineteen fields in order.
struct ParseOptions {
  bool flag0 = false;
  bool flag1 = false;
  Strict strict = Strict::warn;
  std::optional<std::u16string> option3;
  bool flag4 = false;
  std::optional<std::u16string> option5;
  std::map<std::u16string, std::u16string> macros;  // name -> replacement text
  bool flag7 = false;
  bool flag8 = false;
  int maxExpand = 1000;
  int maxTokens = 500000;
  int maxNesting = 128;
  int maxNodes = 100000;
  double maxSize = std::numeric_limits<double>::infinity();
  std::optional<std::u16string> option14;
  bool flag15 = true;
  std::set<LatexExtension> extensions{LatexExtension::mhchem, LatexExtension::siunitx};
  std::optional<std::u16string> option17;
  PhysicsOptions physicsOptions;

  friend bool operator==(const ParseOptions&, const ParseOptions&) = default;
  size_t hash() const;
};

}  // namespace kolvane

template <>
struct std::hash<kolvane::ParseOptions> {
  size_t operator()(const kolvane::ParseOptions& o) const noexcept { return o.hash(); }
};
