// The page reader and the hierarchy reader on arbitrary text (which reaches the XML reader, the
// rich-text runs, base64 and the ink decoder), the place's lists over what the hierarchy gave,
// the time reader, and the page script's output lines.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "onenote/onenote_desktop.h"
#include "onenote/onenote_page.h"
#include "onenote/onenote_panel.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vellumor::onenote;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)readOneNotePage(text);
  if (auto books = parseOneNoteHierarchy(text)) {
    (void)oneNoteSectionsList(*books, "");
    (void)oneNoteSectionsList(*books, "a");
  }
  (void)shortName(text);
  (void)oneNoteTime(text);
  // No page file exists there: every "OK" line ends the relay with its read error.
  (void)relayPageLines(text, "/nonexistent/vellumor-fuzz", 8, [](OneNoteFetched) { return true; });
  return 0;
}
