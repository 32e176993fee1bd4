#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "detail/impl.h"
#include "pdf/document.h"

namespace vellumor::pdf {

namespace detail {

namespace {
void lockFn(void* user, int i) { static_cast<Locks*>(user)->m[i].lock(); }
void unlockFn(void* user, int i) { static_cast<Locks*>(user)->m[i].unlock(); }
// Damaged files make MuPDF chatty; the caller sees errors as values instead.
void quiet(void*, const char*) {}
}  // namespace

ContextImpl::~ContextImpl() {
  if (ctx) fz_drop_context(ctx);
}

Error caught(fz_context* ctx, ErrorKind kind, std::string_view what) {
  // MuPDF's own message is for developers; users read ours only.
  int code = fz_caught(ctx);
  Error e{kind, std::string(what)};
  switch (code) {
    case FZ_ERROR_MEMORY: e.kind = ErrorKind::Limit; e.message += " There is not enough memory."; return e;
    case FZ_ERROR_ABORT: e.kind = ErrorKind::Cancelled; e.message = "Cancelled."; return e;
    case FZ_ERROR_TRYLATER: e.kind = ErrorKind::Io; break;
    default: break;
  }
  return e;
}

bool readRect(fz_context* ctx, pdf_obj* arr, fz_rect* out) {
  if (!pdf_is_array(ctx, arr) || pdf_array_len(ctx, arr) < 4) return false;
  for (int i = 0; i < 4; ++i)
    if (!pdf_is_number(ctx, pdf_array_get(ctx, arr, i))) return false;
  *out = fz_make_rect(pdf_array_get_real(ctx, arr, 0), pdf_array_get_real(ctx, arr, 1),
                      pdf_array_get_real(ctx, arr, 2), pdf_array_get_real(ctx, arr, 3));
  return true;
}

pdf_obj* newRectArray(fz_context* ctx, pdf_document* doc, float l, float b, float r, float t) {
  pdf_obj* a = pdf_new_array(ctx, doc, 4);
  fz_try(ctx) {
    pdf_array_push_real(ctx, a, l);
    pdf_array_push_real(ctx, a, b);
    pdf_array_push_real(ctx, a, r);
    pdf_array_push_real(ctx, a, t);
  }
  fz_catch(ctx) {
    pdf_drop_obj(ctx, a);
    fz_rethrow(ctx);
  }
  return a;
}

fz_matrix fitzToPdf(fz_context* ctx, pdf_obj* pageObj) {
  fz_rect box;
  fz_matrix ctm;
  pdf_page_obj_transform(ctx, pageObj, &box, &ctm);
  return fz_invert_matrix(ctm);
}

}  // namespace detail


CancelToken::CancelToken() : state_(std::make_shared<detail::CancelState>()) {}
void CancelToken::cancel() const { __atomic_store_n(&state_->cookie.abort, 1, __ATOMIC_RELAXED); }
bool CancelToken::cancelled() const { return __atomic_load_n(&state_->cookie.abort, __ATOMIC_RELAXED) != 0; }

namespace {

// Page rasters and MuPDF's group buffers are megabytes each and come and go with every render.
// Left to its defaults, the allocator maps each one afresh and hands it back on release, so
// every render pays for faulting in and zeroing fresh pages (more than the drawing of a text
// page). Served from the heap and kept there up to a bound, they are reused instead.
void keepRasterMemory() {
  static std::once_flag once;
  std::call_once(once, [] {
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 128 << 20);
  });
}

}  // namespace

Result<std::unique_ptr<Context>> Context::create() {
  keepRasterMemory();
  auto locks = std::make_shared<detail::Locks>();
  fz_locks_context lc{locks.get(), detail::lockFn, detail::unlockFn};
  fz_context* ctx = fz_new_context(nullptr, &lc, FZ_STORE_DEFAULT);
  if (!ctx) return fail(ErrorKind::Internal, "Could not start the PDF library.");
  fz_set_warning_callback(ctx, detail::quiet, nullptr);
  fz_set_error_callback(ctx, detail::quiet, nullptr);
  int ok = 1;
  fz_try(ctx) { fz_register_document_handlers(ctx); }
  fz_catch(ctx) { ok = 0; }
  std::unique_ptr<Context> c(new Context);
  c->impl_ = std::make_unique<detail::ContextImpl>();
  c->impl_->ctx = ctx;
  c->impl_->locks = std::move(locks);
  if (!ok) return fail(ErrorKind::Internal, "Could not start the PDF library.");
  return c;
}

Context::~Context() = default;

Result<std::unique_ptr<Context>> Context::clone() const {
  fz_context* ctx = fz_clone_context(impl_->ctx);
  if (!ctx) return fail(ErrorKind::Internal, "Could not start the PDF library.");
  fz_set_warning_callback(ctx, detail::quiet, nullptr);
  fz_set_error_callback(ctx, detail::quiet, nullptr);
  std::unique_ptr<Context> c(new Context);
  c->impl_ = std::make_unique<detail::ContextImpl>();
  c->impl_->ctx = ctx;
  c->impl_->locks = impl_->locks;
  return c;
}

}  // namespace vellumor::pdf
