/*
 * Holds a PDF in memory as a MuPDF document beside the bytes it reads from, and opens, edits and
 * saves it. Opening checks the password and settles the page tree; a file that needed repair is
 * also rewritten and read back. Page edits work by index on the MuPDF document, and copying from
 * another document keeps notes of links whose target page may come with a later import. A full
 * save writes into a fresh buffer, while an incremental one appends to the original bytes and then
 * reopens the document from the result, unless pages are still open.
 */
#include "pdf/document.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "base/swap_file.h"
#include "detail/impl.h"

namespace vellumor::pdf {

using detail::caught;

namespace detail {
// The body runs before the members are destroyed, so the document is dropped while `original`,
// which its stream reads from, still exists. `ctx` is borrowed, so the Context has to outlive the
// document.
DocumentImpl::~DocumentImpl() {
  if (doc) pdf_drop_document(ctx, doc);
}
}  // namespace detail

namespace {

// Documents are held in memory whole (an incremental save appends to the bytes opened).
constexpr std::uintmax_t kMaxFileSize = 2ull << 30;
// Passed to settlePageTree as its limit, and again the upper bound of pageCount.
constexpr int kMaxPages = 100000;

// Ids start at 1, so the default 0 of DocumentImpl never belongs to an opened or created document.
// The counter is atomic because documents may be opened on several threads.
std::uint64_t nextDocumentId() {
  static std::atomic<std::uint64_t> next{1};
  return next++;
}

// The mark has to lie wholly within the first 1024 bytes, so the last start tried in a long file
// is 1019. A missing mark does not refuse a file by itself; openBytes uses it to choose the error
// and still accepts a file whose pages can be found.
bool hasPdfHeader(const std::vector<std::uint8_t>& b) {
  std::size_t n = std::min<std::size_t>(b.size(), 1024);
  static const char kMark[] = "%PDF-";
  if (n < 5) return false;
  // Written as `i + 5 <= n` so the unsigned arithmetic cannot wrap.
  for (std::size_t i = 0; i + 5 <= n; ++i)
    if (std::memcmp(b.data() + i, kMark, 5) == 0) return true;
  return false;
}

// Defined below with the in-memory output; the repair path needs it earlier.
Result<void> writeInto(fz_context* ctx, pdf_document* doc, fz_buffer* buf, bool incremental);

// Replaces the repaired document by one read from its full rewrite, checking that every page
// came through.
Result<void> rewriteRepaired(detail::DocumentImpl& d, int pages) {
  // The old document stays in `d` until the new one has passed its checks, so a failure leaves a
  // document that can still be read. The caller keeps the error as `saveProblem`, which makes
  // later saves fail with it.
  fz_context* ctx = d.ctx;
  fz_buffer* buf = nullptr;
  fz_try(ctx) { buf = fz_new_buffer(ctx, d.original.size() + 1024); }
  fz_catch(ctx) { return fail(caught(ctx, ErrorKind::Limit, "The PDF is damaged and cannot be saved again.")); }
  auto w = writeInto(ctx, d.doc, buf, false);
  if (!w) {
    fz_drop_buffer(ctx, buf);
    // Only a lack of memory keeps its own kind; other write failures count as damage in the file.
    return fail(w.error().kind == ErrorKind::Limit ? ErrorKind::Limit : ErrorKind::Format,
                "The PDF is damaged and cannot be saved again.");
  }
  std::vector<std::uint8_t> bytes;
  unsigned char* data = nullptr;
  const std::size_t len = fz_buffer_storage(ctx, buf, &data);
  // Copied into a vector because `d.original` has to own the bytes the new document reads from.
  // The copy may throw a C++ exception, so it stands outside the fz_try.
  try {
    bytes.assign(data, data + len);
  } catch (...) {
    fz_drop_buffer(ctx, buf);
    return fail(ErrorKind::Limit, "The PDF is too large to repair (out of memory).");
  }
  fz_drop_buffer(ctx, buf);
  const char* pw = d.password.c_str();
  fz_stream* stm = nullptr;
  pdf_document* doc = nullptr;
  int found = -1, again = 1;
  fz_var(stm);
  fz_var(doc);
  fz_try(ctx) {
    // fz_open_memory does not copy, so `bytes` must stay alive and in place as long as the
    // document. The move into `d.original` at the end hands over the same storage, which keeps the
    // stream's pointer valid.
    stm = fz_open_memory(ctx, bytes.data(), bytes.size());
    doc = pdf_open_document_with_stream(ctx, stm);
    if (pdf_needs_password(ctx, doc) && !pdf_authenticate_password(ctx, doc, pw))
      fz_throw(ctx, FZ_ERROR_GENERIC, "password no longer accepted");
    // A rewrite that needs repair again gains nothing, so it is refused below.
    again = pdf_was_repaired(ctx, doc);
    found = detail::settlePageTree(ctx, doc, kMaxPages);
  }
  fz_always(ctx) { fz_drop_stream(ctx, stm); }
  fz_catch(ctx) {
    pdf_drop_document(ctx, doc);
    return fail(ErrorKind::Format, "The PDF is damaged and cannot be saved again.");
  }
  // If the repair found 12 pages and the rewrite yields 11, a page was lost in writing and the
  // rewrite is thrown away.
  if (again || found != pages) {
    pdf_drop_document(ctx, doc);
    return fail(ErrorKind::Format, "The PDF is damaged and cannot be saved again.");
  }
  // The old document goes first, since it still reads from the bytes that the assignment to
  // `d.original` frees.
  pdf_drop_document(ctx, d.doc);
  d.doc = doc;
  d.original = std::move(bytes);
  return {};
}

}  // namespace

// Reads the whole file and hands over to openBytes. Running out of memory here also ends in the Io
// error, as std::bad_alloc is a std::exception.
Result<std::unique_ptr<WorkerDocument>> WorkerDocument::open(Context& c, const std::string& path,
                                                 const std::string& password) {
  std::vector<std::uint8_t> bytes;
  try {
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail(ErrorKind::Io, "Could not read " + path + ".");
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    // Checked before reading, so an oversized file costs no memory. When the size cannot be told,
    // the file is still read, just without reserving room.
    if (!ec && size > kMaxFileSize) return fail(ErrorKind::Limit, "The PDF is larger than 2 GB.");
    if (!ec) bytes.reserve(static_cast<std::size_t>(size));
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) return fail(ErrorKind::Io, "Could not read " + path + ".");
  } catch (const std::exception&) {
    return fail(ErrorKind::Io, "Could not read " + path + ".");
  }
  return openBytes(c, std::move(bytes), password);
}

