// Reads everything this layer can read from a document; for damaged and mutated input.
#pragma once

#include <cstdint>
#include <vector>

#include "pdf/document.h"

namespace vellumor::pdf::test {

// Opens the bytes and touches every page, annotation and attachment; gives whether it opened.
inline bool exercise(Context& ctx, std::vector<std::uint8_t> bytes) {
  auto d = WorkerDocument::openBytes(ctx, std::move(bytes));
  if (!d) return false;
  WorkerDocument& doc = **d;
  // Damaged input can claim huge counts, so pages, annotations, list entries and attachments are
  // all capped to keep the work per input bounded. Anything past the fourth page is not read here.
  const int pages = std::min(doc.pageCount(), 4);
  for (int i = 0; i < pages; ++i) {
    (void)doc.pageSize(i);
    auto p = doc.loadPage(i);
    // One unreadable page does not end the run, and the pages after it are still tried.
    if (!p) continue;
    Page& page = **p;
    (void)page.rotation();
    (void)page.boundingBox();
    (void)page.mediaBox();
    (void)page.cropBox();
    (void)page.render(RenderRequest{.fullWidth = 120, .fullHeight = 160});
    if (auto t = page.text()) (void)charIndexAtPos(*t, Point{50, 50}, 2, 2);
    (void)page.links();
    // Image 0 is rendered only if the list was read and has an entry.
    if (auto imgs = page.images(); imgs && !imgs->empty()) (void)page.renderImage(0, 1);
    const int annots = std::min(page.annotCount(), 16);
    for (int k = 0; k < annots; ++k) {
      auto a = page.annot(k);
      if (!a) continue;
      (void)a->subtype();
      (void)a->rect();
      (void)a->color(ColorType::Color);
      (void)a->border();
      (void)a->flags();
      (void)a->stringValue("T");
      (void)a->stringValue("Contents");
      for (int s = 0; s < std::min(a->inkListCount(), 8); ++s) (void)a->inkListPath(s);
      for (int q = 0; q < std::min(a->attachmentPointCount(), 8); ++q) (void)a->attachmentPoints(q);
      (void)a->appearanceObjects();
    }
  }
  const int files = std::min(doc.attachmentCount(), 8);
  for (int i = 0; i < files; ++i) {
    (void)doc.attachmentName(i);
    (void)doc.attachmentBytes(i);
  }
  (void)doc.saveToBytes();
  // Only a failed open gives false. Errors from the reads and the save above are dropped, because
  // damaged parts are expected to fail.
  return true;
}

}  // namespace vellumor::pdf::test
