// HTTPS GET with libcurl: 60 s to connect, 300 s until the response begins, no limit on the
// body's time, a byte limit enforced while receiving. Blocking.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace vellumor::shell::detail {

struct HttpOptions {
  std::string caFile;  // empty: the system's trust store
  long connectTimeoutSeconds = 60;
  long responseStartTimeoutSeconds = 300;
};

struct HttpResult {
  bool ok = false;
  std::string error;  // "HTTP 404", "too large", or curl's text
};

// Hands the body to sink chunk by chunk; a sink returning false aborts the transfer.
HttpResult httpGet(const std::string& url, uint64_t limit, const HttpOptions& options,
                   const std::function<bool(std::string_view)>& sink);
// The whole body, collected in memory.
HttpResult httpGet(const std::string& url, uint64_t limit, const HttpOptions& options, std::string* body);

// Scheme and host of a URL, lower-cased; empty on a parse failure.
struct UrlParts {
  std::string scheme;
  std::string host;
};
UrlParts urlParts(const std::string& url);

}  // namespace vellumor::shell::detail
