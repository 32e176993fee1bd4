#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "pdf/detail/impl.h"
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
  int code = fz_caught(ctx);
  std::string detail = fz_caught_message(ctx);
  Error e{kind, std::string(what)};
  switch (code) {
    case FZ_ERROR_MEMORY: e.kind = ErrorKind::Limit; e.text += " (out of memory)"; return e;
    case FZ_ERROR_ABORT: e.kind = ErrorKind::Cancelled; e.text = "Cancelled."; return e;
    case FZ_ERROR_TRYLATER: e.kind = ErrorKind::Io; break;
    default: break;
  }
  if (!detail.empty()) e.text += " (" + detail + ")";
  return e;
}

// A lead byte without its continuation bytes becomes U+FFFD on its own, so the bytes after it
// are not swallowed.
std::u16string utf8ToUtf16(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    char32_t cp = 0xFFFD;
    std::size_t len = 1;
    auto cont = [&](std::size_t k) { return i + k < s.size() && (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80; };
    if (c < 0x80) {
      cp = c;
    } else if ((c >> 5) == 6 && cont(1)) {
      cp = ((c & 0x1F) << 6) | (s[i + 1] & 0x3F);
      len = 2;
    } else if ((c >> 4) == 14 && cont(1) && cont(2)) {
      cp = ((c & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F);
      len = 3;
    } else if ((c >> 3) == 30 && cont(1) && cont(2) && cont(3)) {
      cp = ((c & 0x07) << 18) | ((s[i + 1] & 0x3F) << 12) | ((s[i + 2] & 0x3F) << 6) | (s[i + 3] & 0x3F);
      len = 4;
    }
    i += len;
    if (cp >= 0x10000 && cp <= 0x10FFFF) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp > 0xFFFF ? 0xFFFD : cp));
    }
  }
  return out;
}

std::string utf16ToUtf8(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    char32_t cp = s[i];
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp < 0xE000) {
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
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

Result<void> writeFileAtomic(const std::string& path, const std::uint8_t* data, std::size_t size) {
  const std::string tmp = path + ".tmp";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return fail(ErrorKind::Io, "Could not write " + path + ": " + std::strerror(errno));
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = ::write(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      int err = errno;
      ::close(fd);
      ::unlink(tmp.c_str());
      return fail(ErrorKind::Io, "Could not write " + path + ": " + std::strerror(err));
    }
    done += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0) {
    int err = errno;
    ::unlink(tmp.c_str());
    return fail(ErrorKind::Io, "Could not write " + path + ": " + std::strerror(err));
  }
  return syncAndRename(tmp, path);
}

Result<void> syncAndRename(const std::string& tmp, const std::string& path) {
  int fd = ::open(tmp.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || ::fsync(fd) != 0) {
    int err = errno;
    if (fd >= 0) ::close(fd);
    ::unlink(tmp.c_str());
    return fail(ErrorKind::Io, "Could not write " + path + ": " + std::strerror(err));
  }
  ::close(fd);
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    int err = errno;
    ::unlink(tmp.c_str());
    return fail(ErrorKind::Io, "Could not replace " + path + ": " + std::strerror(err));
  }
  // Make the rename itself durable.
  std::string dir = std::filesystem::path(path).parent_path().string();
  int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return {};
}

}  // namespace detail

std::string utf16ToUtf8(std::u16string_view s) { return detail::utf16ToUtf8(s); }
std::u16string utf8ToUtf16(std::string_view s) { return detail::utf8ToUtf16(s); }

CancelToken::CancelToken() : state_(std::make_shared<detail::CancelState>()) {}
void CancelToken::cancel() const { __atomic_store_n(&state_->cookie.abort, 1, __ATOMIC_RELAXED); }
bool CancelToken::cancelled() const { return __atomic_load_n(&state_->cookie.abort, __ATOMIC_RELAXED) != 0; }

Result<std::unique_ptr<Context>> Context::create() {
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
