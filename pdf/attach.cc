// Embedded files of the document's EmbeddedFiles name tree. Changes rewrite the tree as one
// flat, sorted /Names array, which every reader lists.
#include <algorithm>
#include <cstring>

#include "base/utf.h"
#include "detail/impl.h"
#include "pdf/document.h"

namespace vellumor::pdf {

using detail::caught;

namespace {

// The root has depth 0, so nodes down to depth 32 are read and deeper ones ignored. The entry
// limit counts pairs, which is why the array length is compared with twice its value.
constexpr int kMaxDepth = 32;
constexpr int kMaxEntries = 1 << 20;

// Appends the (key, value) pairs of a name-tree node to `flat`, in tree order.
void flattenNode(fz_context* ctx, pdf_obj* node, pdf_obj* flat, int depth) {
  if (!pdf_is_dict(ctx, node) || depth > kMaxDepth) return;
  // A marked node is already being visited further up. Returning before the try matters, as the
  // cleanup below would otherwise clear the mark the outer visit still relies on.
  if (pdf_mark_obj(ctx, node)) return;  // a cycle
  fz_try(ctx) {
    pdf_obj* names = pdf_dict_get(ctx, node, PDF_NAME(Names));
    int n = pdf_is_array(ctx, names) ? pdf_array_len(ctx, names) : 0;
    // A trailing key without a value is ignored: with 5 elements, pairs start at 0 and 2.
    for (int i = 0; i + 1 < n && pdf_array_len(ctx, flat) < 2 * kMaxEntries; i += 2) {
      pdf_obj* key = pdf_array_get(ctx, names, i);
      pdf_obj* val = pdf_array_get(ctx, names, i + 1);
      // Skipped pairs take no index, so attachment numbers count well-formed pairs and not raw
      // positions in the tree.
      if (!pdf_is_string(ctx, key) || !pdf_is_dict(ctx, val)) continue;
      pdf_array_push(ctx, flat, key);
      pdf_array_push(ctx, flat, val);
    }
    pdf_obj* kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
    int k = pdf_is_array(ctx, kids) ? pdf_array_len(ctx, kids) : 0;
    for (int i = 0; i < k; ++i) flattenNode(ctx, pdf_array_get(ctx, kids, i), flat, depth + 1);
  }
  // Marks must be cleared on errors too, or the next walk would take this node for a cycle and
  // skip it.
  fz_always(ctx) { pdf_unmark_obj(ctx, node); }
  fz_catch(ctx) { fz_rethrow(ctx); }
}

// Gives null if any step of the path is missing; flattenNode then adds nothing and the document
// simply has no attachments.
pdf_obj* treeRoot(fz_context* ctx, pdf_document* doc) {
  return pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/Names/EmbeddedFiles");
}

// A new flat array of the tree's pairs; the caller drops it.
pdf_obj* flatten(fz_context* ctx, pdf_document* doc) {
  pdf_obj* flat = pdf_new_array(ctx, doc, 8);
  fz_try(ctx) { flattenNode(ctx, treeRoot(ctx, doc), flat, 0); }
  fz_catch(ctx) {
    pdf_drop_obj(ctx, flat);
    fz_rethrow(ctx);
  }
  return flat;
}

// Expects pairs in key order, as readers may search the tree by bisection. The new EmbeddedFiles
// dictionary discards old Kids and Limits, so flat must hold every pair worth keeping. Other trees
// under Names stay. The caller still drops its own reference to flat.
void writeTree(fz_context* ctx, pdf_document* doc, pdf_obj* flat) {
  pdf_obj* root = pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Root));
  pdf_obj* names = pdf_dict_get(ctx, root, PDF_NAME(Names));
  if (!pdf_is_dict(ctx, names)) names = pdf_dict_put_dict(ctx, root, PDF_NAME(Names), 1);
  pdf_obj* tree = pdf_dict_put_dict(ctx, names, PDF_NAME(EmbeddedFiles), 1);
  pdf_dict_put(ctx, tree, PDF_NAME(Names), flat);
}

// Attachment 3 has its key at 6 and its file specification at 7. The result is borrowed from flat
// and must not be used after flat is dropped.
pdf_obj* specAt(fz_context* ctx, pdf_obj* flat, int index) {
  if (index < 0 || 2 * index + 1 >= pdf_array_len(ctx, flat)) return nullptr;
  return pdf_array_get(ctx, flat, 2 * index + 1);
}

// Orders keys by raw bytes, as name trees require; on a shared prefix the shorter key comes first,
// so "a" precedes "ab". Zero bytes inside a key are compared like others.
int compareKeys(fz_context* ctx, pdf_obj* a, pdf_obj* b) {
  size_t la = 0, lb = 0;
  const char* sa = pdf_to_string(ctx, a, &la);
  const char* sb = pdf_to_string(ctx, b, &lb);
  int c = std::memcmp(sa, sb, std::min(la, lb));
  if (c != 0) return c;
  return la < lb ? -1 : (la > lb ? 1 : 0);
}

