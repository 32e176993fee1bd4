/*
 * Writes the whole document to memory as a compressed PDF and returns a copy of the bytes, or an
 * error value when MuPDF or the copy fails.
 */
#include "pdf/save_compact.h"

#include "detail/impl.h"

namespace vellumor::pdf {

Result<std::vector<std::uint8_t>> saveCompactToBytes(WorkerDocument& document) {
  fz_context* ctx = document.impl().ctx;
  pdf_document* doc = document.impl().doc;
  pdf_write_options opts = pdf_default_write_options;
  opts.do_compress = 1;
  opts.do_garbage = 2;  // drop unreferenced objects and renumber, so the size stays put across saves
  fz_buffer* buf = nullptr;
  fz_output* out = nullptr;
  // MuPDF errors jump with longjmp; fz_var keeps these pointers readable in the cleanup blocks
  // after such a jump.
  fz_var(buf);
  fz_var(out);
  fz_try(ctx) {
    buf = fz_new_buffer(ctx, 1 << 16);
    out = fz_new_output_with_buffer(ctx, buf);
    pdf_write_document(ctx, doc, out, &opts);
    fz_close_output(ctx, out);
  }
  fz_always(ctx) { fz_drop_output(ctx, out); }
  fz_catch(ctx) {
    fz_drop_buffer(ctx, buf);
    return fail(detail::caught(ctx, ErrorKind::Internal, "Could not write the PDF."));
  }
  unsigned char* data = nullptr;
  const std::size_t len = fz_buffer_storage(ctx, buf, &data);
  Result<std::vector<std::uint8_t>> result = std::vector<std::uint8_t>();
  // A C++ exception from the copy must not skip the drop below, because the buffer owns the memory
  // behind data.
  try {
    result->assign(data, data + len);
  } catch (...) {
    result = fail(ErrorKind::Limit, "The PDF is too large to write (out of memory).");
  }
  fz_drop_buffer(ctx, buf);
  return result;
}

}  // namespace vellumor::pdf
