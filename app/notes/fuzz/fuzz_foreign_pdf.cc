// What the app does to a PDF of another program: copying its pages into a note, stripping our own
// annotations, removing embedded files, and the compact save. Any bytes: it may fail, never crash,
// hang or take memory without bound.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <numeric>
#include <vector>

#include "base/utf.h"
#include "unpack.h"
#include "pdf/save_compact.h"
#include "pdf/worker.h"

namespace {

using namespace vellumor;

void run(pdf::Session& s, std::vector<std::uint8_t> bytes) {
  auto src = s.openBytes(std::move(bytes));
  if (!src) return;
  pdf::WorkerDocument& doc = *s.document(*src);
  const int pages = std::min(doc.pageCount(), 4);
  // Page import into a new note PDF, in reverse and with a repeat, then its compact save.
  if (auto h = s.create()) {
    std::vector<int> pick(static_cast<std::size_t>(pages));
    std::iota(pick.rbegin(), pick.rend(), 0);
    if (pages > 0) pick.push_back(0);
    (void)s.document(*h)->importPages(doc, pick, -1);
    (void)pdf::saveCompactToBytes(*s.document(*h));
    s.close(*h);
  }
  try {
    notes::StripRequest strip{*src, {}, {}};
    if (pages > 0) strip.boxes[0] = {pdf::Rect{0, 0, 612, 792}, std::nullopt};
    (void)notes::stripOurs(s, strip);
    notes::DeleteRequest remove{*src, {"vellumor.zip", "note.md"}};
    if (doc.attachmentCount() > 0)
      if (auto name = doc.attachmentName(0)) remove.names.push_back(base::toUtf8(*name));
    notes::deleteAttachments(s, remove);
  } catch (const std::exception&) {
    // The app turns these into an error of the unpacking.
  }
  (void)pdf::saveCompactToBytes(doc);
  s.close(*src);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::unique_ptr<pdf::Worker> worker = std::make_unique<pdf::Worker>();
  if (size > (1u << 20)) return 0;
  std::vector<std::uint8_t> bytes(data, data + size);
  worker->submit(pdf::Priority::Visible, [&bytes](pdf::Session& s) { run(s, std::move(bytes)); }).get();
  return 0;
}
