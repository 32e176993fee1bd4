/*
 * Case mapping rows, in ascending cp order, with unused target slots set to zero.
 */
#pragma once

namespace kolvane::source::detail {

struct CaseRow {
  int cp;
  int to[3];
};

extern const CaseRow kUpperRows[];
extern const int kUpperRowCount;
extern const CaseRow kLowerRows[];
extern const int kLowerRowCount;

}  // namespace kolvane::source::detail
