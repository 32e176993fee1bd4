#include "pdf/document.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include <unistd.h>

#include "base/swap_file.h"
#include "pdf/detail/impl.h"

namespace vellumor::pdf {

using detail::caught;

namespace detail {
DocumentImpl::~DocumentImpl() {
  if (doc) pdf_drop_document(ctx, doc);
}
}  // namespace detail

namespace {

// Documents are held in memory whole (an incremental save appends to the bytes opened).
constexpr std::uintmax_t kMaxFileSize = 2ull << 30;

bool hasPdfHeader(const std::vector<std::uint8_t>& b) {
  std::size_t n = std::min<std::size_t>(b.size(), 1024);
  static const char kMark[] = "%PDF-";
  if (n < 5) return false;
  for (std::size_t i = 0; i + 5 <= n; ++i)
    if (std::memcmp(b.data() + i, kMark, 5) == 0) return true;
  return false;
}

}  // namespace

Result<std::unique_ptr<Document>> Document::open(Context& c, const std::string& path,
                                                 const std::string& password) {
  std::vector<std::uint8_t> bytes;
  try {
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail(ErrorKind::Io, "Could not read " + path + ".");
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (!ec && size > kMaxFileSize) return fail(ErrorKind::Limit, "The PDF is larger than 2 GB.");
    if (!ec) bytes.reserve(static_cast<std::size_t>(size));
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) return fail(ErrorKind::Io, "Could not read " + path + ".");
  } catch (const std::exception&) {
    return fail(ErrorKind::Io, "Could not read " + path + ".");
  }
  return openBytes(c, std::move(bytes), password);
}

Result<std::unique_ptr<Document>> Document::openBytes(Context& c, std::vector<std::uint8_t> bytes,
                                                      const std::string& password) {
  fz_context* ctx = c.impl().ctx;
  if (bytes.empty()) return fail(ErrorKind::Format, "The file is empty.");
  const bool header = hasPdfHeader(bytes);
  auto impl = std::make_unique<detail::DocumentImpl>();
  impl->ctx = ctx;
  impl->original = std::move(bytes);
  impl->password = password;
  const unsigned char* data = impl->original.data();
  const std::size_t size = impl->original.size();
  const char* pw = password.c_str();

  fz_stream* stm = nullptr;
  pdf_document* doc = nullptr;
  int needsPw = 0, authOk = 1, pages = -1, repaired = 0;
  fz_var(stm);
  fz_var(doc);
  fz_try(ctx) {
    stm = fz_open_memory(ctx, data, size);
    doc = pdf_open_document_with_stream(ctx, stm);
    needsPw = pdf_needs_password(ctx, doc);
    if (needsPw) authOk = pdf_authenticate_password(ctx, doc, pw);
    if (authOk) pages = pdf_count_pages(ctx, doc);
    if (authOk) repaired = pdf_was_repaired(ctx, doc);
  }
  fz_always(ctx) { fz_drop_stream(ctx, stm); }
  fz_catch(ctx) {
    pdf_drop_document(ctx, doc);
    if (!header) return fail(ErrorKind::Format, "The file is not a PDF.");
    return fail(caught(ctx, ErrorKind::Format, "The PDF is damaged and could not be read."));
  }
  impl->doc = doc;
  if (!authOk) {
    return fail(ErrorKind::Password, password.empty() ? "The PDF is protected by a password."
                                                      : "The password is not correct.");
  }
  if (!header && pages <= 0) return fail(ErrorKind::Format, "The file is not a PDF.");
  // Repair that finds no page at all found nothing worth showing.
  if (repaired && pages <= 0) return fail(ErrorKind::Format, "The PDF is damaged and could not be read.");
  std::unique_ptr<Document> d(new Document);
  d->impl_ = std::move(impl);
  return d;
}

Result<std::unique_ptr<Document>> Document::create(Context& c) {
  fz_context* ctx = c.impl().ctx;
  pdf_document* doc = nullptr;
  fz_try(ctx) { doc = pdf_create_document(ctx); }
  fz_catch(ctx) { return fail(caught(ctx, ErrorKind::Internal, "Could not create a PDF.")); }
  std::unique_ptr<Document> d(new Document);
  d->impl_ = std::make_unique<detail::DocumentImpl>();
  d->impl_->ctx = ctx;
  d->impl_->doc = doc;
  return d;
}

Document::~Document() = default;

int Document::pageCount() {
  fz_context* ctx = impl_->ctx;
  int n = 0;
  fz_try(ctx) { n = pdf_count_pages(ctx, impl_->doc); }
  fz_catch(ctx) { n = 0; }
  return n;
}

bool Document::wasRepaired() {
  fz_context* ctx = impl_->ctx;
  int r = 0;
  fz_try(ctx) { r = pdf_was_repaired(ctx, impl_->doc); }
  fz_catch(ctx) { r = 1; }
  return r != 0;
}

