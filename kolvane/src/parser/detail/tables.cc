/*
 * Small helpers for node and text values: wrapping a node as a row, trimming and lowercasing
 * UTF-16 text, and turning integers into digits and back. They keep no state between calls.
 */
#include "detail/tables.h"

#include <algorithm>

#include "kolvane/ast/values.h"

namespace kolvane {

RowPtr asRow(NodePtr n) {
  if (auto* r = n->as<RowNode>()) {
    // Ownership passes to the returned RowPtr, so the same node is handed on.
    n.release();
    return RowPtr(r);
  }
  // The span is read before the move below empties n.
  SourceSpan span = n->span;
  std::vector<NodePtr> items;
  items.push_back(std::move(n));
  return std::make_unique<RowNode>(std::move(items), span);
}

std::u16string trimmed(std::u16string_view s) {
  while (!s.empty() && isEcmaSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isEcmaSpace(s.back())) s.remove_suffix(1);
  return std::u16string(s);
}

std::u16string asciiLower(std::u16string_view s) {
  std::u16string out(s);
  for (char16_t& c : out)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return out;
}

std::u16string decimal(long long v) {
  std::string s = std::to_string(v);
  return std::u16string(s.begin(), s.end());
}

std::optional<long long> clampedInteger(std::u16string_view s) {
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) negative = s[i++] == u'-';
  if (i == s.size()) return std::nullopt;
  long long v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < u'0' || s[i] > u'9') return std::nullopt;
    // Clamping at every digit stops overflow: v * 10 plus a digit stays at or below 10^13 + 9.
    v = std::min<long long>(v * 10 + (s[i] - u'0'), 1'000'000'000'000LL);
  }
  return negative ? -v : v;
}

}  // namespace kolvane
