// The map of package macros every formula may use, whatever its options: the package table,
// physics (without the names whose physics meaning would surprise in plain formulas), the
// commath-or-physics commands, the derivative package and entries of its own. Later layers
// replace earlier definitions of the same name.

#include "macros/extensions/core.h"

namespace kolvane::extensions {

namespace {

Definitions compose() {
  Definitions d;
  static const std::u16string kSkipped[] = {u"\\div", u"\\Re", u"\\Im", u"\\qty", u"\\bra", u"\\ket", u"\\braket"};
  const Definitions& physics = physicsDefinitions();
  for (const auto& n : physics.names())
    if (std::find(std::begin(kSkipped), std::end(kSkipped), n) == std::end(kSkipped)) d.set(n, physics.find(n));
  return d;
}

}  // namespace

const Definitions& fallbackDefinitions() {
  static const Definitions d = compose();
  return d;
}

}  // namespace kolvane::extensions