Result<PageSize> Document::pageSize(int index) {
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

std::vector<PageSize> Document::pageSizes() {
  int n = pageCount();
  std::vector<PageSize> out;
  out.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    auto s = pageSize(i);
    out.push_back(s && s->width > 0 && s->height > 0 ? *s : PageSize{612, 792});
  }
  return out;
}

Result<std::unique_ptr<Page>> Document::loadPage(int index) {
  fz_context* ctx = impl_->ctx;
  if (index < 0 || index >= pageCount()) return fail(ErrorKind::Format, "The PDF has no such page.");
  pdf_obj* obj = nullptr;
  fz_try(ctx) {
    obj = pdf_lookup_page_obj(ctx, impl_->doc, index);
    if (!pdf_is_dict(ctx, obj)) fz_throw(ctx, FZ_ERROR_SYNTAX, "page is not a dictionary");
    pdf_keep_obj(ctx, obj);
  }
  fz_catch(ctx) { return fail(caught(ctx, ErrorKind::Format, "A page of the PDF is damaged.")); }
  std::unique_ptr<Page> p(new Page);
  p->impl_ = std::make_shared<detail::PageImpl>();
  p->impl_->doc = impl_.get();
  p->impl_->index = index;
  p->impl_->obj = obj;
  ++impl_->openPages;
  return p;
}

Result<void> Document::deletePage(int index) {
  fz_context* ctx = impl_->ctx;
  if (index < 0 || index >= pageCount()) return fail(ErrorKind::Format, "The PDF has no such page.");
  fz_try(ctx) { pdf_delete_page(ctx, impl_->doc, index); }
  fz_catch(ctx) { return fail(caught(ctx, ErrorKind::Format, "Could not delete the page.")); }
  return {};
}

Result<void> Document::movePages(std::span<const int> indices, int dest) {
  fz_context* ctx = impl_->ctx;
  const int count = pageCount();
  const int n = static_cast<int>(indices.size());
  std::set<int> seen;
  for (int i : indices) {
    if (i < 0 || i >= count || !seen.insert(i).second)
      return fail(ErrorKind::Internal, "The pages to move are not distinct pages of the PDF.");
  }
  if (n == 0) return {};
  if (dest < 0 || dest > count - n) return fail(ErrorKind::Internal, "The destination of the move is out of range.");
  std::vector<int> desc(indices.begin(), indices.end());
  std::sort(desc.rbegin(), desc.rend());
  std::vector<pdf_obj*> refs(static_cast<std::size_t>(n), nullptr);
  pdf_obj** r = refs.data();
  const int* order = indices.data();
  const int* down = desc.data();
  pdf_document* doc = impl_->doc;
  fz_try(ctx) {
    for (int k = 0; k < n; ++k) {
      pdf_obj* page = pdf_lookup_page_obj(ctx, doc, order[k]);
      r[k] = pdf_new_indirect(ctx, doc, pdf_to_num(ctx, page), 0);
    }
    for (int k = 0; k < n; ++k) pdf_delete_page(ctx, doc, down[k]);
    for (int k = 0; k < n; ++k) pdf_insert_page(ctx, doc, dest + k, r[k]);
  }
  fz_always(ctx) {
    for (int k = 0; k < n; ++k) pdf_drop_obj(ctx, r[k]);
  }
  fz_catch(ctx) { return fail(caught(ctx, ErrorKind::Format, "Could not move the pages.")); }
  return {};
}

namespace {

// A second page object for a page that stays in the same document: its own dictionary and its
// own annotation dictionaries, sharing contents and resources.
pdf_obj* duplicatePage(fz_context* ctx, pdf_document* doc, int index) {
  pdf_obj* src = pdf_lookup_page_obj(ctx, doc, index);
  pdf_obj* copy = pdf_copy_dict(ctx, src);
  pdf_obj* ref = nullptr;
  pdf_obj* annots = nullptr;
  fz_var(ref);
  fz_var(annots);
  fz_try(ctx) {
    // Inherited attributes must travel with the copy.
    static pdf_obj* const kInherited[] = {PDF_NAME(MediaBox), PDF_NAME(CropBox), PDF_NAME(Rotate),
                                          PDF_NAME(Resources)};
    for (pdf_obj* key : kInherited) {
      pdf_obj* v = pdf_dict_get_inheritable(ctx, src, key);
      if (v && !pdf_dict_get(ctx, copy, key)) pdf_dict_put(ctx, copy, key, v);
    }
    pdf_dict_del(ctx, copy, PDF_NAME(Parent));
    ref = pdf_add_object(ctx, doc, copy);
    pdf_obj* old = pdf_dict_get(ctx, src, PDF_NAME(Annots));
    if (pdf_is_array(ctx, old)) {
      annots = pdf_new_array(ctx, doc, pdf_array_len(ctx, old));
      for (int i = 0; i < pdf_array_len(ctx, old); ++i) {
        pdf_obj* a = pdf_array_get(ctx, old, i);
        if (!pdf_is_dict(ctx, a)) continue;
        pdf_obj* ac = pdf_copy_dict(ctx, a);
        pdf_dict_put(ctx, ac, PDF_NAME(P), ref);
        pdf_dict_del(ctx, ac, PDF_NAME(Popup));
        pdf_array_push_drop(ctx, annots, pdf_add_object_drop(ctx, doc, ac));
      }
      pdf_dict_put(ctx, ref, PDF_NAME(Annots), annots);
    }
  }
  fz_always(ctx) {
    pdf_drop_obj(ctx, copy);
    pdf_drop_obj(ctx, annots);
  }
  fz_catch(ctx) {
    pdf_drop_obj(ctx, ref);
    fz_rethrow(ctx);
  }
  return ref;
}

}  // namespace