// Takes ownership of `bytes`. The checks after the fz_try are ordered so that the most telling
// error wins: password first, then too many pages, not a PDF, damaged, and last a PDF without
// pages.
Result<std::unique_ptr<WorkerDocument>> WorkerDocument::openBytes(Context& c, std::vector<std::uint8_t> bytes,
                                                      const std::string& password) {
  fz_context* ctx = c.impl().ctx;
  if (bytes.empty()) return fail(ErrorKind::Format, "The file is empty.");
  // Looked up now because `bytes` is moved away a few lines below.
  const bool header = hasPdfHeader(bytes);
  auto impl = std::make_unique<detail::DocumentImpl>();
  impl->ctx = ctx;
  impl->id = nextDocumentId();
  impl->original = std::move(bytes);
  impl->password = password;
  // Taken after the move, from the vector that lives as long as the document.
  const unsigned char* data = impl->original.data();
  const std::size_t size = impl->original.size();
  const char* pw = password.c_str();

  fz_stream* stm = nullptr;
  pdf_document* doc = nullptr;
  int needsPw = 0, authOk = 1, pages = -1, repaired = 0;
  fz_var(stm);
  fz_var(doc);
  fz_var(pages);
  fz_var(repaired);
  fz_try(ctx) {
    stm = fz_open_memory(ctx, data, size);
    doc = pdf_open_document_with_stream(ctx, stm);
    needsPw = pdf_needs_password(ctx, doc);
    if (needsPw) authOk = pdf_authenticate_password(ctx, doc, pw);
    // Without the right password the page tree is not touched and `pages` keeps its -1.
    if (authOk) {
      repaired = pdf_was_repaired(ctx, doc);
      pages = detail::settlePageTree(ctx, doc, kMaxPages);
      // A count of 0 without a repair suggests that the xref hides objects that are in the file.
      // After a repair a second one is not tried.
      if (pages == 0 && !repaired) {
        // An xref chain that leads nowhere (a /Prev loop, a section that hides the pages):
        // read the objects from the file itself, as a repair does.
        pdf_repair_xref(ctx, doc);
        pdf_repair_obj_stms(ctx, doc);
        pages = detail::settlePageTree(ctx, doc, kMaxPages);
        // If the second look finds no pages either, the file does not count as repaired, and the
        // error becomes "has no pages" instead of "damaged". A result of -1, too many pages, does
        // count but is caught by the limit check first.
        repaired = pages != 0;
      }
    }
  }
  // The document holds its own reference to the stream, so ours is dropped on success as well.
  fz_always(ctx) { fz_drop_stream(ctx, stm); }
  fz_catch(ctx) {
    pdf_drop_document(ctx, doc);
    if (!header) return fail(ErrorKind::Format, "The file is not a PDF.");
    return fail(caught(ctx, ErrorKind::Format, "The PDF is damaged and could not be read."));
  }
  // Owned by `impl` from here on, so each early return below also drops the document.
  impl->doc = doc;
  // Has to come before the page checks: `pages` is still -1 here, which would otherwise be
  // reported as more than 100,000 pages.
  if (!authOk) {
    return fail(ErrorKind::Password, password.empty() ? "The PDF is protected by a password."
                                                      : "The password is not correct.");
  }
  if (pages < 0) return fail(ErrorKind::Limit, "The PDF has more than 100,000 pages.");
  // A file without the mark is accepted when pages were found in it.
  if (!header && pages <= 0) return fail(ErrorKind::Format, "The file is not a PDF.");
  // Repair that finds no page at all found nothing worth showing.
  if (repaired && pages <= 0) return fail(ErrorKind::Format, "The PDF is damaged and could not be read.");
  if (pages <= 0) return fail(ErrorKind::Format, "The PDF has no pages.");
  impl->repaired = repaired != 0;
  if (impl->repaired) {
    // What a repair rebuilt lives only in memory, and MuPDF's writer can lose objects of it
    // (new annotations included) on a later save. A full rewrite read back gives a document
    // whose every object has its own place in real bytes.
    if (auto ok = rewriteRepaired(*impl, pages); !ok) impl->saveProblem = ok.error();
  }
  std::unique_ptr<WorkerDocument> d(new WorkerDocument);
  d->impl_ = std::move(impl);
  return d;
}

// The new document has no pages and an empty `original`. checkUpdatable goes by that emptiness to
// refuse an incremental save, so its first save has to be a full one.
Result<std::unique_ptr<WorkerDocument>> WorkerDocument::create(Context& c) {
  fz_context* ctx = c.impl().ctx;
  pdf_document* doc = nullptr;
  fz_try(ctx) { doc = pdf_create_document(ctx); }
  fz_catch(ctx) { return fail(caught(ctx, ErrorKind::Internal, "Could not create a PDF.")); }
  std::unique_ptr<WorkerDocument> d(new WorkerDocument);
  d->impl_ = std::make_unique<detail::DocumentImpl>();
  d->impl_->ctx = ctx;
  d->impl_->id = nextDocumentId();
  d->impl_->doc = doc;
  return d;
}

