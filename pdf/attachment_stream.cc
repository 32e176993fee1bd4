#include "pdf/attachment_stream.h"

#include "detail/impl.h"

namespace vellumor::pdf {

namespace {

constexpr int kMaxDepth = 32;

// The file specification of pair `*left` of the EmbeddedFiles tree, walking it in tree order
// as WorkerDocument::attachmentName counts; `*left` counts down to 0.
pdf_obj* findSpec(fz_context* ctx, pdf_obj* node, int* left, int depth) {
  if (!pdf_is_dict(ctx, node) || depth > kMaxDepth) return nullptr;
  if (pdf_mark_obj(ctx, node)) return nullptr;  // a cycle
  pdf_obj* found = nullptr;
  fz_try(ctx) {
    pdf_obj* names = pdf_dict_get(ctx, node, PDF_NAME(Names));
    const int n = pdf_is_array(ctx, names) ? pdf_array_len(ctx, names) : 0;
    for (int i = 0; i + 1 < n && !found; i += 2) {
      pdf_obj* key = pdf_array_get(ctx, names, i);
      pdf_obj* val = pdf_array_get(ctx, names, i + 1);
      if (!pdf_is_string(ctx, key) || !pdf_is_dict(ctx, val)) continue;
      if ((*left)-- == 0) found = val;
    }
    pdf_obj* kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
    const int k = pdf_is_array(ctx, kids) ? pdf_array_len(ctx, kids) : 0;
    for (int i = 0; i < k && !found; ++i) found = findSpec(ctx, pdf_array_get(ctx, kids, i), left, depth + 1);
  }
  fz_always(ctx) { pdf_unmark_obj(ctx, node); }
  fz_catch(ctx) { fz_rethrow(ctx); }
  return found;
}

}  // namespace

Result<std::vector<std::uint8_t>> readAttachmentData(WorkerDocument& document, int index, std::uint64_t limit) {
  fz_context* ctx = document.impl().ctx;
  pdf_document* doc = document.impl().doc;
  Result<std::vector<std::uint8_t>> out = std::vector<std::uint8_t>();
  std::vector<std::uint8_t>* data = &*out;
  fz_stream* stm = nullptr;
  bool tooLarge = false;
  fz_var(stm);
  fz_var(tooLarge);
  fz_try(ctx) {
    int left = index;
    pdf_obj* spec = index < 0 ? nullptr
                              : findSpec(ctx, pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/Names/EmbeddedFiles"),
                                         &left, 0);
    pdf_obj* ef = pdf_dict_get(ctx, spec, PDF_NAME(EF));
    pdf_obj* s = pdf_dict_get(ctx, ef, PDF_NAME(UF));
    if (!pdf_is_stream(ctx, s)) s = pdf_dict_get(ctx, ef, PDF_NAME(F));
    if (!pdf_is_stream(ctx, s)) fz_throw(ctx, FZ_ERROR_GENERIC, "no embedded data");
    // The stated size is a claim: trusted for the first allocation only up to a bound that the
    // stream's own length suggests, so a lie costs no more than the data would.
    const int64_t stated = pdf_to_int64(ctx, pdf_dict_get(ctx, pdf_dict_get(ctx, s, PDF_NAME(Params)), PDF_NAME(Size)));
    const int64_t raw = pdf_to_int64(ctx, pdf_dict_get(ctx, s, PDF_NAME(Length)));
    std::uint64_t capacity = stated > 0 ? static_cast<std::uint64_t>(stated) : 0;
    const std::uint64_t bound = (raw > 0 ? static_cast<std::uint64_t>(raw) : 0) * 4 + (1u << 20);
    if (capacity > bound) capacity = bound;
    if (capacity > limit) capacity = limit;
    capacity += 1;  // one more byte tells a stream longer than stated
    detail::guard(ctx, [&] { data->resize(static_cast<std::size_t>(capacity < 65536 ? 65536 : capacity)); });
    std::size_t used = 0;
    stm = pdf_open_stream(ctx, s);
    for (;;) {
      if (used == data->size()) {
        if (data->size() >= limit) {
          tooLarge = true;
          break;
        }
        detail::guard(ctx, [&] { data->resize(data->size() * 2); });
      }
      const std::size_t got = fz_read(ctx, stm, data->data() + used, data->size() - used);
      if (got == 0) break;
      used += got;
    }
    if (used > limit) tooLarge = true;
    if (!tooLarge) detail::guard(ctx, [&] { data->resize(used); });
  }
  fz_always(ctx) { fz_drop_stream(ctx, stm); }
  fz_catch(ctx) { return fail(detail::caught(ctx, ErrorKind::Format, "The attachment could not be read.")); }
  if (tooLarge) return fail(ErrorKind::Limit, "The attachment is too large.");
  return out;
}

}  // namespace vellumor::pdf
