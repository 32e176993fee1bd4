// Errors that leave the notes package are values. A small stand-in for std::expected (C++23)
// with the same spelling, so callers can switch to the real one later without edits.
#pragma once

#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace vellumor::notes {

// What the caller should do about an error: Io may go away on retry (a locked file, a full
// disk); Format means the bytes are bad and retrying is pointless.
enum class ErrorKind { Format, Unsupported, Limit, Io, Cancelled, Internal };

struct Error {
  ErrorKind kind = ErrorKind::Internal;
  std::string message;
};

template <class E>
struct Unexpected {
  E error;
};

inline Unexpected<Error> fail(ErrorKind kind, std::string message) {
  return {Error{kind, std::move(message)}};
}

// Passes an error on from one Result to another of a different type.
inline Unexpected<Error> failWith(Error e) { return {std::move(e)}; }

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  Result(Unexpected<Error> e) : v_(std::in_place_index<1>, std::move(e.error)) {}

  bool has_value() const { return v_.index() == 0; }
  explicit operator bool() const { return has_value(); }
  T& value() & { assert(has_value()); return std::get<0>(v_); }
  const T& value() const& { assert(has_value()); return std::get<0>(v_); }
  T&& value() && { assert(has_value()); return std::get<0>(std::move(v_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  const Error& error() const { assert(!has_value()); return std::get<1>(v_); }

 private:
  std::variant<T, Error> v_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Unexpected<Error> e) : ok_(false), err_(std::move(e.error)) {}

  bool has_value() const { return ok_; }
  explicit operator bool() const { return ok_; }
  void value() const { assert(ok_); }
  const Error& error() const { assert(!ok_); return err_; }

 private:
  bool ok_ = true;
  Error err_;
};

}  // namespace vellumor::notes