WorkerDocument::~WorkerDocument() = default;

// A failed count gives 0, and the index checks of the other methods then refuse each index instead
// of working on a broken tree.
int WorkerDocument::pageCount() {
  fz_context* ctx = impl_->ctx;
  int n = 0;
  fz_try(ctx) { n = pdf_count_pages(ctx, impl_->doc); }
  fz_catch(ctx) { n = 0; }
  // The tree was settled when the document opened; this only guards a later edit.
  return std::clamp(n, 0, kMaxPages);
}

bool WorkerDocument::wasRepaired() { return impl_->repaired; }

namespace {
// The writer notes offsets of what it has written, so the trial save must still report a position;
// counting the discarded bytes is enough for that.
void discardBytes(fz_context*, void* state, const void*, size_t n) { *static_cast<int64_t*>(state) += static_cast<int64_t>(n); }
int64_t discardTell(fz_context*, void* state) { return *static_cast<int64_t*>(state); }
}  // namespace

// Runs a full save into an output that discards the bytes, so a document that cannot be written is
// found before work goes into it. Both outcomes are remembered: `saveProblem` also stops the real
// saves, and `writableChecked` makes later calls return at once, even after further edits.
Result<void> WorkerDocument::checkWritable() {
  if (impl_->saveProblem) return fail(*impl_->saveProblem);
  if (impl_->writableChecked) return {};
  fz_context* ctx = impl_->ctx;
  pdf_document* doc = impl_->doc;
  fz_output* out = nullptr;
  pdf_write_options opts = pdf_default_write_options;
  int failed = 0, code = 0;
  int64_t written = 0;
  fz_var(out);
  fz_try(ctx) {
    out = fz_new_output(ctx, 1 << 16, &written, discardBytes, nullptr, nullptr);
    // fz_new_output has no parameter for it, so the callback is set before the first write.
    out->tell = discardTell;
    pdf_write_document(ctx, doc, out, &opts);
    // Closing flushes what is still buffered and can fail, so it belongs inside the fz_try;
    // dropping the output alone would not report that.
    fz_close_output(ctx, out);
  }
  fz_always(ctx) { fz_drop_output(ctx, out); }
  fz_catch(ctx) {
    failed = 1;
    code = fz_caught(ctx);
  }
  if (failed) {
    // Out of memory may pass; anything else is in the file and stays.
    if (code == FZ_ERROR_MEMORY) return fail(ErrorKind::Limit, "There is not enough memory to save this PDF.");
    impl_->saveProblem = Error{ErrorKind::Format, "The PDF is damaged in a way that it cannot be saved again."};
    return fail(*impl_->saveProblem);
  }
  impl_->writableChecked = true;
  return {};
}

// The size is that of the page as shown: the box goes through the page's transform, so a 612 by
// 792 page with a /Rotate of 90 gives 792 by 612.
Result<PageSize> WorkerDocument::pageSize(int index) {
  fz_context* ctx = impl_->ctx;
  if (index < 0 || index >= pageCount()) return fail(ErrorKind::Format, "The PDF has no such page.");
  fz_rect box{}, bounds{};
  fz_try(ctx) {
    fz_matrix ctm;
    pdf_obj* page = pdf_lookup_page_obj(ctx, impl_->doc, index);
    pdf_page_obj_transform(ctx, page, &box, &ctm);
    bounds = fz_transform_rect(box, ctm);
  }
  fz_catch(ctx) { return fail(caught(ctx, ErrorKind::Format, "A page of the PDF is damaged.")); }
  return PageSize{bounds.x1 - bounds.x0, bounds.y1 - bounds.y0};
}

// Gives one entry per page, in page order. A damaged or empty page gets 612 by 792 rather than
// being left out, because a gap would shift the sizes of the pages after it.
std::vector<PageSize> WorkerDocument::pageSizes() {
  int n = pageCount();
  std::vector<PageSize> out;
  out.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    auto s = pageSize(i);
    out.push_back(s && s->width > 0 && s->height > 0 ? *s : PageSize{612, 792});
  }
  return out;
}

// The Page keeps a plain pointer to this document's state, so it must not be used once the
// document is gone.
Result<std::unique_ptr<Page>> WorkerDocument::loadPage(int index) {
  fz_context* ctx = impl_->ctx;
  if (index < 0 || index >= pageCount()) return fail(ErrorKind::Format, "The PDF has no such page.");
  pdf_obj* obj = nullptr;
  fz_try(ctx) {
    obj = pdf_lookup_page_obj(ctx, impl_->doc, index);
    if (!pdf_is_dict(ctx, obj)) fz_throw(ctx, FZ_ERROR_SYNTAX, "page is not a dictionary");
    // The lookup returns a borrowed object; the reference taken here keeps the dictionary alive
    // for the Page.
    pdf_keep_obj(ctx, obj);
  }
  fz_catch(ctx) { return fail(caught(ctx, ErrorKind::Format, "A page of the PDF is damaged.")); }
  std::unique_ptr<Page> p(new Page);
  p->impl_ = std::make_shared<detail::PageImpl>();
  p->impl_->doc = impl_.get();
  p->impl_->index = index;
  p->impl_->obj = obj;
  // afterUpdate reads this count to tell whether the MuPDF document may be replaced.
  ++impl_->openPages;
  return p;
}

