// Enclosures: frames, strikes, circles and the other notations (a stand-in: the body alone).
#include "layout/alphabets.h"
#include "layout/detail/engine.h"

namespace kolvane::layout::detail {

Box Engine::enclose(const EncloseNode& n, const LayoutContext& ctx) { return n.body ? nodeBox(*n.body, ctx) : Box(); }

}  // namespace kolvane::layout::detail