Result<void> Document::importPages(Document& src, std::span<const int> indices, int insertAt) {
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
  pdf_graft_map* map = nullptr;
  pdf_obj* ref = nullptr;
  fz_var(map);
  fz_var(ref);
  fz_try(ctx) {
    if (!same) map = pdf_new_graft_map(ctx, dst);
    for (int k = 0; k < n; ++k) {
      int at = insertAt < 0 ? -1 : insertAt + k;
      if (same) {
        // The source index shifts when an earlier copy went in before it.
        int s = idx[k];
        if (insertAt >= 0 && s >= insertAt) s += k;
        ref = duplicatePage(ctx, dst, s);
        pdf_insert_page(ctx, dst, at, ref);
        pdf_drop_obj(ctx, ref);
        ref = nullptr;
      } else {
        pdf_graft_mapped_page(ctx, map, at, from, idx[k]);
      }
    }
  }
  fz_always(ctx) {
    pdf_drop_graft_map(ctx, map);
    pdf_drop_obj(ctx, ref);
  }
  fz_catch(ctx) { return fail(caught(ctx, ErrorKind::Format, "Could not copy the pages.")); }
  return {};
}

Result<void> Document::insertBlankPage(int at, float width, float height) {
  fz_context* ctx = impl_->ctx;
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
    pdf_drop_obj(ctx, page);
    pdf_drop_obj(ctx, res);
    fz_drop_buffer(ctx, contents);
  }
  fz_catch(ctx) { return fail(caught(ctx, ErrorKind::Internal, "Could not add a page.")); }
  return {};
}

