// Fuzz entry for parseLatex. The first byte picks how the rest becomes UTF-16: as UTF-8, or as
// raw little-endian code units (which reaches lone surrogates). Checks that spans stay inside the
// text, every node has an id, and no internal fault was caught at the entry.
//
// A long run (the library code needs the coverage instrumentation too):
//   CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DVELLUMOR_FUZZ=ON -DVELLUMOR_BENCH=OFF
//     -DCMAKE_BUILD_TYPE=RelWithDebInfo
//     "-DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer"
//   cmake --build build-fuzz --target fuzz_parse_latex
//   mkdir -p /tmp/latex-corpus
//   build-fuzz/fuzz/fuzz_parse_latex -max_total_time=3600 -max_len=4096 -timeout=10
//     /tmp/latex-corpus kolvane/src/parser/fuzz/corpus
// Copy every crash input it reports into fuzz/corpus so that the replay test keeps it fixed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "kolvane/parser/parser.h"
#include "kolvane/source/utf.h"

namespace {

void check(const kolvane::ParseResult& r, const kolvane::MathNode& n, int length) {
  if (n.span.start < 0 || n.span.start > n.span.end || n.span.end > length) std::abort();
  if (r.idOf(n).empty()) std::abort();
  for (const kolvane::MathNode* c : n.children()) check(r, *c, length);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 20000) return 0;
  std::u16string text;
  if (data[0] & 1) {
    for (size_t i = 1; i + 1 < size; i += 2) text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
  } else {
    text = kolvane::toUtf16(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  }
  kolvane::ParseResult r = kolvane::parseLatex(text);
  int length = r.source().length();
  for (const auto& d : r.diagnostics()) {
    if (d.code == u"internalError") std::abort();
    if (d.span && (d.span->start < 0 || d.span->start > d.span->end || d.span->end > length)) std::abort();
  }
  check(r, r.root(), length);
  if (r.tag()) check(r, *r.tag(), length);
  (void)r.root().toString();
  return 0;
}
