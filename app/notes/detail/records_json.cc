/*
 * Builds the JSON objects of the page content records and checks single values taken from JSON.
 * Json keeps insertion order, so the order of the assignments is the key order in the written
 * text. The readers test the type before converting and name the offending field in the exception.
 */
#include "detail/records_json.h"

#include <limits>

namespace vellumor::notes::detail {

// The result refers into `obj`, which must outlive it. A value that is not an object has no keys
// to find and throws too.
const Json& requireKey(const Json& obj, const char* key) {
  auto it = obj.find(key);
  if (it == obj.end()) throw FormatError(std::string("missing \"") + key + "\"");
  return *it;
}

double numberOf(const Json& v, const char* what) {
  if (!v.is_number()) throw FormatError(std::string(what) + " is not a number");
  return v.get<double>();
}

std::int64_t integerOf(const Json& v, const char* what) {
  // Tested first because is_number_integer also accepts unsigned values; 9223372036854775808 would
  // otherwise turn negative in the conversion.
  if (v.is_number_unsigned()) {
    const auto u = v.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      throw FormatError(std::string(what) + " is out of range");
    return static_cast<std::int64_t>(u);
  }
  if (!v.is_number_integer()) throw FormatError(std::string(what) + " is not an integer");
  return v.get<std::int64_t>();
}

const std::string& textOf(const Json& v, const char* what) {
  if (!v.is_string()) throw FormatError(std::string(what) + " is not a text");
  return v.get_ref<const std::string&>();
}

Json toJson(const Stroke& s) {
  // Points are flattened to x, y pairs: (1,2), (3,4) gives [1,2,3,4], twice as many numbers as
  // points.
  Json p = Json::array();
  for (const auto& pt : s.points) {
    p.push_back(pt.x);
    p.push_back(pt.y);
  }
  Json w = Json::array();
  for (double v : s.widths) w.push_back(v);
  Json j = Json::object();
  j["id"] = s.id;
  j["c"] = s.color;
  j["p"] = std::move(p);
  j["w"] = std::move(w);
  return j;
}

Json toJson(const TextBox& t) {
  Json j = Json::object();
  j["id"] = t.id();
  j["x"] = t.position().x;
  j["y"] = t.position().y;
  j["t"] = t.text();
  j["s"] = t.size();
  j["l"] = t.lineHeight();
  j["c"] = TextBox::kColor;
  // The key is left out when no width is fixed; textBoxFrom reads its absence as none.
  if (t.fixedWidth()) j["w"] = *t.fixedWidth();
  return j;
}

Json toJson(const Picture& p) {
  Json j = Json::object();
  j["id"] = p.id;
  j["s"] = p.source;
  j["r"] = Json::array({p.rect.left, p.rect.top, p.rect.right, p.rect.bottom});
  return j;
}

Json toJson(const PdfHighlight& h) {
  Json r = Json::array();
  for (const auto& rc : h.rects) {
    r.push_back(rc.left);
    r.push_back(rc.top);
    r.push_back(rc.right);
    r.push_back(rc.bottom);
  }
  Json j = Json::object();
  j["id"] = h.id;
  j["c"] = h.color;
  j["f"] = h.from;
  j["t"] = h.to;
  j["r"] = std::move(r);
  return j;
}

}  // namespace vellumor::notes::detail
