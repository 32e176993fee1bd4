#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>

#include "helpers.h"
#include "kolvane/source/utf.h"

namespace kolvane::layout {
namespace {

// Every prefix of every formula of the parser's corpus (formulas as they are being typed) lays
// out to finite numbers.
TEST(Corpus, EveryPrefixLaysOut) {
  std::ifstream in(KOLVANE_PARSER_CORPUS);
  ASSERT_TRUE(in) << KOLVANE_PARSER_CORPUS;
  std::string line;
  int formulas = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const std::u16string f = toUtf16(line);
    for (size_t n = 1; n <= f.size(); ++n) {
      const MathLayout l = testing::lay(f.substr(0, n));
      ASSERT_TRUE(std::isfinite(l.root.width) && std::isfinite(l.root.height) && std::isfinite(l.root.depth))
          << line << " at " << n;
    }
    ++formulas;
  }
  EXPECT_GT(formulas, 20);
}

}  // namespace
}  // namespace kolvane::layout