// Pages behind `index` move down by one, so a caller removing several by their old indices has to
// go from the highest to the lowest, as movePages does.
Result<void> WorkerDocument::deletePage(int index) {
  fz_context* ctx = impl_->ctx;
  if (index < 0 || index >= pageCount()) return fail(ErrorKind::Format, "The PDF has no such page.");
  fz_try(ctx) { pdf_delete_page(ctx, impl_->doc, index); }
  fz_catch(ctx) { return fail(caught(ctx, ErrorKind::Format, "Could not delete the page.")); }
  return {};
}

// `dest` counts in the document without the moved pages, and the pages land there in the order of
// `indices`. With pages 0 to 4, moving {3, 1} to 0 gives 3, 1, 0, 2, 4.
Result<void> WorkerDocument::movePages(std::span<const int> indices, int dest) {
  fz_context* ctx = impl_->ctx;
  const int count = pageCount();
  const int n = static_cast<int>(indices.size());
  std::set<int> seen;
  for (int i : indices) {
    // A page named twice would be deleted twice, the second time taking a neighbour with it, so
    // duplicates are refused before anything changes.
    if (i < 0 || i >= count || !seen.insert(i).second)
      return fail(ErrorKind::Internal, "The pages to move are not distinct pages of the PDF.");
  }
  if (n == 0) return {};
  // With 10 pages and 3 to move, 7 remain, so `dest` may be 0 to 7, where 7 puts them at the end.
  if (dest < 0 || dest > count - n) return fail(ErrorKind::Internal, "The destination of the move is out of range.");
  std::vector<int> desc(indices.begin(), indices.end());
  std::sort(desc.rbegin(), desc.rend());
  std::vector<pdf_obj*> refs(static_cast<std::size_t>(n), nullptr);
  // The vectors live outside the fz_try, since MuPDF leaves it by a long jump that runs no
  // destructors; inside, only plain pointers to their data are used.
  pdf_obj** r = refs.data();
  const int* order = indices.data();
  const int* down = desc.data();
  pdf_document* doc = impl_->doc;
  fz_try(ctx) {
    for (int k = 0; k < n; ++k) {
      // The references are gathered before the first deletion, while the indices still name the
      // right pages.
      pdf_obj* page = pdf_lookup_page_obj(ctx, doc, order[k]);
      r[k] = pdf_new_indirect(ctx, doc, pdf_to_num(ctx, page), 0);
    }
    // From the highest index down, so a deletion does not shift the ones still to come: deleting 1
    // before 3 would make 3 name the old page 4.
    for (int k = 0; k < n; ++k) pdf_delete_page(ctx, doc, down[k]);
    for (int k = 0; k < n; ++k) pdf_insert_page(ctx, doc, dest + k, r[k]);
  }
  fz_always(ctx) {
    // The slots start as null, so this also works when the lookup failed halfway.
    for (int k = 0; k < n; ++k) pdf_drop_obj(ctx, r[k]);
  }
  fz_catch(ctx) { return fail(caught(ctx, ErrorKind::Format, "Could not move the pages.")); }
  return {};
}

namespace {

// A second page object for a page that stays in the same document: its own dictionary and its
// own annotation dictionaries, sharing contents and resources.
pdf_obj* duplicatePage(fz_context* ctx, pdf_document* doc, int index) {
  // The lookup returns a borrowed object, while `copy` and `ref` are owned here. On success the
  // caller gets `ref` and has to insert it into the tree and drop it.
  pdf_obj* src = pdf_lookup_page_obj(ctx, doc, index);
  // Copies the top level only, which is why contents and resources end up shared.
  pdf_obj* copy = pdf_copy_dict(ctx, src);
  pdf_obj* ref = nullptr;
  fz_var(ref);
  fz_try(ctx) {
    // Inherited attributes must travel with the copy.
    static pdf_obj* const kInherited[] = {PDF_NAME(MediaBox), PDF_NAME(CropBox), PDF_NAME(Rotate),
                                          PDF_NAME(Resources)};
    // A value on the page itself wins; an inherited one is added only where the copy has none.
    // This matters because the copy may be inserted under a different parent.
    for (pdf_obj* key : kInherited) {
      pdf_obj* v = pdf_dict_get_inheritable(ctx, src, key);
      if (v && !pdf_dict_get(ctx, copy, key)) pdf_dict_put(ctx, copy, key, v);
    }
    pdf_dict_del(ctx, copy, PDF_NAME(Parent));
    // Left in, the entry would make both pages share the same annotations; copyAnnots gives the
    // copy its own.
    pdf_dict_del(ctx, copy, PDF_NAME(Annots));
    ref = pdf_add_object(ctx, doc, copy);
    detail::copyAnnots(ctx, doc, nullptr, doc, src, ref, nullptr);
  }
  fz_always(ctx) { pdf_drop_obj(ctx, copy); }
  fz_catch(ctx) {
    pdf_drop_obj(ctx, ref);
    fz_rethrow(ctx);
  }
  return ref;
}

}  // namespace