// Prefers the stream under UF and falls back to F. Null means the specification embeds no data,
// for example when it just names an external file.
pdf_obj* fileStream(fz_context* ctx, pdf_obj* spec) {
  pdf_obj* ef = pdf_dict_get(ctx, spec, PDF_NAME(EF));
  pdf_obj* s = pdf_dict_get(ctx, ef, PDF_NAME(UF));
  if (!pdf_is_stream(ctx, s)) s = pdf_dict_get(ctx, ef, PDF_NAME(F));
  return pdf_is_stream(ctx, s) ? s : nullptr;
}

}  // namespace

// Valid indices for the other attachment methods run from 0 to this count minus 1. A tree that
// cannot be read counts as empty.
int WorkerDocument::attachmentCount() {
  fz_context* ctx = impl_->ctx;
  pdf_obj* flat = nullptr;
  int n = 0;
  fz_var(flat);
  fz_try(ctx) {
    flat = flatten(ctx, impl_->doc);
    n = pdf_array_len(ctx, flat) / 2;
  }
  fz_always(ctx) { pdf_drop_obj(ctx, flat); }
  fz_catch(ctx) { n = 0; }
  return n;
}

// Tries the specification's UF, then F, then the tree key. An index out of range is thrown as an
// error so that it shares the cleanup and failure result below.
Result<std::u16string> WorkerDocument::attachmentName(int index) {
  fz_context* ctx = impl_->ctx;
  pdf_obj* flat = nullptr;
  const char* name = nullptr;
  std::string copy;
  std::string* c = &copy;
  fz_var(flat);
  fz_try(ctx) {
    flat = flatten(ctx, impl_->doc);
    pdf_obj* spec = specAt(ctx, flat, index);
    if (!spec) fz_throw(ctx, FZ_ERROR_GENERIC, "no such attachment");
    pdf_obj* n = pdf_dict_get(ctx, spec, PDF_NAME(UF));
    if (!pdf_is_string(ctx, n)) n = pdf_dict_get(ctx, spec, PDF_NAME(F));
    if (!pdf_is_string(ctx, n)) n = pdf_array_get(ctx, flat, 2 * index);
    name = pdf_to_text_string(ctx, n);
    // The text belongs to the PDF object, so it is copied before flat is released.
    detail::guard(ctx, [&] { c->assign(name); });
  }
  fz_always(ctx) { pdf_drop_obj(ctx, flat); }
  fz_catch(ctx) { return fail(caught(ctx, ErrorKind::Format, "The attachment is damaged.")); }
  return base::toUtf16(copy);
}

Result<std::vector<std::uint8_t>> WorkerDocument::attachmentBytes(int index) {
  fz_context* ctx = impl_->ctx;
  pdf_obj* flat = nullptr;
  fz_buffer* buf = nullptr;
  fz_var(flat);
  fz_var(buf);
  fz_try(ctx) {
    flat = flatten(ctx, impl_->doc);
    pdf_obj* spec = specAt(ctx, flat, index);
    pdf_obj* s = spec ? fileStream(ctx, spec) : nullptr;
    if (!s) fz_throw(ctx, FZ_ERROR_GENERIC, "no embedded data");
    buf = pdf_load_stream(ctx, s);
  }
  fz_always(ctx) { pdf_drop_obj(ctx, flat); }
  fz_catch(ctx) { return fail(caught(ctx, ErrorKind::Format, "The attachment could not be read.")); }
  unsigned char* data = nullptr;
  std::size_t len = fz_buffer_storage(ctx, buf, &data);
  Result<std::vector<std::uint8_t>> out = std::vector<std::uint8_t>();
  // Copying happens outside fz_try, where C++ exceptions may be used; running out of memory
  // becomes a Limit error and the buffer is still dropped.
  try {
    out->assign(data, data + len);
  } catch (...) {
    out = fail(ErrorKind::Limit, "The attachment is too large.");
  }
  fz_drop_buffer(ctx, buf);
  return out;
}

