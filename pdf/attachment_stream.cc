#include "pdf/attachment_stream.h"

#include <algorithm>
#include <string_view>

#include "detail/impl.h"

namespace vellumor::pdf {

namespace {

constexpr int kMaxDepth = 32;
// As many embedded files as WorkerDocument lists.
constexpr int kMaxEntries = 1 << 20;
// Decoded data is read this much at a time.
constexpr std::size_t kChunk = 1 << 16;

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

// Calls `visit(key, spec)` for the name tree's pairs in tree order until it returns true; the
// same pairs WorkerDocument lists. True when stopped.
template <class Visit>
bool walkSpecs(fz_context* ctx, pdf_obj* node, int depth, const Visit& visit) {
  if (!pdf_is_dict(ctx, node) || depth > kMaxDepth) return false;
  if (pdf_mark_obj(ctx, node)) return false;  // a cycle
  bool stopped = false;
  fz_try(ctx) {
    pdf_obj* names = pdf_dict_get(ctx, node, PDF_NAME(Names));
    const int n = pdf_is_array(ctx, names) ? pdf_array_len(ctx, names) : 0;
    for (int i = 0; i + 1 < n && !stopped; i += 2) {
      pdf_obj* key = pdf_array_get(ctx, names, i);
      pdf_obj* val = pdf_array_get(ctx, names, i + 1);
      if (!pdf_is_string(ctx, key) || !pdf_is_dict(ctx, val)) continue;
      stopped = visit(key, val);
    }
    pdf_obj* kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
    const int k = pdf_is_array(ctx, kids) ? pdf_array_len(ctx, kids) : 0;
    for (int i = 0; i < k && !stopped; ++i) stopped = walkSpecs(ctx, pdf_array_get(ctx, kids, i), depth + 1, visit);
  }
  fz_always(ctx) { pdf_unmark_obj(ctx, node); }
  fz_catch(ctx) { fz_rethrow(ctx); }
  return stopped;
}

}  // namespace

Result<std::vector<std::uint8_t>> readAttachmentData(WorkerDocument& document, int index, std::uint64_t limit) {
  fz_context* ctx = document.impl().ctx;
  pdf_document* doc = document.impl().doc;
  Result<std::vector<std::uint8_t>> out = std::vector<std::uint8_t>();
  std::vector<std::uint8_t>* data = &*out;
  fz_stream* stm = nullptr;
  bool tooLarge = false;
  unsigned char probe = 0;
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
    // The stated size is a claim: it never sizes an allocation by itself. The buffer doubles as
    // the data comes, but stops at the stated size while the data has not passed it, so an honest
    // file ends in a buffer of its own size.
    const int64_t stated = pdf_to_int64(ctx, pdf_dict_get(ctx, pdf_dict_get(ctx, s, PDF_NAME(Params)), PDF_NAME(Size)));
    const std::uint64_t hint = stated > 0 ? static_cast<std::uint64_t>(stated) : 0;
    stm = pdf_open_stream(ctx, s);
    for (;;) {
      std::size_t used = data->size();
      bool probed = false;
      if (used == data->capacity()) {
        // Data as long as stated grows only when there is more.
        if (used != 0 && used == hint) {
          if (fz_read(ctx, stm, &probe, 1) == 0) break;
          probed = true;
        }
        std::uint64_t grow = std::max<std::uint64_t>(std::uint64_t(used) * 2, kChunk);
        if (hint > used && grow > hint) grow = hint;
        // One byte past the limit tells a file that is too large.
        if (grow > limit + 1) grow = limit + 1;
        detail::guard(ctx, [&] { data->reserve(static_cast<std::size_t>(grow)); });
        if (probed) {
          data->push_back(probe);
          if (data->size() > limit) {
            tooLarge = true;
            break;
          }
          ++used;
        }
      }
      // Reads into the spare room only, so pages the data never reaches are never touched.
      const std::size_t room = std::min<std::size_t>(data->capacity() - used, kChunk);
      detail::guard(ctx, [&] { data->resize(used + room); });
      const std::size_t got = fz_read(ctx, stm, data->data() + used, room);
      data->resize(used + got);
      if (got == 0) break;
      if (data->size() > limit) {
        tooLarge = true;
        break;
      }
    }
  }
  fz_always(ctx) { fz_drop_stream(ctx, stm); }
  fz_catch(ctx) { return fail(detail::caught(ctx, ErrorKind::Format, "The attachment could not be read.")); }
  if (tooLarge) return fail(ErrorKind::Limit, "The attachment is too large.");
  return out;
}

int attachmentIndex(WorkerDocument& document, std::string_view name) {
  fz_context* ctx = document.impl().ctx;
  pdf_document* doc = document.impl().doc;
  int found = -1;
  fz_var(found);
  fz_try(ctx) {
    int index = 0;
    walkSpecs(ctx, pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/Names/EmbeddedFiles"), 0, [&](pdf_obj* key, pdf_obj* spec) {
      if (index >= kMaxEntries) return true;
      pdf_obj* n = pdf_dict_get(ctx, spec, PDF_NAME(UF));
      if (!pdf_is_string(ctx, n)) n = pdf_dict_get(ctx, spec, PDF_NAME(F));
      if (!pdf_is_string(ctx, n)) n = key;
      if (std::string_view(pdf_to_text_string(ctx, n)) == name) {
        found = index;
        return true;
      }
      ++index;
      return false;
    });
  }
  fz_catch(ctx) { found = -1; }
  return found;
}

}  // namespace vellumor::pdf