namespace {

// What importPages passes to notePending through copyAnnots' `user` pointer. `src` is the same for
// the whole import, since one call copies from one document.
struct PendingOut {
  std::vector<detail::PendingLink>* links;
  std::uint64_t src;
};

// Called by copyAnnots inside an fz_try, so no C++ exception may leave it. The fz_throw stands
// after the catch block because jumping out of a handler would skip the end of the exception.
void notePending(fz_context* ctx, void* user, int annot, int srcPage, int action) {
  auto* out = static_cast<PendingOut*>(user);
  bool failed = false;
  try {
    out->links->push_back(detail::PendingLink{annot, out->src, srcPage, action != 0});
  } catch (...) {
    failed = true;
  }
  if (failed) fz_throw(ctx, FZ_ERROR_MEMORY, "out of memory");
}

// Records the pages just copied from `src` and points links that waited for them at them. A
// failure leaves those links without a page, which readers take as a link to nowhere.
void resolveLinks(detail::DocumentImpl& d, detail::DocumentImpl& src, std::span<const int> indices, int insertAt,
                  int countBefore) {
  // Runs after the import has succeeded and reports no errors. The lists are filled in C++ code
  // outside the fz_try blocks, which work on plain pointers only.
  fz_context* ctx = d.ctx;
  const int n = static_cast<int>(indices.size());
  std::vector<std::pair<int, int>> copied;  // source page number -> page number here
  try {
    copied.resize(static_cast<std::size_t>(n));
  } catch (...) {
    return;
  }
  std::pair<int, int>* out = copied.data();
  const int* idx = indices.data();
  int ok = 1;
  fz_try(ctx) {
    for (int k = 0; k < n; ++k) {
      out[k].first = pdf_to_num(ctx, pdf_lookup_page_obj(ctx, src.doc, idx[k]));
      // Finds the copies by where they went: with 10 pages before the import and no place given,
      // the second page (k = 1) is at index 11; with `insertAt` 4 it is at 5.
      out[k].second = pdf_to_num(ctx, pdf_lookup_page_obj(ctx, d.doc, insertAt < 0 ? countBefore + k : insertAt + k));
    }
  }
  fz_catch(ctx) { ok = 0; }
  if (!ok) return;
  try {
    // A source page imported again replaces its earlier entry, so links resolved from now on lead
    // to the newest copy.
    for (const auto& [from, to] : copied) d.importedPages[{src.id, from}] = to;
  } catch (...) {
    return;
  }
  // Goes through the links left by earlier imports too, as their target may only have come now.
  // Those whose target is still not here stay in the list.
  for (auto it = d.pendingLinks.begin(); it != d.pendingLinks.end();) {
    auto found = d.importedPages.find({it->src, it->srcPage});
    if (found == d.importedPages.end()) {
      ++it;
      continue;
    }
    const int annot = it->annot, page = found->second;
    const bool action = it->action;
    // One fz_try per link, so a link that cannot be changed does not stop the rest.
    fz_try(ctx) {
      pdf_obj* a = pdf_load_object(ctx, d.doc, annot);
      pdf_obj* dest = pdf_dict_gets(ctx, a, detail::kWaitingDest);
      if (pdf_is_array(ctx, dest) && pdf_array_len(ctx, dest) > 0) {
        // The first element of a destination array is its page; the other elements, the view, stay
        // as they were copied.
        pdf_array_put_drop(ctx, dest, 0, pdf_new_indirect(ctx, d.doc, page, 0));
        if (action) {
          pdf_obj* act = pdf_dict_put_dict(ctx, a, PDF_NAME(A), 2);
          pdf_dict_put(ctx, act, PDF_NAME(S), PDF_NAME(GoTo));
          pdf_dict_put(ctx, act, PDF_NAME(D), dest);
        } else {
          pdf_dict_put(ctx, a, PDF_NAME(Dest), dest);
        }
        // Removed only after the destination has been stored in its final place, which holds its
        // own reference; `dest` is borrowed from this very entry.
        pdf_dict_dels(ctx, a, detail::kWaitingDest);
      }
      pdf_drop_obj(ctx, a);
    }
    fz_catch(ctx) {}
    // The link leaves the list even when changing it failed, so it is not tried again.
    it = d.pendingLinks.erase(it);
  }
}

}  // namespace

