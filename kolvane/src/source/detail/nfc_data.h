/*
 * Flat integer tables read as pairs (classes) or triples (the others); sizes count integers, not
 * entries.
 */
#pragma once

namespace kolvane::source::detail {

extern const int kCombiningClassFlat[];
extern const int kCombiningClassFlatSize;
extern const int kDecompositionFlat[];
extern const int kDecompositionFlatSize;
extern const int kCompositionFlat[];
extern const int kCompositionFlatSize;

}  // namespace kolvane::source::detail
