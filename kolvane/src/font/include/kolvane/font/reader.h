// Bounds-checked big-endian reads over font bytes held in memory.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

namespace kolvane::font {

// The one error type of the font reader. Messages are fixed English texts.
class FontFormatException : public std::runtime_error {
 public:
  explicit FontFormatException(const std::string& message) : std::runtime_error(message) {}
  std::string message() const { return what(); }
  // "FontFormatException: " followed by the message.
  std::string toString() const { return "FontFormatException: " + message(); }
};

// Reads at absolute offsets; every read checks its own size first, so a read that returns
// never touched memory outside the buffer. Offsets are 64-bit so that offset arithmetic done by
// callers (offset + count, index * stride) cannot wrap before it reaches the check.
class FontReader {
 public:
  FontReader() = default;
  explicit FontReader(std::span<const uint8_t> bytes) : data_(bytes) {}

  int64_t length() const { return static_cast<int64_t>(data_.size()); }
  std::span<const uint8_t> bytes() const { return data_; }

  void check(int64_t offset, int64_t count) const {
    if (offset < 0 || count < 0 || offset > length() || length() - offset < count) fail(offset, count);
  }
  uint32_t u8(int64_t o) const {
    check(o, 1);
    return data_[o];
  }
  uint32_t u16(int64_t o) const {
    check(o, 2);
    return (uint32_t{data_[o]} << 8) | data_[o + 1];
  }
  int32_t i16(int64_t o) const { return static_cast<int16_t>(static_cast<uint16_t>(u16(o))); }
  uint32_t u24(int64_t o) const {
    check(o, 3);
    return (uint32_t{data_[o]} << 16) | (uint32_t{data_[o + 1]} << 8) | data_[o + 2];
  }
  uint32_t u32(int64_t o) const {
    check(o, 4);
    return (uint32_t{data_[o]} << 24) | (uint32_t{data_[o + 1]} << 16) | (uint32_t{data_[o + 2]} << 8) |
           data_[o + 3];
  }
  int32_t i32(int64_t o) const { return static_cast<int32_t>(u32(o)); }
  // Unsigned read of 1 to 4 bytes.
  uint32_t uN(int64_t o, int64_t size) const;
  std::string tag(int64_t o) const;
  // 16.16 fixed point.
  double fixed(int64_t o) const { return i32(o) / 65536.0; }

 private:
  [[noreturn]] void fail(int64_t offset, int64_t count) const;
  std::span<const uint8_t> data_;
};

}  // namespace kolvane::font
