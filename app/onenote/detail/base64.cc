/*
 * Packs each three bytes into a 24-bit number and spells it as four 6-bit indexes into kAlphabet;
 * decoding reverses this through value(). Text that may hold white space has to pass through
 * withoutSpace before decodeBase64.
 */
#include "detail/base64.h"

namespace vellumor::onenote::detail {

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
int value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}
}  // namespace

std::string encodeBase64(std::span<const std::uint8_t> b) {
  std::string out;
  // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
  out.reserve((b.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < b.size(); i += 3) {
    std::uint32_t n = std::uint32_t{b[i]} << 16;
    if (i + 1 < b.size()) n |= std::uint32_t{b[i + 1]} << 8;
    if (i + 2 < b.size()) n |= b[i + 2];
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += i + 1 < b.size() ? kAlphabet[(n >> 6) & 63] : '=';
    out += i + 2 < b.size() ? kAlphabet[n & 63] : '=';
  }
  return out;
}

std::optional<std::vector<std::uint8_t>> decodeBase64(std::string_view t) {
  // Empty text passes and yields an empty vector, not nullopt.
  if (t.size() % 4 != 0) return std::nullopt;
  std::vector<std::uint8_t> out;
  out.reserve(t.size() / 4 * 3);
  for (std::size_t i = 0; i < t.size(); i += 4) {
    bool last = i + 4 == t.size();
    int pad = 0;
    // Only the last group may be padded; any other '=' reaches value() and fails with -1.
    if (last && t[i + 3] == '=') pad = t[i + 2] == '=' ? 2 : 1;
    std::uint32_t n = 0;
    for (int k = 0; k < 4; ++k) {
      // Padding adds zero bits: "TQ==" gives 19, 16, 0, 0, so n is 0x4D0000 and only 0x4D is
      // written.
      int v = k >= 4 - pad ? 0 : value(t[i + k]);
      if (v < 0) return std::nullopt;
      n = (n << 6) | static_cast<std::uint32_t>(v);
    }
    out.push_back(static_cast<std::uint8_t>(n >> 16));
    if (pad < 2) out.push_back(static_cast<std::uint8_t>(n >> 8));
    if (pad < 1) out.push_back(static_cast<std::uint8_t>(n));
  }
  return out;
}

std::string withoutSpace(std::string_view t) {
  std::string out;
  out.reserve(t.size());
  // Explicit comparisons keep the result independent of the locale.
  for (char c : t)
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '\f' && c != '\v') out += c;
  return out;
}

}  // namespace vellumor::onenote::detail