namespace {

// Writes the document into `buf` (which may hold the original bytes, for an incremental update).
Result<void> writeInto(fz_context* ctx, pdf_document* doc, fz_buffer* buf, bool incremental) {
  fz_output* out = nullptr;
  pdf_write_options opts = pdf_default_write_options;
  opts.do_incremental = incremental ? 1 : 0;
  if (!incremental) opts.do_compress = 1;
  fz_var(out);
  fz_try(ctx) {
    out = fz_new_output_with_buffer(ctx, buf);
    pdf_write_document(ctx, doc, out, &opts);
    fz_close_output(ctx, out);
  }
  fz_always(ctx) { fz_drop_output(ctx, out); }
  fz_catch(ctx) { return fail(caught(ctx, ErrorKind::Internal, "Could not write the PDF.")); }
  return {};
}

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

Result<std::vector<std::uint8_t>> Document::saveToBytes() {
  fz_context* ctx = impl_->ctx;
  fz_buffer* buf = nullptr;
  fz_try(ctx) { buf = fz_new_buffer(ctx, impl_->original.size() + 1024); }
  fz_catch(ctx) { return fail(caught(ctx, ErrorKind::Limit, "Could not write the PDF.")); }
  auto w = writeInto(ctx, impl_->doc, buf, false);
  if (!w) {
    fz_drop_buffer(ctx, buf);
    return fail(w.error());
  }
  return takeBuffer(ctx, buf);
}

namespace {

// Appends an incremental update with the document's changes to `file`, which holds the bytes
// the document was opened from. MuPDF reads back what it appends, so this goes through a file.
Result<void> appendUpdate(fz_context* ctx, pdf_document* doc, const std::string& file) {
  pdf_write_options opts = pdf_default_write_options;
  opts.do_incremental = 1;
  const char* name = file.c_str();
  int can = 0;
  fz_try(ctx) {
    can = pdf_can_be_saved_incrementally(ctx, doc) && !pdf_was_repaired(ctx, doc);
    if (can) pdf_save_document(ctx, doc, name, &opts);
  }
  fz_catch(ctx) { return fail(caught(ctx, ErrorKind::Io, "Could not write the PDF.")); }
  if (!can)
    return fail(ErrorKind::Unsupported, "This PDF was repaired when it was opened; it can only be saved whole.");
  return {};
}

}  // namespace

namespace {

// MuPDF cannot append a second update to a document it did not read from the first one, so after
// an update the document is read again from the new bytes.
Result<void> reopen(detail::DocumentImpl& d, std::vector<std::uint8_t> bytes) {
  fz_context* ctx = d.ctx;
  const unsigned char* data = bytes.data();
  const std::size_t size = bytes.size();
  const char* pw = d.password.c_str();
  fz_stream* stm = nullptr;
  pdf_document* doc = nullptr;
  fz_var(stm);
  fz_var(doc);
  fz_try(ctx) {
    stm = fz_open_memory(ctx, data, size);
    doc = pdf_open_document_with_stream(ctx, stm);
    if (pdf_needs_password(ctx, doc) && !pdf_authenticate_password(ctx, doc, pw))
      fz_throw(ctx, FZ_ERROR_GENERIC, "password no longer accepted");
    pdf_count_pages(ctx, doc);
  }
  fz_always(ctx) { fz_drop_stream(ctx, stm); }
  fz_catch(ctx) {
    pdf_drop_document(ctx, doc);
    return fail(caught(ctx, ErrorKind::Internal, "The saved PDF could not be read again."));
  }
  pdf_drop_document(ctx, d.doc);
  d.doc = doc;
  d.original = std::move(bytes);  // the new document reads from these
  d.scratch.clear();
  return {};
}

Result<void> checkUpdatable(const detail::DocumentImpl& d) {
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
  if (d.openPages > 0 || !reopen(d, std::move(bytes))) d.updateBlocked = true;
}

std::string tempFile() {
  std::error_code ec;
  std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
  if (ec) return {};
  std::string pattern = (dir / "vellumor-update-XXXXXX").string();
  int fd = ::mkstemp(pattern.data());
  if (fd < 0) return {};
  ::close(fd);
  return pattern;
}

Result<std::vector<std::uint8_t>> readAll(const std::string& file) {
  try {
    std::ifstream in(file, std::ios::binary);
    if (!in) return fail(ErrorKind::Io, "Could not read back the PDF.");
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } catch (...) {
    return fail(ErrorKind::Limit, "Could not read back the PDF (out of memory).");
  }
}

}  // namespace

Result<void> Document::saveIncremental(const std::string& path) {
  if (auto ok = checkUpdatable(*impl_); !ok) return ok;
  const std::string tmp = path + ".tmp";
  auto w = base::SwapFile::write(tmp + ".base", std::string_view(reinterpret_cast<const char*>(impl_->original.data()), impl_->original.size()),
                                 base::SwapFile::Folders::MustExist);
  if (!w) return w;
  std::error_code ec;
  std::filesystem::rename(tmp + ".base", tmp, ec);
  if (ec) {
    std::filesystem::remove(tmp + ".base", ec);
    return fail(ErrorKind::Io, "Could not write " + path + ".");
  }
  auto a = appendUpdate(impl_->ctx, impl_->doc, tmp);
  auto bytes = a ? readAll(tmp) : Result<std::vector<std::uint8_t>>(fail(a.error()));
  if (!bytes) {
    std::filesystem::remove(tmp, ec);
    return fail(bytes.error());
  }
  auto r = base::SwapFile::commit(tmp, path);
  if (r) afterUpdate(*impl_, std::move(*bytes));
  return r;
}

Result<std::vector<std::uint8_t>> Document::saveIncrementalToBytes() {
  if (auto ok = checkUpdatable(*impl_); !ok) return fail(ok.error());
  const std::string file = tempFile();
  if (file.empty()) return fail(ErrorKind::Io, "Could not create a temporary file.");
  std::error_code ec;
  {
    std::ofstream o(file, std::ios::binary | std::ios::trunc);
    o.write(reinterpret_cast<const char*>(impl_->original.data()), static_cast<std::streamsize>(impl_->original.size()));
    if (!o) {
      std::filesystem::remove(file, ec);
      return fail(ErrorKind::Io, "Could not write a temporary file.");
    }
  }
  auto a = appendUpdate(impl_->ctx, impl_->doc, file);
  auto out = a ? readAll(file) : Result<std::vector<std::uint8_t>>(fail(a.error()));
  std::filesystem::remove(file, ec);
  if (out) afterUpdate(*impl_, *out);
  return out;
}

Result<void> Document::saveCopy(const std::string& path) {
  auto bytes = saveToBytes();
  if (!bytes) return fail(bytes.error());
  return base::SwapFile::write(path, std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()),
                               base::SwapFile::Folders::MustExist);
}


}  // namespace vellumor::pdf
