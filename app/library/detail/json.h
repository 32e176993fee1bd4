// nlohmann-json helpers shared by the library's readers (kept out of public headers).
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "result.h"

namespace vellumor::library::detail {

using Json = nlohmann::json;
// Keys stay in the order they were read or added.
using OrderedJson = nlohmann::ordered_json;

// Parses without exceptions; none for text that is not JSON.
std::optional<OrderedJson> parseJson(const std::string& text);
// The file's JSON; none when missing, unreadable or malformed.
std::optional<OrderedJson> readJsonFile(const std::filesystem::path& file);
// An integer (a float with no fraction does not count).
bool isInteger(const OrderedJson& v);
// Compact text; invalid UTF-8 in strings (file names off the disk) becomes U+FFFD instead of
// throwing.
std::string dumpCompact(const OrderedJson& j);
// One tab per level.
std::string dumpTabs(const OrderedJson& j);

}  // namespace vellumor::library::detail
