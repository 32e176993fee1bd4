// Counting the pages that are really there. MuPDF trusts the page tree's /Count and gives up on
// a loop in /Kids; other readers walk the tree and show every page they reach. So a document is
// walked once when it opens, and a tree whose counts disagree with what the walk finds (a loop,
// a node met twice, a /Count that lies) is replaced by one flat node over the pages found, each
// page taking the attributes it inherited.
#include "detail/impl.h"

namespace vellumor::pdf::detail {

namespace {

constexpr int kMaxTreeDepth = 64;
constexpr int kInheritedCount = 4;

pdf_obj* inheritedKey(int k) {
  switch (k) {
    case 0: return PDF_NAME(MediaBox);
    case 1: return PDF_NAME(CropBox);
    case 2: return PDF_NAME(Rotate);
    default: return PDF_NAME(Resources);
  }
}

// C-style walk state: lives across MuPDF errors, so it holds no C++ object.
struct Walk {
  pdf_obj* leaves = nullptr;  // array of the pages found, in order
  pdf_obj** marked = nullptr; // every node marked during the walk, to unmark afterwards
  int markedLen = 0;
  int markedCap = 0;
  bool broken = false;
  bool overLimit = false;
  bool fill = false;  // second pass: give each page what it inherits
};

void remember(fz_context* ctx, Walk* w, pdf_obj* obj) {
  if (w->markedLen == w->markedCap) {
    const int cap = w->markedCap ? w->markedCap * 2 : 64;
    w->marked = static_cast<pdf_obj**>(fz_realloc(ctx, w->marked, sizeof(pdf_obj*) * static_cast<size_t>(cap)));
    w->markedCap = cap;
  }
  w->marked[w->markedLen++] = obj;
}

void unmarkAll(fz_context* ctx, Walk* w) {
  for (int i = 0; i < w->markedLen; ++i) pdf_unmark_obj(ctx, w->marked[i]);
  w->markedLen = 0;
}

bool isNode(fz_context* ctx, pdf_obj* obj) {
  if (pdf_name_eq(ctx, pdf_dict_get(ctx, obj, PDF_NAME(Type)), PDF_NAME(Page))) return false;
  return pdf_is_array(ctx, pdf_dict_get(ctx, obj, PDF_NAME(Kids)));
}

int walkNode(fz_context* ctx, Walk* w, pdf_obj* node, int depth, pdf_obj* const* parentInherited, int limit) {
  if (depth > kMaxTreeDepth) {
    w->broken = true;
    return 0;
  }
  pdf_obj* inherited[kInheritedCount];
  for (int k = 0; k < kInheritedCount; ++k) {
    pdf_obj* v = pdf_dict_get(ctx, node, inheritedKey(k));
    inherited[k] = v ? v : parentInherited[k];
  }
  pdf_obj* kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
  const int n = pdf_array_len(ctx, kids);
  int count = 0;
  for (int i = 0; i < n && !w->overLimit; ++i) {
    pdf_obj* kid = pdf_array_get(ctx, kids, i);
    if (!pdf_is_dict(ctx, kid) || pdf_mark_obj(ctx, kid)) {
      w->broken = true;  // not a page, or reached a second time (a loop, or a shared node)
      continue;
    }
    remember(ctx, w, kid);
    if (isNode(ctx, kid)) {
      count += walkNode(ctx, w, kid, depth + 1, inherited, limit);
      continue;
    }
    if (pdf_array_len(ctx, w->leaves) >= limit) {
      w->overLimit = true;
      break;
    }
    if (w->fill) {
      for (int k = 0; k < kInheritedCount; ++k)
        if (inherited[k] && !pdf_dict_get(ctx, kid, inheritedKey(k))) pdf_dict_put(ctx, kid, inheritedKey(k), inherited[k]);
    }
    pdf_array_push(ctx, w->leaves, kid);
    ++count;
  }
  pdf_obj* stated = pdf_dict_get(ctx, node, PDF_NAME(Count));
  if (!pdf_is_int(ctx, stated) || pdf_to_int(ctx, stated) != count) w->broken = true;
  return count;
}

// One pass over the tree under `root`; fills w->leaves.
void walkTree(fz_context* ctx, pdf_document* doc, Walk* w, pdf_obj* root, int limit) {
  pdf_drop_obj(ctx, w->leaves);
  w->leaves = nullptr;
  w->leaves = pdf_new_array(ctx, doc, 16);
  pdf_obj* none[kInheritedCount] = {nullptr, nullptr, nullptr, nullptr};
  pdf_mark_obj(ctx, root);
  remember(ctx, w, root);
  walkNode(ctx, w, root, 0, none, limit);
  unmarkAll(ctx, w);
}

}  // namespace

// Throws (MuPDF) on damage it cannot get past. Returns the number of pages, or -1 when there are
// more than `limit`.
int settlePageTree(fz_context* ctx, pdf_document* doc, int limit) {
  Walk w;
  int result = 0;
  fz_try(ctx) {
    pdf_obj* catalog = pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Root));
    pdf_obj* root = pdf_dict_get(ctx, catalog, PDF_NAME(Pages));
    if (!pdf_is_dict(ctx, catalog)) {
      result = 0;  // no catalog: nothing to count
    } else if (pdf_is_dict(ctx, root) && isNode(ctx, root)) {
      walkTree(ctx, doc, &w, root, limit);
      if (w.overLimit) {
        result = -1;
      } else {
        if (w.broken) {
          w.fill = true;
          walkTree(ctx, doc, &w, root, limit);
          const int n = pdf_array_len(ctx, w.leaves);
          pdf_obj* flat = pdf_add_new_dict(ctx, doc, 3);
          pdf_dict_put_drop(ctx, catalog, PDF_NAME(Pages), flat);
          pdf_dict_put(ctx, flat, PDF_NAME(Type), PDF_NAME(Pages));
          pdf_dict_put_int(ctx, flat, PDF_NAME(Count), n);
          pdf_dict_put(ctx, flat, PDF_NAME(Kids), w.leaves);
          for (int i = 0; i < n; ++i) pdf_dict_put(ctx, pdf_array_get(ctx, w.leaves, i), PDF_NAME(Parent), flat);
        }
        result = pdf_array_len(ctx, w.leaves);
      }
    } else if (pdf_is_dict(ctx, root) && pdf_name_eq(ctx, pdf_dict_get(ctx, root, PDF_NAME(Type)), PDF_NAME(Page))) {
      // A catalog pointing straight at one page.
      pdf_obj* flat = pdf_add_new_dict(ctx, doc, 3);
      pdf_obj* kids = pdf_dict_put_array(ctx, flat, PDF_NAME(Kids), 1);
      pdf_array_push(ctx, kids, pdf_dict_get(ctx, catalog, PDF_NAME(Pages)));
      pdf_dict_put(ctx, flat, PDF_NAME(Type), PDF_NAME(Pages));
      pdf_dict_put_int(ctx, flat, PDF_NAME(Count), 1);
      pdf_dict_put(ctx, root, PDF_NAME(Parent), flat);
      pdf_dict_put_drop(ctx, catalog, PDF_NAME(Pages), flat);
      result = 1;
    } else {
      result = 0;
    }
  }
  fz_always(ctx) {
    unmarkAll(ctx, &w);
    fz_free(ctx, w.marked);
    pdf_drop_obj(ctx, w.leaves);
  }
  fz_catch(ctx) { fz_rethrow(ctx); }
  return result;
}

}  // namespace vellumor::pdf::detail
