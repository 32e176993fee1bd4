#include <gtest/gtest.h>

#include "kolvane/parser/parser.h"
#include "kolvane/source/utf.h"

namespace kolvane {
namespace {

// While a formula is typed, every prefix of it parses without an error: package output stays open
// after a cut-off argument and the parse is marked incomplete instead.
TEST(Typing, EveryPrefixOfPackageFormulasParsesWithoutErrors) {
  const char16_t* const formulas[] = {
      u"\\odv[2]{f}{x}_{0}^{1} + \\pdv{f}{x}{y}",
      u"\\abs[2]{x} + \\norm*{v} + \\eval[1]{x}_0^1",
      u"\\vb*{E} + \\mqty(a & b \\\\ c & d) + \\mqty{\\dmat[0]{1,2}}",
      u"\\bra{a}\\ket{b} + \\expval{A}{\\psi} + \\sfrac{1}{2} + \\vv*{x}{i}",
      u"\\interval[open right, scaled=\\big]{a}{b} + \\mleft( x \\mright)",
      u"\\definecolor{c}{rgb}{1,0,0}\\textcolor{c}{x}",
      u"\\tensor[^a]{T}{_b^c} + \\unicode{0x41} + \\bigstrut[t] + \\Aboxed{x}",
      u"\\newcases{mc}{\\quad}{$##$}{$##$}{\\lbrace}{.}\\begin{mc} a & b \\\\ c & d \\end{mc}",
      u"\\diffp[2,1]{f}{x,y} + \\diff.n.{f}{x}[0] + \\dl{x} + \\jacob{u,v}{x,y}",
      u"\\odif{x,y} + \\slashfrac{a}{b} + \\od[2]{y}{x} + \\md{f}{3}{x}{2}{y}{}",
  };
  for (const char16_t* formula : formulas) {
    const std::u16string full = formula;
    auto whole = parseLatex(full);
    for (const auto& d : whole.diagnostics()) ADD_FAILURE() << toUtf8(full) << ": " << toUtf8(d.message);
    for (size_t n = 1; n < full.size(); ++n) {
      const std::u16string prefix = full.substr(0, n);
      auto r = parseLatex(prefix);
      for (const auto& d : r.diagnostics())
        if (d.severity == Severity::error) ADD_FAILURE() << toUtf8(prefix) << ": " << toUtf8(d.message);
    }
  }
}

}  // namespace
}  // namespace kolvane
