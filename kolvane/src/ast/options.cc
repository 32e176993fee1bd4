/*
 * Folds the parse settings into one hash, field by field in declaration order, to match the
 * defaulted equality. A field missing here would still be correct but would make options that
 * differ only in it collide.
 */
#include "kolvane/ast/options.h"

#include <functional>

namespace kolvane {

namespace {
// The result depends on the order of calls, so two flags with swapped values normally hash
// differently.
void mix(size_t& h, size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); }
// An unset string contributes a fixed number.
size_t optHash(const std::optional<std::u16string>& s) { return s ? std::hash<std::u16string>()(*s) : 0x51ed; }
}  // namespace

size_t PhysicsOptions::hash() const {
  size_t h = 0;
  mix(h, first);
  mix(h, second);
  mix(h, third);
  return h;
}

size_t ParseOptions::hash() const {
  size_t h = 0;
  mix(h, flag0);
  mix(h, flag1);
  mix(h, static_cast<size_t>(strict));
  mix(h, optHash(option3));
  mix(h, flag4);
  mix(h, optHash(option5));
  size_t m = 0;  // order-free over the entries
  for (const auto& [k, v] : macros) m += std::hash<std::u16string>()(k) * 31 + std::hash<std::u16string>()(v);
  mix(h, m);
  mix(h, flag7);
  mix(h, flag8);
  mix(h, static_cast<size_t>(maxExpand));
  mix(h, static_cast<size_t>(maxTokens));
  mix(h, static_cast<size_t>(maxNesting));
  mix(h, static_cast<size_t>(maxNodes));
  mix(h, std::hash<double>()(maxSize));
  mix(h, optHash(option14));
  mix(h, flag15);
  size_t e = 0;
  // A sum does not depend on the order of the elements.
  for (auto x : extensions) e += std::hash<int>()(static_cast<int>(x)) * 0x2545F491;
  mix(h, e);
  mix(h, optHash(option17));
  mix(h, physicsOptions.hash());
  return h;
}

}  // namespace kolvane
