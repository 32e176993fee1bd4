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
#include <map>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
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


// A link of a copied page whose target page had not been copied yet: its destination's page
// is null until that page comes (see importPages).
// The key under which such a link keeps its destination (page null) meanwhile.
inline constexpr const char* kWaitingDest = "VellumorWaitingDest";

struct PendingLink {
  int annot = 0;            // object number of the link in this document
  std::uint64_t src = 0;    // the source document's id
  int srcPage = 0;          // object number of the target page there
  bool action = false;      // the destination sits in /A /D, else in /Dest
};

struct DocumentImpl {
  fz_context* ctx = nullptr;
  std::uint64_t id = 0;  // unique in the process, so a later document at the same address differs
  // Pages copied in from other documents: (source id, source page number) -> page number here.
  std::map<std::pair<std::uint64_t, int>, int> importedPages;
  std::vector<PendingLink> pendingLinks;
  pdf_document* doc = nullptr;
  std::vector<std::uint8_t> original;  // the bytes MuPDF reads from; an update appends to them
  std::string password;                // to reopen after an incremental save
  bool updateBlocked = false;          // saved incrementally while pages were open
  bool repaired = false;               // MuPDF rebuilt the file's structure when it opened
  std::optional<Error> saveProblem;    // why the document can never be written, when known
  bool writableChecked = false;        // a trial save went through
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
  // The loaded annotations of `page` by their dictionary, built on first use (findLoadedAnnot).
  std::unordered_map<const void*, pdf_annot*> annotIndex;
  bool indexed = false;
  ~PageImpl();
};

struct AnnotImpl {
  std::shared_ptr<PageImpl> page;
  pdf_obj* obj = nullptr;  // the annotation dictionary (kept)
  ~AnnotImpl();
};

// The loaded page of `p`, reloaded when stale; throws on failure (inside fz_try only).
pdf_page* loadedPage(PageImpl* p);

// The loaded annotation of `p` whose dictionary is `obj`, nullptr when none; one lookup in an
// index of the page's annotations, so a page of many annotations is not walked once for each.
// Inside fz_try only.
pdf_annot* findLoadedAnnot(PageImpl* p, pdf_obj* obj);

// PDF rectangle from a 4-number array (normalised), or false.
bool readRect(fz_context* ctx, pdf_obj* arr, fz_rect* out);
pdf_obj* newRectArray(fz_context* ctx, pdf_document* doc, float l, float b, float r, float t);

// Matrix from fitz page space (y down, rotated) to PDF user space of the page.
fz_matrix fitzToPdf(fz_context* ctx, pdf_obj* pageObj);

// Walks the page tree of `doc` and, where its counts do not match the pages really there (a
// loop, a shared node, a wrong /Count), replaces it by one flat node over the pages found.
// Returns the page count, -1 for more than `limit` pages. Inside fz_try only.
int settlePageTree(fz_context* ctx, pdf_document* doc, int limit);

// The pages one import copies: source page object numbers and the copies' references (borrowed).
struct PageMap {
  const int* srcNums = nullptr;
  pdf_obj* const* dstRefs = nullptr;
  int len = 0;
};

// Where copyAnnots reports a link whose target page is not in `pages`: the link's object
// number here, the target's number in the source, and whether the destination is in /A.
// Must not throw C++ exceptions.
using PendingLinkFn = void (*)(fz_context* ctx, void* user, int annot, int srcPage, int action);

// Gives `dstPage` copies of the annotations of `srcPage` (see page_copy.cc). `map` grafts from
// another document; nullptr when both pages are in `dst`. `pages` maps link destinations (only
// needed with a map); a link to another page goes in with a null page and is reported to
// `pending`. Inside fz_try only.
void copyAnnots(fz_context* ctx, pdf_document* dst, pdf_graft_map* map, pdf_document* src, pdf_obj* srcPage,
                pdf_obj* dstPage, const PageMap* pages, PendingLinkFn pending = nullptr, void* user = nullptr);


}  // namespace vellumor::pdf::detail

namespace vellumor::pdf::detail {
// The cookie MuPDF polls while rendering; `cancel` sets its abort flag from any thread.
struct CancelState {
  fz_cookie cookie{};
};
}  // namespace vellumor::pdf::detail