// Copies pages in the order of `indices`, before page `insertAt` or, with -1, at the end. Within
// one document duplicatePage does the work; from another document the pages are grafted first and
// their annotations follow in a second pass. The indices are checked before anything changes.
Result<void> WorkerDocument::importPages(WorkerDocument& src, std::span<const int> indices, int insertAt) {
  fz_context* ctx = impl_->ctx;
  const int srcCount = src.pageCount();
  for (int i : indices)
    if (i < 0 || i >= srcCount) return fail(ErrorKind::Internal, "The page to copy is not in the PDF.");
  const int count = pageCount();
  if (insertAt < -1 || insertAt > count) return fail(ErrorKind::Internal, "The place to copy to is out of range.");
  const bool same = &src == this;
  const int n = static_cast<int>(indices.size());
  const int* idx = indices.data();
  pdf_document* dst = impl_->doc;
  pdf_document* from = src.impl_->doc;
  // Pages of this source copied by earlier calls count as targets of links too.
  std::vector<std::pair<int, int>> earlier;  // source page number -> page number here
  // Gathered here because walking the map and growing a vector are C++ work that must stay out of
  // the fz_try.
  try {
    for (const auto& [key, num] : impl_->importedPages)
      if (key.first == src.impl_->id) earlier.emplace_back(key.second, num);
  } catch (...) {
    return fail(ErrorKind::Limit, "Could not copy the pages. There is not enough memory.");
  }
  const int known = static_cast<int>(earlier.size());
  const std::pair<int, int>* before = earlier.data();
  PendingOut pendingOut{&impl_->pendingLinks, src.impl_->id};
  pdf_graft_map* map = nullptr;
  pdf_obj* ref = nullptr;
  int* srcNums = nullptr;
  pdf_obj** dstRefs = nullptr;
  fz_var(map);
  fz_var(ref);
  fz_var(srcNums);
  fz_var(dstRefs);
  fz_try(ctx) {
    // One map serves the whole call, so an object used by several of the pages, such as a font, is
    // copied once.
    if (!same) map = pdf_new_graft_map(ctx, dst);
    if (!same) {
      // Room for the new pages and the earlier ones; the extra slot keeps the size above zero when
      // there are neither. fz_calloc clears the memory, so unfilled slots of `dstRefs` are null
      // and can be dropped.
      srcNums = static_cast<int*>(fz_calloc(ctx, static_cast<size_t>(n + known) + 1, sizeof(int)));
      dstRefs = static_cast<pdf_obj**>(fz_calloc(ctx, static_cast<size_t>(n + known) + 1, sizeof(pdf_obj*)));
    }
    for (int k = 0; k < n; ++k) {
      int at = insertAt < 0 ? -1 : insertAt + k;
      if (same) {
        // The source index shifts when an earlier copy went in before it.
        int s = idx[k];
        // With `insertAt` 2 and indices {1, 3}, page 1 stays where it is, but by the second round
        // one copy has gone in at 2 and the old page 3 is at 4.
        if (insertAt >= 0 && s >= insertAt) s += k;
        ref = duplicatePage(ctx, dst, s);
        pdf_insert_page(ctx, dst, at, ref);
        pdf_drop_obj(ctx, ref);
        // Cleared because the fz_always drops `ref` too and would release it a second time.
        ref = nullptr;
      } else {
        pdf_graft_mapped_page(ctx, map, at, from, idx[k]);
        srcNums[k] = pdf_to_num(ctx, pdf_lookup_page_obj(ctx, from, idx[k]));
        // An appended page is found by the count taken before the import: with 10 pages, the copy
        // for k = 0 is at index 10.
        dstRefs[k] = pdf_new_indirect(ctx, dst, pdf_to_num(ctx, pdf_lookup_page_obj(ctx, dst, at < 0 ? count + k : at)), 0);
      }
    }
    // Annotations go on once every page is there, so links between the copied pages hold.
    if (!same) {
      // The new copies fill slots 0 to n - 1 and the earlier ones follow: with 2 new and 3 known
      // pages, these take slots 2 to 4.
      for (int k = 0; k < known; ++k) {
        srcNums[n + k] = before[k].first;
        dstRefs[n + k] = pdf_new_indirect(ctx, dst, before[k].second, 0);
      }
      const detail::PageMap pages{srcNums, dstRefs, n + known};
      for (int k = 0; k < n; ++k)
        detail::copyAnnots(ctx, dst, map, from, pdf_lookup_page_obj(ctx, from, idx[k]), dstRefs[k], &pages,
                           notePending, &pendingOut);
    }
  }
  // Runs on success and failure alike. The inserted pages belong to the document by now, so only
  // the references held here are released.
  fz_always(ctx) {
    pdf_drop_graft_map(ctx, map);
    pdf_drop_obj(ctx, ref);
    if (dstRefs)
      for (int k = 0; k < n + known; ++k) pdf_drop_obj(ctx, dstRefs[k]);
    fz_free(ctx, dstRefs);
    fz_free(ctx, srcNums);
  }
  fz_catch(ctx) { return fail(caught(ctx, ErrorKind::Format, "Could not copy the pages.")); }
  // Only after a complete import, since it finds the copies by their expected positions.
  if (!same) resolveLinks(*impl_, *src.impl_, indices, insertAt, count);
  return {};
}

// A place outside the document is not an error; the page goes to the end.
Result<void> WorkerDocument::insertBlankPage(int at, float width, float height) {
  fz_context* ctx = impl_->ctx;
  // Written as a negated condition so that NaN, which fails each comparison, is refused as well.
  if (!(width > 0 && height > 0 && width <= 14400 && height <= 14400))
    return fail(ErrorKind::Limit, "The page size is out of range.");
  const int count = pageCount();
  if (at < 0 || at > count) at = count;
  pdf_document* doc = impl_->doc;
  pdf_obj* page = nullptr;
  pdf_obj* res = nullptr;
  fz_buffer* contents = nullptr;
  fz_var(page);
  fz_var(res);
  fz_var(contents);
  fz_try(ctx) {
    res = pdf_new_dict(ctx, doc, 1);
    contents = fz_new_buffer(ctx, 1);
    page = pdf_add_page(ctx, doc, fz_make_rect(0, 0, width, height), 0, res, contents);
    pdf_insert_page(ctx, doc, at, page);
  }
  fz_always(ctx) {
    // The page tree keeps its own reference after the insertion, so ours are dropped on success
    // too.
    pdf_drop_obj(ctx, page);
    pdf_drop_obj(ctx, res);
    fz_drop_buffer(ctx, contents);
  }
  fz_catch(ctx) { return fail(caught(ctx, ErrorKind::Internal, "Could not add a page.")); }
  return {};
}

