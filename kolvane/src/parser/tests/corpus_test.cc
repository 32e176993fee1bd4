// Every prefix of a valid formula is a formula still being typed: never an error.
#include <gtest/gtest.h>

#include <fstream>

#include "parser_test_util.h"

namespace kolvane {
namespace {

using namespace kolvane::testing;

std::vector<std::string> corpus() {
  std::ifstream in(KOLVANE_PARSER_CORPUS);
  std::vector<std::string> out;
  std::string line;
  while (std::getline(in, line))
    if (!line.empty() && line[0] != '#') out.push_back(line);
  return out;
}

// True when cutting at n would split a surrogate pair. A pair filling positions 0 and 1 makes n =
// 1 a skipped cut, while the full length is not skipped.
bool startsHighSurrogateCut(const std::u16string& s, size_t n) {
  return n > 0 && n < s.size() && s[n - 1] >= 0xD800 && s[n - 1] < 0xDC00;
}

TEST(Corpus, FormulasParseCleanly) {
  auto formulas = corpus();
  // A file that fails to open yields an empty list, on which both loops would pass without parsing
  // anything; this count catches that.
  ASSERT_GT(formulas.size(), 20u);
  for (const auto& f : formulas) {
    ParseResult r = parseLatex(toUtf16(f));
    for (const auto& d : r.diagnostics()) ADD_FAILURE() << f << ": " << toUtf8(d.toString());
    EXPECT_FALSE(r.incomplete()) << f;
  }
}

TEST(Corpus, PrefixesHaveNoErrors) {
  for (const auto& f : corpus()) {
    std::u16string src = toUtf16(f);
    // Runs from the empty prefix through the whole formula. Only errors fail here, whereas the
    // test above rejects warnings too.
    for (size_t n = 0; n <= src.size(); ++n) {
      if (startsHighSurrogateCut(src, n)) continue;
      ParseResult r = parseLatex(src.substr(0, n));
      for (const auto& d : r.diagnostics())
        if (d.severity == Severity::error)
          ADD_FAILURE() << "prefix \"" << toUtf8(src.substr(0, n)) << "\": " << toUtf8(d.toString());
    }
  }
}

}  // namespace
}  // namespace kolvane
