// Writing the page content records as JSON (short keys, fixed key order), and the field
// readers of the package's small JSON files. Internal: the public side is ink_model.h.
#pragma once

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>

#include "document.h"

namespace vellumor::notes::detail {

using Json = nlohmann::ordered_json;

// A record or file that does not have the required shape. Caught at the package edge.
struct FormatError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

Json toJson(const Stroke& s);
Json toJson(const TextBox& t);
Json toJson(const Picture& p);
Json toJson(const PdfHighlight& h);

// Field readers; each throws FormatError on a missing key or a value of the wrong type.
const Json& requireKey(const Json& obj, const char* key);
double numberOf(const Json& v, const char* what);
std::int64_t integerOf(const Json& v, const char* what);
const std::string& textOf(const Json& v, const char* what);

}  // namespace vellumor::notes::detail
