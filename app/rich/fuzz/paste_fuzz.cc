// Text pasted into a page text from the clipboard, as any other program puts it there: the page's
// stored text comes first (up to a NUL byte), then the pasted UTF-8 text, put in place of the
// selection the way the editor's paste does, and the page's own rich copy of the same text put in
// at the caret. No crash; the page keeps a text that writes and reads again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "rich/markdown.h"
#include "rich/page_text.h"

namespace {

using namespace vellumor::rich;

std::u16string withoutCarriageReturns(std::u16string_view t) {
  std::u16string out;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i] == u'\r' && i + 1 < t.size() && t[i + 1] == u'\n') continue;
    out += t[i];
  }
  return out;
}

void check(const PageText& ctl) {
  const Styled s = ctl.styled();
  const int n = static_cast<int>(s.text.size());
  for (const Mark& m : s.marks)
    if (m.start < 0 || m.start >= m.end || m.end > n) std::abort();
  (void)parseMarkdown(toMarkdown(s));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  const std::size_t nul = in.find('\0');
  const std::u16string page = fromUtf8(in.substr(0, nul));
  const std::u16string pasted =
      withoutCarriageReturns(fromUtf8(nul == std::string_view::npos ? std::string_view() : in.substr(nul + 1)));
  PageText ctl;
  ctl.load(page);
  const int n = static_cast<int>(ctl.text().size());
  // A selection from a third of the text to its middle, replaced by the pasted text.
  const int s = n / 3, e = n / 2;
  std::u16string t = ctl.text();
  t.replace(static_cast<std::size_t>(s), static_cast<std::size_t>(e - s), pasted);
  ctl.setValue(::toolkit::TextEditingValue{std::move(t), ::toolkit::TextSelection::collapsed(s + static_cast<int>(pasted.size())), {}});
  check(ctl);
  ctl.insertCopied(parseMarkdown(pasted));
  check(ctl);
  return 0;
}