// Creates an empty attachment and returns its index; setAttachmentBytes fills it. Insertion keeps
// key order, so attachments sorting after the new name move up by one and indices held by callers
// must be refreshed.
Result<int> WorkerDocument::addAttachment(std::u16string_view name) {
  fz_context* ctx = impl_->ctx;
  if (name.empty()) return fail(ErrorKind::Internal, "An attachment needs a name.");
  const std::string utf8 = base::toUtf8(name);
  const char* n = utf8.c_str();
  pdf_document* doc = impl_->doc;
  pdf_obj* flat = nullptr;
  pdf_obj* key = nullptr;
  pdf_obj* spec = nullptr;
  fz_buffer* empty = nullptr;
  int at = -1;
  fz_var(flat);
  fz_var(key);
  fz_var(spec);
  fz_var(empty);
  fz_try(ctx) {
    flat = flatten(ctx, doc);
    key = pdf_new_text_string(ctx, n);
    int pairs = pdf_array_len(ctx, flat) / 2;
    int i = 0;
    while (i < pairs && compareKeys(ctx, pdf_array_get(ctx, flat, 2 * i), key) < 0) ++i;
    if (i < pairs && compareKeys(ctx, pdf_array_get(ctx, flat, 2 * i), key) == 0) {
      at = -2;  // taken; the caller deletes the old one first
    } else {
      empty = fz_new_buffer(ctx, 1);
      spec = pdf_add_embedded_file(ctx, doc, n, "application/octet-stream", empty, -1, -1, 0);
      pdf_dict_put_text_string(ctx, spec, PDF_NAME(UF), n);
      // Inserting the value first and then the key at the same position leaves the key in front:
      // [a A c C] with b at i = 1 becomes [a A B c C], then [a A b B c C].
      pdf_array_insert(ctx, flat, spec, 2 * i);
      pdf_array_insert(ctx, flat, key, 2 * i);
      at = i;
      writeTree(ctx, doc, flat);
    }
  }
  fz_always(ctx) {
    pdf_drop_obj(ctx, flat);
    pdf_drop_obj(ctx, key);
    pdf_drop_obj(ctx, spec);
    fz_drop_buffer(ctx, empty);
  }
  fz_catch(ctx) { return fail(caught(ctx, ErrorKind::Internal, "Could not add the attachment.")); }
  // A negative value here means the name was taken; nothing was written to the tree in that case.
  if (at < 0) return fail(ErrorKind::Internal, "The PDF already has an attachment named " + utf8 + ".");
  return at;
}

// Replaces the data inside the existing stream object, to which the tree already leads, so indices
// stay valid and writeTree is not needed.
Result<void> WorkerDocument::setAttachmentBytes(int index, std::span<const std::uint8_t> bytes) {
  fz_context* ctx = impl_->ctx;
  pdf_document* doc = impl_->doc;
  const unsigned char* data = bytes.data();
  const std::size_t size = bytes.size();
  pdf_obj* flat = nullptr;
  fz_buffer* buf = nullptr;
  fz_var(flat);
  fz_var(buf);
  fz_try(ctx) {
    flat = flatten(ctx, doc);
    pdf_obj* spec = specAt(ctx, flat, index);
    pdf_obj* s = spec ? fileStream(ctx, spec) : nullptr;
    if (!s) fz_throw(ctx, FZ_ERROR_GENERIC, "no embedded data");
    size_t len = fz_deflate_bound(ctx, size);
    buf = fz_new_buffer(ctx, len);
    fz_deflate(ctx, buf->data, &len, data, size, FZ_DEFLATE_DEFAULT);
    buf->len = len;
    // The final 1 in pdf_update_stream declares the bytes already encoded, so the dictionary must
    // describe that encoding. DecodeParms belonged to the old filter and would make readers decode
    // the new data wrongly.
    pdf_dict_put(ctx, s, PDF_NAME(Filter), PDF_NAME(FlateDecode));
    pdf_dict_del(ctx, s, PDF_NAME(DecodeParms));
    pdf_update_stream(ctx, doc, s, buf, 1);
    pdf_obj* params = pdf_dict_get(ctx, s, PDF_NAME(Params));
    if (!pdf_is_dict(ctx, params)) params = pdf_dict_put_dict(ctx, s, PDF_NAME(Params), 2);
    // Size is the uncompressed length: 1000 input bytes record 1000, however small the stream. The
    // old checksum no longer matches the data and is removed.
    pdf_dict_put_int(ctx, params, PDF_NAME(Size), static_cast<int64_t>(size));
    pdf_dict_del(ctx, params, PDF_NAME(CheckSum));
  }
  fz_always(ctx) {
    pdf_drop_obj(ctx, flat);
    fz_drop_buffer(ctx, buf);
  }
  fz_catch(ctx) { return fail(caught(ctx, ErrorKind::Internal, "Could not write the attachment.")); }
  return {};
}

// Unlinks the pair from the tree, after which later attachments move down by one. When deleting
// several, go from the highest index to the lowest.
Result<void> WorkerDocument::deleteAttachment(int index) {
  fz_context* ctx = impl_->ctx;
  pdf_document* doc = impl_->doc;
  pdf_obj* flat = nullptr;
  int ok = 0;
  fz_var(flat);
  fz_try(ctx) {
    flat = flatten(ctx, doc);
    if (specAt(ctx, flat, index)) {
      // The value goes first; removing the key first would shift the value down to 2 * index, and
      // the second call would hit the next pair's key.
      pdf_array_delete(ctx, flat, 2 * index + 1);
      pdf_array_delete(ctx, flat, 2 * index);
      writeTree(ctx, doc, flat);
      ok = 1;
    }
  }
  fz_always(ctx) { pdf_drop_obj(ctx, flat); }
  fz_catch(ctx) { return fail(caught(ctx, ErrorKind::Internal, "Could not delete the attachment.")); }
  if (!ok) return fail(ErrorKind::Internal, "The PDF has no attachment at that place.");
  return {};
}

}  // namespace vellumor::pdf
