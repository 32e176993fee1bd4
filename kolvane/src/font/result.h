// A small value-or-error type with std::expected's interface (C++20 has none).
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace kolvane::font {

enum class ErrorKind { Format, Unsupported, Limit, Io, Cancelled, Internal };

struct Error {
  ErrorKind kind = ErrorKind::Internal;
  std::string message;
};

// Wrapping the error gives it a type of its own, so Result can tell a failure from a value even
// when T and E are the same.
template <typename E>
class Unexpected {
 public:
  explicit Unexpected(E e) : error_(std::move(e)) {}
  const E& error() const& { return error_; }
  E&& error() && { return std::move(error_); }

 private:
  E error_;
};

template <typename T, typename E = Error>
class Result {
 public:
  // The alternative is picked by position, not type, for the same reason.
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  Result(Unexpected<E> e) : v_(std::in_place_index<1>, std::move(e).error()) {}

  bool has_value() const { return v_.index() == 0; }
  explicit operator bool() const { return has_value(); }
  // std::get throws std::bad_variant_access when an error is held. The * and -> operators go
  // through here, so they are checked as well.
  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  const E& error() const { return std::get<1>(v_); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

 private:
  std::variant<T, E> v_;
};

}  // namespace kolvane::font
