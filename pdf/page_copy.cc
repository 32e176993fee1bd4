// Copying a page's annotations with the page. Each annotation dictionary is copied and pointed
// at its new page (/P); links between the page's annotations (/Popup, /IRT, a popup's /Parent)
// are pointed at the copies; a form widget becomes a field of its own (the attributes it
// inherited are written into it) listed in the target's form; a link to a page that was not
// copied is dropped, since it would drag the source's whole page tree along.
//
// Everything here runs inside the caller's fz_try and holds no C++ object.
#include <cstdlib>
#include <cstring>

#include "detail/impl.h"

namespace vellumor::pdf::detail {

namespace {

constexpr int kMaxFieldDepth = 32;

struct NumIndex {
  int num;
  int index;
};

int byNum(const void* a, const void* b) {
  const int x = static_cast<const NumIndex*>(a)->num, y = static_cast<const NumIndex*>(b)->num;
  return x < y ? -1 : x > y ? 1 : 0;
}

int findIndex(const NumIndex* sorted, int n, int num) {
  NumIndex key{num, 0};
  const void* hit = std::bsearch(&key, sorted, static_cast<size_t>(n), sizeof(NumIndex), byNum);
  return hit ? static_cast<const NumIndex*>(hit)->index : -1;
}

pdf_obj* mappedPage(fz_context* ctx, const PageMap* pages, pdf_obj* srcPage) {
  if (!pages || !pdf_is_indirect(ctx, srcPage)) return nullptr;
  const int num = pdf_to_num(ctx, srcPage);
  for (int i = 0; i < pages->len; ++i)
    if (pages->srcNums[i] == num) return pages->dstRefs[i];
  return nullptr;
}

// A widget's field attributes from its ancestors, and its full name, written into `c`.
void flattenField(fz_context* ctx, pdf_obj* c, pdf_obj* widget) {
  static pdf_obj* const kFieldKeys[] = {PDF_NAME(FT), PDF_NAME(Ff), PDF_NAME(V),      PDF_NAME(DV),
                                        PDF_NAME(DA), PDF_NAME(Q),  PDF_NAME(MaxLen), PDF_NAME(Opt),
                                        PDF_NAME(TI), PDF_NAME(TU)};
  pdf_obj* parent = pdf_dict_get(ctx, widget, PDF_NAME(Parent));
  if (!parent) return;
  fz_buffer* name = nullptr;
  fz_var(name);
  fz_try(ctx) {
    name = fz_new_buffer(ctx, 64);
    const char* own = pdf_dict_get_text_string(ctx, widget, PDF_NAME(T));
    fz_append_string(ctx, name, own);
    for (int depth = 0; pdf_is_dict(ctx, parent) && depth < kMaxFieldDepth; ++depth) {
      for (pdf_obj* key : kFieldKeys) {
        pdf_obj* v = pdf_dict_get(ctx, parent, key);
        if (v && !pdf_dict_get(ctx, c, key)) pdf_dict_put(ctx, c, key, v);
      }
      const char* part = pdf_dict_get_text_string(ctx, parent, PDF_NAME(T));
      if (part[0]) {
        // Prepend "part." to the name built so far.
        const std::size_t had = name->len;
        const std::size_t add = std::strlen(part) + (had ? 1 : 0);
        fz_resize_buffer(ctx, name, had + add + 1);
        std::memmove(name->data + add, name->data, had);
        std::memcpy(name->data, part, std::strlen(part));
        if (had) name->data[add - 1] = '.';
        name->len = had + add;
      }
      parent = pdf_dict_get(ctx, parent, PDF_NAME(Parent));
    }
    fz_terminate_buffer(ctx, name);
    pdf_dict_put_text_string(ctx, c, PDF_NAME(T), fz_string_from_buffer(ctx, name));
  }
  fz_always(ctx) { fz_drop_buffer(ctx, name); }
  fz_catch(ctx) { fz_rethrow(ctx); }
}

// A destination array whose first element is a page of the source; nullptr for anything else.
pdf_obj* pageDest(fz_context* ctx, pdf_obj* dest) {
  if (!pdf_is_array(ctx, dest) || pdf_array_len(ctx, dest) < 1) return nullptr;
  return pdf_is_dict(ctx, pdf_array_get(ctx, dest, 0)) ? dest : nullptr;
}

// The destination with its page replaced by `page`, as a new array of `dst`.
pdf_obj* retargeted(fz_context* ctx, pdf_document* dst, pdf_graft_map* map, pdf_obj* dest, pdf_obj* page) {
  const int n = pdf_array_len(ctx, dest);
  pdf_obj* arr = pdf_new_array(ctx, dst, n);
  fz_try(ctx) {
    pdf_array_push(ctx, arr, page);
    for (int i = 1; i < n; ++i) {
      pdf_obj* v = pdf_array_get(ctx, dest, i);
      if (map)
        pdf_array_push_drop(ctx, arr, pdf_graft_mapped_object(ctx, map, v));
      else
        pdf_array_push(ctx, arr, v);
    }
  }
  fz_catch(ctx) {
    pdf_drop_obj(ctx, arr);
    fz_rethrow(ctx);
  }
  return arr;
}

// A new indirect annotation of `dst` for `a`, or nullptr when it is left out.
pdf_obj* copyOne(fz_context* ctx, pdf_document* dst, pdf_graft_map* map, pdf_obj* a, pdf_obj* dstPage,
                 const PageMap* pages, PendingLinkFn pending, void* user) {
  pdf_obj* subtype = pdf_dict_get(ctx, a, PDF_NAME(Subtype));
  const bool widget = pdf_name_eq(ctx, subtype, PDF_NAME(Widget));
  pdf_obj* dest = pageDest(ctx, pdf_dict_get(ctx, a, PDF_NAME(Dest)));
  pdf_obj* action = pdf_dict_get(ctx, a, PDF_NAME(A));
  pdf_obj* actionDest = nullptr;
  if (pdf_name_eq(ctx, pdf_dict_get(ctx, action, PDF_NAME(S)), PDF_NAME(GoTo)))
    actionDest = pageDest(ctx, pdf_dict_get(ctx, action, PDF_NAME(D)));
  pdf_obj* target = nullptr;  // the page a copied destination points at
  int later = 0;              // the source page it points at when that is not here yet
  if (map && (dest || actionDest)) {
    pdf_obj* to = pdf_array_get(ctx, dest ? dest : actionDest, 0);
    target = mappedPage(ctx, pages, to);
    if (!target) {
      if (!pending || !pdf_is_indirect(ctx, to)) return nullptr;
      later = pdf_to_num(ctx, to);  // `target` stays nullptr, which MuPDF writes as null
    }
  }
  const bool retarget = target || later;

  pdf_obj* c = pdf_copy_dict(ctx, a);
  pdf_obj* g = nullptr;
  pdf_obj* ref = nullptr;
  fz_var(g);
  fz_try(ctx) {
    static pdf_obj* const kLinks[] = {PDF_NAME(P), PDF_NAME(Popup), PDF_NAME(IRT), PDF_NAME(Parent), PDF_NAME(Kids)};
    for (pdf_obj* key : kLinks) pdf_dict_del(ctx, c, key);
    if (widget) flattenField(ctx, c, a);
    if (retarget && dest) pdf_dict_del(ctx, c, PDF_NAME(Dest));
    if (retarget && actionDest) pdf_dict_del(ctx, c, PDF_NAME(A));
    g = map ? pdf_graft_mapped_object(ctx, map, c) : pdf_keep_obj(ctx, c);
    if (later) {
      // No destination until its page comes: a link to nowhere rather than a wrong page.
      pdf_dict_puts_drop(ctx, g, kWaitingDest, retargeted(ctx, dst, map, dest ? dest : actionDest, target));
    } else if (retarget && dest) {
      pdf_dict_put_drop(ctx, g, PDF_NAME(Dest), retargeted(ctx, dst, map, dest, target));
    }
    if (retarget && actionDest && !later) {
      pdf_obj* act = pdf_dict_put_dict(ctx, g, PDF_NAME(A), 2);
      pdf_dict_put(ctx, act, PDF_NAME(S), PDF_NAME(GoTo));
      pdf_dict_put_drop(ctx, act, PDF_NAME(D), retargeted(ctx, dst, map, actionDest, target));
    }
    pdf_dict_put(ctx, g, PDF_NAME(P), dstPage);
    ref = pdf_add_object(ctx, dst, g);
    if (later) pending(ctx, user, pdf_to_num(ctx, ref), later, actionDest && !dest ? 1 : 0);
  }
  fz_always(ctx) {
    pdf_drop_obj(ctx, c);
    pdf_drop_obj(ctx, g);
  }
  fz_catch(ctx) { fz_rethrow(ctx); }
  return ref;
}

// The target's form, made when missing, with the source form's defaults where it has none.
pdf_obj* formFields(fz_context* ctx, pdf_document* dst, pdf_graft_map* map, pdf_obj* srcForm) {
  pdf_obj* root = pdf_dict_get(ctx, pdf_trailer(ctx, dst), PDF_NAME(Root));
  pdf_obj* form = pdf_dict_get(ctx, root, PDF_NAME(AcroForm));
  if (!pdf_is_dict(ctx, form)) form = pdf_dict_put_dict(ctx, root, PDF_NAME(AcroForm), 4);
  pdf_obj* fields = pdf_dict_get(ctx, form, PDF_NAME(Fields));
  if (!pdf_is_array(ctx, fields)) fields = pdf_dict_put_array(ctx, form, PDF_NAME(Fields), 4);
  if (map && pdf_is_dict(ctx, srcForm)) {
    static pdf_obj* const kDefaults[] = {PDF_NAME(DA), PDF_NAME(DR), PDF_NAME(Q)};
    for (pdf_obj* key : kDefaults) {
      pdf_obj* v = pdf_dict_get(ctx, srcForm, key);
      if (v && !pdf_dict_get(ctx, form, key)) pdf_dict_put_drop(ctx, form, key, pdf_graft_mapped_object(ctx, map, v));
    }
  }
  return fields;
}

}  // namespace

void copyAnnots(fz_context* ctx, pdf_document* dst, pdf_graft_map* map, pdf_document* src, pdf_obj* srcPage,
                pdf_obj* dstPage, const PageMap* pages, PendingLinkFn pending, void* user) {
  pdf_obj* old = pdf_dict_get(ctx, srcPage, PDF_NAME(Annots));
  if (!pdf_is_array(ctx, old)) {
    pdf_dict_del(ctx, dstPage, PDF_NAME(Annots));
    return;
  }
  const int n = pdf_array_len(ctx, old);
  pdf_obj* annots = nullptr;
  pdf_obj** from = nullptr;  // the source dictionary of each copy (borrowed)
  NumIndex* sorted = nullptr;
  fz_var(annots);
  fz_var(from);
  fz_var(sorted);
  fz_try(ctx) {
    annots = pdf_new_array(ctx, dst, n);
    from = static_cast<pdf_obj**>(fz_calloc(ctx, static_cast<size_t>(n) + 1, sizeof(pdf_obj*)));
    sorted = static_cast<NumIndex*>(fz_calloc(ctx, static_cast<size_t>(n) + 1, sizeof(NumIndex)));
    int k = 0, numbered = 0;
    pdf_obj* fields = nullptr;
    for (int i = 0; i < n; ++i) {
      pdf_obj* a = pdf_array_get(ctx, old, i);
      if (!pdf_is_dict(ctx, a)) continue;
      pdf_obj* copy = copyOne(ctx, dst, map, a, dstPage, pages, pending, user);
      if (!copy) continue;
      pdf_array_push_drop(ctx, annots, copy);
      if (pdf_name_eq(ctx, pdf_dict_get(ctx, a, PDF_NAME(Subtype)), PDF_NAME(Widget))) {
        if (!fields) {
          pdf_obj* srcForm = pdf_dict_getl(ctx, pdf_trailer(ctx, src), PDF_NAME(Root), PDF_NAME(AcroForm), nullptr);
          fields = formFields(ctx, dst, map, srcForm);
        }
        pdf_array_push(ctx, fields, pdf_array_get(ctx, annots, k));
      }
      from[k] = a;
      if (pdf_is_indirect(ctx, a)) sorted[numbered++] = NumIndex{pdf_to_num(ctx, a), k};
      ++k;
    }
    std::qsort(sorted, static_cast<size_t>(numbered), sizeof(NumIndex), byNum);
    // Links between the page's annotations point at the copies; a link whose annotation was
    // left out goes too.
    for (int j = 0; j < k; ++j) {
      pdf_obj* copy = pdf_array_get(ctx, annots, j);
      const bool popup = pdf_name_eq(ctx, pdf_dict_get(ctx, from[j], PDF_NAME(Subtype)), PDF_NAME(Popup));
      pdf_obj* keys[3] = {PDF_NAME(Popup), PDF_NAME(IRT), popup ? PDF_NAME(Parent) : nullptr};
      for (pdf_obj* key : keys) {
        if (!key) continue;
        pdf_obj* link = pdf_dict_get(ctx, from[j], key);
        if (!pdf_is_indirect(ctx, link)) continue;
        const int at = findIndex(sorted, numbered, pdf_to_num(ctx, link));
        if (at >= 0) pdf_dict_put(ctx, copy, key, pdf_array_get(ctx, annots, at));
      }
    }
    pdf_dict_put(ctx, dstPage, PDF_NAME(Annots), annots);
  }
  fz_always(ctx) {
    pdf_drop_obj(ctx, annots);
    fz_free(ctx, from);
    fz_free(ctx, sorted);
  }
  fz_catch(ctx) { fz_rethrow(ctx); }
}

}  // namespace vellumor::pdf::detail
