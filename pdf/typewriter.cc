/*
 * Gives existing annotations a new appearance drawn from ready-made content, and marks them as
 * typewriter text without a border. The fonts are added to the document once and shared by the
 * resources of each new appearance. If all annotations were found, one of the fonts is also
 * offered to the document's form, which is created when there is none. The MuPDF calls run inside
 * one fz_try, and what is still held is released in fz_always on success and on failure alike.
 */
#include "pdf/typewriter.h"

#include <vector>

#include "detail/impl.h"

namespace vellumor::pdf {

// The content of a form must select fonts by the names given in the font list, since those become
// its resource names. When an annotation is missing, the fonts and the forms handled before it
// stay in the document.
Result<void> addTypewriterForms(WorkerDocument& document, std::span<const StandardFont> fonts,
                                std::span<const TypewriterForm> forms, std::string_view formFontName,
                                int formFont) {
  fz_context* ctx = document.impl().ctx;
  pdf_document* doc = document.impl().doc;
  if (formFont < 0 || static_cast<std::size_t>(formFont) >= fonts.size())
    return fail(ErrorKind::Internal, "No such form font.");
  // Everything with a destructor is made before the fz_try.
  std::vector<pdf_obj*> refs(fonts.size(), nullptr);
  // The view need not end in a null character, but the MuPDF calls below need a C string.
  const std::string helv(formFontName);
  // In a form's default appearance, size 0 lets the viewer choose the text size, and "0 g" is
  // black.
  const std::string da = "/" + helv + " 0 Tf 0 g ";
  const std::size_t fontCount = fonts.size();
  const std::size_t formCount = forms.size();
  bool missing = false;
  pdf_obj* res = nullptr;
  fz_buffer* buf = nullptr;
  pdf_obj* xobj = nullptr;
  // fz_try is built on setjmp, so locals changed inside it and read afterwards must be marked, or
  // their values could be lost after a throw.
  fz_var(res);
  fz_var(buf);
  fz_var(xobj);
  fz_var(missing);
  fz_try(ctx) {
    for (std::size_t i = 0; i < fontCount; ++i) {
      pdf_obj* f = pdf_new_dict(ctx, doc, 4);
      pdf_dict_put(ctx, f, PDF_NAME(Type), PDF_NAME(Font));
      pdf_dict_put(ctx, f, PDF_NAME(Subtype), PDF_NAME(Type1));
      pdf_dict_put_name(ctx, f, PDF_NAME(BaseFont), fonts[i].baseFont.c_str());
      pdf_dict_put(ctx, f, PDF_NAME(Encoding), PDF_NAME(WinAnsiEncoding));
      // Hands over the dictionary and returns an indirect reference, which refs owns until
      // fz_always.
      refs[i] = pdf_add_object_drop(ctx, doc, f);
    }
    for (std::size_t k = 0; k < formCount && !missing; ++k) {
      const TypewriterForm& form = forms[k];
      pdf_obj* pageObj = pdf_lookup_page_obj(ctx, doc, form.page);
      pdf_obj* annot = pdf_array_get(ctx, pdf_dict_get(ctx, pageObj, PDF_NAME(Annots)), form.annot);
      fz_rect box{0, 0, 0, 0};
      if (!pdf_is_dict(ctx, annot) || !detail::readRect(ctx, pdf_dict_get(ctx, annot, PDF_NAME(Rect)), &box)) {
        // The flag carries the failure out of the block, because a return inside fz_try would skip
        // MuPDF's own cleanup of its exception stack.
        missing = true;
        break;
      }
      res = pdf_new_dict(ctx, doc, 1);
      pdf_obj* fontDict = pdf_dict_put_dict(ctx, res, PDF_NAME(Font), static_cast<int>(fontCount));
      for (std::size_t i = 0; i < fontCount; ++i) pdf_dict_puts(ctx, fontDict, fonts[i].name.c_str(), refs[i]);
      buf = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(form.content.data()),
                                           form.content.size());
      // An appearance drawn through a matrix (upright on a rotated page) keeps its box and matrix.
      fz_matrix through = fz_identity;
      pdf_obj* old = pdf_dict_getl(ctx, annot, PDF_NAME(AP), PDF_NAME(N), nullptr);
      fz_rect oldBox;
      if (pdf_is_stream(ctx, old) && pdf_dict_get(ctx, old, PDF_NAME(Matrix)) &&
          detail::readRect(ctx, pdf_dict_get(ctx, old, PDF_NAME(BBox)), &oldBox)) {
        through = pdf_dict_get_matrix(ctx, old, PDF_NAME(Matrix));
        box = oldBox;
      }
      // Without an old matrix the box is the annotation's /Rect and the matrix is the identity, so
      // the content is written in the coordinates of that rectangle.
      xobj = pdf_new_xobject(ctx, doc, box, through, res, buf);
      pdf_obj* ap = pdf_dict_put_dict(ctx, annot, PDF_NAME(AP), 1);
      pdf_dict_put(ctx, ap, PDF_NAME(N), xobj);
      pdf_dict_puts_drop(ctx, annot, "IT", pdf_new_name(ctx, "FreeTextTypewriter"));
      pdf_obj* bs = pdf_dict_put_dict(ctx, annot, PDF_NAME(BS), 1);
      pdf_dict_put_int(ctx, bs, PDF_NAME(W), 0);
      // The annotation holds its own reference by now. Setting the pointers to null after each
      // drop keeps fz_always from dropping them a second time.
      pdf_drop_obj(ctx, xobj);
      xobj = nullptr;
      fz_drop_buffer(ctx, buf);
      buf = nullptr;
      pdf_drop_obj(ctx, res);
      res = nullptr;
    }
    if (!missing) {
      pdf_obj* root = pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Root));
      pdf_obj* form = pdf_dict_get(ctx, root, PDF_NAME(AcroForm));
      if (!form && pdf_is_dict(ctx, root)) {
        form = pdf_dict_put_dict(ctx, root, PDF_NAME(AcroForm), 3);
        pdf_obj* dr = pdf_dict_put_dict(ctx, form, PDF_NAME(DR), 1);
        pdf_obj* fd = pdf_dict_put_dict(ctx, dr, PDF_NAME(Font), 1);
        pdf_dict_puts(ctx, fd, helv.c_str(), refs[formFont]);
        pdf_dict_put_string(ctx, form, PDF_NAME(DA), da.c_str(), da.size());
        pdf_dict_put_array(ctx, form, PDF_NAME(Fields), 0);
      } else if (pdf_is_dict(ctx, form)) {
        // An existing form gains the font only if it already has a font dictionary, and a font
        // already registered under that name is kept.
        pdf_obj* fd = pdf_dict_get(ctx, pdf_dict_get(ctx, form, PDF_NAME(DR)), PDF_NAME(Font));
        if (pdf_is_dict(ctx, fd) && !pdf_dict_gets(ctx, fd, helv.c_str()))
          pdf_dict_puts(ctx, fd, helv.c_str(), refs[formFont]);
      }
    }
  }
  fz_always(ctx) {
    // Dropping null does nothing, so this also works when the block ended before some of these
    // were made.
    pdf_drop_obj(ctx, xobj);
    fz_drop_buffer(ctx, buf);
    pdf_drop_obj(ctx, res);
    for (pdf_obj* r : refs) pdf_drop_obj(ctx, r);
  }
  fz_catch(ctx) { return fail(detail::caught(ctx, ErrorKind::Internal, "The fonts could not be added.")); }
  if (missing) return fail(ErrorKind::Format, "No annotation at that index.");
  return {};
}

}  // namespace vellumor::pdf
