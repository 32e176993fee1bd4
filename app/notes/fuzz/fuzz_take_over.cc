// Taking over other programs' annotations from a PDF of unknown origin: opening it and reading
// every page's ink, typed text, highlights and pictures may fail, never crash or hang.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "take_over.h"
#include "pdf/document.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // One context for the whole run, as the worker keeps one.
  static std::unique_ptr<vellumor::pdf::Context> ctx = [] {
    auto c = vellumor::pdf::Context::create();
    return c ? std::move(*c) : nullptr;
  }();
  if (!ctx) return 0;
  auto doc = vellumor::pdf::WorkerDocument::openBytes(*ctx, std::vector<std::uint8_t>(data, data + size));
  if (!doc) return 0;
  const int pages = (*doc)->pageCount();
  for (int i = 0; i < pages && i < 4; ++i) (void)vellumor::notes::takeAnnotations(**doc, i);
  return 0;
}
