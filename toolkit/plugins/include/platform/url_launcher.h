// Opening links with the desktop's default program. Only http, https, mailto and file links are
// handed on; anything else is refused before it reaches the desktop.
#pragma once

#include <memory>
#include <string>

#include "platform/result.h"

namespace toolkit::platform {

class UrlLauncher {
 public:
  virtual ~UrlLauncher() = default;
  // Called only with URLs that passed checkUrl.
  virtual Result<void> launch(const std::string& url) = 0;
};

void installUrlLauncher(std::unique_ptr<UrlLauncher> launcher);
bool hasUrlLauncher();

// Invalid unless the URL has one of the allowed schemes, something after it, and no control
// characters or blanks.
Result<void> checkUrl(const std::string& url);

// checkUrl, then the installed launcher (NotAvailable without one).
Result<void> openUrl(const std::string& url);

}  // namespace toolkit::platform
