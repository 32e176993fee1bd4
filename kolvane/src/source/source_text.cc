/*
 * Builds the normalised form of a formula and stores it separately only if it differs from the
 * input.
 */
#include "kolvane/source/source_text.h"

#include "kolvane/source/nfc.h"

namespace kolvane {

namespace {

std::u16string foldLineEnds(std::u16string in) {
  if (in.find(u'\r') == std::u16string::npos) return in;
  std::u16string out;
  out.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] == u'\r') {
      out.push_back(u'\n');
      // Swallows the LF of a CRLF pair, so "\r\r\n" becomes two line ends, not three.
      if (i + 1 < in.size() && in[i + 1] == u'\n') ++i;
    } else {
      out.push_back(in[i]);
    }
  }
  return out;
}

}  // namespace

SourceText::SourceText(std::u16string input) : input_(std::move(input)) {
  if (input_.find(u'\r') == std::u16string::npos && isTriviallyNfc(input_)) {
    same_ = true;
  } else {
    text_ = toNfc(foldLineEnds(input_));
    // Text can fail the quick check and still be normalised already; the copy is then dropped and
    // text() returns the input.
    same_ = text_ == input_;
    if (same_) text_.clear();
  }
}

}  // namespace kolvane
