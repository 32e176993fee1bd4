// The XML reader and the reference decoder on arbitrary text; the tree is walked in full so a
// bad link inside it shows.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "onenote/xml_lite.h"

using namespace vellumor::onenote;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)decodeEntities(text);
  auto root = parseXml(text);
  if (root) {
    std::size_t n = 0;
    for (const XmlNode& d : root->descendants("T")) n += d.text.size();
    for (const XmlNode& c : root->all("OE")) n += c.content.size();
    (void)n;
  }
  return 0;
}
