// Fuzz entry for macro programs. Bytes pick fragments (definitions, \let, \expandafter, \csname,
// conditionals, counters, registers, deep parentheses) that are joined into one formula and
// expanded with the builtin table; a byte with the top bit set adds itself as a raw character.
// Checks that every limit ends in LimitExceeded, spans stay inside the text and nothing crashes.
//
// A long run: configure as for the parser's fuzzer, then
//   cmake --build build-fuzz --target fuzz_macro_program
//   build-fuzz/fuzz/fuzz_macro_program -max_total_time=3600 -timeout=10 /tmp/macro-corpus
//     kolvane/src/macros/fuzz/corpus
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "kolvane/macros/builtins.h"

namespace {

const char16_t* const kFragments[] = {
    u"\\def\\a#1{#1#1}",      u"\\def\\b#1.#2;{#2#1}", u"\\edef\\c{\\a x}",    u"\\let\\d\\a",
    u"\\let\\e=\\fi",          u"\\gdef\\f{\\f}",        u"\\global\\let\\g\\b", u"\\expandafter\\a",
    u"\\expandafter",          u"\\noexpand",            u"\\csname a\\endcsname", u"\\csname",
    u"\\endcsname",            u"\\ifx\\a\\d",           u"\\iftrue",            u"\\iffalse",
    u"\\ifcase 2 ",            u"\\ifnum 1<2 ",          u"\\ifdim 1pt=1pt ",    u"\\or",
    u"\\else",                 u"\\fi",                  u"\\unless",            u"\\newif\\ifq",
    u"\\qtrue",                u"\\ifq",                 u"\\loop x\\repeat",    u"\\newcounter{k}",
    u"\\stepcounter{k}",       u"\\numberwithin{k}{section}", u"\\numberwithin{section}{k}",
    u"\\roman{k}",             u"\\setcounter{k}{99999}", u"\\the\\numexpr",     u"(",
    u")",                      u"*2147483647",           u"/0",                  u"-",
    u"\\relax",                u"\\count0=",             u"\\advance\\count0 by", u"\\multiply\\dimen0 ",
    u"\\the\\count0",          u"\\the\\dimen0",         u"9",                   u"pt",
    u"{",                      u"}",                     u"#",                   u"\\a",
    u"\\b",                    u"x.y;",                  u"\\c",                 u"\\d",
    u"\\newcommand\\h[2][o]{#1#2}", u"\\h",              u"\\DeclarePairedDelimiter\\p{(}{)}",
    u"\\p*",                   u"\\NewDocumentCommand\\n{s o e{^_} m}{#1#2#3#4#5}", u"\\n",
    u"\\newenvironment{w}[1][d]{<#1}{>}", u"\\begin{w}", u"\\end{w}", u"\\string",
    u"\\begingroup",           u"\\endgroup",            u" ",                   u"\\futurelet\\i"};
constexpr size_t kCount = sizeof kFragments / sizeof kFragments[0];

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  std::u16string text;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] & 0x80) text.push_back(static_cast<char16_t>(data[i] & 0x7F));
    else text += kFragments[data[i] % kCount];
  }
  kolvane::Lexer lexer(text);
  kolvane::MacroTable table(&kolvane::builtinMacros());
  int length = static_cast<int>(text.size());
  kolvane::MacroExpander x(
      lexer, table, [](const std::u16string& n) { return n == u"\\frac"; },
      [&](const kolvane::Diagnostic& d) {
        if (d.span && (d.span->start < 0 || d.span->start > d.span->end || d.span->end > length)) std::abort();
      });
  try {
    for (const kolvane::Token& t : kolvane::expandAll(x))
      if (t.span.start < 0 || t.span.start > t.span.end || t.span.end > length) std::abort();
  } catch (const kolvane::LimitExceeded& e) {
    if (e.code.empty()) std::abort();
  }
  return 0;
}
