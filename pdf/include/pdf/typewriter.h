// Fonts for appearance streams written as plain content: standard Type1 faces added to a
// document, annotation forms that name them, and the form defaults' font. Worker thread only,
// like everything in document.h.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "pdf/document.h"
#include "pdf/result.h"

namespace vellumor::pdf {

// A standard face (not embedded) with WinAnsi encoding, named `name` in the resources.
struct StandardFont {
  std::string name;      // "F1"
  std::string baseFont;  // "Helvetica"
};

// The annotation at `annot` of the page at `page` (indexes in the page's /Annots) gets a normal
// appearance form whose box is its /Rect, whose resources name the fonts, and whose content is
// `content` as bytes (one per character, read with the fonts' WinAnsi encoding). It is also
// marked a typewriter FreeText without border (/IT /FreeTextTypewriter, /BS <</W 0>>).
struct TypewriterForm {
  int page = 0;
  int annot = 0;
  std::string content;
};

// Adds the fonts as new objects, writes the forms, and names the font fonts[formFont] as
// /`formFontName` in the interactive form's /DR /Font: a document without a form dictionary
// gains one (/DA "/<name> 0 Tf 0 g ", empty /Fields); a form that names it already, or whose
// /DR has no /Font dictionary, stays as it is. All or nothing is not promised: an error
// (Internal; Format for an index that names no annotation) may leave part of it done, so
// discard the document then.
Result<void> addTypewriterForms(WorkerDocument& doc, std::span<const StandardFont> fonts,
                                std::span<const TypewriterForm> forms, std::string_view formFontName,
                                int formFont);

}  // namespace vellumor::pdf
