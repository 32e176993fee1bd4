// Update-info JSON and version rules.
#include <nlohmann/json.hpp>

#include "detail/update_json.h"
#include "shell/updater.h"

namespace vellumor::shell {
namespace {

// Digits only, so "+1", "-1" and blanks are unreadable; 18 digits fit in int64.
bool parseVersion(std::string_view text, std::vector<int64_t>& out) {
  // Build metadata after '+' takes no part in the order: "1.2.3+7" reads as 1, 2, 3. Without a '+'
  // the whole text is kept.
  text = text.substr(0, text.find('+'));
  out.clear();
  size_t start = 0;
  for (;;) {
    size_t dot = text.find('.', start);
    std::string_view part = text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    // The empty test also rejects "1..2" and a trailing dot as in "1.2.".
    if (part.empty() || part.size() > 18) return false;
    int64_t v = 0;
    for (char c : part) {
      if (c < '0' || c > '9') return false;
      v = v * 10 + (c - '0');
    }
    out.push_back(v);
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

}  // namespace

// Compares the first three numbers, reading missing ones as 0: "1.10" is newer than "1.9", and
// "1.2" equals "1.2.0". An unreadable text on either side gives false.
bool isNewer(std::string_view a, std::string_view b) {
  std::vector<int64_t> va, vb;
  if (!parseVersion(a, va) || !parseVersion(b, vb)) return false;
  for (size_t i = 0; i < 3; ++i) {
    int64_t x = i < va.size() ? va[i] : 0;
    int64_t y = i < vb.size() ? vb[i] : 0;
    if (x != y) return x > y;
  }
  return false;
}

// A whitelist for text that goes into a file name: a slash cannot pass, and ".." is refused
// although single dots are allowed. Digits are not required; that is isNewer's test.
bool isSafeVersion(std::string_view version) {
  if (version.empty() || version.find("..") != std::string_view::npos) return false;
  for (char c : version) {
    bool ok = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '.' ||
              c == '+' || c == '-';
    if (!ok) return false;
  }
  return true;
}

namespace detail {

std::optional<UpdateInfo> updateInfoFromJson(const nlohmann::json& j) {
  if (!j.is_object()) return std::nullopt;
  // The pointer leads into j and holds only while j is unchanged. Null covers both a missing key
  // and a non-string value.
  auto text = [&](const char* key) -> const std::string* {
    auto it = j.find(key);
    return it != j.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
  };
  const std::string* version = text("version");
  const std::string* url = text("url");
  const std::string* sha = text("sha256");
  if (!version || !url || !sha) return std::nullopt;
  UpdateInfo info{*version, *url, *sha, {}};
  // Digests are compared as text with lower-case output, so upper case is folded here.
  for (char& c : info.sha256) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  auto h = j.find("highlights");
  // Absent or null highlights leave the list empty and another non-array rejects the whole object,
  // but a malformed entry is just skipped.
  if (h != j.end() && !h->is_null()) {
    if (!h->is_array()) return std::nullopt;
    for (const nlohmann::json& e : *h) {
      if (!e.is_object()) continue;
      auto t = e.find("title");
      auto x = e.find("text");
      if (t == e.end() || x == e.end() || !t->is_string() || !x->is_string()) continue;
      info.highlights.push_back({t->get<std::string>(), x->get<std::string>()});
    }
  }
  return info;
}

}  // namespace detail

std::optional<UpdateInfo> UpdateInfo::fromJson(std::string_view jsonText) {
  // With exceptions turned off, bad syntax gives a discarded value.
  nlohmann::json j = nlohmann::json::parse(jsonText, nullptr, false);
  if (j.is_discarded()) return std::nullopt;
  return detail::updateInfoFromJson(j);
}

std::string UpdateInfo::toJson() const {
  // ordered_json keeps the keys in the order written; the files must come out byte-identical.
  nlohmann::ordered_json j;
  j["version"] = version;
  j["url"] = url;
  j["sha256"] = sha256;
  j["highlights"] = nlohmann::ordered_json::array();
  for (const Highlight& h : highlights) {
    nlohmann::ordered_json e;
    e["title"] = h.title;
    e["text"] = h.text;
    j["highlights"].push_back(std::move(e));
  }
  // The replace handler writes U+FFFD for invalid UTF-8, where the default would throw.
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace vellumor::shell
