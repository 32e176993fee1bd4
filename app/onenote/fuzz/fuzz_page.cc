// The page reader and the hierarchy reader on arbitrary text (which reaches the XML reader, the
// rich-text runs, base64 and the ink decoder).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "onenote/onenote_desktop.h"
#include "onenote/onenote_page.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)vellumor::onenote::readOneNotePage(text);
  (void)vellumor::onenote::parseOneNoteHierarchy(text);
  (void)vellumor::onenote::shortName(text);
  return 0;
}
