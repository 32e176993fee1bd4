/*
 * Fetches an https address with libcurl and splits addresses into scheme and host. httpGet() sets
 * up one handle and one Transfer on its own stack, then blocks in curl_easy_perform() while the
 * callbacks run. onHeader() notes that a response has begun, onProgress() ends a wait that is too
 * long, and onBody() checks status and size before passing bytes to the sink. A callback that
 * aborts sets a flag first, and httpGet() turns the flags into the error text afterwards.
 */
#include "detail/http_get.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <memory>
#include <mutex>

namespace vellumor::shell::detail {
namespace {

void globalInit() {
  static std::once_flag once;
  // call_once lets several threads reach their first httpGet() together.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Transfer {
  CURL* curl = nullptr;
  uint64_t limit = 0;
  uint64_t received = 0;
  bool tooLarge = false;
  bool badStatus = false;
  bool sinkStopped = false;
  bool begun = false;
  std::chrono::steady_clock::time_point start;
  long responseStartTimeout = 300;
  bool responseTimedOut = false;
  const std::function<bool(std::string_view)>* sink = nullptr;
};

size_t onHeader(char*, size_t size, size_t count, void* user) {
  static_cast<Transfer*>(user)->begun = true;
  return size * count;
}

size_t onBody(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t n = size * count;
  long status = 0;
  curl_easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &status);
  // Error pages never reach the sink; only a 200 body does.
  if (status != 200) {
    t->badStatus = true;
    return CURL_WRITEFUNC_ERROR;
  }
  // The first test compares with the room left, so no sum can wrap: limit 100 with 90 received
  // accepts 10 bytes and refuses 11.
  if (n > t->limit - std::min(t->limit, t->received) || t->received > t->limit) {
    t->tooLarge = true;
    return CURL_WRITEFUNC_ERROR;
  }
  t->received += n;
  if (!(*t->sink)(std::string_view(data, n))) {
    t->sinkStopped = true;
    return CURL_WRITEFUNC_ERROR;
  }
  return n;
}

// The wait for the response's start is limited; the body's own time is not.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(user);
  if (t->begun) return 0;
  auto waited = std::chrono::steady_clock::now() - t->start;
  if (waited > std::chrono::seconds(t->responseStartTimeout)) {
    t->responseTimedOut = true;
    return 1;
  }
  return 0;
}

struct CurlDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};

}  // namespace

HttpResult httpGet(const std::string& url, uint64_t limit, const HttpOptions& options,
                   const std::function<bool(std::string_view)>& sink) {
  globalInit();
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) return {false, "no HTTP client"};
  Transfer t;
  t.curl = curl.get();
  t.limit = limit;
  t.sink = &sink;
  t.start = std::chrono::steady_clock::now();
  t.responseStartTimeout = options.responseStartTimeoutSeconds;
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
  // Redirects are not followed, so a 301 ends as "HTTP 301".
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, options.connectTimeoutSeconds);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!options.caFile.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, options.caFile.c_str());
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &onHeader);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &onBody);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &onProgress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
  // curl calls onProgress() only with this set to 0.
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  CURLcode rc = curl_easy_perform(c);
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  // The flags come before rc, because an aborting callback leaves only a general curl error there.
  if (t.tooLarge) return {false, "too large"};
  // A reply without a body never reaches onBody(), so its status is checked here: an empty 404 has
  // rc CURLE_OK.
  if (t.badStatus || (rc == CURLE_OK && status != 200)) return {false, "HTTP " + std::to_string(status)};
  if (t.responseTimedOut) return {false, "no response"};
  if (t.sinkStopped) return {false, "not stored"};
  if (rc != CURLE_OK) return {false, curl_easy_strerror(rc)};
  return {true, ""};
}

HttpResult httpGet(const std::string& url, uint64_t limit, const HttpOptions& options, std::string* body) {
  // Cleared first so old content does not mix in; after a failure it may hold the part received so
  // far.
  body->clear();
  std::function<bool(std::string_view)> sink = [body](std::string_view chunk) {
    body->append(chunk);
    return true;
  };
  return httpGet(url, limit, options, sink);
}

UrlParts urlParts(const std::string& url) {
  UrlParts out;
  CURLU* u = curl_url();
  if (!u) return out;
  // Needs a scheme in the text; a bare host name fails and leaves both strings empty.
  if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
    char* scheme = nullptr;
    char* host = nullptr;
    if (curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK) {
      out.scheme = scheme;
      out.host = host;
      for (auto* s : {&out.scheme, &out.host})
        std::transform(s->begin(), s->end(), s->begin(), [](unsigned char ch) { return std::tolower(ch); });
    }
    // curl allocated these strings; freeing null is allowed when a get failed.
    curl_free(scheme);
    curl_free(host);
  }
  curl_url_cleanup(u);
  return out;
}

}  // namespace vellumor::shell::detail