namespace {

// A seekable output over an fz_buffer. MuPDF seeks in and reads back what an incremental update
// appends to; this lets it do so in memory, so nothing goes through a temporary file.
struct MemOut {
  // A counted reference, taken in newMemOutput and released by memDrop.
  fz_buffer* buf;
  // Where the next write goes; stays between 0 and the buffer's length, which memWrite relies on.
  std::size_t pos;
};

// Appends at the end and overwrites elsewhere, growing the buffer when a write runs past it. With
// 100 bytes and the position at 90, writing 20 replaces the last 10 and leaves length and position
// at 110.
void memWrite(fz_context* ctx, void* state, const void* data, size_t n) {
  auto* m = static_cast<MemOut*>(state);
  fz_buffer* b = m->buf;
  if (m->pos == b->len) {
    fz_append_data(ctx, b, data, n);
  } else {
    if (m->pos + n > b->len) {
      // The storage may move here, so `b->data` is read only afterwards.
      if (m->pos + n > b->cap) fz_resize_buffer(ctx, b, m->pos + n);
      b->len = m->pos + n;
    }
    std::memcpy(b->data + m->pos, data, n);
  }
  m->pos += n;
}

// The end itself is a valid target, as that is where appending goes on. Going past it is refused,
// because a later write would leave a gap of unset bytes.
void memSeek(fz_context* ctx, void* state, int64_t offset, int whence) {
  auto* m = static_cast<MemOut*>(state);
  const int64_t base = whence == SEEK_END ? static_cast<int64_t>(m->buf->len)
                       : whence == SEEK_CUR ? static_cast<int64_t>(m->pos)
                                            : 0;
  const int64_t to = base + offset;
  if (to < 0 || to > static_cast<int64_t>(m->buf->len)) fz_throw(ctx, FZ_ERROR_GENERIC, "seek out of range");
  m->pos = static_cast<std::size_t>(to);
}

// Cuts the buffer at the current position; the storage is kept for later writes.
void memTruncate(fz_context*, void* state) {
  auto* m = static_cast<MemOut*>(state);
  m->buf->len = m->pos;
}

int64_t memTell(fz_context*, void* state) { return static_cast<int64_t>(static_cast<MemOut*>(state)->pos); }

void memDrop(fz_context* ctx, void* state) {
  auto* m = static_cast<MemOut*>(state);
  fz_drop_buffer(ctx, m->buf);
  fz_free(ctx, m);
}

fz_stream* memAsStream(fz_context* ctx, void* state) {
  auto* m = static_cast<MemOut*>(state);
  // A copy: the buffer may move while MuPDF goes on writing.
  fz_buffer* copy = fz_new_buffer_from_copied_data(ctx, m->buf->data, m->buf->len);
  fz_stream* stm = nullptr;
  // The stream takes its own reference to the copy, so ours is dropped whether or not opening it
  // worked.
  fz_try(ctx) { stm = fz_open_buffer(ctx, copy); }
  fz_always(ctx) { fz_drop_buffer(ctx, copy); }
  fz_catch(ctx) { fz_rethrow(ctx); }
  return stm;
}

// The caller keeps its own reference to `buf` and reads the result from it after the output is
// dropped.
fz_output* newMemOutput(fz_context* ctx, fz_buffer* buf) {
  auto* m = static_cast<MemOut*>(fz_calloc(ctx, 1, sizeof(MemOut)));
  m->buf = fz_keep_buffer(ctx, buf);
  // Starting at the end makes an incremental update land behind the original bytes; for an empty
  // buffer this is 0.
  m->pos = buf->len;
  fz_output* out = nullptr;
  // A buffer size of 0 sends writes straight to memWrite, so the position and the bytes that
  // memAsStream copies are up to date.
  fz_try(ctx) { out = fz_new_output(ctx, 0, m, memWrite, nullptr, memDrop); }
  fz_catch(ctx) {
    memDrop(ctx, m);
    fz_rethrow(ctx);
  }
  out->seek = memSeek;
  out->tell = memTell;
  out->as_stream = memAsStream;
  out->truncate = memTruncate;
  return out;
}

// Writes the document into `buf` (which may hold the original bytes, for an incremental update).
Result<void> writeInto(fz_context* ctx, pdf_document* doc, fz_buffer* buf, bool incremental) {
  // `buf` stays with the caller, also on failure, when it may hold part of the output.
  fz_output* out = nullptr;
  pdf_write_options opts = pdf_default_write_options;
  opts.do_incremental = incremental ? 1 : 0;
  if (!incremental) opts.do_compress = 1;
  fz_var(out);
  fz_try(ctx) {
    out = newMemOutput(ctx, buf);
    pdf_write_document(ctx, doc, out, &opts);
    fz_close_output(ctx, out);
  }
  fz_always(ctx) { fz_drop_output(ctx, out); }
  fz_catch(ctx) { return fail(caught(ctx, ErrorKind::Internal, "Could not write the PDF.")); }
  return {};
}

// Takes over the caller's reference to `buf` and drops it on both paths, so the caller must not
// drop it again.
Result<std::vector<std::uint8_t>> takeBuffer(fz_context* ctx, fz_buffer* buf) {
  unsigned char* data = nullptr;
  std::size_t len = fz_buffer_storage(ctx, buf, &data);
  Result<std::vector<std::uint8_t>> out = std::vector<std::uint8_t>();
  try {
    out->assign(data, data + len);
  } catch (...) {
    out = fail(ErrorKind::Limit, "The PDF is too large to write (out of memory).");
  }
  fz_drop_buffer(ctx, buf);
  return out;
}

}  // namespace

// Writes the whole document anew and leaves `original` as it is, so a later incremental save still
// builds on the bytes opened.
Result<std::vector<std::uint8_t>> WorkerDocument::saveToBytes() {
  if (impl_->saveProblem) return fail(*impl_->saveProblem);
  fz_context* ctx = impl_->ctx;
  fz_buffer* buf = nullptr;
  // Only a first guess that saves regrowing; a created document starts with 1024 bytes.
  fz_try(ctx) { buf = fz_new_buffer(ctx, impl_->original.size() + 1024); }
  fz_catch(ctx) { return fail(caught(ctx, ErrorKind::Limit, "Could not write the PDF.")); }
  auto w = writeInto(ctx, impl_->doc, buf, false);
  if (!w) {
    fz_drop_buffer(ctx, buf);
    return propagate(w);
  }
  return takeBuffer(ctx, buf);
}

