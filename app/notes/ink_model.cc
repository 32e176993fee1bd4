/*
 * Converts a page's Doc to the JSON text of its ink file and back. Reading parses the text once,
 * builds each list through readList, and turns a FormatError thrown by an item reader into a
 * failed Result.
 */
#include "ink_model.h"

#include "detail/records_json.h"
#include "detail/records_read.h"

namespace vellumor::notes {
namespace {

using detail::FormatError;
using detail::Json;

template <class T>
Json listJson(const T& items) {
  Json out = Json::array();
  for (const auto& item : items) out.push_back(detail::toJson(item));
  return out;
}

// Reads one list, keeping its order. An absent optional list comes back as a null pointer, while a
// required one throws when it is missing, null or not a list; the first bad item ends the read.
template <class T, class Read>
Doc::List<T> readList(simdjson::dom::object file, const char* key, bool required, Read read) {
  simdjson::dom::element value;
  // An optional list may also be null: it reads as absent.
  if (file.at_key(key).get(value) || (!required && value.is_null())) {
    if (required) throw FormatError(std::string("missing \"") + key + "\"");
    return nullptr;
  }
  simdjson::dom::array items;
  if (value.get_array().get(items)) throw FormatError(std::string("\"") + key + "\" is not a list");
  std::vector<T> out;
  out.reserve(items.size());
  for (simdjson::dom::element element : items) out.push_back(read(element));
  return std::make_shared<const typename detail::DocListOf<T>::type>(std::move(out));
}

}  // namespace

// Strokes and texts are written even when empty, since docFromInkFile refuses a file without
// "strokes". The other lists appear only when they hold something.
std::string inkFileText(const Doc& doc) {
  Json j = Json::object();
  j["v"] = 1;
  j["strokes"] = listJson(doc.strokes());
  j["texts"] = listJson(doc.texts());
  if (!doc.highlights().empty()) j["highlights"] = listJson(doc.highlights());
  if (!doc.cuts().empty()) j["cuts"] = listJson(doc.cuts());
  if (!doc.pictures().empty()) j["pictures"] = listJson(doc.pictures());
  return j.dump();
}

// The flags wide and sheet affect only how text boxes are read.
Result<Doc> docFromInkFile(std::string_view text, bool wide, bool sheet) {
  // The parsed elements point into this parser's memory, so it has to live until the last list is
  // built.
  simdjson::dom::parser parser;
  simdjson::dom::element root;
  if (auto err = parser.parse(text.data(), text.size()).get(root))
    return fail(ErrorKind::Format,
                std::string("The ink file is not valid JSON: ") + simdjson::error_message(err));
  try {
    simdjson::dom::object file;
    if (root.get_object().get(file)) throw FormatError("the ink file is not a JSON object");
    auto strokes = readList<Stroke>(file, "strokes", true, detail::strokeFrom);
    auto texts = readList<TextBox>(file, "texts", false, [wide, sheet](simdjson::dom::element j) {
      return detail::textBoxFrom(j, wide, sheet);
    });
    auto highlights = readList<PdfHighlight>(file, "highlights", false, detail::highlightFrom);
    auto cuts = readList<Stroke>(file, "cuts", false, detail::strokeFrom);
    auto pictures = readList<Picture>(file, "pictures", false, detail::pictureFrom);
    return Doc(std::move(strokes), std::move(texts), std::move(highlights), std::move(cuts),
               std::move(pictures));
  } catch (const FormatError& e) {
    return fail(ErrorKind::Format, std::string("The ink file is damaged: ") + e.what());
  }
}

}  // namespace vellumor::notes
