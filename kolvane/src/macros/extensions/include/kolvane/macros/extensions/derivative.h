#pragma once

// Pieces of the derivative package that tests and other packages use.

#include <set>
#include <string>
#include <vector>

namespace kolvane::extensions {

struct MixedOrderSettings {
  std::u16string numerical = u"auto";  // where a plain number goes: first, last, symbolic or auto
  bool sort = true;
  std::vector<std::u16string> methods{u"sign", u"symbol", u"abs"};
  std::set<std::u16string> reversed;
};

// The total order of a mixed derivative: summed, simplified and sorted ("2n,3m" -> "3m+2n").
std::u16string mixedOrder(const std::vector<std::u16string>& orders, const MixedOrderSettings& settings = {});
// A separator value: "3,1,1" -> "\mskip 3mu plus 1mu minus 1mu", all zero -> "", other text as is.
std::u16string rubber(const std::u16string& value);

}  // namespace kolvane::extensions
