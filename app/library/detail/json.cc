/*
 * Parses and writes JSON so that bad input shows up as an empty optional or a replaced character,
 * not as an exception.
 */
#include "detail/json.h"

#include "detail/fs_util.h"

namespace vellumor::library::detail {

std::optional<OrderedJson> parseJson(const std::string& text) {
  OrderedJson j = OrderedJson::parse(text, nullptr, /*allow_exceptions=*/false);
  if (j.is_discarded()) return std::nullopt;
  return j;
}

std::optional<OrderedJson> readJsonFile(const std::filesystem::path& file) {
  auto text = readFile(file);
  // A failed read and a missing file both end here as none.
  if (!text || !*text) return std::nullopt;
  return parseJson(**text);
}

bool isInteger(const OrderedJson& v) { return v.is_number_integer(); }

std::string dumpCompact(const OrderedJson& j) {
  // An indent of -1 puts everything on one line.
  return j.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
}

std::string dumpTabs(const OrderedJson& j) {
  return j.dump(1, '\t', false, OrderedJson::error_handler_t::replace);
}

}  // namespace vellumor::library::detail
