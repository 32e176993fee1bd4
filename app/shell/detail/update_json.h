/*
 * Declares the step from parsed JSON to an optional UpdateInfo.
 */
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>

#include "shell/updater.h"

namespace vellumor::shell::detail {
std::optional<UpdateInfo> updateInfoFromJson(const nlohmann::json& j);
}