namespace {

// A file whose xref is a stream keeps the stream's own keys in the trailer MuPDF holds; a classic
// xref section written after it must carry only trailer keys, or readers take the update for
// damage (and the next update is refused).
void cleanTrailer(fz_context* ctx, pdf_document* doc) {
  pdf_obj* trailer = pdf_trailer(ctx, doc);
  // The trailer of a classic xref table has no such type and is left alone.
  if (!pdf_name_eq(ctx, pdf_dict_get(ctx, trailer, PDF_NAME(Type)), PDF_NAME(XRef))) return;
  static pdf_obj* const kStreamKeys[] = {PDF_NAME(Type), PDF_NAME(W), PDF_NAME(Index), PDF_NAME(Filter),
                                         PDF_NAME(DecodeParms), PDF_NAME(Length), PDF_NAME(XRefStm)};
  for (pdf_obj* key : kStreamKeys) pdf_dict_del(ctx, trailer, key);
}

// The bytes the document was opened from followed by an incremental update with its changes,
// written in memory.
Result<std::vector<std::uint8_t>> appendUpdate(detail::DocumentImpl& d) {
  fz_context* ctx = d.ctx;
  pdf_document* doc = d.doc;
  fz_buffer* buf = nullptr;
  int can = 0;
  fz_var(buf);
  fz_try(ctx) {
    // `repaired` is asked as well because the document was then normally replaced by its rewrite,
    // which MuPDF no longer sees as repaired. Its bytes are not those of the file that was opened,
    // so an update of them would not fit that file.
    can = pdf_can_be_saved_incrementally(ctx, doc) && !d.repaired;
    if (can) {
      // The update refers to the earlier objects by their offsets, so the original bytes have to
      // come first and unchanged.
      buf = fz_new_buffer_from_copied_data(ctx, d.original.data(), d.original.size());
      cleanTrailer(ctx, doc);
    }
  }
  fz_catch(ctx) {
    fz_drop_buffer(ctx, buf);
    return fail(caught(ctx, ErrorKind::Limit, "Could not write the PDF."));
  }
  if (!can)
    return fail(ErrorKind::Unsupported, "This PDF was repaired when it was opened; it can only be saved whole.");
  auto w = writeInto(ctx, doc, buf, true);
  if (!w) {
    fz_drop_buffer(ctx, buf);
    return propagate(w);
  }
  return takeBuffer(ctx, buf);
}

}  // namespace

namespace {

// MuPDF cannot append a second update to a document it did not read from the first one, so after
// an update the document is read again from the new bytes.
Result<void> reopen(detail::DocumentImpl& d, std::vector<std::uint8_t> bytes) {
  // Works as rewriteRepaired does: the old document stays in use until the new one has been read
  // without trouble. The id and the records of imported pages and waiting links stay valid, since
  // an incremental update keeps the object numbers.
  fz_context* ctx = d.ctx;
  const unsigned char* data = bytes.data();
  const std::size_t size = bytes.size();
  const char* pw = d.password.c_str();
  fz_stream* stm = nullptr;
  pdf_document* doc = nullptr;
  int repaired = 0;
  fz_var(stm);
  fz_var(doc);
  fz_try(ctx) {
    stm = fz_open_memory(ctx, data, size);
    doc = pdf_open_document_with_stream(ctx, stm);
    if (pdf_needs_password(ctx, doc) && !pdf_authenticate_password(ctx, doc, pw))
      fz_throw(ctx, FZ_ERROR_GENERIC, "password no longer accepted");
    repaired = pdf_was_repaired(ctx, doc);
    // The count is not used; a page tree that cannot be read should fail here, while the old
    // document is still in place.
    pdf_count_pages(ctx, doc);
  }
  fz_always(ctx) { fz_drop_stream(ctx, stm); }
  fz_catch(ctx) {
    pdf_drop_document(ctx, doc);
    return fail(caught(ctx, ErrorKind::Internal, "The saved PDF could not be read again."));
  }
  if (repaired) {
    pdf_drop_document(ctx, doc);
    return fail(ErrorKind::Internal, "The saved PDF could not be read again.");
  }
  // Dropped before `d.original` is replaced, because the old document reads from those bytes.
  pdf_drop_document(ctx, d.doc);
  d.doc = doc;
  d.original = std::move(bytes);  // the new document reads from these
  d.scratch.clear();
  return {};
}

// Checked before anything is written, so a refusal leaves the document as it was.
Result<void> checkUpdatable(const detail::DocumentImpl& d) {
  if (d.saveProblem) return fail(*d.saveProblem);
  if (d.original.empty())
    return fail(ErrorKind::Unsupported, "A new PDF has no earlier version to update; save it whole.");
  if (d.updateBlocked)
    return fail(ErrorKind::Unsupported,
                "The PDF was updated while pages were open; open it again to add another update.");
  return {};
}

// After an update: read the document again from `bytes`, or block further updates when open
// pages still point into the old one.
void afterUpdate(detail::DocumentImpl& d, std::vector<std::uint8_t> bytes) {
  // The open pages are asked about first, so reopen does not run while a Page holds objects of the
  // old document. A failed reopen blocks updates too, but the bytes already made remain good for
  // the caller.
  if (d.openPages > 0 || !reopen(d, std::move(bytes))) d.updateBlocked = true;
}

}  // namespace

// The document has already moved on to the updated bytes when the file is written. The folder of
// `path` has to exist.
Result<void> WorkerDocument::saveIncremental(const std::string& path) {
  auto bytes = saveIncrementalToBytes();
  if (!bytes) return propagate(bytes);
  return base::SwapFile::write(path, std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()),
                               base::SwapFile::Folders::MustExist);
}

Result<std::vector<std::uint8_t>> WorkerDocument::saveIncrementalToBytes() {
  if (auto ok = checkUpdatable(*impl_); !ok) return propagate(ok);
  auto out = appendUpdate(*impl_);
  // Passes a copy of the bytes, because the caller gets `out` while the reopened document needs
  // storage of its own.
  if (out) afterUpdate(*impl_, *out);
  return out;
}

// A full rewrite to `path`; unlike saveIncremental it also works for created documents, and it
// does not reopen the document, so open pages are no obstacle.
Result<void> WorkerDocument::saveCopy(const std::string& path) {
  auto bytes = saveToBytes();
  if (!bytes) return propagate(bytes);
  return base::SwapFile::write(path, std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()),
                               base::SwapFile::Folders::MustExist);
}


}  // namespace vellumor::pdf
