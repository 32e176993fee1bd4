// Reading the page content records of an ink file. Ink files can hold millions of numbers,
// so they are parsed with simdjson rather than the DOM library used for the small files.
#pragma once

#include <simdjson.h>

#include "detail/records_json.h"
#include "document.h"

namespace vellumor::notes::detail {

using Element = simdjson::dom::element;

// Each throws FormatError on a missing required key or a value of the wrong type.
Stroke strokeFrom(Element j);
TextBox textBoxFrom(Element j, bool wide, bool sheet);
Picture pictureFrom(Element j);
PdfHighlight highlightFrom(Element j);

}  // namespace vellumor::notes::detail
