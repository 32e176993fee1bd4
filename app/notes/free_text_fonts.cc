// The font revision of typed text. The appearances that boxSpec queued name the fonts F1..F5,
// which the annotations' first appearances lack; one incremental update adds the fonts and
// replaces those appearances by forms that name them. Only the program's own FreeTexts (T,
// Subj "Typewriter", an NM) take a queued appearance, so other programs' FreeTexts stay as
// they are.
#include <cmath>
#include <limits>

#include "pdf/result.h"
#include "pdf_bridge.h"
#include "free_text.h"
#include "pdf/typewriter.h"

namespace vellumor::notes {

namespace {

struct FontJob {
  std::vector<std::uint8_t> bytes;
  std::vector<FreeTextAppearance> queue;
};

const pdf::StandardFont kFonts[] = {
    {"F1", "Helvetica"},      {"F2", "Helvetica-Bold"}, {"F3", "Helvetica-Oblique"},
    {"F4", "Helvetica-BoldOblique"}, {"F5", "Courier"},
};

bool ownFreeText(pdf::Annotation& a) {
  return a.subtype() == pdf::AnnotSubtype::FreeText && annotString(a, "T") == kOwnAuthor &&
         annotString(a, "Subj") == "Typewriter" && !annotString(a, "NM").empty();
}

Result<std::vector<std::uint8_t>> giveFonts(pdf::Session& session, FontJob& job) {
  if (!session.context()) return fail(ErrorKind::Internal, "The PDF library did not start.");
  auto opened = pdf::WorkerDocument::openBytes(*session.context(), std::move(job.bytes));
  if (!opened) return propagate(opened);
  pdf::WorkerDocument& doc = **opened;
  std::vector<pdf::TypewriterForm> forms;
  auto& queue = job.queue;
  for (int p = 0; p < doc.pageCount() && !queue.empty(); ++p) {
    auto page = doc.loadPage(p);
    if (!page) continue;
    const int count = (*page)->annotCount();
    // Boxes on a rotated page were mapped onto it; their queued boxes are mapped alike.
    const auto turn = upright(**page);
    for (int k = 0; k < count && !queue.empty(); ++k) {
      auto annot = (*page)->annot(k);
      if (!annot || !ownFreeText(*annot)) continue;
      const auto rect = annot->rect();
      if (!rect) continue;
      std::size_t best = 0;
      double bestDistance = std::numeric_limits<double>::infinity();
      for (std::size_t i = 0; i < queue.size(); ++i) {
        const Box q = turn ? mapped(*turn, queue[i].rect) : queue[i].rect;
        const double d = std::abs(q[0] - rect->left) + std::abs(q[1] - rect->bottom);
        if (d < bestDistance) {
          bestDistance = d;
          best = i;
        }
      }
      forms.push_back({p, k, std::move(queue[best].ops)});
      queue.erase(queue.begin() + static_cast<std::ptrdiff_t>(best));
    }
  }
  // Pages and annotations are closed here, before the save.
  if (auto done = pdf::addTypewriterForms(doc, kFonts, forms, "Helv", 0); !done) return propagate(done);
  auto saved = doc.saveIncrementalToBytes();
  if (!saved) return propagate(saved);
  return std::move(*saved);
}

}  // namespace

Result<std::vector<std::uint8_t>> giveFreeTextFonts(pdf::Worker& worker, std::vector<std::uint8_t> bytes,
                                                    std::vector<FreeTextAppearance> queue) {
  if (queue.empty()) return bytes;
  return onPdfWorker(worker, "_giveFreeTextFonts", &giveFonts, FontJob{std::move(bytes), std::move(queue)}).get();
}

}  // namespace vellumor::notes
