// Internals shared by the PDF layer's sources; the only header that includes MuPDF.
//
// Rules for every function that calls MuPDF: exactly one fz_try per entry point; inside it no
// C++ object with a destructor is created and nothing returns or breaks out; results leave
// through variables declared before the fz_try. Helpers that may throw C++ exceptions and are
// called inside an fz_try catch them and turn them into fz_throw (see `guard`).
#pragma once

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/result.h"
#include "pdf/types.h"

namespace vellumor::pdf::detail {

struct ContextImpl {
  fz_context* ctx = nullptr;
  std::shared_ptr<struct Locks> locks;  // shared with clones
  ~ContextImpl();
};

struct Locks {
  std::mutex m[FZ_LOCK_MAX];
};

// The error of the fz_catch that is running, as a value. `kind` is used unless MuPDF's code says
// better (out of memory, aborted, data not there yet).
Error caught(fz_context* ctx, ErrorKind kind, std::string_view what);

// Runs `f` and turns any C++ exception into a MuPDF error; for use inside fz_try only.
template <class F>
void guard(fz_context* ctx, F&& f) {
  bool failed = false;
  try {
    f();
  } catch (...) {
    failed = true;
  }
  if (failed) fz_throw(ctx, FZ_ERROR_MEMORY, "out of memory");
}


struct DocumentImpl {
  fz_context* ctx = nullptr;
  pdf_document* doc = nullptr;
  std::vector<std::uint8_t> original;  // the bytes MuPDF reads from; an update appends to them
  std::string password;                // to reopen after an incremental save
  bool updateBlocked = false;          // saved incrementally while pages were open
  int openPages = 0;
  PixelBuffer scratch;  // reused 24-bit raster of page renders, so its pages stay mapped
  ~DocumentImpl();
};

struct PageImpl {
  DocumentImpl* doc = nullptr;
  int index = 0;
  pdf_obj* obj = nullptr;     // the page dictionary (kept)
  pdf_page* page = nullptr;   // loaded lazily for rendering and text; dropped when stale
  bool stale = false;         // annotations or content changed since `page` was loaded
  ~PageImpl();
};

struct AnnotImpl {
  std::shared_ptr<PageImpl> page;
  pdf_obj* obj = nullptr;  // the annotation dictionary (kept)
  ~AnnotImpl();
};

// The loaded page of `p`, reloaded when stale; throws on failure (inside fz_try only).
pdf_page* loadedPage(PageImpl* p);

// PDF rectangle from a 4-number array (normalised), or false.
bool readRect(fz_context* ctx, pdf_obj* arr, fz_rect* out);
pdf_obj* newRectArray(fz_context* ctx, pdf_document* doc, float l, float b, float r, float t);

// Matrix from fitz page space (y down, rotated) to PDF user space of the page.
fz_matrix fitzToPdf(fz_context* ctx, pdf_obj* pageObj);


}  // namespace vellumor::pdf::detail

namespace vellumor::pdf::detail {
// The cookie MuPDF polls while rendering; `cancel` sets its abort flag from any thread.
struct CancelState {
  fz_cookie cookie{};
};
}  // namespace vellumor::pdf::detail
